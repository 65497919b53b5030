// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>

#include "app/input_list_view.h"
#include "form1_fixture.h"

namespace pictograve::testing {
namespace {

// One control as designed: the object name looked up in the window, the caption CaptionOf should
// read back, and its rectangle in twips, relative to the window or, for Slider1, Text1 and
// PushButton7, to the frame that holds them.
struct Placed {
  const char* name;
  QString caption;
  QRect twips;
};

// Positions in twips, 15 to the pixel, relative to the window or the frame.
const Placed kLayout[] = {
    {"PushButton4", "Help", {120, 120, 7800, 405}},
    {"ListView1", "", {120, 630, 7800, 2535}},
    {"PushButton1", "Add Image File(s)", {120, 3250, 3840, 405}},
    {"PushButton3", "Add All File(s) In Folder", {4080, 3250, 3840, 405}},
    {"PushButton5", "Clear List", {120, 3760, 3840, 405}},
    {"PushButton6", "Load Sample/Example Files", {4080, 3760, 3840, 405}},
    {"Frame1", "Dimension Of Thumbnail (Percent)", {120, 4230, 7800, 855}},
    {"Slider1", "", {120, 240, 7560, 495}},
    {"Frame2", "Save Results To This Folder", {120, 5160, 7800, 810}},
    {"Text1", "", {240, 300, 6495, 345}},
    {"PushButton7", "...", {6840, 300, 720, 345}},
    {"PushButton2", "Start Creating Thumbnails", {120, 6090, 7800, 405}},
    {"ProgressBar1", "Progress Bar", {120, 6610, 7800, 405}},
};

// Reads the caption a control shows by trying each captioned type in turn: button text, group box
// title, progress bar text. The list, slider and line edit fall through to an empty string, which
// is why their kLayout captions are empty.
QString CaptionOf(QWidget* control) {
  if (auto* button = qobject_cast<QPushButton*>(control)) return button->text();
  if (auto* frame = qobject_cast<QGroupBox*>(control)) return frame->title();
  if (auto* bar = qobject_cast<QProgressBar*>(control)) return bar->text();
  return {};
}

// Each twips rectangle is divided by 15 and rounded to the nearest pixel, and the result must
// equal the widget's geometry within its parent.
TEST_F(Form1Test, EveryControlSitsWhereDesignedWithItsCaptionAndFont) {
  build();
  EXPECT_EQ(form->size(), QSize(536, 476));  // 8040 x 7140 twips
  for (const Placed& placed : kLayout) {
    SCOPED_TRACE(placed.name);
    QWidget* widget = control<QWidget>(placed.name);
    ASSERT_NE(widget, nullptr);
    const QRect& t = placed.twips;
    // Rounding matters where twips are not a multiple of 15: PushButton1's top of 3250 twips is
    // 216.67 pixels and becomes 217, while PushButton4's 120, 120, 7800, 405 divide exactly into
    // 8, 8, 520, 27.
    const QRect expected(qRound(t.x() / 15.0), qRound(t.y() / 15.0), qRound(t.width() / 15.0),
                         qRound(t.height() / 15.0));
    EXPECT_EQ(widget->geometry(), expected);
    EXPECT_EQ(CaptionOf(widget), placed.caption);
    EXPECT_EQ(widget->font().family(), "Arial");
    EXPECT_TRUE(widget->font().bold());
    // Buttons use 11.25 points and every other control 9 points, all in bold Arial.
    EXPECT_DOUBLE_EQ(widget->font().pointSizeF(), qobject_cast<QPushButton*>(widget) ? 11.25 : 9.0);
  }
  // The kLayout rectangles of these three controls are relative to their frames, so their parents
  // must be the frames named here.
  EXPECT_EQ(control<QWidget>("Slider1")->parentWidget()->objectName(), "Frame1");
  EXPECT_EQ(control<QWidget>("Text1")->parentWidget()->objectName(), "Frame2");
  EXPECT_EQ(control<QWidget>("PushButton7")->parentWidget()->objectName(), "Frame2");
  EXPECT_EQ(control<QWidget>("ListView1")->toolTip(),
            "Drag and drop files here. Double-click item to remove it. Move | line to right and out of window to "
            "reveal full names.");
}

// Only build() runs, not start(), so Form_Load has not loaded stored values yet: the slider and
// progress bar keep their designed ranges and values and the folder box is empty.
TEST_F(Form1Test, DesignTimeValuesHoldUntilStartUp) {
  build();
  auto* slider = control<QSlider>("Slider1");
  EXPECT_EQ(slider->minimum(), 1);
  EXPECT_EQ(slider->maximum(), 100);
  EXPECT_EQ(slider->singleStep(), 1);
  EXPECT_EQ(slider->pageStep(), 5);
  EXPECT_EQ(slider->value(), 40);
  auto* bar = control<QProgressBar>("ProgressBar1");
  EXPECT_EQ(bar->minimum(), 0);
  EXPECT_EQ(bar->maximum(), 100);
  EXPECT_EQ(bar->value(), 0);
  EXPECT_TRUE(control<QLineEdit>("Text1")->text().isEmpty());
  // Nothing was stored by building the window.
  EXPECT_EQ(stored("SliderValue"), "<none>");
  EXPECT_EQ(stored("Text1"), "<none>");
}

// start() runs the whole start-up before the focus chain is walked.
TEST_F(Form1Test, TabVisitsTheControlsInTheDesignedOrder) {
  start();
  const QStringList expected = {"ListView1",   "Slider1",     "PushButton1", "PushButton3", "PushButton2",
                                "PushButton4", "PushButton5", "PushButton6", "Text1",       "PushButton7"};
  auto* first = control<QWidget>("ListView1");
  first->setFocus();
  QStringList visited;
  QWidget* widget = first;
  // Walks the focus chain once round, from ListView1 back to it, keeping each expected name the
  // first time it is met. Other widgets in the chain are skipped, so only the relative order of
  // the listed controls is checked. The designed order puts PushButton2 before PushButton4, unlike
  // their places on screen.
  do {
    if (expected.contains(widget->objectName()) && !visited.contains(widget->objectName())) {
      visited << widget->objectName();
    }
    widget = widget->nextInFocusChain();
  } while (widget != first);
  EXPECT_EQ(visited, expected);
  // Controls that never take focus are left out of the expected order.
  for (const char* noFocus : {"ProgressBar1", "Frame1", "Frame2"}) {
    EXPECT_EQ(control<QWidget>(noFocus)->focusPolicy(), Qt::NoFocus) << noFocus;
  }
}

TEST_F(Form1Test, TheProgressBarShowsAFileNameExactlyAsItIs) {
  start();
  auto* bar = control<QProgressBar>("ProgressBar1");
  // The display wraps the bar as a TextProgressBar, so the static_cast relies on ProgressBar1
  // having been created as one.
  ProgressBarDisplay display(*static_cast<TextProgressBar*>(bar));
  // The name carries %p, %v and %m, which a QProgressBar format would replace with the percentage,
  // value and maximum; setting the value to 37 afterwards must still leave the name unchanged in
  // both the bar and the display.
  const QString name = QString::fromUtf8("100%p %v of %m \xc3\xa9t\xc3\xa9 \xe5\x86\x99.jpg");
  display.setText(name);
  display.setValue(37);
  EXPECT_EQ(bar->text(), name);
  EXPECT_EQ(display.text(), name);
  EXPECT_EQ(bar->value(), 37);
  // grab() paints the bar, so a non-null picture shows that the name can be drawn.
  EXPECT_FALSE(bar->grab().isNull());
}

}  // namespace
}  // namespace pictograve::testing
