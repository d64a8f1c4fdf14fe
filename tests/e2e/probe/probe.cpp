// A small program on the real desktop runtime for the end-to-end tests of
// what the reader reaches only after a long run or never: the error box,
// the critical-error box, and the start-up page before the mode is chosen.
// CHESS_PROBE picks what it does after its first key:
//   error     raise error 9; the step after it writes "went on" on row 3
// Row 2 shows the line number that the error box gives for the failing step.
//   critical  raise a critical error
//   mode      (the first key is read on the start-up page) select the mode
#include "screen/desktop/desktop.h"

#include <cstdlib>
#include <source_location>
#include <string>

namespace {

std::string probe_mode()
{
    const char* mode = std::getenv("CHESS_PROBE");
    return mode ? mode : "";
}

void probe_entry()
{
    using namespace screen;
    const std::string mode = probe_mode();
    if (mode == "mode") {
        read_key();
        stop_point();
    }
    select_mode_640x480();
    stop_point();
    fill_rect(0, 0, 639, 479, 1);
    stop_point();
    print_item("ready");
    print_end_line();
    const std::source_location failing_step = std::source_location::current();
    print_item("line");
    print_number(failing_step.line());
    print_end_line();
    stop_point();
    read_key();
    stop_point();
    if (mode == "critical")
        raise_critical("Out of memory");
    raise_error(kSubscriptOutOfRange);
    print_item("skipped"); // the rest of the failing step does nothing
    stop_point(failing_step);
    print_item("went on");
    print_end_line();
    stop_point();
    end_program();
}

} // namespace

int main(int argc, char** argv) { return screen::run_program(argc, argv, { probe_entry, {} }); }
