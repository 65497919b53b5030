// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "samples/sample_files.h"

#include "inputlist/folder_listing.h"
#include "inputlist/input_list.h"
#include "samples/scrambling.h"
#include "util/error_trap.h"
#include "util/identity.h"
#include "util/location_tags.h"
#include "util/paths.h"
#include "util/settings_store.h"
#include "util/user_interface.h"

namespace pictograve {
namespace {

const QString kSnapshotKey = QStringLiteral("Snapshot");
// Read when no record was ever stored: names no file, so it adds nothing.
const QString kNoRecord = QStringLiteral("False");
const QChar kFieldSeparator = QLatin1Char('|');

const QString kStartUpTag = location::Form1HandlerTag("Form_Load");
constexpr int kLineFirstRecord = 110;
constexpr int kLineSecondRecord = 126;

const QString kLoadTag = location::Form1HandlerTag("PushButton6_Click");
constexpr int kLineLoad = 102;

const QString kOpenFolderQuestion = QStringLiteral(
    "Would you like this software to open the folder where these sample files are stored (so that you can view "
    "them before working with them)?");

void RecordWhenNoneStored(HandlerContext& context) {
  if (context.settings.read(kSnapshotKey, {}).isEmpty()) RecordSampleFiles(context);
}

}  // namespace

QString SampleFolderPrefix(const QString& applicationFolder) {
  return applicationFolder + kPathSeparator + QStringLiteral("Samples") + kPathSeparator;
}

void RecordSampleFiles(HandlerContext& context) {
  const QString prefix = SampleFolderPrefix(context.applicationFolder);
  // Every name the listing gives is recorded as it is, hidden files and all.
  QStringList paths;
  for (const QString& name : ListFilesInFolder(prefix.chopped(1), QStringLiteral("*.*"))) paths << prefix + name;
  context.settings.write(kSnapshotKey, ScrambleText(paths.join(kFieldSeparator), kSampleRecordKey));
}

void RecordSampleFilesAtStartUp(HandlerContext& context) {
  // Two tries, as start-up makes them: a record that came out empty (no
  // samples yet) is made once more, and again at the next start.
  ErrorTrap trap(context.ui, kStartUpTag);
  trap.step(kLineFirstRecord, [&] { RecordWhenNoneStored(context); });
  trap.step(kLineSecondRecord, [&] { RecordWhenNoneStored(context); });
}

bool IsInList(const InputList& list, const QString& path) {
  const int count = list.count();
  for (int item = 1; item <= count; ++item) {
    if (list.text(item) == path) return true;
  }
  return false;
}

void LoadSampleFiles(HandlerContext& context) {
  const QString record = UnscrambleText(context.settings.read(kSnapshotKey, kNoRecord), kSampleRecordKey);
  if (!record.isEmpty()) {
    for (const QString& path : record.split(kFieldSeparator)) {
      if (FileExists(path) && !IsInList(context.list, path)) context.list.append(path);
    }
  }
  const MessageAnswer answer = context.ui.messageBox(kOpenFolderQuestion, identity::kApplicationTitle,
                                                     MessageButtons::YesNo, MessageIcon::None, MessageAnswer::Yes);
  if (answer == MessageAnswer::Yes) context.ui.openWithDesktop(SampleFolderPrefix(context.applicationFolder));
}

void PushButton6_Click(HandlerContext& context) {
  ErrorTrap trap(context.ui, kLoadTag);
  trap.step(kLineLoad, [&] { LoadSampleFiles(context); });
}

}  // namespace pictograve
