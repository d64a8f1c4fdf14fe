// The main flow: the status line, the replay loop and its keys, the end.
#include "reader/reader.h"
#include "reader_session.h"
#include "screen/testing/headless.h"

#include <gtest/gtest.h>

namespace {

using reader_session::board_picture;
using reader_session::kStartPosition;
using reader_session::Session;

// The letters run through the alphabet and wrap after 26, so a cut or shifted text shows which
// characters are lost. A length of 27 from 'a' gives a to z and then 'a' again.
std::string text_of(size_t length, char first = 'A')
{
    std::string text;
    for (size_t i = 0; i < length; ++i)
        text += char(first + i % 26);
    return text;
}

std::string spaces(size_t n) { return std::string(n, ' '); }
std::string marks(size_t n) { return std::string(n, '#'); }

// One row of the table: the lengths of the two move texts and the move number go in, and the three
// whole screen rows come out. A '#' left in a row is a cell the status line did not touch; a space
// is a cell it blanked.
struct StatusCase {
    size_t white, black;
    int16_t number;
    // Rows 1 to 3 afterwards, starting from rows full of '#'.
    std::string row1, row2, row3;
};

TEST(StatusLineTest, ItemsArePlacedByPrintZones)
{
    // White's text is lower case and Black's upper case, so an expected row shows which text
    // landed where even when both have the same length.
    const auto w = [](size_t n) { return text_of(n, 'a'); };
    const auto b = [](size_t n) { return text_of(n, 'A'); };
    // White starts at column 30, and up to 12 characters leave the number at column 43 and Black
    // at 57. With 13 characters White ends at column 42, so the number moves on to 57 and Black to
    // 80. An item too long for the rest of its row starts at column 1 of the next one: 24 black
    // characters fill columns 57 to 80, while 25 go to row 2. A white text of 52 would end at
    // column 81, so row 1 stays untouched.
    const StatusCase cases[] = {
        { 0, 0, 1, marks(29) + spaces(13) + " 1 " + spaces(11) + marks(24), marks(80), marks(80) },
        { 5, 5, 1, marks(29) + w(5) + spaces(8) + " 1 " + spaces(11) + b(5) + marks(19), marks(80), marks(80) },
        { 5, 5, 12, marks(29) + w(5) + spaces(8) + " 12 " + spaces(10) + b(5) + marks(19), marks(80), marks(80) },
        { 12, 24, 1, marks(29) + w(12) + " " + " 1 " + spaces(11) + b(24), marks(80), marks(80) },
        { 12, 25, 1, marks(29) + w(12) + " " + " 1 " + spaces(11) + marks(24), b(25) + marks(55), marks(80) },
        { 12, 5, 3072, marks(29) + w(12) + " " + " 3072 " + spaces(8) + b(5) + marks(19), marks(80), marks(80) },
        { 13, 1, 1, marks(29) + w(13) + spaces(14) + " 1 " + spaces(20) + b(1), marks(80), marks(80) },
        { 13, 2, 1, marks(29) + w(13) + spaces(14) + " 1 " + spaces(20) + "#", b(2) + marks(78), marks(80) },
        { 26, 5, 1, marks(29) + w(26) + " " + " 1 " + spaces(20) + "#", b(5) + marks(75), marks(80) },
        { 27, 5, 1, marks(29) + w(27) + spaces(23) + "#", " 1 " + spaces(11) + b(5) + marks(61), marks(80) },
        { 27, 67, 1, marks(29) + w(27) + spaces(23) + "#", " 1 " + spaces(11) + marks(66), b(67) + marks(13) },
        { 52, 5, 1, marks(80), w(52) + spaces(4) + " 1 " + spaces(20) + "#", b(5) + marks(75) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("white " + std::to_string(c.white) + ", black " + std::to_string(c.black) + ", move "
                     + std::to_string(c.number));
        // Each case gets a runtime and reader variables of its own, so neither screen cells nor
        // cursor position carry over from the case before.
        screen::Headless h;
        h.bind_to_this_thread();
        create_reader_variables();
        screen::select_mode_640x480();
        // Full rows of '#' make blanks written by the status line differ from cells it skipped; on
        // an empty page both would read as spaces.
        for (int row = 1; row <= 3; ++row) {
            screen::locate(row, 1);
            screen::print_item(marks(80));
        }
        white_move = w(c.white);
        black_move = b(c.black);
        move_number(1) = c.number;
        write_status_line();
        EXPECT_EQ(h.row_text(1), c.row1);
        EXPECT_EQ(h.row_text(2), c.row2);
        EXPECT_EQ(h.row_text(3), c.row3);
    }
}

// The status line's columns 30 to 80.
std::string status(Session& s) { return s.row_from(1, 30); }

// Builds the 51 cells from column 30 to 80 for the ordinary layout: White padded to 13 cells, the
// number at column 43, Black at 57. With "E2-E4", " 1 " and "E7-E5" the line grows to 13, 16, 27
// and 32 cells, and 19 cells of the rest complete it. The white text may have at most 13
// characters, since the padding is an unsigned subtraction that would wrap.
std::string status_of(const std::string& white, const std::string& number, const std::string& black,
                      const std::string& rest)
{
    std::string line = white + spaces(13 - white.size()) + number;
    line += spaces(27 - line.size()) + black;
    return line + rest.substr(0, 51 - line.size());
}

// Opening the file already plays White's half-move, so the pawn stands on e4 while the reader
// waits for its first key. The status line shows both texts of the line from the start, although
// Black's has not been played yet.
TEST(ReplayTest, FirstHalfMoveIsAppliedBeforeTheFirstKey)
{
    Session s;
    s.folder.write("OPEN.txt", "E2-E4 E7-E5\r\nG1-F3 B8-C6\r\n");
    s.open("OPEN\r");
    EXPECT_EQ(board_picture(), "rnbqkbnr/pppppppp/......../......../....P.../......../PPPP.PPP/RNBQKBNR");
    EXPECT_EQ(status(s), status_of("E2-E4", " 1 ", "E7-E5", spaces(51)));
    EXPECT_EQ(s.h.text(21, 1, 12), "E2-E4 E7-E5 ");

    ASSERT_TRUE(s.press(" "));
    // Board indexes count from 0, rank first, so (4, 4) is e5; black pieces are negative codes.
    EXPECT_EQ(board(4, 4), -kPawn);
    EXPECT_EQ(status(s), status_of("E2-E4", " 2 ", "E7-E5", spaces(51)));

    ASSERT_TRUE(s.press(" "));
    EXPECT_EQ(board(2, 5), kKnight);
    EXPECT_EQ(status(s), status_of("G1-F3", " 2 ", "B8-C6", spaces(51)));
}

TEST(ReplayTest, EveryKeyButQAppliesTheNextHalfMove)
{
    Session s;
    s.open("\x1b"); // no name: the replay runs over empty lines
    EXPECT_EQ(side_to_move(1), 2);
    // The zero byte is added as a string of its own because a literal would end there. "ax" stands
    // apart from the escape because \x1b would take the 'a' as a further hex digit.
    const std::string keys = std::string("\r \x1b") + std::string(1, '\0') + "ax";
    int16_t expected_number = 1;
    int16_t expected_side = 2;
    for (char key : keys) {
        ASSERT_TRUE(s.press(std::string(1, key)));
        // The number rises only when the half-move just played was Black's, so the side is tested
        // before it is switched. From number 1 with Black to move, the first key gives number 2
        // and White to move.
        if (expected_side == 2)
            ++expected_number;
        expected_side = expected_side == 1 ? 2 : 1;
        EXPECT_EQ(move_number(1), expected_number) << "key " << int(key);
        EXPECT_EQ(side_to_move(1), expected_side) << "key " << int(key);
        EXPECT_EQ(quit_requested, 0);
    }
    EXPECT_EQ(s.h.text(1, 43, 3), " " + std::to_string(expected_number) + " ");
}

TEST(ReplayTest, LowerAndUpperQEndTheReplay)
{
    for (const char* quit : { "q", "Q" }) {
        Session s;
        s.open("\x1b");
        // Number and side are noted after the opening half-move, so the comparison below covers
        // just the effect of the quit key.
        const int16_t number = move_number(1);
        const int16_t side = side_to_move(1);
        s.press(quit);
        EXPECT_EQ(quit_requested, 1) << quit;
        EXPECT_EQ(move_number(1), number) << "Q applies no half-move";
        EXPECT_EQ(side_to_move(1), side);
        // Quitting leaves the replay but does not end the program at once: it waits for one more
        // key first.
        EXPECT_TRUE(s.h.waiting_for_key());
    }
}

TEST(ReplayTest, AfterEscTheStartingPositionAndTheMoveNumberAlone)
{
    Session s;
    s.open("AB\x1b");
    EXPECT_EQ(score_file_name, "");
    EXPECT_EQ(file_name_given, 0);
    EXPECT_EQ(s.h.text(20, 1, 20), "File Name is ??_    ");
    EXPECT_EQ(board_picture(), kStartPosition);
    // The move texts are empty, so the 51 cells are 13 blanks, three cells for the number and 35
    // blanks.
    EXPECT_EQ(status(s), spaces(13) + " 1 " + spaces(35));
    EXPECT_EQ(s.row(21), spaces(80)) << "nothing listed";
}

TEST(ReplayTest, KeysTypedAheadApplyOneHalfMoveEach)
{
    Session s;
    s.folder.write("AHEAD.txt", "E2-E4 E7-E5\r\nG1-F3 B8-C6\r\nF1-C4 F8-C5\r\n");
    s.open("AHEAD\r");
    s.press("abcQ"); // four keys at once: three half-moves, then the end
    EXPECT_EQ(quit_requested, 1);
    EXPECT_EQ(board_picture(), "r.bqkbnr/pppp.ppp/..n...../....p.../....P.../.....N../PPPP.PPP/RNBQKB.R");
}

TEST(ReplayTest, ALineWithOneMoveTextGivesItToBothSides)
{
    Session s;
    s.folder.write("ONE.txt", "E2-E4\r\n");
    s.open("ONE\r");
    EXPECT_EQ(board(3, 4), kPawn);
    EXPECT_EQ(status(s), status_of("E2-E4", " 1 ", "E2-E4", spaces(51)));
    ASSERT_TRUE(s.press(" "));
    // Black's half-move carries the now empty e2 onto e4: the pawn vanishes.
    EXPECT_EQ(board(3, 4), 0);
    EXPECT_EQ(board(1, 4), 0);
}

TEST(ReplayTest, AShorterBlackTextLeavesTheTailOfTheLongerOne)
{
    Session s;
    s.folder.write("TAIL.txt", "E2-E4 E7-E5xyz\r\nG1-F3 B8-C6\r\nD2-D4\r\n");
    s.open("TAIL\r");
    EXPECT_EQ(s.h.text(1, 57, 9), "E7-E5xyz ");
    s.press("  ");
    EXPECT_EQ(s.h.text(1, 57, 9), "B8-C6xyz ");
}

// Rank '0' becomes rank index -1, which lies outside the board and raises error 9. The error comes
// before anything of Black's half-move is drawn or stored, so board and status line stay as
// White's half-move left them. With a file name given, the error goes to the report on row 24 and
// not to a box.
TEST(ReplayTest, RankZeroEndsInTheReportWithThePreviousPicture)
{
    Session s;
    s.folder.write("ZERO.txt", "E2-E4 E0-E5\r\n");
    s.open("ZERO\r");
    const std::string before = board_picture();
    const std::string status_before = status(s);
    ASSERT_TRUE(s.press(" "));
    EXPECT_EQ(s.h.text(24, 1, 25), "An Error has occured= 9  ");
    EXPECT_EQ(board_picture(), before);
    EXPECT_EQ(status(s), status_before);
    EXPECT_TRUE(s.h.boxes.empty());
}

// Two waits lie between Q and the exit. The key after Q restores the default palette and brings up
// the prompt on row 30; the key after that ends the program.
TEST(EndTest, QThenTwoKeysEndWithExitCodeZeroInTheDefaultPalette)
{
    Session s;
    s.folder.write("END.txt", "E2-E4 E7-E5\r\n");
    s.open("END\r");
    EXPECT_EQ(s.h.runtime().display.palette()[0].r, 15) << "the reader's palette";
    ASSERT_TRUE(s.press("Q"));
    EXPECT_NE(s.row(30).substr(0, 25), "Press any key to continue");
    EXPECT_EQ(s.h.runtime().display.palette()[0].r, 15) << "the palette changes only after the next key";
    s.h.press_modifier(); // Shift alone counts as the key press
    // The modifier is pressed without the session's press(), so the test itself has to wait until
    // the reader stands at its next key wait before it reads the page.
    ASSERT_TRUE(s.h.wait_for_key_wait());
    EXPECT_EQ(s.row(30).substr(0, 25), "Press any key to continue");
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(s.h.runtime().display.palette()[i].r, screen::kDefaultPalette[i].r) << "entry " << i;
        EXPECT_EQ(s.h.runtime().display.palette()[i].g, screen::kDefaultPalette[i].g) << "entry " << i;
        EXPECT_EQ(s.h.runtime().display.palette()[i].b, screen::kDefaultPalette[i].b) << "entry " << i;
    }
    EXPECT_EQ(board(3, 4), kPawn) << "Q applied no half-move";
    s.h.press(" ");
    EXPECT_EQ(s.h.wait_exit(), 0);
}

// Drives the replay up to move number 3073, one key per half-move, typed
// ahead in batches that the key buffer holds.
void replay_to_move_3073(Session& s)
{
    // Each move number takes two half-moves, less one when White's has already been played. From
    // number 1 with Black to move that is 2 * 3072 - 1 = 6143 keys. The count is taken anew for
    // every batch of at most 15, so the last batch is cut short and the loop stops at exactly 3073
    // with White to move.
    while (move_number(1) < 3073) {
        const int left = 2 * (3073 - move_number(1)) - (side_to_move(1) == 2 ? 1 : 0);
        ASSERT_TRUE(s.press(std::string(size_t(std::min(left, 15)), ' '))) << "stopped at move " << move_number(1);
    }
    ASSERT_EQ(side_to_move(1), 1);
}

// The score lines end at 3072, so White's half-move of 3073 is the first to read past them. The
// file is empty, yet the replay reaches that number because empty lines move nothing and raise no
// error. The name given sends the error to the report.
TEST(EndTest, MoveNumber3073WithANameEndsInTheReport)
{
    Session s;
    s.folder.write("NONE.txt", "");
    s.open("NONE\r");
    replay_to_move_3073(s);
    EXPECT_EQ(s.h.text(1, 43, 6), " 3073 ");
    ASSERT_TRUE(s.press(" "));
    EXPECT_EQ(s.h.text(24, 1, 25), "An Error has occured= 9  ");
    EXPECT_TRUE(s.h.boxes.empty());
}

TEST(EndTest, MoveNumber3073WithoutANameShowsTheErrorBoxAtEveryHalfMove)
{
    Session s;
    s.open("\x1b");
    replay_to_move_3073(s);
    // One answer is queued for each of the two boxes expected; Yes lets the replay go on after the
    // error.
    s.h.box_answers = { screen::BoxAnswer::Yes, screen::BoxAnswer::Yes };
    ASSERT_TRUE(s.press(" ")); // White's half-move of 3073
    ASSERT_EQ(s.h.boxes.size(), 1u);
    EXPECT_EQ(s.h.boxes[0].code, 9);
    EXPECT_EQ(s.h.boxes[0].text, "Subscript out of range");
    EXPECT_EQ(white_move, "");
    EXPECT_EQ(s.h.text(1, 43, 6), " 3073 ");
    ASSERT_TRUE(s.press(" ")); // Black's: the box again, then the number rises
    ASSERT_EQ(s.h.boxes.size(), 2u);
    EXPECT_EQ(s.h.text(1, 43, 6), " 3074 ");
    EXPECT_EQ(s.h.text(24, 1, 21), spaces(21)) << "no report without a name";
    EXPECT_EQ(board_picture(), kStartPosition);
}

} // namespace
