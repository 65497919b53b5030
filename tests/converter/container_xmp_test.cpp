// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The container directory in a primary picture's XMP: its item lengths and
// paddings found and rewritten in every spelling XMP allows for them.
#include "formats/container_xmp.h"
#include "multi_picture_fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace pictograve::convert::testing {
namespace {

// One item as a writer spells it; an empty length or padding is left out.
using ItemSpelling =
    std::function<std::string(const std::string& semantic, const std::string& length, const std::string& padding)>;

// One way of spelling a container item, plus the prefixes the packet binds to the container and
// item namespaces.
struct SpellingCase {
    std::string name;
    ItemSpelling item;
    std::string container_prefix = "Container";
    std::string item_prefix = "Item";
};
void PrintTo(const SpellingCase& c, std::ostream* out)
{
    *out << c.name;
}

// Spells `name` as an attribute with the fixed Item prefix, or as nothing when the value is empty;
// OtherPrefixes spells its items without these helpers.
std::string attribute(const std::string& name, const std::string& value)
{
    return value.empty() ? "" : " Item:" + name + "=\"" + value + "\"";
}

// Does the same as attribute, but as a child element.
std::string element(const std::string& name, const std::string& value)
{
    return value.empty() ? "" : "<Item:" + name + ">" + value + "</Item:" + name + ">";
}

std::vector<SpellingCase> spelling_cases()
{
    // The spellings differ in where values sit (attributes, child elements or a nested
    // rdf:Description), in quoting, white space and typed values, and in the prefixes. Each must
    // read back and rewrite the same lengths.
    return {
        {"AttributesOfTheItem",
         [](const std::string& semantic, const std::string& length, const std::string& padding) {
             return "<Container:Item Item:Semantic=\"" + semantic + "\"" + attribute("Length", length) +
                    attribute("Padding", padding) + "/>";
         }},
        {"ElementsInsideTheItem",
         [](const std::string& semantic, const std::string& length, const std::string& padding) {
             return "<Container:Item rdf:parseType=\"Resource\">" + element("Semantic", semantic) +
                    element("Length", length) + element("Padding", padding) + "</Container:Item>";
         }},
        {"AttributesOfADescriptionInsideTheItem",
         [](const std::string& semantic, const std::string& length, const std::string& padding) {
             return "<Container:Item><rdf:Description Item:Semantic=\"" + semantic + "\"" +
                    attribute("Length", length) + attribute("Padding", padding) + "/></Container:Item>";
         }},
        {"ElementsInsideADescriptionWithWhiteSpace",
         [](const std::string& semantic, const std::string& length, const std::string& padding) {
             // The length sits between line breaks and spaces, so reading must skip that white
             // space and rewriting must keep it around the new value.
             return "<Container:Item>\n <rdf:Description>\n  " + element("Semantic", semantic) +
                    (length.empty() ? "" : "\n  <Item:Length>\n   " + length + "\n  </Item:Length>") +
                    element("Padding", padding) + "\n </rdf:Description>\n</Container:Item>";
         }},
        {"TypedElementBesideASingleQuotedAttribute",
         [](const std::string& semantic, const std::string& length, const std::string& padding) {
             // Uses single-quoted attributes beside a Length element that carries an rdf:datatype
             // attribute.
             return "<Container:Item Item:Semantic='" + semantic + "'" +
                    (padding.empty() ? "" : " Item:Padding='" + padding + "'") + ">" +
                    (length.empty() ? ""
                                    : "<Item:Length rdf:datatype=\"http://www.w3.org/2001/XMLSchema#integer\">" +
                                          length + "</Item:Length>") +
                    "</Container:Item>";
         }},
        {"OtherPrefixes",
         [](const std::string& semantic, const std::string& length, const std::string& padding) {
             // The prefixes c and i are bound in packet to the same namespace URIs as Container
             // and Item.
             return "<c:Item i:Semantic=\"" + semantic + "\">" +
                    (length.empty() ? "" : "<i:Length>" + length + "</i:Length>") +
                    (padding.empty() ? "" : "<i:Padding>" + padding + "</i:Padding>") + "</c:Item>";
         },
         "c", "i"},
    };
}

// A primary with padding after it, a gain map and a video after that.
std::string packet(const SpellingCase& c, const std::string& primary_padding, const std::string& gain_map_length,
                   const std::string& gain_map_padding)
{
    // Three items in order: the primary with only a padding, the gain map with a length and a
    // padding, and the video with length 4567 and no padding.
    std::string items;
    for (const std::string& item :
         {c.item("Primary", "", primary_padding), c.item("GainMap", gain_map_length, gain_map_padding),
          c.item("MotionPhoto", "4567", "")})
        items += "<rdf:li rdf:parseType=\"Resource\">" + item + "</rdf:li>";
    // The case's prefixes are declared on the description, so only this binding ties them to the
    // container namespaces.
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description xmlns:" +
           c.container_prefix + "=\"http://ns.google.com/photos/1.0/container/\" xmlns:" + c.item_prefix +
           "=\"http://ns.google.com/photos/1.0/container/item/\"><" + c.container_prefix + ":Directory><rdf:Seq>" +
           items + "</rdf:Seq></" + c.container_prefix + ":Directory></rdf:Description></rdf:RDF></x:xmpmeta>";
}

// The primary carries no length, so its entry is dropped and only the following items are
// compared. An empty directory gives an empty vector.
std::vector<std::uint64_t> lengths_after_the_first(const std::string& xmp)
{
    std::vector<std::uint64_t> lengths;
    for (const ContainerItem& item : container_items(xmp))
        lengths.push_back(item.length);
    if (!lengths.empty())
        lengths.erase(lengths.begin());
    return lengths;
}

class ContainerDirectorySpelling : public ::testing::TestWithParam<SpellingCase> {};

TEST_P(ContainerDirectorySpelling, LengthsReadAndRewrittenInPlace)
{
    const SpellingCase& c = GetParam();
    // Primary padding 16, gain map length 1234 and gain map padding 8.
    const std::string source = packet(c, "16", "1234", "8");
    EXPECT_EQ(lengths_after_the_first(source), (std::vector<std::uint64_t>{1234, 4567}));

    // The gain map's new length; the item after it is left as it is.
    const auto rewritten = rewrite_container_item_lengths(source, {56});
    // An empty result means nothing was rewritten.
    ASSERT_TRUE(rewritten);
    // Comparing with a freshly spelled packet checks every byte. Both paddings become 0, the gain
    // map length becomes 56 and the video keeps 4567, while quoting, white space and datatypes
    // stay as they were.
    EXPECT_EQ(*rewritten, packet(c, "0", "56", "0")) << "only the values change";
    EXPECT_EQ(lengths_after_the_first(*rewritten), (std::vector<std::uint64_t>{56, 4567}));
}

INSTANTIATE_TEST_SUITE_P(Spellings, ContainerDirectorySpelling, ::testing::ValuesIn(spelling_cases()),
                         [](const auto& info) { return info.param.name; });

TEST(ContainerDirectory, PacketWithoutOneIsNotRewritten)
{
    // Item:Length appears here, but outside any container directory and with no namespace declared
    // for it, so nothing is rewritten.
    EXPECT_FALSE(rewrite_container_item_lengths(
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF><rdf:Description Item:Length=\"5\"/></rdf:RDF></x:xmpmeta>",
        {7}));
}

// A motion photo whose video is not written any more: its listing goes.
const std::string kMotionProperties =
    "GCamera:MotionPhoto=\"1\" GCamera:MotionPhotoVersion=\"1\" "
    "GCamera:MicroVideo=\"1\" GCamera:MicroVideoOffset=\"232\" hdrgm:Version=\"1.0\"";
const std::string kPrimary = container_item("Primary", "image/jpeg", -1, 16);
const std::string kGainMap = container_item("GainMap", "image/jpeg", 202);
const std::string kVideo = container_item("MotionPhoto", "video/mp4", 232);

TEST(ContainerDirectory, VideoDroppedAfterTheOnlyPicture)
{
    const std::string source = motion_photo_xmp(kMotionProperties, {kPrimary, kVideo});
    // The offset is read from the MicroVideoOffset attribute.
    EXPECT_EQ(micro_video_offset(source), 232u);
    // Keeping one item leaves nothing to list, so the whole directory goes along with the four
    // GCamera properties, while hdrgm:Version stays.
    EXPECT_EQ(drop_container_items(source, 1), motion_photo_xmp("hdrgm:Version=\"1.0\"", {}))
        << "the directory and the camera's video properties gone, the rest kept";
}

TEST(ContainerDirectory, VideoDroppedAfterTheGainMap)
{
    const std::string source = motion_photo_xmp(kMotionProperties, {kPrimary, kGainMap, kVideo});
    // Keeping two items keeps the directory with the primary and the gain map; only the video's
    // entry and the camera properties go.
    EXPECT_EQ(drop_container_items(source, 2), motion_photo_xmp("hdrgm:Version=\"1.0\"", {kPrimary, kGainMap}));
}

TEST(ContainerDirectory, VideoPropertiesAsElementsDroppedEvenInsideTheDirectory)
{
    const std::string camera =
        "xmlns:GCamera=\"http://ns.google.com/photos/1.0/camera/\" "
        "xmlns:Container=\"http://ns.google.com/photos/1.0/container/\" "
        "xmlns:Item=\"http://ns.google.com/photos/1.0/container/item/\"";
    // Here the camera properties are elements: MicroVideo sits inside the directory and the offset
    // follows it with spaces around the value.
    const std::string source = "<rdf:Description " + camera +
                               "><Container:Directory><GCamera:MicroVideo>1</GCamera:MicroVideo><rdf:Seq><rdf:li>" +
                               kPrimary +
                               "</rdf:li></rdf:Seq></Container:Directory><GCamera:MicroVideoOffset> 232 "
                               "</GCamera:MicroVideoOffset></rdf:Description>";
    // The spaces around 232 are skipped when reading the offset.
    EXPECT_EQ(micro_video_offset(source), 232u);
    // Removing the directory also removes the MicroVideo element inside it, and the namespace
    // declarations remain.
    EXPECT_EQ(drop_container_items(source, 1), "<rdf:Description " + camera + "></rdf:Description>");
    // Without a directory the result is empty.
    EXPECT_FALSE(drop_container_items("<rdf:Description " + camera + "/>", 1)) << "nothing to drop";
}

}  // namespace
}  // namespace pictograve::convert::testing
