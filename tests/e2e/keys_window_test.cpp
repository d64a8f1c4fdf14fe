// Keys and the window as the X server gives them: Pause in the waits, a
// held key, Alt with a key, modifiers alone, the window's sizes, full
// screen, and a lost display.
#include "tests/e2e/harness.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

using namespace e2e;

namespace {

const Rgb kDefaultBackground = kDefaultPalette[0];
const std::string kEndPrompt = "Press any key to continue";

// Every White text is E2-E4 and every Black text E7-E5: the status line
// tells the half-moves by the move number alone.
std::string status_after(int half_move)
{
    const int number = half_move / 2 + 1;
    const std::string item = " " + std::to_string(number) + " ";
    return "E2-E4        " + item + std::string(14 - item.size(), ' ') + "E7-E5";
}

class InTheWindow : public ::testing::Test {
protected:
    Xvfb x;

    // The reader in the replay after its first half-move.
    void reach_replay(Reader& reader)
    {
        std::string score;
        for (int i = 0; i < 40; ++i)
            score += "E2-E4 E7-E5\r\n";
        std::ofstream(reader.folder() + "/GAME.txt", std::ios::binary) << score;
        Screenshot shot;
        ASSERT_TRUE(reader.reach_name_prompt(shot)) << describe_rows(shot, 20, 20, kReaderBackground) << reader.log();
        reader.type("game\r");
        expect_status(reader, 1, kReaderBackground);
    }
    void expect_status(Reader& reader, int half_move, Rgb background)
    {
        const std::string want = status_after(half_move);
        bool ok;
        Screenshot shot = reader.wait_for(
            [&](const Screenshot& s) { return s.text(1, 30, int(want.size()), background) == want; }, ok);
        ASSERT_TRUE(ok) << "half-move " << half_move << "\n" << describe_rows(shot, 1, 1, background) << reader.log();
    }
};

// After Q and at the end prompt, the key that ends a pause ends no wait.
TEST_F(InTheWindow, TheKeyThatEndsAPauseEndsNoWait)
{
    Reader reader(x);
    reach_replay(reader);
    if (HasFatalFailure())
        return;
    reader.type("q");
    std::this_thread::sleep_for(300ms); // the reader waits for the key press after Q
    reader.press(XK_Pause);
    reader.type("x"); // ends the pause only
    reader.type("y"); // ends the wait after Q
    bool ok;
    Screenshot shot = reader.wait_for(
        [](const Screenshot& s) { return s.text(30, 1, 25, kDefaultBackground) == kEndPrompt; }, ok);
    ASSERT_TRUE(ok) << describe_rows(shot, 29, 30, kDefaultBackground) << reader.log();
    EXPECT_EQ(reader.wait_exit(300ms), -1) << "the end prompt waits for a new key";

    reader.press(XK_Pause);
    reader.type("x"); // ends the pause only
    EXPECT_EQ(reader.wait_exit(300ms), -1) << "the end prompt still waits";
    EXPECT_EQ(reader.press_until_exit("y"), 0) << reader.log();
}

struct KeyCase {
    const char* name;
    void (*press)(Reader&);
    int half_moves; // applied by the keys
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class KeysInTheWindow : public InTheWindow, public ::testing::WithParamInterface<KeyCase> {};

// The keys, then Q: the status line at the end tells how many half-moves
// they applied.
TEST_P(KeysInTheWindow, ApplyTheirHalfMoves)
{
    ASSERT_TRUE(x.repeat_keys()) << "the server must repeat held keys";
    Reader reader(x);
    reach_replay(reader);
    if (HasFatalFailure())
        return;
    GetParam().press(reader);
    reader.type("q");
    bool ok;
    Screenshot shot = reader.press_until(
        "x", [](const Screenshot& s) { return s.text(30, 1, 25, kDefaultBackground) == kEndPrompt; }, ok);
    ASSERT_TRUE(ok) << describe_rows(shot, 1, 30, kDefaultBackground) << reader.log();
    const std::string want = status_after(1 + GetParam().half_moves);
    EXPECT_EQ(shot.text(1, 30, int(want.size()), kDefaultBackground), want);
    EXPECT_EQ(reader.press_until_exit("x"), 0) << reader.log();
}

INSTANTIATE_TEST_SUITE_P(Keys, KeysInTheWindow,
                         ::testing::Values(
                             // Held well past the server's repeat delay: one press all the same.
                             KeyCase { "HeldKey", [](Reader& r) { r.hold(XK_space, 1500ms); }, 1 },
                             KeyCase { "HeldLetter", [](Reader& r) { r.hold(XK_a, 1500ms); }, 1 },
                             // Alt+Q gives character 0, which is not Q: a half-move.
                             KeyCase { "AltWithAKey", [](Reader& r) { r.press_with(XK_Alt_L, XK_q); }, 1 },
                             KeyCase { "ModifiersAlone",
                                       [](Reader& r) {
                                           for (XKeySym key : { XK_Shift_L, XK_Shift_R, XK_Control_L, XK_Control_R,
                                                                XK_Alt_L, XK_Caps_Lock, XK_Caps_Lock })
                                               r.press(key);
                                       },
                                       0 }),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The window ------------------------------------------------------------------

bool wait_for_size(Reader& reader, int width, int height)
{
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (reader.window_size() == std::make_pair(width, height))
            return true;
        std::this_thread::sleep_for(15ms);
    }
    return false;
}

// The probe reads its first key on the start-up page, then selects the mode.
TEST(Window, IsCreated640x400AndBecomes640x480WithTheMode)
{
    Xvfb x;
    Reader reader(x, { .environment = { { "CHESS_PROBE", "mode" } }, .files = {}, .program = PROBE_BINARY });
    ASSERT_TRUE(reader.wait_for_window()) << reader.log();
    EXPECT_EQ(reader.window_size(), std::make_pair(640, 400));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(reader.window_size(), std::make_pair(640, 400)) << "no mode selected yet";
    reader.type("x");
    EXPECT_TRUE(wait_for_size(reader, 640, 480)) << reader.window_size().first << "x" << reader.window_size().second;
    reader.send_close_request();
    EXPECT_EQ(reader.wait_exit(), 0) << reader.log();
}

// On a 16:9 screen the 4:3 page fills the height, with black bars beside it.
TEST(Window, AltEnterShowsThePageFullScreenWithBarsAndBack)
{
    Xvfb x("1280x720");
    Reader reader(x, { .environment = {}, .files = {}, .program = PROBE_BINARY });
    ASSERT_TRUE(reader.wait_for_window()) << reader.log();
    bool ok;
    const Screenshot page = reader.wait_for(
        [](const Screenshot& s) { return s.text(1, 1, 5, kDefaultBackground) == "ready"; }, ok);
    ASSERT_TRUE(ok) << reader.log();
    ASSERT_EQ(page.width, 640);
    ASSERT_EQ(page.height, 480);

    reader.press_with(XK_Alt_L, XK_Return);
    ASSERT_TRUE(wait_for_size(reader, 1280, 720)) << reader.window_size().first << "x" << reader.window_size().second;
    // The page at 1.5 times its size: 960x720 from x = 160; every pixel of
    // it is its page pixel, the bars are black.
    const Screenshot full = reader.wait_for(
        [&](const Screenshot& s) {
            if (s.width != 1280 || s.height != 720)
                return false;
            for (int y = 0; y < 720; ++y)
                for (int x = 0; x < 1280; ++x) {
                    const bool bar = x < 160 || x >= 1120;
                    const Rgb want = bar ? kDefaultBackground : page.at((x - 160) * 2 / 3, y * 2 / 3);
                    if (!(s.at(x, y) == want))
                        return false;
                }
            return true;
        },
        ok);
    EXPECT_TRUE(ok) << "the full-screen picture is not the page scaled with bars";

    reader.press_with(XK_Alt_L, XK_Return);
    ASSERT_TRUE(wait_for_size(reader, 640, 480)) << reader.window_size().first << "x" << reader.window_size().second;
    const Screenshot back = reader.wait_for(
        [&](const Screenshot& s) { return s.width == 640 && s.height == 480 && s.pixels == page.pixels; }, ok);
    EXPECT_TRUE(ok) << "the window shows the page as before";
    reader.send_close_request();
    EXPECT_EQ(reader.wait_exit(), 0) << reader.log();
}

// The display lost once the window runs (the welcome page is shown). The
// 100 ms goal is measured by scripts/bench-close; here only the ending.
TEST(Window, ALostDisplayEndsTheProgramWithCode1)
{
    Xvfb x;
    Reader reader(x);
    ASSERT_TRUE(reader.wait_for_window()) << reader.log();
    bool ok;
    Screenshot shot = reader.wait_for(
        [](const Screenshot& s) { return s.text(10, 20, 19, kDefaultBackground) == "Any key to continue"; }, ok);
    ASSERT_TRUE(ok) << describe_rows(shot, 10, 10, kDefaultBackground) << reader.log();
    x.kill_server();
    EXPECT_EQ(reader.wait_exit(), 1) << reader.log();
}

} // namespace
