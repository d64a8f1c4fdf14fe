// The built-in 8x16 font: code page 437 layout, blanks where they belong,
// glyphs that look like what they stand for.
#include "screen/core/runtime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

using namespace screen;

namespace {

int ink_in_rows(int byte, int first, int last)
{
    int n = 0;
    for (int y = first; y <= last; ++y)
        n += __builtin_popcount(kFont8x16[byte][y]);
    return n;
}

int ink(int byte) { return ink_in_rows(byte, 0, 15); }

// The glyph as 16 lines of '#' and '.', for failure messages.
std::string picture(int byte)
{
    std::string s;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x)
            s += (kFont8x16[byte][y] & (0x80 >> x)) ? '#' : '.';
        s += '\n';
    }
    return s;
}

} // namespace

TEST(Font, OnlyByteZeroTheSpaceAndTheNoBreakSpaceAreBlank)
{
    for (int b = 0; b < 256; ++b) {
        const bool blank = b == 0 || b == 32 || b == 255;
        EXPECT_EQ(ink(b) == 0, blank) << "byte " << b << "\n" << picture(b);
    }
}

TEST(Font, EveryVisibleGlyphDiffersFromEveryOther)
{
    for (int a = 1; a < 255; ++a) {
        for (int b = a + 1; b < 255; ++b) {
            if (a != 32 && b != 32) {
                EXPECT_NE(std::memcmp(kFont8x16[a], kFont8x16[b], 16), 0)
                    << "bytes " << a << " and " << b << " look alike";
            }
        }
    }
}

// Rows 0 to 11 hold ascent, 12 to 15 the descenders (baseline after row 11).
TEST(Font, LettersSitOnTheBaselineAndDescendersGoBelowIt)
{
    for (int b : { 'A', 'E', 'a', 'x', '0', '8' }) {
        EXPECT_GT(ink_in_rows(b, 0, 11), 10) << char(b) << "\n" << picture(b);
        EXPECT_EQ(ink_in_rows(b, 12, 15), 0) << char(b) << "\n" << picture(b);
        EXPECT_NE(kFont8x16[b][11], 0) << char(b) << " does not reach the baseline\n" << picture(b);
    }
    for (int b : { 'g', 'p', 'q', 'y' })
        EXPECT_GT(ink_in_rows(b, 12, 15), 0) << char(b) << "\n" << picture(b);
    // Capitals stand taller than small letters.
    EXPECT_NE(kFont8x16['A'][3], 0) << picture('A');
    EXPECT_EQ(kFont8x16['a'][3], 0) << picture('a');
}

TEST(Font, LookAlikeCharactersDiffer)
{
    const char pairs[][2] = { { 'O', '0' }, { 'l', '1' }, { 'I', 'l' }, { 'B', '8' }, { '-', '_' } };
    for (const auto& p : pairs)
        EXPECT_NE(std::memcmp(kFont8x16[uint8_t(p[0])], kFont8x16[uint8_t(p[1])], 16), 0) << p[0] << " and " << p[1];
}

struct BoxCase {
    int byte;
    uint8_t top_row, middle_row, bottom_row; // rows 0, 8 and 15
};

// Box drawing and blocks fill the cell to its edges so that they join.
TEST(Font, BoxDrawingGlyphsReachTheCellEdges)
{
    const BoxCase cases[] = {
        { 0xDB, 0xFF, 0xFF, 0xFF }, // full block
        { 0xDF, 0xFF, 0x00, 0x00 }, // upper half block
        { 0xDC, 0x00, 0xFF, 0xFF }, // lower half block
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kFont8x16[c.byte][0], c.top_row) << c.byte << "\n" << picture(c.byte);
        EXPECT_EQ(kFont8x16[c.byte][8], c.middle_row) << c.byte << "\n" << picture(c.byte);
        EXPECT_EQ(kFont8x16[c.byte][15], c.bottom_row) << c.byte << "\n" << picture(c.byte);
    }
    // Vertical line (0xB3): ink in every row, one column; horizontal line
    // (0xC4): one full row and nothing else; cross (0xC5): both.
    for (int y = 0; y < 16; ++y)
        EXPECT_EQ(kFont8x16[0xB3][y], kFont8x16[0xB3][0]) << picture(0xB3);
    EXPECT_EQ(__builtin_popcount(kFont8x16[0xB3][0]), 1) << picture(0xB3);
    EXPECT_EQ(std::count(kFont8x16[0xC4], kFont8x16[0xC4] + 16, 0xFF), 1) << picture(0xC4);
    EXPECT_EQ(ink(0xC4), 8) << picture(0xC4);
    for (int y = 0; y < 16; ++y)
        EXPECT_NE(kFont8x16[0xC5][y] & kFont8x16[0xB3][0], 0) << picture(0xC5);
    EXPECT_EQ(std::count(kFont8x16[0xC5], kFont8x16[0xC5] + 16, 0xFF), 1) << picture(0xC5);
}

