/*
 * Reads the picture at `path`, shrinks it by the percents within the limits, and writes it over
 * the original unless it is already that size.
 */
#include "convert_file.h"

#include "file_replacer.h"
#include "input_file.h"
#include "shrink.h"

namespace pictograve::convert {

void convert_file(const std::string& path, ScalePercents percents, const Limits& limits)
{
    const InputFile input(path);
    const ShrinkResult result = shrink_picture(input.bytes(), percents, limits);
    if (!result.unchanged)
        replace_file(path, result.bytes, input.status());
}

}  // namespace pictograve::convert
