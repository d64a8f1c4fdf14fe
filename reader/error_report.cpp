// The reader's own ending for run-time errors once the report is armed:
// the error number at row 24, a beep, one key, the runtime's end.
#include "reader/reader.h"

using screen::stop_point;

void report_error_and_end()
{
    screen::locate(24, 1);
    stop_point();
    screen::print_item("An Error has occured=");
    screen::print_item(screen::str(static_cast<unsigned>(screen::reported_error())) + " ");
    screen::print_end_line();
    stop_point();
    screen::beep();
    stop_point();
    key_pressed = screen::read_key();
    stop_point();
    // The reader's palette stays set: only the Q path restores the default.
    screen::end_program();
}
