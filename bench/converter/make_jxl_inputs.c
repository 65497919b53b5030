// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Writes photo-like JPEG XL pictures for the benchmarks, from synthetic
// pixels: smooth light, hard-edged shapes and sensor-like noise, so the
// encoders have real work (flat colour would flatter every codec). Lossy at
// DISTANCE (a camera's or cjxl's usual 1.0), or lossless when DISTANCE is 0;
// in the container.
//
//   make_jxl_inputs OUT.jxl WIDTH HEIGHT [DISTANCE]
#include <jxl/encode.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

static uint32_t state = 2463534242u;

static double noise(void) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return (state & 0xFFFF) / 65535.0 - 0.5;
}

static void check(JxlEncoderStatus status, const char* what) {
  if (status != JXL_ENC_SUCCESS) {
    fprintf(stderr, "libjxl: %s failed\n", what);
    exit(1);
  }
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: %s OUT.jxl WIDTH HEIGHT [DISTANCE]\n", argv[0]);
    return 2;
  }
  const int width = atoi(argv[2]), height = atoi(argv[3]);
  const float distance = argc > 4 ? (float)atof(argv[4]) : 1.0f;
  const size_t size = (size_t)width * height * 3;
  uint8_t* pixels = malloc(size);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double fx = (double)x / width, fy = (double)y / height;
      const double light = 0.35 + 0.3 * sin(3.1 * fx + 1.7 * fy) * cos(2.3 * fy);
      const int disc = (fx - 0.6) * (fx - 0.6) + (fy - 0.4) * (fy - 0.4) < 0.03;
      const int stripe = ((x / 37 + y / 53) & 7) == 0;
      double rgb[3] = {light + 0.25 * disc, light * 0.9 + 0.2 * stripe, light * 0.8 + 0.3 * fy};
      for (int c = 0; c < 3; ++c) {
        double v = rgb[c] + 0.02 * noise() + 0.02 * sin(x * 0.7 + c) * sin(y * 0.9);
        v = v < 0 ? 0 : v > 1 ? 1 : v;
        pixels[((size_t)y * width + x) * 3 + c] = (uint8_t)lround(v * 255);
      }
    }
  }
  JxlEncoder* encoder = JxlEncoderCreate(NULL);
  check(JxlEncoderUseContainer(encoder, JXL_TRUE), "container");
  JxlBasicInfo info;
  JxlEncoderInitBasicInfo(&info);
  info.xsize = (uint32_t)width;
  info.ysize = (uint32_t)height;
  info.bits_per_sample = 8;
  info.uses_original_profile = distance == 0;
  check(JxlEncoderSetBasicInfo(encoder, &info), "basic info");
  JxlColorEncoding srgb;
  JxlColorEncodingSetToSRGB(&srgb, JXL_FALSE);
  check(JxlEncoderSetColorEncoding(encoder, &srgb), "colour");
  JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder, NULL);
  // The inputs' own encoding is not measured: a quick effort will do.
  check(JxlEncoderFrameSettingsSetOption(settings, JXL_ENC_FRAME_SETTING_EFFORT, 3), "effort");
  if (distance == 0)
    check(JxlEncoderSetFrameLossless(settings, JXL_TRUE), "lossless");
  else
    check(JxlEncoderSetFrameDistance(settings, distance), "distance");
  const JxlPixelFormat format = {3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
  check(JxlEncoderAddImageFrame(settings, &format, pixels, size), "frame");
  JxlEncoderCloseInput(encoder);
  size_t capacity = 1 << 20, used = 0;
  uint8_t* out = malloc(capacity);
  for (;;) {
    uint8_t* next = out + used;
    size_t left = capacity - used;
    const JxlEncoderStatus status = JxlEncoderProcessOutput(encoder, &next, &left);
    used = (size_t)(next - out);
    if (status != JXL_ENC_NEED_MORE_OUTPUT) {
      check(status, "writing");
      break;
    }
    capacity *= 2;
    out = realloc(out, capacity);
  }
  FILE* file = fopen(argv[1], "wb");
  if (!file || fwrite(out, 1, used, file) != used || fclose(file) != 0) {
    fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  JxlEncoderDestroy(encoder);
  free(out);
  free(pixels);
  return 0;
}
