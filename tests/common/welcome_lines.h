// The welcome page as the user must see it, rows 1 to 10; the headless and
// the end-to-end tests both check the page against it.
#pragma once

namespace test_text {

inline constexpr const char* kWelcomeLines[10] = {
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

} // namespace test_text
