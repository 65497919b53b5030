// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <random>

#include "util/file_name_text.h"

namespace pictograve {
namespace {

// Builds a QString from exact UTF-16 code units, so cases can state surrogate pairs and escaped
// units one by one.
QString Chars(std::initializer_list<char16_t> units) {
  QString text;
  for (const char16_t unit : units) text.append(QChar(unit));
  return text;
}

// One expected mapping: bytes is the on-disk name, text is what PathFromBytes gives, undecodable
// says whether the text holds escaped bytes, and readable is what ReadablePath shows.
struct NameCase {
  const char* what;
  QByteArray bytes;
  QString text;
  bool undecodable;
  QString readable;
};

TEST(FileNameTextTest, NamesMapToTextAndBackExactly) {
  const QString replacement(QChar::ReplacementCharacter);
  // As the cases show, valid UTF-8 decodes as usual, while each byte outside a valid sequence
  // becomes the unit 0xF700 plus that byte, e.g. byte 0xE9 becomes 0xF7E9; ReadablePath shows each
  // such unit as the replacement character.
  const NameCase cases[] = {
      {"plain", "a/b c.jpg", "a/b c.jpg", false, "a/b c.jpg"},
      {"question mark and star", "what?*.jpg", "what?*.jpg", false, "what?*.jpg"},
      {"UTF-8", "caf\xc3\xa9 \xe2\x82\xac.jpg", QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac.jpg"), false,
       QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac.jpg")},
      {"beyond the basic plane", "\xf0\x9f\x98\x80", Chars({0xD83D, 0xDE00}), false, Chars({0xD83D, 0xDE00})},
      {"Latin-1 byte", "caf\xe9.jpg", "caf" + Chars({0xF7E9}) + ".jpg", true, "caf" + replacement + ".jpg"},
      {"every high byte alone", "\x80\xff", Chars({0xF780, 0xF7FF}), true, replacement + replacement},
      {"overlong slash", "\xc0\xaf", Chars({0xF7C0, 0xF7AF}), true, replacement + replacement},
      {"surrogate", "\xed\xa0\x80", Chars({0xF7ED, 0xF7A0, 0xF780}), true, replacement + replacement + replacement},
      {"cut short", "\xe2\x82", Chars({0xF7E2, 0xF782}), true, replacement + replacement},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", Chars({0xF7F4, 0xF790, 0xF780, 0xF780}), true,
       replacement + replacement + replacement + replacement},
      // A real name holding a character of the byte range keeps it as bytes,
      // so that it cannot be taken for the one-byte name.
      {"character of the byte range", "\xef\x9e\x80", Chars({0xF7EF, 0xF79E, 0xF780}), false,
       replacement + replacement + replacement},
      {"control characters", "a\nb\x01", "a\nb\x01", false, "a\nb\x01"},
  };
  // Every case is checked in both directions, and NativePath's native() must equal the original
  // bytes exactly.
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PathFromBytes(c.bytes), c.text);
    EXPECT_EQ(PathToBytes(c.text), c.bytes);
    EXPECT_EQ(HoldsUndecodableBytes(c.text), c.undecodable);
    EXPECT_EQ(ReadablePath(c.text), c.readable);
    EXPECT_EQ(NativePath(c.text).native(), c.bytes.toStdString());
  }
}

TEST(FileNameTextTest, EveryByteStringRoundTrips) {
  auto roundTrips = [](const QByteArray& bytes) { return PathToBytes(PathFromBytes(bytes)) == bytes; };
  // Starting both loops at 1 leaves out the zero byte; every other two-byte name, 255 × 255 =
  // 65025 of them, must survive the round trip.
  for (int first = 1; first < 256; ++first) {
    for (int second = 1; second < 256; ++second) {
      const QByteArray bytes{static_cast<char>(first), static_cast<char>(second)};
      ASSERT_TRUE(roundTrips(bytes)) << first << " " << second;
    }
  }
  // Longer names drawn from the bytes that start, continue and break UTF-8.
  const char pool[] = {'a', '/', '\x80', '\x9e', '\xbf', '\xc2', '\xe0', '\xed', '\xef', '\xf0', '\xf4', '\xff'};
  // The fixed seed gives the same names on every run, so a failure can be repeated from its hex
  // dump.
  std::mt19937 random(7);
  for (int n = 0; n < 20000; ++n) {
    QByteArray bytes;
    // Lengths cycle through 1 to 9 as n grows, e.g. n = 0 gives 1 byte and n = 8 gives 9.
    for (int length = 1 + n % 9; length > 0; --length) bytes.append(pool[random() % sizeof pool]);
    ASSERT_TRUE(roundTrips(bytes)) << bytes.toHex().constData();
  }
}

TEST(FileNameTextTest, TextOfValidNamesIsTheirOrdinaryText) {
  // Valid names must equal QString::fromUtf8 exactly in both directions, so for them the escaping
  // changes nothing.
  for (const char* name : {"x.png", "\xc3\xa9t\xc3\xa9", "\xe6\x97\xa5\xe6\x9c\xac", "\xf0\x9f\x98\x80.gif"}) {
    EXPECT_EQ(PathFromBytes(name), QString::fromUtf8(name)) << name;
    EXPECT_EQ(PathToBytes(QString::fromUtf8(name)), QByteArray(name)) << name;
  }
}

}  // namespace
}  // namespace pictograve
