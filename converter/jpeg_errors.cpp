#include "jpeg_errors.h"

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
    set_jpeg_failure(errors, errors.ended_early ? "truncated JPEG data"
                                                : "damaged JPEG data (" + library_text(info) + ")");
    fail_inside_jpeg(errors);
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
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
        on_jpeg_error(info);
    default:
        break;
    }
}

void quiet_output(j_common_ptr) {}

void count_scans(j_common_ptr info)
{
    if (!info->is_decompressor)
        return;
    auto& decompress = *reinterpret_cast<j_decompress_ptr>(info);
    if (decompress.input_scan_number > kMaxJpegScans) {
        set_jpeg_failure(JpegErrors::of(info),
                         "unsupported JPEG data (more than " + std::to_string(kMaxJpegScans) + " scans)");
        fail_inside_jpeg(JpegErrors::of(info));
    }
    note_scan_components(decompress);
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
