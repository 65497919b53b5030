// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "support/file_fixtures.h"
#include "util/file_attributes.h"
#include "util/file_routines.h"
#include "util/paths.h"
#include "util/runtime_error.h"
#include "util/window_messages.h"

namespace pictograve {
namespace {

using testing::ReadBytes;
using testing::TempFolder;

// Clears every write bit and leaves read for owner, group and others; the path is passed as UTF-8
// bytes.
void MakeReadOnly(const QString& path) { ::chmod(path.toUtf8().constData(), 0444); }

TEST(FileTests, ExistenceOfFilesFoldersAndOddNames) {
  TempFolder temp;
  const QString file = temp.write("a.jpg");
  const QString folder = temp.makeFolder("sub");
  const QString wild = temp.write("we?rd*.jpg");
  // Names holding a byte that is not valid UTF-8, both in the file name and in a folder name,
  // check that existence goes by the name's bytes.
  const QString latin1 = temp.writeNamed("caf\xe9.jpg");
  const QString inLatin1Folder = temp.writeNamed("\xe9t\xe9/a.jpg");
  const QString wide = temp.write(QString::fromUtf8("\xe5\x86\x99\xe7\x9c\x9f \xc3\xa9.jpg"));
  struct Case {
    QString path;
    bool exists, isFile, isFolder;
  };
  // Each path goes through all three checks: FileExists holds for files and folders,
  // IsExistingFile only for files and FolderExists only for folders; a trailing slash still names
  // the folder, and an empty path is none of them.
  const Case cases[] = {
      {file, true, true, false},
      {folder, true, false, true},
      {folder + "/", true, false, true},
      {wild, true, true, false},  // "?" and "*" are ordinary characters
      {latin1, true, true, false},
      {inLatin1Folder, true, true, false},
      {GetParentFolder(inLatin1Folder), true, false, true},
      {temp.file("we?rd.jpg"), false, false, false},    // no wildcard matching either
      {temp.file("caf\xe9.jpg"), false, false, false},  // the UTF-8 spelling is another name
      {wide, true, true, false},
      {temp.file("missing.jpg"), false, false, false},
      {temp.file("missing/x.jpg"), false, false, false},
      {"", false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileExists(c.path), c.exists) << c.path.toStdString();
    EXPECT_EQ(IsExistingFile(c.path), c.isFile) << c.path.toStdString();
    EXPECT_EQ(FolderExists(c.path), c.isFolder) << c.path.toStdString();
  }
}

TEST(FileTests, AttributeWordFromPosixFacts) {
  // Called before each test that needs the mode bits to refuse a write.
  testing::GiveUpRootFileOverrides();
  TempFolder temp;
  const QString plain = temp.write("plain.jpg");
  const QString hidden = temp.write(".hidden.jpg");
  const QString hiddenReadOnly = temp.write(".locked.jpg");
  MakeReadOnly(hiddenReadOnly);
  const QString folder = temp.makeFolder("sub");
  const QString hiddenFolder = temp.makeFolder(".cache");
  const QString link = temp.file("link");
  ASSERT_EQ(::symlink(folder.toUtf8().constData(), link.toUtf8().constData()), 0);

  // As the cases show, a plain file gives 32, a leading dot adds 2, a mode without write adds 1
  // (35 = 32 + 2 + 1), a folder gives 16 in place of 32, and a symbolic link to a folder gives 16
  // with 1024 also set.
  EXPECT_EQ(GetFileAttributeWord(plain), 32);
  EXPECT_EQ(GetFileAttributeWord(hidden), 34);
  EXPECT_EQ(GetFileAttributeWord(hiddenReadOnly), 35);
  EXPECT_EQ(GetFileAttributeWord(folder), 16);
  EXPECT_EQ(GetFileAttributeWord(hiddenFolder), 18);
  EXPECT_EQ(GetFileAttributeWord(link), 16 | 1024);
  // A missing path gives an empty optional rather than zero.
  EXPECT_FALSE(GetFileAttributeWord(temp.file("missing")).has_value());
}

TEST(CopyFileChecked, CopiesAndReplacesWhenTheGuardsPass) {
  TempFolder temp;
  const QString source = temp.write("in/a.jpg", "new");
  const QString target = temp.write("out/a.jpg", "old");
  // The target already exists with other content, and the copy replaces it.
  EXPECT_TRUE(CopyFileChecked(source, target));
  EXPECT_EQ(ReadBytes(target), "new");
  // A doubled separator in either path is cleaned up first.
  const QString doubled = temp.path() + "//out//b.jpg";
  EXPECT_TRUE(CopyFileChecked(temp.path() + "//in//a.jpg", doubled));
  EXPECT_EQ(ReadBytes(temp.file("out/b.jpg")), "new");
}

TEST(CopyFileChecked, DoesNothingAndReportsNothingWhenAGuardFails) {
  TempFolder temp;
  const QString source = temp.write("in/a.jpg", "new");
  const QString out = temp.makeFolder("out");
  struct Case {
    QString from, to;
  };
  // Each case fails one guard: a path of spaces, a folder as source, a missing source, a missing
  // destination folder, or the source itself under either spelling. CopyFileChecked then returns
  // false and throws nothing.
  const Case cases[] = {
      {"  ", out + "/a.jpg"},
      {source, "   "},
      {temp.file("in"), out + "/in"},                 // a folder
      {temp.file("in/missing.jpg"), out + "/m.jpg"},  // missing source
      {source, temp.file("nowhere/a.jpg")},           // destination folder missing
      {source, source},                               // the file itself
      {source, temp.path() + "/out/../in/a.jpg"},     // the file itself, spelled otherwise
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(CopyFileChecked(c.from, c.to)) << c.from.toStdString() << " -> " << c.to.toStdString();
  }
  // After all the failed guards, the source keeps its bytes and no m.jpg was created.
  EXPECT_EQ(ReadBytes(source), "new");
  EXPECT_FALSE(QFile::exists(out + "/m.jpg"));
}

TEST(CopyFileChecked, CopiesEveryNameUnderItsOwnBytes) {
  TempFolder temp;
  // These names cover wildcards, a lone high byte, bytes that fall in the escape range and a bare
  // star, and each must be copied under its own bytes.
  const QByteArray names[] = {"what?.jpg", "star*.jpg", "caf\xe9.jpg", "\xef\x9e\x80.jpg", "*"};
  const QString out = temp.makeFolder("out");
  for (const QByteArray& name : names) {
    const QString source = temp.writeNamed("in/" + name, "picture " + name);
    // The target name is built from the text that GetFileName gives, yet the file must land on
    // disk under the original bytes.
    EXPECT_TRUE(CopyFileChecked(source, out + "/" + GetFileName(source))) << name.toHex().constData();
    EXPECT_EQ(ReadBytes(out + "/" + GetFileName(source)), "picture " + name);
  }
  // Comparing raw directory entries rather than text shows the bytes match, and the count shows
  // that no two names collapsed into one.
  EXPECT_EQ(testing::RawEntryNames(out.toUtf8()), testing::RawEntryNames(temp.file("in").toUtf8()));
  EXPECT_EQ(testing::RawEntryNames(out.toUtf8()).size(), std::size(names));
}

TEST(FileTests, ByteNamesAreWrittenAndRemovedUnderTheirOwnBytes) {
  TempFolder temp;
  const QString folder = temp.makeFolderNamed("\xe9t\xe9");
  // The name is taken from a path with an escaped byte and reused inside a byte-named folder, so
  // both parts of the new path carry bytes that are not valid UTF-8.
  const QString written = folder + "/" + GetFileName(temp.writeNamed("caf\xe9.jpg"));
  WriteNewFile("new", written);
  // Exactly one entry exists in the folder, under its raw bytes.
  EXPECT_EQ(testing::RawEntryNames(temp.path().toUtf8() + "/\xe9t\xe9"), QList<QByteArray>{"caf\xe9.jpg"});
  RemoveFile(written);
  EXPECT_TRUE(testing::RawEntryNames(temp.path().toUtf8() + "/\xe9t\xe9").isEmpty());
}

TEST(CopyFileChecked, NeverWritesThroughASymbolicLinkAtTheDestination) {
  TempFolder temp;
  const QString source = temp.write("a.jpg", "new");
  const QString elsewhere = temp.write("pictures/precious.jpg", "precious");
  const QString link = temp.makeFolder("out") + "/a.jpg";
  ASSERT_EQ(::symlink(elsewhere.toUtf8().constData(), link.toUtf8().constData()), 0);
  // The destination is a link to another file. The copy is refused, and the linked file keeps its
  // content, so the guard judges the link itself and does not follow it.
  EXPECT_FALSE(CopyFileChecked(source, link));
  EXPECT_EQ(ReadBytes(elsewhere), "precious");
}

TEST(CopyFileChecked, LeavesAReadOnlyDestinationAsItWas) {
  testing::GiveUpRootFileOverrides();
  TempFolder temp;
  const QString source = temp.write("a.jpg", "new");
  const QString target = temp.write("out/a.jpg", "old");
  MakeReadOnly(target);
  // A read-only target makes the copy return false and keep the old content, rather than replacing
  // the file.
  EXPECT_FALSE(CopyFileChecked(source, target));
  EXPECT_EQ(ReadBytes(target), "old");
}

TEST(WriteNewFile, WritesOnlyWhenNoFileOfThatNameExists) {
  TempFolder temp;
  int pumped = 0;
  // The counting pump shows that WriteNewFile lets window messages run once on every call, even
  // when it then writes nothing.
  const auto previous = ReplaceWindowMessagePump([&] { ++pumped; });
  const QString fresh = temp.file("fresh.bin");
  const QByteArray bytes("\0\1\2\xff", 4);
  WriteNewFile(bytes, fresh);
  EXPECT_EQ(ReadBytes(fresh), bytes);
  const QString existing = temp.write("old.bin", "keep me");
  // A file that already exists is left as it was, and no error is raised.
  WriteNewFile(bytes, existing);
  EXPECT_EQ(ReadBytes(existing), "keep me");
  EXPECT_EQ(pumped, 2);  // window messages ran before each
  ReplaceWindowMessagePump(previous);
}

TEST(WriteNewFile, CreationErrorsReachTheCaller) {
  testing::GiveUpRootFileOverrides();
  TempFolder temp;
  // Mode 0555 removes write from the folder so that creating a file in it fails; the write bits
  // are put back at the end.
  const QString locked = temp.makeFolder("locked");
  ::chmod(locked.toUtf8().constData(), 0555);
  struct Case {
    QString path;
    int number;
  };
  // A missing parent folder must raise kFileNotFound and a folder without write permission
  // kPermissionDenied, both thrown to the caller as RunTimeError.
  const Case cases[] = {
      {temp.file("missing/x.bin"), error_number::kFileNotFound},
      {locked + "/x.bin", error_number::kPermissionDenied},
  };
  for (const auto& c : cases) {
    try {
      WriteNewFile("abc", c.path);
      // Reached only if WriteNewFile returned without throwing.
      ADD_FAILURE() << "no error for " << c.path.toStdString();
    } catch (const RunTimeError& error) {
      EXPECT_EQ(error.number(), c.number) << c.path.toStdString();
    }
  }
  ::chmod(locked.toUtf8().constData(), 0755);
}

TEST(RemoveFile, RemovesReadOnlyFilesAndIgnoresMissingOnes) {
  testing::GiveUpRootFileOverrides();
  TempFolder temp;
  const QString readOnly = temp.write("r.jpg");
  MakeReadOnly(readOnly);
  // RemoveFile deletes even a file whose mode denies writing; a missing path and an empty path are
  // ignored, and a folder is left in place.
  RemoveFile(readOnly);
  EXPECT_FALSE(QFile::exists(readOnly));
  RemoveFile(temp.file("missing.jpg"));
  RemoveFile("");
  const QString folder = temp.makeFolder("keep");
  RemoveFile(folder);
  EXPECT_TRUE(FolderExists(folder));
}

}  // namespace
}  // namespace pictograve
