// Whole games from score files, replayed key by key to the final position.
#include "reader/reader.h"
#include "reader_session.h"

#include <gtest/gtest.h>

namespace {

using reader_session::board_picture;
using reader_session::Session;

struct Game {
    const char* fixture;
    int half_moves;
    const char* final_position; // rank 8 first
    // The last status line: White's text, the move number, Black's text.
    std::string white, number, black;
};

// Row 1 from column 30 to 62 for short texts: the number from column 43,
// Black's text from column 57.
std::string status_line(const Game& game)
{
    std::string line = game.white + std::string(13 - game.white.size(), ' ') + game.number;
    line += std::string(27 - line.size(), ' ') + game.black;
    return line + std::string(33 - line.size(), ' ');
}

TEST(GamesTest, ScoreFilesReplayToTheExpectedPosition)
{
    const Game games[] = {
        // Giuoco Piano: both sides castle king-side on move 11.
        { "giuoco_piano.txt", 24, "r.bq.rk./pp..nppp/..p...../...n..../..BP..../.Q...N../PP.N.PPP/R...R.K.", "F1-E1",
          " 13 ", "C7-C6" },
        // Both rook pawns run through and promote to queens on a8 and h1.
        { "pawn_race.txt", 10, "Qnbqkbnr/p.ppppp./......../......../......../......../.PPPPP.P/RNBQKBNq", "B7xA8",
          " 6 ", "G2xH1" },
    };
    for (const auto& game : games) {
        SCOPED_TRACE(game.fixture);
        Session s;
        s.folder.copy_fixture(game.fixture, "GAME.txt");
        s.open("game\r");
        for (int half_move = 2; half_move <= game.half_moves; ++half_move)
            ASSERT_TRUE(s.press(" "));
        EXPECT_EQ(board_picture(), game.final_position);
        EXPECT_EQ(s.h.text(1, 30, 33), status_line(game));

        // Past the last line nothing moves any more.
        ASSERT_TRUE(s.press("  "));
        EXPECT_EQ(board_picture(), game.final_position);
    }
}

TEST(GamesTest, CastlingMovesKingThenRookWithinOneHalfMove)
{
    Session s;
    s.folder.copy_fixture("giuoco_piano.txt", "GIUOCO.txt");
    s.open("GIUOCO\r");
    for (int half_move = 2; half_move <= 21; ++half_move)
        ASSERT_TRUE(s.press(" "));
    // White has castled, Black not yet.
    EXPECT_EQ(board_picture().substr(0, 8), "r.bqk..r");
    EXPECT_EQ(board_picture().substr(63), "R....RK.");
    EXPECT_EQ(rook_move_pending(1), 0);
    ASSERT_TRUE(s.press(" "));
    EXPECT_EQ(board_picture().substr(0, 8), "r.bq.rk.");
}

} // namespace
