/*
 * Works out what the drawn board should look like and compares a screenshot with it pixel by
 * pixel. Score lines are played from the starting position onto an 8 by 8 array of signed piece
 * codes; that array and the sprite sheet's numbers then give a palette index for each pixel of the
 * block. The sheet is loaded once, in the constructor, and only read afterwards.
 */
#include "tests/e2e/board_picture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace e2e {

namespace {
constexpr int kLeft = 100;
constexpr int kTop = 100;
constexpr int kSquare = 16;
constexpr int kGrey = 7;
constexpr int kLight = 14;
constexpr int kDark = 9;
// Sheet column of each piece kind (index = absolute piece code).
constexpr int kSheetColumn[7] = { -1, 5, 0, 1, 2, 3, 4 };

int file_of(char c) { return c - 'A'; }
int rank_of(char c) { return c - '1'; }
} // namespace

Board starting_position()
{
    Board b {};
    const int back[8] = { 2, 3, 4, 5, 6, 4, 3, 2 };
    for (int f = 0; f < 8; ++f) {
        b[0][size_t(f)] = back[f];
        b[1][size_t(f)] = 1;
        b[6][size_t(f)] = -1;
        b[7][size_t(f)] = -back[f];
    }
    return b;
}

std::vector<ScoreLine> read_score_file(const std::string& path)
{
    std::vector<ScoreLine> score;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        const size_t first = line.find(' ');
        const size_t last = line.rfind(' ');
        // The text before the first space is White's and the text after the last is Black's, so
        // whatever stands between is dropped. A line without a space gives both sides the whole
        // line.
        score.push_back({ line.substr(0, first), first == std::string::npos ? line : line.substr(last + 1) });
    }
    return score;
}

void apply_half_move(Board& b, const std::string& text, bool white_to_move)
{
    auto carry = [&](int r1, int f1, int r2, int f2) {
        const int piece = b[size_t(r1)][size_t(f1)];
        b[size_t(r1)][size_t(f1)] = 0;
        b[size_t(r2)][size_t(f2)] = piece;
    };
    if (text.size() == 3) {
        const int r = white_to_move ? 0 : 7;
        carry(r, 4, r, 6);
        carry(r, 7, r, 5);
    } else if (text.size() == 5 && text != "0-0-0") {
        // "E2-E4" carries [1][4] to [3][4]. The characters index the board unchecked, so squares
        // must be A1 to H8 in capitals. "0-0-0" and texts of other lengths move nothing.
        carry(rank_of(text[1]), file_of(text[0]), rank_of(text[4]), file_of(text[3]));
    }
    for (auto& piece : b[7])
        if (piece == 1)
            piece = 5;
    for (auto& piece : b[0])
        if (piece == -1)
            piece = -5;
}

Board replay(const std::vector<ScoreLine>& score, int half_moves)
{
    Board b = starting_position();
    for (int i = 0; i < half_moves; ++i) {
        const size_t line = size_t(i / 2);
        if (line >= score.size())
            break;
        const bool white = i % 2 == 0;
        apply_half_move(b, white ? score[line].white : score[line].black, white);
    }
    return b;
}

BoardPicture::BoardPicture(const std::string& sprite_sheet_path)
{
    std::ifstream in(sprite_sheet_path);
    std::string item;
    while (std::getline(in, item, ','))
        if (item.find_first_of("0123456789") != std::string::npos)
            sheet_.push_back(std::atoi(item.c_str()));
    // Fixes the size at 3,072 values, with zeros filling up a short sheet, so that the lookups in
    // index_at stay in range.
    sheet_.resize(96 * 32);
}

int BoardPicture::index_at(const Board& board, int x, int y) const
{
    const int f = (x - kLeft) / kSquare;
    const int row = (y - kTop) / kSquare;
    if (x - kLeft >= 8 * kSquare || y - kTop >= 8 * kSquare)
        return kGrey; // the strip along the right and bottom edges
    const int r = 7 - row;
    const int square = (r + f) % 2 == 1 ? kLight : kDark;
    const int piece = board[size_t(r)][size_t(f)];
    if (piece == 0)
        return square;
    const int cx = (x - kLeft) % kSquare + 16 * kSheetColumn[std::abs(piece)];
    const int cy = (y - kTop) % kSquare;
    const int top = sheet_[size_t(cy * 96 + cx)];
    // Where the sheet's top half holds 0 the square shows through, elsewhere it is cleared. A
    // Black piece takes its colours from that same half, a White one from 16 rows lower. On a
    // light square, 0 in both halves leaves 14; for a White piece, 7 on top and 0 below gives 0.
    const int mask = top == 0 ? 15 : 0;
    const int image = piece < 0 ? top : sheet_[size_t((cy + 16) * 96 + cx)];
    return (square & mask) | image;
}

std::string BoardPicture::differences(const Screenshot& shot, const Board& board, const Palette& palette) const
{
    std::ostringstream out;
    int count = 0;
    for (int y = kTop; y <= kTop + 8 * kSquare; ++y)
        for (int x = kLeft; x <= kLeft + 8 * kSquare; ++x) {
            if (x >= shot.width || y >= shot.height)
                return "screenshot too small";
            const int expected = index_at(board, x, y);
            const Rgb want = palette[size_t(expected)];
            const Rgb got = shot.at(x, y);
            if (got == want)
                continue;
            if (++count <= 5) {
                // On the edge strip these run off the board: x = 228 is reported as file 'i' and y
                // = 228 as rank 0.
                const int f = (x - kLeft) / kSquare, r = 7 - (y - kTop) / kSquare;
                out << "(" << x << "," << y << ") square " << char('a' + f) << (r + 1) << ": want index " << expected
                    << " (" << int(want.r) << "," << int(want.g) << "," << int(want.b) << "), got (" << int(got.r)
                    << "," << int(got.g) << "," << int(got.b) << ")\n";
            }
        }
    if (count > 5)
        out << "... " << count << " pixels differ\n";
    return out.str();
}

} // namespace e2e
