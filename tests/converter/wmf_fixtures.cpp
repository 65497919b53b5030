// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "wmf_fixtures.h"

#include "formats/wmf_header.h"

namespace pictograve::convert::testing {

namespace {

// Low byte first, so 0x0300 is written as 00 03.
void put_le16(ByteVector& bytes, std::uint16_t value)
{
    bytes.push_back(std::uint8_t(value));
    bytes.push_back(std::uint8_t(value >> 8));
}
// Low half first, so 7 is written as 07 00 00 00.
void put_le32(ByteVector& bytes, std::uint32_t value)
{
    put_le16(bytes, std::uint16_t(value));
    put_le16(bytes, std::uint16_t(value >> 16));
}

// The size field counts 16-bit words, header included: two words for the 32-bit size, one for the
// function, and one per parameter. The rectangle's record is therefore 3 + 4 = 7 words.
void put_record(ByteVector& bytes, std::uint16_t function, const std::vector<std::int16_t>& parameters)
{
    put_le32(bytes, std::uint32_t(3 + parameters.size()));
    put_le16(bytes, function);
    for (std::int16_t parameter : parameters)
        put_le16(bytes, std::uint16_t(parameter));
}

}  // namespace

// The records are built first, so the header can state the file's total size in words.
ByteVector metafile_body()
{
    ByteVector records;
    put_record(records, 0x020B, {0, 0});                 // window origin
    put_record(records, 0x020C, {1000, 2000});           // window extent (y, x)
    put_record(records, 0x02FC, {0, 0x00FF, 0, 0});      // solid red brush
    put_record(records, 0x012D, {0});                    // select it
    put_record(records, 0x041B, {900, 1800, 100, 200});  // rectangle
    put_record(records, 0x0418, {800, 1500, 300, 500});  // ellipse
    put_record(records, 0x0000, {});                     // end
    ByteVector body;
    put_le16(body, 1);       // in memory
    put_le16(body, 9);       // header words
    put_le16(body, 0x0300);  // version
    // The 18-byte header plus the records, halved into words. Every record is a whole number of
    // words, so the division is exact.
    put_le32(body, std::uint32_t((18 + records.size()) / 2));
    put_le16(body, 1);  // objects
    // Seven words: the rectangle and ellipse records, the largest ones here.
    put_le32(body, 7);  // largest record, words
    put_le16(body, 0);
    body.insert(body.end(), records.begin(), records.end());
    return body;
}

// The placeable header: the key, two zero bytes, the box, the units per inch, four zero bytes, and
// then the checksum.
ByteVector placeable_metafile(Box box)
{
    ByteVector file{0xD7, 0xCD, 0xC6, 0x9A, 0, 0};
    for (std::int16_t side : {box.left, box.top, box.right, box.bottom})
        put_le16(file, std::uint16_t(side));
    put_le16(file, box.units_per_inch);
    put_le32(file, 0);
    // The checksum covers the 20 bytes written before it (6 + 8 + 2 + 4), so it must be the last
    // header field written; it lands at offsets 20 and 21.
    put_le16(file, placeable_checksum(file));
    const ByteVector body = metafile_body();
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

}  // namespace pictograve::convert::testing
