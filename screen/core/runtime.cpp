// The runtime object, run-time errors, stop points, the keyboard, the beep
// and the program's end.
#include "screen/core/runtime.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace screen {

namespace {

// The flag for a thread with no runtime bound: t_attention then points at a valid 0 instead of
// null.
const std::atomic<unsigned> kNothingToAttend { 0 };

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

} // namespace

namespace detail {
constinit thread_local const std::atomic<unsigned>* t_attention = &kNothingToAttend;
} // namespace detail

std::string_view error_text(int code)
{
    for (const auto& e : kErrorTexts)
        if (e.code == code)
            return e.text;
    // A code without an entry in the table still gets a text for the error box.
    return "Unprintable error";
}

// --- The runtime object -------------------------------------------------------

Runtime::Runtime(Program program, Host& host)
    : display(host),
      input(host, attention_),
      errors(attention_),
      program_(program),
      host_(host)
{
}

Runtime::~Runtime()
{
    // The flag is a member and goes away with this object, so this thread's pointer must not keep
    // its address.
    if (detail::t_attention == &attention_.flag())
        detail::t_attention = &kNothingToAttend;
}

constinit thread_local Runtime* Runtime::t_current_ = nullptr;

void Runtime::reset()
{
    display.reset();
    input.reset();
    errors.reset();
    cursor = {};
    files.clear();
    data_position = 0;
    finished_.store(false);
    exit_code_.store(0);
}

void Runtime::no_current_runtime()
{
    std::fputs("screen runtime used on a thread without a runtime\n", stderr);
    std::abort();
}

void Runtime::bind_to_this_thread()
{
    // The two pointers must change together: one selects the runtime that operations act on, the
    // other the flag that belongs to it.
    t_current_ = this;
    detail::t_attention = &attention_.flag();
}

int Runtime::run_entry()
{
    bind_to_this_thread();
    int code = 0;
    try {
        // Two levels, because raise_critical itself throws ProgramEnd from inside the bad_alloc
        // handler, and only an outer try can catch that. An entry that returns normally also
        // leaves through ProgramEnd, thrown by end_program.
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
    // Needed here as well as in end_program, which a close request, a critical error or a No in
    // the error box bypasses.
    close_all_files();
    input.stop_waiting();
    // Stored before finished_, so a host that sees finished() true reads the final code.
    exit_code_.store(code);
    finished_.store(true);
    return code;
}

void Runtime::sleep_for(double seconds) { input.pause_for(host_.clock(), seconds); }

// --- Errors and stop points ----------------------------------------------------

void raise_error(int code) { Runtime::current().errors.raise(code); }

void raise_critical(std::string_view message)
{
    Runtime& rt = Runtime::current();
    rt.host().critical_box(message);
    rt.end_now(0);
}

bool error_pending() { return operations_skipped(Runtime::current()); }

void detail::answer_stop_point(int line) { Runtime::current().handle_attention(line); }

void Runtime::handle_attention(int line)
{
    // Comes first so that a close request ends the program without showing a pending error, and a
    // pause holds before the error is delivered.
    input.hold_or_end();
    const int code = errors.take();
    if (!code)
        return;
    if (errors.goes_to_report()) {
        // Enter the program again with the error flag set; the report that
        // it runs ends the program, so this call never comes back.
        errors.set_reported(code);
        errors.set_entry_flag(true);
        // Runs nested on the stack of the interrupted entry; the ProgramEnd that finishes it
        // unwinds both up to run_entry.
        program_.entry();
        end_program();
    }
    switch (host_.error_box(code, line, error_text(code))) {
    // Returning lets the program carry on after the stop point.
    case BoxAnswer::Yes: return;
    case BoxAnswer::No:
    case BoxAnswer::Closed: end_now(0);
    }
}

void arm_error_report()
{
    operation([](Runtime& rt) { rt.errors.arm(); });
}

// These four bypass operation(), so they also work while an error is pending.
bool error_flag() { return Runtime::current().errors.entry_flag(); }
void clear_error_flag() { Runtime::current().errors.set_entry_flag(false); }
void set_report_running() { Runtime::current().errors.set_report_running(); }
int reported_error() { return Runtime::current().errors.reported(); }

// --- Sound ------------------------------------------------------------------------

void beep()
{
    operation([](Runtime& rt) {
        // tone returns at once; the pause outlasts it by 0.05 s, which keeps successive beeps
        // apart.
        rt.host().tone(783.99, 0.2);
        rt.sleep_for(0.25);
    });
}

// --- Keyboard -----------------------------------------------------------------------

std::string read_key()
{
    // A key of value 0 gives a text of one zero byte; the empty text comes back only when the
    // operation is skipped.
    return operation([](Runtime& rt) { return std::string(1, char(rt.input.take_key())); });
}

void wait_key_press()
{
    operation([](Runtime& rt) { rt.input.wait_for_press(); });
}

// --- Program end ------------------------------------------------------------------

void end_program()
{
    Runtime& rt = Runtime::current();
    rt.errors.take(); // nothing of the ending may be skipped
    // Done before the wait, so the files do not stay open while the prompt is up.
    close_all_files();
    locate(rt.display.page().text_rows(), 1);
    print_item("Press any key to continue");
    // Drops keys typed ahead, which would otherwise remain buffered, and counts only a press made
    // from now on. A close request ends the wait by throwing ProgramEnd.
    rt.input.wait_for_new_press();
    rt.end_now(0);
}

} // namespace screen
