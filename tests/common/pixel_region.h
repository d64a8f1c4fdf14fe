// Pixel checks for the runtime's drawing and the reader's pictures: a
// rectangle of the page against an expected colour per pixel, with the page
// around it printed as hex digits (one digit per colour index) when a pixel
// is wrong; and fixtures in which every pixel differs from its neighbours.
#pragma once

#include "screen/testing/headless.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>

namespace pixel_region {

// The page from (x1, y1) to (x2, y2) grown by `margin`, one text line per
// pixel row, one hex digit per pixel.
inline std::string hex_dump(screen::Headless& h, int x1, int y1, int x2, int y2, int margin = 1)
{
    std::ostringstream out;
    const int left = std::max(0, x1 - margin);
    const int top = std::max(0, y1 - margin);
    const int right = std::min(h.runtime().display.page().width() - 1, x2 + margin);
    const int bottom = std::min(h.runtime().display.page().height() - 1, y2 + margin);
    out << "page from (" << left << ", " << top << ") to (" << right << ", " << bottom << "):\n";
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x)
            out << "0123456789ABCDEF"[h.pixel(x, y) & 15];
        out << "\n";
    }
    return out.str();
}

using Expected = std::function<int(int x, int y)>;

inline bool on_page(screen::Headless& h, int x, int y)
{
    return x >= 0 && y >= 0 && x < h.runtime().display.page().width() && y < h.runtime().display.page().height();
}

// Every pixel of the rectangle has the colour `expected(x, y)` (pixels off
// the page are skipped).
inline ::testing::AssertionResult region_matches(screen::Headless& h, int x1, int y1, int x2, int y2,
                                                 const Expected& expected)
{
    std::ostringstream wrong;
    int count = 0, first_x = 0, first_y = 0;
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) {
            if (!on_page(h, x, y))
                continue;
            const int want = expected(x, y);
            const int got = h.pixel(x, y);
            if (got == want)
                continue;
            if (count == 0)
                first_x = x, first_y = y;
            if (++count <= 8)
                wrong << "  (" << x << ", " << y << ") is " << got << ", expected " << want << "\n";
        }
    }
    if (count == 0)
        return ::testing::AssertionSuccess();
    // A large region is shown only around its first wrong pixel.
    const bool large = x2 - x1 > 160 || y2 - y1 > 64;
    return ::testing::AssertionFailure() << count << " wrong pixels, first ones:\n"
                                         << wrong.str()
                                         << (large ? hex_dump(h, first_x - 8, first_y - 4, first_x + 8, first_y + 4, 0)
                                                   : hex_dump(h, x1, y1, x2, y2));
}

inline ::testing::AssertionResult region_is(screen::Headless& h, int x1, int y1, int x2, int y2, int colour)
{
    return region_matches(h, x1, y1, x2, y2, [colour](int, int) { return colour; });
}

// The one-pixel frame just outside the rectangle has `expected(x, y)`
// (pixels off the page are skipped).
inline ::testing::AssertionResult frame_matches(screen::Headless& h, int x1, int y1, int x2, int y2,
                                                const Expected& expected)
{
    std::ostringstream wrong;
    int count = 0;
    for (int y = y1 - 1; y <= y2 + 1; ++y) {
        for (int x = x1 - 1; x <= x2 + 1; ++x) {
            const bool inside = x >= x1 && x <= x2 && y >= y1 && y <= y2;
            if (inside || !on_page(h, x, y))
                continue;
            const int want = expected(x, y);
            const int got = h.pixel(x, y);
            if (got != want && ++count <= 8)
                wrong << "  (" << x << ", " << y << ") is " << got << ", expected " << want << "\n";
        }
    }
    if (count == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << count << " wrong pixels around the region:\n"
                                         << wrong.str() << hex_dump(h, x1, y1, x2, y2, 2);
}

// A fixture colour where every neighbour differs, so spills and gaps show.
inline int garbage(int x, int y) { return (x * 5 + y * 3 + 1) % 16; }

// Sets every pixel of the rectangle to `colour(x, y)`.
inline void paint(screen::Headless& h, int x1, int y1, int x2, int y2, const Expected& colour)
{
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            h.runtime().display.edit().page().set(x, y, uint8_t(colour(x, y)));
}

inline void fill_garbage(screen::Headless& h, int x1, int y1, int x2, int y2) { paint(h, x1, y1, x2, y2, garbage); }

} // namespace pixel_region
