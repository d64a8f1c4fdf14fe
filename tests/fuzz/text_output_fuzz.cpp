// Text output of arbitrary bytes, numbers, zone advances and line ends from
// arbitrary cursor positions and colours. The only error is 5 (a cursor or a
// colour out of range, which then changes nothing); the cursor always stays
// on the grid; a single character paints its whole cell; zone advances and
// line ends put the cursor where the placement rules say; the batched way of
// writing gives what glyph by glyph gives; the page stays a 640x480 page of
// indices 0 to 15.
#include "screen/core/text_output.h"
#include "tests/fuzz/fuzz_support.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <utility>

namespace {

constexpr int kRows = 30;
constexpr int kLastScrollingRow = 29;
constexpr int kColumns = 80;

bool is_control_byte(uint8_t c) { return c == 7 || (c >= 9 && c <= 13) || (c >= 28 && c <= 31); }

int row_after_line_end(int row) { return row < kLastScrollingRow ? row + 1 : kLastScrollingRow; }

struct Cursor {
    int row, col;
    bool hold;
};

Cursor cursor_of(screen::Runtime& rt) { return { rt.cursor.row, rt.cursor.column, rt.cursor.column80_hold }; }

void require_cursor(screen::Runtime& rt, Cursor want, const char* after)
{
    FUZZ_REQUIRE(rt.cursor.row == want.row && rt.cursor.column == want.col && rt.cursor.column80_hold == want.hold,
                 std::string("after ") + after + " the cursor is at " + std::to_string(rt.cursor.row) + ","
                     + std::to_string(rt.cursor.column) + (rt.cursor.column80_hold ? " held" : "") + ", expected "
                     + std::to_string(want.row) + "," + std::to_string(want.col) + (want.hold ? " held" : ""));
}

// The cell holds the glyph of `c` in `ink` and colour 0 around it.
void require_cell(screen::Runtime& rt, int row, int col, uint8_t c, int ink)
{
    for (int y = 0; y < screen::kCellHeight; ++y) {
        const uint8_t* p = rt.display.page().row((row - 1) * screen::kCellHeight + y) + (col - 1) * screen::kCellWidth;
        for (int x = 0; x < screen::kCellWidth; ++x) {
            const int want = (screen::kFont8x16[c][y] & (0x80 >> x)) ? ink : 0;
            FUZZ_REQUIRE(p[x] == want, "cell " + std::to_string(row) + "," + std::to_string(col) + " of byte "
                                           + std::to_string(c) + " is not painted whole");
        }
    }
}

// The two pages show the same pixels, row by row (each keeps its own ring).
bool same_pages(const screen::Page& a, const screen::Page& b)
{
    if (a.height() != b.height())
        return false;
    for (int y = 0; y < a.height(); ++y)
        if (!fuzz::same_bytes(a.row(y), b.row(y), a.width()))
            return false;
    return true;
}

int any_or_near(FuzzedDataProvider& in, int lo, int hi)
{
    if (in.ConsumeBool())
        return in.ConsumeIntegralInRange(lo - 1, hi + 1);
    return in.ConsumeIntegral<int>();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    fuzz::Session& session = fuzz::Session::fresh();
    session.host.answer = screen::BoxAnswer::Yes; // go on after each refusal
    screen::Runtime& rt = session.rt;
    screen::select_mode_640x480();

    bool compared_batched = false;
    try {
        for (int step = 0; step < 64 && in.remaining_bytes() > 0; ++step) {
            const Cursor before = cursor_of(rt);
            int expected_error = 0;
            switch (in.ConsumeIntegralInRange(0, 9)) {
            case 0: {
                const int row = any_or_near(in, 1, kRows), col = any_or_near(in, 1, kColumns);
                screen::locate(row, col);
                if (row >= 1 && row <= kRows && col >= 1 && col <= kColumns)
                    require_cursor(rt, { row, col, false }, "locate");
                else
                    expected_error = 5;
                break;
            }
            case 1: screen::print_item(in.ConsumeRandomLengthString(120)); break;
            case 2: {
                const uint8_t c = in.ConsumeIntegral<uint8_t>();
                screen::print_item(std::string(1, char(c)));
                if (!is_control_byte(c) && !before.hold) {
                    require_cell(rt, before.row, before.col, c, rt.cursor.colour);
                    require_cursor(
                        rt, { before.row, before.col == kColumns ? kColumns : before.col + 1, before.col == kColumns },
                        "one character");
                }
                break;
            }
            case 3: screen::print_number(double(in.ConsumeIntegral<int32_t>())); break;
            case 4: {
                screen::print_next_zone();
                if (before.hold) {
                    require_cursor(rt, { row_after_line_end(before.row), 1, false }, "a zone advance from the hold");
                } else if (before.col == kColumns) {
                    require_cursor(rt, { before.row, kColumns, true }, "a zone advance from column 80");
                } else {
                    int zone = kColumns;
                    for (int z : { 57, 43, 29, 15 })
                        if (z > before.col)
                            zone = z;
                    require_cursor(rt, { before.row, zone, false }, "a zone advance");
                }
                break;
            }
            case 5:
                screen::print_end_line();
                require_cursor(rt, { row_after_line_end(before.row), 1, false }, "a line end");
                break;
            case 6: {
                const int colour = any_or_near(in, 0, 15);
                const int old = rt.cursor.colour;
                screen::set_text_colour(colour);
                if (colour >= 0 && colour <= 15) {
                    FUZZ_REQUIRE(rt.cursor.colour == colour, "text colour not set");
                } else {
                    expected_error = 5;
                    FUZZ_REQUIRE(rt.cursor.colour == old, "text colour changed by a bad value");
                }
                break;
            }
            case 7: screen::print_item(in.ConsumeBytesAsString(in.ConsumeIntegralInRange<size_t>(0, 400))); break;
            case 8:
                screen::clear_screen();
                require_cursor(rt, { 1, 1, false }, "clearing");
                break;
            case 9: {
                // The batched way gives the page, cursor and hold of glyph by
                // glyph: compared once per input, since each comparison copies
                // the page; later batched texts are only written. Glyph by
                // glyph writes on a copy of the page, which then trades places
                // with the display's page, so that the batched way starts
                // from the page as it was.
                const std::string text = in.ConsumeRandomLengthString(400);
                if (compared_batched) {
                    screen::print_item_along(text, screen::TextPath::Batched);
                    break;
                }
                compared_batched = true;
                static screen::Page spare;
                spare = rt.display.page();
                screen::print_item_along(text, screen::TextPath::Glyphs);
                const Cursor by_glyphs = cursor_of(rt);
                std::swap(rt.display.edit().page(), spare); // the spare now holds glyph by glyph's page
                rt.cursor.row = before.row;
                rt.cursor.column = before.col;
                rt.cursor.column80_hold = before.hold;
                screen::print_item_along(text, screen::TextPath::Batched);
                require_cursor(rt, by_glyphs, "a batched text");
                FUZZ_REQUIRE(same_pages(rt.display.page(), spare), "the batched text left another page");
                break;
            }
            }
            const int raised = rt.errors.pending();
            FUZZ_REQUIRE(raised == expected_error,
                         "error " + std::to_string(raised) + ", expected " + std::to_string(expected_error));
            if (raised) {
                require_cursor(rt, before, "a refused operation");
                screen::stop_point();
                FUZZ_REQUIRE(session.host.boxes.size() == 1 && session.host.boxes[0] == raised,
                             "the error box did not show it");
                session.host.boxes.clear();
            }
            fuzz::require_cursor_on_grid(rt);
        }
    } catch (const screen::ProgramEnd&) {
        FUZZ_REQUIRE(false, "the program ended during text output");
    }
    fuzz::require_sound_page(rt);
    return 0;
}
