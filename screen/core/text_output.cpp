// Text output on the page's 80-column grid: the cursor, items, numbers,
// print zones, line ends, scrolling and the control bytes.
//
// Rows 1 to text_rows()-1 scroll; the bottom text row never moves. A line
// end on the bottom row (reached only by locate) scrolls too and leaves the
// cursor on the last scrolling row, column 1.
#include "screen/core/text_output.h"

#include "screen/core/runtime.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstring>
#include <mutex>

namespace screen {

namespace {

constexpr int kZoneStarts[] = { 15, 29, 43, 57 };

constexpr bool is_zone_start(int column)
{
    for (int z : kZoneStarts)
        if (column == z)
            return true;
    return false;
}

// For each glyph row (leftmost pixel in the top bit) a byte of ones for each
// lit pixel, in memory order.
static_assert(std::endian::native == std::endian::little, "the row masks are laid out little-endian");
constexpr std::array<uint64_t, 256> kRowMasks = [] {
    std::array<uint64_t, 256> masks {};
    for (int bits = 0; bits < 256; ++bits)
        for (int x = 0; x < kCellWidth; ++x)
            if (bits & (0x80 >> x))
                masks[size_t(bits)] |= uint64_t(0xFF) << (8 * x);
    return masks;
}();

// The glyph-by-glyph way: each cell is painted into the page at once, with
// the display's lock held from start to end (released only for the bell's
// pause).
class PageCells {
public:
    explicit PageCells(Runtime& rt) : rt_(rt), edit_(rt.display) {}
    PageCells(const PageCells&) = delete;
    PageCells& operator=(const PageCells&) = delete;

    void paint(int row, int column, uint8_t c) { paint_cell(edit_.page(), row, column, c, uint8_t(rt_.cursor.colour)); }
    // `count` cells from (row, column), all within the row.
    void paint_run(int row, int column, const uint8_t* bytes, int count)
    {
        Page& page = edit_.page();
        const uint8_t ink = uint8_t(rt_.cursor.colour);
        for (int i = 0; i < count; ++i)
            paint_cell(page, row, column + i, bytes[i], ink);
    }
    void scroll() { edit_.page().scroll_up(); }
    void clear() { edit_.page().fill(0); }

    // A 250 ms pause, with the page free for the window meanwhile.
    void bell()
    {
        edit_.release();
        struct Resume {
            DisplayState::Edit& edit;
            ~Resume() { edit.resume(); }
        } resume { edit_ };
        rt_.sleep_for(0.25);
    }

    // The whole cell: glyph pixels in the ink colour, the rest colour 0;
    // a glyph row becomes its eight pixels at once.
    static void paint_cell(Page& page, int row, int column, uint8_t c, uint8_t ink)
    {
        const uint8_t* glyph = kFont8x16[c];
        const uint64_t inks = ink * 0x0101010101010101u;
        uint8_t* p = page.cell(row, column);
        for (int y = 0; y < kCellHeight; ++y, p += kPageWidth) {
            const uint64_t pixels = kRowMasks[glyph[y]] & inks;
            std::memcpy(p, &pixels, kCellWidth);
        }
    }

private:
    Runtime& rt_;
    DisplayState::Edit edit_;
};

// The batched way, for long texts: the cells are recorded in a grid that
// scrolls like the page, so a text that scrolls the page many times costs
// one scroll of the page and the drawing of its last rows. The grid is
// painted (flushed) at the end, before a bell, before a hold and now and
// then on the way, so the window keeps showing progress; the display is locked
// only while flushing. Between chunks the output answers a close or Pause.
class GridCells {
public:
    explicit GridCells(Runtime& rt)
        : rt_(rt),
          rows_(rt.display.page().text_rows()),
          ink_(uint8_t(rt.cursor.colour)),
          last_flush_(std::chrono::steady_clock::now())
    {
        cells_.fill(kNone);
    }
    ~GridCells() { flush(); }
    GridCells(const GridCells&) = delete;
    GridCells& operator=(const GridCells&) = delete;

    void paint(int row, int column, uint8_t c)
    {
        const int index = grid_row(row);
        cells_[size_t(index) * kTextColumns + size_t(column - 1)] = int16_t(c);
        painted_[size_t(index)] = true;
    }
    // `count` cells from (row, column), all within the row.
    void paint_run(int row, int column, const uint8_t* bytes, int count)
    {
        const int index = grid_row(row);
        int16_t* cells = &cells_[size_t(index) * kTextColumns + size_t(column - 1)];
        for (int i = 0; i < count; ++i)
            cells[i] = int16_t(bytes[i]);
        painted_[size_t(index)] = true;
    }
    void scroll()
    {
        ++scrolls_;
        ring_start_ = ring_start_ + 1 == rows_ - 1 ? 0 : ring_start_ + 1;
        forget_row(grid_row(rows_ - 1));
    }
    void clear()
    {
        cleared_ = true;
        scrolls_ = 0;
        for (int index = 0; index < rows_; ++index)
            forget_row(index);
    }
    void bell()
    {
        flush();
        rt_.sleep_for(0.25);
    }

