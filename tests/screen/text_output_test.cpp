// Text output as tables: what is printed, which rows of text result, where
// the cursor ends. Text is read back from the pixels through the font.
#include "screen/core/text_output.h"
#include "screen/testing/headless.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

using namespace screen;

namespace {

// One output step: an item, a number item, a zone advance or a line end.
struct Step {
    enum Kind { Item, Number, Zone, End } kind;
    std::string text;
    double number = 0;
};

Step item(std::string text) { return { Step::Item, std::move(text) }; }
Step number(double n) { return { Step::Number, {}, n }; }
const Step zone { Step::Zone, {} };
const Step end { Step::End, {} };

void run(const std::vector<Step>& steps)
{
    for (const auto& s : steps) {
        switch (s.kind) {
        case Step::Item: print_item(s.text); break;
        case Step::Number: print_number(s.number); break;
        case Step::Zone: print_next_zone(); break;
        case Step::End: print_end_line(); break;
        }
    }
}

// `n` characters "abc...zABC..." so that misplaced runs show.
std::string letters(int n, char first = 'a')
{
    // letters(81) ends in 'c', since 80 % 26 is 2, so a test can tell the 81st character from the
    // first.
    std::string s;
    for (int i = 0; i < n; ++i)
        s += char(first + i % 26);
    return s;
}

struct Cell {
    int row, column;
};

class TextOutput : public ::testing::Test {
protected:
    // Tests with tables call this again before each case. They rely on it for a blank page, the
    // cursor at row 1, column 1, and text colour 7.
    void SetUp() override
    {
        h.bind_to_this_thread();
        select_mode_640x480();
        set_text_colour(7);
    }
    Runtime& rt() { return h.runtime(); }
    // Column 80 alone is ambiguous: the cursor may be waiting to write there, or the cell may just
    // have been filled. The hold flag tells the two apart, and it decides whether the next item
    // may still use the row.
    void expect_cursor(int row, int column, bool held, const std::string& where)
    {
        EXPECT_EQ(cursor_row(), row) << where;
        EXPECT_EQ(cursor_column(), column) << where;
        EXPECT_EQ(rt().cursor.column80_hold, held) << where;
    }
    // Fills text row `row` with '#' cells, leaving the cursor where it was.
    void fill_row(int row)
    {
        // The position is kept by hand because printing 80 cells leaves the cursor held in column
        // 80. That hold keeps row 29 from scrolling when it is filled, and the closing locate
        // drops it.
        const int r = rt().cursor.row, c = rt().cursor.column;
        locate(row, 1);
        print_item(std::string(80, '#'));
        locate(r, c);
    }
    Headless h;
};

// --- The status line ----------------------------------------------------------

struct StatusCase {
    int w;         // length of White's move text
    int move;      // move number
    int b;         // length of Black's move text
    Cell white_at; // ignored when w is 0
    Cell number_at;
    Cell black_at;
    int end_row; // cursor row after the line end (column 1)
};

std::string number_item(int n) { return ' ' + std::to_string(n) + ' '; }

// Zones start at columns 15, 29, 43 and 57. Take w = 13: White fills 30 to 42 and leaves the
// cursor at 43, so the advance goes on to 57. The number takes 57 to 59 and the next advance runs
// to 80, where one character of Black's move fits and two start row 2. With w = 52 White itself
// would end in column 81, so it begins on row 2.
TEST_F(TextOutput, StatusLineItemsLandWhereTheZonesPutThem)
{
    // clang-format off
    const StatusCase cases[] = {
        { 0, 1, 5, {}, { 1, 43 }, { 1, 57 }, 2 },
        { 5, 1, 5, { 1, 30 }, { 1, 43 }, { 1, 57 }, 2 },
        { 12, 12, 24, { 1, 30 }, { 1, 43 }, { 1, 57 }, 2 },     // Black ends in column 80
        { 12, 1, 25, { 1, 30 }, { 1, 43 }, { 2, 1 }, 3 },
        { 0, 3072, 5, {}, { 1, 43 }, { 1, 57 }, 2 },
        { 13, 1, 1, { 1, 30 }, { 1, 57 }, { 1, 80 }, 2 },
        { 13, 1, 2, { 1, 30 }, { 1, 57 }, { 2, 1 }, 3 },
        { 26, 7, 5, { 1, 30 }, { 1, 57 }, { 2, 1 }, 3 },
        { 27, 1, 5, { 1, 30 }, { 2, 1 }, { 2, 15 }, 3 },
        { 27, 1, 66, { 1, 30 }, { 2, 1 }, { 2, 15 }, 3 },
        { 27, 1, 67, { 1, 30 }, { 2, 1 }, { 3, 1 }, 4 },
        { 50, 1, 5, { 1, 30 }, { 2, 1 }, { 2, 15 }, 3 },
        { 51, 1, 5, { 1, 30 }, { 2, 1 }, { 2, 15 }, 3 },        // White ends in column 80
        { 52, 1, 5, { 2, 1 }, { 2, 57 }, { 3, 1 }, 4 },
    };
    // clang-format on
    for (const auto& c : cases) {
        SetUp();
        const std::string white = letters(c.w, 'a');
        const std::string black = letters(c.b, 'A');
        const std::string where = "w=" + std::to_string(c.w) + " move=" + std::to_string(c.move)
                                  + " b=" + std::to_string(c.b);
        locate(1, 30);
        run({ item(white), zone, number(c.move), zone, item(black), end });

        if (c.w > 0) {
            EXPECT_EQ(h.text(c.white_at.row, c.white_at.column, c.w), white) << where;
        }
        const std::string n = number_item(c.move);
        EXPECT_EQ(h.text(c.number_at.row, c.number_at.column, int(n.size())), n) << where;
        EXPECT_EQ(h.text(c.black_at.row, c.black_at.column, c.b), black) << where;
        expect_cursor(c.end_row, 1, false, where);
    }
}

TEST_F(TextOutput, StatusLineExampleFillsTheGapsWithSpacesAndLeavesTheRest)
{
    // The '#' cells show what was written: the zone advances overwrite 35 to 42 and 46 to 56 with
    // spaces, while 1 to 29 and 62 to 80 stay.
    fill_row(1);
    locate(1, 30);
    run({ item("E2-E4"), zone, number(1), zone, item("E7-E5"), end });
    EXPECT_EQ(h.row_text(1), std::string(29, '#') + "E2-E4" + std::string(8, ' ') + " 1 " + std::string(11, ' ')
                                 + "E7-E5" + std::string(19, '#'));
    expect_cursor(2, 1, false, "example");
}

TEST_F(TextOutput, ZoneSpacesRunThroughColumn79AfterAMidRowItem)
{
    // w = 13: the number lands at 57 and the spaces after it run through 79.
    fill_row(1);
    locate(1, 30);
    run({ item(letters(13)), zone, number(1), zone });
    EXPECT_EQ(h.text(1, 60, 21), std::string(20, ' ') + "#");
    expect_cursor(1, 80, false, "after the second zone");
}

// --- Zone advance -------------------------------------------------------------

struct ZoneCase {
    int from;  // cursor column before the advance
    int to;    // cursor column after it (on row 1)
    bool held; // the last space went into column 80
};

// From 57 on there is no further zone on the row, so the advance stops at column 80 without
// filling it. Started in column 80 it still writes one space, and this sets the hold.
TEST_F(TextOutput, ZoneAdvanceWritesSpacesUpToTheNextZoneOrTheRowEnd)
{
    // clang-format off
    const ZoneCase cases[] = {
        { 1, 15, false }, { 14, 15, false }, { 15, 29, false }, { 20, 29, false },
        { 29, 43, false }, { 42, 43, false }, { 43, 57, false }, { 56, 57, false },
        { 57, 80, false }, { 70, 80, false }, { 71, 80, false }, { 79, 80, false },
        { 80, 80, true },
    };
    // clang-format on
    for (const auto& c : cases) {
        SetUp();
        fill_row(1);
        locate(1, c.from);
        print_next_zone();
        // to - from would be 0 for the advance from column 80, though one space is written. From
        // 20 to 29 it is 9, leaving 19 '#' before and 52 after.
        const int spaces = c.held ? 1 : c.to - c.from;
        const std::string where = "from column " + std::to_string(c.from);
        EXPECT_EQ(h.row_text(1), std::string(c.from - 1, '#') + std::string(spaces, ' ')
                                     + std::string(80 - (c.from - 1) - spaces, '#'))
            << where;
        expect_cursor(1, c.to, c.held, where);
    }
}

TEST_F(TextOutput, ZoneAdvanceWithTheHoldOnlyStartsANewRow)
{
    // Row 2 is filled so that stray spaces would show: the advance is used up by leaving the held
    // row and does not go on to column 15.
    fill_row(2);
    print_item(std::string(80, 'x'));
    expect_cursor(1, 80, true, "80 characters");
    print_next_zone();
    expect_cursor(2, 1, false, "zone after the hold");
    EXPECT_EQ(h.row_text(2), std::string(80, '#'));
}

// --- Fit rule, long texts and the column-80 hold -------------------------------

struct FlowCase {
    const char* name;
    int start_column;
    std::vector<Step> steps;
    std::vector<std::pair<Cell, std::string>> expected; // text found at a cell
    Cell cursor;
    bool held;
};

// An item of n characters stays on the row if column + n - 1 is at most 80: six from column 75
// fit, seven move to row 2. A text longer than a row also leaves a started row first, then wraps,
// so 100 characters from column 40 end on row 3 with the cursor at 21. After a hold the row change
// waits for further output, and an empty item does not trigger it.
TEST_F(TextOutput, ItemsFitOrStartANewRowAndLongTextsWrap)
{
    // clang-format off
    const FlowCase cases[] = {
        { "80 characters hold the cursor in column 80", 1, { item(letters(80)) },
            { { { 1, 1 }, letters(80) } }, { 1, 80 }, true },
        { "the line end after a held cursor moves one row", 1, { item(letters(80)), end },
            { { { 1, 1 }, letters(80) }, { { 2, 1 }, std::string(80, ' ') } }, { 2, 1 }, false },
        { "81 characters continue at column 1", 1, { item(letters(81)) },
            { { { 1, 1 }, letters(80) }, { { 2, 1 }, "c " } }, { 2, 2 }, false },
        { "160 characters take two rows and hold", 1, { item(letters(160)), end },
            { { { 2, 1 }, letters(160).substr(80) } }, { 3, 1 }, false },
        { "an item after the hold starts the next row", 1, { item(letters(80)), item("XY") },
            { { { 2, 1 }, "XY" } }, { 2, 3 }, false },
        { "an item after the hold starts its new row before a line-end byte", 1,
            { item(letters(80)), item("\rc") }, { { { 3, 1 }, "c " } }, { 3, 2 }, false },
        { "an empty item keeps the hold", 1, { item(letters(80)), item("") },
            {}, { 1, 80 }, true },
        { "an empty item writes nothing", 10, { item("") }, {}, { 1, 10 }, false },
        { "an item that ends in column 80 fits", 75, { item("ABCDEF") },
            { { { 1, 75 }, "ABCDEF" } }, { 1, 80 }, true },
        { "an item one longer starts a new row", 75, { item("ABCDEFG") },
            { { { 1, 75 }, "      " }, { { 2, 1 }, "ABCDEFG" } }, { 2, 8 }, false },
        { "items follow each other directly", 1, { item("ab"), item("cd"), number(-5), item("x") },
            { { { 1, 1 }, "abcd-5 x" } }, { 1, 9 }, false },
        { "a long text from mid-row starts a new row first", 40, { item(letters(100)) },
            { { { 1, 40 }, " " }, { { 2, 1 }, letters(80) }, { { 3, 1 }, letters(100).substr(80) } },
            { 3, 21 }, false },
        { "a number that does not fit starts a new row", 78, { number(12) },
            { { { 2, 1 }, " 12 " } }, { 2, 5 }, false },
    };
    // clang-format on
    for (const auto& c : cases) {
        SetUp();
        locate(1, c.start_column);
        run(c.steps);
        for (const auto& [cell, text] : c.expected)
            EXPECT_EQ(h.text(cell.row, cell.column, int(text.size())), text)
                << c.name << " at row " << cell.row << ", column " << cell.column;
        expect_cursor(c.cursor.row, c.cursor.column, c.held, c.name);
    }
}

TEST_F(TextOutput, NumbersHaveALeadingSpaceWhenNotNegativeAndATrailingSpace)
{
    // clang-format off
    const std::pair<double, std::string> cases[] = {
        { 0, " 0 " }, { 5, " 5 " }, { 12, " 12 " }, { 3072, " 3072 " }, { -5, "-5 " },
        { -32768, "-32768 " }, { 65535, " 65535 " },
    };
    // clang-format on
    for (const auto& [value, text] : cases) {
        SetUp();
        print_number(value);
        // One cell past the number is read as well and must still be blank. A space written there
        // by mistake would look the same, so the cursor is checked too.
        EXPECT_EQ(h.text(1, 1, int(text.size()) + 1), text + " ") << value;
        expect_cursor(1, int(text.size()) + 1, false, text);
    }
}

// --- Scrolling ------------------------------------------------------------------

// A pattern in which every pixel row differs from its neighbours.
uint8_t pattern(int x, int y) { return uint8_t((x / 8 + y * 7 + y / 16) % 15 + 1); }

TEST_F(TextOutput, ALineEndBelowRow29ScrollsRows2To29UpAndKeepsRow30)
{
    for (int scrolls : { 1, 2, 7, 28, 29, 100 }) {
        SetUp();
        {
            // The pattern runs from 1 to 15 and so never equals the blank 0. The block closes this
            // edit before the line ends below are printed.
            auto edit = rt().display.edit();
            for (int y = 0; y < 480; ++y)
                for (int x = 0; x < 640; ++x)
                    edit.page().set(x, y, pattern(x, y));
        }
        // From row 29 the first line end already scrolls, so the number of line ends equals the
        // number of scrolls.
        locate(29, 5);
        for (int i = 0; i < scrolls; ++i)
            print_end_line();
        expect_cursor(29, 1, false, "after " + std::to_string(scrolls) + " scrolls");

        int wrong = 0;
        for (int y = 0; y < 480 && wrong < 5; ++y) {
            for (int x = 0; x < 640; ++x) {
                // Text rows are 16 pixels high, and row 30 begins at y = 464. After 2 scrolls y =
                // 0 shows the old y = 32, and y = 432 to 463 is blank. From 29 scrolls on, 16 * 29
                // = 464 leaves nothing of the old rows above the bottom one.
                int want;
                if (y >= 464)
                    want = pattern(x, y); // bottom row stays
                else if (y + 16 * scrolls < 464)
                    want = pattern(x, y + 16 * scrolls); // moved up
                else
                    want = 0; // scrolled in blank
                if (h.pixel(x, y) != want) {
                    ADD_FAILURE() << scrolls << " scrolls: pixel (" << x << "," << y << ") is " << h.pixel(x, y)
                                  << ", expected " << want;
                    ++wrong;
                    break;
                }
            }
        }
    }
}

TEST_F(TextOutput, ALineEndOnTheBottomRowScrollsAndLeavesTheCursorOnRow29)
{
    locate(29, 1);
    print_item("above");
    locate(30, 1);
    print_item("Press any key to continue");
    expect_cursor(30, 26, false, "bottom row");
    print_end_line();
    expect_cursor(29, 1, false, "line end on the bottom row");
    EXPECT_EQ(h.text(28, 1, 5), "above");
    EXPECT_EQ(h.text(30, 1, 25), "Press any key to continue");
}

TEST_F(TextOutput, TheStartUpPageScrollsAboveItsRow25)
{
    // No mode is chosen for this one, so it keeps its first page of 25 rows. Binding it makes the
    // print calls below act on fresh instead of h. The rules are the same with other numbers: row
    // 25 stays, a line end on row 24 scrolls, and row 26 is refused.
    Headless fresh;
    fresh.bind_to_this_thread();
    locate(25, 1);
    print_item("bottom");
    locate(24, 1);
    print_item("last");
    print_end_line();
    EXPECT_EQ(cursor_row(), 24);
    EXPECT_EQ(fresh.text(23, 1, 4), "last");
    EXPECT_EQ(fresh.text(24, 1, 4), "    ");
    EXPECT_EQ(fresh.text(25, 1, 6), "bottom");
    locate(26, 1);
    EXPECT_EQ(fresh.pending_error(), kIllegalFunctionCall);
}

// --- The score listing below the name prompt ------------------------------------

struct ListingCase {
    int lines;
    int first_row;  // row of the first line still on the page
    int first_line; // which line stands there
    int prompt_row; // 0: scrolled away
    int cursor_row;
};

std::string score_line(int i)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "L%04d E2-E4", i);
    return buffer;
}

