// Text operations on byte strings, number to text and back, and the store
// of a floating-point value into a 16-bit integer.
#include "screen/core/runtime.h"
#include "screen/core/text_scan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace screen {

namespace {

bool pending() { return operations_skipped(Runtime::current()); }

size_t clamp_count(int n, size_t size) { return n <= 0 ? 0 : std::min(size_t(n), size); }

// An & form's digits as an unsigned number.
double radix_value(std::string_view digits, int base)
{
    double value = 0;
    for (char c : digits)
        value = value * base + digit_value(c);
    return value;
}

} // namespace

int16_t len(std::string_view text)
{
    if (pending())
        return 0;
    return int16_t(std::min<size_t>(text.size(), std::numeric_limits<int16_t>::max()));
}

std::string left(std::string_view text, int n)
{
    if (pending())
        return {};
    return std::string(text.substr(0, clamp_count(n, text.size())));
}

std::string right(std::string_view text, int n)
{
    if (pending())
        return {};
    const size_t count = clamp_count(n, text.size());
    return std::string(text.substr(text.size() - count));
}

std::string mid1(std::string_view text, int i)
{
    if (pending() || i < 1 || size_t(i) > text.size())
        return {};
    return std::string(1, text[size_t(i) - 1]);
}

// An empty needle is found at position 1 of a non-empty haystack; nothing is
// found in an empty haystack.
int instr(std::string_view haystack, std::string_view needle)
{
    if (pending() || haystack.empty())
        return 0;
    const size_t at = haystack.find(needle);
    return at == std::string_view::npos ? 0 : int(at) + 1;
}

std::string ucase(std::string_view text)
{
    if (pending())
        return {};
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return out;
}

std::string ltrim(std::string_view text)
{
    if (pending())
        return {};
    const size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

std::string rtrim(std::string_view text)
{
    if (pending())
        return {};
    const size_t last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

std::string ltrim_given(std::string&& text)
{
    if (pending())
        return {};
    text.erase(0, std::min(text.find_first_not_of(' '), text.size()));
    return std::move(text);
}

std::string rtrim_given(std::string&& text)
{
    if (pending())
        return {};
    const size_t last = text.find_last_not_of(' ');
    text.resize(last == std::string::npos ? 0 : last + 1);
    return std::move(text);
}

// A code outside 0..255 gives the empty text.
std::string chr(int code)
{
    if (pending() || code < 0 || code > 255)
        return {};
    return std::string(1, char(code));
}

// Whole numbers as decimal integers; others with up to 7 significant digits
// and no trailing zeros, without a zero before the point (" .5", "-1.25").
std::string str(double value)
{
    if (pending())
        return {};
    char buffer[64];
    if (value == std::trunc(value) && std::fabs(value) < 1e15) {
        std::snprintf(buffer, sizeof buffer, "%.0f", value == 0 ? 0.0 : value);
    } else {
        std::snprintf(buffer, sizeof buffer, "%.7G", value);
        std::string text(buffer);
        // %G keeps trailing zeros out already; drop the zero before a point.
        if (text.rfind("0.", 0) == 0)
            text.erase(0, 1);
        else if (text.rfind("-0.", 0) == 0)
            text.erase(1, 1);
        return value >= 0 ? ' ' + text : text;
    }
    const std::string text(buffer);
    return value >= 0 ? ' ' + text : text;
}

double val(std::string_view text)
{
    if (pending())
        return 0;
    std::string number = without_blanks(text);
    const NumberForm form = scan_number(number);
    if (form.length == 0)
        return 0;
    if (form.base != 10)
        return radix_value(std::string_view(number).substr(form.digits_at, form.length - form.digits_at), form.base);
    // What cannot continue the number ends it.
    number.resize(form.length);
    for (char& c : number)
        if (c == 'D' || c == 'd')
            c = 'e';
    return std::strtod(number.c_str(), nullptr);
}

int16_t to_int16(double value)
{
    if (pending())
        return 0;
    // Beyond single precision's range (or not a number) cannot fit anyway.
    if (!(std::fabs(value) <= std::numeric_limits<float>::max())) {
        raise_error(kOverflow);
        return 0;
    }
    const double narrowed = double(float(value));
    double rounded = std::floor(narrowed);
    const double fraction = narrowed - rounded;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(rounded, 2.0) != 0))
        rounded += 1;
    if (!(rounded >= -32768 && rounded <= 32767)) {
        raise_error(kOverflow);
        return 0;
    }
    return int16_t(rounded);
}

} // namespace screen
