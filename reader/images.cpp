// The reader's palette, the embedded sprite sheet and the piece images,
// masks and square tiles captured from it. All of them are drawn on the
// visible page and captured from there, so they are in the capture format.
#include "reader/reader.h"

using screen::error_pending;
using screen::stop_point;

namespace {

// Packed colours, 65536 * blue + 256 * green + red, for indices 0 to 15.
constexpr int32_t kReaderPalette[16] = {
    328975,  2752512, 10752,   4144959, 42,      2169374, 660778,  2763306,
    1381653, 4128768, 2367012, 2761764, 1847601, 0,       1392447, 4133951,
};

constexpr int16_t kSlotStep = 67; // one image needs 66 elements; slots are 67 apart
constexpr int16_t kCellSize = 16;
constexpr int16_t kSheetWidth = 96;
constexpr int16_t kSheetHeight = 32;

} // namespace

void prepare_images()
{
    if (error_pending())
        return;
    set_palette();
    stop_point();
    draw_sprite_sheet();
    stop_point();
    image_row = 1;
    stop_point();
    grab_piece_images(image_row);
    stop_point();
    image_row = 2;
    stop_point();
    grab_piece_images(image_row);
    stop_point();
    make_mask_sheet();
    stop_point();
    grab_piece_masks();
    stop_point();
    screen::clear_screen(); // the digit grids and the mask sheet go
    stop_point();
}

void set_palette()
{
    if (error_pending())
        return;
    for (int16_t index = 0; index <= 15; ++index) {
        screen::set_palette_entry(index, kReaderPalette[index]);
        stop_point();
    }
}

void draw_sprite_sheet()
{
    if (error_pending())
        return;
    for (sheet_y = 0; sheet_y <= kSheetHeight - 1; ++sheet_y) {
        stop_point();
        for (sheet_x = 0; sheet_x <= kSheetWidth - 1; ++sheet_x) {
            stop_point();
            screen::read_data(sheet_colour);
            stop_point();
            if (sheet_colour == 11)
                sheet_colour = 14;
            stop_point();
            if (sheet_colour == 12)
                sheet_colour = 9;
            stop_point();
            screen::pset(sheet_x, sheet_y, sheet_colour);
            stop_point();
        }
    }
}

// Sheet row 1 (the top, filled pieces) gives Black's images; any other value
// the bottom row and White's.
void grab_piece_images(int16_t& sheet_row)
{
    if (error_pending())
        return;
    int16_t offset = 0;
    stop_point();
    for (int16_t x = 0; x <= kSheetWidth - 1; x += kCellSize) {
        stop_point();
        if (sheet_row == 1) {
            stop_point();
            screen::capture_image(x, 0, x + 15, 15, black_piece_images.span(), offset);
        } else {
            stop_point();
            screen::capture_image(x, 16, x + 15, 31, white_piece_images.span(), offset);
        }
        stop_point();
        offset += kSlotStep;
        stop_point();
    }
}

// Background becomes 15, everything else 0: a mask keeps the square where
// it is 15 and clears it where the piece stands.
void make_mask_sheet()
{
    if (error_pending())
        return;
    for (int16_t x = 0; x <= kSheetWidth - 1; ++x) {
        stop_point();
        for (int16_t y = 0; y <= kSheetHeight - 1; ++y) {
            stop_point();
            int16_t pixel = static_cast<int16_t>(screen::point(x, y));
            stop_point();
            if (pixel == 0) {
                stop_point();
                screen::pset(x, y, 15);
            } else {
                stop_point();
                screen::pset(x, y, 0);
            }
            stop_point();
        }
    }
}

// Both sides use the masks of the top (filled) row.
void grab_piece_masks()
{
    if (error_pending())
        return;
    int16_t offset = 0;
    stop_point();
    for (int16_t x = 0; x <= kSheetWidth - 1; x += kCellSize) {
        stop_point();
        screen::capture_image(x, 0, x + 15, 15, piece_masks.span(), offset);
        stop_point();
        offset += kSlotStep;
        stop_point();
    }
}

// Two solid tiles: colour 9 at 0 and colour 14 at 67. Drawn by XOR on the
// grey board block they show as 14 and 9.
void make_square_tiles()
{
    if (error_pending())
        return;
    screen::clear_screen();
    stop_point();
    screen::fill_rect(0, 0, 15, 15, 9);
    stop_point();
    screen::capture_image(0, 0, 15, 15, square_tiles.span(), 0);
    stop_point();
    screen::fill_rect(0, 0, 15, 15, 14);
    stop_point();
    screen::capture_image(0, 0, 15, 15, square_tiles.span(), kSlotStep);
    stop_point();
    screen::clear_screen();
    stop_point();
}
