// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Start-up of the main window: each step under its own trap, so a failing step
// is reported with its line and start-up goes on with the next one.

#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QSlider>

#include "app/application_title.h"
#include "app/form1.h"
#include "app/input_list_view.h"
#include "app/pointer_picture.h"
#include "app/skin.h"
#include "app/slider_value.h"
#include "app/twips.h"
#include "samples/sample_files.h"
#include "util/desktop_folder.h"
#include "util/error_trap.h"
#include "util/identity.h"
#include "util/location_tags.h"
#include "util/paths.h"
#include "util/runtime_error.h"
#include "util/settings_store.h"

// The icon lives in a static library: its resource must be registered by name.
static void RegisterProgramIcon() { Q_INIT_RESOURCE(program_icon); }

namespace pictograve {
namespace {

const QString kFormLoadTag = location::Form1HandlerTag("Form_Load");
constexpr int kListColumnWidthTwips = 7000;

QCursor HandPicture(const QString& path) {
  const std::optional<QCursor> picture = LoadPointerPicture(path);
  if (!picture) throw RunTimeError(481, QStringLiteral("Invalid picture"));
  return *picture;
}

}  // namespace

void Form1::Form_Load() {
  RunWindowHandler(ui_, kFormLoadTag, [this] {
    ErrorTrap trap(ui_, kFormLoadTag);
    trap.step(100, [&] { ApplySkin(*this, applicationFolder_); });
    trap.step(104, [&] { setWindowTitle(identity::kInternalProductName); });
    trap.step(104, [&] {
      RegisterProgramIcon();
      setWindowIcon(QIcon(QStringLiteral(":/pictograve/pictograve.png")));
    });
    trap.step(104, [&] { applicationTitle_ = DeriveApplicationTitle(identity::kInternalProductName); });

    const QString handFile = applicationFolder_ + QStringLiteral("/HAND-M.CUR");
    bool handFileExists = false;
    trap.step(106, [&] { handFileExists = FileExists(handFile); });
    if (handFileExists) {
      trap.step(108, [&] {
        handPicture_ = HandPicture(handFile);
        applyPointers();
      });
    }

    trap.step(110, [&] { MaybeOpenHomePage(random_, ui_); });
    // The first start records the bundled samples; the record has traps of
    // its own, line by line.
    trap.step(110, [&] {
      HandlerContext context = handlerContext();
      RecordSampleFilesAtStartUp(context);
    });

    QString storedSize;
    trap.step(128, [&] { storedSize = settings_.read(QStringLiteral("SliderValue"), QStringLiteral("40")); });
    trap.step(130, [&] {
      const int size = SliderValueFromText(storedSize);
      slider1Change_.assign([&] { controls_.slider1->setValue(size); });
    });

    trap.step(132, [&] { list_.addColumn(QStringLiteral("Image File(s)")); });
    trap.step(134, [&] { controls_.listView1->header()->resizeSection(0, TwipsToPixels(kListColumnWidthTwips)); });

    trap.step(136, [&] {
      // The default is worked out first, as the read's argument.
      const QString desktop = GetDesktopFolder();
      const QString folder = settings_.read(QStringLiteral("Text1"), desktop);
      text1Change_.assign([&] { controls_.text1->setText(folder); });
    });
  });
}

}  // namespace pictograve