    // Called between chunks of the text.
    void between_chunks()
    {
        if (rt_.needs_attention()) {
            flush();
            rt_.input.hold_or_end();
        }
        if (++chunks_ % kChunksPerClockLook == 0) {
            const auto now = std::chrono::steady_clock::now();
            if (now - last_flush_ >= kFlushInterval)
                flush();
        }
    }

    void flush()
    {
        last_flush_ = std::chrono::steady_clock::now();
        const bool painted_any = std::find(painted_.begin(), painted_.end(), true) != painted_.end();
        if (!cleared_ && scrolls_ == 0 && !painted_any)
            return;
        {
            auto edit = rt_.display.edit();
            Page& page = edit.page();
            if (cleared_)
                page.fill(0);
            else
                page.scroll_up(scrolls_);
            for (int row = 1; row <= rows_; ++row) {
                const int index = grid_row(row);
                if (!painted_[size_t(index)])
                    continue;
                const int16_t* cells = &cells_[size_t(index) * kTextColumns];
                for (int column = 1; column <= kTextColumns; ++column)
                    if (cells[column - 1] != kNone)
                        PageCells::paint_cell(page, row, column, uint8_t(cells[column - 1]), ink_);
                forget_row(index);
            }
        }
        scrolls_ = 0;
        cleared_ = false;
    }

private:
    static constexpr int16_t kNone = -1;
    static constexpr int kChunksPerClockLook = 16;
    static constexpr auto kFlushInterval = std::chrono::milliseconds(30);

    // The grid row of a text row: rows 1 to rows_-1 form a ring like the
    // page's; the bottom row stays.
    int grid_row(int row) const
    {
        int index = row - 1;
        if (row < rows_) {
            index += ring_start_;
            if (index >= rows_ - 1)
                index -= rows_ - 1;
        }
        return index;
    }
    void forget_row(int index)
    {
        if (!painted_[size_t(index)])
            return;
        int16_t* cells = &cells_[size_t(index) * kTextColumns];
        std::fill(cells, cells + kTextColumns, kNone);
        painted_[size_t(index)] = false;
    }

