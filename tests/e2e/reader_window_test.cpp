// The real program in a real X window: what a user sees and types.
#include "tests/common/welcome_lines.h"
#include "tests/e2e/board_picture.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <filesystem>

using namespace e2e;

namespace {

const std::string kSamples = SOURCE_DIR "/samples";
// Serves the end page after Q as well, since the default palette is back by then; rows read
// against the reader's background would not match there.
const Rgb kStartBackground = kDefaultPalette[0];

// Text longer than `width` comes back whole, so a comparison with it fails instead of passing on a
// cut-off piece: pad("ab", 4) gives "ab" and two spaces, pad("abcde", 4) stays "abcde".
std::string pad(std::string text, size_t width)
{
    text.resize(std::max(text.size(), width), ' ');
    return text;
}

// The colour of the first lit pixel of a text cell.
Rgb glyph_colour(const Screenshot& shot, int row, int column, Rgb background)
{
    // Rows and columns count from 1 and a cell is 8 by 16 pixels: row 20, column 1 covers y 304 to
    // 319 and x 0 to 7.
    for (int y = (row - 1) * 16; y < row * 16; ++y)
        for (int x = (column - 1) * 8; x < column * 8; ++x)
            if (!(shot.at(x, y) == background))
                return shot.at(x, y);
    // A blank cell yields the background itself, so a check for any other colour fails on missing
    // text.
    return background;
}

// Row 1 from column 30 after half-move `k` (from 1): White's text, the move
// number, Black's text, each at its print zone.
std::string status_line(const std::vector<ScoreLine>& score, int k)
{
    const size_t line = size_t(k - 1) / 2;
    // The number moves on as soon as Black has moved: k = 1 gives 1, k = 2 and k = 3 both give 2.
    const int number = k % 2 == 1 ? int(line) + 1 : int(line) + 2;
    // The widths put White's text at column 30, the number's zone at 43 and Black's text at 57.
    // Black's text is expected already after White's half-move.
    return pad(score[line].white, 13) + pad(" " + std::to_string(number) + " ", 14) + score[line].black;
}

const std::string kPrompt = "File Name is ??_";

bool shows_prompt(const Screenshot& s, const std::string& name)
{
    // Padding to the full 80 columns makes leftovers count: a row still showing "SC" does not pass
    // for "S".
    return s.row_text(20, kReaderBackground) == pad(kPrompt + name, 80);
}

class ReaderWindow : public ::testing::Test {
protected:
    Xvfb x;

    // Starts the program and passes the welcome page.
    void reach_name_prompt(Reader& reader)
    {
        Screenshot shot;
        ASSERT_TRUE(reader.reach_name_prompt(shot)) << describe_rows(shot, 18, 22, kReaderBackground) << reader.log();
    }

