// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QRegularExpression>

#include "app/qt_user_interface.h"
#include "inputlist/add_files.h"
#include "support/handler_fixture.h"
#include "util/file_name_text.h"
#include "util/runtime_error.h"
#include "util/window_messages.h"

namespace pictograve {
namespace {

using testing::HandlerFixture;
using testing::TempFolder;

// Compared whole, so the \r pairs and the quotes must match exactly.
const QString kTooManyFiles = "You've selected too many files to add.\r\rPlease try adding via the \"Add All\" button.";
const QString kExtensionPrompt =
    "Enter file extension to load:\r\r(* for all files, txt for all txt files, doc for all doc files, etc.)";

// Strips root from each path that starts with it and leaves other paths as they are. With root
// /tmp/x, /tmp/x/one/a.jpg becomes /one/a.jpg.
QStringList Relative(const QStringList& paths, const QString& root) {
  QStringList relative;
  for (const QString& path : paths) relative << (path.startsWith(root) ? path.mid(root.size()) : path);
  return relative;
}

// An input list that refuses one text, to show that the handler goes on.
class RefusingList : public MemoryInputList {
 public:
  explicit RefusingList(QString refused) : refused_(std::move(refused)) {}
  void append(const QString& text) override {
    // Throwing from append, rather than skipping, is what makes the handler report an error and go
    // on with the next file.
    if (text == refused_) throw RunTimeError(error_number::kInvalidArgument);
    MemoryInputList::append(text);
  }

