// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "formats/jpeg_errors.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <jerror.h>

namespace pictograve::convert {

namespace {

std::string library_text(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    return text;
}

[[noreturn]] void on_jpeg_error(j_common_ptr info)
{
    JpegErrors& errors = JpegErrors::of(info);
    // After a premature end the library stops at whatever it lacks.
    set_jpeg_failure(errors,
                     errors.ended_early ? "truncated JPEG data" : "damaged JPEG data (" + library_text(info) + ")");
    fail_inside_jpeg(errors);
}

// Entropy data damaged inside a scan: a code that is no code, or a segment
// that ends before its blocks do. The decoder fills the rest of the restart
// interval with flat blocks and starts afresh at the next restart marker, so
// in a file with restart markers the damage stays within one interval, a
// smeared row of blocks, as every viewer shows it; should the next marker not
// be the expected one, the library warns that it must resynchronise, and that
// is refused. Without restart markers everything after the damage would be
// made up, so it is refused; after the data ran out it is a truncation.
void note_damaged_interval(j_common_ptr info)
{
    JpegErrors& errors = JpegErrors::of(info);
    if (errors.ended_early || !info->is_decompressor || reinterpret_cast<j_decompress_ptr>(info)->restart_interval == 0)
        on_jpeg_error(info);
    if (errors.damage[0] == '\0')
        (*info->err->format_message)(info, errors.damage);
}

// Warnings that mean pixels are missing turn into failures: a damaged or
// truncated file must never be written back as a grey-filled picture.
void on_jpeg_message(j_common_ptr info, int level)
{
    if (level >= 0)
        return;
    JpegErrors& errors = JpegErrors::of(info);
    switch (info->err->msg_code) {
    case JWRN_JPEG_EOF:
        // The source then offers an end marker; whether anything was lost
        // shows in what comes next, or in the check after decoding.
        errors.ended_early = true;
        break;
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE: note_damaged_interval(info); break;
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL: on_jpeg_error(info);
    default: break;
    }
}

void quiet_output(j_common_ptr) {}

std::uint64_t blocks_of(const jpeg_component_info& component)
{
    return std::uint64_t{component.width_in_blocks} * component.height_in_blocks;
}

// Called as the decoder reads its input; a new scan is counted (and refused
// when over the limits) before any of its data is decoded.
void count_scans(j_common_ptr info)
{
    if (!info->is_decompressor)
        return;
    auto& decompress = *reinterpret_cast<j_decompress_ptr>(info);
    JpegErrors& errors = JpegErrors::of(info);
    if (decompress.input_scan_number == errors.counted_scan || decompress.comps_in_scan <= 0)
        return;
    errors.counted_scan = decompress.input_scan_number;
    if (decompress.input_scan_number > kMaxJpegScans) {
        set_jpeg_failure(errors, "unsupported JPEG data (more than " + std::to_string(kMaxJpegScans) + " scans)");
        fail_inside_jpeg(errors);
    }
    note_scan_components(decompress);

    std::uint64_t picture_blocks = 0;
    for (int c = 0; c < decompress.num_components; ++c)
        picture_blocks += blocks_of(decompress.comp_info[c]);
    std::uint64_t scan_blocks = 0;
    for (int i = 0; i < decompress.comps_in_scan && i < MAX_COMPS_IN_SCAN; ++i)
        if (decompress.cur_comp_info[i] != nullptr)
            scan_blocks += blocks_of(*decompress.cur_comp_info[i]);
    const int band = decompress.progressive_mode ? decompress.Se - decompress.Ss + 1 : DCTSIZE2;
    errors.scan_cost += scan_blocks * static_cast<std::uint64_t>(std::max(band, 1) + kJpegScanBlockCost);
    if (errors.scan_cost > picture_blocks * (DCTSIZE2 + kJpegScanBlockCost) * kMaxJpegPasses) {
        set_jpeg_failure(errors, "unsupported JPEG data (its scans cost more than " + std::to_string(kMaxJpegPasses) +
                                     " passes over the picture)");
        fail_inside_jpeg(errors);
    }
}

}  // namespace

void install_jpeg_errors(j_common_ptr info, JpegErrors& errors)
{
    jpeg_std_error(&errors.manager);
    errors.manager.error_exit = on_jpeg_error;
    errors.manager.emit_message = on_jpeg_message;
    errors.manager.output_message = quiet_output;
    errors.progress.progress_monitor = count_scans;
    info->err = &errors.manager;
}

void set_jpeg_failure(JpegErrors& errors, const std::string& reason)
{
    const std::size_t length = std::min(reason.size(), sizeof errors.reason - 1);
    std::memcpy(errors.reason, reason.data(), length);
    errors.reason[length] = '\0';
}

void fail_inside_jpeg(JpegErrors& errors)
{
    // Outside a guarded call there is no frame to return to.
    if (!errors.armed)
        std::abort();
    std::longjmp(errors.jump, 1);
}

void note_scan_components(jpeg_decompress_struct& info)
{
    JpegErrors& errors = JpegErrors::of(reinterpret_cast<j_common_ptr>(&info));
    for (int i = 0; i < info.comps_in_scan && i < MAX_COMPS_IN_SCAN; ++i) {
        const jpeg_component_info* component = info.cur_comp_info[i];
        if (component != nullptr && component->component_index >= 0 && component->component_index < 32)
            errors.scanned_components |= 1u << component->component_index;
    }
}

}  // namespace pictograve::convert
