// The desktop edge of the screen runtime: the audio device, the window with
// its event loop, and the start-up that ties them to a program.
//
// Only the program's main() and the files of screen/desktop/ include this header;
// the core and the reader never see freeglut, GL or OpenAL.
#pragma once

#include "screen/core/runtime.h"

#include <memory>
#include <string_view>

namespace screen {

// Runs `program` as a desktop program: audio device, working directory,
// the reader's thread, then the window and its event loop on the calling
// thread. Returns the process exit code.
int run_program(int argc, char** argv, const Program& program);
// Ends the process at once from the window's thread (a fatal window-library
// error): closes the program, joins the reader, closes the audio device.
[[noreturn]] void end_process_now(int exit_code);

// --- Audio (audio.cpp) -------------------------------------------------------

// Opens the default OpenAL device and makes a context on it. Returns 0, or
// the exit code: 111 when there is no device, 222 when no context can be made.
int open_audio();
// Starts a sine tone and returns at once; a new tone replaces one still playing.
void play_tone(double hz, double seconds);
// Stops the sound and closes the device (does nothing when it is not open).
void close_audio();

// --- Window (window.cpp) -----------------------------------------------------

// The host that stands behind the runtime in the desktop program: it shows
// the page in a freeglut window, feeds keys into the runtime and draws the
// error boxes over the frame.
class WindowHost final : public Host {
public:
    WindowHost();
    ~WindowHost() override;

    void attach(HostSide runtime);
    // Opens the window (freeglut gets the command line) and runs the event
    // loop until the program has ended. Returns 0, or 1 when no usable
    // display mode exists.
    int run_window(int& argc, char** argv);
    // Ends the program as a close request does (used when the window fails).
    void close_program();
    // Wakes the event loop (the reader has ended, a box changed...).
    void wake();

    void page_changed() override;
    void tone(double hz, double seconds) override;
    BoxAnswer error_box(int code, int line, std::string_view text) override;
    void critical_box(std::string_view message) override;

    struct State;

private:
    std::unique_ptr<State> state_;
};

} // namespace screen
