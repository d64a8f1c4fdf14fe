// The error box and the critical-error box in the real window: drawn over
// the page, answered by keys and by the mouse, and what each answer does.
// A small probe program on the real desktop runtime raises the errors.
#include "tests/e2e/harness.h"

#include "screen/core/box.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace e2e;

namespace {

const Rgb kBlack = kDefaultPalette[0];

Rgb rgb_of(uint32_t v) { return { uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v) }; }

// `cells` characters of text from a box label's place, black on the box's
// face ('?' for a cell that is no glyph), blanks at the end dropped.
std::string read_box_text(const Screenshot& shot, const screen::Label& at, int cells)
{
    std::string out;
    for (int cell = 0; cell < cells; ++cell) {
        uint8_t lit[16] {};
        bool clean = true;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x) {
                const Rgb p = shot.at(at.x + cell * 8 + x, at.y + y);
                if (p == rgb_of(screen::kBoxText))
                    lit[y] |= uint8_t(0x80 >> x);
                else if (!(p == rgb_of(screen::kBoxFace)))
                    clean = false;
            }
        char found = '?';
        for (int i = 0; clean && i < 256 && found == '?'; ++i)
            if (std::memcmp(screen::kFont8x16[(i + 32) % 256], lit, sizeof lit) == 0)
                found = char((i + 32) % 256);
        out += found;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// The window's picture with `box` drawn over it, as the window draws it.
Screenshot with_box(const Screenshot& page, const screen::Box& box)
{
    std::vector<uint32_t> pixels(size_t(page.width) * size_t(page.height));
    screen::Image image { pixels.data(), page.width, page.height };
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            const Rgb p = page.at(x, y);
            image.at(x, y) = screen::bgra(p.r, p.g, p.b);
        }
    screen::draw_box(image, box);
    Screenshot out = page;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            const uint32_t v = image.at(x, y);
            out.pixels[size_t(y) * size_t(page.width) + size_t(x)] = rgb_of(v);
        }
    return out;
}

int differences(const Screenshot& a, const Screenshot& b)
{
    if (a.width != b.width || a.height != b.height)
        return -1;
    int n = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        n += !(a.pixels[i] == b.pixels[i]);
    return n;
}

struct Answer {
    const char* name;
    // Answers the box; `box` is what the window shows.
    std::function<void(Reader&, const Screenshot& page, screen::Box box)> give;
    bool goes_on; // else the program ends at once with exit code 0
};

void PrintTo(const Answer& a, std::ostream* out) { *out << a.name; }

// The centre of button `i` in window coordinates (the frame fills the window).
void click_button(Reader& reader, const screen::Box& box, int i)
{
    const screen::BoxLayout l = screen::layout_box(box, 480);
    reader.click(l.buttons[i].x + l.buttons[i].w / 2, l.buttons[i].y + l.buttons[i].h / 2);
}

// Waits until the window shows `box` with its focus on `focus`.
void expect_focus(Reader& reader, const Screenshot& page, screen::Box box, int focus)
{
    box.focus = focus;
    const Screenshot want = with_box(page, box);
    bool ok;
    Screenshot shot = reader.wait_for([&](const Screenshot& s) { return differences(s, want) == 0; }, ok);
    EXPECT_TRUE(ok) << "focus " << focus << ": " << differences(shot, want) << " pixels differ";
}

class BoxInTheWindow : public ::testing::TestWithParam<Answer> {
protected:
    Xvfb x;

    // Starts the probe, waits for its page, presses the key that raises
    // the error and checks that the box is drawn over the page. Returns the
    // page and the box shown.
    void raise(Reader& reader, screen::BoxKind kind, Screenshot& page, screen::Box& box)
    {
        ASSERT_TRUE(reader.wait_for_window()) << reader.log();
        bool ok;
        page = reader.wait_for([](const Screenshot& s) { return s.text(1, 1, 5, kBlack) == "ready"; }, ok);
        ASSERT_TRUE(ok) << describe_rows(page, 1, 3, kBlack) << reader.log();
        if (kind == screen::BoxKind::Error) {
            const int line = std::stoi(page.text(2, 5, 6, kBlack));
            box = { kind, 9, line, "Subscript out of range", 0 };
        } else {
            box = { kind, 0, 0, "Out of memory", 0 };
        }
        const Screenshot want = with_box(page, box);
        Screenshot shot;
        ok = false;
        for (int i = 0; i < 5 && !ok; ++i) {
            reader.type("x");
            shot = reader.wait_for([&](const Screenshot& s) { return differences(s, want) == 0; }, ok, 4s);
        }
        ok = differences(shot, want) == 0;
        if (!ok)
            shot.save_png(reader.folder() + "/../box-failure.png");
        ASSERT_TRUE(ok) << differences(shot, want) << " pixels differ from the page with the box over it\n"
                        << describe_rows(shot, 1, 3, kBlack) << reader.log();
    }
};

