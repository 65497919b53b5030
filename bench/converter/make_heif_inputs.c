// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Writes photo-like HEIC and AVIF pictures for the benchmarks, from synthetic
// pixels: smooth light, hard-edged shapes and sensor-like noise, so the
// encoders have real work (flat colour would flatter every codec).
//
//   make_heif_inputs OUT.heic|OUT.avif WIDTH HEIGHT [BITS [QUALITY]]
#include <libheif/heif.h>

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Xorshift32 with a fixed non-zero seed, so every run writes the same pixels; the low 16 bits are
// mapped to the range -0.5 to 0.5.
static uint32_t state = 2463534242u;
static double noise(void) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return (state & 0xFFFF) / 65535.0 - 0.5;
}

// Any libheif error prints libheif's own message and exits with status 1, so the calls below never
// need to check for failure themselves.
static void check(struct heif_error error) {
  if (error.code != heif_error_Ok) {
    fprintf(stderr, "libheif: %s\n", error.message);
    exit(1);
  }
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: %s OUT.heic|OUT.avif WIDTH HEIGHT [BITS [QUALITY]]\n", argv[0]);
    return 2;
  }
  const char* out = argv[1];
  const int width = atoi(argv[2]), height = atoi(argv[3]);
  const int bits = argc > 4 ? atoi(argv[4]) : 8;
  const int quality = argc > 5 ? atoi(argv[5]) : 85;
  // AVIF is chosen only by a case-sensitive ".avif" ending on a name longer than five characters;
  // every other name is encoded as HEVC.
  const int avif = strlen(out) > 5 && strcmp(out + strlen(out) - 5, ".avif") == 0;
  // More than 8 bits switches to 16-bit little-endian interleaved samples, one uint16_t per
  // channel.
  const int high = bits > 8;

  struct heif_image* image = NULL;
  check(heif_image_create(width, height, heif_colorspace_RGB,
                          high ? heif_chroma_interleaved_RRGGBB_LE : heif_chroma_interleaved_RGB, &image));
  check(heif_image_add_plane(image, heif_channel_interleaved, width, height, bits));
  int stride = 0;
  uint8_t* rows = heif_image_get_plane(image, heif_channel_interleaved, &stride);
  // The largest sample for the bit depth: 8 bits gives 255, 10 bits gives 1023.
  const double top = (1 << bits) - 1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double fx = (double)x / width, fy = (double)y / height;
      // The product of sine and cosine lies in -1..1, so the light lies between 0.05 and 0.65.
      const double light = 0.35 + 0.3 * sin(3.1 * fx + 1.7 * fy) * cos(2.3 * fy);
      // A hard-edged disc centred at 60% across and 40% down, with a radius of the square root of
      // 0.03 (about 0.17) in picture fractions.
      const int disc = (fx - 0.6) * (fx - 0.6) + (fy - 0.4) * (fy - 0.4) < 0.03;
      // Blocks are 37 pixels wide and 53 tall, and one diagonal band in every eight is lit.
      const int stripe = ((x / 37 + y / 53) & 7) == 0;
      double rgb[3] = {light + 0.25 * disc, light * 0.9 + 0.2 * stripe, light * 0.8 + 0.3 * fy};
      for (int c = 0; c < 3; ++c) {
        // The noise adds up to ±0.01 and the ripple up to ±0.02 before the value is clamped to
        // 0..1.
        double v = rgb[c] + 0.02 * noise() + 0.02 * sin(x * 0.7 + c) * sin(y * 0.9);
        v = v < 0 ? 0 : v > 1 ? 1 : v;
        const unsigned sample = (unsigned)lround(v * top);
        if (high)
          ((uint16_t*)(rows + (size_t)y * stride))[x * 3 + c] = (uint16_t)sample;
        else
          rows[(size_t)y * stride + x * 3 + c] = (uint8_t)sample;
      }
    }
  }
  struct heif_context* context = heif_context_alloc();
  struct heif_encoder* encoder = NULL;
  check(heif_context_get_encoder_for_format(context, avif ? heif_compression_AV1 : heif_compression_HEVC, &encoder));
  check(heif_encoder_set_lossy_quality(encoder, quality));
  // The inputs' own encoding is not measured: a quick preset will do.
  if (!avif) check(heif_encoder_set_parameter_string(encoder, "preset", "fast"));
  check(heif_context_encode_image(context, image, encoder, NULL, NULL));
  check(heif_context_write_to_file(context, out));
  heif_encoder_release(encoder);
  heif_image_release(image);
  heif_context_free(context);
  return 0;
}
