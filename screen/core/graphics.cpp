// Pixels, filled rectangles and image buffers.
//
// Image-buffer format, read as a little-endian byte stream from element
// `first` on: width (16 bits), height (16 bits), then for each pixel row,
// top first, the four bit planes 0..3 of its colour indices, each plane
// (width + 7) / 8 bytes with the leftmost pixel in the top bit (128).
#include "screen/core/runtime.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace screen {

namespace {

// The one place where an image pixel meets a page pixel.
uint8_t combine(uint8_t page, uint8_t image, DrawOp op)
{
    switch (op) {
    case DrawOp::Xor: return page ^ image;
    case DrawOp::And: return page & image;
    case DrawOp::Or: return page | image;
    }
    return page;
}

bool on_page(const Page& page, int x, int y) { return x >= 0 && y >= 0 && x < page.width() && y < page.height(); }

// True when the width x height rectangle at (x, y) lies wholly on the page.
bool fits(const Page& page, int x, int y, int width, int height)
{
    return x >= 0 && y >= 0 && int64_t(x) + width <= page.width() && int64_t(y) + height <= page.height();
}

int64_t plane_bytes(int width) { return (int64_t(width) + 7) / 8; }

int64_t image_bytes(int width, int height) { return 4 + int64_t(height) * 4 * plane_bytes(width); }

// Bytes of room in `array` from element `first` on (0 when `first` is outside).
int64_t room(size_t size, int first)
{
    if (first < 0 || size_t(first) >= size)
        return 0;
    return int64_t(size - size_t(first)) * 2;
}

// The byte stream is the array's own memory, read as it lies.
static_assert(std::endian::native == std::endian::little, "image buffers are read as little-endian byte streams");

// The pixel loops below are kept out of line, each in a function of its own:
// the fuzz targets leave them out of their coverage instrumentation
// (tests/fuzz/coverage_ignorelist.txt), whose tracing of every comparison
// would cost more than the pixels. They branch on nothing but their bounds.

[[gnu::noinline]] void fill_rows(Page& page, int left, int right, int top, int bottom, uint8_t colour)
{
    for (int y = top; y <= bottom; ++y) {
        uint8_t* row = page.row(y);
        std::fill(row + left, row + right + 1, colour);
    }
}

// One pixel row of an image: `width` colour indices into the four planes of
// `stride` bytes each, one after the other.
[[gnu::noinline]] void pack_row(const uint8_t* pixels, int width, int64_t stride, uint8_t* planes)
{
    std::fill(planes, planes + 4 * stride, uint8_t(0));
    for (int x = 0; x < width; ++x)
        for (int p = 0; p < 4; ++p)
            planes[p * stride + x / 8] |= uint8_t(((pixels[x] >> p) & 1) << (7 - x % 8));
}

// The reverse of pack_row.
[[gnu::noinline]] void unpack_row(const uint8_t* planes, int width, int64_t stride, uint8_t* pixels)
{
    for (int x = 0; x < width; ++x) {
        uint8_t colour = 0;
        for (int p = 0; p < 4; ++p)
            colour |= uint8_t(((planes[p * stride + x / 8] >> (7 - x % 8)) & 1) << p);
        pixels[x] = colour;
    }
}

template <DrawOp op> [[gnu::noinline]] void combine_row(uint8_t* pixels, const uint8_t* colours, int width)
{
    for (int i = 0; i < width; ++i)
        pixels[i] = combine(pixels[i], colours[i], op);
}

using RowCombiner = void (*)(uint8_t* pixels, const uint8_t* colours, int width);

// Chosen here rather than in the loop, so that the choice keeps its coverage.
RowCombiner row_combiner(DrawOp op)
{
    switch (op) {
    case DrawOp::Xor: return combine_row<DrawOp::Xor>;
    case DrawOp::And: return combine_row<DrawOp::And>;
    case DrawOp::Or: return combine_row<DrawOp::Or>;
    }
    return nullptr; // no such operation: the page stays as it is
}

void store_bytes(std::span<int16_t> array, int first, int64_t at, const uint8_t* bytes, int64_t count)
{
    std::memcpy(reinterpret_cast<uint8_t*>(&array[size_t(first)]) + at, bytes, size_t(count));
}

void load_bytes(std::span<const int16_t> array, int first, int64_t at, uint8_t* bytes, int64_t count)
{
    std::memcpy(bytes, reinterpret_cast<const uint8_t*>(&array[size_t(first)]) + at, size_t(count));
}

} // namespace

