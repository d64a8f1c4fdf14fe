// The reader's variables: all global, living for the whole run.
#include "reader/reader.h"

// Holds the state the routines pass between steps, such as the squares parse_move fills and
// apply_half_move uses, and gives the runtime its entry point. reader_main resets it before
// set-up, but not when entered to report an error.
BoardArray board;
BoardArray square_parity;
SquareArray from_square;
SquareArray to_square;
SingleValueArray side_to_move;
SingleValueArray move_number;
SingleValueArray move_type;
SingleValueArray rook_move_pending;
TileArray square_tiles;
ImageArray white_piece_images;
ImageArray black_piece_images;
ImageArray piece_masks;
ScoreLineArray score_lines;

std::string score_file_name;
int16_t file_name_given = 0;
int16_t line_count = 0;
std::string current_line;
std::string white_move;
std::string black_move;
int16_t moved_piece = 0;
int16_t promotion_file = 0;
int16_t image_row = 0;
int16_t sheet_x = 0;
int16_t sheet_y = 0;
int16_t sheet_colour = 0;
std::string key_pressed;
int16_t quit_requested = 0;

void create_reader_variables()
{
    // Zero is kEmpty: setup_initial_position writes only rank indices 0, 1, 6 and 7, so 2 to 5
    // rely on this.
    board.clear();
    square_parity.clear();
    from_square.clear();
    to_square.clear();
    side_to_move.clear();
    move_number.clear();
    move_type.clear();
    rook_move_pending.clear();
    square_tiles.clear();
    white_piece_images.clear();
    black_piece_images.clear();
    piece_masks.clear();
    score_lines.clear();

    score_file_name.clear();
    file_name_given = 0;
    // Without a typed name read_score_file returns before setting the count; 0 then makes
    // list_score_lines print nothing.
    line_count = 0;
    current_line.clear();
    white_move.clear();
    black_move.clear();
    moved_piece = 0;
    promotion_file = 0;
    image_row = 0;
    sheet_x = 0;
    sheet_y = 0;
    sheet_colour = 0;
    key_pressed.clear();
    // The replay loop goes on only while this is 0.
    quit_requested = 0;
}

screen::Program reader_program() { return screen::Program { reader_main, sprite_sheet_data }; }
