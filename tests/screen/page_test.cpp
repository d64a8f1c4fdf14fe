// The page, its scrolling ring, the display mode, clearing and the palette.
#include "screen/testing/headless.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

using namespace screen;

namespace {

// Checks the page of pixels and the display around it. The Page tests make every change twice, on
// a Page and on a plain vector of rows or by known row numbers, and then compare pixels. The
// DisplayTest cases bind a Headless runtime to the thread, so that free functions such as
// select_mode_640x480 and set_palette_entry act on it, and then read its page, cursor, palette and
// version back. The palette error test makes a new runtime for each case, because an error stays
// pending.
uint8_t row_pattern(int x, int y) { return uint8_t((x + 3 * y) % 16); }

// A plain model of the page: rows 1..(rows-1) move up, the bottom text row
// stays, the row that comes free is colour 0.
void scroll_model(std::vector<std::vector<uint8_t>>& rows)
{
    // The rows that scroll: on a 480-row page 480 - 16 = 464, with the last 16 left out as the
    // bottom text row.
    const size_t ring = rows.size() - kCellHeight;
    rows.erase(rows.begin(), rows.begin() + kCellHeight);
    // After the erase the bottom text row has slid up to index 448 of a 480-row page. Inserting
    // the blank rows in front of it pushes it back to 464, so it ends where it began.
    rows.insert(rows.begin() + long(ring - kCellHeight), kCellHeight, std::vector<uint8_t>(kPageWidth, 0));
}

TEST(PageTest, ScrollMovesTheRowsAboveTheBottomTextRowAndClearsTheLastOfThem)
{
    // The two heights give rings of 29 and 24 text rows, so the 40 scrolls below wrap both.
    for (int height : { 480, 400 }) {
        Page page;
        page.set_size(height);
        std::vector<std::vector<uint8_t>> model(static_cast<size_t>(height), std::vector<uint8_t>(kPageWidth));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < kPageWidth; ++x)
                page.set(x, y, model[size_t(y)][size_t(x)] = row_pattern(x, y));
        // More scrolls than the ring has text rows, so it wraps; new text is
        // written into the freed row after each scroll.
        for (int s = 0; s < 40; ++s) {
            page.scroll_up();
            scroll_model(model);
            // The last text row of the ring, just above the fixed bottom one: 448 to 463 on a
            // 480-row page. For s = 17 the pixel is (17, 449) in colour 1, so each scroll marks a
            // different column.
            const int y = height - 2 * kCellHeight + s % kCellHeight;
            page.set(s, y, uint8_t(s % 16));
            model[size_t(y)][size_t(s)] = uint8_t(s % 16);
        }
        std::vector<uint8_t> copy;
        // The copy must come out in page order from the top, wherever the ring starts after 40
        // scrolls.
        page.copy_to(copy);
        ASSERT_EQ(copy.size(), size_t(kPageWidth * height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < kPageWidth; ++x)
                ASSERT_EQ(copy[size_t(y * kPageWidth + x)], model[size_t(y)][size_t(x)])
                    << "page " << height << " high, pixel (" << x << ", " << y << ")";
    }
}

TEST(PageTest, OneScrollOfTheFullPageMovesRows16To463OntoRows0To447)
{
    Page page;
    page.set_size(480);
    // Tags each row in its first pixel. The tag fits a byte, and rows 16 apart never share one:
    // row 0 gets 0, row 16 gets 16, row 300 gets 49.
    for (int y = 0; y < 480; ++y)
        page.row(y)[0] = uint8_t(y % 251);
    page.scroll_up();
    for (int y = 0; y < 448; ++y)
        ASSERT_EQ(page.get(0, y), (y + 16) % 251) << y;
    // These rows were tagged 197 to 212, so a 0 here can only come from the clearing.
    for (int y = 448; y < 464; ++y)
        ASSERT_EQ(page.get(0, y), 0) << y;
    for (int y = 464; y < 480; ++y)
        ASSERT_EQ(page.get(0, y), y % 251) << y;
}

// A scroll or a clear blanks only the cells a row has been inked in; any
// mix of cell writes, pixel writes, scrolls and clears must still give the
// page a plain full-buffer model gives.
TEST(PageTest, ScrollsAndClearsBlankEverythingInkedHoweverItWasWritten)
{
    // The fixed seed gives the same steps on every run, so a step number in a failure message can
    // be reached again.
    std::mt19937 random(12345);
    // Gives 0 to n - 1; n must be above zero.
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    for (int height : { 480, 400 }) {
        Page page;
        page.set_size(height);
        std::vector<std::vector<uint8_t>> model(size_t(height), std::vector<uint8_t>(kPageWidth, 0));
        const int rows = height / kCellHeight;
        for (int step = 0; step < 600; ++step) {
            // Of ten values, five write a cell, two a pixel, two scroll and one clears, so ink
            // builds up between clears.
            const int what = pick(10);
            if (what < 5) { // a cell, as text output writes it
                const int row = 1 + pick(rows), column = 1 + pick(kTextColumns);
                // Points at the cell's top left pixel. The cell's 16 pixel rows lie kPageWidth
                // apart in memory, even when the ring has turned.
                uint8_t* p = page.cell(row, column);
                for (int y = 0; y < kCellHeight; ++y)
                    for (int x = 0; x < kCellWidth; ++x) {
                        // Never 0, so ink that a scroll or clear leaves behind cannot pass for a
                        // blank pixel.
                        const uint8_t c = uint8_t(1 + pick(15));
                        p[y * kPageWidth + x] = c;
                        model[size_t((row - 1) * kCellHeight + y)][size_t((column - 1) * kCellWidth + x)] = c;
                    }
            } else if (what < 7) { // a pixel, as graphics write it
                const int x = pick(kPageWidth), y = pick(height);
                page.set(x, y, model[size_t(y)][size_t(x)] = uint8_t(1 + pick(15)));
            } else if (what < 9) {
                // One scroll in four takes a count of up to twice the text rows, 60 on the 480-row
                // page. A count of 29 or more there must blank the whole ring and still leave the
                // bottom row alone.
                const int count = pick(4) == 0 ? 1 + pick(2 * rows) : 1;
                if (count == 1)
                    page.scroll_up();
                else
                    page.scroll_up(count);
                for (int s = 0; s < std::min(count, 2 * rows); ++s)
                    scroll_model(model);
            } else {
                // A clear in another colour leaves every pixel of the page inked, so the next
                // scroll has to blank whole rows and not just the cells written since.
                const uint8_t c = pick(3) == 0 ? uint8_t(pick(16)) : 0;
                page.fill(c);
                for (auto& row : model)
                    std::fill(row.begin(), row.end(), c);
            }
            // Comparing after each step makes a failure name the first step that went wrong.
            for (int y = 0; y < height; ++y)
                ASSERT_TRUE(std::equal(model[size_t(y)].begin(), model[size_t(y)].end(), std::as_const(page).row(y)))
                    << "page " << height << " high, step " << step << ", pixel row " << y;
        }
    }
}

TEST(PageTest, DefaultPaletteIsTheSixteenVgaColoursShownAtFourTimesPlusASixteenth)
{
    // clang-format off
    const Rgb6 vga[16] = {
        { 0, 0, 0 }, { 0, 0, 42 }, { 0, 42, 0 }, { 0, 42, 42 }, { 42, 0, 0 }, { 42, 0, 42 },
        { 42, 21, 0 }, { 42, 42, 42 }, { 21, 21, 21 }, { 21, 21, 63 }, { 21, 63, 21 },
        { 21, 63, 63 }, { 63, 21, 21 }, { 63, 21, 63 }, { 63, 63, 21 }, { 63, 63, 63 },
    };
    // clang-format on
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(kDefaultPalette[size_t(i)].r, vga[i].r) << i;
        EXPECT_EQ(kDefaultPalette[size_t(i)].g, vga[i].g) << i;
        EXPECT_EQ(kDefaultPalette[size_t(i)].b, vga[i].b) << i;
    }
    // Both terms are whole numbers: 15 gives 60 + 0, 16 gives 64 + 1, and 63 gives 252 + 3 = 255,
    // the full byte.
    const std::pair<int, int> shown[] = { { 0, 0 },    { 5, 20 },   { 15, 60 },  { 16, 65 }, { 21, 85 },
                                          { 30, 121 }, { 33, 134 }, { 42, 170 }, { 63, 255 } };
    for (auto [v, s] : shown)
        EXPECT_EQ(shown_component(uint8_t(v)), s) << v;
}

