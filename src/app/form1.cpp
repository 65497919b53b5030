// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/form1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "app/input_list_view.h"
#include "app/pointer_feedback.h"
#include "app/pointer_picture.h"
#include "inputlist/add_files.h"
#include "samples/sample_files.h"
#include "util/error_trap.h"
#include "util/identity.h"
#include "util/location_tags.h"
#include "util/paths.h"
#include "util/settings_store.h"
#include "util/window_messages.h"

namespace pictograve {
namespace {

const QString kHelpText = QStringLiteral(
    "This software currently works with GIF, BMP, JPG and PNG formats. Files in other formats should be converted "
    "to one of these three formats first.");
const QString kBrowseTitle = QStringLiteral("Please select folder:");

}  // namespace

// Members are built in their declaration order, so controls_ and list_ exist before drag_,
// progress_ and batchRun_, which hold references to them. batchRun_ gets the folder box and the
// slider through lambdas, so it reads their values when a run starts. applicationTitle_ holds
// identity::kApplicationTitle until Form_Load derives it from the product name.
Form1::Form1(UserInterface& ui, SettingsStore& settings, QString applicationFolder, RandomSource random,
             QWidget* parent)
    : QWidget(parent),
      ui_(ui),
      settings_(settings),
      applicationFolder_(std::move(applicationFolder)),
      random_(std::move(random)),
      applicationTitle_(identity::kApplicationTitle),
      controls_(BuildForm1Layout(*this)),
      drag_(list_, *controls_.listView1),
      progress_(*controls_.progressBar1),
      batchRun_(BatchRunControls{list_, [this] { return controls_.text1->text(); },
                                 [this] { return controls_.slider1->value(); }, progress_, *this, ui_}),
      pointerFeedback_(new PointerFeedback(*this, this)),
      text1Change_(ui_, location::Form1HandlerTag("Text1_Change")),
      slider1Change_(ui_, location::Form1HandlerTag("Slider1_Change")) {
  setObjectName(QStringLiteral("Form1"));
  // Lets a skin's style sheet paint the window's own background.
  setAttribute(Qt::WA_StyledBackground);
  // The model goes in before the signals are connected, so the list's handlers always see list_.
  controls_.listView1->setModel(&list_);
  connectControls();
  watchPointer();
  // Sets the starting pointers; no hand picture is loaded yet, so the window shows the arrow
  // unless busy.
  applyPointers();
}

Form1::~Form1() = default;

// Built fresh for each call; it only bundles references to the window's parts, so it does not
// outlive the handler that asks for it.
HandlerContext Form1::handlerContext() {
  return HandlerContext{list_, *this, ui_, settings_, this, applicationFolder_};
}

void Form1::connectControls() {
  const Form1Controls& c = controls_;
  // Every button handler runs inside RunWindowHandler under its own tag, so no exception from it
  // passes into Qt.
  const auto onClick = [this](QPushButton* button, const char* handler, auto body) {
    connect(button, &QPushButton::clicked, this,
            [this, handler, body] { RunWindowHandler(ui_, location::Form1HandlerTag(handler), body); });
  };
  onClick(c.pushButton1, "PushButton1_Click", [this] {
    HandlerContext context = handlerContext();
    PushButton1_Click(context);
  });
  onClick(c.pushButton2, "PushButton2_Click", [this] { batchRun_.PushButton2_Click(); });
  onClick(c.pushButton3, "PushButton3_Click", [this] {
    HandlerContext context = handlerContext();
    PushButton3_Click(context);
  });
  onClick(c.pushButton4, "PushButton4_Click", [this] { PushButton4_Click(); });
  onClick(c.pushButton5, "PushButton5_Click", [this] { PushButton5_Click(); });
  onClick(c.pushButton6, "PushButton6_Click", [this] {
    HandlerContext context = handlerContext();
    PushButton6_Click(context);
  });
  onClick(c.pushButton7, "PushButton7_Click", [this] { PushButton7_Click(); });

  // Change handlers go through the relays, so an error raised while the program itself sets the
  // box or the slider comes out of the assigning code's trap instead of a report of its own.
  connect(c.text1, &QLineEdit::textChanged, this, [this] { text1Change_.raise([this] { Text1_Change(); }); });
  connect(c.slider1, &QSlider::valueChanged, this, [this] { slider1Change_.raise([this] { Slider1_Change(); }); });

  InputListView* list = c.listView1;
  const QString listTag = location::Form1HandlerTag("ListView1");
  const auto onList = [this, list, listTag](auto signal, auto body) {
    connect(list, signal, this,
            [this, listTag, body](auto&&... args) { RunWindowHandler(ui_, listTag, [&] { body(args...); }); });
  };
  onList(&InputListView::mousePressed, [this] { drag_.arm(); });
  onList(&InputListView::itemClicked, [this] { prepareListDrag(); });
  onList(&InputListView::mouseMoved,
         [this](const QPoint& position, const QPoint& screen) { listMouseMove(position, screen); });
  onList(&InputListView::mouseReleased, [this] { listMouseUp(); });
  onList(&InputListView::removeRequested, [this] { removeSelectedItem(); });
  onList(&InputListView::filesDropped, [this](const QStringList& paths) {
    HandlerContext context = handlerContext();
    AddDroppedPaths(context, paths);
  });
}

// --- Pointer ---------------------------------------------------------------

void Form1::watchPointer() {
  // Buttons ask for the hand pointer and backgrounds for the default one; applyPointers decides
  // what is finally shown.
  for (QPushButton* button : controls_.pushButtons()) pointerFeedback_->watch(button, pointer_kind::kCustom);
  QWidget* const backgrounds[] = {this, controls_.frame1, controls_.frame2, controls_.text1};
  for (QWidget* background : backgrounds) {
    pointerFeedback_->watch(background, pointer_kind::kDefault);
  }
  // Only the window's own background counts as background: moves over any
  // other control stay with that control.
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // Without this, a move over a child control would also reach the window and switch its pointer
    // kind.
    child->setAttribute(Qt::WA_NoMousePropagation);
  }
}

