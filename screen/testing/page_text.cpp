// Reading text back through the font: a glyph's byte, and the page's text
// cell by cell (a cell is lit where its colour index is not 0).
#include "screen/testing/font_read_back.h"
#include "screen/testing/headless.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace screen {

namespace {

struct Entry {
    GlyphRows rows;
    char byte;
};

// Every glyph once, sorted by its rows; alike glyphs in the order of
// byte_of_glyph's preference.
std::vector<Entry> make_index()
{
    std::vector<int> order;
    for (int b = 32; b < 127; ++b)
        order.push_back(b);
    for (int b = 128; b < 256; ++b)
        order.push_back(b);
    for (int b = 1; b < 32; ++b)
        order.push_back(b);
    order.push_back(127);
    order.push_back(0);

    std::vector<Entry> index;
    for (int b : order) {
        Entry e;
        std::memcpy(e.rows.data(), kFont8x16[b], kCellHeight);
        e.byte = char(b);
        index.push_back(e);
    }
    std::stable_sort(index.begin(), index.end(), [](const Entry& a, const Entry& b) { return a.rows < b.rows; });
    return index;
}

const std::vector<Entry>& glyph_index()
{
    static const std::vector<Entry> index = make_index();
    return index;
}

char read_cell(const Page& page, int row, int column)
{
    if (row < 1 || row > page.text_rows() || column < 1 || column > kTextColumns)
        return '?';
    GlyphRows cell {};
    const int x0 = (column - 1) * kCellWidth;
    for (int y = 0; y < kCellHeight; ++y) {
        const uint8_t* p = page.row((row - 1) * kCellHeight + y) + x0;
        uint8_t bits = 0;
        for (int x = 0; x < kCellWidth; ++x)
            if (p[x] != 0)
                bits |= uint8_t(0x80 >> x);
        cell[y] = bits;
    }
    return byte_of_glyph(cell);
}

} // namespace

char byte_of_glyph(const GlyphRows& rows)
{
    const auto& index = glyph_index();
    auto it = std::lower_bound(index.begin(), index.end(), rows,
                               [](const Entry& e, const GlyphRows& g) { return e.rows < g; });
    return it != index.end() && it->rows == rows ? it->byte : '?';
}

std::string read_page_text(const Page& page, int row, int column, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += read_cell(page, row, column + i);
    return text;
}

} // namespace screen
