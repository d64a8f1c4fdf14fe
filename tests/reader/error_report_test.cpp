// The error report: row 24, a beep, one key, the runtime's end, all in the
// reader's palette.
#include "reader/reader.h"
#include "reader_session.h"

#include <gtest/gtest.h>

namespace {

using reader_session::Session;

TEST(ErrorReportTest, MissingFileReportsFiftyThreeAndEndsAfterTwoKeys)
{
    Session s;
    s.open("SCORE001\r"); // the entry ends at the eighth character; the Enter waits
    EXPECT_EQ(score_file_name, "SCORE001.txt");
    EXPECT_EQ(s.h.text(24, 1, 26), "An Error has occured= 53  ");
    EXPECT_EQ(s.h.text(20, 1, 24), "File Name is ??_SCORE001") << "the prompt stays";
    EXPECT_EQ(s.row(21), std::string(80, ' ')) << "nothing listed";
    EXPECT_EQ(s.h.text_colour_at(24, 1), 7);
    EXPECT_TRUE(s.h.boxes.empty());
    ASSERT_GE(s.h.tones.size(), 2u) << "the entry's beep, then the report's";

    // The Enter typed after the eighth character is the report's key.
    EXPECT_EQ(key_pressed, "\r");
    EXPECT_EQ(s.row(30).substr(0, 25), "Press any key to continue");
    EXPECT_EQ(s.h.runtime().display.palette()[0].r, 15) << "the reader's palette stays";
    EXPECT_EQ(s.h.runtime().display.palette()[0].g, 5);
    EXPECT_EQ(s.h.text(24, 1, 25), "An Error has occured= 53 ") << "the report stays";
    s.h.press(" ");
    EXPECT_EQ(s.h.wait_exit(), 0);
}

TEST(ErrorReportTest, ReportWaitsForOneKey)
{
    Session s;
    s.open("NOFILE\r");
    EXPECT_EQ(s.h.text(24, 1, 25), "An Error has occured= 53 ");
    EXPECT_NE(s.row(30).substr(0, 25), "Press any key to continue");
    ASSERT_TRUE(s.press("x"));
    EXPECT_EQ(key_pressed, "x");
    EXPECT_EQ(s.row(30).substr(0, 25), "Press any key to continue");
    s.h.press(" ");
    EXPECT_EQ(s.h.wait_exit(), 0);
}

TEST(ErrorReportTest, NameFindsTheFileWhateverItsCase)
{
    for (const char* saved : { "score001.txt", "SCORE001.TXT" }) {
        Session s;
        s.folder.write(saved, "E2-E4 E7-E5\r\n");
        s.open("score001");
        EXPECT_EQ(line_count, 1) << saved;
        EXPECT_NE(s.h.text(24, 1, 8), "An Error") << saved;
    }
}

} // namespace
