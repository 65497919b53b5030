// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pixels/palette_quantizer.h"

#include "basics/conversion_error.h"

#include <libimagequant.h>
#include <omp.h>

namespace pictograve::convert {

namespace {

// Releases the quantizer's objects on every way out.
struct QuantizerObjects {
    // Created along with the object, so a failed creation leaves null here; start_histogram checks
    // it before any use.
    liq_attr* attributes = liq_attr_create();
    liq_histogram* histogram = nullptr;
    std::vector<liq_image*> images;
    liq_result* result = nullptr;
    // Frees the result, the images and the histogram before the attributes they were made with,
    // each only if it was created.
    ~QuantizerObjects()
    {
        if (result != nullptr)
            liq_result_destroy(result);
        for (liq_image* image : images)
            liq_image_destroy(image);
        if (histogram != nullptr)
            liq_histogram_destroy(histogram);
        if (attributes != nullptr)
            liq_attr_destroy(attributes);
    }
};

// Thumbnails are small; the quickest palette search costs nothing visible.
constexpr int kQuantizerSpeed = 10;

// Every libimagequant failure ends here as one ConversionError; whatever a QuantizerObjects holds
// is then freed by its destructor.
[[noreturn]] void fail()
{
    throw ConversionError("cannot reduce the picture to a palette");
}

// Sets the quantizer up for up to max_colors and opens its histogram. Thumbnail
// palettes are too small to gain from threads; spinning worker threads cost
// more than they save.
void start_histogram(QuantizerObjects& q, int max_colors)
{
    omp_set_num_threads(1);
    if (q.attributes == nullptr || liq_set_max_colors(q.attributes, max_colors) != LIQ_OK ||
        liq_set_speed(q.attributes, kQuantizerSpeed) != LIQ_OK)
        fail();
    q.histogram = liq_histogram_create(q.attributes);
    if (q.histogram == nullptr)
        fail();
}

}  // namespace

// All pictures go into one histogram before any is remapped, so every picture's indices point into
// the single palette built from all of them; each picture must hold width * height RGBA pixels.
PalettePictures quantize_rgba(const std::vector<const std::uint8_t*>& pictures, int width, int height, int max_colors)
{
    QuantizerObjects q;
    start_histogram(q, max_colors);
    for (const std::uint8_t* rgba : pictures) {
        // libimagequant takes a non-const pointer, though the pixels are only read; storing the
        // image in q at once lets it be destroyed if a later step fails.
        liq_image* image = liq_image_create_rgba(q.attributes, const_cast<std::uint8_t*>(rgba), width, height, 0);
        if (image == nullptr)
            fail();
        q.images.push_back(image);
        if (liq_histogram_add_image(q.histogram, q.attributes, image) != LIQ_OK)
            fail();
    }
    // The palette is chosen once, from the colour counts of every picture added above.
    if (liq_histogram_quantize(q.histogram, q.attributes, &q.result) != LIQ_OK)
        fail();
    liq_set_dithering_level(q.result, 1.0f);

    PalettePictures out;
    for (liq_image* image : q.images) {
        // One byte per pixel is enough for any index, since libimagequant palettes have at most
        // 256 colours.
        std::vector<std::uint8_t> indices(static_cast<std::size_t>(width) * height);
        if (liq_write_remapped_image(q.result, image, indices.data(), indices.size()) != LIQ_OK)
            fail();
        out.indices.push_back(std::move(indices));
    }
    // The palette is read only after every remapping, so it is the one the indices were written
    // against.
    const liq_palette* palette = liq_get_palette(q.result);
    for (unsigned int i = 0; i < palette->count; ++i) {
        const liq_color& c = palette->entries[i];
        out.palette.colors.push_back({c.r, c.g, c.b, c.a});
    }
    return out;
}

// Keeps the libimagequant objects out of the header; SharedPalette reaches them only through this.
struct SharedPalette::Quantizer {
    QuantizerObjects objects;
};

// The histogram is opened here, so add can be called straight after construction; a failure throws
// from the constructor.
SharedPalette::SharedPalette(int max_colors) : quantizer_(std::make_unique<Quantizer>())
{
    start_histogram(quantizer_->objects, max_colors);
}

SharedPalette::~SharedPalette() = default;

namespace {

// One picture borrowed by the quantizer for as long as it is needed.
struct BorrowedImage {
    liq_image* image;
    BorrowedImage(liq_attr* attributes, const std::uint8_t* rgba, int width, int height)
        : image(liq_image_create_rgba(attributes, const_cast<std::uint8_t*>(rgba), width, height, 0))
    {
        if (image == nullptr)
            fail();
    }
    ~BorrowedImage() { liq_image_destroy(image); }
    BorrowedImage(const BorrowedImage&) = delete;
    BorrowedImage& operator=(const BorrowedImage&) = delete;
};

}  // namespace

// The histogram keeps only colour counts, so the picture is released on return and the caller may
// free or reuse its pixels.
void SharedPalette::add(const std::uint8_t* rgba, int width, int height)
{
    QuantizerObjects& q = quantizer_->objects;
    BorrowedImage picture(q.attributes, rgba, width, height);
    if (liq_histogram_add_image(q.histogram, q.attributes, picture.image) != LIQ_OK)
        fail();
}

const Palette& SharedPalette::map(const std::uint8_t* rgba, int width, int height, std::vector<std::uint8_t>& indices)
{
    QuantizerObjects& q = quantizer_->objects;
    // The first map closes the palette from every picture added so far; later calls reuse that
    // result.
    if (q.result == nullptr) {
        if (liq_histogram_quantize(q.histogram, q.attributes, &q.result) != LIQ_OK)
            fail();
        liq_set_dithering_level(q.result, 1.0f);
    }
    BorrowedImage picture(q.attributes, rgba, width, height);
    indices.resize(static_cast<std::size_t>(width) * height);
    if (liq_write_remapped_image(q.result, picture.image, indices.data(), indices.size()) != LIQ_OK)
        fail();
    const liq_palette* palette = liq_get_palette(q.result);
    // Refilled on every call because remapping may refine the palette; the returned reference
    // stays valid only until the next map.
    palette_.colors.clear();
    for (unsigned int i = 0; i < palette->count; ++i) {
        const liq_color& c = palette->entries[i];
        palette_.colors.push_back({c.r, c.g, c.b, c.a});
    }
    return palette_;
}

}  // namespace pictograve::convert
