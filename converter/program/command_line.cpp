// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "program/command_line.h"

#include <charconv>
#include <optional>

namespace pictograve::convert {

namespace {

// Accepts a whole number from 1 to 100 with an optional trailing '%'. "40%" and "40" give 40,
// while "", "%", "40.5", "0" and "101" give nothing, because from_chars must consume every
// remaining character.
std::optional<int> parse_percent(std::string_view text)
{
    if (!text.empty() && text.back() == '%')
        text.remove_suffix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < 1 || value > 100)
        return std::nullopt;
    return value;
}

// Builds the usage-error result carrying its message; every failure in parse_command_line goes
// through here.
CommandLine refuse(std::string error)
{
    CommandLine line;
    line.action = CommandLine::Action::UsageError;
    line.error = std::move(error);
    return line;
}

}  // namespace

std::string usage_text()
{
    return "usage: pictograve-convert -resize WIDTH% HEIGHT% FILE\n"
           "Shrinks FILE in place to WIDTH percent of its width and HEIGHT percent of its height\n"
           "(whole numbers from 1 to 100), keeping its format: JPEG (every picture of a\n"
           "multi-picture file: stereo pairs, HDR gain maps, previews), PNG, GIF, BMP, WebP, ICO,\n"
           "TIFF (every page), WMF (a placeable metafile: its header's size shrinks, its drawing\n"
           "stays), HEIC or AVIF (these two need the libheif1 package), JPEG XL (every frame;\n"
           "it needs the libjxl0.7 package).\n"
           "The file is replaced only when the new picture is complete.\n"
           "  --help     show this text\n"
           "  --version  show the version\n"
           "  --         end of options; a file name after it may start with '-'\n";
}

// Walks the arguments once. Anything of two or more characters starting with '-' is an option
// until "--" is seen, so a lone "-" counts as a file name. Help and version return at once,
// ignoring any argument after them.
CommandLine parse_command_line(const std::vector<std::string_view>& arguments)
{
    std::optional<ScalePercents> percents;
    std::vector<std::string_view> files;
    bool options_ended = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (!options_ended && argument.size() > 1 && argument.front() == '-') {
            if (argument == "--") {
                options_ended = true;
            } else if (argument == "--help" || argument == "-h") {
                return {.action = CommandLine::Action::Help, .percents = {}, .path = {}, .error = {}};
            } else if (argument == "--version") {
                return {.action = CommandLine::Action::Version, .percents = {}, .path = {}, .error = {}};
            } else if (argument == "-resize") {
                if (percents)
                    return refuse("-resize given twice");
                // -resize takes the next two arguments whatever they look like, so both must still
                // be in range.
                if (i + 2 >= arguments.size())
                    return refuse("-resize needs a width and a height percent");
                const auto width = parse_percent(arguments[i + 1]);
                const auto height = parse_percent(arguments[i + 2]);
                if (!width || !height)
                    return refuse("percents must be whole numbers from 1 to 100, like 40%");
                percents = ScalePercents{*width, *height};
                // Skips the two percents so the loop does not read them as file names.
                i += 2;
            } else {
                return refuse("unknown option " + std::string(argument));
            }
            continue;
        }
        files.push_back(argument);
    }
    if (!percents)
        return refuse("missing -resize WIDTH% HEIGHT%");
    // Exactly one file is required; the message tells none from too many.
    if (files.size() != 1)
        return refuse(files.empty() ? "missing file name" : "only one file may be given");
    if (files.front().empty())
        return refuse("empty file name");
    return {
        .action = CommandLine::Action::Convert, .percents = *percents, .path = std::string(files.front()), .error = {}};
}

}  // namespace pictograve::convert