TEST_F(TextOutput, ListingStandsBelowThePromptAndScrollsFromTheNinthLine)
{
    // clang-format off
    const ListingCase cases[] = {
        { 0, 21, 1, 20, 21 },
        { 5, 21, 1, 20, 26 },
        { 8, 21, 1, 20, 29 },
        { 9, 20, 1, 19, 29 },
        { 16, 13, 1, 12, 29 },
        { 23, 6, 1, 5, 29 },
        { 28, 1, 1, 0, 29 },
        { 40, 1, 13, 0, 29 },
    };
    // clang-format on
    const std::string prompt = "Enter file name: SCORE001";
    for (const auto& c : cases) {
        SetUp();
        const std::string where = std::to_string(c.lines) + " lines";
        // The empty board of the set-up, and the bottom row's text.
        for (int y = 100; y <= 228; ++y)
            for (int x = 100; x <= 228; ++x)
                rt().display.edit().page().set(x, y, 4);
        locate(30, 1);
        print_item("row 30");
        locate(20, 1);
        print_item(prompt);
        print_end_line();
        for (int i = 1; i <= c.lines; ++i) {
            print_item(score_line(i));
            print_end_line();
        }

        const int scrolls = std::max(0, c.lines - 8);
        for (int row = 1; row <= 29; ++row) {
            const int line = c.first_line + row - c.first_row;
            std::string want(11, ' ');
            if (row >= c.first_row && line <= c.lines)
                want = score_line(line);
            else if (row == c.prompt_row)
                want = prompt.substr(0, 11);
            EXPECT_EQ(h.text(row, 1, 11), want) << where << ", row " << row;
        }
        EXPECT_EQ(h.text(30, 1, 6), "row 30") << where;
        expect_cursor(c.cursor_row, 1, false, where);
        // The board moved up with the text; column x = 200 holds no text.
        for (int y = 0; y < 464; ++y) {
            // The board rises 16 pixels a scroll: with 9 lines it covers y = 84 to 212, and with
            // 40 lines the range is negative and no board is expected. The prompt has 25
            // characters and ends at x = 199, so x = 200 is the first pixel column clear of it.
            const bool board = y >= 100 - 16 * scrolls && y <= 228 - 16 * scrolls;
            if (h.pixel(200, y) != (board ? 4 : 0)) {
                ADD_FAILURE() << where << ": pixel (200," << y << ") is " << h.pixel(200, y);
                break;
            }
        }
    }
}