// The framework builds a new fixture for each test, so h starts with the start-up page, cursor and
// palette every time.
class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override { h.bind_to_this_thread(); }
    Runtime& rt() { return h.runtime(); }
    Headless h;
};

TEST_F(DisplayTest, SelectingTheModeGivesAClearedPage480HighCursorAtHomeColour15AndDefaultPalette)
{
    EXPECT_EQ(rt().display.page().height(), 400); // the start-up text page
    // Everything the mode select resets is first moved off its reset value, so the checks below
    // cannot pass on what was there before.
    rt().display.edit().page().fill(9);
    rt().display.edit().palette()[3] = { 1, 2, 3 };
    rt().cursor.row = 7;
    rt().cursor.column = 80;
    rt().cursor.column80_hold = true;
    rt().cursor.colour = 4;
    // Taken after the edits above, so only the mode select can account for a higher version.
    const uint64_t version = rt().display.version();

    select_mode_640x480();
    EXPECT_EQ(rt().display.page().height(), 480);
    EXPECT_EQ(rt().display.page().text_rows(), 30);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            ASSERT_EQ(h.pixel(x, y), 0) << x << "," << y;
    EXPECT_EQ(rt().cursor.row, 1);
    EXPECT_EQ(rt().cursor.column, 1);
    EXPECT_FALSE(rt().cursor.column80_hold);
    EXPECT_EQ(rt().cursor.colour, 15);
    EXPECT_EQ(rt().display.palette()[3].r, 0);
    EXPECT_EQ(rt().display.palette()[3].b, 42);
    EXPECT_GT(rt().display.version(), version);
}

