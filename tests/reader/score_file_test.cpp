// Reading the score file into score lines and listing them below the prompt.
#include "reader/reader.h"
#include "reader_session.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using reader_session::Session;
using namespace std::string_literals;

// Items of four digits: a text of four characters moves nothing when replayed.
std::string numbered(int i)
{
    // Padding with zeros keeps every item at four characters up to 9999. That length is none of
    // the move forms, so such files can be listed and replayed without changing the board.
    char item[16];
    std::snprintf(item, sizeof item, "%04d", i);
    return item;
}

std::string numbered_lines(int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += numbered(i) + "\r\n";
    return text;
}

TEST(ScoreFileTest, LineEndsAndCommasAllSeparateItems)
{
    // The first five rows and the comma row hold the same two items with different separators. In
    // the blanks row, empty items and the empty quoted item are dropped and blanks around an item
    // are cut, which leaves three items. Byte 26 ends the data, so the H1-H8 behind it is not
    // stored.
    const std::pair<const char*, std::string> cases[] = {
        { "CR LF", "E2-E4 E7-E5\r\nG1-F3 B8-C6\r\n" },
        { "LF", "E2-E4 E7-E5\nG1-F3 B8-C6\n" },
        { "CR", "E2-E4 E7-E5\rG1-F3 B8-C6\r" },
        { "LF CR", "E2-E4 E7-E5\n\rG1-F3 B8-C6\n\r" },
        { "no line end after the last", "E2-E4 E7-E5\r\nG1-F3 B8-C6" },
        { "comma", "E2-E4 E7-E5,G1-F3 B8-C6\r\n" },
        { "empty items and blanks", "\r\n  \t\r\n,E2-E4 E7-E5,\r\n,,  E2-E4 E7-E5  \t\r\n"
                                    "G1-F3 B8-C6\r\n\"\"\r\n" },
        { "byte 26 after a line end", "E2-E4 E7-E5\r\nG1-F3 B8-C6\r\n\x1aH1-H8" },
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        Session s;
        s.folder.write("GAME.txt", bytes);
        s.open("GAME\r");
        // Only this row holds the first line twice, which moves the G1-F3 line from place 2 to
        // place 3.
        const bool second_is_first = std::string(name) == "empty items and blanks";
        ASSERT_EQ(line_count, second_is_first ? 3 : 2);
        EXPECT_EQ(score_lines(1), "E2-E4 E7-E5");
        EXPECT_EQ(score_lines(2), second_is_first ? "E2-E4 E7-E5" : "G1-F3 B8-C6");
        EXPECT_EQ(s.h.text(21, 1, 12), "E2-E4 E7-E5 ");
        // The list starts on row 21, so the last item stands on row 20 plus the count: row 22 for
        // two items, row 23 for three. The row after it must be blank.
        EXPECT_EQ(s.h.text(20 + line_count, 1, 12), "G1-F3 B8-C6 ");
        EXPECT_EQ(s.row(21 + line_count), std::string(80, ' '));
        EXPECT_TRUE(s.h.boxes.empty());
    }
}

TEST(ScoreFileTest, QuotedItemsKeepCommasAndBlanks)
{
    Session s;
    // A quote as the first byte opens a quoted item that runs to the next quote, with its comma
    // and blanks kept. The text between the closing quote and the line end is skipped and makes no
    // item of its own.
    s.folder.write("QUOTED.txt", "\"E2-E4, E7-E5\" dropped\r\n\"   \"\r\nA\"B\r\n"s);
    s.open("QUOTED\r");
    ASSERT_EQ(line_count, 3);
    EXPECT_EQ(score_lines(1), "E2-E4, E7-E5");
    EXPECT_EQ(score_lines(2), "   ");
    EXPECT_EQ(score_lines(3), "A\"B"); // a quote after the first byte is ordinary
}

TEST(ScoreFileTest, FileWithoutDataStoresNothingAndReplaysEmptyLines)
{
    // Byte 26 stands in a literal of its own because the E after it would be read as another hex
    // digit. As the first byte it ends the data at once, so this file behaves like the empty one.
    for (std::string bytes : { ""s, "\x1a"
                                    "E2-E4 E7-E5\r\n"s }) {
        Session s;
        s.folder.write("EMPTY.txt", bytes);
        s.open("EMPTY\r");
        EXPECT_EQ(line_count, 0);
        EXPECT_EQ(s.row(21), std::string(80, ' '));
        EXPECT_EQ(reader_session::board_picture(), reader_session::kStartPosition);
        EXPECT_TRUE(s.h.boxes.empty());
    }
}

// The bytes of a score file that cannot be read to its end, and the error number that the report
// must show.
struct FailureCase {
    const char* name;
    std::string bytes;
    int error;
};

