/*
 * Finds where a number ends and which base it has, without converting it. scan_number moves one
 * index through the text, testing bytes with digit_value, and reports offsets into that text. A
 * blank ends the number, so spaced digits must pass through without_blanks first.
 */
#include "screen/core/text_scan.h"

namespace screen {

std::string without_blanks(std::string_view text)
{
    std::string packed;
    for (char c : text)
        if (!is_blank(c))
            packed += c;
    return packed;
}

int digit_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    // Larger than any base, so scan_number's single "less than base" test also stops at
    // non-digits.
    return 99;
}

namespace {

// The base an & form's letter names; 0 for any other byte.
int radix_of_letter(char c)
{
    switch (c) {
    case 'H':
    case 'h': return 16;
    case 'O':
    case 'o': return 8;
    case 'B':
    case 'b': return 2;
    default: return 0;
    }
}

} // namespace

NumberForm scan_number(std::string_view text)
{
    NumberForm form;
    size_t i = 0;
    auto digits = [&](int base) {
        const size_t start = i;
        while (i < text.size() && digit_value(text[i]) < base)
            ++i;
        return i - start;
    };
    auto sign = [&] {
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
    };
    if (!text.empty() && text[0] == '&') {
        i = 1;
        form.base = 8;
        if (i < text.size() && radix_of_letter(text[i]) != 0)
            form.base = radix_of_letter(text[i++]);
        // For "&HFF" this is 2 and length becomes 4; "&H" alone keeps length 0.
        form.digits_at = i;
        if (digits(form.base) > 0)
            form.length = i;
        return form;
    }
    sign();
    size_t mantissa = digits(10);
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits(10);
    }
    // Rejects "-" and "."; "5." and ".5" pass.
    if (mantissa == 0)
        return form;
    // Stored before trying the exponent, so "12E+" keeps length 2 while "12E+3" gets 5.
    form.length = i;
    if (i < text.size() && std::string_view("DdEe").find(text[i]) != std::string_view::npos) {
        ++i;
        sign();
        if (digits(10) > 0)
            form.length = i;
    }
    return form;
}

} // namespace screen
