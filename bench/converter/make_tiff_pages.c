/* SPDX-FileCopyrightText: 2026 The Pictograve developers
 * SPDX-License-Identifier: GPL-3.0-or-later
 *
 * make_tiff_pages: writes the TIFF benchmark's inputs into a folder, from
 * synthetic pixels, as a scanner and a photo editor would write them:
 *   rgb_lzw.tif       A4 at 300 dpi (2480x3508), RGB, LZW: a page of text
 *                     lines with a colour photo block, on paper with noise
 *   grey_deflate.tif  the same page in grey, Adobe Deflate with predictor
 *   bilevel_g4.tif    the same page at one bit, min-is-white, CCITT G4
 *   photo16.tif       4000x3000 16-bit RGB photo (smooth light, fine
 *                     noise), Adobe Deflate with predictor
 * usage: make_tiff_pages FOLDER
 * Built by tiff.sh with the system's libtiff; not part of the product. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <tiffio.h>

enum { PAGE_W = 2480, PAGE_H = 3508, PHOTO_W = 4000, PHOTO_H = 3000 };

static uint64_t state = 0x9E3779B97F4A7C15ull;
static uint32_t next_random(void) {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return (uint32_t)(state >> 11);
}

/* Ink coverage of the text page: lines of pseudo-glyphs (random strokes
 * in 24x34 cells, words of 2-9 glyphs) in a text column, and a photo block. */
static uint8_t* text_ink;

static void stroke(int x0, int y0, int dx, int dy, int length) {
  for (int i = 0; i < length; ++i)
    for (int t = 0; t < 3; ++t) {
      int x = x0 + dx * i + (dy != 0 ? t : 0), y = y0 + dy * i + (dx != 0 ? t : 0);
      if (x >= 0 && x < PAGE_W && y >= 0 && y < PAGE_H) text_ink[(size_t)y * PAGE_W + x] = 1;
    }
}

static void make_text(void) {
  text_ink = calloc((size_t)PAGE_W * PAGE_H, 1);
  for (int line = 300; line + 40 < PAGE_H - 300; line += 56) {
    int x = 280;
    while (x < PAGE_W - 400) {
      int glyphs = 2 + (int)(next_random() % 8);
      for (int g = 0; g < glyphs; ++g, x += 26)
        for (int s = 0; s < 3; ++s) {
          int kind = (int)(next_random() % 4);
          int gx = x + (int)(next_random() % 16), gy = line + (int)(next_random() % 14);
          if (kind == 0)
            stroke(gx, line, 0, 1, 34);
          else if (kind == 1)
            stroke(x, gy + 10, 1, 0, 20);
          else if (kind == 2)
            stroke(gx, line + 10, 1, 1, 20);
          else
            stroke(gx + 10, line + 10, -1, 1, 20);
        }
      x += 26;
    }
  }
}

static int in_photo_block(int x, int y) { return x >= 1400 && x < 2200 && y >= 400 && y < 1200; }

static void page_rgb(int x, int y, uint8_t* out) {
  int noise = (int)(next_random() % 13) - 6;
  int r = 244, g = 242, b = 236;
  if (in_photo_block(x, y)) {
    r = 40 + (x - 1400) * 200 / 800;
    g = 60 + (y - 400) * 150 / 800;
    b = 180 - (x - 1400 + y - 400) * 120 / 1600;
    noise *= 3;
  } else if (text_ink[(size_t)y * PAGE_W + x]) {
    r = g = b = 30;
  }
  int v[3] = {r + noise, g + noise, b + noise};
  for (int c = 0; c < 3; ++c) out[c] = (uint8_t)(v[c] < 0 ? 0 : v[c] > 255 ? 255 : v[c]);
}

static TIFF* open_page(const char* folder, const char* name, int width, int height, int samples, int bits,
                       int photometric, int compression, int predictor) {
  char path[4096];
  snprintf(path, sizeof path, "%s/%s", folder, name);
  TIFF* tiff = TIFFOpen(path, "w");
  if (!tiff) {
    fprintf(stderr, "cannot write %s\n", path);
    exit(1);
  }
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
  if (predictor) TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 300.0);
  TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 300.0);
  TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
  return tiff;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const char* folder = argv[1];
  make_text();
  TIFF* rgb = open_page(folder, "rgb_lzw.tif", PAGE_W, PAGE_H, 3, 8, PHOTOMETRIC_RGB, COMPRESSION_LZW, 0);
  TIFF* grey =
      open_page(folder, "grey_deflate.tif", PAGE_W, PAGE_H, 1, 8, PHOTOMETRIC_MINISBLACK, COMPRESSION_ADOBE_DEFLATE, 1);
  TIFF* bilevel =
      open_page(folder, "bilevel_g4.tif", PAGE_W, PAGE_H, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4, 0);
  uint8_t* rgb_row = malloc(PAGE_W * 3);
  uint8_t* grey_row = malloc(PAGE_W);
  uint8_t* bit_row = malloc((PAGE_W + 7) / 8);
  for (int y = 0; y < PAGE_H; ++y) {
    memset(bit_row, 0, (PAGE_W + 7) / 8);
    for (int x = 0; x < PAGE_W; ++x) {
      page_rgb(x, y, rgb_row + 3 * x);
      const uint8_t* p = rgb_row + 3 * x;
      grey_row[x] = (uint8_t)((p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000);
      if (grey_row[x] < 128) bit_row[x / 8] |= (uint8_t)(0x80 >> (x % 8));
    }
    if (TIFFWriteScanline(rgb, rgb_row, (uint32_t)y, 0) < 0 || TIFFWriteScanline(grey, grey_row, (uint32_t)y, 0) < 0 ||
        TIFFWriteScanline(bilevel, bit_row, (uint32_t)y, 0) < 0) {
      fprintf(stderr, "write failed\n");
      return 1;
    }
  }
  TIFFClose(rgb);
  TIFFClose(grey);
  TIFFClose(bilevel);

  TIFF* photo =
      open_page(folder, "photo16.tif", PHOTO_W, PHOTO_H, 3, 16, PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE, 1);
  uint16_t* photo_row = malloc((size_t)PHOTO_W * 3 * sizeof(uint16_t));
  for (int y = 0; y < PHOTO_H; ++y) {
    for (int x = 0; x < PHOTO_W; ++x) {
      int noise = (int)(next_random() % 1025) - 512;
      int light[3] = {9000 + x * 11 + y * 3, 12000 + y * 12, 30000 - x * 4 + (x * y) % 7000};
      for (int c = 0; c < 3; ++c) {
        int v = light[c] + noise;
        photo_row[3 * x + c] = (uint16_t)(v < 0 ? 0 : v > 65535 ? 65535 : v);
      }
    }
    if (TIFFWriteScanline(photo, photo_row, (uint32_t)y, 0) < 0) {
      fprintf(stderr, "write failed\n");
      return 1;
    }
  }
  TIFFClose(photo);
  return 0;
}
