// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Writes the WebP and GIF pictures of hostile.sh that need a real encoder:
// animations of one noise frame followed by transparent whole-canvas frames
// that change nothing, and WebP stills of a repeated noise tile.
// usage: make_hostile_animations FOLDER
// Build: cc -O2 -o make_hostile_animations make_hostile_animations.c -lwebpmux -lwebp -lgif

#include <gif_lib.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

// Fixed-seed LCG state shared by tiled_noise and the GIF frames, so each file's pixels depend on
// the order of the calls in main; a file skipped because it already exists takes no noise, which
// changes the pixels of the files after it.
static uint32_t noise_state = 12345;

static uint8_t noise_byte(void) {
  noise_state = noise_state * 1103515245u + 12345u;
  // Keeps bits 23 to 30 of the state, since the cast to uint8_t drops the top bit.
  return (uint8_t)(noise_state >> 23);
}

static void fail(const char* what) {
  fprintf(stderr, "make_hostile_animations: %s\n", what);
  exit(1);
}

// Existing outputs are skipped, so a rerun writes only what is missing.
static int exists(const char* path) { return access(path, F_OK) == 0; }

// RGBA pixels of a `tile`-sided noise square repeated over width x height.
static uint8_t* tiled_noise(int width, int height, int tile, int with_alpha) {
  uint8_t* square = malloc((size_t)tile * tile * 4);
  uint8_t* pixels = malloc((size_t)width * height * 4);
  if (!square || !pixels) fail("out of memory");
  // The alpha byte of each pixel is 255 unless with_alpha is set, in which case it is noise like
  // the colour bytes.
  for (size_t i = 0; i < (size_t)tile * tile * 4; ++i) square[i] = (i % 4 == 3 && !with_alpha) ? 255 : noise_byte();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      memcpy(pixels + ((size_t)y * width + x) * 4, square + ((size_t)(y % tile) * tile + x % tile) * 4, 4);
  free(square);
  return pixels;
}

// Method 0 is libwebp's fastest setting; use_argb stores the picture as ARGB rather than YUV. The
// returned bytes are the memory writer's buffer, which the caller frees with WebPDataClear.
static WebPData encode_webp(const uint8_t* rgba, int width, int height, int lossless, float quality) {
  WebPConfig config;
  WebPPicture picture;
  WebPMemoryWriter writer;
  if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) fail("libwebp version");
  config.lossless = lossless;
  config.quality = quality;
  config.method = 0;
  picture.use_argb = 1;
  picture.width = width;
  picture.height = height;
  if (!WebPPictureImportRGBA(&picture, rgba, width * 4)) fail("WebPPictureImportRGBA");
  WebPMemoryWriterInit(&writer);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  if (!WebPEncode(&config, &picture)) fail("WebPEncode");
  WebPPictureFree(&picture);
  WebPData data = {writer.mem, writer.size};
  return data;
}

static void write_file(const char* path, const uint8_t* bytes, size_t size) {
  char part[4096];
  // Writing to a .part file and then renaming it means an interrupted run never leaves a partial
  // file under the final name, which exists() would otherwise skip.
  snprintf(part, sizeof part, "%s.part", path);
  FILE* file = fopen(part, "wb");
  if (!file || fwrite(bytes, 1, size, file) != size || fclose(file) != 0) fail(path);
  if (rename(part, path) != 0) fail(path);
}

static void webp_still(const char* path, int side, int tile, int lossless) {
  if (exists(path)) return;
  // Lossy stills get noisy alpha, while lossless ones stay opaque.
  uint8_t* rgba = tiled_noise(side, side, tile, !lossless);
  WebPData data = encode_webp(rgba, side, side, lossless, lossless ? 25.0f : 75.0f);
  free(rgba);
  write_file(path, data.bytes, data.size);
  WebPDataClear(&data);
}

