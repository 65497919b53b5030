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

// Where the value of one property lies in the packet.
struct PropertyValue {
    std::size_t digits = 0;
    std::size_t length = 0;
};

// The value of attribute `name` inside one start tag, [at, tag_end).
std::optional<PropertyValue> find_attribute(std::string_view xmp, std::size_t at, std::size_t tag_end,
                                            const std::string& name)
{
    while ((at = xmp.find(name, at)) != std::string_view::npos && at < tag_end) {
        const bool whole_name = !is_name_char(xmp[at - 1]) && xmp[at - 1] != ':';
        std::size_t value = at + name.size();
        while (value < tag_end && (xmp[value] == ' ' || xmp[value] == '='))
            ++value;
        if (whole_name && value < tag_end && (xmp[value] == '"' || xmp[value] == '\'')) {
            const std::size_t close = xmp.find(xmp[value], value + 1);
            if (close != std::string_view::npos && close < tag_end)
                return PropertyValue{value + 1, close - value - 1};
        }
        at += name.size();
    }
    return std::nullopt;
}

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// An element's text between its start tag (ending at `tag_end`) and the next
// tag, without the white space around it.
std::optional<PropertyValue> element_text(std::string_view xmp, std::size_t tag_end)
{
    std::size_t from = tag_end + 1;
    std::size_t to = xmp.find('<', from);
    if (to == std::string_view::npos)
        return std::nullopt;
    while (from < to && is_space(xmp[from]))
        ++from;
    while (to > from && is_space(xmp[to - 1]))
        --to;
    return PropertyValue{from, to - from};
}

// One item of the directory: its start tag through its end tag.
struct ItemSpan {
    std::size_t start = 0;  // the '<' of its start tag
    std::size_t end = 0;    // just after its end
};

// The value of property `name` (a qualified name) of an item. XMP allows it
// as an attribute of the item or of an rdf:Description inside it, or as an
// element of its own holding the value as text.
std::optional<PropertyValue> find_property(std::string_view xmp, ItemSpan item, const std::string& name)
{
    for (std::size_t at = xmp.find('<', item.start); at != std::string_view::npos && at < item.end;
         at = xmp.find('<', at + 1)) {
        const std::size_t tag_end = xmp.find('>', at);
        if (tag_end == std::string_view::npos || tag_end >= item.end)
            break;
        if (xmp[at + 1] == '/' || xmp[at + 1] == '?' || xmp[at + 1] == '!')
            continue;
        std::size_t name_end = at + 1;
        while (name_end < tag_end && (is_name_char(xmp[name_end]) || xmp[name_end] == ':'))
            ++name_end;
        if (xmp.substr(at + 1, name_end - at - 1) == name && xmp[tag_end - 1] != '/')
            return element_text(xmp, tag_end);
        if (const auto value = find_attribute(xmp, name_end, tag_end, name))
            return value;
        at = tag_end;
    }
    return std::nullopt;
}

// Calls `visit(index, item, item_prefix)` for each item of the directory, in order.
template <typename Visit>
bool for_each_item(std::string_view xmp, Visit visit)
{
    const auto container = prefix_of(xmp, kContainerNamespace);
    const auto item = prefix_of(xmp, kItemNamespace);
    if (!container || !item)
        return false;
    const std::string open = "<" + *container + ":Item";
    const std::string close = "</" + *container + ":Item>";
    std::size_t index = 0;
    for (std::size_t at = xmp.find(open); at != std::string_view::npos; at = xmp.find(open, at + open.size())) {
        const std::size_t after = at + open.size();
        if (after < xmp.size() && is_name_char(xmp[after]))
            continue;  // another element whose name starts the same
        const std::size_t tag_end = xmp.find('>', after);
        if (tag_end == std::string_view::npos)
            break;
        std::size_t end = tag_end + 1;
        if (xmp[tag_end - 1] != '/') {  // not an empty element: its properties may be inside
            const std::size_t closing = xmp.find(close, tag_end);
            if (closing != std::string_view::npos)
                end = closing + close.size();
        }
        visit(index++, ItemSpan{at, end}, *item);
    }
    return index > 0;
}

}  // namespace

std::optional<std::string> rewrite_container_item_lengths(std::string_view xmp,
                                                          const std::vector<std::uint32_t>& lengths)
{
    // Values are replaced from the end, so earlier offsets stay valid.
    struct Replacement {
        PropertyValue where;
        std::string text;
    };
    std::vector<Replacement> replacements;
    const bool found = for_each_item(xmp, [&](std::size_t index, ItemSpan span, const std::string& item) {
        if (index > lengths.size())
            return;
        if (const auto length = find_property(xmp, span, item + ":Length"); length && index > 0)
            replacements.push_back({*length, std::to_string(lengths[index - 1])});
        if (const auto padding = find_property(xmp, span, item + ":Padding"))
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
    for_each_item(xmp, [&](std::size_t index, ItemSpan span, const std::string& item) {
        if (index == 0)
            return;
        std::uint32_t value = 0;
        if (const auto length = find_property(xmp, span, item + ":Length"))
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