void Form1::setPointerKind(int kind) {
  if (kind == pointerKind_) return;
  pointerKind_ = kind;
  applyPointers();
}

void Form1::applyPointers() {
  // Busy outranks everything; the hand picture is used only if it was loaded, otherwise the arrow
  // is shown.
  const bool busy = isBusy();
  if (busy) {
    setCursor(Qt::WaitCursor);
  } else if (pointerKind_ == pointer_kind::kCustom && handPicture_) {
    setCursor(*handPicture_);
  } else {
    setCursor(Qt::ArrowCursor);
  }
  // The box and the list have pointers of their own; the busy pointer covers
  // them too.
  controls_.text1->setCursor(busy ? Qt::WaitCursor : Qt::IBeamCursor);
  QWidget* listArea = controls_.listView1->viewport();
  if (busy) {
    listArea->setCursor(Qt::WaitCursor);
  } else if (listPointerKind_ == pointer_kind::kCustom && dragPicture_) {
    listArea->setCursor(*dragPicture_);
  } else {
    listArea->setCursor(Qt::ArrowCursor);
  }
}

// --- Help, list, output folder and size --------------------------------------

void Form1::PushButton4_Click() {
  ErrorTrap trap(ui_, location::Form1HandlerTag("PushButton4_Click"));
  trap.step(10, [&] {
    ui_.messageBox(kHelpText, applicationTitle_, MessageButtons::Ok, MessageIcon::None, MessageAnswer::Ok);
  });
}

void Form1::PushButton5_Click() {
  ErrorTrap trap(ui_, location::Form1HandlerTag("PushButton5_Click"));
  trap.step(10, [&] {
    // The list stays as it is while a run is busy.
    if (!isBusy()) list_.clear();
  });
}

void Form1::removeSelectedItem() {
  if (isBusy()) return;
  if (list_.count() == 0) return;
  const int selected = controls_.listView1->selectedItem();
  // A selected index of 0 is taken as no selection.
  if (selected == 0) return;
  list_.remove(selected);
}

void Form1::prepareListDrag() {
  listPointerKind_ = pointer_kind::kCustom;
  // Loaded again on each click; if the file is missing or unreadable, dragPicture_ is left empty
  // and applyPointers falls back to the arrow.
  dragPicture_ = LoadPointerPicture(applicationFolder_ + QStringLiteral("/drag.ico"));
  applyPointers();
  // Hands the clicked item to the drag so later moves can carry it to a new place.
  drag_.takeSelectedItem();
}

void Form1::listMouseMove(const QPoint& viewportPosition, const QPoint& screenPosition) {
  // Moving over the list returns the window's own pointer to the default, unless a run holds the
  // busy pointer.
  if (!isBusy()) setPointerKind(pointer_kind::kDefault);
  // Only the screen y is passed on; the drag needs no screen x.
  drag_.step(viewportPosition, screenPosition.y());
}

void Form1::listMouseUp() {
  drag_.disarm();
  // Any kind other than kCustom shows the arrow in applyPointers, so kArrow ends the drag picture.
  listPointerKind_ = pointer_kind::kArrow;
  applyPointers();
}

void Form1::PushButton7_Click() {
  ErrorTrap trap(ui_, location::Form1HandlerTag("PushButton7_Click"));
  // The numbers label the steps in error reports; a failing step is reported and the next still
  // runs, so a failed read leaves the browse starting from the previous folder.
  trap.step(10, [&] { lastBrowsedFolder_ = settings_.read(QStringLiteral("LastFolderDot"), QString()); });
  QString chosen;
  trap.step(12, [&] { chosen = ui_.browseForFolder(this, kBrowseTitle, lastBrowsedFolder_); });
  // An empty choice leaves the remembered folder, the setting and the box unchanged.
  if (chosen.isEmpty()) return;
  trap.step(14, [&] {
    lastBrowsedFolder_ = chosen;
    settings_.write(QStringLiteral("LastFolderDot"), chosen);
  });
  // Adds the separator only when it is missing, so a choice that already ends with it keeps a
  // single one.
  const QString folder = chosen.endsWith(kPathSeparator) ? chosen : chosen + kPathSeparator;
  // Through assign, an error from Text1_Change's settings write is reported under this handler's
  // tag at step 16.
  trap.step(16, [&] { text1Change_.assign([&] { controls_.text1->setText(folder); }); });
}

// Runs on every edit, typed or assigned by the program, so the stored folder always follows the
// box.
void Form1::Text1_Change() { settings_.write(QStringLiteral("Text1"), controls_.text1->text()); }

void Form1::Slider1_Change() {
  // Stored as text; Form_Load reads it back through SliderValueFromText, with "40" when nothing is
  // stored.
  settings_.write(QStringLiteral("SliderValue"), QString::number(controls_.slider1->value()));
}

// --- The end -----------------------------------------------------------------

void Form1::closeEvent(QCloseEvent* event) {
  // Whatever is running unwinds at its next look at the window messages; no
  // dialog shows any more, and an open one is closed.
  MarkProgramEnding();
  // Accepting lets this window close; the other visible top-level windows, open dialogs among
  // them, are hidden next.
  event->accept();
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window != this && window->isVisible()) window->hide();
  }
  // Ends the event loop even when some other top-level window would otherwise keep it running.
  QCoreApplication::quit();
}

}  // namespace pictograve
