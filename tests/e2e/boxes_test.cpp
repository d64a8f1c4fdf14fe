// The error box and the critical-error box in the real window: drawn over
// the page, answered by keys and by the mouse, and what each answer does.
// A small probe program on the real desktop runtime raises the errors.
#include "tests/e2e/harness.h"

#include "screen/core/box.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <functional>

using namespace e2e;

namespace {

const Rgb kBlack = kDefaultPalette[0];

// The window's picture with `box` drawn over it, as the window draws it.
Screenshot with_box(const Screenshot& page, const screen::Box& box)
{
    std::vector<uint32_t> pixels(size_t(page.width) * size_t(page.height));
    screen::Image image { pixels.data(), page.width, page.height };
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            const Rgb p = page.at(x, y);
            image.at(x, y) = screen::rgba(p.r, p.g, p.b);
        }
    screen::draw_box(image, box);
    Screenshot out = page;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            const uint32_t v = image.at(x, y);
            out.pixels[size_t(y) * size_t(page.width) + size_t(x)] = { uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v) };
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
    Screenshot shot = reader.wait_for(
        [](const Screenshot& s) { return s.text(3, 1, 7, kBlack) == "went on"; }, ok);
    ASSERT_TRUE(ok) << describe_rows(shot, 1, 4, kBlack) << reader.log();
    shot = reader.wait_for(
        [](const Screenshot& s) { return s.text(30, 1, 25, kBlack) == "Press any key to continue"; }, ok);
    ASSERT_TRUE(ok) << describe_rows(shot, 28, 30, kBlack) << reader.log();
    EXPECT_EQ(shot.text(1, 1, 5, kBlack), "ready") << "the box is gone, the page stays";
    EXPECT_EQ(reader.press_until_exit("x"), 0) << reader.log();
}

INSTANTIATE_TEST_SUITE_P(Answers, ErrorBoxInTheWindow,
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

INSTANTIATE_TEST_SUITE_P(Answers, CriticalBoxInTheWindow,
    ::testing::Values(
        Answer { "Enter", [](Reader& r, const Screenshot&, screen::Box) { r.press(XK_Return); }, false },
        Answer { "Space", [](Reader& r, const Screenshot&, screen::Box) { r.type(" "); }, false },
        Answer { "Esc", [](Reader& r, const Screenshot&, screen::Box) { r.press(XK_Escape); }, false },
        Answer { "ClickOk", [](Reader& r, const Screenshot&, screen::Box box) { click_button(r, box, 0); }, false },
        Answer { "CloseButton", [](Reader& r, const Screenshot&, screen::Box) { r.send_close_request(); }, false },
        Answer { "CtrlBreak", [](Reader& r, const Screenshot&, screen::Box) { r.press(XK_Pause, true); }, false }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
