// Text operations, number to text and back, and stores into 16-bit
// integers, as tables.
#include "screen/testing/headless.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace screen;

namespace {

// The text functions take no runtime argument: SetUp binds h to the thread, and they raise their
// errors there. gtest builds a new fixture for each test, so an error left pending cannot reach
// the next one.
class TextOps : public ::testing::Test {
protected:
    void SetUp() override { h.bind_to_this_thread(); }
    int pending() { return h.pending_error(); }
    Headless h;
};

struct CutCase {
    std::string text;
    int n;
    std::string left, right;
};

TEST_F(TextOps, LeftAndRightHoldNBetweenZeroAndTheLength)
{
    // Counts outside the text are cut to its bounds: -1 acts as 0 and 99 as 5. The last row needs
    // explicit lengths, because a plain literal would end at its first NUL byte.
    const CutCase cases[] = {
        { "E2-E4", 2, "E2", "E4" },
        { "E2-E4", 0, "", "" },
        { "E2-E4", -1, "", "" },
        { "E2-E4", 5, "E2-E4", "E2-E4" },
        { "E2-E4", 99, "E2-E4", "E2-E4" },
        { "", 3, "", "" },
        { std::string("a\0b", 3), 2, std::string("a\0", 2), std::string("\0b", 2) },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(left(c.text, c.n), c.left) << c.text << ", " << c.n;
        EXPECT_EQ(right(c.text, c.n), c.right) << c.text << ", " << c.n;
    }
    EXPECT_EQ(pending(), 0);
}

TEST_F(TextOps, LengthCountsBytes)
{
    EXPECT_EQ(len(""), 0);
    EXPECT_EQ(len("E2-E4"), 5);
    EXPECT_EQ(len(std::string("\0\t ", 3)), 3);
    // The count stops at 32767, the largest 16-bit integer, so 40000 bytes still give a length
    // that fits.
    EXPECT_EQ(len(std::string(40000, 'x')), 32767);
}

TEST_F(TextOps, Mid1IsOneCharacterOrEmptyOutside1ToLength)
{
    const std::pair<int, std::string> cases[] = {
        { 1, "E" }, { 3, "-" }, { 5, "4" }, { 0, "" }, { 6, "" }, { -1, "" },
    };
    for (const auto& [i, want] : cases)
        EXPECT_EQ(mid1("E2-E4", i), want) << i;
    EXPECT_EQ(mid1("", 1), "");
}

struct InstrCase {
    std::string haystack, needle;
    int position;
};

TEST_F(TextOps, InstrGivesTheFirstPositionFrom1OrZero)
{
    // clang-format off
    const InstrCase cases[] = {
        { "ABCDEFGH", "A", 1 },
        { "ABCDEFGH", "H", 8 },
        { "ABCDEFGH", "a", 0 },           // case counts
        { "E2-E4", "E", 1 },
        { "E2-E4", "-E", 3 },
        { "E2-E4", "E4x", 0 },
        { "abc", "", 1 },                 // an empty needle is found at once
        { "", "", 0 },                    // but not in an empty text
        { "", "a", 0 },
        { std::string("a\0b", 3), std::string("\0", 1), 2 },
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(instr(c.haystack, c.needle), c.position) << c.haystack << " / " << c.needle;
}

TEST_F(TextOps, UcaseChangesOnlyAToZ)
{
    EXPECT_EQ(ucase("e2-e4 q Q"), "E2-E4 Q Q");
    // The neighbours of the letter ranges catch a bound that is off by one: the backquote and {
    // stand just outside a to z, @ and [ just outside A to Z. The two bytes above 127 stay as they
    // are.
    EXPECT_EQ(ucase("az{`@[\x82\xe9"), "AZ{`@[\x82\xe9");
    EXPECT_EQ(ucase(""), "");
}

TEST_F(TextOps, TrimsRemoveSpacesOnlyNeverTabs)
{
    const std::string cases[][3] = {
        // text, ltrim, rtrim
        { "  ab  ", "ab  ", "  ab" },
        { "\t ab \t", "\t ab \t", "\t ab \t" },
        { " \tab\t ", "\tab\t ", " \tab\t" },
        { "    ", "", "" },
        { "", "", "" },
        { "a b", "a b", "a b" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ltrim(c[0]), c[1]) << '[' << c[0] << ']';
        EXPECT_EQ(rtrim(c[0]), c[2]) << '[' << c[0] << ']';
        // A text given away is trimmed the same, where it stands.
        EXPECT_EQ(ltrim(std::string(c[0])), c[1]) << "given [" << c[0] << ']';
        EXPECT_EQ(rtrim(std::string(c[0])), c[2]) << "given [" << c[0] << ']';
        // Nested calls hand the result of ltrim on as a temporary, while the right side starts
        // from a text that is kept; "  ab  " must give "ab" on both.
        EXPECT_EQ(rtrim(ltrim(std::string(c[0]))), rtrim(ltrim(c[0]))) << "both [" << c[0] << ']';
    }
}

TEST_F(TextOps, ChrGivesOneByte)
{
    EXPECT_EQ(chr(27), "\x1b");
    EXPECT_EQ(chr(8), "\b");
    EXPECT_EQ(chr(13), "\r");
    // A literal "\0" would compare as an empty text, so the expected byte is built with its
    // length.
    EXPECT_EQ(chr(0), std::string(1, '\0'));
    EXPECT_EQ(chr(255), "\xff");
    // Codes outside 0 to 255 give an empty text and raise no error, as the last check confirms.
    EXPECT_EQ(chr(256), "");
    EXPECT_EQ(chr(-1), "");
    EXPECT_EQ(pending(), 0);
}

// The fractions come out with seven significant digits: 1234567.5 becomes 1234568 and a third
// .3333333. The zero before the point is dropped, and -0.0 counts as not negative.
TEST_F(TextOps, StrWritesALeadingSpaceWhenNotNegative)
{
    // clang-format off
    const std::pair<double, std::string> cases[] = {
        { 0, " 0" }, { -0.0, " 0" }, { 1, " 1" }, { 12, " 12" }, { 3072, " 3072" },
        { 3073, " 3073" }, { 32767, " 32767" }, { -5, "-5" }, { -32768, "-32768" },
        { 65535, " 65535" }, { 0.5, " .5" }, { -1.25, "-1.25" }, { 1.0 / 3, " .3333333" },
        { 1234567.5, " 1234568" },
    };
    // clang-format on
    for (const auto& [value, text] : cases)
        EXPECT_EQ(str(value), text) << value;
}

struct ValCase {
    std::string text;
    double value;
};

// Spaces and tabs are skipped even inside a number, so "1 2 . 5" is 12.5. An exponent counts only
// when digits follow: "1e+" is 1. & alone or &O reads octal, &H hexadecimal and &B binary, and
// reading stops at the first digit outside the base, so "&18" is 1.
TEST_F(TextOps, ValReadsTheLongestNumberAtTheStart)
{
    // clang-format off
    const ValCase cases[] = {
        { "1", 1 }, { "8", 8 }, { "9", 9 }, { "0", 0 },
        { "", 0 }, { "+", 0 }, { "-", 0 }, { ".", 0 }, { "&", 0 }, { "\t", 0 }, { " ", 0 },
        { "E", 0 }, { "a", 0 }, { "e5", 0 }, { ".e5", 0 },
        { " 1 2", 12 }, { "\t-\t3", -3 }, { "1 2 . 5", 12.5 },
        { "12abc", 12 }, { "1-2", 1 }, { "--1", 0 }, { "+-1", 0 }, { "1.2.3", 1.2 },
        { "1e2", 100 }, { "1E2", 100 }, { "1D2", 100 }, { "1d2", 100 }, { "1e+2", 100 },
        { "1e-2", 0.01 }, { "1e", 1 }, { "1e+", 1 }, { "2.5E1x", 25 }, { "1e 2", 100 },
        { "-.5e1", -5 }, { "+7", 7 }, { "-32768", -32768 }, { ".5", 0.5 }, { "5.", 5 },
        { "&H1F", 31 }, { "&h1f", 31 }, { "&HFFFF", 65535 }, { "&H", 0 }, { "&HG", 0 },
        { "&O17", 15 }, { "&17", 15 }, { "&18", 1 }, { "&B101", 5 }, { "&B2", 0 },
        { " & H 1F", 31 }, { "&X1", 0 },
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(val(c.text), c.value) << '[' << c.text << ']';
    EXPECT_EQ(pending(), 0);
}

struct StoreCase {
    double value;
    int16_t stored;
};

TEST_F(TextOps, StoresRoundHalvesToEvenAfterNarrowingToSinglePrecision)
{
    // clang-format off
    const StoreCase cases[] = {
        { 0, 0 }, { 1, 1 }, { 0.5, 0 }, { 1.5, 2 }, { 2.5, 2 }, { 3.5, 4 }, { -0.5, 0 },
        { -1.5, -2 }, { -2.5, -2 }, { 2.4999, 2 }, { 2.5001, 3 }, { -2.6, -3 },
        { 32767, 32767 }, { -32768, -32768 }, { 32767.4, 32767 }, { -32768.4, -32768 }, { -32768.5, -32768 },
        // 2.49999999 becomes 2.5 in single precision, which rounds to 2;
        // 3.49999999 becomes 3.5, which rounds to 4.
        { 2.49999999, 2 }, { 3.49999999, 4 },
    };
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(to_int16(c.value), c.stored) << c.value;
        EXPECT_EQ(pending(), 0) << c.value;
    }
}

TEST_F(TextOps, StoresOutsideTheRangeRaiseError6)
{
    // 32767.5 is a tie that goes to the even 32768 and no longer fits, while -32768.5 in the table
    // above does, because its even neighbour is -32768. 1e300 and -1e40 are already beyond single
    // precision.
    for (double v : { 32767.5, 32768.0, -32769.0, -32768.6, 1e10, -1e40, 1e300, double(INFINITY), double(NAN) }) {
        EXPECT_EQ(to_int16(v), 0) << v;
        EXPECT_EQ(pending(), kOverflow) << v;
        // With the error still pending, the next call would give 0 for that reason alone and its
        // checks would prove nothing.
        h.clear_pending_error();
    }
}

TEST_F(TextOps, WhileAnErrorIsPendingTextOperationsGiveNothing)
{
    raise_error(kSubscriptOutOfRange);
    EXPECT_EQ(len("abc"), 0);
    EXPECT_EQ(left("abc", 2), "");
    EXPECT_EQ(ucase("abc"), "");
    EXPECT_EQ(str(5), "");
    EXPECT_EQ(val("5"), 0);
    EXPECT_EQ(instr("abc", "b"), 0);
    // 40000 would raise an overflow by itself; here it must not replace the error that came first.
    EXPECT_EQ(to_int16(40000), 0);
    EXPECT_EQ(pending(), kSubscriptOutOfRange);
}

} // namespace
