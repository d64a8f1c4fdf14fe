// One very long score line in the real window: a file of one 100 MB line
// with no line end. Prints the time from Enter to the first key wait, the
// next key's turn, a close sent 2 s after Enter to the process's end, the
// peak memory; then the reading of 1 GiB of empty lines. A wait is seen as
// the moment the process stops using the processor (its threads' run time,
// polled every 5 ms, unchanged for 400 ms).
#include "tests/e2e/harness.h"

#include <dirent.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

using namespace e2e;
using Clock = std::chrono::steady_clock;

namespace {

const Rgb kReaderBackground = kReaderPalette[0];
constexpr size_t kLineBytes = 100'000'000;
constexpr size_t kEmptyLinesBytes = size_t(1) << 30;

// Run time of all the process's threads, in nanoseconds.
long long run_time_ns(pid_t pid)
{
    long long total = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* dir = ::opendir(tasks.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            if (e->d_name[0] == '.')
                continue;
            std::ifstream in(tasks + "/" + e->d_name + "/schedstat");
            long long ns = 0;
            if (in >> ns)
                total += ns;
        }
        ::closedir(dir);
    }
    return total;
}

// Peak resident memory in KiB (VmHWM).
long peak_kib(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// Seconds from `start` to the last moment the process used the processor
// before going quiet; -1 when it never went quiet within `patience`.
double until_quiet(pid_t pid, Clock::time_point start, std::chrono::seconds patience)
{
    long long last = run_time_ns(pid);
    auto last_change = Clock::now();
    while (Clock::now() - start < patience) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const long long now_ns = run_time_ns(pid);
        const auto now = Clock::now();
        if (now_ns != last) {
            last = now_ns;
            last_change = now;
        } else if (now - last_change > std::chrono::milliseconds(400)) {
            return std::chrono::duration<double>(last_change - start).count();
        }
    }
    return -1;
}

bool reach_prompt(Reader& reader)
{
    if (!reader.wait_for_window())
        return false;
    reader.type("x");
    bool ok;
    reader.wait_for([](const Screenshot& s) { return s.text(20, 1, 16, kReaderBackground) == "File Name is ??_"; }, ok);
    return ok;
}

void write_file(const std::string& path, size_t bytes, char c)
{
    std::ofstream out(path, std::ios::binary);
    const std::string block(1 << 20, c);
    for (size_t done = 0; done < bytes; done += block.size())
        out.write(block.data(), std::streamsize(std::min(block.size(), bytes - done)));
}

void figure(const char* what, double seconds, const char* goal)
{
    if (seconds < 0)
        std::printf("  %-44s did not finish%s\n", what, goal);
    else
        std::printf("  %-44s %8.2f s%s\n", what, seconds, goal);
}

} // namespace

int main()
{
    std::printf("one line of %zu bytes, no line end:\n", kLineBytes);
    {
        Xvfb x;
        Reader reader(x);
        write_file(reader.folder() + "/LONG.txt", kLineBytes, 'A');
        if (!reach_prompt(reader)) {
            std::printf("  the program did not reach the name prompt\n");
            return 0;
        }
        const long base = peak_kib(reader.pid());
        const auto enter = Clock::now();
        reader.type("long\r");
        figure("Enter to the first key wait", until_quiet(reader.pid(), enter, std::chrono::seconds(300)),
               " (goal 8 s or less)");
        const auto key = Clock::now();
        reader.type(" ");
        figure("the next key's turn", until_quiet(reader.pid(), key, std::chrono::seconds(300)), " (goal 2 s or less)");
        const long peak = peak_kib(reader.pid());
        const double n_mib = double(kLineBytes) / (1 << 20);
        std::printf("  %-44s %8.1f MiB (at the prompt %.1f MiB; goal %.0f MiB or less)\n", "peak memory", peak / 1024.0,
                    base / 1024.0, 100 + 4 * n_mib);
    }
    {
        Xvfb x;
        Reader reader(x);
        write_file(reader.folder() + "/LONG.txt", kLineBytes, 'A');
        if (reach_prompt(reader)) {
            reader.type("long\r");
            std::this_thread::sleep_for(std::chrono::seconds(2));
            const auto close = Clock::now();
            reader.send_close_request();
            while (reader.wait_exit(std::chrono::milliseconds(0)) == -1
                   && Clock::now() - close < std::chrono::seconds(300))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            figure("close 2 s after Enter to the process's end",
                   std::chrono::duration<double>(Clock::now() - close).count(), " (goal 0.5 s or less)");
        }
    }
    std::printf("1 GiB of empty lines (LF):\n");
    {
        Xvfb x;
        Reader reader(x);
        write_file(reader.folder() + "/EMPTY.txt", kEmptyLinesBytes, '\n');
        if (reach_prompt(reader)) {
            const auto enter = Clock::now();
            reader.type("empty\r");
            const double s = until_quiet(reader.pid(), enter, std::chrono::seconds(900));
            figure("Enter to the first key wait", s, "");
            if (s > 0)
                std::printf("  %-44s %8.1f MB/s (goal 50 or more)\n", "reading speed", kEmptyLinesBytes / s / 1e6);
        }
    }
    return 0;
}