    Runtime& rt_;
    const int rows_;
    const uint8_t ink_;
    std::array<int16_t, size_t(kMaxPageHeight / kCellHeight) * kTextColumns> cells_;
    std::array<bool, size_t(kMaxPageHeight / kCellHeight)> painted_ {}; // a row holds cells
    int ring_start_ = 0;
    int64_t scrolls_ = 0;
    bool cleared_ = false;
    uint64_t chunks_ = 0;
    std::chrono::steady_clock::time_point last_flush_;
};

// The placement rules of text output over either way of painting cells.
template <class Cells> class Writer {
public:
    Writer(Runtime& rt, Cells& cells) : rt_(rt), cells_(cells) {}

    void new_line()
    {
        rt_.cursor.column80_hold = false;
        rt_.cursor.column = 1;
        const int last_scrolling = rt_.display.page().text_rows() - 1;
        if (rt_.cursor.row < last_scrolling) {
            ++rt_.cursor.row;
            return;
        }
        cells_.scroll();
        rt_.cursor.row = last_scrolling;
    }

    // The hold left by a character in column 80 becomes the move to the
    // next row once something follows.
    void release_hold()
    {
        if (rt_.cursor.column80_hold)
            new_line();
    }

    void put_char(uint8_t c)
    {
        release_hold();
        cells_.paint(rt_.cursor.row, rt_.cursor.column, c);
        if (rt_.cursor.column == kTextColumns)
            rt_.cursor.column80_hold = true;
        else
            ++rt_.cursor.column;
    }

    // Bytes without a control meaning, a row at a time: the same as
    // put_char for each of them.
    void put_run(const uint8_t* bytes, size_t count)
    {
        while (count > 0) {
            release_hold();
            const int room = kTextColumns - rt_.cursor.column + 1;
            const int n = int(std::min<size_t>(count, size_t(room)));
            cells_.paint_run(rt_.cursor.row, rt_.cursor.column, bytes, n);
            if (n == room) {
                rt_.cursor.column = kTextColumns;
                rt_.cursor.column80_hold = true;
            } else {
                rt_.cursor.column += n;
            }
            bytes += n;
            count -= size_t(n);
        }
    }

    void put_byte(uint8_t c)
    {
        switch (c) {
        case 7: cells_.bell(); break;
        case 9:
            // Spaces up to the next tab stop, columns 9, 17, ... 73, then the
            // row's end.
            put_char(' ');
            while (!rt_.cursor.column80_hold && (rt_.cursor.column - 1) % 8 != 0)
                put_char(' ');
            break;
        case 10:
        case 13: new_line(); break;
        case 11: move_to(1, 1); break;
        case 12:
            cells_.clear();
            move_to(1, 1);
            break;
        case 28: move_to(rt_.cursor.row, std::min(rt_.cursor.column + 1, kTextColumns)); break;
        case 29: move_to(rt_.cursor.row, std::max(rt_.cursor.column - 1, 1)); break;
        case 30: move_to(std::max(rt_.cursor.row - 1, 1), rt_.cursor.column); break;
        case 31:
            // Down stops at the last scrolling row; the bottom row stays put.
            if (rt_.cursor.row < rt_.display.page().text_rows() - 1)
                move_to(rt_.cursor.row + 1, rt_.cursor.column);
            else
                move_to(rt_.cursor.row, rt_.cursor.column);
            break;
        default: put_char(c);
        }
    }

    // An item: the hold released, the fit rule on the item's bytes as they
    // stand (control bytes count), then its bytes.
    void start_item(size_t length)
    {
        release_hold();
        if (rt_.cursor.column != 1 && int64_t(rt_.cursor.column) + int64_t(length) - 1 > kTextColumns)
            new_line();
    }

private:
    void move_to(int row, int column)
    {
        rt_.cursor.column80_hold = false;
        rt_.cursor.row = row;
        rt_.cursor.column = column;
    }

    Runtime& rt_;
    Cells& cells_;
};

// The bytes that act on the cursor or the page instead of being shown.
// A table, so that scanning a text for them costs one look per byte.
constexpr std::array<bool, 256> kControlBytes = [] {
    std::array<bool, 256> control {};
    for (int c : { 7, 9, 10, 11, 12, 13, 28, 29, 30, 31 })
        control[size_t(c)] = true;
    return control;
}();
constexpr bool is_control(uint8_t c) { return kControlBytes[c]; }

// The bytes of `text` to the writer: runs without control bytes a row at a
// time, each control byte for its effect.
template <class Cells> void write_runs(Writer<Cells>& writer, std::string_view text)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    size_t i = 0;
    while (i < text.size()) {
        size_t run = i;
        while (run < text.size() && !is_control(bytes[run]))
            ++run;
        writer.put_run(bytes + i, run - i);
        if (run < text.size())
            writer.put_byte(bytes[run++]);
        i = run;
    }
}

// Texts up to this length go glyph by glyph: they are quick either way.
constexpr size_t kBatchedFrom = 1024;
// Bytes written between two looks for a close or Pause.
constexpr size_t kChunk = 4096;

void write_glyphs(Runtime& rt, std::string_view text)
{
    PageCells cells(rt);
    Writer writer(rt, cells);
    writer.start_item(text.size());
    write_runs(writer, text);
}

void write_batched(Runtime& rt, std::string_view text)
{
    GridCells cells(rt);
    Writer writer(rt, cells);
    writer.start_item(text.size());
    while (!text.empty()) {
        const std::string_view chunk = text.substr(0, kChunk);
        write_runs(writer, chunk);
        text.remove_prefix(chunk.size());
        cells.between_chunks();
    }
}

} // namespace

void set_text_colour(int colour)
{
    operation([&](Runtime& rt) {
        if (colour < 0 || colour > 15) {
            raise_error(kIllegalFunctionCall);
            return;
        }
        rt.cursor.colour = colour;
    });
}

void locate(int row, int column)
{
    operation([&](Runtime& rt) {
        if (row < 1 || row > rt.display.page().text_rows() || column < 1 || column > kTextColumns) {
            raise_error(kIllegalFunctionCall);
            return;
        }
        rt.cursor.row = row;
        rt.cursor.column = column;
        rt.cursor.column80_hold = false;
    });
}

int cursor_row()
{
    return operation([](Runtime& rt) { return rt.cursor.row; });
}

int cursor_column()
{
    return operation([](Runtime& rt) { return rt.cursor.column; });
}

void print_item_along(std::string_view text, TextPath path)
{
    operation([&](Runtime& rt) {
        if (text.empty())
            return;
        if (path == TextPath::Batched)
            write_batched(rt, text);
        else
            write_glyphs(rt, text);
    });
}

void print_item(std::string_view text)
{
    print_item_along(text, text.size() < kBatchedFrom ? TextPath::Glyphs : TextPath::Batched);
}

void print_number(double value)
{
    operation([&](Runtime&) { print_item(str(value) + ' '); });
}

void print_next_zone()
{
    operation([&](Runtime& rt) {
        PageCells cells(rt);
        Writer out(rt, cells);
        if (rt.cursor.column80_hold) {
            out.new_line();
            return;
        }
        out.put_char(' ');
        while (!rt.cursor.column80_hold && rt.cursor.column < kTextColumns && !is_zone_start(rt.cursor.column))
            out.put_char(' ');
    });
}

void print_end_line()
{
    operation([&](Runtime& rt) {
        PageCells cells(rt);
        Writer out(rt, cells);
        out.new_line();
    });
}

} // namespace screen
