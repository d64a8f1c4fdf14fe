// Text output on the page's 80-column grid: the cursor, items, numbers,
// print zones, line ends, scrolling and the control bytes.
//
// Rows 1 to text_rows()-1 scroll; the bottom text row never moves. A line
// end on the bottom row (reached only by locate) scrolls too and leaves the
// cursor on the last scrolling row, column 1.
#include "screen/core/runtime.h"

#include <algorithm>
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

// One piece of output: holds page_mutex from start to end (released only
// for the bell's pause) and reports the change once.
class Output {
public:
    explicit Output(Runtime& rt) : rt_(rt), lock_(rt.page_mutex) {}
    ~Output()
    {
        lock_.unlock();
        if (changed_)
            rt_.touched();
    }

    void new_line()
    {
        rt_.column80_hold = false;
        rt_.cursor_col = 1;
        const int last_scrolling = rt_.page.text_rows() - 1;
        if (rt_.cursor_row < last_scrolling) {
            ++rt_.cursor_row;
            return;
        }
        rt_.page.scroll_up();
        rt_.cursor_row = last_scrolling;
        changed_ = true;
    }

    // The hold left by a character in column 80 becomes the move to the
    // next row once something follows.
    void release_hold()
    {
        if (rt_.column80_hold)
            new_line();
    }

    void put_char(uint8_t c)
    {
        release_hold();
        paint_cell(c);
        if (rt_.cursor_col == kTextColumns)
            rt_.column80_hold = true;
        else
            ++rt_.cursor_col;
    }

    void put_byte(uint8_t c)
    {
        switch (c) {
        case 7:
            bell();
            break;
        case 9:
            // Spaces up to the next tab stop, columns 9, 17, ... 73, then the
            // row's end.
            put_char(' ');
            while (!rt_.column80_hold && (rt_.cursor_col - 1) % 8 != 0)
                put_char(' ');
            break;
        case 10:
        case 13:
            new_line();
            break;
        case 11:
            move_to(1, 1);
            break;
        case 12:
            rt_.page.fill(0);
            changed_ = true;
            move_to(1, 1);
            break;
        case 28:
            move_to(rt_.cursor_row, std::min(rt_.cursor_col + 1, kTextColumns));
            break;
        case 29:
            move_to(rt_.cursor_row, std::max(rt_.cursor_col - 1, 1));
            break;
        case 30:
            move_to(std::max(rt_.cursor_row - 1, 1), rt_.cursor_col);
            break;
        case 31:
            // Down stops at the last scrolling row; the bottom row stays put.
            if (rt_.cursor_row < rt_.page.text_rows() - 1)
                move_to(rt_.cursor_row + 1, rt_.cursor_col);
            else
                move_to(rt_.cursor_row, rt_.cursor_col);
            break;
        default:
            put_char(c);
        }
    }

private:
    void move_to(int row, int column)
    {
        rt_.column80_hold = false;
        rt_.cursor_row = row;
        rt_.cursor_col = column;
    }

    // The whole cell: glyph pixels in the text colour, the rest colour 0.
    void paint_cell(uint8_t c)
    {
        const uint8_t ink = uint8_t(rt_.text_colour);
        const uint8_t* glyph = kFont8x16[c];
        const int x0 = (rt_.cursor_col - 1) * kCellWidth;
        const int y0 = (rt_.cursor_row - 1) * kCellHeight;
        for (int y = 0; y < kCellHeight; ++y) {
            uint8_t* p = rt_.page.row(y0 + y) + x0;
            const uint8_t bits = glyph[y];
            for (int x = 0; x < kCellWidth; ++x)
                p[x] = (bits & (0x80 >> x)) ? ink : 0;
        }
        changed_ = true;
    }

    // A 250 ms pause, with the page free for the window meanwhile.
    void bell()
    {
        lock_.unlock();
        if (changed_) {
            rt_.touched();
            changed_ = false;
        }
        struct Relock {
            std::unique_lock<std::mutex>& lock;
            ~Relock() { lock.lock(); }
        } relock { lock_ };
        rt_.sleep_for(0.25);
    }

    Runtime& rt_;
    std::unique_lock<std::mutex> lock_;
    bool changed_ = false;
};

} // namespace

void set_text_colour(int colour)
{
    Runtime& rt = Runtime::current();
    if (rt.pending_error)
        return;
    if (colour < 0 || colour > 15) {
        raise_error(kIllegalFunctionCall);
        return;
    }
    rt.text_colour = colour;
}

void locate(int row, int column)
{
    Runtime& rt = Runtime::current();
    if (rt.pending_error)
        return;
    if (row < 1 || row > rt.page.text_rows() || column < 1 || column > kTextColumns) {
        raise_error(kIllegalFunctionCall);
        return;
    }
    rt.cursor_row = row;
    rt.cursor_col = column;
    rt.column80_hold = false;
}

int cursor_row()
{
    Runtime& rt = Runtime::current();
    return rt.pending_error ? 0 : rt.cursor_row;
}

int cursor_column()
{
    Runtime& rt = Runtime::current();
    return rt.pending_error ? 0 : rt.cursor_col;
}

void print_item(std::string_view text)
{
    Runtime& rt = Runtime::current();
    if (rt.pending_error || text.empty())
        return;
    Output out(rt);
    out.release_hold();
    // Fit rule, on the item's bytes as they stand (control bytes count).
    if (rt.cursor_col != 1 && rt.cursor_col + int(text.size()) - 1 > kTextColumns)
        out.new_line();
    for (char c : text)
        out.put_byte(uint8_t(c));
}

void print_number(double value)
{
    if (Runtime::current().pending_error)
        return;
    print_item(str(value) + ' ');
}

void print_next_zone()
{
    Runtime& rt = Runtime::current();
    if (rt.pending_error)
        return;
    Output out(rt);
    if (rt.column80_hold) {
        out.new_line();
        return;
    }
    out.put_char(' ');
    while (!rt.column80_hold && rt.cursor_col < kTextColumns && !is_zone_start(rt.cursor_col))
        out.put_char(' ');
}

void print_end_line()
{
    Runtime& rt = Runtime::current();
    if (rt.pending_error)
        return;
    Output out(rt);
    out.new_line();
}

} // namespace screen