using ErrorBoxInTheWindow = BoxInTheWindow;

TEST_P(ErrorBoxInTheWindow, IsDrawnOverThePageAndItsAnswerHolds)
{
    Reader reader(x, { .environment = { { "CHESS_PROBE", "error" } }, .files = {}, .program = PROBE_BINARY });
    Screenshot page;
    screen::Box box;
    raise(reader, screen::BoxKind::Error, page, box);
    if (HasFatalFailure())
        return;
    GetParam().give(reader, page, box);
    if (!GetParam().goes_on) {
        EXPECT_EQ(reader.wait_exit(), 0) << reader.log();
        return;
    }
    // Yes: the box goes and the step after the failing one runs.
    bool ok;
    Screenshot shot = reader.wait_for([](const Screenshot& s) { return s.text(3, 1, 7, kBlack) == "went on"; }, ok);
    ASSERT_TRUE(ok) << describe_rows(shot, 1, 4, kBlack) << reader.log();
    shot = reader.wait_for([](const Screenshot& s) { return s.text(30, 1, 25, kBlack) == "Press any key to continue"; },
                           ok);
    ASSERT_TRUE(ok) << describe_rows(shot, 28, 30, kBlack) << reader.log();
    EXPECT_EQ(shot.text(1, 1, 5, kBlack), "ready") << "the box is gone, the page stays";
    EXPECT_EQ(reader.press_until_exit("x"), 0) << reader.log();
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ErrorBoxInTheWindow,
    ::testing::Values(
        Answer { "Y", [](Reader& r, const Screenshot&, screen::Box) { r.type("y"); }, true },
        Answer { "N", [](Reader& r, const Screenshot&, screen::Box) { r.type("n"); }, false },
        Answer { "EnterOnYes", [](Reader& r, const Screenshot&, screen::Box) { r.press(XK_Return); }, true },
        Answer { "TabThenEnterOnNo",
                 [](Reader& r, const Screenshot& page, screen::Box box) {
                     r.press(XK_Tab);
                     expect_focus(r, page, box, 1);
                     r.press(XK_Return);
                 },
                 false },
        Answer { "ArrowsMoveTheFocus",
                 [](Reader& r, const Screenshot& page, screen::Box box) {
                     r.press(XK_Right);
                     expect_focus(r, page, box, 1);
                     r.press(XK_Left);
                     expect_focus(r, page, box, 0);
                     r.press(XK_Right);
                     expect_focus(r, page, box, 1);
                     r.press(XK_Return);
                 },
                 false },
        Answer { "ClickYes", [](Reader& r, const Screenshot&, screen::Box box) { click_button(r, box, 0); }, true },
        Answer { "ClickNo", [](Reader& r, const Screenshot&, screen::Box box) { click_button(r, box, 1); }, false },
        Answer { "CloseButton", [](Reader& r, const Screenshot&, screen::Box) { r.send_close_request(); }, false },
        Answer { "CtrlBreak", [](Reader& r, const Screenshot&, screen::Box) { r.press(XK_Pause, true); }, false }),
    [](const auto& info) { return std::string(info.param.name); });

using CriticalBoxInTheWindow = BoxInTheWindow;

TEST_P(CriticalBoxInTheWindow, IsDrawnOverThePageAndEveryAnswerEndsWithCode0)
{
    Reader reader(x, { .environment = { { "CHESS_PROBE", "critical" } }, .files = {}, .program = PROBE_BINARY });
    Screenshot page;
    screen::Box box;
    raise(reader, screen::BoxKind::Critical, page, box);
    if (HasFatalFailure())
        return;
    GetParam().give(reader, page, box);
    EXPECT_EQ(reader.wait_exit(), 0) << reader.log();
}

INSTANTIATE_TEST_SUITE_P(
    Answers, CriticalBoxInTheWindow,
    ::testing::Values(
        Answer { "Enter", [](Reader& r, const Screenshot&, screen::Box) { r.press(XK_Return); }, false },
        Answer { "Space", [](Reader& r, const Screenshot&, screen::Box) { r.type(" "); }, false },
        Answer { "Esc", [](Reader& r, const Screenshot&, screen::Box) { r.press(XK_Escape); }, false },
        Answer { "ClickOk", [](Reader& r, const Screenshot&, screen::Box box) { click_button(r, box, 0); }, false },
        Answer { "CloseButton", [](Reader& r, const Screenshot&, screen::Box) { r.send_close_request(); }, false },
        Answer { "CtrlBreak", [](Reader& r, const Screenshot&, screen::Box) { r.press(XK_Pause, true); }, false }),
    [](const auto& info) { return std::string(info.param.name); });

// --- Reaching the boxes in a real run of the reader ---------------------------------

// The move number of the status line after Esc at the name prompt, where it
// stands alone from column 43.
bool shows_move_number(const Screenshot& s, int number)
{
    const std::string item = " " + std::to_string(number) + " ";
    return s.text(1, 43, int(item.size()), kReaderBackground) == item;
}

