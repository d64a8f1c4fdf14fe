// The runtime object, run-time errors, stop points, the keyboard, the beep
// and the program's end.
#include "screen/core/runtime.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace screen {

namespace {

const std::atomic<bool> kNothingToAttend { false };

struct ErrorText {
    int code;
    std::string_view text;
};

constexpr ErrorText kErrorTexts[] = {
    { kSyntaxError, "Syntax error" },
    { kOutOfData, "Out of DATA" },
    { kIllegalFunctionCall, "Illegal function call" },
    { kOverflow, "Overflow" },
    { kOutOfMemory, "Out of memory" },
    { kSubscriptOutOfRange, "Subscript out of range" },
    { kFileNotFound, "File not found" },
    { kInputPastEndOfFile, "Input past end of file" },
    { kDeviceUnavailable, "Device unavailable" },
    { kPermissionDenied, "Permission denied" },
    { kPathFileAccessError, "Path/File access error" },
    { kPathNotFound, "Path not found" },
};

// Recomputes the stop-point flag; call with state_mutex held.
void update_attention(Runtime& rt)
{
    rt.attention.store(rt.pending_error != 0 || rt.closing || rt.paused);
}

} // namespace

namespace detail {
constinit thread_local const std::atomic<bool>* t_attention = &kNothingToAttend;
} // namespace detail

std::string_view error_text(int code)
{
    for (const auto& e : kErrorTexts)
        if (e.code == code)
            return e.text;
    return "Unprintable error";
}

// --- The runtime object -------------------------------------------------------

Runtime::Runtime(Program program, Host& host)
    : palette(kDefaultPalette)
    , program_(program)
    , host_(host)
{
    page.set_size(400); // the start-up 80x25 text page
}

Runtime::~Runtime()
{
    if (detail::t_attention == &attention)
        detail::t_attention = &kNothingToAttend;
}

constinit thread_local Runtime* Runtime::t_current_ = nullptr;

void Runtime::reset()
{
    page.set_size(400);
    palette = kDefaultPalette;
    pause_scale = 1.0;
    cursor_row = 1;
    cursor_col = 1;
    column80_hold = false;
    text_colour = 7;
    pending_error = 0;
    armed = false;
    report_running = false;
    error_flag = false;
    reported_error = 0;
    attention.store(false);
    keys.clear();
    press_count = 0;
    closing = false;
    paused = false;
    files.clear();
    recent_file = nullptr;
    recent_file_number = 0;
    data_position = 0;
    version_.store(0);
    change_signalled_.store(false);
    finished_.store(false);
    exit_code_.store(0);
    waiting_for_key_.store(false);
}

void Runtime::no_current_runtime()
{
    std::fputs("screen runtime used on a thread without a runtime\n", stderr);
    std::abort();
}

void Runtime::make_current()
{
    t_current_ = this;
    detail::t_attention = &attention;
}



void Runtime::touched()
{
    version_.fetch_add(1);
    if (!change_signalled_.exchange(true))
        host_.page_changed();
}

int Runtime::run_entry()
{
    make_current();
    int code = 0;
    try {
        try {
            if (program_.entry)
                program_.entry();
            end_program();
        } catch (const std::bad_alloc&) {
            raise_critical("Out of memory");
        }
    } catch (const ProgramEnd& end) {
        code = end.exit_code;
    }
    close_all_files();
    set_waiting(false);
    exit_code_.store(code);
    finished_.store(true);
    return code;
}

// --- Host side ----------------------------------------------------------------

void Runtime::key_char(uint8_t c) { key_pressed(&c); }

void Runtime::key_press_only() { key_pressed(nullptr); }

void Runtime::key_pressed(const uint8_t* c)
{
    {
        std::lock_guard lock(state_mutex);
        // Under the same lock as the reader's own set_waiting(true): a host
        // never sees "waiting" for a wait that this key is about to end.
        set_waiting(false);
        if (paused) {
            // The key that ends a pause is seen by no wait and no key read:
            // it is neither buffered nor counted as a press.
            paused = false;
            update_attention(*this);
        } else {
            ++press_count;
            if (c && keys.size() < kKeyBufferSize)
                keys.push_back(*c);
        }
    }
    state_cv.notify_all();
}

void Runtime::pause_key()
{
    {
        std::lock_guard lock(state_mutex);
        paused = true;
        update_attention(*this);
    }
    state_cv.notify_all();
}

void Runtime::request_close()
{
    {
        std::lock_guard lock(state_mutex);
        closing = true;
        update_attention(*this);
    }
    state_cv.notify_all();
}

