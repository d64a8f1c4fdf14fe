// Pixels, filled rectangles, and image capture and drawing in the
// image-buffer format, checked inside and around each target rectangle.
#include "screen/testing/headless.h"
#include "tests/common/pixel_region.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace screen;

namespace {

using ColourAt = pixel_region::Expected;
using pixel_region::paint;

// A background where every pixel differs from its neighbours, so a shifted,
// spilled or missing pixel shows.
constexpr auto background = pixel_region::garbage;
int picture(int x, int y) { return (x * 7 + y * 11 + x * y + 4) % 16; }

// Checks the rectangle and a border of two pixels around it (the low four
// bits of `colour`).
void expect_region(Headless& h, int x1, int y1, int x2, int y2, const ColourAt& colour)
{
    EXPECT_TRUE(pixel_region::region_matches(h, x1 - 2, y1 - 2, x2 + 2, y2 + 2,
                                             [&](int x, int y) { return colour(x, y) & 15; }))
        << "region (" << x1 << "," << y1 << ")-(" << x2 << "," << y2 << ") and two pixels around it";
}

class GraphicsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        h.bind_to_this_thread();
        select_mode_640x480();
    }
    Headless h;
};

TEST_F(GraphicsTest, FillRectCoversBothCornersInAnyOrderAndIsClippedToThePage)
{
    struct Case {
        int x1, y1, x2, y2;
        int left, top, right, bottom; // what gets filled
    };
    // clang-format off
    const Case cases[] = {
        { 10, 5, 13, 8, 10, 5, 13, 8 },
        { 13, 8, 10, 5, 10, 5, 13, 8 },
        { 13, 5, 10, 8, 10, 5, 13, 8 },
        { 20, 20, 20, 20, 20, 20, 20, 20 },
        { -3, -2, 2, 1, 0, 0, 2, 1 },
        { 637, 477, 700, 900, 637, 477, 639, 479 },
    };
    // clang-format on
    for (const Case& c : cases) {
        paint(h, 0, 0, 639, 479, background);
        fill_rect(c.x1, c.y1, c.x2, c.y2, 0x1C); // low four bits: 12
        expect_region(h, c.left, c.top, c.right, c.bottom, [&](int x, int y) {
            const bool inside = x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
            return inside ? 12 : background(x, y);
        });
    }
    EXPECT_FALSE(error_pending());
}

TEST_F(GraphicsTest, PixelWriteKeepsLowBitsAndPixelReadGivesMinusOneOffThePage)
{
    paint(h, 0, 0, 639, 479, background);
    pset(5, 7, 0x2A);
    EXPECT_EQ(point(5, 7), 10);
    expect_region(h, 5, 7, 5, 7, [](int x, int y) { return x == 5 && y == 7 ? 10 : background(x, y); });

    // Off the page nothing is written and nothing wraps to another row.
    for (auto [x, y] : { std::pair { -1, 0 }, { 640, 0 }, { 0, 480 }, { 0, -1 }, { 640, 479 } }) {
        pset(x, y, 0);
        EXPECT_EQ(point(x, y), -1) << x << "," << y;
    }
    expect_region(h, 0, 0, 639, 479, [](int x, int y) { return x == 5 && y == 7 ? 10 : background(x, y); });
    EXPECT_FALSE(error_pending());
}

TEST_F(GraphicsTest, TheStartUpPageIs400PixelRowsHigh)
{
    Headless start_up;
    start_up.bind_to_this_thread();
    EXPECT_EQ(point(0, 399), 0);
    EXPECT_EQ(point(0, 400), -1);
    h.bind_to_this_thread();
}

