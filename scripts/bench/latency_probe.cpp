// Key press to changed pixels in the real window: 200 presses of the space
// bar during a replay, each timed (CLOCK_MONOTONIC) from the XTEST key event
// to the first damage of the window after which the board or the status line
// differs. Waiting on XDamage instead of polling screenshots leaves the X
// server to the program while it draws.
#include "tests/e2e/harness.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <numeric>
#include <thread>
#include <vector>

using namespace e2e;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kPresses = 200;

// The board block and the status line: where a half-move shows.
std::vector<uint32_t> grab(Display* d, Window w)
{
    std::vector<uint32_t> out;
    for (auto [x, y, width, height] : { std::array<int, 4> { 100, 100, 129, 129 }, { 232, 0, 400, 16 } }) {
        XImage* image = XGetImage(d, w, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
        if (!image)
            return {};
        const uint32_t* p = reinterpret_cast<const uint32_t*>(image->data);
        out.insert(out.end(), p, p + size_t(image->bytes_per_line / 4) * size_t(height));
        XDestroyImage(image);
    }
    return out;
}

// Waits until two grabs 30 ms apart agree: the redraw is over.
std::vector<uint32_t> settle(Display* d, Window w)
{
    std::vector<uint32_t> last = grab(d, w);
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        std::vector<uint32_t> now = grab(d, w);
        if (now == last)
            break;
        last = std::move(now);
    }
    while (XPending(d)) { // old damage reports
        XEvent event;
        XNextEvent(d, &event);
    }
    return last;
}

int g_damage_event = 0;

// Waits for the next damage report of the window (or the deadline).
void wait_for_damage(Display* d, Clock::time_point deadline)
{
    for (;;) {
        while (XPending(d)) {
            XEvent event;
            XNextEvent(d, &event);
            if (event.type == g_damage_event + XDamageNotify)
                return;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return;
        pollfd p { ConnectionNumber(d), POLLIN, 0 };
        poll(&p, 1, int(left));
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: latency_probe SCORE_FILE\n", stderr);
        return 0;
    }
    Xvfb x;
    Reader reader(x, { .environment = {}, .files = { argv[1] } });
    if (!reader.wait_for_window()) {
        std::fputs("latency: the program showed no window\n", stderr);
        return 0;
    }
    reader.type("x");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    reader.type("bench\r");
    std::this_thread::sleep_for(std::chrono::seconds(1));

    Display* d = x.display();
    const Window w = reader.window();
    const KeyCode space = XKeysymToKeycode(d, XK_space);
    int damage_error = 0;
    if (!XDamageQueryExtension(d, &g_damage_event, &damage_error)) {
        std::fputs("latency: no XDamage extension\n", stderr);
        return 0;
    }
    // Reports every change as it comes; each report is read, none subtracted.
    XDamageCreate(d, w, XDamageReportRawRectangles);
    std::vector<double> ms;
    for (int i = 0; i < kPresses; ++i) {
        const std::vector<uint32_t> before = settle(d, w);
        const auto start = Clock::now();
        XTestFakeKeyEvent(d, space, True, 0);
        XTestFakeKeyEvent(d, space, False, 0);
        XFlush(d);
        const auto give_up = start + std::chrono::seconds(2);
        for (;;) {
            wait_for_damage(d, give_up);
            if (grab(d, w) != before || Clock::now() > give_up)
                break;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    const double mean = std::accumulate(ms.begin(), ms.end(), 0.0) / double(ms.size());
    std::printf("key press to changed pixels over %d presses: median %.2f ms, mean %.2f ms, p90 %.2f ms, max %.2f ms\n",
                kPresses, ms[ms.size() / 2], mean, ms[ms.size() * 9 / 10], ms.back());
    reader.send_close_request();
    reader.wait_exit();
    return 0;
}