TEST(ScoreFileTest, ReadingFailuresEndInTheReportBeforeAnyListing)
{
    // Blanks after the last line end, or a comma just before byte 26, make the reader start on an
    // item that the data no longer holds, which gives error 62. The third file has one item more
    // than the 3072 score lines and gives error 9, subscript out of range.
    const FailureCase cases[] = {
        { "blanks after the last line end", "E2-E4 E7-E5\r\n  \t", 62 },
        { "byte 26 after a comma", "E2-E4 E7-E5,\x1a", 62 },
        { "a 3073rd item", numbered_lines(3073), 9 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        s.folder.write("BAD.txt", c.bytes);
        s.open("BAD\r");
        const std::string report = "An Error has occured= " + std::to_string(c.error) + " ";
        EXPECT_EQ(s.h.text(24, 1, int(report.size())), report);
        // Listing starts only after the whole file has been read, so even the items stored before
        // the failure do not appear.
        EXPECT_EQ(s.h.text(21, 1, 20), std::string(20, ' ')) << "nothing is listed";
        EXPECT_TRUE(s.h.boxes.empty());
    }
}

TEST(ScoreFileTest, ThreeThousandSeventyTwoItemsAreAllStoredAndListed)
{
    Session s;
    s.folder.write("FULL.txt", numbered_lines(3072));
    s.open("FULL\r");
    EXPECT_EQ(line_count, 3072);
    EXPECT_EQ(score_lines(3072), "3072");
    // However long the list, its last line ends on row 28, and row 29 stays blank.
    EXPECT_EQ(s.h.text(28, 1, 5), "3072 ");
    EXPECT_EQ(s.h.text(27, 1, 5), "3071 ");
    EXPECT_EQ(s.row(29), std::string(80, ' '));
    EXPECT_TRUE(s.h.boxes.empty());
}

// Eight is the most that fits without scrolling: the prompt stands on row 20 and the lines fill
// rows 21 to 28.
TEST(ScoreFileTest, UpToEightLinesStandBelowThePrompt)
{
    Session s;
    s.folder.write("EIGHT.txt", numbered_lines(8));
    s.open("EIGHT\r");
    EXPECT_EQ(s.h.text(20, 1, 21), "File Name is ??_EIGHT");
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(s.h.text(20 + i, 1, 5), numbered(i) + " ") << "line " << i;
    EXPECT_EQ(s.row(29), std::string(80, ' '));
}

// The ninth line pushes the page up by one text row of 16 pixels, so the prompt moves to row 19
// and the lines stand on rows 20 to 28. The drawn board moves with the text. Its top row of
// squares is compared with the one 48 pixels lower, two ranks down on the new board, where the
// square colours are the same.
TEST(ScoreFileTest, NineLinesScrollThePageOnce)
{
    Session s;
    s.folder.write("NINE.txt", numbered_lines(9));
    s.open("NINE\r");
    EXPECT_EQ(s.h.text(19, 1, 20), "File Name is ??_NINE");
    for (int i = 1; i <= 9; ++i)
        EXPECT_EQ(s.h.text(19 + i, 1, 5), numbered(i) + " ") << "line " << i;
    EXPECT_EQ(s.row(29), std::string(80, ' '));
    // The set-up's empty board moved up 16 pixels: its top row of squares
    // shows directly above the replay's board, like the empty rank 6 below.
    for (int y = 84; y <= 99; ++y)
        for (int x = 100; x <= 228; ++x)
            ASSERT_EQ(s.h.pixel(x, y), s.h.pixel(x, y + 48)) << "(" << x << ", " << y << ")";
    // The band starts at y 84, so the line directly above it must still be background.
    for (int x = 100; x <= 228; ++x)
        ASSERT_EQ(s.h.pixel(x, 83), 0) << "above the band, x " << x;
}

TEST(ScoreFileTest, FortyLinesKeepTheLastTwentyEight)
{
    Session s;
    s.folder.write("FORTY.txt", numbered_lines(40));
    s.open("FORTY\r");
    for (int row = 1; row <= 28; ++row)
        EXPECT_EQ(s.h.text(row, 1, 4), numbered(12 + row)) << "row " << row;
    EXPECT_EQ(s.row(29), std::string(80, ' '));
    for (int row = 1; row <= 28; ++row)
        EXPECT_EQ(s.row(row).find("File Name"), std::string::npos) << "the prompt is gone";
}

TEST(ScoreFileTest, LongLinesTakeFurtherRows)
{
    Session s;
    // Exactly 80 characters fill row 21 without leaving an empty row behind. The line of 81 puts
    // its last character on row 23, so the third item follows on row 24.
    const std::string eighty(80, 'a');
    const std::string eighty_one = std::string(80, 'b') + "c";
    s.folder.write("LONG.txt", eighty + "\r\n" + eighty_one + "\r\n0001\r\n");
    s.open("LONG\r");
    EXPECT_EQ(s.row(21), eighty);
    EXPECT_EQ(s.row(22), std::string(80, 'b'));
    EXPECT_EQ(s.h.text(23, 1, 2), "c ");
    EXPECT_EQ(s.h.text(24, 1, 5), "0001 ");
}

} // namespace