TEST_F(GraphicsTest, CaptureWritesWidthHeightAndFourPlanesPerRowLowByteFirst)
{
    // Row 1 of the rook sprite, colour 13 where '#' stands: planes 0, 2, 3.
    const std::string rook = "..###.####.###..";
    for (int x = 0; x < 16; ++x)
        pset(x, 0, rook[size_t(x)] == '#' ? 13 : 0);
    // Three pixels 1, 2, 15 whose planes share elements.
    pset(20, 0, 1);
    pset(21, 0, 2);
    pset(22, 0, 15);

    std::vector<int16_t> wide(8, 0x5555);
    capture_image(0, 0, 15, 0, wide, 1);
    // Bytes 3B DC in planes 0, 2, 3; element 0 and 7 are not touched.
    EXPECT_EQ(wide,
              (std::vector<int16_t> { 0x5555, 16, 1, int16_t(0xDC3B), 0, int16_t(0xDC3B), int16_t(0xDC3B), 0x5555 }));

    std::vector<int16_t> narrow(4, 0x5555);
    capture_image(20, 0, 22, 0, narrow, 0);
    // One byte per plane: plane 0 = A0, plane 1 = 60, planes 2 and 3 = 20.
    EXPECT_EQ(narrow, (std::vector<int16_t> { 3, 1, 0x60A0, 0x2020 }));
    EXPECT_FALSE(error_pending());
}

TEST_F(GraphicsTest, CaptureThenXorDrawOnBlackGivesTheCapturedPixelsBack)
{
    struct Case {
        int x1, y1, x2, y2; // captured rectangle
        int to_x, to_y;     // where it is drawn back
    };
    // clang-format off
    const Case cases[] = {
        { 5, 9, 17, 15, 100, 50 },   // 13 x 7: an odd width, two bytes per plane
        { 40, 30, 25, 27, 0, 0 },    // corners swapped, drawn at the page's corner
        { 0, 0, 0, 0, 639, 479 },    // one pixel, drawn at the last pixel
        { 600, 400, 639, 479, 600, 0 },
        { 0, 200, 639, 202, 0, 477 },  // whole rows: 80 bytes per plane
        { 630, 9, 622, 11, 3, 4 },     // 9 wide: one pixel in the second byte
    };
    // clang-format on
    for (const Case& c : cases) {
        select_mode_640x480();
        paint(h, 0, 0, 639, 479, picture);
        std::vector<int16_t> buffer(4000);
        capture_image(c.x1, c.y1, c.x2, c.y2, buffer, 3);
        const int left = std::min(c.x1, c.x2), top = std::min(c.y1, c.y2);
        const int width = std::max(c.x1, c.x2) - left + 1, height = std::max(c.y1, c.y2) - top + 1;
        EXPECT_EQ(buffer[3], width);
        EXPECT_EQ(buffer[4], height);

        clear_screen();
        draw_image(c.to_x, c.to_y, buffer, 3, DrawOp::Xor);
        expect_region(h, c.to_x, c.to_y, c.to_x + width - 1, c.to_y + height - 1, [&](int x, int y) {
            const bool inside = x >= c.to_x && x < c.to_x + width && y >= c.to_y && y < c.to_y + height;
            return inside ? picture(x - c.to_x + left, y - c.to_y + top) : 0;
        });
    }
    EXPECT_FALSE(error_pending());
}

TEST_F(GraphicsTest, DrawCombinesEachPixelWithThePageByTheOperation)
{
    struct Case {
        DrawOp op;
        int (*combine)(int page, int image);
    };
    const Case cases[] = {
        { DrawOp::Xor, [](int p, int i) { return p ^ i; } },
        { DrawOp::And, [](int p, int i) { return p & i; } },
        { DrawOp::Or, [](int p, int i) { return p | i; } },
    };
    paint(h, 0, 0, 20, 20, picture);
    std::vector<int16_t> image(200);
    capture_image(0, 0, 10, 8, image, 0); // 11 x 9
    for (const Case& c : cases) {
        paint(h, 200, 100, 260, 160, background);
        draw_image(210, 120, image, 0, c.op);
        expect_region(h, 210, 120, 220, 128, [&](int x, int y) {
            const bool inside = x >= 210 && x <= 220 && y >= 120 && y <= 128;
            return inside ? c.combine(background(x, y), picture(x - 210, y - 120)) : background(x, y);
        });
    }
    EXPECT_FALSE(error_pending());
}

