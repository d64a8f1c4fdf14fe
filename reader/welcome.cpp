// The welcome page: ten fixed lines, one key, a clean page afterwards.
#include "reader/reader.h"

using screen::error_pending;
using screen::stop_point;

namespace {

// Prints a fixed table of text row by row between two screen clears. A stop point follows each
// clear, each printed line and the key wait.
constexpr std::string_view kWelcomeLines[10] = {
    "Welcome to the Brenic chess reader for the Vorlane program.",
    "After playing a game you can review the game score by entering",
    "in the game file name when prompted. Hard coded the name must reside",
    "within the current directory can be composed or the name (SCORE) plus",
    "3 letters(001). So this reader can display 001 to 999. The program appends",
    "the file extension as (.TXT) so you dont have to enter it.",
    "For example this is a valid entry  SCORE001",
    "You can quit anytime by entering (Q) for quit!",
    "This program composed by Ferund for Lemora revised Vorlane program",
    "                   Any key to continue",
};

} // namespace

void show_welcome()
{
    // An error left by an earlier step skips the page entirely: no clear, no text and no wait for
    // a key.
    if (error_pending())
        return;
    screen::clear_screen();
    stop_point();
    for (std::string_view line : kWelcomeLines) {
        screen::print_item(line);
        screen::print_end_line();
        stop_point();
    }
    // The wait must come before the second clear, or the text would vanish as soon as it was
    // printed.
    screen::read_key(); // any key; it is used up here
    stop_point();
    screen::clear_screen();
    stop_point();
}
