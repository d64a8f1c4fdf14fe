// Palette, sprite sheet, piece images, masks and square tiles.
#include "screen/testing/headless.h"
#include "reader/reader.h"
#include "tests/common/pixel_region.h"
#include "tests/reader/sheet_picture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>
#include <string>

namespace {

using pixel_region::region_is;
using pixel_region::region_matches;

// The images are not prepared in SetUp: each test runs just the steps it checks, on a fresh
// graphics page with newly created arrays.
class ImagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        h.bind_to_this_thread();
        screen::select_mode_640x480();
        create_reader_variables();
    }
    screen::Runtime& rt() { return h.runtime(); }

    screen::Headless h { screen::Program { nullptr, sprite_sheet_data } };
};

// Both bytes of a plane word, low byte first, as "3B DC".
std::string plane_bytes(std::span<const int16_t> image, int first, int row, int plane)
{
    // An image is a width word, a height word and then four words per row, one per plane. With
    // first = 67, row 1 and plane 2 the element is 67 + 2 + 4 + 2 = 75. The unsigned cast keeps
    // the shift below from dragging in sign bits.
    const auto word = uint16_t(image[size_t(first + 2 + 4 * row + plane)]);
    char text[8];
    std::snprintf(text, sizeof text, "%02X %02X", word & 0xFF, word >> 8);
    return text;
}

TEST(SpriteSheetData, HoldsThePictureAsCommaSeparatedValues)
{
    // Every value is followed by a comma, the last one too: 1463 zeros and 423 sevens take two
    // characters each and 1186 thirteens take three, 2926 + 846 + 3558 = 7330.
    EXPECT_EQ(sprite_sheet_data.size(), 7330u);
    EXPECT_EQ(sprite_sheet_data.back(), ',');
    EXPECT_EQ(sprite_sheet_data.find_first_of(" \r\n\t"), std::string_view::npos);
    const auto values = sheet_picture::values();
    // Six cells of 16 pixels across and two rows of 16 down make 96 * 32 = 3072 values.
    ASSERT_EQ(values.size(), 3072u);
    std::map<int, int> counts;
    for (int v : values)
        ++counts[v];
    EXPECT_EQ(counts, (std::map<int, int> { { 0, 1463 }, { 7, 423 }, { 13, 1186 } }));
}

TEST_F(ImagesTest, PaletteTakesThePackedColours)
{
    set_palette();
    // (red, green, blue) components 0..63 per index.
    const int expected[16][3] = {
        { 15, 5, 5 },   { 0, 0, 42 },   { 0, 42, 0 },   { 63, 63, 63 }, { 42, 0, 0 },   { 30, 26, 33 },
        { 42, 21, 10 }, { 42, 42, 42 }, { 21, 21, 21 }, { 0, 0, 63 },   { 36, 30, 36 }, { 36, 36, 42 },
        { 49, 49, 28 }, { 0, 0, 0 },    { 63, 63, 21 }, { 63, 20, 63 },
    };
    for (int i = 0; i < 16; ++i) {
        const auto c = rt().display.palette()[size_t(i)];
        EXPECT_EQ((std::array<int, 3> { c.r, c.g, c.b }),
                  (std::array<int, 3> { expected[i][0], expected[i][1], expected[i][2] }))
            << "palette index " << i;
    }
    EXPECT_FALSE(screen::error_pending());
}

TEST_F(ImagesTest, SheetIsDrawnOverWhateverWasThereAndNothingElse)
{
    // The garbage reaches beyond the sheet, which shows two things at once: pixels of value 0 are
    // really painted, and nothing outside 96 by 32 is touched.
    pixel_region::fill_garbage(h, 0, 0, 120, 50);
    draw_sprite_sheet();
    EXPECT_TRUE(region_matches(h, 0, 0, 95, 31, sheet_picture::at));
    EXPECT_TRUE(pixel_region::frame_matches(h, 0, 0, 95, 31, pixel_region::garbage));
    std::map<int, int> counts;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 96; ++x)
            ++counts[h.pixel(x, y)];
    EXPECT_EQ(counts, (std::map<int, int> { { 0, 1463 }, { 7, 423 }, { 13, 1186 } }));
    // The data position counts characters, not values, so at the end it equals the length of the
    // string.
    EXPECT_EQ(rt().data_position, sprite_sheet_data.size()) << "all 3072 values read";
    EXPECT_FALSE(screen::error_pending());
}

