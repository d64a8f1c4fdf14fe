// Score-line splitting, move classification and move parsing.
#include "reader/reader.h"
#include "screen/testing/headless.h"

#include <gtest/gtest.h>

namespace {

// Gives each test a runtime and freshly created reader variables, so the move functions can be
// called directly without running the reader. No screen mode is chosen because these tests look
// only at variables and error boxes.
class MoveTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The thread is bound to the runtime before the variables are created; the tests then
        // reach the reader's arrays from this same thread.
        h.bind_to_this_thread();
        create_reader_variables();
    }
    screen::Headless h;
};

// The stored score line, and the three texts expected after the split.
struct SplitCase {
    std::string stored;
    std::string line, white, black;
};

TEST_F(MoveTextTest, SplitsAtFirstAndLastSpace)
{
    // The line is trimmed first. White's text then ends at the first space and Black's begins
    // after the last, so in "E2-E4 X E7-E5" the X goes to neither side. Only the space character
    // counts: a tab stays part of the text. The row with zero bytes gives its length of 8
    // explicitly, since the literal would otherwise be cut at the first one.
    const SplitCase cases[] = {
        { "E2-E4 E7-E5", "E2-E4 E7-E5", "E2-E4", "E7-E5" },
        { "0-0-0  E7-E6", "0-0-0  E7-E6", "0-0-0", "E7-E6" },
        { "  E2-E4   E7-E5  ", "E2-E4   E7-E5", "E2-E4", "E7-E5" },
        { "E2-E4 X E7-E5", "E2-E4 X E7-E5", "E2-E4", "E7-E5" },
        { "E2-E4", "E2-E4", "E2-E4", "E2-E4" }, // one text goes to both sides
        { "", "", "", "" },
        { "     ", "", "", "" },
        { "E2-E4\tE7-E5", "E2-E4\tE7-E5", "E2-E4\tE7-E5", "E2-E4\tE7-E5" },
        { "E2-E4 \tE7-E5", "E2-E4 \tE7-E5", "E2-E4", "\tE7-E5" },
        { std::string("E2 \0 E7\0", 8), std::string("E2 \0 E7\0", 8), "E2", std::string("E7\0", 3) },
    };
    for (const auto& c : cases) {
        score_lines(7) = c.stored;
        // The split takes no line index: the current move number selects the score line.
        move_number(1) = 7;
        // The old texts make a result that was not written stand out, above all in the rows that
        // expect empty texts.
        current_line = "old";
        white_move = "old";
        black_move = "old";
        split_score_line(current_line, white_move, black_move);
        EXPECT_EQ(current_line, c.line) << "stored [" << c.stored << "]";
        EXPECT_EQ(white_move, c.white) << "stored [" << c.stored << "]";
        EXPECT_EQ(black_move, c.black) << "stored [" << c.stored << "]";
        EXPECT_EQ(score_lines(7), c.stored) << "the stored line is never changed";
    }
}

TEST_F(MoveTextTest, SplitBeyondTheLastLineRaisesSubscriptOutOfRange)
{
    // The answer has to be queued before the call that raises the box; Yes lets the split return,
    // so the texts can be checked afterwards.
    h.box_answers = { screen::BoxAnswer::Yes };
    move_number(1) = 3073;
    split_score_line(current_line, white_move, black_move);
    ASSERT_EQ(h.boxes.size(), 1u);
    EXPECT_EQ(h.boxes[0].code, 9);
    EXPECT_EQ(h.boxes[0].text, "Subscript out of range");
    EXPECT_EQ(white_move, "");
    EXPECT_EQ(black_move, "");
}

TEST_F(MoveTextTest, TrimRemovesSpacesOnly)
{
    const std::pair<std::string, std::string> cases[] = {
        { "  a b  ", "a b" },
        { "    ", "" },
        { "\ta\t", "\ta\t" },
        { "", "" },
    };
    // The pair is copied because trim_both changes its argument in place and the table is const.
    for (auto [text, trimmed] : cases) {
        trim_both(text);
        EXPECT_EQ(text, trimmed);
    }
}

TEST_F(MoveTextTest, ClassifiesByLengthAndContent)
{
    // The length decides first: three characters are the short castle, five a normal move, seven
    // one of two further kinds, and any other length none. Content matters only within a length.
    // "0-0-0" with zeros is the long castle, while "O-O-O" with letters is a normal move, and at
    // seven characters a capital P at the end differs from a small one.
    const std::pair<std::string, int16_t> cases[] = {
        { "0-0", move_castle_short }, { "abc", move_castle_short },    { "E2-E4", move_normal },
        { "e2-e4", move_normal },     { "0-0-0", move_castle_long },   { "O-O-O", move_normal },
        { "E7-E8QP", move_seven_p },  { "E7-E8Qp", move_seven_other }, { "", move_none },
        { "E2E4", move_none },        { "E2-E4+", move_none },         { "E2-E4-QP", move_none },
    };
    for (auto [text, code] : cases) {
        move_type(1) = 0;
        const std::string before = text;
        classify_move(text);
        EXPECT_EQ(move_type(1), code) << "[" << before << "]";
        EXPECT_EQ(text, before) << "the text is not changed";
    }
}

// A five-character text, the side to move, and the squares expected from it. Ranks and files count
// from 0, so E2 is rank 1, file 4.
struct ParseCase {
    std::string text;
    int16_t side;
    int16_t from_rank, from_file, to_rank, to_file;
};

