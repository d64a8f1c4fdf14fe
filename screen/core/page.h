// The page: colour indices, one byte per pixel, and the palette they are
// shown through.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace screen {

struct Rgb6 {
    uint8_t r, g, b; // 0..63
};

// 6-bit component shown on the 0..255 scale.
constexpr uint8_t shown_component(uint8_t v) { return uint8_t(v * 4 + v / 16); }

using Palette = std::array<Rgb6, 16>;
extern const Palette kDefaultPalette;

constexpr int kPageWidth = 640;
constexpr int kMaxPageHeight = 480;
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
constexpr int kTextColumns = 80;

// The rows above the bottom text row form a ring so that a scroll costs one
// text row, not the page.
class Page {
public:
    Page();
    void set_size(int height); // 400 (start-up text page) or 480
    int width() const { return kPageWidth; }
    int height() const { return height_; }
    int text_rows() const { return height_ / kCellHeight; }
    // Handing out a row for writing counts its whole text row as inked.
    uint8_t* row(int y)
    {
        const int p = physical_row(y);
        inked_[size_t(p / kCellHeight)] = kWholeRow;
        return &pixels_[size_t(p) * kPageWidth];
    }
    const uint8_t* row(int y) const { return &pixels_[size_t(physical_row(y)) * kPageWidth]; }
    // The top-left pixel of a text cell (both from 1), for writing that cell
    // only: its 16 pixel rows follow each other kPageWidth apart.
    uint8_t* cell(int text_row, int column)
    {
        const int p = physical_row((text_row - 1) * kCellHeight);
        inked_[size_t(p / kCellHeight)].add(column - 1);
        return &pixels_[size_t(p) * kPageWidth + size_t(column - 1) * kCellWidth];
    }
    uint8_t get(int x, int y) const { return row(y)[x]; }
    void set(int x, int y, uint8_t c) { row(y)[x] = c; }
    void fill(uint8_t c); // 0 blanks only what is inked
    // Moves text rows 2..(rows-1) up by one text row and clears the last of
    // them; the bottom text row stays.
    void scroll_up();
    // The same as `count` scrolls one after the other.
    void scroll_up(int64_t count);
    // Copies the visible page (height() rows) into `out`, row by row.
    void copy_to(std::vector<uint8_t>& out) const;

private:
    int physical_row(int y) const
    {
        if (y >= ring_rows_)
            return y;
        int p = y + ring_start_;
        return p >= ring_rows_ ? p - ring_rows_ : p;
    }
    // The cells of a text row that may hold pixels other than 0, as a
    // range of columns from 0: a scroll or a clear blanks only those, so
    // scrolling a row of short text costs little more than the text did.
    struct InkedCells {
        int8_t first = kTextColumns;
        int8_t last = -1;
        bool empty() const { return first > last; }
        void add(int column)
        {
            first = int8_t(column < first ? column : first);
            last = int8_t(column > last ? column : last);
        }
    };
    static constexpr InkedCells kWholeRow { 0, kTextColumns - 1 };
    static constexpr int kBufferTextRows = kMaxPageHeight / kCellHeight;

    // Blanks the inked cells of a text row of the buffer.
    void blank_text_row(int physical_text_row);

    int height_ = 400;
    int ring_rows_ = 400 - kCellHeight; // pixel rows above the bottom text row
    int ring_start_ = 0;
    std::vector<uint8_t> pixels_;
    std::array<InkedCells, kBufferTextRows> inked_ {}; // by text row of the buffer, not of the page
};

} // namespace screen
