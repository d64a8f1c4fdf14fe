// Pause in each of the reader's waits: the key that ends a pause is seen by
// no wait and no key read, and the next key does what it always does.
#include "reader/reader.h"
#include "reader_session.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using reader_session::Session;

// Everything a key could change: the page's text, the first palette entry,
// the keys waiting, the last key read, and whether the program still runs.
std::string state(Session& s)
{
    std::string out;
    for (int row = 1; row <= 30; ++row)
        out += s.row(row) + "\n";
    const screen::Rgb6 background = s.h.runtime().display.palette()[0];
    out += "palette 0: " + std::to_string(background.r) + "," + std::to_string(background.g) + ","
           + std::to_string(background.b) + "\n";
    out += "keys waiting: " + std::to_string(s.h.buffered_keys()) + "\n";
    out += "key read: " + std::to_string(key_pressed.empty() ? -1 : int(uint8_t(key_pressed[0]))) + "\n";
    out += s.h.finished() ? "ended\n" : "running\n";
    return out;
}

struct Wait {
    const char* name;
    std::function<void(Session&)> reach; // leaves the reader in the wait
};

void to_replay(Session& s)
{
    s.folder.write("GAME.txt", "E2-E4 E7-E5\r\nG1-F3 B8-C6\r\n");
    s.open("GAME\r");
}

const Wait kWaits[] = {
    { "WelcomePage",
      [](Session& s) {
          s.h.bind_to_this_thread();
          s.h.start();
          ASSERT_TRUE(s.h.wait_for_key_wait());
      } },
    { "Replay", to_replay },
    { "AfterQ",
      [](Session& s) {
          to_replay(s);
          ASSERT_TRUE(s.press("q"));
      } },
    { "Report", [](Session& s) { s.open("NOFILE\r"); } },
    { "EndPrompt",
      [](Session& s) {
          to_replay(s);
          ASSERT_TRUE(s.press("q"));
          ASSERT_TRUE(s.press("x"));
          ASSERT_EQ(s.row(30).substr(0, 25), "Press any key to continue");
      } },
};

TEST(PauseTest, TheKeyThatEndsAPauseIsSeenByNoWait)
{
    for (const Wait& wait : kWaits) {
        SCOPED_TRACE(wait.name);
        Session s;
        wait.reach(s);
        if (testing::Test::HasFatalFailure())
            return;
        const std::string before = state(s);
        s.h.press_pause();
        s.h.press("x"); // ends the pause only
        s.h.wait_for_key_wait();
        EXPECT_EQ(state(s), before);
        s.h.press_pause();
        s.h.press_modifier(); // Shift alone ends a pause too, unseen
        s.h.wait_for_key_wait();
        EXPECT_EQ(state(s), before);

        s.h.press("y"); // the next key is seen again
        s.h.wait_for_key_wait();
        EXPECT_NE(state(s), before);
        s.h.close();
        EXPECT_EQ(s.h.wait_exit(), 0);
    }
}

} // namespace
