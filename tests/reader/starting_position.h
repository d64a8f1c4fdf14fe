// The chess starting position written straight into `board`, for tests that
// must not depend on the board model's own set-up.
#pragma once

#include "reader/reader.h"

inline void place_starting_position()
{
    const int16_t back_rank[8] = { kRook, kKnight, kBishop, kQueen, kKing, kBishop, kKnight, kRook };
    for (int16_t f = 0; f < 8; ++f) {
        board(0, f) = back_rank[f];
        board(1, f) = kPawn;
        board(6, f) = -kPawn;
        board(7, f) = int16_t(-back_rank[f]);
    }
}
