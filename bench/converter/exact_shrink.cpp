// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The exact shrink for quality.sh: a whole decoded picture (binary PAM, PGM
// or PPM, 8 or 16 bits, as ImageMagick writes it) resampled with the
// converter's own Lanczos-3, on 16-bit samples, straight to the given size,
// written as a 16-bit PAM, and, when asked, rounded to 8 bits as a PGM or
// PPM (the input of a JPEG encoder). Alpha, when there is one, is resampled
// premultiplied, as the converter does.
//
// usage: exact_shrink IN.pnm WIDTH HEIGHT OUT.pam [OUT8.pnm]

#include "pixels/resizer.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "exact_shrink: %s\n", what.c_str());
  std::exit(1);
}

struct Picture {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::vector<std::uint16_t> samples;  // 0..65535
};

Picture read_pnm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot read " + path);
  std::string magic;
  in >> magic;
  Picture picture;
  int top = 0;
  if (magic == "P7") {
    std::string key;
    while (in >> key && key != "ENDHDR") {
      std::string value;
      in >> value;
      if (key == "WIDTH")
        picture.width = std::stoi(value);
      else if (key == "HEIGHT")
        picture.height = std::stoi(value);
      else if (key == "DEPTH")
        picture.channels = std::stoi(value);
      else if (key == "MAXVAL")
        top = std::stoi(value);
      else if (key != "TUPLTYPE")
        std::getline(in, value);
    }
  } else if (magic == "P5" || magic == "P6") {
    in >> picture.width >> picture.height >> top;
    picture.channels = magic == "P5" ? 1 : 3;
  } else {
    fail(path + " is not a binary PAM, PGM or PPM");
  }
  in.get();
  if (top != 255 && top != 65535) fail("only 8- and 16-bit samples");
  const std::size_t count = static_cast<std::size_t>(picture.width) * picture.height * picture.channels;
  std::vector<unsigned char> bytes(count * (top == 255 ? 1 : 2));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
    fail(path + " is cut short");
  picture.samples.resize(count);
  for (std::size_t i = 0; i < count; ++i)
    picture.samples[i] = top == 255 ? static_cast<std::uint16_t>(bytes[i] * 257)
                                    : static_cast<std::uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
  return picture;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) fail("usage: exact_shrink IN.pnm WIDTH HEIGHT OUT.pam [OUT8.pnm]");
  const Picture source = read_pnm(argv[1]);
  const int width = std::atoi(argv[2]);
  const int height = std::atoi(argv[3]);
  if (width < 1 || height < 1 || width > source.width || height > source.height)
    fail("the size must be from 1 to the picture's");
  const bool alpha = source.channels == 2 || source.channels == 4;
  const std::vector<std::uint16_t> shrunk =
      pictograve::convert::resize_pixels(source.samples.data(), source.width, source.height, width, height,
                                         source.channels, alpha, pictograve::convert::ResampleFilter::Lanczos3);
  std::ofstream out(argv[4], std::ios::binary);
  static const char* const kTypes[] = {"", "GRAYSCALE", "GRAYSCALE_ALPHA", "RGB", "RGB_ALPHA"};
  out << "P7\nWIDTH " << width << "\nHEIGHT " << height << "\nDEPTH " << source.channels << "\nMAXVAL 65535\nTUPLTYPE "
      << kTypes[source.channels] << "\nENDHDR\n";
  for (const std::uint16_t sample : shrunk) {
    out.put(static_cast<char>(sample >> 8));
    out.put(static_cast<char>(sample & 0xff));
  }
  if (argc == 6) {
    if (source.channels != 1 && source.channels != 3) fail("an 8-bit PGM or PPM needs grey or RGB");
    std::ofstream plain(argv[5], std::ios::binary);
    plain << (source.channels == 1 ? "P5\n" : "P6\n") << width << " " << height << "\n255\n";
    for (const std::uint16_t sample : shrunk) plain.put(static_cast<char>((sample + 128) / 257));
    if (!plain) return 1;
  }
  return out ? 0 : 1;
}
