// The program's embedded data: decimal values, each followed by a comma,
// read one after the other from the start.
#include "screen/core/runtime.h"

#include <cctype>
#include <cmath>

namespace screen {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool is_digit_of(char c, int base)
{
    const int lower = std::tolower(static_cast<unsigned char>(c));
    const int value = std::isdigit(lower) ? lower - '0' : std::isalpha(lower) ? lower - 'a' + 10 : 99;
    return value < base;
}

// True when `text` (blanks already removed) is a number: a sign, digits with
// a point, an exponent with D or E, or one of the &H, &O, & and &B forms.
bool is_number(std::string_view text)
{
    size_t i = 0;
    auto digits = [&](int base) {
        const size_t start = i;
        while (i < text.size() && is_digit_of(text[i], base))
            ++i;
        return i - start;
    };
    if (!text.empty() && text[0] == '&') {
        i = 1;
        int base = 8;
        if (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i]))) {
            switch (std::tolower(static_cast<unsigned char>(text[i]))) {
            case 'h': base = 16; break;
            case 'o': base = 8; break;
            case 'b': base = 2; break;
            default: return false;
            }
            ++i;
        }
        return digits(base) > 0 && i == text.size();
    }
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    size_t mantissa = digits(10);
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits(10);
    }
    if (mantissa == 0)
        return false;
    if (i < text.size() && std::string_view("DdEe").find(text[i]) != std::string_view::npos) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (digits(10) == 0)
            return false;
    }
    return i == text.size();
}

} // namespace

void read_data(int16_t& value)
{
    Runtime& rt = Runtime::current();
    if (rt.pending_error)
        return;
    const std::string_view data = rt.program().data;
    if (rt.data_position >= data.size()) {
        raise_error(kOutOfData);
        return;
    }
    size_t end = data.find(',', rt.data_position);
    if (end == std::string_view::npos)
        end = data.size();
    const std::string_view item = data.substr(rt.data_position, end - rt.data_position);
    rt.data_position = end < data.size() ? end + 1 : end;

    std::string packed;
    for (char c : item)
        if (!is_blank(c))
            packed += c;
    if (!packed.empty() && !is_number(packed)) {
        raise_error(kSyntaxError);
        return;
    }
    // An empty item reads as 0. Default rounding sends halves to even.
    const double whole = std::nearbyint(val(packed));
    if (!(whole >= -32768.0 && whole <= 32767.0)) {
        raise_error(kOverflow);
        return;
    }
    value = int16_t(whole);
}

} // namespace screen
