// The page and the palette: the display mode, clearing, palette entries.
#include "screen/core/runtime.h"

#include <algorithm>
#include <cstring>

namespace screen {

// The 16 standard VGA colours in 6-bit components.
const Palette kDefaultPalette { {
    { 0, 0, 0 },
    { 0, 0, 42 },
    { 0, 42, 0 },
    { 0, 42, 42 },
    { 42, 0, 0 },
    { 42, 0, 42 },
    { 42, 21, 0 },
    { 42, 42, 42 },
    { 21, 21, 21 },
    { 21, 21, 63 },
    { 21, 63, 21 },
    { 21, 63, 63 },
    { 63, 21, 21 },
    { 63, 21, 63 },
    { 63, 63, 21 },
    { 63, 63, 63 },
} };

// --- Page -----------------------------------------------------------------------

Page::Page() : pixels_(size_t(kPageWidth) * kMaxPageHeight, 0) {}

// The height must be a multiple of kCellHeight, since the ring turns in whole text rows. The lower
// limit of two text rows keeps at least one in the ring, so scroll_up(count) never divides by
// zero.
void Page::set_size(int height)
{
    height_ = std::clamp(height, kCellHeight * 2, kMaxPageHeight);
    ring_rows_ = height_ - kCellHeight;
    ring_start_ = 0;
    fill(0);
}

void Page::fill(uint8_t c)
{
    if (c == 0) {
        // Goes over the whole buffer in its own order, so neither the height nor the turn of the
        // ring matters.
        for (int p = 0; p < kBufferTextRows; ++p)
            blank_text_row(p);
        return;
    }
    std::fill(pixels_.begin(), pixels_.end(), c);
    inked_.fill(kWholeRow);
}

void Page::blank_text_row(int physical_text_row)
{
    InkedCells& inked = inked_[size_t(physical_text_row)];
    // Cells outside the inked range already hold 0.
    if (inked.empty())
        return;
    uint8_t* top = &pixels_[size_t(physical_text_row) * kCellHeight * kPageWidth];
    const size_t from = size_t(inked.first) * kCellWidth;
    // `last` is inclusive: columns 0 to 4 give 5 * 8 = 40 bytes in each pixel row.
    const size_t width = size_t(inked.last - inked.first + 1) * kCellWidth;
    for (int y = 0; y < kCellHeight; ++y)
        std::memset(top + size_t(y) * kPageWidth + from, 0, width);
    inked = InkedCells {};
}

void Page::scroll_up()
{
    // Turning the ring by one text row brings text row 2 to the top; the
    // pixel rows that were text row 1 come back as the last ring row.
    ring_start_ += kCellHeight;
    if (ring_start_ >= ring_rows_)
        ring_start_ -= ring_rows_;
    // On a 480-pixel page the ring has 464 pixel rows. After the first scroll its last text row, y
    // = 448, maps to 448 + 16 - 464 = 0: the old top row, now blanked for reuse.
    blank_text_row(physical_row(ring_rows_ - kCellHeight) / kCellHeight);
}

void Page::scroll_up(int64_t count)
{
    if (count <= 0)
        return;
    const int rows = ring_rows_ / kCellHeight;
    // With 29 text rows in the ring, a count of 30 turns it by 1 and clears all 29, as 30 single
    // scrolls would.
    ring_start_ = int((ring_start_ + (count % rows) * kCellHeight) % ring_rows_);
    const int cleared = int(std::min<int64_t>(count, rows));
    for (int r = rows - cleared; r < rows; ++r)
        blank_text_row(physical_row(r * kCellHeight) / kCellHeight);
}

void Page::copy_to(std::vector<uint8_t>& out) const
{
    // A turned ring is not in page order in memory, so each row is looked up. The const row(y)
    // leaves the inked ranges alone.
    out.resize(size_t(kPageWidth) * height_);
    for (int y = 0; y < height_; ++y)
        std::memcpy(&out[size_t(y) * kPageWidth], row(y), kPageWidth);
}

// --- Display operations ---------------------------------------------------------

void select_mode_640x480()
{
    operation([](Runtime& rt) {
        auto edit = rt.display.edit();
        edit.page().set_size(kMaxPageHeight);
        edit.palette() = kDefaultPalette;
        rt.cursor.home();
        rt.cursor.colour = 15;
    });
}

void clear_screen()
{
    operation([](Runtime& rt) {
        rt.display.edit().page().fill(0);
        rt.cursor.home();
    });
}

void set_palette_entry(int index, int32_t packed)
{
    operation([&](Runtime& rt) {
        const int red = packed & 0xFF;
        const int green = (packed >> 8) & 0xFF;
        const int blue = packed >> 16;
        // blue is not masked, so bits above its byte push it past 63 and are refused. 5439 (21 *
        // 256 + 63) gives red 63, green 21, blue 0.
        if (index < 0 || index > 15 || packed < 0 || red > 63 || green > 63 || blue > 63) {
            raise_error(kIllegalFunctionCall);
            return;
        }
        rt.display.edit().palette()[index] = { uint8_t(red), uint8_t(green), uint8_t(blue) };
    });
}

void restore_default_palette()
{
    operation([](Runtime& rt) { rt.display.edit().palette() = kDefaultPalette; });
}

} // namespace screen
