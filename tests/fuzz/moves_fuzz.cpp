// Arbitrary score lines replayed turn by turn: split, classify, parse and
// apply the half-move for both sides. After every half-move the board must
// be the one worked out here from the rules of splitting, parsing and
// applying; the only error is 9; the board holds codes -6 to 6 only and its
// file index 8 stays empty.
#include "reader/reader.h"
#include "tests/fuzz/fuzz_support.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <string>
#include <string.h> // memrchr

namespace {

using Board = std::array<std::array<int16_t, 9>, 9>;

// Rank index -1 lies outside the board array: the access raises error 9.
struct Square {
    int rank = 0;
    int file = 0;
};

// The squares the side to move's text stands for, by its move type.
struct HalfMove {
    Square from, to, rook_from, rook_to;
    bool castle = false;
};

std::string trim_spaces(const std::string& s)
{
    size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos)
        return {};
    size_t b = s.find_last_not_of(' ');
    return s.substr(a, b - a + 1);
}

// White's text before the first space, Black's after the last one; a line
// without a space goes to both sides. The spaces are found by the library's
// searches, which cost no coverage callback per byte of a long line.
void expected_split(const std::string& stored, std::string& white, std::string& black)
{
    const std::string line = trim_spaces(stored);
    const size_t first = line.find(' ');
    const void* last = memrchr(line.data(), ' ', line.size());
    white = first == std::string::npos ? line : line.substr(0, first);
    black = last == nullptr ? line : line.substr(size_t(static_cast<const char*>(last) - line.data()) + 1);
}

// The lines given to the replay, from the first one on; any other is empty.
constexpr int kMostLines = 6;
struct GivenLines {
    int first = 1;
    std::array<std::string, kMostLines> text;
    const std::string& operator[](int number) const
    {
        static const std::string none;
        const int i = number - first;
        return i >= 0 && i < kMostLines ? text[size_t(i)] : none;
    }
};

// A rank character names ranks 1 to 9 when it is a digit 1 to 9; any other
// byte reads as the number 0, one below rank 1.
int rank_of(char c) { return c >= '1' && c <= '9' ? c - '1' : -1; }

// A file letter A to H (either case) sets the file; anything else keeps it.
void set_file(char c, int& file)
{
    const char upper = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
    if (upper >= 'A' && upper <= 'H')
        file = upper - 'A';
}

HalfMove expected_parse(const std::string& text, bool white)
{
    HalfMove m;
    if (text.size() == 3) {
        const int back = white ? 0 : 7;
        m = { { back, 4 }, { back, 6 }, { back, 7 }, { back, 5 }, true };
    } else if (text.size() == 5 && text != "0-0-0") {
        int file = 0;
        set_file(text[0], file);
        m.from = { rank_of(text[1]), file };
        set_file(text[3], file);
        m.to = { rank_of(text[4]), file };
    }
    return m;
}

// Carries a piece as the half-move does; false when a square lies off the
// array (error 9), leaving the board as far as the application got.
bool carry(Board& b, Square from, Square to)
{
    if (from.rank < 0)
        return false;
    const int16_t piece = b[from.rank][from.file];
    b[from.rank][from.file] = 0;
    if (to.rank < 0)
        return false;
    b[to.rank][to.file] = piece;
    return true;
}

void promote(Board& b)
{
    for (int f = 0; f <= 7; ++f) {
        if (b[7][f] == 1)
            b[7][f] = 5;
        if (b[0][f] == -1)
            b[0][f] = -5;
    }
}

// Read a rank at a time: with no error pending, board(r, 0) is the rank's
// first element, and one checked access per rank is cheaper than 81.
Board board_now()
{
    FUZZ_REQUIRE(!screen::error_pending(), "an error is still pending");
    Board b {};
    for (int r = 0; r <= 8; ++r) {
        const int16_t* rank = &board(r, 0);
        for (int f = 0; f <= 8; ++f)
            b[r][f] = rank[f];
    }
    return b;
}