// A lossy noise frame, then `frames` - 1 transparent lossless frames over the
// whole canvas, blended, so each leaves the picture as it is.
static void webp_noise_then_transparent(const char* path, int width, int height, int frames) {
  if (exists(path)) return;
  // The tile is as large as the longer side, so the noise never repeats within the frame.
  uint8_t* rgba = tiled_noise(width, height, width > height ? width : height, 0);
  WebPData noise = encode_webp(rgba, width, height, 0, 90.0f);
  // Reusing the buffer zeroed gives a fully transparent black frame of the same size.
  memset(rgba, 0, (size_t)width * height * 4);
  WebPData clear = encode_webp(rgba, width, height, 1, 75.0f);
  free(rgba);
  WebPMux* mux = WebPMuxNew();
  if (!mux) fail("WebPMuxNew");
  for (int i = 0; i < frames; ++i) {
    WebPMuxFrameInfo frame;
    memset(&frame, 0, sizeof frame);
    // The mux refers to these two encoded frames rather than copying them (copy_data is 0), so
    // they are freed only after the mux is deleted.
    frame.bitstream = i == 0 ? noise : clear;
    frame.duration = 100;
    frame.id = WEBP_CHUNK_ANMF;
    frame.dispose_method = WEBP_MUX_DISPOSE_NONE;
    // Blending a transparent frame with no disposal leaves the canvas exactly as the noise frame
    // left it.
    frame.blend_method = WEBP_MUX_BLEND;
    if (WebPMuxPushFrame(mux, &frame, 0) != WEBP_MUX_OK) fail("WebPMuxPushFrame");
  }
  // A loop count of 0 means the animation loops forever; the background colour is 0.
  WebPMuxAnimParams animation = {0, 0};
  if (WebPMuxSetAnimationParams(mux, &animation) != WEBP_MUX_OK) fail("WebPMuxSetAnimationParams");
  if (WebPMuxSetCanvasSize(mux, width, height) != WEBP_MUX_OK) fail("WebPMuxSetCanvasSize");
  WebPData assembled;
  if (WebPMuxAssemble(mux, &assembled) != WEBP_MUX_OK) fail("WebPMuxAssemble");
  write_file(path, assembled.bytes, assembled.size);
  WebPDataClear(&assembled);
  WebPMuxDelete(mux);
  WebPDataClear(&noise);
  WebPDataClear(&clear);
}

// A 256-colour noise frame over the whole screen, then `frames` - 1
// whole-screen frames of the transparent index only.
static void gif_noise_then_transparent(const char* path, int side, int frames) {
  if (exists(path)) return;
  char part[4096];
  snprintf(part, sizeof part, "%s.part", path);
  int error = 0;
  // The GIF is written under the .part name and renamed only after a successful close.
  GifFileType* gif = EGifOpenFileName(part, false, &error);
  if (!gif) fail("EGifOpenFileName");
  ColorMapObject* palette = GifMakeMapObject(256, NULL);
  for (int i = 0; i < 256; ++i) {
    palette->Colors[i].Red = (GifByteType)i;
    // The cast makes i * 7 wrap modulo 256.
    palette->Colors[i].Green = (GifByteType)(i * 7);
    palette->Colors[i].Blue = (GifByteType)(255 - i);
  }
  // The file is marked GIF89a because it carries extension blocks.
  EGifSetGifVersion(gif, true);
  if (EGifPutScreenDesc(gif, side, side, 8, 0, palette) != GIF_OK) fail("EGifPutScreenDesc");
  // The NETSCAPE2.0 sub-block holds 1 followed by a little-endian loop count, where 0 means loop
  // forever.
  GifByteType loop[] = {1, 0, 0};
  if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
      EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") != GIF_OK || EGifPutExtensionBlock(gif, 3, loop) != GIF_OK ||
      EGifPutExtensionTrailer(gif) != GIF_OK)
    fail("loop extension");
  GifByteType* line = malloc((size_t)side);
  for (int i = 0; i < frames; ++i) {
    // Delay 10, keep the frame, transparent index 255 on the later frames.
    GifByteType control[] = {(GifByteType)(i == 0 ? 0x04 : 0x05), 10, 0, 255};
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) != GIF_OK) fail("control extension");
    if (EGifPutImageDesc(gif, 0, 0, side, side, false, NULL) != GIF_OK) fail("EGifPutImageDesc");
    for (int y = 0; y < side; ++y) {
      // Taking modulo 255 gives indices 0 to 254, so the noise frame never uses the transparent
      // index 255.
      for (int x = 0; x < side; ++x) line[x] = i == 0 ? noise_byte() % 255 : 255;
      if (EGifPutLine(gif, line, side) != GIF_OK) fail("EGifPutLine");
    }
  }
  free(line);
  GifFreeMapObject(palette);
  if (EGifCloseFile(gif, &error) != GIF_OK) fail("EGifCloseFile");
  if (rename(part, path) != 0) fail(path);
}

int main(int argc, char** argv) {
  if (argc != 2) fail("usage: make_hostile_animations FOLDER");
  char path[4096];
// The macro formats into one shared buffer, which each call uses before the next AT overwrites it.
#define AT(name) (snprintf(path, sizeof path, "%s/%s", argv[1], name), path)
  webp_noise_then_transparent(AT("webp-512x1024-1024-frames.webp"), 512, 1024, 1024);
  webp_noise_then_transparent(AT("webp-512x1024-256-frames.webp"), 512, 1024, 256);
  webp_noise_then_transparent(AT("webp-1024x384-1024-frames.webp"), 1024, 384, 1024);
  gif_noise_then_transparent(AT("gif-2048-64-frames.gif"), 2048, 64);
  gif_noise_then_transparent(AT("gif-2048-256-frames.gif"), 2048, 256);
  webp_still(AT("webp-7300-lossy-alpha-noise-tile.webp"), 7300, 256, 0);
  webp_still(AT("webp-5440-lossless-noise-tile.webp"), 5440, 64, 1);
  return 0;
}
