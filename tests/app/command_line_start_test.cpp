// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Files named on the command line reach the list by the drop route.

#include <QDir>

#include "app/command_line_files.h"
#include "app/input_list_view.h"
#include "form1_fixture.h"

namespace pictograve::testing {
namespace {

TEST_F(Form1Test, NamedFilesAndFoldersAreListedInOrderAndMissingOnesSkipped) {
  TempFolder pictures;
  pictures.write("one.jpg");
  pictures.write("tree/b.png");
  pictures.write("tree/sub/c.gif");
  pictures.write("notes.txt");
  const CommandLine line = ReadCommandLine(
      {"pictograve", "notes.txt", "gone.jpg", "tree", pictures.file("one.jpg"), "tree/sub/c.gif"}, pictures.path());
  ASSERT_EQ(line.action, CommandLine::Action::kStart);

  start();
  // Sends the paths by the same signal a drop uses.
  emit control<InputListView>("ListView1")->filesDropped(line.paths);

  QStringList listed;
  // The input list counts from 1.
  for (int i = 1; i <= form->inputList().count(); ++i) listed.append(form->inputList().text(i));
  // The missing file is skipped without a message and the text file is still listed. The folder
  // expands in place to b.png and then sub/c.gif, and a name given twice is listed twice.
  EXPECT_EQ(listed,
            (QStringList{pictures.file("notes.txt"), pictures.file("tree/b.png"), pictures.file("tree/sub/c.gif"),
                         pictures.file("one.jpg"), pictures.file("tree/sub/c.gif")}));
  EXPECT_TRUE(ui.messages.empty()) << ui.messageTexts().join('|').toStdString();
}

}  // namespace
}  // namespace pictograve::testing
