// The board and its pieces on the page.
#include "screen/testing/headless.h"
#include "reader/reader.h"
#include "tests/common/pixel_region.h"
#include "tests/reader/sheet_picture.h"
#include "tests/reader/starting_position.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using pixel_region::frame_matches;
using pixel_region::region_is;
using pixel_region::region_matches;

// Colour indexes of the light squares, the dark squares and the grey strips along the right and
// bottom edges of the board.
constexpr int kLight = 14;
constexpr int kDark = 9;
constexpr int kGrey = 7;

int square_left(int file_index) { return 100 + 16 * file_index; }
// The screen's y grows downwards while ranks grow upwards, hence the 7 minus: rank index 7 is at y
// = 100 and rank index 0 at y = 212.
int square_top(int rank_index) { return 100 + 16 * (7 - rank_index); }
// An odd sum is a light square: h1 is 0 + 7 = 7 and light, a1 is 0 and dark.
int square_colour(int rank_index, int file_index) { return (rank_index + file_index) % 2 == 1 ? kLight : kDark; }

// Sheet column of a piece kind: rook, knight, bishop, queen, king, pawn.
int sheet_cell(int piece_code)
{
    // Indexed by the piece code without its sign: a king, 6, is in column 4 and so starts at x =
    // 64 of the sheet. An empty square gives -1, which is no column, so callers must sort out code
    // 0 first.
    const int cells[7] = { -1, 5, 0, 1, 2, 3, 4 };
    return cells[piece_code < 0 ? -piece_code : piece_code];
}
int picture(int piece_code, int px, int py)
{
    // Black's pictures fill the top row of the sheet, y = 0 to 15, and White's the row below, y =
    // 16 to 31.
    return sheet_picture::at(16 * sheet_cell(piece_code) + px, (piece_code < 0 ? 0 : 16) + py);
}

// What the bare board shows at (x, y) inside the grey block.
int bare_board(int x, int y)
{
    // Eight squares of 16 pixels from 100 end at 227, so column 228 and row 228 are the grey
    // strips. The division below holds only for x and y from 100 up.
    if (x > 227 || y > 227)
        return kGrey;
    return square_colour(7 - (y - 100) / 16, (x - 100) / 16);
}

// The bare board inside the block, the garbage fixture around it.
int bare_board_on_garbage(int x, int y)
{
    const bool in_block = x >= 100 && x <= 228 && y >= 100 && y <= 228;
    return in_block ? bare_board(x, y) : pixel_region::garbage(x, y);
}

// Each test starts from the same page: images and tiles captured, an empty board array and garbage
// from 80 to 250, so both missing and surplus drawing show up against the expected pixels.
class DrawingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        h.bind_to_this_thread();
        screen::select_mode_640x480();
        create_reader_variables();
        prepare_images();
        make_square_tiles();
        // This has to come last, because preparing the images and the tiles clears the whole page.
        pixel_region::fill_garbage(h, 80, 80, 250, 250);
    }
    void redraw()
    {
        // The pieces are combined with the pixels already on the page, so the squares must be
        // redrawn first; this also wipes pieces from an earlier drawing.
        draw_board();
        draw_pieces();
    }
    // The block as the board array says, with `shown` giving each piece's pixels.
    pixel_region::Expected position(int (*shown)(int code, int square, int px, int py))
    {
        // The function pointer is captured by value because the result outlives this call. The
        // board array is read only when a pixel is compared, so the board must not change between
        // redraw and comparison.
        return [shown](int x, int y) {
            if (x > 227 || y > 227)
                return kGrey;
            const int file_index = (x - 100) / 16;
            const int rank_index = 7 - (y - 100) / 16;
            const int code = board(rank_index, file_index);
            const int square = square_colour(rank_index, file_index);
            if (code == 0)
                return square;
            return shown(code, square, (x - 100) % 16, (y - 100) % 16);
        };
    }
    // A piece that fits its mask: the square where the picture is 0.
    static int fitted(int code, int square, int px, int py)
    {
        // Picture value 0 means transparent here, which is true only for pieces whose outline
        // agrees with their mask.
        const int p = picture(code, px, py);
        return p != 0 ? p : square;
    }

    // The sprite sheet is handed over as the program's data, which the image preparation in SetUp
    // reads.
    screen::Headless h { screen::Program { nullptr, sprite_sheet_data } };
};

