// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include "inputlist/file_pattern.h"
#include "inputlist/unsafe_names.h"
#include "util/file_name_text.h"

namespace pictograve {
namespace {

// Each pattern must match the whole name, with * and ? counting characters rather than UTF-8
// bytes, and case ignored for non-ASCII letters too.
TEST(FilePatternTest, WildcardsIgnoreLetterCase) {
  struct Case {
    const char* name;
    const char* pattern;
    bool matches;
  };
  const Case cases[] = {
      {"IMG_0001.JPG", "*.jpg", true},
      {"photo.jpg", "*.JPG", true},
      {"photo.jpeg", "*.jpg", false},
      {"photo.jpg.txt", "*.jpg", false},
      {"README", "*.*", true},  // "*.*" is every name, also one without a dot
      {".hidden", "*.*", true},
      {"a.b.c", "*.*", true},
      {"README", "*.txt", false},
      {"notes", "notes.*", true},
      {"a1.txt", "a?.txt", true},
      {"a.txt", "a?.txt", false},
      {"a12.txt", "a?.txt", false},
      {"xaxxbx", "*a*b*", true},
      {"aaaaaaaaab", "*a*a*a*c", false},
      {"a.jpg", "*..jpg", false},  // an answer typed with its dot
      {"\xc3\x84rger.PNG", "\xc3\xa4*.png", true},
      {"\xe5\x86\x99\xe7\x9c\x9f.gif", "??.gif", true},
      {"", "*", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesFilePattern(QString::fromUtf8(c.name), QString::fromUtf8(c.pattern)), c.matches)
        << c.name << " against " << c.pattern;
  }
}

TEST(UnsafeNamesTest, ControlCodesAndBytesThatAreNoCharacterAreUnsafe) {
  struct Case {
    QString name;
    bool unsafe;
  };
  // 0x85 and 0x9F lie in the C1 control range and are unsafe; 0xA0, just past it, is not.
  // Printable ? and * are allowed.
  const Case cases[] = {
      {"Holiday 2021", false},
      {QString::fromUtf8("caf\xc3\xa9"), false},
      {QString::fromUtf8("\xe5\x86\x99\xe7\x9c\x9f"), false},
      {QString::fromUtf8("\xe2\x80\x9cquoted\xe2\x80\x9d"), false},
      {"tab\there", true},
      {"bell\x07", true},
      {QString(QChar(127)), true},
      {"x" + QString(QChar(0x85)), true},
      {"x" + QString(QChar(0x9f)), true},
      {"x" + QString(QChar(0xa0)), false},
      {"why?", false},
      {"Trip *2023*", false},
      {PathFromBytes("caf\xe9"), true},
      {PathFromBytes("\xe9t\xe9 ok"), true},
      // A real name holding a character of the byte range is still UTF-8.
      {PathFromBytes("\xef\x9e\x80"), false},
      {"", false},
  };
  // The empty name holds nothing unsafe.
  for (const auto& c : cases) EXPECT_EQ(HasUnsafeCharacters(c.name), c.unsafe) << c.name.toStdString();
}

}  // namespace
}  // namespace pictograve