    // One key per half-move; after each, the status line and every pixel of
    // the board as the test's own replay of the score says.
    void replay_whole_game(Reader& reader, const std::vector<ScoreLine>& score, Screenshot& shot)
    {
        const BoardPicture picture(SOURCE_DIR "/reader/assets/sprite_sheet.txt");
        // The first half-move takes no key, because the end of the name entry already leads to it;
        // a score of 3 lines runs k from 1 to 6 with five spaces typed.
        for (int k = 1; k <= int(score.size()) * 2; ++k) {
            if (k > 1)
                reader.type(" ");
            const std::string expected = status_line(score, k);
            bool ok;
            shot = reader.wait_for(
                [&](const Screenshot& s) { return s.text(1, 30, int(expected.size()), kReaderBackground) == expected; },
                ok);
            ASSERT_TRUE(ok) << "half-move " << k << "\n"
                            << describe_rows(shot, 1, 2, kReaderBackground) << reader.log();
            // The board is compared in the same screenshot that matched the status line, so the
            // program has to finish the board before that line is complete. After the loop `shot`
            // holds the final position for the caller.
            ASSERT_EQ(picture.differences(shot, replay(score, k), kReaderPalette), "") << "after half-move " << k;
        }
    }
};

TEST_F(ReaderWindow, WelcomePageShowsTheTenLinesInWhiteOnBlack)
{
    const auto& lines = test_text::kWelcomeLines;
    Reader reader(x);
    ASSERT_TRUE(reader.wait_for_window()) << reader.log();
    bool ok;
    // Row 10 is the last of the ten lines, so waiting for it keeps the checks below from reading a
    // half-written page.
    Screenshot shot = reader.wait_for(
        [&](const Screenshot& s) { return s.row_text(10, kStartBackground) == pad(lines[9], 80); }, ok);
    ASSERT_TRUE(ok) << describe_rows(shot, 1, 11, kStartBackground) << reader.log();

    EXPECT_EQ(shot.width, 640);
    EXPECT_EQ(shot.height, 480);
    // Rows 11 to 30 must be blank; the condition also keeps the index within the ten lines.
    for (int row = 1; row <= 30; ++row)
        EXPECT_EQ(shot.row_text(row, kStartBackground), pad(row <= 10 ? lines[row - 1] : "", 80)) << "row " << row;
    EXPECT_EQ(glyph_colour(shot, 1, 1, kStartBackground), kDefaultPalette[15]);
}

TEST_F(ReaderWindow, EmptyBoardNameEntryAndPauseThenAMissingFileReports53)
{
    Reader reader(x);
    reach_name_prompt(reader);
    bool ok;
    Screenshot shot = reader.screenshot();
    const BoardPicture picture(SOURCE_DIR "/reader/assets/sprite_sheet.txt");
    EXPECT_EQ(picture.differences(shot, Board {}, kReaderPalette), "") << "the empty board";
    EXPECT_EQ(glyph_colour(shot, 20, 1, kReaderBackground), kReaderPalette[7]) << "prompt in grey";

    reader.type("sc");
    shot = reader.wait_for([](const Screenshot& s) { return shows_prompt(s, "SC"); }, ok);
    EXPECT_TRUE(ok) << describe_rows(shot, 20, 20, kReaderBackground);
    reader.type("\b\r"); // Backspace; Enter with one character does nothing
    // This can match before Enter is handled; the proof that Enter left the entry open is "S1"
    // further down, which needs one more character accepted.
    shot = reader.wait_for([](const Screenshot& s) { return shows_prompt(s, "S"); }, ok);
    EXPECT_TRUE(ok) << describe_rows(shot, 20, 20, kReaderBackground);

    // Pause holds the reader; the key that ends the pause is not delivered.
    reader.press(XK_Pause);
    // The pause swallows "z", "1" completes "S1", and Enter now counts because there are two
    // characters. This reader was given no files, hence error 53.
    reader.type("z1\r");
    shot = reader.wait_for(
        [](const Screenshot& s) { return s.text(24, 1, 24, kReaderBackground) == "An Error has occured= 53"; }, ok);
    ASSERT_TRUE(ok) << describe_rows(shot, 19, 25, kReaderBackground) << reader.log();
    EXPECT_TRUE(shows_prompt(shot, "S1")) << describe_rows(shot, 20, 20, kReaderBackground);
    EXPECT_EQ(picture.differences(shot, Board {}, kReaderPalette), "") << "nothing replayed";

    shot = reader.press_until(
        "x", [](const Screenshot& s) { return s.text(30, 1, 25, kReaderBackground) == "Press any key to continue"; },
        ok);
    ASSERT_TRUE(ok) << describe_rows(shot, 24, 30, kReaderBackground) << reader.log();
    EXPECT_EQ(reader.press_until_exit("x"), 0) << reader.log();
}

TEST_F(ReaderWindow, Score001ReplaysEveryHalfMoveThenQAndTwoKeysEnd)
{
    const std::string file = kSamples + "/SCORE001.txt";
    const std::vector<ScoreLine> score = read_score_file(file);
    // With an empty score the replay loop would not run once and the test would pass without
    // checking a move.
    ASSERT_FALSE(score.empty());
    const int half_moves = int(score.size()) * 2;
    const BoardPicture picture(SOURCE_DIR "/reader/assets/sprite_sheet.txt");

    Reader reader(x, { .environment = {}, .files = { file } });
    reach_name_prompt(reader);
    reader.type("score001"); // the eighth character ends the entry
    Screenshot shot;
    replay_whole_game(reader, score, shot);
    // A fatal assertion in a helper returns from that helper alone, so without this check a failed
    // replay would go on to overwrite the saved picture.
    if (HasFatalFailure())
        return;
    std::filesystem::create_directories(SOURCE_DIR "/docs");
    shot.save_png(SOURCE_DIR "/docs/replay.png");

    // Q applies nothing; the next key brings the default colours back and
    // the end prompt; the key after it ends the program.
    reader.type("q");
    bool ok;
    shot = reader.press_until(
        "x", [](const Screenshot& s) { return s.text(30, 1, 25, kStartBackground) == "Press any key to continue"; },
        ok);
    ASSERT_TRUE(ok) << describe_rows(shot, 28, 30, kStartBackground) << reader.log();
    // Same position, other palette: the pixels must still show the last half-move, now in the
    // default colours.
    EXPECT_EQ(picture.differences(shot, replay(score, half_moves), kDefaultPalette), "") << "default palette";
    EXPECT_EQ(shot.text(1, 30, int(status_line(score, half_moves).size()), kStartBackground),
              status_line(score, half_moves))
        << "Q applies no half-move";
    EXPECT_EQ(reader.press_until_exit("x"), 0) << reader.log();
}

// ReaderWindow already derives from ::testing::Test, so the parameter comes through the interface
// class; TestWithParam would add a second Test base.
class SampleGame : public ReaderWindow, public ::testing::WithParamInterface<const char*> {};

TEST_P(SampleGame, ReplaysEveryHalfMoveAsItsScoreSays)
{
    const std::string name = GetParam();
    const std::string file = kSamples + "/" + name + ".txt";
    const std::vector<ScoreLine> score = read_score_file(file);
    ASSERT_FALSE(score.empty());
    Reader reader(x, { .environment = {}, .files = { file } });
    reach_name_prompt(reader);
    reader.type(name); // eight characters end the entry
    Screenshot shot;
    replay_whole_game(reader, score, shot);
}

// A name added here needs exactly eight characters, since the test sends no Enter, and only
// letters and digits, since it becomes part of the test's name.
INSTANTIATE_TEST_SUITE_P(Samples, SampleGame, ::testing::Values("SCORE002", "SCORE003"),
                         [](const auto& info) { return std::string(info.param); });

struct CloseCase {
    const char* name;
    void (*close)(Reader&);
};

// GoogleTest finds this through the namespace of CloseCase; without it a failure would print the
// raw bytes of the struct.
void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }

class ClosingTheWindow : public ReaderWindow, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(ClosingTheWindow, EndsWithCode0WithoutThePrompt)
{
    Reader reader(x);
    reach_name_prompt(reader);
    GetParam().close(reader);
    // No key follows the request, so a program that stopped at the end prompt to wait for one
    // would not pass.
    EXPECT_EQ(reader.wait_exit(), 0) << reader.log();
}

INSTANTIATE_TEST_SUITE_P(Requests, ClosingTheWindow,
                         ::testing::Values(CloseCase { "CloseButton", [](Reader& r) { r.send_close_request(); } },
                                           CloseCase { "CtrlBreak", [](Reader& r) { r.press(XK_Pause, true); } }),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
