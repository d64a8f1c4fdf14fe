// Pixels, filled rectangles and image buffers.
//
// Image-buffer format, read as a little-endian byte stream from element
// `first` on: width (16 bits), height (16 bits), then for each pixel row,
// top first, the four bit planes 0..3 of its colour indices, each plane
// (width + 7) / 8 bytes with the leftmost pixel in the top bit (128).
#include "screen/core/runtime.h"

#include <algorithm>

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

// Byte i of the stream that starts at element `first`.
uint8_t get_byte(std::span<const int16_t> array, int first, int64_t i)
{
    const uint16_t word = uint16_t(array[size_t(first + i / 2)]);
    return uint8_t(i % 2 ? word >> 8 : word & 0xFF);
}

void put_byte(std::span<int16_t> array, int first, int64_t i, uint8_t b)
{
    int16_t& element = array[size_t(first + i / 2)];
    uint16_t word = uint16_t(element);
    word = i % 2 ? uint16_t((word & 0x00FF) | (b << 8)) : uint16_t((word & 0xFF00) | b);
    element = int16_t(word);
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
            for (int y = top; y <= bottom; ++y)
                std::fill(page.row(y) + left, page.row(y) + right + 1, uint8_t(colour & 15));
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
        int64_t at = 4;
        for (int r = 0; r < height; ++r) {
            const uint8_t* pixels = page.row(top + r) + left;
            for (int p = 0; p < 4; ++p) {
                for (int64_t b = 0; b < stride; ++b) {
                    uint8_t bits = 0;
                    for (int k = 0; k < 8; ++k) {
                        const int64_t x = b * 8 + k;
                        if (x < width && ((pixels[x] >> p) & 1))
                            bits |= uint8_t(0x80 >> k);
                    }
                    put_byte(array, first, at++, bits);
                }
            }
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
            int64_t at = 4;
            for (int r = 0; r < height; ++r) {
                uint8_t colours[kPageWidth] = {};
                for (int p = 0; p < 4; ++p) {
                    for (int64_t b = 0; b < stride; ++b) {
                        const uint8_t bits = get_byte(array, first, at++);
                        for (int k = 0; k < 8; ++k) {
                            const int64_t i = b * 8 + k;
                            if (i < width && (bits & (0x80 >> k)))
                                colours[i] |= uint8_t(1 << p);
                        }
                    }
                }
                uint8_t* pixels = page.row(y + r) + x;
                for (int i = 0; i < width; ++i)
                    pixels[i] = combine(pixels[i], colours[i], op);
            }
        }
    });
}

} // namespace screen