TEST_F(DrawingTest, BoardOverGarbage)
{
    draw_board();
    EXPECT_TRUE(region_matches(h, 100, 100, 228, 228, bare_board));
    EXPECT_TRUE(frame_matches(h, 100, 100, 228, 228, pixel_region::garbage))
        << "x = 99, y = 99, x = 229 and y = 229 are untouched";
    struct Square {
        const char* name;
        int x, y, colour;
    };
    const Square squares[] = {
        { "a8", 100, 100, kLight }, { "b8", 116, 100, kDark }, { "a1", 100, 212, kDark },
        { "h1", 212, 212, kLight }, { "h8", 212, 100, kDark },
    };
    for (const auto& s : squares)
        EXPECT_TRUE(region_is(h, s.x, s.y, s.x + 15, s.y + 15, s.colour)) << s.name;
    EXPECT_TRUE(region_is(h, 228, 100, 228, 228, kGrey)) << "right strip";
    EXPECT_TRUE(region_is(h, 100, 228, 228, 228, kGrey)) << "bottom strip";
}

TEST_F(DrawingTest, BoardTwiceIsTheSameAsOnce)
{
    // The second drawing lands on squares instead of garbage; tiles that were combined with the
    // page rather than replacing it would change colour here.
    draw_board();
    draw_board();
    EXPECT_TRUE(region_matches(h, 100, 100, 228, 228, bare_board));
    EXPECT_TRUE(frame_matches(h, 100, 100, 228, 228, pixel_region::garbage));
}

TEST_F(DrawingTest, EmptyBoardLeavesTheBareBoard)
{
    redraw();
    EXPECT_TRUE(region_matches(h, 100, 100, 228, 228, bare_board));
}

TEST_F(DrawingTest, SquareToScreen)
{
    struct Case {
        int16_t rank, file, code, y, x, offset;
    };
    // The offset is 67 times the sheet column and ignores the sign of the code. For { 3, 4, 3 }: y
    // = 100 + 16 * (7 - 3) = 164, x = 100 + 16 * 4 = 164, and a knight in column 1 gives 67.
    const Case cases[] = {
        { 0, 0, 2, 212, 100, 0 },  { 7, 0, -2, 100, 100, 0 },   { 0, 7, 1, 212, 212, 335 }, { 7, 7, -1, 100, 212, 335 },
        { 3, 4, 3, 164, 164, 67 }, { 4, 2, -4, 148, 132, 134 }, { 6, 5, 5, 116, 180, 201 }, { 1, 6, -6, 196, 196, 268 },
    };
    for (auto c : cases) {
        // No expected value is -1, so an output that is never assigned fails the comparison.
        int16_t y = -1, x = -1, offset = -1;
        square_to_screen(c.rank, c.file, y, x, offset, c.code);
        EXPECT_EQ(std::make_tuple(y, x, offset), std::make_tuple(c.y, c.x, c.offset))
            << "rank index " << c.rank << ", file index " << c.file << ", code " << c.code;
    }
}

// Every Black piece, and White's rook, knight, queen and pawn, on a light
// and on a dark square: the square's colour wherever the picture is 0.
TEST_F(DrawingTest, FittingPiecesOnLightAndDarkSquares)
{
    // White's bishop, 4, and king, 6, are left out: their pictures do not match the mask and have
    // their own test.
    const int codes[] = { -1, -2, -3, -4, -5, -6, 1, 2, 3, 5 };
    // These are a8, a1, e4 and e5: light, dark, light, dark.
    const std::pair<int, int> squares[] = { { 7, 0 }, { 0, 0 }, { 3, 4 }, { 4, 4 } };
    for (int code : codes) {
        for (auto [rank_index, file_index] : squares) {
            board.clear();
            board(rank_index, file_index) = int16_t(code);
            redraw();
            ASSERT_TRUE(region_matches(h, 100, 100, 228, 228, position(fitted)))
                << "piece " << code << " on rank index " << rank_index << ", file index " << file_index;
        }
    }
}

