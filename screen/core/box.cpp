// The window's error box and critical-error box: their layout and their
// drawing over the frame image with the built-in font.
//
// Implemented:
//  - The error box: "Unhandled Error #" with the code as title, the line,
//    the message wrapped at spaces, "Continue?", and Yes and No buttons.
//  - The critical-error box: "Critical Error" as title, the message wrapped,
//    and an OK button.
//  - The focused button outlined; the box centred on the frame.
#include "screen/core/box.h"

#include <algorithm>

namespace screen {

namespace {

constexpr int kBoxPadding = 12;
constexpr int kButtonWidth = 72;
constexpr int kButtonHeight = 24;
constexpr int kLineGap = 4;

constexpr uint32_t kBoxFace = bgra(212, 208, 200);
constexpr uint32_t kBoxText = bgra(0, 0, 0);
constexpr uint32_t kBoxEdge = bgra(64, 64, 64);
constexpr uint32_t kTitleFace = bgra(0, 0, 128);
constexpr uint32_t kTitleText = bgra(255, 255, 255);
constexpr uint32_t kFocusEdge = bgra(0, 0, 160);

// Splits `text` into lines of at most `columns` characters, at spaces where
// it can.
std::vector<std::string> wrap_text(const std::string& text, size_t columns)
{
    std::vector<std::string> lines;
    std::string rest = text;
    while (rest.size() > columns) {
        size_t cut = rest.rfind(' ', columns);
        if (cut == std::string::npos || cut == 0)
            cut = columns;
        lines.push_back(rest.substr(0, cut));
        rest.erase(0, rest[cut] == ' ' ? cut + 1 : cut);
    }
    lines.push_back(rest);
    return lines;
}

} // namespace

// --- Boxes ------------------------------------------------------------------------

BoxLayout layout_box(const Box& box, int frame_height)
{
    BoxLayout l;
    const int max_columns = (kPageWidth - 4 * kBoxPadding) / kCellWidth;
    std::string title;
    if (box.kind == BoxKind::Error) {
        title = "Unhandled Error #" + std::to_string(box.code);
        l.lines.push_back("Line: " + std::to_string(box.line));
        for (auto& line : wrap_text(box.text, size_t(max_columns)))
            l.lines.push_back(line);
        l.lines.push_back("Continue?");
        l.button_count = 2;
    } else {
        title = "Critical Error";
        l.lines = wrap_text(box.text, size_t(max_columns));
        l.button_count = 1;
    }
    size_t widest = title.size();
    for (auto& line : l.lines)
        widest = std::max(widest, line.size());
    const int text_width = int(widest) * kCellWidth;
    const int buttons_width = l.button_count * kButtonWidth + (l.button_count - 1) * kBoxPadding;
    const int width = std::max({ 280, text_width, buttons_width }) + 2 * kBoxPadding;
    const int title_height = kCellHeight + 8;
    const int height = title_height + kBoxPadding + int(l.lines.size()) * (kCellHeight + kLineGap)
        + kBoxPadding + kButtonHeight + kBoxPadding;
    l.frame = { (kPageWidth - width) / 2, (frame_height - height) / 2, width, height };
    l.title = { l.frame.x, l.frame.y, width, title_height };
    const int buttons_y = l.frame.y + height - kBoxPadding - kButtonHeight;
    int bx = l.frame.x + (width - buttons_width) / 2;
    for (int i = 0; i < l.button_count; ++i) {
        l.buttons[i] = { bx, buttons_y, kButtonWidth, kButtonHeight };
        bx += kButtonWidth + kBoxPadding;
    }
    return l;
}

// --- Drawing onto the frame image ----------------------------------------------------

void Image::fill(const Rect& r, uint32_t c)
{
    for (int y = std::max(r.y, 0); y < std::min(r.y + r.h, height); ++y)
        for (int x = std::max(r.x, 0); x < std::min(r.x + r.w, width); ++x)
            at(x, y) = c;
}

void Image::outline(const Rect& r, int thickness, uint32_t c)
{
    fill({ r.x, r.y, r.w, thickness }, c);
    fill({ r.x, r.y + r.h - thickness, r.w, thickness }, c);
    fill({ r.x, r.y, thickness, r.h }, c);
    fill({ r.x + r.w - thickness, r.y, thickness, r.h }, c);
}

void Image::text(int x, int y, const std::string& s, uint32_t c)
{
    for (unsigned char ch : s) {
        for (int row = 0; row < kCellHeight; ++row) {
            const uint8_t bits = kFont8x16[ch][row];
            for (int col = 0; col < kCellWidth; ++col) {
                const int px = x + col, py = y + row;
                if ((bits & (0x80 >> col)) && px >= 0 && py >= 0 && px < width && py < height)
                    at(px, py) = c;
            }
        }
        x += kCellWidth;
    }
}

void draw_box(Image& image, const Box& box)
{
    const BoxLayout l = layout_box(box, image.height);
    image.fill(l.frame, kBoxFace);
    image.outline(l.frame, 1, kBoxEdge);
    image.fill(l.title, kTitleFace);
    const std::string title = box.kind == BoxKind::Error ? "Unhandled Error #" + std::to_string(box.code)
                                                         : "Critical Error";
    image.text(l.title.x + kBoxPadding, l.title.y + 4, title, kTitleText);
    int y = l.title.y + l.title.h + kBoxPadding;
    for (auto& line : l.lines) {
        image.text(l.frame.x + kBoxPadding, y, line, kBoxText);
        y += kCellHeight + kLineGap;
    }
    static const char* const kLabels[2][2] = { { "OK", "" }, { "Yes", "No" } };
    for (int i = 0; i < l.button_count; ++i) {
        const Rect& b = l.buttons[i];
        image.outline(b, 1, kBoxEdge);
        if (i == box.focus)
            image.outline({ b.x + 1, b.y + 1, b.w - 2, b.h - 2 }, 2, kFocusEdge);
        const std::string label = kLabels[l.button_count - 1][i];
        image.text(b.x + (b.w - int(label.size()) * kCellWidth) / 2, b.y + (b.h - kCellHeight) / 2, label,
                   kBoxText);
    }
}

} // namespace screen
