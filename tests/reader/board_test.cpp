// The board model: starting position and the half-move application.
#include "reader/reader.h"
#include "reader_session.h"
#include "screen/testing/headless.h"

#include <gtest/gtest.h>

namespace {

using reader_session::board_picture;
using reader_session::kStartPosition;

// Digits in a position stand for that many empty squares.
std::string expand(std::string_view picture)
{
    std::string out;
    // A digit from 1 to 8 becomes that many dots and any other character is copied, so "4k3" turns
    // into "....k..." and the slashes between ranks stay.
    for (char c : picture)
        out += c >= '1' && c <= '8' ? std::string(size_t(c - '0'), '.') : std::string(1, c);
    return out;
}

class BoardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        h.bind_to_this_thread();
        create_reader_variables();
    }
    // Sets the squares of one half-move and applies it.
    void move(int16_t from_rank, int16_t from_file, int16_t to_rank, int16_t to_file)
    {
        from_square(1) = from_rank;
        from_square(2) = from_file;
        to_square(1) = to_rank;
        to_square(2) = to_file;
        apply_half_move();
    }
    // Parses a move text for a side and applies it, as one replay turn does.
    void play(std::string text, int16_t side)
    {
        // Side 1 is White and 2 is Black. The texts do not name a side, so castling depends on
        // this: "0-0" moves the pieces on rank 1 for side 1 and those on rank 8 for side 2.
        side_to_move(1) = side;
        classify_move(text);
        parse_move(text);
        apply_half_move();
    }
    void place(const std::string& picture)
    {
        // The loop below writes only the squares in the picture, so a piece left on rank index 8
        // or file index 8 by an earlier case goes away only through this clear.
        board.clear();
        // The position of a letter is its piece code: empty 0, pawn 1, rook 2 and so on to king 6.
        // The picture must be expanded first: an unknown character such as '8' is not found, and
        // the cast result of -1 would place a Black pawn.
        const std::string pieces = ".PRNBQK";
        // Pictures start with rank 8, which is rank index 7, and each slash steps one rank down.
        int rank = 7, file = 0;
        for (char c : picture) {
            if (c == '/') {
                --rank;
                file = 0;
                continue;
            }
            const bool black = c >= 'a' && c <= 'z';
            // Subtracting 32 makes a lower-case letter upper-case: 'q' is looked up as 'Q', gives
            // 5 and is stored as -5.
            const auto kind = int16_t(pieces.find(black ? char(c - 32) : c));
            board(rank, file++) = black ? int16_t(-kind) : kind;
        }
    }
    void expect_cleared()
    {
        // The half-move has to leave every index at zero, so that no square of one move leaks into
        // the next.
        for (int i = 0; i <= 4; ++i) {
            EXPECT_EQ(from_square(i), 0);
            EXPECT_EQ(to_square(i), 0);
        }
        EXPECT_EQ(moved_piece, 0);
        EXPECT_EQ(rook_move_pending(1), 0);
    }
    screen::Headless h;
};

TEST_F(BoardTest, StartingPositionFillsTheSixtyFourSquaresOnly)
{
    setup_initial_position();
    EXPECT_EQ(board_picture(), kStartPosition);
    EXPECT_EQ(board(0, 3), kQueen);
    EXPECT_EQ(board(7, 4), -kKing);
    for (int i = 0; i <= 8; ++i) {
        EXPECT_EQ(board(8, i), 0) << "hidden rank, file " << i;
        EXPECT_EQ(board(i, 8), 0) << "hidden file, rank " << i;
    }
}

struct MoveCase {
    const char* name;
    std::string_view before;
    std::string text;
    int16_t side;
    std::string_view after;
};

