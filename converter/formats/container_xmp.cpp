// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/container_xmp.h"

#include <algorithm>
#include <charconv>

namespace pictograve::convert {

namespace {

constexpr std::string_view kContainerNamespace = "http://ns.google.com/photos/1.0/container/";
constexpr std::string_view kItemNamespace = "http://ns.google.com/photos/1.0/container/item/";

bool is_name_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}

// The prefix bound to a namespace by `xmlns:PREFIX="URI"` anywhere in the packet.
std::optional<std::string> prefix_of(std::string_view xmp, std::string_view uri)
{
    for (std::size_t at = xmp.find("xmlns:"); at != std::string_view::npos; at = xmp.find("xmlns:", at + 1)) {
        std::size_t name_end = at + 6;
        while (name_end < xmp.size() && is_name_char(xmp[name_end]))
            ++name_end;
        std::size_t value = name_end;
        while (value < xmp.size() && (xmp[value] == ' ' || xmp[value] == '='))
            ++value;
        if (value >= xmp.size() || (xmp[value] != '"' && xmp[value] != '\''))
            continue;
        const std::size_t close = xmp.find(xmp[value], value + 1);
        if (close != std::string_view::npos && xmp.substr(value + 1, close - value - 1) == uri)
            return std::string(xmp.substr(at + 6, name_end - at - 6));
    }
    return std::nullopt;
}

// A number value of one attribute inside a start tag: where its digits are.
struct AttributeValue {
    std::size_t digits = 0;
    std::size_t length = 0;
};

std::optional<AttributeValue> find_attribute(std::string_view xmp, std::size_t tag_start, std::size_t tag_end,
                                             const std::string& name)
{
    std::size_t at = tag_start;
    while ((at = xmp.find(name, at)) != std::string_view::npos && at < tag_end) {
        const bool whole_name = !is_name_char(xmp[at - 1]) && xmp[at - 1] != ':';
        std::size_t value = at + name.size();
        while (value < tag_end && (xmp[value] == ' ' || xmp[value] == '='))
            ++value;
        if (whole_name && value < tag_end && (xmp[value] == '"' || xmp[value] == '\'')) {
            const std::size_t close = xmp.find(xmp[value], value + 1);
            if (close != std::string_view::npos && close < tag_end)
                return AttributeValue{value + 1, close - value - 1};
        }
        at += name.size();
    }
    return std::nullopt;
}

// Calls `visit(index, tag_start, tag_end)` for each item start tag, in order.
template <typename Visit>
bool for_each_item(std::string_view xmp, Visit visit)
{
    const auto container = prefix_of(xmp, kContainerNamespace);
    const auto item = prefix_of(xmp, kItemNamespace);
    if (!container || !item)
        return false;
    const std::string open = "<" + *container + ":Item";
    std::size_t index = 0;
    for (std::size_t at = xmp.find(open); at != std::string_view::npos; at = xmp.find(open, at + open.size())) {
        const std::size_t after = at + open.size();
        if (after < xmp.size() && is_name_char(xmp[after]))
            continue;  // another element whose name starts the same
        const std::size_t tag_end = xmp.find('>', after);
        if (tag_end == std::string_view::npos)
            break;
        visit(index++, after, tag_end, *item);
    }
    return index > 0;
}

}  // namespace

std::optional<std::string> rewrite_container_item_lengths(std::string_view xmp,
                                                          const std::vector<std::uint32_t>& lengths)
{
    // Values are replaced from the end, so earlier offsets stay valid.
    struct Replacement {
        AttributeValue where;
        std::string text;
    };
    std::vector<Replacement> replacements;
    const bool found =
        for_each_item(xmp, [&](std::size_t index, std::size_t start, std::size_t end, const std::string& item) {
            if (index > lengths.size())
                return;
            if (const auto length = find_attribute(xmp, start, end, item + ":Length"); length && index > 0)
                replacements.push_back({*length, std::to_string(lengths[index - 1])});
            if (const auto padding = find_attribute(xmp, start, end, item + ":Padding"))
                replacements.push_back({*padding, "0"});
        });
    if (!found)
        return std::nullopt;
    std::string result(xmp);
    std::sort(replacements.begin(), replacements.end(),
              [](const Replacement& a, const Replacement& b) { return a.where.digits > b.where.digits; });
    for (const Replacement& replacement : replacements)
        result.replace(replacement.where.digits, replacement.where.length, replacement.text);
    return result;
}

std::vector<std::uint32_t> container_item_lengths(std::string_view xmp)
{
    std::vector<std::uint32_t> lengths;
    for_each_item(xmp, [&](std::size_t index, std::size_t start, std::size_t end, const std::string& item) {
        if (index == 0)
            return;
        std::uint32_t value = 0;
        if (const auto length = find_attribute(xmp, start, end, item + ":Length"))
            std::from_chars(xmp.data() + length->digits, xmp.data() + length->digits + length->length, value);
        lengths.push_back(value);
    });
    return lengths;
}

std::optional<std::string> remove_container_directory(std::string_view xmp)
{
    const auto container = prefix_of(xmp, kContainerNamespace);
    if (!container)
        return std::nullopt;
    const std::string open = "<" + *container + ":Directory";
    const std::string close = "</" + *container + ":Directory>";
    const std::size_t start = xmp.find(open);
    if (start == std::string_view::npos)
        return std::nullopt;
    const std::size_t tag_end = xmp.find('>', start);
    if (tag_end == std::string_view::npos)
        return std::nullopt;
    std::size_t end = tag_end + 1;
    if (xmp[tag_end - 1] != '/') {  // not an empty element
        const std::size_t closing = xmp.find(close, tag_end);
        if (closing == std::string_view::npos)
            return std::nullopt;
        end = closing + close.size();
    }
    std::string result(xmp);
    result.erase(start, end - start);
    return result;
}

}  // namespace pictograve::convert