TEST_F(TextOutput, ThreeThousandSeventyTwoLinesScroll3064Times)
{
    locate(21, 1);
    for (int i = 1; i <= 3072; ++i) {
        print_item(score_line(i));
        print_end_line();
    }
    for (int row = 1; row <= 28; ++row)
        EXPECT_EQ(h.text(row, 1, 11), score_line(3072 - 28 + row)) << "row " << row;
    EXPECT_EQ(h.row_text(29), std::string(80, ' '));
    expect_cursor(29, 1, false, "after the listing");
}

// --- Control bytes ----------------------------------------------------------------

struct ControlCase {
    const char* name;
    Cell start;
    std::string text;
    std::vector<std::pair<Cell, std::string>> expected;
    Cell cursor;
    bool held = false;
};

// Cells read back as '#' were not touched: a tab writes spaces over the cells it passes, while
// bytes 28 to 31 only move the cursor. Tab stops are 8 apart, at 9, 17 and so on; from 73 the tab
// fills the row and holds. Byte 13 after 80 characters of the same text moves one row, unlike in
// an item of its own, which has changed rows before it. Literals are split after \x1c because a
// following b would be read as a hex digit.
TEST_F(TextOutput, ControlBytesActInsteadOfBeingDrawn)
{
    // clang-format off
    const ControlCase cases[] = {
        { "7 pauses and draws nothing", { 1, 1 }, "ab\ac", { { { 1, 1 }, "abc#" } }, { 1, 4 } },
        { "9 moves to the next tab stop", { 1, 1 }, "a\tb\tc", { { { 1, 1 }, "a       b       c#" } }, { 1, 18 } },
        { "9 from a tab stop moves a whole stop", { 1, 9 }, "\tx", { { { 1, 9 }, "        x#" } }, { 1, 18 } },
        { "9 from column 73 runs to the row end", { 1, 73 }, "\t", { { { 1, 72 }, "#        " } }, { 1, 80 }, true },
        { "13 ends the line", { 1, 1 }, "ab\rc", { { { 1, 1 }, "ab#" }, { { 2, 1 }, "c#" } }, { 2, 2 } },
        { "10 ends the line", { 1, 1 }, "ab\nc", { { { 1, 1 }, "ab#" }, { { 2, 1 }, "c#" } }, { 2, 2 } },
        { "13 10 are two line ends", { 1, 1 }, "a\r\nb", { { { 3, 1 }, "b#" } }, { 3, 2 } },
        { "13 after column 80 moves one row", { 1, 1 }, letters(80) + "\rc", { { { 2, 1 }, "c#" } }, { 2, 2 } },
        { "11 homes the cursor", { 3, 5 }, "ab\vc", { { { 1, 1 }, "c#" }, { { 3, 5 }, "ab#" } }, { 1, 2 } },
        { "28 moves right", { 1, 1 }, "a\x1c" "b", { { { 1, 1 }, "a#b#" } }, { 1, 4 } },
        { "29 moves left", { 1, 1 }, "ab\x1d" "c", { { { 1, 1 }, "ac#" } }, { 1, 3 } },
        { "30 moves up", { 2, 1 }, "a\x1e" "b", { { { 1, 2 }, "b" }, { { 2, 1 }, "a#" } }, { 1, 3 } },
        { "31 moves down", { 1, 1 }, "a\x1f" "b", { { { 1, 1 }, "a#" }, { { 2, 2 }, "b" } }, { 2, 3 } },
        { "left and up stop at the edge", { 1, 1 }, "\x1d\x1e", {}, { 1, 1 } },
        { "right stops at column 80", { 1, 80 }, "\x1c", {}, { 1, 80 } },
        { "down stops at row 29", { 29, 3 }, "\x1f", {}, { 29, 3 } },
        { "other low bytes are drawn", { 1, 1 }, std::string("\x01\x02\x00\x1b", 4),
            { { { 1, 1 }, std::string("\x01\x02 \x1b#", 5) } }, { 1, 5 } },
    };
    // clang-format on
    for (const auto& c : cases) {
        SetUp();
        for (int row = 1; row <= 29; ++row)
            fill_row(row);
        locate(c.start.row, c.start.column);
        print_item(c.text);
        for (const auto& [cell, text] : c.expected)
            EXPECT_EQ(h.text(cell.row, cell.column, int(text.size())), text)
                << c.name << " at row " << cell.row << ", column " << cell.column;
        expect_cursor(c.cursor.row, c.cursor.column, c.held, c.name);
    }
}