 private:
  QString refused_;
};

// --- "Add Image File(s)" ---

TEST(AddImageFilesTest, ListsTheDialogAnswer) {
  struct Case {
    const char* title;
    QString answer;
    QStringList listed;
  };
  // The dialog answers either a lone full path or a folder followed by names, joined by NUL
  // characters. The root case shows that folder / is not doubled into //a.jpg, and a lone path
  // such as /pics//a.jpg is listed as given.
  const Case cases[] = {
      {"cancel", "", {}},
      {"one file, listed as given", "/pics//a.jpg", {"/pics//a.jpg"}},
      {"several in a folder",
       QString("/pics") + QChar(0) + "b.jpg" + QChar(0) + "a.png",
       {"/pics/b.jpg", "/pics/a.png"}},
      {"several in the root",
       QString("/") + QChar(0) + "a.jpg" + QChar(0) + "b.jpg" + QChar(0) + "c.jpg",
       {"/a.jpg", "/b.jpg", "/c.jpg"}},
  };
  for (const auto& c : cases) {
    HandlerFixture fixture;
    // An item already in the list shows that the answers are appended after it.
    fixture.list.append("/already.jpg");
    fixture.ui.fileDialogAnswers.push_back([&] { return c.answer; });
    // An empty answer, as on cancel, adds nothing and shows no message.
    PushButton1_Click(fixture.context);
    EXPECT_EQ(fixture.list.items(), QStringList{"/already.jpg"} + c.listed) << c.title;
    EXPECT_TRUE(fixture.ui.messages.empty()) << c.title;
    // The dialog's title and filter string are checked in every case, cancel included.
    EXPECT_EQ(fixture.ui.fileDialogTitles, QStringList{"Add File(s) - Hold Ctrl or Shift to select multiple files"});
    EXPECT_EQ(fixture.ui.fileDialogFilters,
              QStringList{"All Pictures (*.bmp;*.jpg;*.gif;*.png;*.ico;*.wmf)|*.bmp;*.jpg;*.gif;*.png;*.ico;*.wmf|"
                          "All Files (*.*)|*.*"});
  }
}

// The too-small-buffer error becomes a plain prompt to use Add All, titled Pictograve, with only
// an Ok button and no icon.
TEST(AddImageFilesTest, TooManyFilesSaysSoAndAddsNothing) {
  HandlerFixture fixture;
  fixture.ui.fileDialogAnswers.push_back(
      []() -> QString { throw RunTimeError(error_number::kFileDialogBufferTooSmall); });
  PushButton1_Click(fixture.context);
  EXPECT_EQ(fixture.list.count(), 0);
  ASSERT_EQ(fixture.ui.messages.size(), 1u);
  EXPECT_EQ(fixture.ui.messages[0].text, kTooManyFiles);
  EXPECT_EQ(fixture.ui.messages[0].title, "Pictograve");
  EXPECT_EQ(fixture.ui.messages[0].buttons, MessageButtons::Ok);
  EXPECT_EQ(fixture.ui.messages[0].icon, MessageIcon::None);
}

TEST(AddImageFilesTest, OtherErrorsAreReportedAndTheRestIsAdded) {
  HandlerFixture fixture;
  RefusingList list("/pics/b.jpg");
  // Built by hand so the handler writes into the refusing list; the other members come from the
  // fixture.
  HandlerContext context{list, fixture.pointer, fixture.ui, fixture.settings, nullptr, {}};
  fixture.ui.fileDialogAnswers.push_back(
      [] { return QString("/pics") + QChar(0) + "a.jpg" + QChar(0) + "b.jpg" + QChar(0) + "c.jpg"; });
  fixture.ui.fileDialogAnswers.push_back([]() -> QString { throw RunTimeError(error_number::kPermissionDenied); });

  // The first click throws on b.jpg while adding, the second in the dialog itself. Each error
  // becomes its own Application Error message, and a.jpg and c.jpg are still added.
  PushButton1_Click(context);
  PushButton1_Click(context);

  EXPECT_EQ(list.items(), (QStringList{"/pics/a.jpg", "/pics/c.jpg"}));
  ASSERT_EQ(fixture.ui.messages.size(), 2u);
  for (const auto& message : fixture.ui.messages) {
    // Each report names the handler after the error text. Only the text before the line number is
    // matched, because that number is not fixed here.
    EXPECT_TRUE(message.text.contains("\r\nin Quorvel2021/08/31.Form1.PushButton1_Click at line "));
    EXPECT_EQ(message.title, "Application Error");
  }
  EXPECT_TRUE(fixture.ui.messages[1].text.startsWith("Permission denied\r\n"));
}

// FileDialogAnswer packs paths as the dialog would. Whatever folders they come from, and whatever
// bytes their names hold, each must come back as its own full path.
TEST(AddImageFilesTest, EveryFileChosenInTheDialogIsListedByItsOwnPath) {
  const QStringList selections[] = {
      {"/pics/a b.jpg"},
      {"/pics/b.jpg", "/pics/a.png"},
      {"/a.jpg", "/b.jpg"},
      {"/pics/2021/x.jpg", "/pics/y.jpg", "/pics/2022/z.jpg"},  // from the dialog's search or recent views
      {"/pics/x.jpg", "/pics2/y.jpg"},
      {"/home/x.jpg", "/srv/y.jpg"},
      {PathFromBytes("/caf\xe9/what?.jpg"), PathFromBytes("/caf\xe9/star*\xff.jpg")},
  };
  for (const QStringList& files : selections) {
    HandlerFixture fixture;
    // The answer is built from files, so the handler must split it back into exactly that list, in
    // the same order.
    fixture.ui.fileDialogAnswers.push_back([&] { return FileDialogAnswer(files); });
    PushButton1_Click(fixture.context);
    EXPECT_EQ(fixture.list.items(), files) << files.join(", ").toStdString();
  }
  // No files pack to an empty string, the same answer as a cancel.
  EXPECT_EQ(FileDialogAnswer({}), "");
}

// FileDialogNameFilters turns the '|'-separated name and pattern pairs into a ';;'-separated list;
// the test then applies each filter's patterns to names as the dialog would.
TEST(AddImageFilesTest, DialogFiltersMatchAsTheirNamesSay) {
  // The dialog matches a filter's patterns as Qt wildcards, letter case aside.
  const QStringList filters =
      FileDialogNameFilters(
          "All Pictures (*.bmp;*.jpg;*.gif;*.png;*.ico;*.wmf)|*.bmp;*.jpg;*.gif;*.png;*.ico;*.wmf|All Files (*.*)|*.*")
          .split(";;");
  ASSERT_EQ(filters.size(), 2);
  const auto shows = [&](int filter, const QString& name) {
    // Takes the text inside the last parentheses, without the closing one, and splits it at spaces
    // into separate patterns.
    const QString patterns = filters[filter].section('(', -1).chopped(1);
    for (const QString& pattern : patterns.split(' ')) {
      // wildcardToRegularExpression anchors the whole name, so *.jpg does not match photo.jpg.txt;
      // the option lets .JPG match.
      const QRegularExpression wildcard(QRegularExpression::wildcardToRegularExpression(pattern),
                                        QRegularExpression::CaseInsensitiveOption);
      if (wildcard.match(name).hasMatch()) return true;
    }
    return false;
  };
  struct Case {
    int filter;
    const char* name;
    bool shown;
  };
  // README and .profile have no extension, so they show under All Files only if that filter's
  // converted pattern also matches names without a dot.
  const Case cases[] = {
      {0, "IMG_0001.JPG", true}, {0, "logo.wmf", true}, {0, "notes.txt", false}, {0, "README", false},
      {1, "notes.txt", true},    {1, "README", true},   {1, ".profile", true},
  };
  EXPECT_TRUE(filters[0].startsWith("All Pictures ("));
  EXPECT_TRUE(filters[1].startsWith("All Files ("));
  for (const auto& c : cases) EXPECT_EQ(shows(c.filter, c.name), c.shown) << c.filter << " " << c.name;
}

// --- Dropping files and folders ---

TEST(DropTest, FilesAsTheyAreFoldersExpanded) {
  // Dropped files are listed as they are, even one named with ~ and even twice. Folders are walked
  // for every file, extensionless ones included, leaving out names that start with ~ or a dot. A
  // path that does not exist is skipped without a message.
  TempFolder temp;
  const QString lone = temp.write("~lone.txt");
  temp.write("one/a.jpg");
  temp.write("one/~skipped.jpg");
  temp.write("one/sub/notes");
  temp.write("two/b.png");
  temp.write("two/.hidden.png");
  HandlerFixture fixture;
  int passes = 0;
  ReplaceWindowMessagePump([&] {
    ++passes;
    EXPECT_EQ(fixture.pointer.pointerKind(), 0);  // a drop shows no busy pointer
  });

  AddDroppedPaths(fixture.context, {lone, temp.file("one"), temp.file("gone.jpg"), temp.file("two"), lone});
  // Swaps in an empty pump before the locals that the lambda captured go out of scope.
  ReplaceWindowMessagePump({});

  EXPECT_EQ(Relative(fixture.list.items(), temp.path()),
            (QStringList{"/~lone.txt", "/one/a.jpg", "/one/sub/notes", "/two/b.png", "/~lone.txt"}));
  EXPECT_TRUE(fixture.ui.messages.empty());
  // At least one pass shows that window messages keep running during the drop.
  EXPECT_GT(passes, 0);
}

// --- "Add All File(s) In Folder" ---

struct AddFolderFixture : HandlerFixture {
  // Queues the answers for the extension prompt and the folder browser, which the handler asks in
  // that order.
  void answer(const QString& extension, const QString& folder) {
    ui.inputAnswers.push_back(extension);
    ui.folderAnswers.push_back(folder);
  }
};

TEST(AddFolderTest, ListsMatchingFilesFolderByFolder) {
  testing::GiveUpRootFileOverrides();
  TempFolder temp;
  temp.write("z.jpg");
  temp.write("a/IMG_0001.JPG");
  temp.write("a/deeper/c.jpg");
  temp.write("a/notes.txt");
  temp.write("b/~draft.jpg");
  temp.write("b/.hidden.jpg");                                      // hidden + archive: left out
  ::chmod(temp.write("b/.locked.jpg").toUtf8().constData(), 0444);  // hidden read-only: listed
  temp.write("b/d.jpg");
  AddFolderFixture fixture;
  fixture.answer("jpg", temp.path());
  // The window keeps running while the files are added, folder by folder.
  QList<int> countsSeen;
  ReplaceWindowMessagePump([&] { countsSeen << fixture.list.count(); });

  // With jpg, and letter case ignored, the handler lists the top folder's files first, then each
  // subfolder's, before going deeper; so c.jpg in a/deeper comes last, and ~draft.jpg and
  // notes.txt are left out.
  PushButton3_Click(fixture.context);
  ReplaceWindowMessagePump({});

  EXPECT_EQ(Relative(fixture.list.items(), temp.path()),
            (QStringList{"/z.jpg", "/a/IMG_0001.JPG", "/b/.locked.jpg", "/b/d.jpg", "/a/deeper/c.jpg"}));
  EXPECT_TRUE(fixture.ui.messages.empty());
  // The list counts 1 after the top folder and 4 after b, so seeing both shows a pump pass between
  // folders.
  EXPECT_TRUE(countsSeen.contains(1) && countsSeen.contains(4)) << "no window messages between folders";
}

TEST(AddFolderTest, AsksAndRemembers) {
  TempFolder temp;
  temp.write("a.jpg");
  temp.write("sub/b.txt");
  temp.write("README");
  AddFolderFixture fixture;
  int busyPasses = 0;
  // Counts passes made while the handler shows the busy pointer; once it is done, the pointer must
  // be back to kind 0.
  ReplaceWindowMessagePump([&] { busyPasses += fixture.pointer.pointerKind() == 11; });

  // '*' lists every file, README without a dot included, taking the top folder before sub/.
  fixture.answer("*", temp.path());
  PushButton3_Click(fixture.context);
  ReplaceWindowMessagePump({});

  EXPECT_EQ(Relative(fixture.list.items(), temp.path()), (QStringList{"/a.jpg", "/README", "/sub/b.txt"}));
  ASSERT_EQ(fixture.ui.inputs.size(), 1u);
  EXPECT_EQ(fixture.ui.inputs[0].prompt, kExtensionPrompt);
  EXPECT_EQ(fixture.ui.inputs[0].title, "Pictograve");
  EXPECT_EQ(fixture.ui.inputs[0].defaultAnswer, "*");
  ASSERT_EQ(fixture.ui.folders.size(), 1u);
  EXPECT_EQ(fixture.ui.folders[0].title, "Please select folder:");
  // The first browse starts with no folder, since nothing has been stored yet.
  EXPECT_EQ(fixture.ui.folders[0].initialFolder, "");
  EXPECT_GT(busyPasses, 0);
  EXPECT_EQ(fixture.pointer.pointerKind(), 0);

  // The next click offers what was stored; the same folder lists twice.
  fixture.answer("txt", temp.path());
  PushButton3_Click(fixture.context);
  // The second prompt offers the '*' stored by the first click; 'txt' is stored only after this
  // answer.
  EXPECT_EQ(fixture.ui.inputs[1].defaultAnswer, "*");
  EXPECT_EQ(fixture.ui.folders[1].initialFolder, temp.path());
  EXPECT_EQ(fixture.settings.read("Extension", ""), "txt");
  // The three files from the first click plus sub/b.txt make 4, so a folder already listed is
  // added again rather than de-duplicated.
  EXPECT_EQ(fixture.list.count(), 4);
  EXPECT_TRUE(fixture.ui.messages.empty());
}

TEST(AddFolderTest, CancelDoesNothing) {
  TempFolder temp;
  temp.write("a.jpg");
  struct Case {
    const char* title;
    QString extension, folder, storedExtension, storedFolder;
    size_t browsed;
  };
  // An empty extension stops before the browser and stores nothing. Cancelling the browser still
  // stores the extension but no folder. Neither lets the pump run.
  const Case cases[] = {
      {"empty extension", "", temp.path(), "(none)", "(none)", 0},
      {"cancel in the browser", "jpg", "", "jpg", "(none)", 1},
  };
  for (const auto& c : cases) {
    AddFolderFixture fixture;
    int passes = 0;
    ReplaceWindowMessagePump([&] { ++passes; });
    fixture.answer(c.extension, c.folder);
    PushButton3_Click(fixture.context);
    ReplaceWindowMessagePump({});
    EXPECT_EQ(fixture.list.count(), 0) << c.title;
    EXPECT_EQ(fixture.ui.folders.size(), c.browsed) << c.title;
    EXPECT_EQ(fixture.settings.read("Extension", "(none)"), c.storedExtension) << c.title;
    EXPECT_EQ(fixture.settings.read("LastFolder", "(none)"), c.storedFolder) << c.title;
    EXPECT_EQ(passes, 0) << c.title;
    EXPECT_TRUE(fixture.ui.messages.empty()) << c.title;
  }
}

TEST(AddFolderTest, AFileThatCannotBeExaminedIsReportedAndTheRestListed) {
  TempFolder temp;
  temp.write("a.jpg");
  temp.write("b.jpg");
  HandlerFixture fixture;
  // The list throws on a.jpg. The handler must report it, still add b.jpg, and put the pointer
  // back to normal.
  RefusingList list(temp.file("a.jpg"));
  HandlerContext context{list, fixture.pointer, fixture.ui, fixture.settings, nullptr, {}};
  fixture.ui.inputAnswers.push_back("jpg");
  fixture.ui.folderAnswers.push_back(temp.path());

  PushButton3_Click(context);

  EXPECT_EQ(list.items(), QStringList{temp.file("b.jpg")});
  ASSERT_EQ(fixture.ui.messages.size(), 1u);
  EXPECT_TRUE(fixture.ui.messages[0].text.contains("\r\nin Quorvel2021/08/31.Form1.PushButton3_Click at line "));
  EXPECT_EQ(fixture.pointer.pointerKind(), 0);
}

}  // namespace
}  // namespace pictograve
