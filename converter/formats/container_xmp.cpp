// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/container_xmp.h"

#include <algorithm>
#include <charconv>

namespace pictograve::convert {

namespace {

constexpr std::string_view kContainerNamespace = "http://ns.google.com/photos/1.0/container/";
constexpr std::string_view kItemNamespace = "http://ns.google.com/photos/1.0/container/item/";
constexpr std::string_view kCameraNamespace = "http://ns.google.com/photos/1.0/camera/";
constexpr std::string_view kRdfNamespace = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";

// The camera's properties that say the file holds a video after its picture.
constexpr const char* kMotionPhotoProperties[] = {
    "MotionPhoto",       "MotionPhotoVersion", "MotionPhotoPresentationTimestampUs", "MicroVideo",
    "MicroVideoVersion", "MicroVideoOffset",   "MicroVideoPresentationTimestampUs"};

bool is_name_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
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

// Where the value of one property lies in the packet, and the whole
// property (the attribute with the space before it, or the element).
struct PropertyValue {
    std::size_t digits = 0;
    std::size_t length = 0;
    std::size_t whole_start = 0;
    std::size_t whole_end = 0;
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
            std::size_t whole_start = at;
            while (whole_start > 0 && is_space(xmp[whole_start - 1]))
                --whole_start;
            if (close != std::string_view::npos && close < tag_end)
                return PropertyValue{value + 1, close - value - 1, whole_start, close + 1};
        }
        at += name.size();
    }
    return std::nullopt;
}

// The text of element `name` between its start tag ([start, tag_end]) and the
// next tag, without the white space around it.
std::optional<PropertyValue> element_text(std::string_view xmp, std::size_t start, std::size_t tag_end,
                                          std::string_view name)
{
    std::size_t from = tag_end + 1;
    std::size_t to = xmp.find('<', from);
    const std::string close = "</" + std::string(name) + ">";
    const std::size_t closing = xmp.find(close, from);
    if (to == std::string_view::npos || closing == std::string_view::npos)
        return std::nullopt;
    while (from < to && is_space(xmp[from]))
        ++from;
    while (to > from && is_space(xmp[to - 1]))
        --to;
    return PropertyValue{from, to - from, start, closing + close.size()};
}

// A stretch of the packet: an item of the directory from its start tag
// through its end tag, or the whole packet.
struct Span {
    std::size_t start = 0;
    std::size_t end = 0;
};

// The value of property `name` (a qualified name) within a stretch of the
// packet. XMP allows it as an attribute of the item (or of an
// rdf:Description inside it), or as an element of its own holding the value
// as text.
std::optional<PropertyValue> find_property(std::string_view xmp, Span within, const std::string& name)
{
    for (std::size_t at = xmp.find('<', within.start); at != std::string_view::npos && at < within.end;
         at = xmp.find('<', at + 1)) {
        const std::size_t tag_end = xmp.find('>', at);
        if (tag_end == std::string_view::npos || tag_end >= within.end)
            break;
        if (xmp[at + 1] == '/' || xmp[at + 1] == '?' || xmp[at + 1] == '!')
            continue;
        std::size_t name_end = at + 1;
        while (name_end < tag_end && (is_name_char(xmp[name_end]) || xmp[name_end] == ':'))
            ++name_end;
        if (xmp.substr(at + 1, name_end - at - 1) == name && xmp[tag_end - 1] != '/')
            return element_text(xmp, at, tag_end, name);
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
        visit(index++, Span{at, end}, *item);
    }
    return index > 0;
}

std::uint64_t number_of(std::string_view xmp, const std::optional<PropertyValue>& value)
{
    std::uint64_t number = 0;
    if (value)
        std::from_chars(xmp.data() + value->digits, xmp.data() + value->digits + value->length, number);
    return number;
}

// The directory element, from its start tag through its end tag.
std::optional<Span> directory_span(std::string_view xmp)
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
    if (xmp[tag_end - 1] == '/')  // an empty element
        return Span{start, tag_end + 1};
    const std::size_t closing = xmp.find(close, tag_end);
    if (closing == std::string_view::npos)
        return std::nullopt;
    return Span{start, closing + close.size()};
}

// An item with the rdf:li around it, when that holds nothing else.
Span within_list_item(std::string_view xmp, Span item, const std::string& rdf)
{
    const std::string open = "<" + rdf + ":li";
    const std::string close = "</" + rdf + ":li>";
    const std::size_t start = xmp.rfind(open, item.start);
    if (start == std::string_view::npos)
        return item;
    const std::size_t tag_end = xmp.find('>', start);
    const auto blank = [&](std::size_t from, std::size_t to) {
        return std::all_of(xmp.begin() + from, xmp.begin() + to, is_space);
    };
    if (tag_end == std::string_view::npos || tag_end >= item.start || !blank(tag_end + 1, item.start))
        return item;
    const std::size_t closing = xmp.find(close, item.end);
    if (closing == std::string_view::npos || !blank(item.end, closing))
        return item;
    return Span{start, closing + close.size()};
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
    const bool found = for_each_item(xmp, [&](std::size_t index, Span span, const std::string& item) {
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

std::vector<ContainerItem> container_items(std::string_view xmp)
{
    std::vector<ContainerItem> items;
    for_each_item(xmp, [&](std::size_t, Span span, const std::string& item) {
        ContainerItem found;
        if (const auto mime = find_property(xmp, span, item + ":Mime"))
            found.mime = xmp.substr(mime->digits, mime->length);
        found.length = number_of(xmp, find_property(xmp, span, item + ":Length"));
        found.padding = number_of(xmp, find_property(xmp, span, item + ":Padding"));
        items.push_back(found);
    });
    return items;
}

std::optional<std::uint64_t> micro_video_offset(std::string_view xmp)
{
    const auto camera = prefix_of(xmp, kCameraNamespace);
    if (!camera)
        return std::nullopt;
    const auto offset = find_property(xmp, Span{0, xmp.size()}, *camera + ":MicroVideoOffset");
    if (!offset)
        return std::nullopt;
    return number_of(xmp, offset);
}

std::optional<std::string> drop_container_items(std::string_view xmp, std::size_t first_dropped)
{
    std::vector<Span> removals;
    if (first_dropped <= 1) {
        if (const auto directory = directory_span(xmp))
            removals.push_back(*directory);
    } else {
        const std::string rdf = prefix_of(xmp, kRdfNamespace).value_or("rdf");
        for_each_item(xmp, [&](std::size_t index, Span span, const std::string&) {
            if (index >= first_dropped)
                removals.push_back(within_list_item(xmp, span, rdf));
        });
    }
    if (const auto camera = prefix_of(xmp, kCameraNamespace)) {
        for (const char* name : kMotionPhotoProperties) {
            if (const auto property = find_property(xmp, Span{0, xmp.size()}, *camera + ":" + name))
                removals.push_back(Span{property->whole_start, property->whole_end});
        }
    }
    if (removals.empty())
        return std::nullopt;
    // Overlapping stretches (a property inside the directory) joined, then
    // removed from the end, so earlier offsets stay valid.
    std::sort(removals.begin(), removals.end(), [](Span a, Span b) { return a.start < b.start; });
    std::vector<Span> joined;
    for (const Span& removal : removals) {
        if (!joined.empty() && removal.start < joined.back().end)
            joined.back().end = std::max(joined.back().end, removal.end);
        else
            joined.push_back(removal);
    }
    std::string result(xmp);
    for (auto removal = joined.rbegin(); removal != joined.rend(); ++removal)
        result.erase(removal->start, removal->end - removal->start);
    return result;
}

}  // namespace pictograve::convert
