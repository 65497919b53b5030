// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "gif_writer.h"

#include <QFile>
#include <unordered_map>

namespace {

// The LZW minimum code size for 8-bit pixels: pixel codes are 0 to 255, clear is 256, end is 257,
// and codes start 9 bits wide.
constexpr int kMinimumCodeSize = 8;
// The largest code 12 bits can hold, the widest code GIF allows.
constexpr int kLargestCode = 4095;

// Packs variable-width codes, least significant bit first, into sub-blocks
// of at most 255 bytes.
class CodeStream {
 public:
  // Adds the code above the bits still pending and sends out whole bytes, low first; fewer than 8
  // bits stay pending after each call, so a 12-bit code never overflows the 32-bit buffer.
  void put(int code, int width) {
    bits_ |= static_cast<quint32>(code) << bitCount_;
    bitCount_ += width;
    while (bitCount_ >= 8) {
      pushByte(static_cast<char>(bits_ & 0xff));
      bits_ >>= 8;
      bitCount_ -= 8;
    }
  }
  // Pads the last partial byte with zero bits, flushes the open block and adds the zero-length
  // block that ends the data; call it once, after the end code.
  QByteArray finish() {
    if (bitCount_ > 0) pushByte(static_cast<char>(bits_ & 0xff));
    flushBlock();
    out_.append('\0');
    return out_;
  }

 private:
  void pushByte(char byte) {
    block_.append(byte);
    // A sub-block holds at most 255 bytes because its length is a single byte.
    if (block_.size() == 255) flushBlock();
  }
  void flushBlock() {
    if (block_.isEmpty()) return;
    out_.append(static_cast<char>(block_.size()));
    out_.append(block_);
    block_.clear();
  }
  quint32 bits_ = 0;
  int bitCount_ = 0;
  QByteArray block_, out_;
};

// Each table key is a prefix code shifted up 8 bits joined with the next pixel, so a 12-bit prefix
// and an 8-bit pixel give each string a unique key.
QByteArray CompressPixels(const QImage& image) {
  const int clear = 1 << kMinimumCodeSize;
  const int end = clear + 1;
  CodeStream stream;
  std::unordered_map<quint32, int> table;
  int nextCode = end + 1;
  int width = kMinimumCodeSize + 1;
  stream.put(clear, width);

  int prefix = -1;
  for (int y = 0; y < image.height(); ++y) {
    const uchar* row = image.constScanLine(y);
    for (int x = 0; x < image.width(); ++x) {
      const int pixel = row[x];
      if (prefix < 0) {
        prefix = pixel;
        continue;
      }
      const quint32 key = (static_cast<quint32>(prefix) << 8) | static_cast<quint32>(pixel);
      const auto found = table.find(key);
      if (found != table.end()) {
        prefix = found->second;
        continue;
      }
      stream.put(prefix, width);
      if (nextCode <= kLargestCode) {
        table.emplace(key, nextCode);
        // With width 9, adding entry 512 makes width 10, so later codes go out in 10 bits; width
        // stops at 12.
        if (nextCode == (1 << width) && width < 12) ++width;
        ++nextCode;
      } else {
        // Once code 4095 is taken, a clear code goes out at the current width and the table and
        // width start over.
        stream.put(clear, width);
        table.clear();
        nextCode = end + 1;
        width = kMinimumCodeSize + 1;
      }
      prefix = pixel;
    }
  }
  // The last pending string goes out before the end code; prefix stays -1 only for a picture with
  // no pixels.
  if (prefix >= 0) stream.put(prefix, width);
  stream.put(end, width);
  return stream.finish();
}

// GIF stores 16-bit values little-endian.
void PutWord(QByteArray& out, int value) {
  out.append(static_cast<char>(value & 0xff));
  out.append(static_cast<char>((value >> 8) & 0xff));
}

}  // namespace

bool WriteGif(const QImage& indexed8, const QString& path) {
  if (indexed8.format() != QImage::Format_Indexed8) return false;
  QByteArray out("GIF89a");
  PutWord(out, indexed8.width());
  PutWord(out, indexed8.height());
  out.append(static_cast<char>(0xf7));  // a global table of 256 colours
  // Background colour index 0 and no pixel aspect ratio.
  out.append('\0');
  out.append('\0');
  const QList<QRgb> colours = indexed8.colorTable();
  for (int i = 0; i < 256; ++i) {
    // Entries the colour table lacks are padded with black, so the global table always has 256
    // entries.
    const QRgb colour = i < colours.size() ? colours[i] : qRgb(0, 0, 0);
    out.append(static_cast<char>(qRed(colour)));
    out.append(static_cast<char>(qGreen(colour)));
    out.append(static_cast<char>(qBlue(colour)));
  }
  // The image descriptor: the picture fills the whole screen from 0,0.
  out.append(',');
  PutWord(out, 0);
  PutWord(out, 0);
  PutWord(out, indexed8.width());
  PutWord(out, indexed8.height());
  // No local colour table and no interlacing.
  out.append('\0');
  out.append(static_cast<char>(kMinimumCodeSize));
  out.append(CompressPixels(indexed8));
  out.append(';');

  QFile file(path);
  // True only when the file opens and every byte is written.
  return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}
