// Move texts: splitting a score line into White's and Black's text,
// classifying a text by its length, and turning it into squares.
#include "reader/reader.h"

#include <string.h> // memrchr

using screen::error_pending;
using screen::stop_point;

void trim_both(std::string& text)
{
    if (error_pending())
        return;
    text = screen::rtrim(screen::ltrim(std::move(text)));
    stop_point();
}

// White's text is what comes before the line's first space, Black's what
// comes after its last space; a line without a space goes to both sides.
void split_score_line(std::string& line, std::string& white, std::string& black)
{
    if (error_pending())
        return;
    const std::string& stored = score_lines(move_number(1));
    if (!error_pending())
        line = stored;
    stop_point();
    trim_both(line);
    stop_point();
    // The length and the scan positions are counted beyond 16 bits, so that
    // a line longer than 32,767 characters splits like a shorter one.
    const int32_t length = int32_t(line.size());
    stop_point();

    // The first space from the left and the first from the right, found by
    // the text's own search: a long line costs no call per character.
    const size_t first_space = line.find(' ');
    int32_t p = first_space == std::string::npos ? length + 1 : int32_t(first_space) + 1;
    stop_point();
    // The old texts go before the new ones are made, so that a long line is
    // held at most four times.
    std::string().swap(white);
    white = screen::left(line, p - 1);
    stop_point();
    trim_both(white);
    stop_point();

    // memrchr rather than rfind: the library's search runs word-wise where
    // rfind compares byte by byte.
    const void* last_space = ::memrchr(line.data(), ' ', line.size());
    int32_t q = last_space == nullptr ? 0 : int32_t(static_cast<const char*>(last_space) - line.data()) + 1;
    stop_point();
    std::string().swap(black);
    black = screen::right(line, length - q);
    stop_point();
    trim_both(black);
    stop_point();
}

void classify_move(std::string& move_text)
{
    if (error_pending())
        return;
    int16_t length = screen::len(move_text);
    stop_point();
    if (length == 3)
        move_type(1) = move_castle_short;
    stop_point();
    if (length == 5) {
        if (move_text == "0-0-0")
            move_type(1) = move_castle_long;
        else
            move_type(1) = move_normal;
    }
    stop_point();
    if (length == 7) {
        if (screen::right(move_text, 1) == "P")
            move_type(1) = move_seven_p;
        else
            move_type(1) = move_seven_other;
    }
    stop_point();
}

void square_name_to_index(std::string& file_text, std::string& rank_text, int16_t& file_index, int16_t& rank_index)
{
    if (error_pending())
        return;
    trim_both(file_text);
    stop_point();
    file_text = screen::ucase(file_text);
    stop_point();
    // Any other file text leaves the file index as it was.
    static const char* const kFiles[8] = { "A", "B", "C", "D", "E", "F", "G", "H" };
    for (int16_t f = 0; f <= 7; ++f) {
        if (file_text == kFiles[f])
            file_index = f;
        stop_point();
    }
    trim_both(rank_text);
    stop_point();
    int16_t rank_value = screen::to_int16(screen::val(rank_text));
    if (!error_pending())
        rank_index = rank_value;
    stop_point();
    rank_index = int16_t(rank_index - 1);
    stop_point();
}

namespace {

// Converts the two characters of one square name (file letter, rank digit)
// with the working indices that both conversions of a move share.
void convert_square(const std::string& square_name, int16_t& file_index, int16_t& rank_index)
{
    std::string file_text = screen::left(square_name, 1);
    stop_point();
    std::string rank_text = screen::right(square_name, 1);
    stop_point();
    square_name_to_index(file_text, rank_text, file_index, rank_index);
    stop_point();
}

// King e1-g1 and rook h1-f1 (White) or e8-g8 and h8-f8 (Black).
void set_castle_squares(int16_t back_rank)
{
    from_square(1) = back_rank;
    stop_point();
    from_square(2) = 4;
    stop_point();
    to_square(1) = back_rank;
    stop_point();
    to_square(2) = 6;
    stop_point();
    from_square(3) = back_rank;
    stop_point();
    from_square(4) = 7;
    stop_point();
    to_square(3) = back_rank;
    stop_point();
    to_square(4) = 5;
    stop_point();
}

} // namespace

void parse_move(std::string& move_text)
{
    if (error_pending())
        return;
    // Shared by both conversions: a file letter outside A to H in the
    // to-square keeps the from-square's file.
    int16_t file_index = 0;
    int16_t rank_index = 0;
    stop_point();

    int16_t type = move_type(1);
    stop_point();
    if (type == move_normal) {
        convert_square(screen::left(move_text, 2), file_index, rank_index);
        from_square(1) = rank_index;
        stop_point();
        from_square(2) = file_index;
        stop_point();
        convert_square(screen::right(move_text, 2), file_index, rank_index);
        to_square(1) = rank_index;
        stop_point();
        to_square(2) = file_index;
        stop_point();
    } else if (type == move_castle_short) {
        rook_move_pending(1) = 1;
        stop_point();
        if (side_to_move(1) == 1)
            set_castle_squares(0);
        else
            set_castle_squares(7);
        stop_point();
    }
    move_type(1) = move_none;
    stop_point();
}
