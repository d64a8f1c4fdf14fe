// The score file: its non-empty items become the score lines, one per move
// number from 1, and are then listed below the name prompt.
#include "reader/reader.h"

using screen::error_pending;
using screen::stop_point;

void read_score_file(int16_t& given, int16_t& count, std::string& name)
{
    if (error_pending())
        return;
    bool name_typed = given == -1;
    stop_point();
    if (!name_typed)
        return;
    count = 0;
    stop_point();
    // From here on every failure ends in the error report, the open's too.
    screen::arm_error_report();
    stop_point();
    int16_t file_number = int16_t(screen::free_file_number());
    stop_point();
    screen::open_for_input(name, file_number);
    stop_point();

    std::string item;
    for (;;) {
        bool at_end = screen::end_of_file(file_number);
        stop_point();
        if (at_end)
            break;
        screen::input_item(file_number, item);
        stop_point();
        bool empty = item.empty();
        stop_point();
        if (!empty) {
            count = int16_t(count + 1);
            stop_point();
            // Index 3073 lies beyond the array: error 9, nothing stored.
            score_lines(count) = item;
            stop_point();
        }
    }
    screen::close_file(file_number);
    stop_point();
}

void list_score_lines(int16_t& n)
{
    if (error_pending())
        return;
    int16_t last = n;
    stop_point();
    for (int16_t i = 1; i <= last; ++i) {
        screen::print_item(score_lines(i));
        screen::print_end_line();
        stop_point();
    }
}
