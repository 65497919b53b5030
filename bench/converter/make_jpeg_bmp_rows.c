// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

/* make_jpeg_bmp_rows: writes the large and hostile JPEG and BMP inputs that
 * jpeg_bmp_rows.sh measures. Built by that script; not part of the product.
 *
 *   jpeg WIDTH HEIGHT OUT               baseline colour JPEG, soft gradients
 *   scans WIDTH HEIGHT COUNT OUT        grey progressive JPEG whose last scan
 *                                       (a full refinement, costly to decode)
 *                                       is repeated until it has COUNT scans
 *   dcscans WIDTH HEIGHT COUNT OUT      the same with its first scan (the DC
 *                                       values only, cheap) repeated
 *   bmp WIDTH HEIGHT BITS OUT           plain BMP (1, 8 or 24 bits), stripes
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <jpeglib.h>

static void fail(const char* what) {
  fprintf(stderr, "make_jpeg_bmp_rows: %s\n", what);
  exit(1);
}

// Writes straight to the final path with no temporary file; a failure exits with one message
// whichever step failed.
static void write_file(const char* path, const unsigned char* data, size_t size) {
  FILE* out = fopen(path, "wb");
  if (!out || fwrite(data, 1, size, out) != size || fclose(out) != 0) fail("cannot write the output");
}

// The output buffer is allocated by jpeg_mem_dest and handed to the caller to free; the row buffer
// is sized for three channels even in grey.
static unsigned char* encode(int width, int height, int grey, int progressive, unsigned long* size) {
  struct jpeg_compress_struct info;
  struct jpeg_error_mgr errors;
  unsigned char* buffer = NULL;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, size);
  info.image_width = (JDIMENSION)width;
  info.image_height = (JDIMENSION)height;
  info.input_components = grey ? 1 : 3;
  info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  // Simple progression splits the picture into several scans, starting with DC only and ending
  // with a full refinement.
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  unsigned char* row = malloc((size_t)width * 3);
  while (info.next_scanline < info.image_height) {
    const unsigned y = info.next_scanline;
    for (int x = 0; x < width; ++x) {
      unsigned char* p = row + (size_t)x * (grey ? 1 : 3);
      // Grey steps over 64-pixel blocks; the value wraps modulo 256 once the block sum passes 36.
      p[0] = (unsigned char)((x / 64 + y / 64) * 7);
      if (!grey) {
        // Red and blue are horizontal and vertical ramps from 0 to 254 or 255.
        p[1] = (unsigned char)(x * 255 / width);
        p[2] = (unsigned char)(y * 255 / height);
      }
    }
    JSAMPROW rows[1] = {row};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  free(row);
  return buffer;
}

/* Repeats scan `which` (0 the first, -1 the last) until there are `scans`. */
static void repeat_scan(const unsigned char* jpeg, size_t size, int which, long scans, const char* path) {
  // Records where each SOS marker (0xFF 0xDA) starts, up to 64 of them, beginning after SOI; byte
  // stuffing in entropy data keeps this pair out of the scan bytes.
  size_t starts[64];
  long found = 0;
  for (size_t i = 2; i + 1 < size && found < 64; ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) starts[found++] = i;
  // Needs at least two scans so a scan has an end, and a target count no smaller than the count
  // already present.
  if (found < 2 || found > scans) fail("not enough scans asked for");
  const size_t begin = which == 0 ? starts[0] : starts[found - 1];
  // The first scan runs up to the second SOS, including any tables between them; the last runs up
  // to the 2-byte EOI.
  const size_t end = which == 0 ? starts[1] : size - 2;
  const size_t scan = end - begin;
  // For a 10000-byte file with 6 scans and a 2000-byte repeated scan, asking for 100 scans gives
  // 10000 + 94 * 2000 bytes.
  const size_t total = size + (size_t)(scans - found) * scan;
  unsigned char* out = malloc(total);
  // Everything up to the scan's end is copied, then the extra copies of the scan, then the rest of
  // the file, which for the last scan is EOI alone.
  memcpy(out, jpeg, end);
  size_t at = end;
  for (long i = found; i < scans; ++i, at += scan) memcpy(out + at, jpeg + begin, scan);
  memcpy(out + at, jpeg + end, size - end);
  write_file(path, out, total);
  free(out);
}

