// The chess game-score reader: its variables (all global, created by
// reader_main before anything is shown) and its routines. Routines take their
// parameters by reference and change the caller's variables.
//
// Every elementary step (assignment, test, call, cursor placement, output,
// key read) is followed by screen::stop_point(), inside loops and routines
// too, so that the runtime can deliver errors, pause or close there.
#pragma once

#include "screen/screen.h"

#include <cstdint>
#include <string>
#include <string_view>

// --- Piece codes: positive White, negative Black. -----------------------------
constexpr int16_t kEmpty = 0;
constexpr int16_t kPawn = 1;
constexpr int16_t kRook = 2;
constexpr int16_t kKnight = 3;
constexpr int16_t kBishop = 4;
constexpr int16_t kQueen = 5;
constexpr int16_t kKing = 6;

// --- Move-type codes (element 1 of move_type). --------------------------------
constexpr int16_t move_none = 0;
constexpr int16_t move_normal = 1;       // five characters, not "0-0-0"
constexpr int16_t move_castle_short = 2; // any three characters
constexpr int16_t move_castle_long = 3;  // exactly "0-0-0"
constexpr int16_t move_seven_p = 4;      // seven characters ending in "P"
constexpr int16_t move_seven_other = 5;  // any other seven characters

// --- Board geometry on the page. ----------------------------------------------
constexpr int kBoardLeft = 100;
constexpr int kBoardTop = 100;
constexpr int kSquareSize = 16;

// --- The reader's variables. ----------------------------------------------------
// Two-dimensional arrays are indexed (rank index, file index).
using BoardArray = screen::Array2<int16_t, 0, 8, 0, 8>;
using SquareArray = screen::Array<int16_t, 0, 4>;
using SingleValueArray = screen::Array<int16_t, 0, 1>; // one value, in element 1
using ImageArray = screen::Array<int16_t, 0, 402>;     // six images, 67 apart
using TileArray = screen::Array<int16_t, 0, 134>;      // two images, 67 apart
using ScoreLineArray = screen::Array<std::string, 0, 3072>;

extern BoardArray board;
extern BoardArray square_parity;
extern SquareArray from_square;
extern SquareArray to_square;
extern SingleValueArray side_to_move; // 1 White, 2 Black
extern SingleValueArray move_number;  // the score line being replayed, from 1
extern SingleValueArray move_type;
extern SingleValueArray rook_move_pending;
extern TileArray square_tiles;
extern ImageArray white_piece_images;
extern ImageArray black_piece_images;
extern ImageArray piece_masks;
extern ScoreLineArray score_lines; // index 0 is never written

extern std::string score_file_name;
extern int16_t file_name_given;
extern int16_t line_count;
extern std::string current_line;
extern std::string white_move;
extern std::string black_move;
extern int16_t moved_piece;
extern int16_t promotion_file;
extern int16_t image_row;
extern int16_t sheet_x;
extern int16_t sheet_y;
extern int16_t sheet_colour;
extern std::string key_pressed;
extern int16_t quit_requested;

// The embedded sprite sheet: 3072 colour values as decimal text, each
// followed by a comma.
extern const std::string_view sprite_sheet_data;

// The reader as a program for the screen runtime.
screen::Program reader_program();

// --- Main flow (main_flow.cpp). -------------------------------------------------
[[noreturn]] void reader_main();
void create_reader_variables(); // every variable zero or empty
void prepare_display();
void write_status_line();

// --- Board model (board.cpp). -----------------------------------------------------
void setup_initial_position();
void clear_move_squares(int16_t& piece);
void apply_half_move();

// --- Score file (score_file.cpp). -----------------------------------------------
void read_score_file(int16_t& given, int16_t& count, std::string& name);
void list_score_lines(int16_t& n);

// --- Move texts (move_text.cpp). --------------------------------------------------
void split_score_line(std::string& line, std::string& white, std::string& black);
void trim_both(std::string& text);
void classify_move(std::string& move_text);
void parse_move(std::string& move_text);
void square_name_to_index(std::string& file_text, std::string& rank_text, int16_t& file_index, int16_t& rank_index);

// --- File-name entry (name_entry.cpp). -------------------------------------------
void enter_file_name(std::string& name);
void add_file_extension(std::string& name, int16_t& given);

// --- Error report (error_report.cpp). ------------------------------------------
[[noreturn]] void report_error_and_end();

// --- Palette, sprite sheet and images (images.cpp). ------------------------------
void prepare_images();
void set_palette();
void draw_sprite_sheet();
void grab_piece_images(int16_t& sheet_row);
void make_mask_sheet();
void grab_piece_masks();
void make_square_tiles();

// --- Board and piece drawing (drawing.cpp). ------------------------------------
void draw_board();
void draw_pieces();
void square_to_screen(int16_t& rank_index, int16_t& file_index, int16_t& y, int16_t& x, int16_t& image_offset,
                      int16_t& piece_code);

// --- Welcome page (welcome.cpp). -------------------------------------------------
void show_welcome();

// --- Set-up digit grids (setup_grids.cpp). ----------------------------------------
void init_square_parity();
void show_parity_grid();
void show_board_grid();