TEST_F(TextOutput, Byte12ClearsThePage)
{
    fill_row(5);
    locate(10, 10);
    print_item("a\fb");
    for (int row = 1; row <= 30; ++row)
        EXPECT_EQ(h.row_text(row), row == 1 ? "b" + std::string(79, ' ') : std::string(80, ' '));
    expect_cursor(1, 2, false, "after the clear");
}

// --- Cell painting ------------------------------------------------------------------

TEST_F(TextOutput, EachCellIsPaintedWholeInTheTextColourOnColour0)
{
    // Colour 9 is neither the text colour nor the background, so an untouched pixel differs from a
    // painted one.
    rt().display.edit().page().fill(9);
    set_text_colour(4);
    locate(3, 5);
    print_item("A");
    // The window takes in the cell of row 3, column 5, at x 32 to 39 and y 32 to 47, and one cell
    // on each side, to catch painting that spills over.
    for (int y = 16; y < 64; ++y) {
        for (int x = 24; x < 48; ++x) {
            const bool in_cell = y >= 32 && y < 48 && x >= 32 && x < 40;
            int want = 9;
            // The top bit of a font byte is the leftmost pixel: x = 32 tests 0x80 and x = 39 tests
            // 0x01.
            if (in_cell)
                want = (kFont8x16['A'][y - 32] & (0x80 >> (x - 32))) ? 4 : 0;
            ASSERT_EQ(h.pixel(x, y), want) << "pixel (" << x << "," << y << ")";
        }
    }
    EXPECT_EQ(h.text_colour_at(3, 5), 4);
    // A space blanks its cell whole.
    locate(3, 5);
    print_item(" ");
    for (int y = 32; y < 48; ++y)
        for (int x = 32; x < 40; ++x)
            ASSERT_EQ(h.pixel(x, y), 0) << "pixel (" << x << "," << y << ")";
}

