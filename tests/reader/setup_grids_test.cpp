// The set-up digit grids: square parity and the starting position.
#include "screen/testing/headless.h"
#include "reader/reader.h"
#include "tests/reader/starting_position.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the two 8 by 8 digit grids, the square parities at columns 20 to 27 and the board's
// pieces at columns 40 to 47, by reading the headless text page back. Each test fills the shared
// reader variables, calls a show function and compares digits, colours and cursor. Both grids use
// rows 5 to 12, with the highest first index on top.
class SetupGridsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        h.bind_to_this_thread();
        screen::select_mode_640x480();
        create_reader_variables();
    }
    screen::Headless h;
};

TEST_F(SetupGridsTest, ParityIsZeroAtTheCornerAndAlternates)
{
    // The test zeroes this element itself, so the check of (8, 8) below relies on this line and
    // not on init_square_parity alone.
    square_parity(8, 8) = 0;
    init_square_parity();
    // Runs one past the board on both axes: (7, 0) must give 1, but (8, 1) must stay 0 although
    // its sum is odd.
    for (int i = 0; i <= 8; ++i)
        for (int j = 0; j <= 8; ++j)
            EXPECT_EQ(square_parity(i, j), (i < 8 && j < 8) ? (i + j) % 2 : 0) << "element (" << i << ", " << j << ")";
}

TEST_F(SetupGridsTest, ParityGridInTheTextColourInForce)
{
    init_square_parity();
    show_parity_grid();
    struct Row {
        int row;
        const char* digits;
    };
    const Row rows[] = {
        { 5, "10101010" }, { 6, "01010101" },  { 7, "10101010" },  { 8, "01010101" },
        { 9, "10101010" }, { 10, "01010101" }, { 11, "10101010" }, { 12, "01010101" },
    };
    for (const auto& r : rows) {
        EXPECT_EQ(h.text(r.row, 19, 10), std::string(" ") + r.digits + " ") << "row " << r.row;
        for (int col = 20; col <= 27; ++col)
            EXPECT_EQ(h.text_colour_at(r.row, col), 15) << "row " << r.row << ", column " << col;
    }
    EXPECT_EQ(h.row_text(4), std::string(80, ' '));
    EXPECT_EQ(h.row_text(13), std::string(80, ' '));
    EXPECT_EQ(h.runtime().cursor.colour, 15);
    EXPECT_EQ(screen::cursor_row(), 6) << "after the line end of the top-right cell";
    EXPECT_EQ(screen::cursor_column(), 1);
}

TEST_F(SetupGridsTest, BoardGridShowsBlackWithoutMinusInColourOne)
{
    place_starting_position();
    show_board_grid();
    struct Row {
        int row;
        const char* digits;
        int colour;
    };
    // Screen row r shows board row 12 - r, so row 5 holds board row 7, the negative pieces.
    const Row rows[] = {
        { 5, "23456432", 1 }, { 6, "11111111", 1 },  { 7, "00000000", 7 },  { 8, "00000000", 7 },
        { 9, "00000000", 7 }, { 10, "00000000", 7 }, { 11, "11111111", 7 }, { 12, "23456432", 7 },
    };
    for (const auto& r : rows) {
        // Ten columns take in a blank on each side, so a minus sign before the first digit would
        // show.
        EXPECT_EQ(h.text(r.row, 39, 10), std::string(" ") + r.digits + " ") << "row " << r.row;
        for (int col = 40; col <= 47; ++col)
            EXPECT_EQ(h.text_colour_at(r.row, col), r.colour) << "row " << r.row << ", column " << col;
    }
    EXPECT_EQ(h.runtime().cursor.colour, 7);
}

TEST_F(SetupGridsTest, BothGridsSideBySideThenLaterTextInGrey)
{
    init_square_parity();
    show_parity_grid();
    place_starting_position();
    show_board_grid();
    // 28 columns are 8 digits, 12 blanks and 8 digits.
    EXPECT_EQ(h.text(12, 20, 28), "01010101            23456432");
    EXPECT_EQ(h.text(5, 20, 28), "10101010            23456432");
    EXPECT_EQ(h.text_colour_at(12, 20), 15);
    EXPECT_EQ(h.text_colour_at(12, 40), 7);
    EXPECT_EQ(h.text_colour_at(5, 40), 1);
    screen::locate(20, 1);
    screen::print_item("X");
    EXPECT_EQ(h.text_colour_at(20, 1), 7);
}

} // namespace
