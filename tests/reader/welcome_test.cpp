// The welcome page: its ten lines, its key, and the clean page it leaves.
#include "screen/testing/headless.h"
#include "reader/reader.h"
#include "tests/common/welcome_lines.h"
#include "tests/common/pixel_region.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using test_text::kWelcomeLines;

void welcome_entry()
{
    screen::select_mode_640x480();
    create_reader_variables();
    show_welcome();
    screen::read_key(); // a second wait, so the test sees the page after the key
}

TEST(WelcomeTest, PageShowsTheTenLinesInWhiteUntilAKey)
{
    screen::Headless h { screen::Program { welcome_entry, {} } };
    h.start();
    ASSERT_TRUE(h.wait_for_key_wait());
    for (int row = 1; row <= 10; ++row) {
        const std::string line = kWelcomeLines[row - 1];
        EXPECT_EQ(h.row_text(row), line + std::string(80 - line.size(), ' ')) << "row " << row;
    }
    for (int row = 11; row <= 30; ++row)
        EXPECT_EQ(h.row_text(row), std::string(80, ' ')) << "row " << row;
    EXPECT_EQ(h.text(10, 20, 19), "Any key to continue");
    EXPECT_EQ(h.text(7, 34, 10), "  SCORE001");
    EXPECT_EQ(h.text_colour_at(1, 1), 15);
    EXPECT_EQ(h.text_colour_at(10, 20), 15);
    EXPECT_EQ(h.runtime().cursor.row, 11);
    EXPECT_EQ(h.runtime().cursor.column, 1);

    h.press("q"); // Q does not quit here: the page just goes
    ASSERT_TRUE(h.wait_for_key_wait());
    EXPECT_TRUE(pixel_region::region_is(h, 0, 0, 639, 479, 0));
    EXPECT_EQ(h.runtime().cursor.row, 1);
    EXPECT_EQ(h.runtime().cursor.column, 1);
    h.close();
    h.wait_exit();
}

// Any key ends the wait, also one without a character; the one key is used
// up and a second one stays for the name entry.
TEST(WelcomeTest, TakesExactlyOneKey)
{
    struct Case {
        const char* name;
        void (*press)(screen::Headless&);
    };
    const Case cases[] = {
        { "letter", [](screen::Headless& h) { h.press("a"); } },
        { "Enter", [](screen::Headless& h) { h.press_code(13); } },
        { "Esc", [](screen::Headless& h) { h.press_code(27); } },
        { "Backspace", [](screen::Headless& h) { h.press_code(8); } },
        { "arrow", [](screen::Headless& h) { h.press_without_character(); } },
    };
    for (const auto& c : cases) {
        screen::Headless h;
        h.bind_to_this_thread();
        screen::select_mode_640x480();
        create_reader_variables();
        c.press(h);
        h.press("z");
        show_welcome();
        EXPECT_EQ(h.buffered_keys(), 1u) << c.name;
        EXPECT_EQ(screen::read_key(), "z") << c.name;
        EXPECT_TRUE(pixel_region::region_is(h, 0, 0, 639, 479, 0)) << c.name;
        EXPECT_EQ(screen::cursor_row(), 1) << c.name;
        EXPECT_EQ(screen::cursor_column(), 1) << c.name;
    }
}

} // namespace
