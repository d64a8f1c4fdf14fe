// Scanning text the way the runtime reads numbers: what counts as a blank,
// and the number grammar shared by val() and the embedded data.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace screen {

// A space or a tab; a byte read as an int (or no byte, -1) is never blank.
constexpr bool is_blank(int c) { return c == ' ' || c == '\t'; }

std::string without_blanks(std::string_view text);

// The number at the start of a text without blanks, in one of the forms
//   sign? digits ('.' digits)? (exponent sign? digits)?   exponent: D or E
//   '&' ('H' | 'O' | 'B')? digits of base 16, 8 (also with no letter) or 2
// with at least one digit before the exponent (or after the & form's
// letter). An exponent letter with no digit after it is not part of it.
struct NumberForm {
    size_t length = 0;    // bytes of the number; 0 when the text does not start with one
    int base = 10;        // 16, 8 or 2 for the & forms
    size_t digits_at = 0; // where an & form's digits start
};

NumberForm scan_number(std::string_view text);

// A digit's value in bases up to 36 (99 for a byte that is no digit).
int digit_value(char c);

} // namespace screen