// --- Waiting --------------------------------------------------------------------

void Runtime::wait_until(std::unique_lock<std::mutex>& lock, const std::function<bool()>& ready)
{
    while (!closing && !ready()) {
        set_waiting(true);
        state_cv.wait(lock);
    }
    set_waiting(false);
    if (closing)
        throw ProgramEnd { 0 };
}

void Runtime::sleep_for(double seconds)
{
    std::unique_lock lock(state_mutex);
    if (seconds * pause_scale > 0)
        host_.clock().pause(seconds * pause_scale, lock, state_cv, [&] { return closing; });
    if (closing)
        throw ProgramEnd { 0 };
}

void Runtime::set_waiting(bool waiting)
{
    waiting_for_key_.store(waiting);
    host_.key_wait_changed(waiting);
}

void Runtime::end_now(int exit_code) { throw ProgramEnd { exit_code }; }

// --- Errors and stop points ----------------------------------------------------

void raise_error(int code)
{
    Runtime& rt = Runtime::current();
    if (rt.pending_error)
        return; // the first error of a step is the one that counts
    std::lock_guard lock(rt.state_mutex);
    rt.pending_error = code;
    update_attention(rt);
}

void raise_critical(std::string_view message)
{
    Runtime& rt = Runtime::current();
    rt.host().critical_box(message);
    rt.end_now(0);
}

bool error_pending() { return Runtime::current().pending_error != 0; }

void detail::answer_stop_point(int line) { Runtime::current().handle_attention(line); }

void Runtime::handle_attention(int line)
{
    {
        std::unique_lock lock(state_mutex);
        if (paused)
            wait_until(lock, [&] { return !paused; });
        if (closing)
            throw ProgramEnd { 0 };
    }
    if (!pending_error)
        return;

    const int code = pending_error;
    {
        std::lock_guard lock(state_mutex);
        pending_error = 0;
        update_attention(*this);
    }
    if (armed && !report_running) {
        // Enter the program again with the error flag set; the report that
        // it runs ends the program, so this call never comes back.
        reported_error = code;
        error_flag = true;
        program_.entry();
        end_program();
    }
    switch (host_.error_box(code, line, error_text(code))) {
    case BoxAnswer::Yes:
        return;
    case BoxAnswer::No:
    case BoxAnswer::Closed:
        end_now(0);
    }
}

void Runtime::hold_or_end()
{
    std::unique_lock lock(state_mutex);
    if (paused)
        wait_until(lock, [&] { return !paused; });
    if (closing)
        throw ProgramEnd { 0 };
}

void arm_error_report()
{
    Runtime& rt = Runtime::current();
    if (!rt.pending_error)
        rt.armed = true;
}

bool error_flag() { return Runtime::current().error_flag; }
void clear_error_flag() { Runtime::current().error_flag = false; }
void set_report_running() { Runtime::current().report_running = true; }
int reported_error() { return Runtime::current().reported_error; }

// --- Sound ------------------------------------------------------------------------

void beep()
{
    Runtime& rt = Runtime::current();
    if (rt.pending_error)
        return;
    rt.host().tone(783.99, 0.2);
    rt.sleep_for(0.25);
}

// --- Keyboard -----------------------------------------------------------------------

std::string read_key()
{
    Runtime& rt = Runtime::current();
    if (rt.pending_error)
        return {};
    std::unique_lock lock(rt.state_mutex);
    rt.wait_until(lock, [&] { return !rt.keys.empty(); });
    const uint8_t c = rt.keys.front();
    rt.keys.pop_front();
    return std::string(1, char(c));
}

void wait_key_press()
{
    Runtime& rt = Runtime::current();
    if (rt.pending_error)
        return;
    std::unique_lock lock(rt.state_mutex);
    const uint64_t start = rt.press_count;
    rt.wait_until(lock, [&] { return rt.press_count != start; });
}

// --- Program end ------------------------------------------------------------------

void end_program()
{
    Runtime& rt = Runtime::current();
    {
        std::lock_guard lock(rt.state_mutex);
        rt.pending_error = 0; // nothing of the ending may be skipped
        update_attention(rt);
    }
    close_all_files();
    locate(rt.page.text_rows(), 1);
    print_item("Press any key to continue");
    {
        std::unique_lock lock(rt.state_mutex);
        rt.keys.clear();
        const uint64_t start = rt.press_count;
        rt.wait_until(lock, [&] { return rt.press_count != start; });
    }
    rt.end_now(0);
}

} // namespace screen