TEST_F(ImagesTest, SheetPixelsFromThePicture)
{
    draw_sprite_sheet();
    struct Case {
        int x, y, colour;
        const char* where;
    };
    const Case cases[] = {
        { 2, 1, 13, "black rook, first battlement" },
        { 5, 1, 0, "black rook, gap" },
        { 5, 6, 7, "black rook, band" },
        { 38, 2, 7, "black bishop, eye" },
        { 88, 1, 13, "black pawn head" },
        { 3, 18, 7, "white rook body" },
        { 36, 17, 13, "white bishop, moved left" },
        { 71, 18, 7, "white king" },
        { 95, 31, 0, "corner" },
        { 16, 5, 0, "first column of a cell" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(h.pixel(c.x, c.y), c.colour) << c.where << " at (" << c.x << ", " << c.y << ")";
}

TEST(SpriteSheetColours, ElevenShowsFourteenAndTwelveShowsNine)
{
    std::string data = "11,12,13,7,0,";
    // The five values above are padded to a full sheet of 3072, so that the drawing does not run
    // out of data. The real sheet holds only 0, 7 and 13, which is why 11 and 12 need data of
    // their own.
    for (int i = 5; i < 3072; ++i)
        data += "0,";
    screen::Headless h { screen::Program { nullptr, data } };
    h.bind_to_this_thread();
    screen::select_mode_640x480();
    create_reader_variables();
    draw_sprite_sheet();
    EXPECT_EQ(h.pixel(0, 0), 14);
    EXPECT_EQ(h.pixel(1, 0), 9);
    EXPECT_EQ(h.pixel(2, 0), 13);
    EXPECT_EQ(h.pixel(3, 0), 7);
    EXPECT_EQ(h.pixel(4, 0), 0);
    EXPECT_FALSE(screen::error_pending());
}

TEST_F(ImagesTest, MaskSheetIsFifteenOnBackgroundAndZeroOnPieces)
{
    draw_sprite_sheet();
    // The masks are made from the pixels on the page, so the sheet has to be drawn first and is
    // replaced in place.
    make_mask_sheet();
    EXPECT_TRUE(region_matches(h, 0, 0, 95, 31, [](int x, int y) { return sheet_picture::at(x, y) == 0 ? 15 : 0; }));
}

TEST_F(ImagesTest, PreparationLeavesAClearedPageWithTheReaderPalette)
{
    // The cursor is moved away first; otherwise finding it at row 1, column 1 would prove nothing.
    screen::locate(10, 10);
    prepare_images();
    EXPECT_TRUE(region_is(h, 0, 0, 639, 479, 0));
    EXPECT_EQ(screen::cursor_row(), 1);
    EXPECT_EQ(screen::cursor_column(), 1);
    // Green 20 belongs to index 15 of the reader's own colours, so the palette has survived the
    // clearing.
    EXPECT_EQ(rt().display.palette()[15].g, 20);
    EXPECT_EQ(image_row, 2);
    EXPECT_FALSE(screen::error_pending());
}

TEST_F(ImagesTest, ImagesAndMasksAreTheSheetCells)
{
    prepare_images();
    for (int k = 0; k < 6; ++k) {
        // An image of 16 by 16 takes 2 + 16 * 4 = 66 elements and the slots are 67 apart, which
        // leaves one element free after each image.
        const int first = 67 * k;
        for (ImageArray* image : { &black_piece_images, &white_piece_images, &piece_masks }) {
            EXPECT_EQ((*image)(first), 16) << "width word of slot " << first;
            EXPECT_EQ((*image)(first + 1), 16) << "height word of slot " << first;
        }
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const int top = sheet_picture::at(16 * k + x, y);
                const int bottom = sheet_picture::at(16 * k + x, 16 + y);
                ASSERT_EQ(sheet_picture::image_pixel(black_piece_images.span(), first, x, y), top)
                    << "black image, cell " << k << " at (" << x << ", " << y << ")";
                ASSERT_EQ(sheet_picture::image_pixel(white_piece_images.span(), first, x, y), bottom)
                    << "white image, cell " << k << " at (" << x << ", " << y << ")";
                // The mask is compared with the top picture alone: the six masks serve both
                // colours and follow Black's outlines.
                ASSERT_EQ(sheet_picture::image_pixel(piece_masks.span(), first, x, y), top == 0 ? 15 : 0)
                    << "mask, cell " << k << " at (" << x << ", " << y << ")";
            }
        }
    }
}

