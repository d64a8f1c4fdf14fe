// The set-up digit grids: square parity and the starting position, printed
// briefly at text rows 5 to 12 (rank 1 at the bottom) before the images are
// made. The board grid leaves text colour 7 for every later text.
#include "reader/reader.h"

using screen::error_pending;
using screen::stop_point;

namespace {

constexpr int16_t kBottomRow = 12;
constexpr int16_t kParityColumn = 20;
constexpr int16_t kBoardColumn = 40;
constexpr int16_t kWhiteColour = 7; // White's pieces, empty squares, later texts
constexpr int16_t kBlackColour = 1; // Black's pieces, shown without the minus sign

// A value's decimal text with the blanks at both ends removed.
std::string bare_digits(int16_t value) { return screen::ltrim(screen::rtrim(screen::str(value))); }

} // namespace

void init_square_parity()
{
    if (error_pending())
        return;
    int16_t odd = 0;
    stop_point();
    for (int16_t i = 0; i <= 7; ++i) {
        stop_point();
        for (int16_t j = 0; j <= 7; ++j) {
            stop_point();
            if (odd) {
                square_parity(i, j) = 1;
            } else {
                square_parity(i, j) = 0;
            }
            stop_point();
            odd = static_cast<int16_t>(~odd);
            stop_point();
        }
        odd = static_cast<int16_t>(~odd); // each row starts opposite the last
        stop_point();
    }
}

// Written in the text colour in force (15 from the display mode).
void show_parity_grid()
{
    if (error_pending())
        return;
    for (int16_t i = 0; i <= 7; ++i) {
        stop_point();
        for (int16_t j = 0; j <= 7; ++j) {
            stop_point();
            std::string cell = bare_digits(square_parity(i, j));
            stop_point();
            screen::locate(kBottomRow - i, kParityColumn + j);
            stop_point();
            screen::print_item(cell);
            screen::print_end_line();
            stop_point();
        }
    }
}

void show_board_grid()
{
    if (error_pending())
        return;
    for (int16_t i = 0; i <= 7; ++i) {
        stop_point();
        for (int16_t j = 0; j <= 7; ++j) {
            stop_point();
            std::string cell = bare_digits(board(i, j));
            stop_point();
            if (screen::len(cell) == 1) {
                screen::set_text_colour(kWhiteColour);
                stop_point();
            }
            stop_point();
            if (screen::len(cell) == 2) {
                screen::set_text_colour(kBlackColour);
                stop_point();
                cell = screen::right(cell, 1);
                stop_point();
            }
            stop_point();
            screen::locate(kBottomRow - i, kBoardColumn + j);
            stop_point();
            screen::print_item(cell);
            screen::print_end_line();
            stop_point();
        }
    }
    screen::set_text_colour(kWhiteColour);
    stop_point();
}
