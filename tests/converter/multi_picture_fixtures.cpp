// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "multi_picture_fixtures.h"

namespace pictograve::convert::testing {

namespace {

// APP1 carries the XMP packets built here; APP2 carries the MPF blocks and both gain-map segments.
constexpr std::uint8_t kApp1 = 0xE1;
constexpr std::uint8_t kApp2 = 0xE2;
// The explicit lengths keep the trailing NUL inside each string, because building from the literal
// alone would stop at the first NUL and drop it.
const std::string kXmpSignature("http://ns.adobe.com/xap/1.0/\0", 29);
const std::string kIsoGainMapSignature("urn:iso:std:iso:ts:21496:-1\0", 28);

// A TIFF-shaped block written in either byte order.
class BlockWriter {
public:
    // Offsets written into the block count from its first byte, the 'II' or 'MM' mark, since the
    // header is placed at position zero.
    explicit BlockWriter(bool big_endian) : big_endian_(big_endian)
    {
        bytes_ = big_endian ? ByteVector{'M', 'M', 0, 42} : ByteVector{'I', 'I', 42, 0};
        // The first IFD offset is 8, so the entry count the caller writes next lands right after
        // this 8-byte header.
        u32(8);
    }
    // Only the low two bytes of the value are written.
    void u16(std::uint32_t value) { put(value, 2); }
    void u32(std::uint32_t value) { put(value, 4); }
    void entry(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value)
    {
        u16(tag);
        u16(type);
        u32(count);
        // Type-7 data of up to four bytes is written highest byte first in both byte orders, so
        // 0x30313030 always lands as 0x30 0x31 0x30 0x30; a longer type-7 field such as the entry
        // list falls through to an ordinary offset.
        if (type == 7 && count <= 4) {  // four bytes of data in place
            for (int i = 0; i < 4; ++i)
                bytes_.push_back(std::uint8_t(value >> (24 - 8 * i)));
        } else {
            u32(value);
        }
    }
    std::size_t size() const { return bytes_.size(); }
    ByteVector& bytes() { return bytes_; }

private:
    // For example, 0x1234 with count 2 gives 12 34 in big-endian order and 34 12 in little-endian
    // order.
    void put(std::uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i) {
            const int shift = big_endian_ ? 8 * (count - 1 - i) : 8 * i;
            bytes_.push_back(std::uint8_t(value >> shift));
        }
    }
    bool big_endian_;
    ByteVector bytes_;
};

constexpr std::uint32_t kVersion0100 = 0x30313030;  // "0100"

// The four identifier bytes come before the block, so block offsets start after them.
ByteVector mpf_payload(BlockWriter& block)
{
    ByteVector payload;
    payload.reserve(block.size() + 4);
    for (std::uint8_t byte : {'M', 'P', 'F', '\0'})
        payload.push_back(byte);
    payload.insert(payload.end(), block.bytes().begin(), block.bytes().end());
    return payload;
}

// The first picture's index: version, count, entries, then its attribute IFD.
ByteVector index_segment(const std::vector<MpfPicture>& pictures, const std::vector<std::uint32_t>& sizes,
                         const std::vector<std::uint32_t>& offsets, bool big_endian)
{
    const std::uint32_t count = static_cast<std::uint32_t>(pictures.size());
    BlockWriter block(big_endian);
    // Header 8, entry count 2, three 12-byte entries and the 4-byte next-IFD offset come to 50, so
    // with two pictures the attribute IFD starts at 50 + 32 = 82.
    const std::uint32_t entries_at = 8 + 2 + 3 * 12 + 4;
    const std::uint32_t attributes_at = entries_at + 16 * count;
    block.u16(3);
    block.entry(0xB000, 7, 4, kVersion0100);
    block.entry(0xB001, 4, 1, count);
    block.entry(0xB002, 7, 16 * count, entries_at);
    // The next-IFD offset points to the attribute IFD, which follows the entry list directly.
    block.u32(attributes_at);
    // Each entry is 16 bytes (attribute, size, offset and two zero 16-bit fields), which matches
    // the 16 * count used above.
    for (std::uint32_t i = 0; i < count; ++i) {
        block.u32(pictures[i].attribute);
        block.u32(sizes[i]);
        block.u32(offsets[i]);
        block.u16(0);
        block.u16(0);
    }
    // A single entry gives the first picture individual number 1, and the following zero ends the
    // IFD chain; the segment's length depends only on the picture count.
    block.u16(1);
    block.entry(0xB101, 4, 1, 1);  // individual number
    block.u32(0);
    return jpeg_segment(kApp2, mpf_payload(block));
}

// The entry count must match the entries that follow: 3 with the base-viewpoint entry, 2 without.
ByteVector attribute_segment(std::uint32_t number, bool stereo_view, bool big_endian)
{
    BlockWriter block(big_endian);
    block.u16(stereo_view ? 3 : 2);
    block.entry(0xB000, 7, 4, kVersion0100);
    block.entry(0xB101, 4, 1, number);
    if (stereo_view)
        block.entry(0xB204, 4, 1, 1);  // base viewpoint: the first picture
    block.u32(0);
    return jpeg_segment(kApp2, mpf_payload(block));
}

ByteVector text_payload(const std::string& signature, const std::string& text)
{
    ByteVector payload(signature.begin(), signature.end());
    payload.insert(payload.end(), text.begin(), text.end());
    return payload;
}

}  // namespace