TEST_F(DrawingTest, WhiteBishopAndKingShowTheirStrayPixels)
{
    using Pixels = std::vector<std::pair<int, int>>;
    // The mask comes from Black's picture, so White's can miss it both ways. A stray pixel is
    // outline where the mask keeps the square; an uncovered one is a place where the mask removes
    // the square but White's picture has nothing to put there, which leaves 0.
    struct Case {
        int code;
        Pixels stray;
        Pixels uncovered;
    };
    // Pixel lists laid out by hand.
    // clang-format off
    const Case cases[] = {
        { kBishop,
          { { 4, 1 }, { 8, 1 }, { 4, 2 }, { 8, 2 }, { 3, 3 }, { 3, 4 }, { 2, 5 }, { 2, 6 },
            { 2, 7 }, { 2, 8 }, { 2, 9 }, { 2, 10 }, { 3, 11 }, { 3, 12 }, { 4, 13 } },
          { { 7, 1 }, { 11, 1 }, { 7, 2 }, { 11, 2 }, { 12, 3 }, { 12, 4 }, { 13, 5 }, { 13, 6 },
            { 13, 7 }, { 13, 8 }, { 13, 9 }, { 13, 10 }, { 12, 11 }, { 12, 12 }, { 11, 13 },
            { 14, 14 } } },
        { kKing, { { 5, 2 }, { 12, 2 } }, {} },
    };
    // clang-format on
    // On a light square an outline pixel outside the mask shows 14 OR 13,
    // on a dark one 9 OR 13.
    const struct {
        // In bits, 14 OR 13 is 1110 | 1101 = 1111, or 15, and 9 OR 13 is 1001 | 1101 = 1101, or
        // 13. On a dark square the stray pixels therefore look like ordinary outline.
        int rank_index, file_index, stray_colour;
    } squares[] = {
        { 7, 0, 15 },
        { 0, 0, 13 },
    };
    for (const auto& c : cases) {
        for (const auto& s : squares) {
            board.clear();
            board(s.rank_index, s.file_index) = int16_t(c.code);
            redraw();
            const int left = square_left(s.file_index);
            const int top = square_top(s.rank_index);
            const int square = square_colour(s.rank_index, s.file_index);
            const std::set<std::pair<int, int>> stray(c.stray.begin(), c.stray.end());
            const std::set<std::pair<int, int>> uncovered(c.uncovered.begin(), c.uncovered.end());
            // This ties the list laid out by hand to the sheet, so a wrong coordinate is reported
            // as such.
            for (auto [px, py] : c.stray)
                EXPECT_EQ(picture(c.code, px, py), 13) << "outline at (" << px << ", " << py << ")";
            EXPECT_TRUE(region_matches(h, left, top, left + 15, top + 15,
                                       [&](int x, int y) {
                                           const std::pair<int, int> p { x - left, y - top };
                                           // The exceptions go before the general rule, since
                                           // fitted would give 13 for a stray pixel and the
                                           // square's colour for an uncovered one.
                                           if (stray.count(p))
                                               return s.stray_colour;
                                           if (uncovered.count(p))
                                               return 0;
                                           return fitted(c.code, square, p.first, p.second);
                                       }))
                << "piece " << c.code << " on a square of colour " << square;
            EXPECT_TRUE(frame_matches(h, left, top, left + 15, top + 15, bare_board_on_garbage));
        }
    }
}

TEST_F(DrawingTest, StartingPositionShowsEveryPiece)
{
    place_starting_position();
    redraw();
    // Mask from the filled (top) row by AND, then the picture by OR.
    EXPECT_TRUE(region_matches(h, 100, 100, 228, 228, position([](int code, int square, int px, int py) {
                                   // The negated absolute value picks the top-row picture for both
                                   // colours. Where that picture is empty the mask is 15 and keeps
                                   // the square, elsewhere it is 0. The formula also covers
                                   // White's bishop and king, so no pixel lists are needed.
                                   const int mask = picture(-std::abs(code), px, py) == 0 ? 15 : 0;
                                   return (square & mask) | picture(code, px, py);
                               })));
    EXPECT_TRUE(frame_matches(h, 100, 100, 228, 228, pixel_region::garbage));
}

TEST_F(DrawingTest, MovedPieceLeavesNoTrace)
{
    board(1, 4) = kPawn;
    // The pawn must really be on the page at e2 before it moves, otherwise there would be no trace
    // to find.
    redraw();
    board(1, 4) = kEmpty;
    board(3, 4) = kPawn;
    redraw();
    EXPECT_TRUE(region_matches(h, 100, 100, 228, 228, position(fitted)));
    EXPECT_TRUE(
        region_is(h, square_left(4), square_top(1), square_left(4) + 15, square_top(1) + 15, square_colour(1, 4)))
        << "e2 is empty again";
}

TEST_F(DrawingTest, PieceOnTheHiddenRankIsNotDrawn)
{
    // Both ends of the hidden rank are filled. The comparison below starts at 80, so a piece drawn
    // there would show as damaged garbage above the board.
    board(8, 0) = kRook;
    board(8, 7) = -kQueen;
    redraw();
    // Rank index 8 would sit just above the board, at y = 84.
    EXPECT_TRUE(region_matches(h, 80, 80, 250, 250, bare_board_on_garbage));
    EXPECT_FALSE(screen::error_pending());
}

} // namespace
