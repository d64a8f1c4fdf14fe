// The board and its pieces, redrawn in full after every half-move.
#include "reader/reader.h"

using screen::error_pending;
using screen::stop_point;

namespace {

constexpr int16_t kBlockEnd = 228;   // the grey block's last x and y: a one-pixel strip
constexpr int16_t kLastSquare = 212; // top-left x and y of the last column and row
constexpr int16_t kGrey = 7;
constexpr int16_t kDarkTile = 0;   // colour 9, shows 14 on grey
constexpr int16_t kLightTile = 67; // colour 14, shows 9 on grey

// Image offset by piece kind (absolute piece code 1 to 6).
constexpr int16_t kImageOffset[7] = { 0, 335, 0, 67, 134, 201, 268 };

} // namespace

void draw_board()
{
    if (error_pending())
        return;
    screen::fill_rect(kBoardLeft, kBoardTop, kBlockEnd, kBlockEnd, kGrey);
    stop_point();
    int16_t dark_next = -1;
    stop_point();
    for (int16_t x = kBoardLeft; x <= kLastSquare; x += kSquareSize) {
        stop_point();
        for (int16_t y = kBoardTop; y <= kLastSquare; y += kSquareSize) {
            stop_point();
            if (dark_next) {
                stop_point();
                screen::draw_image(x, y, square_tiles.span(), kDarkTile, screen::DrawOp::Xor);
            } else {
                stop_point();
                screen::draw_image(x, y, square_tiles.span(), kLightTile, screen::DrawOp::Xor);
            }
            stop_point();
            dark_next = static_cast<int16_t>(~dark_next);
            stop_point();
        }
        // Each column starts with the other tile than the one before it.
        dark_next = static_cast<int16_t>(~dark_next);
        stop_point();
    }
}

void square_to_screen(int16_t& rank_index, int16_t& file_index, int16_t& y, int16_t& x, int16_t& image_offset,
                      int16_t& piece_code)
{
    if (error_pending())
        return;
    // Rank index 0 (rank 1) is the bottom row: row offsets 112, 96, ..., 0.
    y = static_cast<int16_t>(kSquareSize * (7 - rank_index) + kBoardTop);
    stop_point();
    x = static_cast<int16_t>(file_index * kSquareSize + kBoardLeft);
    stop_point();
    const int kind = piece_code < 0 ? -piece_code : piece_code;
    image_offset = (kind >= 1 && kind <= 6) ? kImageOffset[kind] : 0;
    stop_point();
}

// Mask by AND clears the piece's shape, then the picture goes in by OR.
// Rank index 8 is never drawn.
void draw_pieces()
{
    if (error_pending())
        return;
    for (int16_t rank_index = 0; rank_index <= 7; ++rank_index) {
        stop_point();
        for (int16_t file_index = 0; file_index <= 7; ++file_index) {
            stop_point();
            int16_t piece_code = board(rank_index, file_index);
            stop_point();
            if (piece_code == kEmpty)
                continue;
            int16_t y = 0;
            int16_t x = 0;
            int16_t image_offset = 0;
            stop_point();
            square_to_screen(rank_index, file_index, y, x, image_offset, piece_code);
            stop_point();
            screen::draw_image(x, y, piece_masks.span(), image_offset, screen::DrawOp::And);
            stop_point();
            if (piece_code < 0) {
                stop_point();
                screen::draw_image(x, y, black_piece_images.span(), image_offset, screen::DrawOp::Or);
            } else {
                stop_point();
                screen::draw_image(x, y, white_piece_images.span(), image_offset, screen::DrawOp::Or);
            }
            stop_point();
        }
    }
}
