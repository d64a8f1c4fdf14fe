// Start-up and end of the desktop program, in this order: the audio device
// and its context, the executable's folder as working directory, the wait
// for the clock's next second, the runtime with its start-up text page, the
// reader's thread, then the window and its event loop on the initial thread.
// At the end the reader's thread is joined before the audio device closes
// and the process exits.
//
// No timer-event thread is started: the reader uses no timer events, and an
// idle thread would only cost a wake-up.
#include "screen/desktop/desktop.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <thread>

namespace screen {
namespace {

struct Running {
    WindowHost* host = nullptr;
    std::thread* reader = nullptr;
};
Running g_running;

void enter_executable_folder()
{
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !exe.has_parent_path() || chdir(exe.parent_path().c_str()) != 0)
        std::fputs("chess-reader: cannot enter the executable's folder\n", stderr);
}

void end_reader()
{
    if (g_running.reader && g_running.reader->joinable())
        g_running.reader->join();
}

} // namespace

[[noreturn]] void end_process_now(int exit_code)
{
    if (g_running.host)
        g_running.host->close_program();
    end_reader();
    close_audio();
    std::fflush(nullptr);
    _exit(exit_code);
}

int run_program(int argc, char** argv, const Program& program)
{
    if (int code = open_audio(); code != 0) {
        std::fputs(code == 111 ? "chess-reader: no audio device\n" : "chess-reader: no audio context\n", stderr);
        return code;
    }
    enter_executable_folder();
    wait_for_next_second(system_clock());

    WindowHost host;
    Runtime runtime(program, host); // its page starts as the 80x25 text page
    host.attach(HostSide(runtime));
    std::thread reader([&] {
        runtime.run_entry();
        host.wake();
    });
    g_running = { &host, &reader };

    int code = host.run_window(argc, argv);
    if (code != 0)
        host.close_program();
    end_reader();
    g_running = {};
    if (code == 0)
        code = runtime.exit_code();
    close_audio();
    return code;
}

} // namespace screen
