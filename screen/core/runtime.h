// The screen runtime: one object per program run, made of parts that each
// own their state and the lock that guards it:
//  - display (display.h): page and palette, guarded for the host's frames;
//  - input (input.h): keys, presses, Pause and close, and the waits;
//  - errors (errors.h): the pending error and the error report's flags;
//  - cursor: the text cursor and colour; files (files.h); data.
// The reader reaches the runtime only through screen.h. A host (the window,
// or a test's headless host) reaches it from its own thread only through
// HostSide; the rest is for the reader's thread.
#pragma once

#include "screen/core/attention.h"
#include "screen/core/clock.h"
#include "screen/core/display.h"
#include "screen/core/errors.h"
#include "screen/core/files.h"
#include "screen/core/input.h"
#include "screen/screen.h"

#include <atomic>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace screen {

// What the host answers to the runtime's error box.
enum class BoxAnswer { Yes, No, Closed };

// The host of the runtime: a window or a test stands behind it. The runtime
// calls these on the reader's thread.
struct Host {
    virtual ~Host() = default;
    // The page or palette changed; called at most once until the host calls
    // HostSide::take_change().
    virtual void page_changed() {}
    // Starts a tone and returns at once.
    virtual void tone(double hz, double seconds)
    {
        (void)hz;
        (void)seconds;
    }
    // Shows the error box; blocks until answered or until the program closes.
    virtual BoxAnswer error_box(int code, int line, std::string_view text) = 0;
    // Shows the critical-error box; blocks until acknowledged or closed.
    virtual void critical_box(std::string_view message) = 0;
    // The reader now waits for a key (true) or has stopped waiting (false).
    virtual void key_wait_changed(bool waiting) { (void)waiting; }
    // The clock of the timed pauses (the beep's, control byte 7's).
    virtual Clock& clock() { return system_clock(); }
};

// Thrown on the reader's thread to end the program; caught only by
// Runtime::run_entry. Never used for anything else.
struct ProgramEnd {
    int exit_code;
};

// The text cursor, its column-80 hold and the text colour.
struct TextCursor {
    int row = 1;
    int column = 1;
    bool column80_hold = false;
    int colour = 7;

    void home()
    {
        row = 1;
        column = 1;
        column80_hold = false;
    }
};

class HostSide;

class Runtime {
public:
    Runtime(Program program, Host& host);
    ~Runtime();
    // Back to the state of a new runtime, keeping program, host and memory;
    // fuzzing reuses one runtime this way. Only while no entry is running.
    void reset();

    // Runs the entry on the calling thread (the reader's thread) with this
    // runtime current; returns the exit code once the program has ended.
    int run_entry();
    bool finished() const { return finished_.load(); }
    int exit_code() const { return exit_code_.load(); }

    // --- Reader side (the operations of screen.h) ------------------------------
    static Runtime& current()
    {
        if (!t_current_)
            no_current_runtime();
        return *t_current_;
    }
    // Makes this runtime the one the operations act on, on the calling
    // thread (run_entry does this on the reader's thread).
    void bind_to_this_thread();
    Host& host() { return host_; }
    const Program& program() const { return program_; }

    // Something for a stop point to deliver: an error is pending, or the
    // program is paused or closing. Long work inside one operation looks.
    bool needs_attention() const { return attention_.any(); }
    // Delivers what a stop point found: holds while paused, ends when
    // closing, hands a pending error to the report or the error box.
    void handle_attention(int line);
    // Pauses for `seconds` on the host's clock (tests give the host one
    // whose pauses end at once); ends early when closing.
    void sleep_for(double seconds);
    [[noreturn]] void end_now(int exit_code) { throw ProgramEnd { exit_code }; }

private:
    Attention attention_; // before the parts that set it

public:
    DisplayState display;
    Input input;
    ErrorState errors;
    TextCursor cursor;
    Files files;
    size_t data_position = 0; // the embedded data's read position

private:
    static constinit thread_local Runtime* t_current_;
    [[noreturn]] static void no_current_runtime();
    Program program_;
    Host& host_;
    std::atomic<bool> finished_ { false };
    std::atomic<int> exit_code_ { 0 };
};

// What a host may do from its own thread: feed keys and events, copy the
// page for a frame, and learn whether the program has ended.
class HostSide {
public:
    explicit HostSide(Runtime& runtime) : rt_(&runtime) {}

    void key_char(uint8_t c) { rt_->input.key_char(c); }
    void key_press_only() { rt_->input.key_press_only(); }
    void pause_key() { rt_->input.pause_key(); }
    void request_close() { rt_->input.request_close(); }
    bool waiting_for_key() const { return rt_->input.waiting_for_key(); }

    uint64_t version() const { return rt_->display.version(); }
    void take_change() { rt_->display.take_change(); }
    void copy_out(PageCopy& copy) const { rt_->display.copy_out(copy); }
    template <typename Look> auto inspect(Look&& look) const { return rt_->display.inspect(std::forward<Look>(look)); }

    bool finished() const { return rt_->finished(); }
    int exit_code() const { return rt_->exit_code(); }

private:
    Runtime* rt_;
};

// While an error is pending every operation of screen.h does nothing and
// its reads give 0 or the empty text: this is the one place that decides so.
inline bool operations_skipped(const Runtime& rt) { return rt.errors.pending() != 0; }

// Runs the body of an operation of screen.h on the current runtime, unless
// operations are skipped.
template <typename Body> auto operation(Body&& body) -> std::invoke_result_t<Body&, Runtime&>
{
    Runtime& rt = Runtime::current();
    if (operations_skipped(rt))
        return std::invoke_result_t<Body&, Runtime&>();
    return body(rt);
}

// The built-in 8x16 font: 16 rows per byte value, top row first, leftmost
// pixel in the top bit.
extern const uint8_t kFont8x16[256][16];

} // namespace screen
