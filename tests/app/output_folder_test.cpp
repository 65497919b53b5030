// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "form1_fixture.h"
#include "util/error_report.h"

namespace pictograve::testing {
namespace {

// Clearing the box stores an empty text, and each typed character stores the whole text so far. A
// new start-up then reads "/out" back.
TEST_F(Form1Test, TypingStoresTheFolderAfterEveryKeystroke) {
  start();
  auto* box = control<QLineEdit>("Text1");
  box->clear();
  EXPECT_EQ(stored("Text1"), "");
  for (const QChar typed : QStringLiteral("/out")) {
    QTest::keyClick(box, typed.toLatin1());
    EXPECT_EQ(stored("Text1"), box->text());
  }
  EXPECT_EQ(stored("Text1"), "/out");
  form.reset();
  start();
  EXPECT_EQ(control<QLineEdit>("Text1")->text(), "/out");
}

// Right adds the single step of 1 (40 to 41), PageUp adds the page step of 5 (41 to 46), and Home
// goes to the minimum of 1. Each change is stored at once as text.
TEST_F(Form1Test, EveryChangeOfTheSliderIsStored) {
  start();
  auto* slider = control<QSlider>("Slider1");
  QTest::keyClick(slider, Qt::Key_Right);
  EXPECT_EQ(stored("SliderValue"), "41");
  QTest::keyClick(slider, Qt::Key_PageUp);
  EXPECT_EQ(stored("SliderValue"), "46");
  QTest::keyClick(slider, Qt::Key_Home);
  EXPECT_EQ(stored("SliderValue"), "1");
  EXPECT_TRUE(ui.messages.empty());
}

// One browse: the text the folder dialog answers with (empty meaning cancelled) and the box's
// expected text.
struct Browsed {
  const char* what;
  QString answer;
  QString text1;  // empty: unchanged
};

// The dialog opens at the stored last folder. A chosen folder becomes the next start folder and is
// stored without a separator, while the box gets one trailing '/': "/pictures/small" becomes
// "/pictures/small/" and "/" stays "/". A cancel changes neither.
TEST_F(Form1Test, TheBrowseButtonFillsTheBoxWithOneTrailingSeparator) {
  const Browsed cases[] = {
      {"cancelled", "", ""}, {"a folder", "/pictures/small", "/pictures/small/"}, {"the root", "/", "/"}};
  store("Text1", "/before/");
  start();
  auto* box = control<QLineEdit>("Text1");
  QString lastFolder = "/first/start";
  store("LastFolderDot", lastFolder);
  for (const Browsed& browsed : cases) {
    SCOPED_TRACE(browsed.what);
    const QString textBefore = box->text();
    ui.folders.clear();
    ui.folderAnswers = {browsed.answer};
    control<QPushButton>("PushButton7")->click();

    ASSERT_EQ(ui.folders.size(), 1u);
    EXPECT_EQ(ui.folders[0].owner, form.get());
    EXPECT_EQ(ui.folders[0].title, "Please select folder:");
    EXPECT_EQ(ui.folders[0].initialFolder, lastFolder);
    // lastFolder carries over from case to case, so each dialog must start at the folder chosen
    // before it.
    if (!browsed.answer.isEmpty()) lastFolder = browsed.answer;
    EXPECT_EQ(stored("LastFolderDot"), lastFolder);
    EXPECT_EQ(form->lastBrowsedFolder(), lastFolder);
    const QString expected = browsed.text1.isEmpty() ? textBefore : browsed.text1;
    EXPECT_EQ(box->text(), expected);
    EXPECT_EQ(stored("Text1"), expected);
  }
  EXPECT_TRUE(ui.messages.empty());
}

// Each handler that writes the store reports its own failure under its own name.
TEST_F(Form1Test, AFailedSaveIsReportedByTheHandlerThatChangedTheBox) {
  start();
  // From now on the store can be neither read nor written.
  QFile::remove(settingsFolder.path() + "/Velmarine/Velmarine.ini");
  QDir().mkpath(settingsFolder.path() + "/Velmarine/Velmarine.ini");
  ui.messages.clear();

  QTest::keyClick(control<QLineEdit>("Text1"), 'x');
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text,
            StandardErrorReportText("Path/File access error", "in Quorvel2021/08/31.Form1.Text1_Change ", 0));

  ui.messages.clear();
  control<QSlider>("Slider1")->setValue(60);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_TRUE(ui.messages[0].text.contains("in Quorvel2021/08/31.Form1.Slider1_Change at line 0"));

  ui.messages.clear();
  ui.folderAnswers = {"/chosen"};
  control<QPushButton>("PushButton7")->click();
  QStringList lines;
  for (const ShownMessage& message : ui.messages) {
    const qsizetype at = message.text.indexOf("PushButton7_Click at line ");
    // "PushButton7_Click at line " is 26 characters long, so the two characters after it are the
    // reported line. A message without it is kept whole so that a mismatch shows it.
    lines << (at < 0 ? message.text : message.text.mid(at + 26, 2));
  }
  // The read of the start folder, the save of the choice, the box's own save.
  EXPECT_EQ(lines, QStringList({"10", "14", "16"}));
  // The box still takes the chosen folder with its separator, although every save failed.
  EXPECT_EQ(control<QLineEdit>("Text1")->text(), "/chosen/");
}

}  // namespace
}  // namespace pictograve::testing
