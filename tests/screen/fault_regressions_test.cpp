// Inputs that the fuzz targets found to break an operation, kept as plain
// tests so the ordinary suite guards them too.
#include "screen/testing/headless.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

using namespace screen;

namespace {

std::vector<uint8_t> page_copy(Headless& h)
{
    std::vector<uint8_t> out;
    h.runtime().display.page().copy_to(out);
    return out;
}

// A rectangle wholly beside the page once wrote a negative number of pixels.
TEST(FaultRegressionsTest, FillRectBesideThePageChangesNothing)
{
    const struct {
        int x1, y1, x2, y2;
        // clang-format off
    } cases[] = {
        { -9, 0, -2, 10 },         // left of the page
        { 650, 0, 660, 10 },       // right of it
        { 700, -5, 641, 500 },     // right, corners swapped, taller than the page
        { INT_MIN, 0, -1, 479 },   // as far left as an int goes
        { 640, 0, INT_MAX, 479 },  // as far right
        { 0, -30, 639, -1 },       // above
        { 0, 480, 639, INT_MAX },  // below
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2);
        Headless h;
        h.bind_to_this_thread();
        select_mode_640x480();
        pset(0, 0, 3);
        pset(639, 479, 5);
        const auto before = page_copy(h);
        fill_rect(c.x1, c.y1, c.x2, c.y2, 12);
        EXPECT_FALSE(error_pending());
        EXPECT_EQ(page_copy(h), before);
    }
}

} // namespace
