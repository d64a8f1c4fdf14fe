// The error box and the critical-error box: their words, their layout and
// their pixels on a frame image, as the window draws them.
#include "screen/core/box.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace screen;

namespace {

std::vector<std::string> texts(const std::vector<Label>& labels)
{
    std::vector<std::string> out;
    for (const Label& l : labels)
        out.push_back(l.text);
    return out;
}

TEST(BoxTest, ErrorBoxSaysItsNumberTheLineTheTextAndContinue)
{
    const BoxLayout l = layout_box({ BoxKind::Error, 9, 123, "Subscript out of range", 0 }, 480);
    EXPECT_EQ(l.title_label.text, "Unhandled Error #9");
    EXPECT_EQ(texts(l.lines), (std::vector<std::string> { "Line: 123", "Subscript out of range", "Continue?" }));
    ASSERT_EQ(l.button_count, 2);
    EXPECT_EQ(l.button_labels[0].text, "Yes");
    EXPECT_EQ(l.button_labels[1].text, "No");
}

TEST(BoxTest, CriticalBoxSaysItsMessageAndHasOneButton)
{
    const BoxLayout l = layout_box({ BoxKind::Critical, 0, 0, "Out of memory", 0 }, 480);
    EXPECT_EQ(l.title_label.text, "Critical Error");
    EXPECT_EQ(texts(l.lines), (std::vector<std::string> { "Out of memory" }));
    ASSERT_EQ(l.button_count, 1);
    EXPECT_EQ(l.button_labels[0].text, "OK");
}

TEST(BoxTest, ALongTextIsWrappedAtSpacesInsideThePage)
{
    const std::string word = "abcdefghi ";
    std::string text;
    for (int i = 0; i < 12; ++i)
        text += word;
    text.pop_back(); // 119 characters
    const BoxLayout l = layout_box({ BoxKind::Error, 5, 1, text, 0 }, 480);
    ASSERT_EQ(l.lines.size(), 4u);
    EXPECT_EQ(l.lines[1].text + " " + l.lines[2].text, text);
    EXPECT_EQ(l.lines[1].text.back(), 'i') << "cut at a space";
    EXPECT_GE(l.frame.x, 0);
    EXPECT_LE(l.frame.x + l.frame.w, kPageWidth);
}

// --- Pixels ----------------------------------------------------------------------

constexpr uint32_t kPage = bgra(60, 20, 20); // what the page shows under the box

struct Frame {
    explicit Frame(int height)
        : pixels(size_t(kPageWidth) * size_t(height), kPage),
          image { pixels.data(), kPageWidth, height }
    {
    }
    std::vector<uint32_t> pixels;
    Image image;
};

// The text at a label's place, read back cell by cell: a pixel in `ink` is
// lit, one in `paper` is not, anything else makes the cell '?'.
std::string read_text(Image& image, const Label& at, uint32_t ink, uint32_t paper)
{
    std::string out;
    for (size_t cell = 0; cell < at.text.size(); ++cell) {
        uint8_t lit[kCellHeight] {};
        bool clean = true;
        for (int y = 0; y < kCellHeight; ++y)
            for (int x = 0; x < kCellWidth; ++x) {
                const uint32_t p = image.at(at.x + int(cell) * kCellWidth + x, at.y + y);
                if (p == ink)
                    lit[y] |= uint8_t(0x80 >> x);
                else if (p != paper)
                    clean = false;
            }
        char found = '?';
        // Printable characters first: a blank cell is a space, not byte 0.
        for (int i = 0; clean && i < 256 && found == '?'; ++i) {
            const int code = (i + 32) % 256;
            if (std::memcmp(kFont8x16[code], lit, sizeof lit) == 0)
                found = char(code);
        }
        out += found;
    }
    return out;
}

// Pixels of the image that are not `colour`, inside `r`.
int count_other(Image& image, const Rect& r, uint32_t colour)
{
    int n = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x)
            n += image.at(x, y) != colour;
    return n;
}

struct PixelCase {
    const char* name;
    Box box;
    int height;
};

TEST(BoxTest, BothBoxesAreDrawnOverThePageCentredWithTheirWordsAndFocus)
{
    const PixelCase cases[] = {
        { "error, Yes focused", { BoxKind::Error, 9, 77, "Subscript out of range", 0 }, 480 },
        { "error, No focused", { BoxKind::Error, 53, 12, "File not found", 1 }, 480 },
        { "error on the start-up page", { BoxKind::Error, 5, 3, "Illegal function call", 0 }, 400 },
        { "critical", { BoxKind::Critical, 0, 0, "Out of memory", 0 }, 480 },
    };
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(c.name);
        Frame f(c.height);
        draw_box(f.image, c.box);
        const BoxLayout l = layout_box(c.box, c.height);
        const Rect& r = l.frame;

        // Centred; the page shows around it, untouched.
        EXPECT_LE(std::abs(r.x + r.w / 2 - kPageWidth / 2), 1);
        EXPECT_LE(std::abs(r.y + r.h / 2 - c.height / 2), 1);
        const int outside = count_other(f.image, { 0, 0, kPageWidth, c.height }, kPage)
                            - count_other(f.image, r, kPage);
        EXPECT_EQ(outside, 0) << "pixels changed beside the box";
        EXPECT_EQ(count_other(f.image, r, kPage), r.w * r.h) << "the page shows through the box";

        // Edge, title bar and face.
        EXPECT_EQ(f.image.at(r.x, r.y + r.h - 1), kBoxEdge);
        EXPECT_EQ(f.image.at(r.x + r.w - 1, r.y + r.h / 2), kBoxEdge);
        EXPECT_EQ(read_text(f.image, l.title_label, kTitleText, kTitleFace), l.title_label.text);
        for (const Label& line : l.lines)
            EXPECT_EQ(read_text(f.image, line, kBoxText, kBoxFace), line.text);

        // Buttons: their words, and the focus outline on the focused one only.
        for (int i = 0; i < l.button_count; ++i) {
            const Rect& b = l.buttons[i];
            EXPECT_EQ(read_text(f.image, l.button_labels[i], kBoxText, kBoxFace), l.button_labels[i].text);
            EXPECT_EQ(f.image.at(b.x, b.y), kBoxEdge) << "button " << i;
            EXPECT_EQ(f.image.at(b.x + 2, b.y + b.h / 2), i == c.box.focus ? kFocusEdge : kBoxFace) << "button " << i;
        }
    }
}

} // namespace
