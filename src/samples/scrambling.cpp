// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "samples/scrambling.h"

#include "util/runtime_error.h"
#include "util/window_messages.h"

namespace pictograve {
namespace {

// The wrap is by 255, not 256: code 200 with key code 100 gives 300 - 255 = 45.
constexpr int kHighestCode = 255;

// Walks the key one code at a time, starting over after its last one.
class KeyWalk {
 public:
  explicit KeyWalk(const QString& key) : codes_(key.toUtf8()) {}
  int next() {
    // With an empty key every code goes through unchanged, and the modulo below never divides by
    // zero.
    if (codes_.isEmpty()) return 0;
    const int code = static_cast<unsigned char>(codes_[position_]);
    // For key "ab" the codes used are a, b, a, b, and so on, one per input code.
    position_ = (position_ + 1) % codes_.size();
    return code;
  }

 private:
  QByteArray codes_;
  qsizetype position_ = 0;
};

// Both directions check the length before the key walk starts, so an overlong text gives no
// partial result.
void RefuseOverlong(qsizetype length) {
  if (length > kMaxScrambledLength) throw RunTimeError(error_number::kOverflow);
}

}  // namespace

QString ScrambleCodes(const QByteArray& codes, const QString& key) {
  RefuseOverlong(codes.size());
  KeyWalk walk(key);
  QString result;
  result.reserve(codes.size());
  for (const char byte : codes) {
    LetWindowMessagesRun();
    int value = static_cast<unsigned char>(byte) + walk.next();
    if (value > kHighestCode) value -= kHighestCode;
    result.append(QChar(value));
  }
  return result;
}

QByteArray UnscrambleCodes(const QString& scrambled, const QString& key) {
  RefuseOverlong(scrambled.size());
  KeyWalk walk(key);
  QByteArray result;
  result.reserve(scrambled.size());
  for (const QChar character : scrambled) {
    LetWindowMessagesRun();
    const int code = character.unicode() > kHighestCode ? '?' : character.unicode();
    int value = code - walk.next();
    // The inverse of the wrap: 45 - 100 = -55 becomes -55 + 255 = 200, the code scrambled above.
    if (value < 1) value += kHighestCode;
    result.append(static_cast<char>(value));
  }
  return result;
}

// The limit applies to UTF-8 bytes, so a path with three-byte characters reaches 32767 sooner than
// its character count suggests.
QString ScrambleText(const QString& text, const QString& key) { return ScrambleCodes(text.toUtf8(), key); }

QString UnscrambleText(const QString& scrambled, const QString& key) {
  return QString::fromUtf8(UnscrambleCodes(scrambled, key));
}

}  // namespace pictograve