ByteVector jpeg_segment(std::uint8_t marker, const ByteVector& payload)
{
    // The length field counts its own two bytes and the payload but not the marker, so a 10-byte
    // payload gives length 12 and a 14-byte segment.
    const std::size_t length = payload.size() + 2;
    ByteVector segment;
    segment.reserve(length + 2);
    for (std::uint8_t byte : {std::uint8_t{0xFF}, marker, std::uint8_t(length >> 8), std::uint8_t(length)})
        segment.push_back(byte);
    segment.insert(segment.end(), payload.begin(), payload.end());
    return segment;
}

ByteVector with_segments_after_start(const ByteVector& jpeg, const std::vector<ByteVector>& segments)
{
    // Only the first two bytes, the start-of-image marker, come before the new segments, which
    // keep their given order.
    ByteVector result(jpeg.begin(), jpeg.begin() + 2);
    for (const ByteVector& segment : segments)
        result.insert(result.end(), segment.begin(), segment.end());
    result.insert(result.end(), jpeg.begin() + 2, jpeg.end());
    return result;
}

ByteVector make_multi_picture_jpeg(const std::vector<MpfPicture>& pictures, bool big_endian)
{
    std::vector<ByteVector> files;
    // The loop starts at 1 because the first picture carries the index instead of an attribute
    // segment; numbers are 1-based to match the index's number 1 for the first picture.
    for (std::size_t i = 1; i < pictures.size(); ++i) {
        const bool stereo_view = pictures[i].attribute == kMpfDisparity;
        if (!pictures[i].own_attributes) {
            files.push_back(pictures[i].jpeg);
            continue;
        }
        files.push_back(with_segments_after_start(
            pictures[i].jpeg, {attribute_segment(static_cast<std::uint32_t>(i + 1), stereo_view, big_endian)}));
    }
    // The index has the same length whatever it holds: lay out with a blank one first.
    std::vector<std::uint32_t> sizes(pictures.size(), 0);
    std::vector<std::uint32_t> offsets(pictures.size(), 0);
    const ByteVector blank = index_segment(pictures, sizes, offsets, big_endian);
    // MPF offsets count from the block inside the first picture's index segment, which sits 10
    // bytes into the file because the index is placed right after the start of image.
    const std::size_t block_start = 2 + 4 + 4;  // start of image, segment header, "MPF\0"
    // The blank index already has its final length, so the first picture's size, which includes
    // the index, is known before the real values are filled in.
    sizes[0] = static_cast<std::uint32_t>(pictures[0].jpeg.size() + blank.size());
    std::uint32_t at = sizes[0];
    for (std::size_t i = 1; i < pictures.size(); ++i) {
        sizes[i] = static_cast<std::uint32_t>(files[i - 1].size());
        // For example, a 5000-byte first picture with a 100-byte index gives sizes[0] = 5100 and
        // places the second picture at offset 5090; offsets[0] stays 0.
        offsets[i] = static_cast<std::uint32_t>(at - block_start);
        at += sizes[i];
    }
    // The index is rebuilt with the real sizes and offsets, and it replaces nothing because the
    // blank one was never inserted.
    ByteVector result =
        with_segments_after_start(pictures[0].jpeg, {index_segment(pictures, sizes, offsets, big_endian)});
    for (const ByteVector& file : files)
        result.insert(result.end(), file.begin(), file.end());
    return result;
}

// Item:Length should be the gain map's whole size including its own segments, as
// make_ultra_hdr_jpeg passes it.
std::string ultra_hdr_primary_xmp(std::size_t gain_map_length)
{
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
           "xmlns:Container=\"http://ns.google.com/photos/1.0/container/\" "
           "xmlns:Item=\"http://ns.google.com/photos/1.0/container/item/\" "
           "xmlns:hdrgm=\"http://ns.adobe.com/hdr-gain-map/1.0/\" hdrgm:Version=\"1.0\"><Container:Directory><rdf:Seq>"
           "<rdf:li rdf:parseType=\"Resource\"><Container:Item Item:Semantic=\"Primary\" Item:Mime=\"image/jpeg\"/>"
           "</rdf:li><rdf:li rdf:parseType=\"Resource\"><Container:Item Item:Semantic=\"GainMap\" "
           "Item:Mime=\"image/jpeg\" Item:Length=\"" +
           std::to_string(gain_map_length) +
           "\"/></rdf:li></rdf:Seq></Container:Directory></rdf:Description></rdf:RDF></x:xmpmeta>";
}

