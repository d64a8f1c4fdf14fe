// The reader's spine: set-up, name entry, reading and listing, the replay
// loop with its status line, and the end after Q. The runtime also enters
// here, with its error flag set, to deliver an error to the armed report.
#include "reader/reader.h"

using screen::error_pending;
using screen::stop_point;

void prepare_display()
{
    if (error_pending())
        return;
    init_square_parity();
    stop_point();
    show_parity_grid();
    stop_point();
    setup_initial_position();
    stop_point();
    show_board_grid();
    stop_point();
    prepare_images();
    stop_point();
    make_square_tiles();
    stop_point();
    draw_board();
    stop_point();
}

// Row 1 from column 30: White's text, the move number, Black's text, each
// placed by print zones. Nothing before column 30 is touched, and cells after
// the last item keep what they showed.
void write_status_line()
{
    if (error_pending())
        return;
    screen::locate(1, 30);
    stop_point();
    screen::print_item(white_move);
    screen::print_next_zone();
    screen::print_item(screen::str(move_number(1)) + " ");
    screen::print_next_zone();
    screen::print_item(black_move);
    screen::print_end_line();
    stop_point();
}

namespace {

// One turn: the half-move of the side to move, drawn, then one key.
void replay_turn()
{
    split_score_line(current_line, white_move, black_move);
    stop_point();
    bool white_to_move = side_to_move(1) == 1;
    stop_point();
    if (white_to_move) {
        classify_move(white_move);
        stop_point();
        parse_move(white_move);
        stop_point();
        side_to_move(1) = 2;
        stop_point();
    } else {
        classify_move(black_move);
        stop_point();
        parse_move(black_move);
        stop_point();
        side_to_move(1) = 1;
        stop_point();
        // After Black's half-move the status line already shows the next number.
        move_number(1) = screen::to_int16(move_number(1) + 1); // error 6 past 32767
        stop_point();
    }
    apply_half_move();
    stop_point();
    draw_board();
    stop_point();
    draw_pieces();
    stop_point();
    write_status_line();
    stop_point();
    key_pressed = screen::read_key();
    stop_point();
    if (screen::ucase(key_pressed) == "Q")
        quit_requested = 1;
    stop_point();
}

} // namespace

void reader_main()
{
    if (screen::error_flag()) {
        // Delivery of an error to the armed report: nothing of the set-up runs.
        screen::clear_error_flag();
        screen::set_report_running();
        report_error_and_end();
    }

    create_reader_variables();
    stop_point();
    screen::select_mode_640x480();
    stop_point();
    show_welcome();
    stop_point();
    prepare_display();
    stop_point();
    enter_file_name(score_file_name);
    stop_point();
    add_file_extension(score_file_name, file_name_given);
    stop_point();
    move_number(1) = 1;
    stop_point();
    read_score_file(file_name_given, line_count, score_file_name);
    stop_point();
    list_score_lines(line_count);
    stop_point();
    side_to_move(1) = 1;
    stop_point();

    for (;;) {
        replay_turn();
        bool another_turn = quit_requested == 0;
        stop_point();
        if (!another_turn)
            break;
    }

    // The key that ends this wait stays buffered; the runtime's end discards it.
    screen::wait_key_press();
    stop_point();
    screen::restore_default_palette();
    stop_point();
    screen::end_program();
}
