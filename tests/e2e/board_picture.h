// What the board should look like: the test's own replay of a score file
// with the reader's board rules, and the expected pixels of the drawn board.
#pragma once

#include "tests/e2e/harness.h"

#include <array>
#include <string>
#include <vector>

namespace e2e {

// Piece codes by (rank index, file index): positive White, negative Black;
// 1 pawn, 2 rook, 3 knight, 4 bishop, 5 queen, 6 king.
using Board = std::array<std::array<int, 8>, 8>;
Board starting_position();

struct ScoreLine {
    std::string white, black;
};
std::vector<ScoreLine> read_score_file(const std::string& path);

// One half-move as the reader applies it: "E2-E4" carries the piece, any
// three characters castle king-side for the side to move, a pawn that
// reaches the far rank becomes a queen.
void apply_half_move(Board& board, const std::string& text, bool white_to_move);

// The board after `half_moves` half-moves of `score`.
Board replay(const std::vector<ScoreLine>& score, int half_moves);

// The expected picture of the board block, from the sprite sheet's text.
class BoardPicture {
public:
    explicit BoardPicture(const std::string& sprite_sheet_path);
    // Colour index of page pixel (x, y) inside the block (100..228).
    int index_at(const Board& board, int x, int y) const;
    // Empty when every pixel of the block matches; else the first differences.
    std::string differences(const Screenshot& shot, const Board& board, const Palette& palette) const;

private:
    std::vector<int> sheet_; // 96 x 32 colour values
};

} // namespace e2e
