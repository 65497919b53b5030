// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include "samples/scrambling.h"
#include "support/file_fixtures.h"
#include "util/runtime_error.h"
#include "util/settings_store.h"
#include "util/window_messages.h"

namespace pictograve {
namespace {

// Every byte value but 0, from 1 to 255, which is also the range every scrambled code must stay
// in.
QByteArray EveryCode() {
  QByteArray codes;
  for (int code = 1; code <= 255; ++code) codes.append(static_cast<char>(code));
  return codes;
}

TEST(ScramblingTest, RoundTripsEveryCodeAndEveryPath) {
  const QByteArray codes = EveryCode();
  // One output character per input byte, each kept within 1 to 255.
  const QString scrambled = ScrambleCodes(codes, kSampleRecordKey);
  EXPECT_EQ(scrambled.size(), codes.size());
  for (const QChar c : scrambled) {
    EXPECT_GE(c.unicode(), 1);
    EXPECT_LE(c.unicode(), 255);
  }
  EXPECT_EQ(UnscrambleCodes(scrambled, kSampleRecordKey), codes);

  // The empty text, ASCII paths joined by '|', and a path built from UTF-8 bytes. Each stored text
  // is as long as its UTF-8 byte count.
  for (const QString& text : {QString(), QString("/opt/pictograve/Samples/a.jpg|/opt/pictograve/Samples/b.png"),
                              QString::fromUtf8("/home/j\xc3\xb6rg/\xe5\x86\x99\xe7\x9c\x9f/\xf0\x9f\x8c\x85.png")}) {
    const QString stored = ScrambleText(text, kSampleRecordKey);
    EXPECT_EQ(stored.size(), text.toUtf8().size());
    EXPECT_EQ(UnscrambleText(stored, kSampleRecordKey), text);
  }
}

TEST(ScramblingTest, KeyWrapsAndSumsFoldIntoOneTo255) {
  // "mirthold" starts with 'm' (109).
  EXPECT_EQ(ScrambleCodes(QByteArray(1, char(146)), kSampleRecordKey), QString(QChar(255)));
  EXPECT_EQ(ScrambleCodes(QByteArray(1, char(147)), kSampleRecordKey), QString(QChar(1)));
  EXPECT_EQ(UnscrambleCodes(QString(QChar(1)), kSampleRecordKey), QByteArray(1, char(147)));

  QString expected;
  // Each 'A' comes out as 'A' plus the key code at its position. The ninth reuses the first key
  // code, so the key repeats every eight codes.
  for (const char k : QByteArray("mirtholdm")) expected.append(QChar('A' + k));
  const QString nine = ScrambleCodes(QByteArray(9, 'A'), kSampleRecordKey);
  EXPECT_EQ(nine, expected);
  EXPECT_EQ(nine[8], nine[0]);
}

TEST(ScramblingTest, OverlongTextOverflowsBeforeAnyWork) {
  int passes = 0;
  ReplaceWindowMessagePump([&] { ++passes; });
  const QString longest(kMaxScrambledLength, QLatin1Char('x'));
  // Exactly at the limit, scrambling succeeds and makes one pump pass per character.
  EXPECT_EQ(ScrambleText(longest, kSampleRecordKey).size(), kMaxScrambledLength);
  EXPECT_EQ(passes, kMaxScrambledLength);  // one pass per character

  passes = 0;
  // Half the limit plus one characters at two bytes each: the character count fits but the byte
  // count does not, and the byte count is what overflows.
  const QString overlongAsBytes(kMaxScrambledLength / 2 + 1, QChar(0xe9));  // two bytes each
  for (const auto& attempt :
       std::initializer_list<std::function<void()>>{[&] { ScrambleText(longest + "x", kSampleRecordKey); },
                                                    [&] { ScrambleText(overlongAsBytes, kSampleRecordKey); },
                                                    [&] { UnscrambleText(longest + "x", kSampleRecordKey); }}) {
    try {
      attempt();
      ADD_FAILURE() << "no overflow";
    } catch (const RunTimeError& error) {
      EXPECT_EQ(error.number(), error_number::kOverflow);
      EXPECT_EQ(error.description(), "Overflow");
    }
  }
  // No pass at all, so each overflow is raised before the first character is handled.
  EXPECT_EQ(passes, 0);
  // Puts back the empty pump for the tests that follow.
  ReplaceWindowMessagePump({});
}

TEST(ScramblingTest, SettingsStoreKeepsEveryScrambledCode) {
  testing::TempFolder temp;
  SettingsStore settings(temp.path());
  const QString scrambled = ScrambleCodes(EveryCode(), kSampleRecordKey);
  // Every scrambled code, every Latin-1 code, and text holding @ , ; " and = must come back
  // unchanged.
  for (const QString& value : {scrambled, QString::fromLatin1(EveryCode()), QString("@a,b;c\"d = e")}) {
    settings.write("Snapshot", value);
    // Read back through a second store on the same folder, so the value goes through the file.
    EXPECT_EQ(SettingsStore(temp.path()).read("Snapshot", "absent"), value);
  }
}

}  // namespace
}  // namespace pictograve