void fill_rect(int x1, int y1, int x2, int y2, int colour)
{
    operation([&](Runtime& rt) {
        {
            auto edit = rt.display.edit();
            Page& page = edit.page();
            const int left = std::max(std::min(x1, x2), 0);
            const int right = std::min(std::max(x1, x2), page.width() - 1);
            const int top = std::max(std::min(y1, y2), 0);
            const int bottom = std::min(std::max(y1, y2), page.height() - 1);
            if (left > right) // wholly left or right of the page
                return;
            fill_rows(page, left, right, top, bottom, uint8_t(colour & 15));
        }
    });
}

void pset(int x, int y, int colour)
{
    operation([&](Runtime& rt) {
        if (!on_page(rt.display.page(), x, y))
            return;
        rt.display.edit().page().set(x, y, uint8_t(colour & 15));
    });
}

int point(int x, int y)
{
    return operation([&](Runtime& rt) -> int {
        const Page& page = rt.display.page();
        if (!on_page(page, x, y))
            return -1;
        return page.get(x, y);
    });
}

void capture_image(int x1, int y1, int x2, int y2, std::span<int16_t> array, int first)
{
    operation([&](Runtime& rt) {
        const int left = std::min(x1, x2), right = std::max(x1, x2);
        const int top = std::min(y1, y2), bottom = std::max(y1, y2);
        // Only the reader's thread changes the page, so it reads it unlocked.
        const Page& page = rt.display.page();
        if (!on_page(page, left, top) || !on_page(page, right, bottom)) {
            raise_error(kIllegalFunctionCall);
            return;
        }
        const int width = right - left + 1, height = bottom - top + 1;
        if (room(array.size(), first) < image_bytes(width, height)) {
            raise_error(kIllegalFunctionCall);
            return;
        }
        array[size_t(first)] = int16_t(width);
        array[size_t(first) + 1] = int16_t(height);
        const int64_t stride = plane_bytes(width);
        uint8_t planes[4 * kPageWidth / 8];
        for (int r = 0; r < height; ++r) {
            pack_row(page.row(top + r) + left, width, stride, planes);
            store_bytes(array, first, 4 + r * 4 * stride, planes, 4 * stride);
        }
    });
}

void draw_image(int x, int y, std::span<const int16_t> array, int first, DrawOp op)
{
    operation([&](Runtime& rt) {
        if (room(array.size(), first) < 4) {
            raise_error(kIllegalFunctionCall);
            return;
        }
        const int width = array[size_t(first)];
        const int height = array[size_t(first) + 1];
        if (width <= 0 || height <= 0 || room(array.size(), first) < image_bytes(width, height)
            || !fits(rt.display.page(), x, y, width, height)) {
            raise_error(kIllegalFunctionCall);
            return;
        }
        {
            auto edit = rt.display.edit();
            Page& page = edit.page();
            const int64_t stride = plane_bytes(width);
            const RowCombiner combine_into = row_combiner(op);
            uint8_t planes[4 * kPageWidth / 8];
            uint8_t colours[kPageWidth];
            for (int r = 0; r < height; ++r) {
                load_bytes(array, first, 4 + r * 4 * stride, planes, 4 * stride);
                unpack_row(planes, width, stride, colours);
                if (combine_into)
                    combine_into(page.row(y + r) + x, colours, width);
            }
        }
    });
}

} // namespace screen
