// Close to exit in the real window: the time from the close request (the
// window's close button, or Ctrl+Break) or from the loss of the display (the
// X server killed) to the end of the process, at the name prompt, while
// 3,072 lines are listed, during the replay and in the error report; several
// runs each. Exits are seen by polling every millisecond.
#include "tests/e2e/harness.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

using namespace e2e;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRuns = 5;
const Rgb kReaderBackground = kReaderPalette[0];

bool at_prompt(const Screenshot& s) { return s.text(20, 1, 16, kReaderBackground) == "File Name is ??_"; }
bool in_replay(const Screenshot& s) { return s.text(1, 43, 3, kReaderBackground) == " 1 "; }
bool in_report(const Screenshot& s) { return s.text(24, 1, 21, kReaderBackground) == "An Error has occured="; }

struct Moment {
    const char* name;
    const char* keys;                   // typed at the name prompt
    bool (*reached)(const Screenshot&); // null: close right after the keys
};

const Moment kMoments[] = {
    { "name prompt", "", nullptr },
    { "listing 3072 lines", "list\r", nullptr },
    { "replay", "game\r", in_replay },
    { "error report", "none\r", in_report },
};

enum class Way { CloseButton, CtrlBreak, LostDisplay };
const char* way_name(Way way)
{
    return way == Way::CloseButton ? "close button" : way == Way::CtrlBreak ? "Ctrl+Break" : "display lost";
}

// Milliseconds from the close to the exit; -1 when it did not end in 3 s.
double one_run(const Moment& m, Way way)
{
    Xvfb x;
    Reader reader(x);
    std::string list, game = "E2-E4 E7-E5\r\n";
    for (int i = 0; i < 3072; ++i)
        list += game;
    std::ofstream(reader.folder() + "/LIST.txt", std::ios::binary) << list;
    std::ofstream(reader.folder() + "/GAME.txt", std::ios::binary) << game;
    if (!reader.wait_for_window())
        return -1;
    reader.type("x");
    bool ok;
    reader.wait_for(at_prompt, ok);
    if (!ok)
        return -1;
    reader.type(m.keys);
    if (m.reached) {
        reader.wait_for(m.reached, ok);
        if (!ok)
            return -1;
    }
    const auto start = Clock::now();
    if (way == Way::CtrlBreak)
        reader.press(XK_Pause, true);
    else if (way == Way::CloseButton)
        reader.send_close_request();
    else
        x.kill_server();
    while (reader.wait_exit(std::chrono::milliseconds(0)) == -1) {
        if (Clock::now() - start > std::chrono::seconds(3))
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main()
{
    std::printf("%-20s %-12s %8s %8s %8s  (ms, %d runs, goal under 100)\n", "moment", "close by", "median", "max",
                "min", kRuns);
    for (const Moment& m : kMoments)
        for (Way way : { Way::CloseButton, Way::CtrlBreak, Way::LostDisplay }) {
            std::vector<double> ms;
            int failed = 0;
            for (int i = 0; i < kRuns; ++i) {
                const double t = one_run(m, way);
                if (t < 0)
                    ++failed;
                else
                    ms.push_back(t);
            }
            std::sort(ms.begin(), ms.end());
            if (ms.empty()) {
                std::printf("%-20s %-12s   no run ended\n", m.name, way_name(way));
                continue;
            }
            std::printf("%-20s %-12s %8.1f %8.1f %8.1f%s\n", m.name, way_name(way), ms[ms.size() / 2], ms.back(),
                        ms.front(), failed ? ("  (" + std::to_string(failed) + " runs did not end)").c_str() : "");
        }
    return 0;
}