UltraHdrParts make_ultra_hdr_jpeg(const RgbaPicture& picture)
{
    UltraHdrParts parts;
    parts.gain_map_xmp_segment = jpeg_segment(
        kApp1, text_payload(kXmpSignature,
                            "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                            "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
                            "xmlns:hdrgm=\"http://ns.adobe.com/hdr-gain-map/1.0/\" hdrgm:Version=\"1.0\" "
                            "hdrgm:GainMapMin=\"0\" hdrgm:GainMapMax=\"2.5\" hdrgm:Gamma=\"1\" hdrgm:OffsetSDR=\"0\" "
                            "hdrgm:OffsetHDR=\"0\" hdrgm:HDRCapacityMin=\"0\" hdrgm:HDRCapacityMax=\"2.5\" "
                            "hdrgm:BaseRenditionIsHDR=\"False\"/></rdf:RDF></x:xmpmeta>"));
    // These bytes follow the signature as given.
    ByteVector metadata(kIsoGainMapSignature.begin(), kIsoGainMapSignature.end());
    for (std::uint8_t byte : {0, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 0x80, 0})
        metadata.push_back(byte);
    parts.gain_map_metadata_segment = jpeg_segment(kApp2, metadata);
    ByteVector version(kIsoGainMapSignature.begin(), kIsoGainMapSignature.end());
    version.insert(version.end(), {0, 0, 0, 0});
    parts.primary_version_segment = jpeg_segment(kApp2, version);

    // Integer halving means a 901x701 picture gets a 450x350 gain map.
    const RgbaPicture gain = quadrants(picture.width / 2, picture.height / 2, false);
    // The gain map is built first because the primary's XMP states its final length.
    const ByteVector gain_map = with_segments_after_start(
        make_jpeg(gain, {.grey = true}), {parts.gain_map_xmp_segment, parts.gain_map_metadata_segment});
    const ByteVector primary = with_segments_after_start(
        make_jpeg(picture), {jpeg_segment(kApp1, text_payload(kXmpSignature, ultra_hdr_primary_xmp(gain_map.size()))),
                             parts.primary_version_segment});
    // The gain map is listed with own_attributes false, so no MPF attribute segment is added to
    // it, and the index is written little-endian.
    parts.file = make_multi_picture_jpeg({{primary, kMpfPrimary}, {gain_map, kMpfUndefinedType, false}}, false);
    return parts;
}

ByteVector with_xmp(const ByteVector& jpeg, const std::string& xmp)
{
    return with_segments_after_start(jpeg, {jpeg_segment(kApp1, text_payload(kXmpSignature, xmp))});
}

ByteVector motion_photo_video(std::size_t size)
{
    const char file_type[] =
        "\0\0\0\x18"
        "ftypmp42\0\0\0\0mp42isom";
    // Exactly 24 bytes are copied, embedded NULs included, leaving out the literal's terminator.
    ByteVector video(file_type, file_type + 24);
    // The media-data box size covers its 8-byte header, so with size 1000 the box is 976 bytes: 8
    // of header and 968 made-up bytes.
    const std::size_t data_size = size - video.size();
    for (int shift = 24; shift >= 0; shift -= 8)
        video.push_back(std::uint8_t(data_size >> shift));
    for (char c : std::string("mdat"))
        video.push_back(std::uint8_t(c));
    // The fixed seed makes the filler bytes the same on every run.
    std::uint32_t state = 12345;
    while (video.size() < size) {
        state = state * 1103515245 + 12345;
        video.push_back(std::uint8_t(state >> 16));
    }
    return video;
}

// camera_properties goes into the rdf:Description start tag as written, so it must already be
// well-formed attributes.
std::string motion_photo_xmp(const std::string& camera_properties, const std::vector<std::string>& items)
{
    std::string directory;
    if (!items.empty()) {
        directory = "<Container:Directory><rdf:Seq>";
        for (const std::string& item : items)
            directory += "<rdf:li rdf:parseType=\"Resource\">" + item + "</rdf:li>";
        directory += "</rdf:Seq></Container:Directory>";
    }
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
           "xmlns:GCamera=\"http://ns.google.com/photos/1.0/camera/\" "
           "xmlns:Container=\"http://ns.google.com/photos/1.0/container/\" "
           "xmlns:Item=\"http://ns.google.com/photos/1.0/container/item/\" " +
           camera_properties + ">" + directory + "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

std::string container_item(const std::string& semantic, const std::string& mime, long long length, long long padding)
{
    std::string item = "<Container:Item Item:Semantic=\"" + semantic + "\" Item:Mime=\"" + mime + "\"";
    // Any negative length is left out, not only -1; padding appears only when it is positive.
    if (length >= 0)
        item += " Item:Length=\"" + std::to_string(length) + "\"";
    if (padding > 0)
        item += " Item:Padding=\"" + std::to_string(padding) + "\"";
    return item + "/>";
}

}  // namespace pictograve::convert::testing
