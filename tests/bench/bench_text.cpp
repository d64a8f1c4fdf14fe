// Times the score listing at its largest: 3,072 lines of 11 characters
// printed below the name prompt, 3,064 of them scrolling the page, as the
// reader writes them (an item, a line end and a stop point per line).
#include "screen/testing/headless.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace screen;

namespace {

constexpr int kLines = 3072;
constexpr int kRepeats = 9;

double list_once()
{
    Headless h;
    h.bind_to_this_thread();
    select_mode_640x480();
    set_text_colour(7);
    char lines[kLines][16];
    for (int i = 0; i < kLines; ++i)
        std::snprintf(lines[i], sizeof lines[i], "E2-E4 %05d", i + 1); // 11 characters
    locate(21, 1);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kLines; ++i) {
        print_item(lines[i]);
        stop_point();
        print_end_line();
        stop_point();
    }
    const auto stop = std::chrono::steady_clock::now();
    if (h.text(28, 1, 11) != lines[kLines - 1])
        std::printf("warning: the last line is not on row 28\n");
    return std::chrono::duration<double, std::milli>(stop - start).count();
}

} // namespace

int main()
{
    std::vector<double> ms;
    for (int i = 0; i < kRepeats; ++i)
        ms.push_back(list_once());
    std::sort(ms.begin(), ms.end());
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("listing %d lines of 11 characters (%d scrolls), %d runs:\n", kLines, kLines - 8, kRepeats);
    std::printf("  fastest %.2f ms, median %.2f ms, slowest %.2f ms (goal: under 50 ms)\n", ms.front(),
                ms[ms.size() / 2], ms.back());
    std::printf("  per line %.2f us\n", ms[ms.size() / 2] * 1000.0 / kLines);
    std::printf("  peak memory (max resident set) %ld KiB\n", usage.ru_maxrss);
    return 0;
}