TEST_F(TextOutput, EveryByteReadsBackAsItselfExceptTheBlanks)
{
    // Row by row, 80 bytes at a time, skipping the control bytes that act.
    std::string drawn;
    // Ten bytes act and are left out, so 246 are drawn: three full rows and six cells of a fourth.
    for (int b = 0; b < 256; ++b)
        if (!(b == 7 || b == 9 || b == 10 || b == 11 || b == 12 || b == 13 || (b >= 28 && b <= 31)))
            drawn += char(b);
    print_item(drawn);
    std::string read;
    for (int i = 0; i < int(drawn.size()); ++i)
        read += h.text(1 + i / 80, 1 + i % 80, 1);
    std::string want = drawn;
    // Reading back goes by pixels, and the glyphs of bytes 0 and 255 are as blank as a space, so
    // they come back as spaces.
    for (char& c : want)
        if (c == '\0' || c == '\xff')
            c = ' ';
    EXPECT_EQ(read, want);
}

// --- Cursor placement and errors ------------------------------------------------------

TEST_F(TextOutput, LocateOutsideTheGridRaisesError5AndLeavesTheCursor)
{
    const Cell bad[] = { { 0, 1 }, { 31, 1 }, { 1, 0 }, { 1, 81 }, { -1, -1 } };
    for (const auto& cell : bad) {
        SetUp();
        locate(4, 7);
        locate(cell.row, cell.column);
        EXPECT_EQ(h.pending_error(), kIllegalFunctionCall) << cell.row << "," << cell.column;
        // Cleared first, because cursor_row gives 0 while an error is pending.
        h.clear_pending_error();
        expect_cursor(4, 7, false, "after a refused locate");
    }
    // The corner is reachable, and placing the cursor in column 80 does not set the hold; writing
    // there does.
    locate(30, 80);
    expect_cursor(30, 80, false, "the bottom-right cell");
}