TEST_F(BoardTest, HalfMovesCarryCastleAndPromote)
{
    // The text alone decides what moves; no chess rule is checked. An empty from-square wipes the
    // target, castling moves the rook even without a king, and promotion follows the colour of the
    // pawn, not the side whose text it is. En passant leaves the captured pawn standing.
    const MoveCase cases[] = {
        { "pawn two squares", kStartPosition, "E2-E4", 1,
          "rnbqkbnr/pppppppp/......../......../....P.../......../PPPP.PPP/RNBQKBNR" },
        { "a text that moves nothing", kStartPosition, "0-0-0", 1, kStartPosition },
        { "from-square equals to-square", kStartPosition, "E2-E2", 1, kStartPosition },
        { "from an empty square", kStartPosition, "E4-E2", 1,
          "rnbqkbnr/pppppppp/......../......../......../......../PPPP.PPP/RNBQKBNR" },
        { "onto a piece of the same side", kStartPosition, "D1-D2", 1,
          "rnbqkbnr/pppppppp/......../......../......../......../PPPQPPPP/RNB.KBNR" },
        { "White castles king-side", "r...k..r/8/8/8/8/8/8/R...K..R", "0-0", 1, "r...k..r/8/8/8/8/8/8/R....RK." },
        { "Black castles king-side", "r...k..r/8/8/8/8/8/8/R...K..R", "0-0", 2, "r....rk./8/8/8/8/8/8/R...K..R" },
        { "castling with no king on e1", "8/8/8/8/8/8/8/R......R", "O-O", 1, "8/8/8/8/8/8/8/R....R.." },
        { "White pawn reaches rank 8", "4k3/1P6/8/8/8/8/8/4K3", "B7-B8", 1, "1Q2k3/8/8/8/8/8/8/4K3" },
        { "Black pawn reaches rank 1", "4k3/8/8/8/8/8/6p1/4K3", "G2-H1", 2, "4k3/8/8/8/8/8/8/4K2q" },
        { "Black's text puts a White pawn on rank 8", "4k3/1P6/8/8/8/8/8/4K3", "B7-A8", 2, "Q3k3/8/8/8/8/8/8/4K3" },
        { "pawns on their own back rank stay pawns", "p3k3/8/8/8/8/8/8/P3K3", "E1-E2", 1, "p3k3/8/8/8/8/8/4K3/P7" },
        { "en passant written as a normal move", "4k3/8/8/3pP3/8/8/8/4K3", "E5-D6", 1, "4k3/8/3P4/3p4/8/8/8/4K3" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        place(expand(c.before));
        play(c.text, c.side);
        EXPECT_EQ(board_picture(), expand(c.after));
        expect_cleared();
    }
}

TEST_F(BoardTest, RankNineHidesAPieceThatComesBackLater)
{
    // A rank digit of 9 gives rank index 8, which the array really has, so the pawn is stored
    // there without an error while the picture of 64 squares no longer shows it.
    setup_initial_position();
    play("E2-E9", 1);
    EXPECT_EQ(board(8, 4), kPawn);
    EXPECT_EQ(board(1, 4), 0);
    play("A7-A9", 2); // a Black pawn beside it; neither is promoted
    EXPECT_EQ(board(8, 0), -kPawn);
    play("E9-E4", 1);
    EXPECT_EQ(board(8, 4), 0);
    EXPECT_EQ(board(3, 4), kPawn);
    EXPECT_TRUE(h.boxes.empty());
}

TEST_F(BoardTest, RankIndexMinusOneRaisesSubscriptOutOfRange)
{
    // The error box's No ends the program: the half-move goes no further.
    struct Case {
        std::string text;
        std::string_view after;
    };
    const Case cases[] = {
        { "E0-E4", kStartPosition }, // from-square: nothing changes
        { "E2-E0", "rnbqkbnr/pppppppp/......../......../......../......../PPPP.PPP/RNBQKBNR" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The count of one box below is per case, so the box of the previous case must go first.
        h.boxes.clear();
        board.clear();
        setup_initial_position();
        // The exception leaves the previous half-move unfinished, so its squares could still be
        // set when the next text is parsed.
        clear_move_squares(moved_piece);
        EXPECT_THROW(play(c.text, 1), screen::ProgramEnd);
        ASSERT_EQ(h.boxes.size(), 1u);
        EXPECT_EQ(h.boxes[0].code, 9);
        // For "E2-E0" the from-square is emptied before the write to rank index -1 fails, so the
        // pawn is lost.
        EXPECT_EQ(board_picture(), std::string(c.after));
    }
}

} // namespace
