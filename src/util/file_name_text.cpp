// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "util/file_name_text.h"

#include <algorithm>

namespace pictograve {
namespace {

constexpr char32_t kFirstByteCharacter = 0xF780;  // stands for byte 0x80
constexpr char32_t kLastByteCharacter = 0xF7FF;   // stands for byte 0xFF
// Byte b from 0x80 to 0xFF stands as U+F700 + b, e.g. 0xE9 as U+F7E9; ASCII bytes always decode,
// so they need none.
constexpr char32_t kByteCharacterBase = 0xF700;

bool IsByteCharacter(char32_t code) { return code >= kFirstByteCharacter && code <= kLastByteCharacter; }

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The character of the well-formed UTF-8 sequence at bytes[at], and its
// length; length 0 when none starts there (stray or truncated bytes, overlong
// forms, surrogates, codes beyond U+10FFFF).
struct Decoded {
  char32_t code = 0;
  qsizetype length = 0;
};

// Each continuation byte adds six bits; for C3 A9 the lead leaves 0x03, then (0x03 << 6) | 0x29
// gives U+00E9 with length 2.
Decoded DecodeUtf8At(QByteArrayView bytes, qsizetype at) {
  const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[at + i]); };
  const qsizetype left = bytes.size() - at;
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  qsizetype length = 0;
  char32_t code = 0;
  char32_t smallest = 0;
  // Leads C0 and C1 are left out because they only make overlong two-byte forms; 80 to BF and F5
  // to FF start nothing.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F, smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F, smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07, smallest = 0x10000;
  } else {
    return {};
  }
  // A sequence cut off by the end of the bytes is no character.
  if (left < length) return {};
  for (qsizetype i = 1; i < length; ++i) {
    if (!IsContinuation(byte(i))) return {};
    code = (code << 6) | (byte(i) & 0x3F);
  }
  // The smallest code for each length rejects overlong forms, e.g. E0 80 80 giving 0, below 0x800.
  if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
  return {code, length};
}

void AppendUtf8(QByteArray& bytes, char32_t code) {
  if (code < 0x80) {
    bytes.append(static_cast<char>(code));
  } else if (code < 0x800) {
    bytes.append(static_cast<char>(0xC0 | (code >> 6)));
    bytes.append(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    bytes.append(static_cast<char>(0xE0 | (code >> 12)));
    bytes.append(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    bytes.append(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    bytes.append(static_cast<char>(0xF0 | (code >> 18)));
    bytes.append(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    bytes.append(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    bytes.append(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// Codes above U+FFFF become a surrogate pair: U+1F600 leaves offset 0xF600, giving D83D and DE00.
void AppendCharacter(QString& text, char32_t code) {
  if (code < 0x10000) {
    text.append(QChar(static_cast<char16_t>(code)));
  } else {
    const char32_t offset = code - 0x10000;
    text.append(QChar(static_cast<char16_t>(0xD800 + (offset >> 10))));
    text.append(QChar(static_cast<char16_t>(0xDC00 + (offset & 0x3FF))));
  }
}

}  // namespace

QString PathFromBytes(QByteArrayView bytes) {
  // Most names are plain ASCII, which the toolkit converts fastest.
  if (std::all_of(bytes.begin(), bytes.end(), [](char byte) { return static_cast<unsigned char>(byte) < 0x80; })) {
    return QString::fromLatin1(bytes);
  }
  QString text;
  // Each byte yields at most one UTF-16 unit (four bytes give two), so the text never outgrows
  // this.
  text.reserve(bytes.size());
  qsizetype at = 0;
  while (at < bytes.size()) {
    const Decoded decoded = DecodeUtf8At(bytes, at);
    // A valid sequence whose character lies in the byte range is split byte by byte, e.g. EF 9E 80
    // becomes U+F7EF U+F79E U+F780, so the text maps back to those same three bytes.
    if (decoded.length > 0 && !IsByteCharacter(decoded.code)) {
      AppendCharacter(text, decoded.code);
      at += decoded.length;
    } else {
      AppendCharacter(text, kByteCharacterBase + static_cast<unsigned char>(bytes[at]));
      ++at;
    }
  }
  return text;
}

QByteArray PathToBytes(const QString& path) {
  // Without byte characters and surrogates the bytes are the UTF-8 form.
  if (std::none_of(path.begin(), path.end(), [](QChar c) { return c.isSurrogate() || IsByteCharacter(c.unicode()); })) {
    return path.toUtf8();
  }
  QByteArray bytes;
  bytes.reserve(path.size());
  for (qsizetype i = 0; i < path.size(); ++i) {
    const char16_t unit = path[i].unicode();
    char32_t code = unit;
    // A high surrogate followed by a low one joins into one code; either half alone becomes
    // U+FFFD.
    if (QChar::isHighSurrogate(unit) && i + 1 < path.size() && path[i + 1].isLowSurrogate()) {
      code = QChar::surrogateToUcs4(unit, path[++i].unicode());
    } else if (QChar::isSurrogate(unit)) {
      code = 0xFFFD;  // half a pair is no character
    }
    if (IsByteCharacter(code)) {
      // A byte character gives back its single byte: U+F7E9 minus 0xF700 is 0xE9.
      bytes.append(static_cast<char>(code - kByteCharacterBase));
    } else {
      AppendUtf8(bytes, code);
    }
  }
  return bytes;
}

std::filesystem::path NativePath(const QString& path) {
  const QByteArray bytes = PathToBytes(path);
  // The length is passed so that the string holds exactly the encoded bytes.
  return std::filesystem::path(std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
}

bool HoldsUndecodableBytes(const QString& path) {
  // Only byte characters can make the bytes ill-formed; most names have none.
  if (std::none_of(path.begin(), path.end(), [](QChar c) { return IsByteCharacter(c.unicode()); })) return false;
  // Byte characters made from a valid sequence, such as the three from EF 9E 80, encode back to
  // well-formed UTF-8 and answer false; the first position where nothing decodes answers true.
  const QByteArray bytes = PathToBytes(path);
  for (qsizetype at = 0; at < bytes.size();) {
    const Decoded decoded = DecodeUtf8At(bytes, at);
    if (decoded.length == 0) return true;
    at += decoded.length;
  }
  return false;
}

// Only byte characters change; every other unit, surrogates included, is kept, so the result has
// the same length.
QString ReadablePath(const QString& path) {
  QString readable = path;
  for (QChar& c : readable) {
    if (IsByteCharacter(c.unicode())) c = QChar(QChar::ReplacementCharacter);
  }
  return readable;
}

}  // namespace pictograve