TEST_F(MoveTextTest, ParsesNormalMovesIntoSquares)
{
    // Characters are taken by position: file and rank at 1 and 2, then at 4 and 5, with the third
    // skipped. In "E10-2" the from-square is therefore E1, and the to-square has '-' as its file
    // and 2 as its rank. The hyphen is no file letter, so file 4 of the from-square is kept. A
    // rank character that is no digit counts as 0 and gives index -1.
    const ParseCase cases[] = {
        { "E2-E4", 1, 1, 4, 3, 4 },     { "e7xe5", 2, 6, 4, 4, 4 },
        { "Z2-E4", 1, 1, 0, 3, 4 }, // unknown file letter: file A
        { "E2-Z4", 1, 1, 4, 3, 4 }, // ... in the to-square: the from-square's file
        { "Z2-Z4", 1, 1, 0, 3, 0 },     { "11-11", 1, 0, 0, 0, 0 },
        { "E10-2", 1, 0, 4, 1, 4 }, // the hyphen is the to-square's file
        { "E9-E4", 1, 8, 4, 3, 4 }, // rank 9: the hidden row
        { "E0-E4", 1, -1, 4, 3, 4 },    { "E+-E4", 1, -1, 4, 3, 4 },
        { "EE-E4", 1, -1, 4, 3, 4 },    { "O-O-O", 1, -1, 0, -1, 0 },
        { "E\t-\tE", 1, -1, 4, -1, 4 }, // a tab: no file, no rank
    };
    for (auto c : cases) {
        side_to_move(1) = c.side;
        move_type(1) = 0;
        classify_move(c.text);
        parse_move(c.text);
        EXPECT_EQ(from_square(1), c.from_rank) << c.text;
        EXPECT_EQ(from_square(2), c.from_file) << c.text;
        EXPECT_EQ(to_square(1), c.to_rank) << c.text;
        EXPECT_EQ(to_square(2), c.to_file) << c.text;
        // The four slots are joined by a bitwise or, which is 0 only if each of them is 0. Slots 3
        // and 4 belong to the castling rook and stay unused in a normal move.
        EXPECT_EQ(from_square(3) | from_square(4) | to_square(3) | to_square(4), 0) << c.text;
        EXPECT_EQ(rook_move_pending(1), 0) << c.text;
        EXPECT_EQ(move_type(1), 0) << c.text;
        // Without this, squares of one row could carry into the next, and a row with an unknown
        // file letter would no longer show file A.
        clear_move_squares(moved_piece);
    }
    EXPECT_TRUE(h.boxes.empty()) << "parsing itself raises nothing";
}

TEST_F(MoveTextTest, AnyThreeCharactersCastleKingSide)
{
    for (std::string text : { "0-0", "O-O", "abc" }) {
        for (int16_t side : { 1, 2 }) {
            const int16_t rank = side == 1 ? 0 : 7;
            side_to_move(1) = side;
            classify_move(text);
            parse_move(text);
            EXPECT_EQ(rook_move_pending(1), 1) << text;
            // Slot 0 is padding so that the indexes match the reader's 1 to 4. Slots 1 and 2 are
            // the king's rank and file, 3 and 4 the rook's: the king goes from file 4 to 6 and the
            // rook from 7 to 5, on rank 0 for White and rank 7 for Black.
            const int16_t expected[2][5] = { { 0, rank, 4, rank, 7 }, { 0, rank, 6, rank, 5 } };
            for (int i = 1; i <= 4; ++i) {
                EXPECT_EQ(from_square(i), expected[0][i]) << text << " side " << side << " from " << i;
                EXPECT_EQ(to_square(i), expected[1][i]) << text << " side " << side << " to " << i;
            }
            EXPECT_EQ(move_type(1), 0);
            // Parsing leaves the flag set, so it is cleared by hand; otherwise the next pass would
            // find it at 1 whatever parsing did.
            rook_move_pending(1) = 0;
            clear_move_squares(moved_piece);
        }
    }
}

TEST_F(MoveTextTest, TextsThatMoveNothingLeaveTheSquaresAtA1)
{
    // The squares are not cleared between these texts, so each pass also shows that the ones
    // before it left nothing behind. The long castle "0-0-0" is among them: it is classified, but
    // parsing sets no squares for it.
    for (std::string text : { "0-0-0", "E7-E8QP", "E7-E8Qx", "", "E2E4", "E2-E4+" }) {
        classify_move(text);
        parse_move(text);
        for (int i = 0; i <= 4; ++i) {
            EXPECT_EQ(from_square(i), 0) << text;
            EXPECT_EQ(to_square(i), 0) << text;
        }
        EXPECT_EQ(rook_move_pending(1), 0) << text;
        EXPECT_EQ(move_type(1), 0) << text;
    }
}

TEST_F(MoveTextTest, SquareNameTrimsAndUpperCasesItsTexts)
{
    std::string file_text = " e ";
    std::string rank_text = " 5 ";
    // The index starts at 3 so that the 4 expected for E can only come from the call.
    int16_t file_index = 3;
    int16_t rank_index = 0;
    square_name_to_index(file_text, rank_text, file_index, rank_index);
    EXPECT_EQ(file_text, "E");
    EXPECT_EQ(rank_text, "5");
    EXPECT_EQ(file_index, 4);
    EXPECT_EQ(rank_index, 4);

    file_text = "AB"; // not one of the eight letters: the file index stays
    rank_text = "";
    square_name_to_index(file_text, rank_text, file_index, rank_index);
    EXPECT_EQ(file_index, 4);
    // An empty rank text counts as 0, and one less than that gives -1.
    EXPECT_EQ(rank_index, -1);
}

} // namespace
