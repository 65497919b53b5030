// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSlider>

#include "app/input_list_view.h"
#include "form1_fixture.h"
#include "util/desktop_folder.h"
#include "util/error_report.h"

namespace pictograve::testing {
namespace {

// The location that StandardErrorReportText puts into reports raised during Form_Load; a check for
// one step appends "at line" and that step's number.
const QString kFormLoadTag = QStringLiteral("in Quorvel2021/08/31.Form1.Form_Load ");

// With an empty store the slider keeps its designed 40, and the folder box gets the desktop folder
// with its trailing '/'. Start-up also writes that folder to the store.
TEST_F(Form1Test, FirstStartShowsSize40AndTheDesktopFolderAndStoresIt) {
  start();
  EXPECT_EQ(control<QSlider>("Slider1")->value(), 40);
  const QString desktop = GetDesktopFolder();
  ASSERT_TRUE(desktop.endsWith(QLatin1Char('/')));
  EXPECT_EQ(control<QLineEdit>("Text1")->text(), desktop);
  EXPECT_EQ(stored("Text1"), desktop);
  EXPECT_NE(stored("Snapshot"), "<none>");  // the sample-file record
  EXPECT_EQ(form->windowTitle(), "Pictograve Software");
  EXPECT_FALSE(form->windowIcon().isNull());
  EXPECT_EQ(form->applicationTitle(), "Pictograve");
  EXPECT_TRUE(form->isVisible());
  // Joining messageTexts with '|' puts any unexpected message into the failure output.
  EXPECT_TRUE(ui.messages.empty()) << ui.messageTexts().join('|').toStdString();
  EXPECT_TRUE(ui.opened.isEmpty());
}

// A stored size and folder replace the designed values at start-up.
TEST_F(Form1Test, StoredValuesComeBackAndAnEmptyFolderStaysEmpty) {
  store("SliderValue", "73");
  store("Text1", "/pictures/out/");
  start();
  EXPECT_EQ(control<QSlider>("Slider1")->value(), 73);
  EXPECT_EQ(control<QLineEdit>("Text1")->text(), "/pictures/out/");
  // Destroying the window lets the next start() run the whole start-up again against the same
  // store.
  form.reset();

  // An empty stored folder is shown and kept as empty, not replaced by the desktop folder.
  store("Text1", "");
  start();
  EXPECT_EQ(control<QLineEdit>("Text1")->text(), "");
  EXPECT_EQ(stored("Text1"), "");
}

// The list model has no columns after build(). Calling Form_Load directly adds the single "Image
// File(s)" column, 7000 twips wide, which is 466.67 pixels at 15 twips to the pixel and rounds to
// 467.
TEST_F(Form1Test, TheListGetsItsOneColumnAtStartUp) {
  build();
  EXPECT_EQ(form->inputList().columnCount(), 0);
  form->Form_Load();
  auto* list = control<InputListView>("ListView1");
  ASSERT_EQ(form->inputList().columnCount(), 1);
  EXPECT_EQ(form->inputList().headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Image File(s)");
  EXPECT_EQ(list->header()->sectionSize(0), 467);  // 7000 twips
}

// One start-up step made to fail: the test name, the stored size text, the bytes written as the
// hand pointer file, and the line and description the error report must carry.
struct FailingStep {
  const char* what;
  QString sliderValue;
  QByteArray handPointer;  // empty: no file
  int line;
  QString description;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FailingStep& step, std::ostream* out) { *out << step.what; }

// Runs the Form1 fixture once for each FailingStep.
class FormLoadFailure : public Form1Test, public ::testing::WithParamInterface<FailingStep> {};

// Each case stores a valid folder so the test can see that the folder step, which comes after the
// failing one, still ran.
TEST_P(FormLoadFailure, IsReportedWithItsLineAndStartUpGoesOn) {
  const FailingStep& step = GetParam();
  store("SliderValue", step.sliderValue);
  store("Text1", "/out/");
  // An empty handPointer writes no file, so in those cases only the size step fails.
  if (!step.handPointer.isEmpty()) applicationFolder.write("HAND-M.CUR", step.handPointer);
  start();
  // Exactly one message is expected, built by the same StandardErrorReportText the program uses,
  // with the Form_Load tag and the step's line.
  EXPECT_EQ(ui.messageTexts(), QStringList{StandardErrorReportText(step.description, kFormLoadTag, step.line)});
  EXPECT_EQ(ui.messages.at(0).title, "Application Error");
  // Every later step ran and the window came up.
  EXPECT_EQ(control<QLineEdit>("Text1")->text(), "/out/");
  EXPECT_EQ(form->inputList().columnCount(), 1);
  EXPECT_TRUE(form->isVisible());
  // Only the size step reports at 130. When it fails, the slider keeps its designed 40 and the bad
  // text stays in the store untouched.
  if (step.line == 130) {
    EXPECT_EQ(control<QSlider>("Slider1")->value(), 40);
    EXPECT_EQ(stored("SliderValue"), step.sliderValue);
  }
}

// Non-numeric and empty texts give a type mismatch. 250 parses but lies outside the slider's 1 to
// 100, so setting it is an invalid property value. 40000 and 1e400 both overflow, the second being
// beyond the range of a double. A hand pointer file that is not a cursor fails at 108 as an
// invalid picture.
INSTANTIATE_TEST_SUITE_P(Steps, FormLoadFailure,
                         ::testing::Values(FailingStep{"SizeNotANumber", "forty", {}, 130, "Type mismatch"},
                                           FailingStep{"SizeEmpty", "", {}, 130, "Type mismatch"},
                                           FailingStep{"SizeOutOfRange", "250", {}, 130, "Invalid property value"},
                                           FailingStep{"SizeBeyondWholeNumbers", "40000", {}, 130, "Overflow"},
                                           FailingStep{"SizeBeyondDoubles", "1e400", {}, 130, "Overflow"},
                                           FailingStep{"HandPointerNoPicture", "40", "not a cursor", 108,
                                                       "Invalid picture"}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(Form1Test, StoredSizesConvertAsWholeNumbers) {
  // Surrounding spaces are ignored, and fractions round to a whole number with halves going to the
  // even neighbour: 12.5 gives 12 and 13.5 gives 14.
  const std::pair<QString, int> cases[] = {{" 55 ", 55}, {"1", 1}, {"100", 100}, {"12.5", 12}, {"13.5", 14}};
  for (const auto& [text, value] : cases) {
    store("SliderValue", text);
    start();
    EXPECT_EQ(control<QSlider>("Slider1")->value(), value) << text.toStdString();
    EXPECT_TRUE(ui.messages.empty()) << text.toStdString();
    form.reset();
  }
}

// A folder in the place of the settings file makes the store unreadable and unwritable. Several
// messages may appear, but one must come from the Form_Load step at 136, and the window must still
// be shown.
TEST_F(Form1Test, AStoreThatCannotBeWrittenIsReportedUnderStartUp) {
  QDir().mkpath(settingsFolder.path() + "/Velmarine/Velmarine.ini");
  start();
  bool reported136 = false;
  for (const ShownMessage& message : ui.messages) {
    reported136 |= message.text.contains(kFormLoadTag + "at line 136");
  }
  EXPECT_TRUE(reported136) << ui.messageTexts().join('|').toStdString();
  EXPECT_TRUE(form->isVisible());
}

TEST_F(Form1Test, OneStartInAHundredOpensTheHomePage) {
  // The draw is the integer part of random * 100, plus 1; only 7 opens.
  const std::pair<double, bool> draws[] = {{0.0, false},   {0.059, false}, {0.06, true},
                                           {0.0699, true}, {0.07, false},  {0.9999, false}};
  // Worked through: 0.06 and 0.0699 give 6 and 6.99, integer part 6, draw 7, so the page opens;
  // 0.059 gives draw 6 and 0.07 gives draw 8, so neither opens. ui.opened is cleared for each run
  // because the fixture's ui outlives each window.
  for (const auto& [random, opens] : draws) {
    ui.opened.clear();
    randomDraw = random;
    start();
    EXPECT_EQ(ui.opened, opens ? QStringList{"https://www.velmarine.example/pictograve/"} : QStringList{}) << random;
    form.reset();
  }
}

// Without a skin file, the window and frames are white and no style sheet is set.
TEST_F(Form1Test, TheSkinRecoloursAndStylesTheWindowOnlyWhenItsFileIsThere) {
  start();
  EXPECT_EQ(form->palette().color(QPalette::Window), QColor(Qt::white));
  EXPECT_EQ(control<QGroupBox>("Frame1")->palette().color(QPalette::Window), QColor(Qt::white));
  EXPECT_TRUE(form->styleSheet().isEmpty());
  form.reset();

  // A skin that leaves the backgrounds to the colour steps.
  applicationFolder.write("x/o.cjs", "QPushButton { color: navy; }");
  // With the skin file present, its bytes become the window's style sheet unchanged. The
  // backgrounds take the application palette's button colour instead of white, and no error is
  // shown.
  start();
  const QColor buttonFace = QApplication::palette().color(QPalette::Button);
  EXPECT_EQ(form->palette().color(QPalette::Window), buttonFace);
  EXPECT_EQ(control<QGroupBox>("Frame2")->palette().color(QPalette::Window), buttonFace);
  EXPECT_EQ(form->styleSheet().toUtf8(), ReadBytes(applicationFolder.file("x/o.cjs")));
  EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
}  // namespace pictograve::testing