TEST_F(TextOutput, WhileAnErrorIsPendingOutputDoesNothing)
{
    locate(2, 3);
    raise_error(kOverflow);
    print_item("abc");
    print_number(5);
    print_next_zone();
    print_end_line();
    // These calls are dropped, not kept for later: after the clear the cursor is still at row 2,
    // column 3, and the colour is 7.
    locate(5, 5);
    set_text_colour(1);
    EXPECT_EQ(cursor_row(), 0);
    h.clear_pending_error();
    expect_cursor(2, 3, false, "after the error");
    EXPECT_EQ(rt().cursor.colour, 7);
    EXPECT_EQ(h.row_text(2), std::string(80, ' '));
}

TEST_F(TextOutput, TextColourOutside0To15RaisesError5)
{
    set_text_colour(16);
    EXPECT_EQ(h.pending_error(), kIllegalFunctionCall);
    h.clear_pending_error();
    EXPECT_EQ(rt().cursor.colour, 7);
}

// --- Glyph by glyph and batched give the same result -------------------------

// A page whose every pixel row differs, so that a wrong scroll shows.
void fill_with_pattern(Page& page)
{
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            page.set(x, y, uint8_t((x / 3 + y * 7) % 16));
}

// `n` bytes of letters with `every`-th byte taken from `controls` in turn.
std::string sprinkled(size_t n, size_t every, std::string_view controls)
{
    // The first control goes to index every - 1: with every = 7 the places are 6, 13, 20. controls
    // must not be empty, since its size is the divisor.
    std::string s = letters(int(n));
    size_t k = 0;
    for (size_t i = every - 1; i < n; i += every)
        s[i] = controls[k++ % controls.size()];
    return s;
}

