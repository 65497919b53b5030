// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/heif_encoder_settings.h"

namespace pictograve::convert {

// Measured on noise-like 4032x3024 and 2000x1500 pictures shrunk to 40%
// (README, "HEIC and AVIF"), PSNR of the RGB samples against an exact resize.
//
// x265: libheif turns adaptive quantisation and psycho-visual tuning on,
// which spend bytes on keeping texture rather than on fidelity. With them off,
// the thorough quantisation (rdoq-level 2) on, and chroma quantised 6 steps
// finer than luma (its errors count twice in RGB, for a quarter of the
// samples), preset "fast" at quality 48 (constant rate factor 26) writes 33%
// fewer bytes than libheif's tuning at quality 50, for equal PSNR and 0.3 s
// more processor time on 12 megapixels. Slower presets change nothing for a
// still picture but the time; quality moves in steps of 2 (one quantiser
// step), each about 12% of bytes for 0.2 dB.
//
// aom at speed 6 is 0.6 dB closer than at 7 for 5% more bytes and a third
// more time, and then as faithful as the vipsthumbnail output. Quality 50 is
// where more stops paying: 60 adds 40% of bytes for 0.9 dB.
HeifEncoderSettings heif_encoder_settings(HeifKind kind, HeifChroma chroma)
{
    const char* subsampling = chroma == HeifChroma::Full444         ? "444"
                              : chroma == HeifChroma::Subsampled422 ? "422"
                                                                    : "420";
    if (kind == HeifKind::Avif)
        return {.quality = 50, .strings = {{"chroma", subsampling}}, .integers = {{"speed", 6}, {"threads", 2}}};
    HeifEncoderSettings settings{.quality = 48,
                                 .strings = {{"preset", "fast"},
                                             {"chroma", subsampling},
                                             {"x265:aq-mode", "0"},
                                             {"x265:psy-rd", "0"},
                                             {"x265:psy-rdoq", "0"},
                                             {"x265:rdoq-level", "2"}},
                                 .integers = {}};
    if (chroma != HeifChroma::Full444 && chroma != HeifChroma::Subsampled422) {
        settings.strings.emplace_back("x265:cbqpoffs", "-6");
        settings.strings.emplace_back("x265:crqpoffs", "-6");
    }
    return settings;
}

}  // namespace pictograve::convert
