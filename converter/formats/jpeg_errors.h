// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "basics/conversion_error.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>

#include <jpeglib.h>

namespace pictograve::convert {

// No real encoder writes more scans than this: the usual progressive script
// has 10 (6 for grey) and tuned scripts stay in the tens. Each scan makes the
// decoder walk every coefficient of the picture again, so a file of a
// thousand tiny scans costs seconds for nothing.
inline constexpr int kMaxJpegScans = 100;

// Fewer scans can cost as much when each re-reads the whole picture (a scan
// repeated over and over). A scan costs a walk over every block it covers,
// worth about 16 coefficients even for the DC values alone, plus one for each
// coefficient of its band; a pass is a scan of all 64 over the whole picture.
// The usual progressive script costs three and a half passes; past eight,
// the scans are refused before the one that goes over is decoded.
inline constexpr int kJpegScanBlockCost = 16;
inline constexpr int kMaxJpegPasses = 8;

// libjpeg reports a fatal error through a callback that must not return, and
// a C++ exception thrown there would unwind through libjpeg's C frames. So the
// callback jumps back to the guarded call that entered libjpeg (see
// jpeg_guarded) and the reason is thrown from there, on our side.
struct JpegErrors {
    jpeg_error_mgr manager{};  // first, so libjpeg's err pointer is this too
    jpeg_progress_mgr progress{};
    std::jmp_buf jump{};
    bool armed = false;
    char reason[JMSG_LENGTH_MAX + 64] = {};
    // The data ended before an end marker; libjpeg then goes on as if the
    // marker were there, which is harmless only when nothing was missing.
    bool ended_early = false;
    // Entropy data damaged inside a restart interval (see on_jpeg_message):
    // the library's first word on it, empty while none was.
    char damage[JMSG_LENGTH_MAX] = {};
    // Every component named by some scan: a file of several sequential scans
    // that ends early may lack whole components.
    unsigned int scanned_components = 0;
    int counted_scan = 0;
    std::uint64_t scan_cost = 0;  // over all scans so far, as explained above kMaxJpegPasses

    static JpegErrors& of(j_common_ptr info) { return *reinterpret_cast<JpegErrors*>(info->err); }
};

// Points `info` at `errors`, before creating it. The scan counter goes in
// `info->progress` after creating, which clears everything else.
void install_jpeg_errors(j_common_ptr info, JpegErrors& errors);

// Ends the guarded call from a callback inside libjpeg, with the reason set
// before. Two steps, so that no string is alive on the stack at the jump.
void set_jpeg_failure(JpegErrors& errors, const std::string& reason);
[[noreturn]] void fail_inside_jpeg(JpegErrors& errors);

// Records which components the scan now being read covers.
void note_scan_components(jpeg_decompress_struct& info);

// Runs `call`, which may enter libjpeg, and turns a libjpeg error into
// ConversionError after the jump. `call` must leave nothing with a destructor
// on the stack when it enters libjpeg: the jump skips those frames. Nothing
// with a destructor lives in this frame either, and no local of it changes
// between setjmp and the jump.
template <typename Call>
auto jpeg_guarded(JpegErrors& errors, Call&& call) -> decltype(call())
{
    if (setjmp(errors.jump) != 0) {
        errors.armed = false;
        throw ConversionError(errors.reason);
    }
    errors.armed = true;
    if constexpr (std::is_void_v<decltype(call())>) {
        call();
        errors.armed = false;
    } else {
        auto result = call();
        errors.armed = false;
        return result;
    }
}

}  // namespace pictograve::convert