void require_board(const Board& want, int turn)
{
    const Board got = board_now();
    for (int r = 0; r <= 8; ++r)
        for (int f = 0; f <= 8; ++f) {
            const bool sound = got[r][f] >= -6 && got[r][f] <= 6 && (f != 8 || got[r][f] == 0);
            if (sound && got[r][f] == want[r][f])
                continue;
            FUZZ_REQUIRE(false, "code " + std::to_string(got[r][f]) + ", expected " + std::to_string(want[r][f])
                                    + " at (" + std::to_string(r) + "," + std::to_string(f) + ") after half-move "
                                    + std::to_string(turn));
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    fuzz::Session& session = fuzz::Session::fresh(fuzz::report_recorder());
    screen::select_mode_640x480();
    create_reader_variables();
    // Errors end in the report, as they do once a score file was named.
    screen::arm_error_report();
    fuzz::reported = 0;

    // Lines from move number 1, or from 3071 on so that the replay runs past
    // the last score line.
    const int first_line = in.ConsumeBool() ? 3071 : 1;
    const int line_total = in.ConsumeIntegralInRange(0, kMostLines);
    GivenLines stored;
    stored.first = first_line;
    for (int i = 0; i < line_total && first_line + i <= 3072; ++i) {
        stored.text[size_t(i)] = in.ConsumeRandomLengthString(40);
        score_lines.span()[size_t(first_line + i)] = stored.text[size_t(i)];
    }

    // The starting position, or any codes -6 to 6 on ranks 0 to 8.
    Board want {};
    if (in.ConsumeBool()) {
        setup_initial_position();
        want = board_now();
    } else {
        for (int r = 0; r <= 8; ++r)
            for (int f = 0; f <= 7; ++f)
                board(r, f) = want[r][f] = in.ConsumeIntegralInRange<int16_t>(-6, 6);
    }
    move_number(1) = int16_t(first_line);
    side_to_move(1) = 1;

    const int half_moves = 2 * line_total + in.ConsumeIntegralInRange(0, 4);
    // Now and then a line about 32,767 characters long, past 16-bit lengths.
    if (line_total > 0 && in.ConsumeIntegralInRange(0, 15) == 15) {
        std::string& line = stored.text[0];
        const size_t at = in.ConsumeIntegralInRange<size_t>(0, line.size());
        line.insert(at, size_t(in.ConsumeIntegralInRange(32760, 32775)), in.ConsumeIntegral<char>());
        score_lines.span()[size_t(first_line)] = line;
    }
    int number = first_line;
    bool white = true;
    int expected_error = 0;
    // The split expected of the line being replayed, worked out once per line.
    int split_number = 0;
    std::string w, b;
    try {
        for (int turn = 1; turn <= half_moves; ++turn) {
            if (number > 3072) {
                expected_error = 9; // the split reads score line 3073
            } else {
                if (split_number != number) {
                    expected_split(stored[number], w, b);
                    split_number = number;
                }
                const HalfMove m = expected_parse(white ? w : b, white);
                if (!carry(want, m.from, m.to))
                    expected_error = 9;
                else if (m.castle)
                    carry(want, m.rook_from, m.rook_to);
                if (!expected_error)
                    promote(want);
            }

            split_score_line(current_line, white_move, black_move);
            screen::stop_point();
            if (side_to_move(1) == 1) {
                classify_move(white_move);
                screen::stop_point();
                parse_move(white_move);
                screen::stop_point();
                side_to_move(1) = 2;
            } else {
                classify_move(black_move);
                screen::stop_point();
                parse_move(black_move);
                screen::stop_point();
                side_to_move(1) = 1;
                move_number(1) = int16_t(move_number(1) + 1);
            }
            screen::stop_point();
            apply_half_move();
            screen::stop_point();

            FUZZ_REQUIRE(expected_error == 0, "no error where error 9 was expected");
            require_board(want, turn);
            FUZZ_REQUIRE(move_type(1) == 0 && rook_move_pending(1) == 0 && moved_piece == 0,
                         "move type, pending rook or moved piece left set");
            for (int i = 1; i <= 4; ++i)
                FUZZ_REQUIRE(from_square(i) == 0 && to_square(i) == 0, "move squares left set");
            FUZZ_REQUIRE(white_move == w && black_move == b, "the split differs");
            if (!white)
                ++number;
            white = !white;
        }
    } catch (const screen::ProgramEnd&) {
        FUZZ_REQUIRE(fuzz::reported == 9, "error " + std::to_string(fuzz::reported) + " in a replay turn");
        FUZZ_REQUIRE(expected_error == 9, "error 9 where none was expected");
        require_board(want, -1);
    }
    FUZZ_REQUIRE(session.host.boxes.empty() && session.host.critical_boxes == 0, "an error went to a box");

    // The texts this input made are freed with it: a run that ends with more
    // allocations than frees is run again by libFuzzer to look for a leak.
    for (int i = 0; i < line_total && first_line + i <= 3072; ++i)
        std::string().swap(score_lines.span()[size_t(first_line + i)]);
    for (std::string* text : { &current_line, &white_move, &black_move })
        std::string().swap(*text);
    return 0;
}