struct ArmsCase {
    int byte;
    int top, bottom, left, right; // lines leaving by each edge: 0, 1 or 2
};

int top_lines(int b) { return __builtin_popcount(kFont8x16[b][0]); }
int bottom_lines(int b) { return __builtin_popcount(kFont8x16[b][15]); }
int side_lines(int b, uint8_t mask)
{
    int n = 0;
    for (int y = 0; y < 16; ++y)
        n += (kFont8x16[b][y] & mask) != 0;
    return n;
}

// The lines of box drawing 0xB3 to 0xDA, single (1) or double (2), by the
// edge they leave the cell through: this pins the code page order.
TEST(Font, BoxDrawingBytesFollowTheCodePage)
{
    // clang-format off
    const ArmsCase cases[] = {
        { 0xB3, 1, 1, 0, 0 }, { 0xB4, 1, 1, 1, 0 }, { 0xB5, 1, 1, 2, 0 }, { 0xB6, 2, 2, 1, 0 },
        { 0xB7, 0, 2, 1, 0 }, { 0xB8, 0, 1, 2, 0 }, { 0xB9, 2, 2, 2, 0 }, { 0xBA, 2, 2, 0, 0 },
        { 0xBB, 0, 2, 2, 0 }, { 0xBC, 2, 0, 2, 0 }, { 0xBD, 2, 0, 1, 0 }, { 0xBE, 1, 0, 2, 0 },
        { 0xBF, 0, 1, 1, 0 }, { 0xC0, 1, 0, 0, 1 }, { 0xC1, 1, 0, 1, 1 }, { 0xC2, 0, 1, 1, 1 },
        { 0xC3, 1, 1, 0, 1 }, { 0xC4, 0, 0, 1, 1 }, { 0xC5, 1, 1, 1, 1 }, { 0xC6, 1, 1, 0, 2 },
        { 0xC7, 2, 2, 0, 1 }, { 0xC8, 2, 0, 0, 2 }, { 0xC9, 0, 2, 0, 2 }, { 0xCA, 2, 0, 2, 2 },
        { 0xCB, 0, 2, 2, 2 }, { 0xCC, 2, 2, 0, 2 }, { 0xCD, 0, 0, 2, 2 }, { 0xCE, 2, 2, 2, 2 },
        { 0xCF, 1, 0, 2, 2 }, { 0xD0, 2, 0, 1, 1 }, { 0xD1, 0, 1, 2, 2 }, { 0xD2, 0, 2, 1, 1 },
        { 0xD3, 2, 0, 0, 1 }, { 0xD4, 1, 0, 0, 2 }, { 0xD5, 0, 1, 0, 2 }, { 0xD6, 0, 2, 0, 1 },
        { 0xD7, 2, 2, 1, 1 }, { 0xD8, 1, 1, 2, 2 }, { 0xD9, 1, 0, 1, 0 }, { 0xDA, 0, 1, 0, 1 },
    };
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(top_lines(c.byte), c.top) << "top of " << c.byte << "\n" << picture(c.byte);
        EXPECT_EQ(bottom_lines(c.byte), c.bottom) << "bottom of " << c.byte << "\n" << picture(c.byte);
        EXPECT_EQ(side_lines(c.byte, 0x80), c.left) << "left of " << c.byte << "\n" << picture(c.byte);
        EXPECT_EQ(side_lines(c.byte, 0x01), c.right) << "right of " << c.byte << "\n" << picture(c.byte);
    }
}

// Mirrored bitmaps would swap these.
TEST(Font, GlyphsAreNotMirrored)
{
    for (int y = 3; y <= 10; ++y)
        EXPECT_NE(kFont8x16['L'][y] & 0xC0, 0) << picture('L'); // L's stroke at the left
    EXPECT_NE(kFont8x16['/'][3] & 0x0F, 0) << picture('/');     // / rises to the right
    EXPECT_NE(kFont8x16['/'][10] & 0xF0, 0) << picture('/');
    EXPECT_EQ(kFont8x16['/'][3] & 0xF0, 0) << picture('/');
}

TEST(Font, ShadesGrowDarker)
{
    EXPECT_LT(ink(0xB0), ink(0xB1));
    EXPECT_LT(ink(0xB1), ink(0xB2));
    EXPECT_LT(ink(0xB2), ink(0xDB));
}

TEST(Font, SymbolsAndAccentedLettersHaveTheirGlyphs)
{
    // The smileys: the filled one carries more ink than the outline.
    EXPECT_GT(ink(2), ink(1));
    // A-umlaut (0x8E) is A with dots above: more ink than A, same lower half.
    EXPECT_GT(ink(0x8E), ink('A'));
    EXPECT_EQ(std::memcmp(kFont8x16[0x8E] + 8, kFont8x16['A'] + 8, 8), 0) << picture(0x8E);
    // e-acute (0x82) keeps e's lower part.
    EXPECT_EQ(std::memcmp(kFont8x16[0x82] + 8, kFont8x16['e'] + 8, 8), 0) << picture(0x82);
}