// Each text is printed twice from the same page and cursor, once along each path, and the two
// results are compared with one another. The placement rules themselves are checked by the tables
// above.
TEST_F(TextOutput, BatchedOutputGivesThePageCursorAndHoldOfGlyphByGlyph)
{
    struct Start {
        int row, column;
        bool hold;
    };
    // The edges of the placement rules: the corners, column 80 with and
    // without the hold, the last scrolling row and the bottom row.
    // clang-format off
    const Start starts[] = {
        { 1, 1, false }, { 1, 2, false }, { 1, 80, false }, { 1, 80, true },
        { 14, 40, false }, { 28, 80, true }, { 29, 1, false }, { 29, 79, false },
        { 29, 80, false }, { 29, 80, true }, { 30, 1, false }, { 30, 80, false },
        { 30, 80, true },
    };
    // clang-format on
    const std::string controls = "\t\n\r\x0b\x1c\x1d\x1e\x1f";
    // Lengths sit around one row (79, 80, 81) and far beyond a page: 80 * 29 * 3 + 17 fills the 29
    // scrolling rows three times and leaves 17 characters. The mixes put controls between short
    // and long runs of letters, with a clear in the middle or at the very end.
    const std::vector<std::string> texts = {
        "x",
        letters(79),
        letters(80),
        letters(81),
        letters(2400),
        letters(80 * 29 * 3 + 17),
        letters(100000),
        "ab\ncd\r\tef",
        std::string(40, '\n') + "tail",
        std::string(300, '\t'),
        sprinkled(5000, 7, controls),
        sprinkled(20000, 81, controls),
        sprinkled(9000, 13, "\x1e\x1e\x1e\x1d\n"),
        sprinkled(6000, 997, "\x0c") + "after the clear",
        sprinkled(3000, 50, "\a\x0c\x1f"),
        letters(4096 * 2 + 5) + "\x0c",
        std::string(5000, '\x1f') + letters(200),
    };
    for (const auto& start : starts) {
        for (size_t t = 0; t < texts.size(); ++t) {
            const std::string where = "text " + std::to_string(t) + " from row " + std::to_string(start.row)
                                      + ", column " + std::to_string(start.column) + (start.hold ? ", held" : "");
            std::vector<uint8_t> pages[2];
            int rows[2], columns[2];
            bool holds[2];
            const TextPath paths[] = { TextPath::Glyphs, TextPath::Batched };
            for (int p = 0; p < 2; ++p) {
                fill_with_pattern(rt().display.edit().page());
                // The fields are set directly because locate drops the hold, which four of the
                // starts need.
                rt().cursor.row = start.row;
                rt().cursor.column = start.column;
                rt().cursor.column80_hold = start.hold;
                print_item_along(texts[t], paths[p]);
                rt().display.page().copy_to(pages[p]);
                rows[p] = rt().cursor.row;
                columns[p] = rt().cursor.column;
                holds[p] = rt().cursor.column80_hold;
            }
            EXPECT_EQ(rows[1], rows[0]) << where;
            EXPECT_EQ(columns[1], columns[0]) << where;
            EXPECT_EQ(holds[1], holds[0]) << where;
            EXPECT_TRUE(pages[1] == pages[0]) << where;
        }
    }
}