TEST_F(DisplayTest, ClearScreenFillsTheWholePageWithZeroAndHomesTheCursorKeepingColourAndPalette)
{
    select_mode_640x480();
    rt().display.edit().page().fill(5);
    // Packed 42 is red 42 alone. Entry 2 has red 0 by default, so finding 42 after the clear
    // proves the palette was kept.
    set_palette_entry(2, 42);
    rt().cursor.row = 30;
    rt().cursor.column = 80;
    rt().cursor.column80_hold = true;
    rt().cursor.colour = 7;
    clear_screen();
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            ASSERT_EQ(h.pixel(x, y), 0) << x << "," << y;
    EXPECT_EQ(rt().cursor.row, 1);
    EXPECT_EQ(rt().cursor.column, 1);
    EXPECT_FALSE(rt().cursor.column80_hold);
    EXPECT_EQ(rt().cursor.colour, 7);
    EXPECT_EQ(rt().display.palette()[2].r, 42);
}

TEST_F(DisplayTest, PaletteEntryTakesBlueGreenRedPackedAndRestoreBringsTheDefaultBack)
{
    // Red is the lowest byte, then green, then blue: 328975 = 5 * 65536 + 5 * 256 + 15, which
    // gives red 15, green 5 and blue 5.
    struct Case {
        int index;
        int32_t packed;
        Rgb6 rgb;
    };
    // clang-format off
    const Case cases[] = {
        { 0, 328975, { 15, 5, 5 } },
        { 5, 2169374, { 30, 26, 33 } },
        { 13, 0, { 0, 0, 0 } },
        { 15, 4133951, { 63, 20, 63 } },
        { 3, 4144959, { 63, 63, 63 } },
    };
    // clang-format on
    for (const Case& c : cases) {
        const uint64_t version = rt().display.version();
        set_palette_entry(c.index, c.packed);
        const Rgb6 got = rt().display.palette()[size_t(c.index)];
        EXPECT_EQ(got.r, c.rgb.r) << c.packed;
        EXPECT_EQ(got.g, c.rgb.g) << c.packed;
        EXPECT_EQ(got.b, c.rgb.b) << c.packed;
        EXPECT_GT(rt().display.version(), version) << "the shown picture must follow";
    }
    EXPECT_FALSE(error_pending());
    restore_default_palette();
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(rt().display.palette()[size_t(i)].r, kDefaultPalette[size_t(i)].r) << i;
        EXPECT_EQ(rt().display.palette()[size_t(i)].g, kDefaultPalette[size_t(i)].g) << i;
        EXPECT_EQ(rt().display.palette()[size_t(i)].b, kDefaultPalette[size_t(i)].b) << i;
    }
}

TEST(PaletteErrorTest, AnIndexOutside0To15OrAComponentAbove63RaisesError5AndChangesNothing)
{
    // The cases put 64 in red, green and blue in turn, then in red with the others at their
    // highest valid value. 1 << 30 puts 16384 in the blue part, so the bits above its byte count
    // too.
    struct Case {
        int index;
        int32_t packed;
    };
    // clang-format off
    const Case cases[] = {
        { 16, 0 }, { -1, 0 }, { 0, -1 }, { 0, 64 }, { 0, 64 * 256 }, { 0, 64 * 65536 },
        { 0, 63 * 65536 + 63 * 256 + 64 }, { 0, 255 }, { 0, 1 << 30 },
    };
    // clang-format on
    for (const Case& c : cases) {
        Headless h;
        h.bind_to_this_thread();
        set_palette_entry(c.index, c.packed);
        EXPECT_EQ(h.pending_error(), 5) << c.index << " " << c.packed;
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(h.runtime().display.palette()[size_t(i)].b, kDefaultPalette[size_t(i)].b) << i;
    }
}

} // namespace
