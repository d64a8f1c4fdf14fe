// Score lines longer than a 16-bit length can count (32,767 characters):
// they are stored, listed and split whole, like any shorter line, and the
// replay goes on.
#include "reader/reader.h"
#include "reader_session.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using reader_session::board_picture;
using reader_session::kStartPosition;
using reader_session::Session;

// The position after White's E2-E4, with a dot for each empty square as board_picture writes it.
constexpr std::string_view kAfterE4 = "rnbqkbnr/pppppppp/......../......../....P.../......../PPPP.PPP/RNBQKBNR";

TEST(LongLinesTest, LinesBeyond16BitLengthsSplitWhole)
{
    const std::string a40k(40000, 'A');
    const std::string b40k(40000, 'B');
    // The expected boards belong to two moments: after_white to the first wait for a key,
    // after_black to the wait after one more key.
    struct Case {
        const char* name;
        std::string line;
        std::string white, black;
        std::string_view after_white, after_black;
    };
    // The lengths lie on both sides of 32,767, the largest 16-bit signed value. A line without a
    // space becomes the text of both sides, and two spaces in a row still separate just two texts.
    // The long runs of letters are no moves, so they leave the board alone.
    const Case cases[] = {
        { "32,767 characters, no space", std::string(32767, 'A'), std::string(32767, 'A'), std::string(32767, 'A'),
          kStartPosition, kStartPosition },
        { "32,768 characters, no space", std::string(32768, 'A'), std::string(32768, 'A'), std::string(32768, 'A'),
          kStartPosition, kStartPosition },
        { "100,000 characters, no space", std::string(100000, 'A'), std::string(100000, 'A'), std::string(100000, 'A'),
          kStartPosition, kStartPosition },
        { "a long White text", a40k + " E2-E4", a40k, "E2-E4", kStartPosition, kAfterE4 },
        { "a long Black text", "E2-E4 " + b40k, "E2-E4", b40k, kAfterE4, kAfterE4 },
        { "a space beyond 32,767", a40k + "  " + b40k, a40k, b40k, kStartPosition, kStartPosition },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        s.folder.write("LONG.txt", c.line + "\r\n");
        s.open("LONG\r");
        // Opening the file already plays White's half-move; the values below are read only once
        // the replay is waiting.
        ASSERT_TRUE(s.h.waiting_for_key()) << "the replay did not reach its first key";
        EXPECT_EQ(line_count, 1);
        EXPECT_EQ(score_lines(1), c.line);
        EXPECT_EQ(white_move, c.white);
        EXPECT_EQ(black_move, c.black);
        EXPECT_EQ(board_picture(), c.after_white);
        ASSERT_TRUE(s.press(" ")) << "Black's half-move did not reach the next key";
        EXPECT_EQ(board_picture(), c.after_black);
        EXPECT_TRUE(s.h.boxes.empty());
        ASSERT_TRUE(s.press(" ")) << "the replay past the last line did not reach the next key";
        // Past the last line both texts are empty, so nothing of the long line is left over.
        EXPECT_TRUE(white_move.empty() && black_move.empty());
    }
}

} // namespace