TEST_F(TextOutput, ManyScrollsAtOnceEqualOneAfterTheOther)
{
    for (int64_t count : { 0, 1, 2, 28, 29, 30, 57, 1000001 }) {
        Page one_by_one, at_once;
        for (Page* page : { &one_by_one, &at_once }) {
            page->set_size(480);
            fill_with_pattern(*page);
        }
        // Once all 29 scrolling rows are blank, further scrolls change nothing, so the single
        // steps are capped: 1000001 takes 87 + 23 = 110, while 57 is done in full.
        for (int64_t i = 0; i < std::min<int64_t>(count, 29 * 3 + count % 29); ++i)
            one_by_one.scroll_up();
        at_once.scroll_up(count);
        std::vector<uint8_t> a, b;
        one_by_one.copy_to(a);
        at_once.copy_to(b);
        EXPECT_TRUE(a == b) << count << " scrolls";
    }
}

} // namespace

namespace {

// A long text answers a close or Pause while it is being written: Pause
// holds it part-way, with the page showing what is written so far.
struct LongText {
    // Static because entry is a plain function and can reach no test object, and atomic because
    // the test reads it while the program runs.
    static inline std::atomic<bool> written { false };
    static void entry()
    {
        // 500000 full rows, meant to be long enough that a Pause or close arrives during the
        // writing. The text is built before the first key wait, so the key starts the writing at
        // once.
        const std::string text(40'000'000, 'L');
        read_key();
        print_item(text);
        written = true;
        read_key();
    }
};

TEST(LongTextOutput, PauseHoldsItPartWayAndAKeyGoesOn)
{
    // Both tests share the flag, so each resets it before its program starts.
    LongText::written = false;
    Headless h(Program { LongText::entry, {} });
    h.start();
    ASSERT_TRUE(h.wait_for_key_wait());
    h.press("x");
    h.press_pause();
    ASSERT_TRUE(h.wait_for_key_wait()); // held by the pause
    // Without a hold the wait above would be met by the second read_key, with the flag already
    // set; false shows that the text is still unfinished.
    EXPECT_FALSE(LongText::written.load());
    h.press("y"); // ends the pause, not delivered
    ASSERT_TRUE(h.wait_for_key_wait());
    EXPECT_TRUE(LongText::written.load());
    h.close();
    EXPECT_EQ(h.wait_exit(), 0);
}

TEST(LongTextOutput, ACloseEndsItPartWay)
{
    LongText::written = false;
    Headless h(Program { LongText::entry, {} });
    h.start();
    ASSERT_TRUE(h.wait_for_key_wait());
    h.press("x");
    h.close();
    // The program must have ended before the flag is read; only then is false its final value.
    EXPECT_EQ(h.wait_exit(), 0);
    EXPECT_FALSE(LongText::written.load());
}

} // namespace
