// The board model: the starting position and the application of one
// half-move (piece, rook when castling, clearing, promotion to a queen).
// No rules of chess are checked: whatever stands on the from-square moves.
#include "reader/reader.h"

using screen::error_pending;
using screen::stop_point;

namespace {

// Back rank from file A to file H, as White's codes; Black's are negated.
constexpr int16_t kBackRank[8] = { kRook, kKnight, kBishop, kQueen, kKing, kBishop, kKnight, kRook };

constexpr int16_t kWhiteBackRank = 0;
constexpr int16_t kWhitePawnRank = 1;
constexpr int16_t kBlackPawnRank = 6;
constexpr int16_t kBlackBackRank = 7;

// Carries the piece from one square to another, overwriting the target.
// The elements name the square pair: 1 and 2 for the moving piece, 3 and 4
// for the rook.
void carry_piece(int rank_element, int file_element)
{
    int16_t piece = board(from_square(rank_element), from_square(file_element));
    if (!error_pending())
        moved_piece = piece;
    stop_point();
    board(from_square(rank_element), from_square(file_element)) = kEmpty;
    stop_point();
    board(to_square(rank_element), to_square(file_element)) = moved_piece;
    stop_point();
}

} // namespace

void setup_initial_position()
{
    if (error_pending())
        return;
    for (int16_t file = 0; file <= 7; ++file) {
        board(kWhitePawnRank, file) = kPawn;
        stop_point();
        board(kWhiteBackRank, file) = kBackRank[file];
        stop_point();
        board(kBlackPawnRank, file) = -kPawn;
        stop_point();
        board(kBlackBackRank, file) = int16_t(-kBackRank[file]);
        stop_point();
    }
}

void clear_move_squares(int16_t& piece)
{
    if (error_pending())
        return;
    piece = 0;
    stop_point();
    for (int16_t i = 1; i <= 4; ++i) {
        from_square(i) = 0;
        stop_point();
        to_square(i) = 0;
        stop_point();
    }
}

void apply_half_move()
{
    if (error_pending())
        return;
    carry_piece(1, 2);
    if (rook_move_pending(1) == 1) {
        stop_point();
        carry_piece(3, 4);
        rook_move_pending(1) = 0;
        stop_point();
    } else {
        stop_point();
    }
    clear_move_squares(moved_piece);
    stop_point();

    // Promotion: a White pawn on rank 8 or a Black pawn on rank 1 becomes a
    // queen of its side, whoever moved.
    for (promotion_file = 0; promotion_file <= 7; ++promotion_file) {
        if (board(kBlackBackRank, promotion_file) == kPawn)
            board(kBlackBackRank, promotion_file) = kQueen;
        stop_point();
        if (board(kWhiteBackRank, promotion_file) == -kPawn)
            board(kWhiteBackRank, promotion_file) = -kQueen;
        stop_point();
    }
}