TEST_F(ImagesTest, RookRowBytes)
{
    prepare_images();
    // This row has only outline, 13, and background. 13 is 1101 in binary, so planes 0, 2 and 3
    // carry the same pattern and plane 1 is empty. The leftmost pixel is the high bit of the first
    // byte: 3B is 00111011, set at x = 2 and clear at x = 5.
    const char* rook_row_1[4] = { "3B DC", "00 00", "3B DC", "3B DC" };
    for (int plane = 0; plane < 4; ++plane) {
        EXPECT_EQ(plane_bytes(black_piece_images.span(), 0, 1, plane), rook_row_1[plane])
            << "black rook row 1, plane " << plane;
        // The mask is the complement of the outline, 3B DC turning into C4 23, and is the same in
        // all four planes because its colours are 15 and 0.
        EXPECT_EQ(plane_bytes(piece_masks.span(), 0, 1, plane), "C4 23") << "rook mask row 1, plane " << plane;
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(plane_bytes(piece_masks.span(), 67 * k, 0, plane), "FF FF")
                << "mask " << k << " row 0, plane " << plane;
    }
}

TEST_F(ImagesTest, SquareTilesAreSolidNineAndFourteen)
{
    make_square_tiles();
    EXPECT_TRUE(region_is(h, 0, 0, 639, 479, 0)) << "the page is cleared afterwards";
    // 9 is 1001 in binary and fills planes 0 and 3; 14 is 1110 and fills planes 1, 2 and 3.
    const char* nine[4] = { "FF FF", "00 00", "00 00", "FF FF" };
    const char* fourteen[4] = { "00 00", "FF FF", "FF FF", "FF FF" };
    // The dark tile is in slot 0 and the light one in slot 67.
    for (int first : { 0, 67 }) {
        EXPECT_EQ(square_tiles(first), 16);
        EXPECT_EQ(square_tiles(first + 1), 16);
    }
    for (int row = 0; row < 16; ++row) {
        for (int plane = 0; plane < 4; ++plane) {
            EXPECT_EQ(plane_bytes(square_tiles.span(), 0, row, plane), nine[plane]) << "row " << row;
            EXPECT_EQ(plane_bytes(square_tiles.span(), 67, row, plane), fourteen[plane]) << "row " << row;
        }
    }
}

TEST_F(ImagesTest, ElementsBetweenSlotsAreNeverWritten)
{
    // A marker in every element: what the captures skip keeps it.
    constexpr int16_t kMarker = 0x5A5A;
    for (int i = 0; i <= 402; ++i)
        black_piece_images(i) = white_piece_images(i) = piece_masks(i) = kMarker;
    for (int i = 0; i <= 134; ++i)
        square_tiles(i) = kMarker;

    prepare_images();
    make_square_tiles();
    for (int i = 0; i <= 402; ++i) {
        // Slot k ends with the free element 67 * k + 66. Element 402 is 6 * 67, just past the last
        // slot, and its remainder is 0, so it needs its own condition.
        const bool skipped = i % 67 == 66 || i == 402;
        EXPECT_EQ(black_piece_images(i) == kMarker, skipped) << "black image element " << i;
        EXPECT_EQ(white_piece_images(i) == kMarker, skipped) << "white image element " << i;
        EXPECT_EQ(piece_masks(i) == kMarker, skipped) << "mask element " << i;
    }
    for (int i = 0; i <= 134; ++i)
        EXPECT_EQ(square_tiles(i) == kMarker, i == 66 || i == 133 || i == 134) << "tile element " << i;
}

TEST_F(ImagesTest, ElementsBetweenSlotsStayZero)
{
    prepare_images();
    make_square_tiles();
    // The same skipped elements as above, now without markers: they keep the zero they were
    // created with.
    for (int i : { 66, 133, 200, 267, 334, 401, 402 }) {
        EXPECT_EQ(black_piece_images(i), 0) << "black image element " << i;
        EXPECT_EQ(white_piece_images(i), 0) << "white image element " << i;
        EXPECT_EQ(piece_masks(i), 0) << "mask element " << i;
    }
    for (int i : { 66, 133, 134 })
        EXPECT_EQ(square_tiles(i), 0) << "tile element " << i;
}

TEST_F(ImagesTest, DoNothingWhileAnErrorIsPending)
{
    // The error is raised before either call, so both must return without reading data or
    // capturing an image.
    screen::raise_error(screen::kIllegalFunctionCall);
    prepare_images();
    make_square_tiles();
    h.clear_pending_error();
    // A position of 0 shows that not a single sheet value was read.
    EXPECT_EQ(rt().data_position, 0u);
    EXPECT_EQ(black_piece_images(0), 0);
    EXPECT_EQ(square_tiles(0), 0);
}

} // namespace