// Each call in its own fresh runtime, so that every error is the first;
// `home` is made current again afterwards.
template <typename Call> void expect_error_5(Headless& home, const char* what, Call call)
{
    auto fresh = std::make_unique<Headless>();
    fresh->bind_to_this_thread();
    select_mode_640x480();
    paint(*fresh, 0, 0, 639, 479, background);
    const std::string before = pixel_region::hex_dump(*fresh, 0, 0, 639, 479);
    call();
    EXPECT_EQ(fresh->pending_error(), 5) << what;
    EXPECT_TRUE(pixel_region::hex_dump(*fresh, 0, 0, 639, 479) == before) << what << ": the page changed";
    fresh.reset();
    home.bind_to_this_thread();
}

TEST_F(GraphicsTest, CaptureRaisesError5OffThePageOrWithoutRoom)
{
    // A 16 x 16 capture needs 132 bytes: 66 elements.
    struct Case {
        const char* what;
        int x1, y1, x2, y2;
        size_t size;
        int first;
    };
    // clang-format off
    const Case cases[] = {
        { "right edge", 625, 0, 640, 15, 66, 0 },
        { "bottom edge", 0, 465, 15, 480, 66, 0 },
        { "left edge", -1, 0, 14, 15, 66, 0 },
        { "top edge", 0, -1, 15, 14, 66, 0 },
        { "one element short", 0, 0, 15, 15, 65, 0 },
        { "short from first on", 0, 0, 15, 15, 67, 2 },
        { "negative first", 0, 0, 0, 0, 10, -1 },
        { "first past the end", 0, 0, 0, 0, 10, 10 },
    };
    // clang-format on
    for (const Case& c : cases) {
        std::vector<int16_t> buffer(c.size, 7);
        expect_error_5(h, c.what, [&] { capture_image(c.x1, c.y1, c.x2, c.y2, buffer, c.first); });
        EXPECT_EQ(buffer, std::vector<int16_t>(c.size, 7)) << c.what << ": the array changed";
    }

    // Exactly enough room, and the page's last pixel, are fine.
    std::vector<int16_t> exact(67);
    capture_image(624, 464, 639, 479, exact, 1);
    EXPECT_FALSE(error_pending());
    EXPECT_EQ(exact[1], 16);
}

TEST_F(GraphicsTest, DrawRaisesError5OffThePageOrForAShortOrEmptyBuffer)
{
    std::vector<int16_t> image(66);
    capture_image(0, 0, 15, 15, image, 0);
    auto with = [&](int width, int height) {
        std::vector<int16_t> b = image;
        b[0] = int16_t(width);
        b[1] = int16_t(height);
        return b;
    };
    struct Case {
        const char* what;
        int x, y;
        std::vector<int16_t> buffer;
        int first;
    };
    const std::vector<Case> cases = {
        { "past the right edge", 625, 0, image, 0 },
        { "past the bottom edge", 0, 465, image, 0 },
        { "left of the page", -1, 0, image, 0 },
        { "above the page", 0, -1, image, 0 },
        { "one element short", 0, 0, std::vector<int16_t>(image.begin(), image.end() - 1), 0 },
        { "short from first on", 0, 0, image, 1 },
        { "zero width", 0, 0, with(0, 16), 0 },
        { "negative height", 0, 0, with(16, -1), 0 },
        { "negative first", 0, 0, image, -1 },
        { "first past the end", 0, 0, image, 66 },
        { "no room for the header", 0, 0, image, 65 },
    };
    for (const Case& c : cases)
        expect_error_5(h, c.what, [&] { draw_image(c.x, c.y, c.buffer, c.first, DrawOp::Xor); });
}

TEST_F(GraphicsTest, NothingHappensWhileAnErrorIsPending)
{
    paint(h, 0, 0, 639, 479, background);
    raise_error(62);
    pset(1, 1, 0);
    fill_rect(0, 0, 639, 479, 0);
    std::vector<int16_t> image(66, 9);
    capture_image(0, 0, 15, 15, image, 0);
    draw_image(0, 0, image, 0, DrawOp::And);
    EXPECT_EQ(point(1, 1), 0);
    EXPECT_EQ(h.pending_error(), 62);
    EXPECT_EQ(image, std::vector<int16_t>(66, 9));
    expect_region(h, 0, 0, 639, 479, background);
}

} // namespace
