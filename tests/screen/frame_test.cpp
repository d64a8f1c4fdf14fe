// The frame image: the page through the palette, bottom row first, and the
// part that changed since the last frame.
#include "screen/core/frame.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

using namespace screen;

namespace screen {
void PrintTo(const Rect& r, std::ostream* out)
{
    *out << "{" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << "}";
}
bool operator==(const Rect& a, const Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }
} // namespace screen

namespace {

// Every pixel differs from its neighbours, so a shifted or missed pixel shows.
uint8_t pattern(int x, int y) { return uint8_t((x * 5 + y * 3 + 1) % 16); }

PageCopy page_of_height(int height)
{
    PageCopy page;
    page.height = height;
    page.palette = kDefaultPalette;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < kPageWidth; ++x)
            page.indices[size_t(y) * kPageWidth + size_t(x)] = pattern(x, y);
    return page;
}

// Gives the pixel another colour.
void change(PageCopy& page, int x, int y) { page.indices[size_t(y) * kPageWidth + size_t(x)] ^= 8; }

uint32_t shown_at(const Frame& frame, int x, int y)
{
    return frame.pixels()[size_t(frame.height() - 1 - y) * kPageWidth + size_t(x)];
}

uint32_t colour_of(const std::array<Rgb6, 16>& palette, int index)
{
    const Rgb6 c = palette[size_t(index)];
    return bgra(shown_component(c.r), shown_component(c.g), shown_component(c.b));
}

// The first differing pixel of two frames, or "" when they are the same.
std::string first_difference(const Frame& got, const Frame& want)
{
    if (got.height() != want.height())
        return "height " + std::to_string(got.height()) + ", expected " + std::to_string(want.height());
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < kPageWidth; ++x)
            if (shown_at(got, x, y) != shown_at(want, x, y))
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") differs";
    return "";
}

// The frame a first update of `page` gives.
Frame built_from(const PageCopy& page, const Box& box = {})
{
    Frame frame;
    frame.update(page, box);
    return frame;
}

TEST(FrameTest, FirstFrameIsThePageThroughThePaletteBottomRowFirst)
{
    PageCopy page = page_of_height(400);
    page.palette[9] = { 1, 32, 63 };
    Frame frame;
    EXPECT_EQ(frame.update(page, {}), (Rect { 0, 0, kPageWidth, 400 }));
    ASSERT_EQ(frame.height(), 400);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < kPageWidth; ++x)
            ASSERT_EQ(shown_at(frame, x, y), colour_of(page.palette, pattern(x, y))) << "at (" << x << ", " << y << ")";
    // The top page row is the last image row, as GL counts rows.
    EXPECT_EQ(frame.pixels()[size_t(399) * kPageWidth], colour_of(page.palette, pattern(0, 0)));
}

TEST(FrameTest, ChangedPartIsTheRectangleAroundTheChangedPixels)
{
    struct Case {
        const char* what;
        std::function<void(PageCopy&)> edit;
        Rect changed;
    };
    const Case cases[] = {
        { "nothing", [](PageCopy&) {}, {} },
        { "one pixel", [](PageCopy& p) { change(p, 5, 7); }, { 5, 7, 1, 1 } },
        { "the page's corners",
          [](PageCopy& p) {
              change(p, 0, 0);
              change(p, 639, 399);
          },
          { 0, 0, 640, 400 } },
        { "two rows apart",
          [](PageCopy& p) {
              change(p, 600, 10);
              change(p, 3, 300);
          },
          { 3, 10, 598, 291 } },
        { "a run in one row",
          [](PageCopy& p) {
              for (int x = 100; x < 108; ++x)
                  change(p, x, 50);
          },
          { 100, 50, 8, 1 } },
        { "a colour of the palette",
          [](PageCopy& p) {
              p.palette[3] = { 63, 0, 0 };
          },
          { 0, 0, 640, 400 } },
        { "the height", [](PageCopy& p) { p = page_of_height(480); }, { 0, 0, 640, 480 } },
    };
    for (const Case& c : cases) {
        PageCopy page = page_of_height(400);
        Frame frame;
        frame.update(page, {});
        c.edit(page);
        EXPECT_EQ(frame.update(page, {}), c.changed) << c.what;
        // Updated in part, the image is what it would be built afresh.
        EXPECT_EQ(first_difference(frame, built_from(page)), "") << c.what;
        EXPECT_EQ(frame.update(page, {}), Rect {}) << c.what << ", then nothing";
    }
}

TEST(FrameTest, BoxIsDrawnOverThePageAndGoesWithItsLastFrame)
{
    const PageCopy page = page_of_height(480);
    const Box box { BoxKind::Error, 53, 0, "File not found", 0 };
    const Rect whole { 0, 0, kPageWidth, 480 };
    Frame frame;
    frame.update(page, {});

    EXPECT_EQ(frame.update(page, box), whole);
    const Rect r = layout_box(box, 480).frame;
    EXPECT_NE(shown_at(frame, r.x, r.y), colour_of(page.palette, pattern(r.x, r.y)));
    EXPECT_EQ(shown_at(frame, r.x - 1, r.y - 1), colour_of(page.palette, pattern(r.x - 1, r.y - 1)));
    EXPECT_EQ(first_difference(frame, built_from(page, box)), "");

    // While a box shows, every frame is whole: the box is drawn again on top.
    EXPECT_EQ(frame.update(page, box), whole);
    EXPECT_EQ(first_difference(frame, built_from(page, box)), "");

    EXPECT_EQ(frame.update(page, {}), whole);
    EXPECT_EQ(first_difference(frame, built_from(page)), "");
    EXPECT_EQ(frame.update(page, {}), Rect {});
}

} // namespace