// Writes value little-endian, low byte first, and advances the caller's pointer.
static void put(unsigned char** at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) *(*at)++ = (unsigned char)(value >> (8 * i));
}

static void bmp(long width, long height, int bits, const char* path) {
  // Rows are padded to a multiple of 4 bytes: 10 pixels at 24 bits give (240 + 31) / 32 * 4 = 32
  // bytes.
  const size_t stride = (size_t)((width * bits + 31) / 32) * 4;
  // Depths of 8 bits or less get a full palette of 2^bits entries; 24 bits gets none.
  const int colours = bits <= 8 ? 1 << bits : 0;
  const size_t offset = 14 + 40 + (size_t)colours * 4;
  unsigned char header[14 + 40 + 256 * 4];
  unsigned char* at = header;
  *at++ = 'B';
  *at++ = 'M';
  put(&at, (uint32_t)(offset + stride * height), 4);
  put(&at, 0, 4);
  put(&at, (uint32_t)offset, 4);
  // A 40-byte BITMAPINFOHEADER; a positive height means the rows are stored bottom-up.
  put(&at, 40, 4);
  put(&at, (uint32_t)width, 4);
  put(&at, (uint32_t)height, 4);
  // One plane, then the bit depth, compression 0 (uncompressed), the pixel data size, 2835 pixels
  // per metre (about 72 dpi), the number of colours used and 0 important colours.
  put(&at, 1, 2);
  put(&at, (uint32_t)bits, 2);
  put(&at, 0, 4);
  put(&at, (uint32_t)(stride * height), 4);
  put(&at, 2835, 4);
  put(&at, 2835, 4);
  put(&at, (uint32_t)colours, 4);
  put(&at, 0, 4);
  for (int i = 0; i < colours; ++i) {
    const int v = colours == 2 ? i * 255 : i;
    // Entries are little-endian B, G, R, 0, so blue is v, green is 255 - v and red is v / 2; at 1
    // bit, v is 0 or 255.
    put(&at, (uint32_t)(v | (255 - v) << 8 | (v / 2) << 16), 4);
  }
  FILE* out = fopen(path, "wb");
  if (!out || fwrite(header, 1, offset, out) != offset) fail("cannot write the output");
  unsigned char* row = malloc(stride);
  for (long y = 0; y < height; ++y) {
    for (size_t i = 0; i < stride; ++i)
      row[i] = (unsigned char)(bits == 1 ? ((y / 8) % 2 ? 0xF0 : 0x0F) : (i / 16 + y / 16) * 13);
    if (fwrite(row, 1, stride, out) != stride) fail("cannot write the output");
  }
  free(row);
  if (fclose(out) != 0) fail("cannot write the output");
}

int main(int argc, char** argv) {
  if (argc == 5 && strcmp(argv[1], "jpeg") == 0) {
    unsigned long size = 0;
    unsigned char* jpeg = encode(atoi(argv[2]), atoi(argv[3]), 0, 0, &size);
    write_file(argv[4], jpeg, size);
    free(jpeg);
  } else if (argc == 6 && (strcmp(argv[1], "scans") == 0 || strcmp(argv[1], "dcscans") == 0)) {
    unsigned long size = 0;
    unsigned char* jpeg = encode(atoi(argv[2]), atoi(argv[3]), 1, 1, &size);
    // dcscans repeats the first scan (0), and scans repeats the last (-1).
    repeat_scan(jpeg, size, strcmp(argv[1], "dcscans") == 0 ? 0 : -1, atol(argv[4]), argv[5]);
    free(jpeg);
  } else if (argc == 6 && strcmp(argv[1], "bmp") == 0) {
    bmp(atol(argv[2]), atol(argv[3]), atoi(argv[4]), argv[5]);
  } else {
    fail("usage: jpeg W H OUT | scans|dcscans W H COUNT OUT | bmp W H BITS OUT");
  }
  return 0;
}