// Esc at the name prompt, then 6,144 keys: the half-move after move number
// 3073 is reached raises error 9, and without a name the box shows it.
TEST(ReachingTheBoxes, MoveNumber3073WithoutANameShowsTheErrorBoxAtEveryHalfMove)
{
    Xvfb x;
    Reader reader(x);
    Screenshot shot;
    ASSERT_TRUE(reader.reach_name_prompt(shot)) << describe_rows(shot, 20, 20, kReaderBackground) << reader.log();
    bool ok;
    reader.type("\x1b");

    // After k half-moves the status line shows move number k / 2 + 1; for
    // an even k no other k shows it, so seeing it means every key of the
    // burst was read. Bursts of 14 distinct keys: one left over from the
    // last burst and the next burst still fit the 15-key buffer.
    const std::string keys = "abcdefghijklmn";
    int half_moves = 1; // the first is applied before the first key
    shot = reader.wait_for([](const Screenshot& s) { return shows_move_number(s, 1); }, ok);
    ASSERT_TRUE(ok) << describe_rows(shot, 1, 1, kReaderBackground) << reader.log();
    while (half_moves < 6144) {
        const int burst = half_moves == 1 ? 1 : std::min(14, 6144 - half_moves);
        reader.type_burst(keys.substr(0, size_t(burst)));
        half_moves += burst;
        shot = reader.wait_for([&](const Screenshot& s) { return shows_move_number(s, half_moves / 2 + 1); }, ok);
        ASSERT_TRUE(ok) << "after " << half_moves << " half-moves\n"
                        << describe_rows(shot, 1, 1, kReaderBackground) << reader.log();
    }
    ASSERT_TRUE(shows_move_number(shot, 3073));
    const Screenshot page = shot;

    // The next key: error 9 in the box, over the page as it was.
    reader.type("z");
    screen::Box box { screen::BoxKind::Error, 9, 0, "Subscript out of range", 0 };
    const screen::Label line_label = screen::layout_box(box, 480).lines[0];
    shot = reader.wait_for([&](const Screenshot& s) { return read_box_text(s, line_label, 6) == "Line:"; }, ok);
    ASSERT_TRUE(ok) << reader.log();
    const std::string line_text = read_box_text(shot, line_label, 12);
    ASSERT_EQ(line_text.substr(0, 6), "Line: ");
    box.line = std::stoi(line_text.substr(6));
    const Screenshot want = with_box(page, box);
    shot = reader.wait_for([&](const Screenshot& s) { return differences(s, want) == 0; }, ok);
    ASSERT_TRUE(ok) << differences(shot, want) << " pixels differ from the page with the box over it";

    // Yes: the turn goes on with empty move texts and waits for a key; the
    // next half-move brings the box back, and No ends the program.
    reader.type("y");
    shot = reader.wait_for([&](const Screenshot& s) { return differences(s, page) == 0; }, ok);
    ASSERT_TRUE(ok) << differences(shot, page) << " pixels differ from the page without the box";
    reader.type("z");
    shot = reader.wait_for([&](const Screenshot& s) { return differences(s, want) == 0; }, ok);
    ASSERT_TRUE(ok) << differences(shot, want) << " pixels differ from the page with the box again";
    reader.type("n");
    EXPECT_EQ(reader.wait_exit(), 0) << reader.log();
}

// A score file whose one line cannot fit in the address space the program
// may use: the critical-error box, then the end with exit code 0. The file
// is sparse, so it costs no disk; the limit keeps the machine safe.
TEST(ReachingTheBoxes, ALineThatCannotFitShowsTheCriticalBox)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit under an address-space limit";
#endif
    Xvfb x;
    Reader reader(x, { .environment = {}, .files = {}, .address_space_limit = 768ull << 20 });
    {
        std::ofstream game(reader.folder() + "/GAME.txt", std::ios::binary);
    }
    std::filesystem::resize_file(reader.folder() + "/GAME.txt", 1ull << 30); // 1 GiB of byte 0, no line end
    Screenshot shot;
    ASSERT_TRUE(reader.reach_name_prompt(shot)) << describe_rows(shot, 20, 20, kReaderBackground) << reader.log();
    bool ok;
    const Screenshot page = shot;
    reader.type("game\r");

    const screen::Box box { screen::BoxKind::Critical, 0, 0, "Out of memory", 0 };
    const screen::BoxLayout l = screen::layout_box(box, 480);
    shot = reader.wait_for([&](const Screenshot& s) { return read_box_text(s, l.lines[0], 13) == "Out of memory"; }, ok,
                           60s);
    ASSERT_TRUE(ok) << describe_rows(shot, 20, 21, kReaderBackground) << reader.log();
    reader.press(XK_Return);
    EXPECT_EQ(reader.wait_exit(), 0) << reader.log();
}

} // namespace
