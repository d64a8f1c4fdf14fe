// The score file's name, typed at text row 20: 2 to 8 characters from a
// fixed set, letters upper-cased; Enter (from two characters), the eighth
// character or Esc ends the entry.
#include "reader/reader.h"

using screen::error_pending;
using screen::stop_point;

namespace {

constexpr std::string_view kAllowedCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ~-_1234567890";
constexpr std::string_view kLabel = "File Name is ??_"; // the name follows in column 17
constexpr int kPromptRow = 20;
constexpr int kNameColumn = 17;
constexpr int16_t kMaxNameLength = 8;
constexpr int kEscape = 27;
constexpr int kBackspace = 8;
constexpr int kEnter = 13;

} // namespace

void enter_file_name(std::string& name)
{
    if (error_pending())
        return;
    std::string typed;
    std::string key;
    int16_t finished = 0;
    int16_t cancelled = 0;
    int16_t length = 0;
    stop_point();

    do {
        length = screen::len(typed);
        stop_point();
        screen::locate(kPromptRow, 1);
        stop_point();
        screen::print_item(kLabel);
        screen::print_item(typed);
        screen::print_end_line();
        stop_point();
        key = screen::read_key();
        stop_point();
        key = screen::ucase(key);
        stop_point();

        if (key == screen::chr(kEscape)) {
            finished = 1;
            cancelled = 1;
        }
        stop_point();
        if (key == screen::chr(kBackspace) && length > 0)
            typed = screen::left(typed, length - 1);
        stop_point();
        if (screen::instr(kAllowedCharacters, key) > 0)
            typed += key;
        stop_point();
        if (screen::len(typed) == kMaxNameLength)
            finished = 1;
        stop_point();
        if (screen::len(typed) > 1 && key == screen::chr(kEnter))
            finished = 1;
        stop_point();
        if (cancelled == 1)
            typed.clear();
        stop_point();

        // Blank the name's eight cells, then show the name as it now is.
        screen::locate(kPromptRow, kNameColumn);
        stop_point();
        screen::print_item("        ");
        screen::print_end_line();
        stop_point();
        screen::locate(kPromptRow, kNameColumn);
        stop_point();
        screen::print_item(typed);
        screen::print_end_line();
        stop_point();
    } while (finished == 0);
    stop_point();

    name = typed;
    stop_point();
    screen::beep();
    stop_point();
}

void add_file_extension(std::string& name, int16_t& given)
{
    if (error_pending())
        return;
    if (!name.empty()) {
        name += ".txt";
        given = -1;
    } else {
        given = 0;
    }
    stop_point();
}
