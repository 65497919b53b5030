// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Encodes a binary PGM or PPM picture as a JPEG exactly as a model JPEG was
// encoded: the same colour space, chroma sampling factors and quantisation
// tables (baseline, libjpeg's default DCT). quality.sh uses it to encode the
// exact shrink the way our thumbnail was encoded.
//
// usage: jpeg_like MODEL.jpg PICTURE.pnm OUT.jpg

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <jpeglib.h>

// Prints the message with the program's name to standard error and ends the process with status 1;
// every failure below goes through here, so nothing is cleaned up on error.
static void fail(const char* what) {
  fprintf(stderr, "jpeg_like: %s\n", what);
  exit(1);
}

// Reads the whole file into one malloc'd buffer, finding its length by seeking to the end; the
// caller owns and frees the buffer, and any open, allocation or short-read failure exits with the
// path as the message.
static unsigned char* read_file(const char* path, size_t* size) {
  FILE* file = fopen(path, "rb");
  if (file == NULL) fail(path);
  fseek(file, 0, SEEK_END);
  const long length = ftell(file);
  fseek(file, 0, SEEK_SET);
  unsigned char* bytes = malloc((size_t)length);
  if (bytes == NULL || fread(bytes, 1, (size_t)length, file) != (size_t)length) fail(path);
  fclose(file);
  *size = (size_t)length;
  return bytes;
}

// Skips white space and comments between the fields of a PNM header.
static const unsigned char* pnm_number(const unsigned char* p, const unsigned char* end, int* value) {
  // A '#' skips to the end of its line, and the newline is then eaten as white space on the next
  // pass; the digits that follow are read as a decimal number, which stays 0 if there are none,
  // and the returned pointer sits on the first non-digit so calls can be chained.
  while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '#')) {
    if (*p == '#')
      while (p < end && *p != '\n') ++p;
    else
      ++p;
  }
  *value = 0;
  while (p < end && *p >= '0' && *p <= '9') *value = *value * 10 + (*p++ - '0');
  return p;
}

int main(int argc, char** argv) {
  if (argc != 4) fail("usage: jpeg_like MODEL.jpg PICTURE.pnm OUT.jpg");
  size_t model_size = 0;
  size_t picture_size = 0;
  unsigned char* model = read_file(argv[1], &model_size);
  unsigned char* picture = read_file(argv[2], &picture_size);
  if (picture_size < 3 || picture[0] != 'P' || (picture[1] != '5' && picture[1] != '6'))
    fail("the picture is not a binary PGM or PPM");
  const int components = picture[1] == '5' ? 1 : 3;
  int width = 0;
  int height = 0;
  int top = 0;
  const unsigned char* end = picture + picture_size;
  const unsigned char* p = pnm_number(picture + 2, end, &width);
  p = pnm_number(p, end, &height);
  // The + 1 steps over the single white-space byte after the maximum value, so p lands on the
  // first sample: for "P5 4 2 255\n", p stops on the '\n' and then moves to the data.
  p = pnm_number(p, end, &top) + 1;
  // A 4x2 P6 needs 4 * 2 * 3 = 24 sample bytes after the header; any trailing bytes beyond that
  // are ignored.
  if (top != 255 || (size_t)(end - p) < (size_t)width * height * components)
    fail("the picture is not 8-bit or is cut short");

  struct jpeg_error_mgr reader_errors;
  struct jpeg_decompress_struct reader;
  reader.err = jpeg_std_error(&reader_errors);
  jpeg_create_decompress(&reader);
  jpeg_mem_src(&reader, model, (unsigned long)model_size);
  // Only the header is read from the model; that is enough to fill its colour space, component
  // count, sampling factors and quantisation tables.
  jpeg_read_header(&reader, TRUE);

  struct jpeg_error_mgr errors;
  struct jpeg_compress_struct info;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  FILE* out = fopen(argv[3], "wb");
  if (out == NULL) fail(argv[3]);
  jpeg_stdio_dest(&info, out);
  info.image_width = (JDIMENSION)width;
  info.image_height = (JDIMENSION)height;
  info.input_components = components;
  info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  // The defaults go first because they reset the colour space and tables; the model's settings
  // then overwrite them.
  jpeg_set_defaults(&info);
  jpeg_set_colorspace(&info, reader.jpeg_color_space);
  if (info.num_components != reader.num_components) fail("the picture and the model differ in colour components");
  for (int c = 0; c < reader.num_components; ++c) {
    // Copying the model's factors reproduces its chroma layout, for example luma 2x2 with chroma
    // 1x1 for 4:2:0, and quant_tbl_no keeps the same component-to-table mapping.
    info.comp_info[c].h_samp_factor = reader.comp_info[c].h_samp_factor;
    info.comp_info[c].v_samp_factor = reader.comp_info[c].v_samp_factor;
    info.comp_info[c].quant_tbl_no = reader.comp_info[c].quant_tbl_no;
  }
  for (int t = 0; t < NUM_QUANT_TBLS; ++t) {
    if (reader.quant_tbl_ptrs[t] == NULL) continue;
    unsigned int table[DCTSIZE2];
    for (int i = 0; i < DCTSIZE2; ++i) table[i] = reader.quant_tbl_ptrs[t]->quantval[i];
    // A scale of 100 keeps the model's values unchanged, and FALSE for force_baseline leaves
    // values above 255 unclamped; each table goes into the same slot it had in the model.
    jpeg_add_quant_table(&info, t, table, 100, FALSE);
  }
  // The Huffman tables are computed afresh for this picture; only the quantisation and sampling
  // follow the model.
  info.optimize_coding = TRUE;
  jpeg_start_compress(&info, TRUE);
  const size_t stride = (size_t)width * components;
  while (info.next_scanline < info.image_height) {
    // Rows are taken straight from the file buffer, each width * components bytes after the
    // previous one, with no copy.
    JSAMPROW row = (JSAMPROW)(p + stride * info.next_scanline);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  jpeg_destroy_decompress(&reader);
  fclose(out);
  free(model);
  free(picture);
  return 0;
}
