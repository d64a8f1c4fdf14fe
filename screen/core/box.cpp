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

// Turns a Box into pixels in two steps: the layout fixes the rectangles and text positions, then
// the drawing paints them into the frame image. Width follows the longest text or the button row,
// height the number of wrapped lines. Coordinates count from the top left with y downwards. The
// painting primitives clip at the image's edges, so a box too tall for the frame loses its outer
// rows instead of writing outside the pixels.
constexpr int kBoxPadding = 12;
constexpr int kButtonWidth = 72;
constexpr int kButtonHeight = 24;
constexpr int kLineGap = 4;

// Splits `text` into lines of at most `columns` characters, at spaces where
// it can.
std::vector<std::string> wrap_text(const std::string& text, size_t columns)
{
    std::vector<std::string> lines;
    std::string rest = text;
    while (rest.size() > columns) {
        // The search includes position `columns` itself, so a space right after a full line
        // counts: "hello world" at 5 columns gives "hello" and "world". With no space, or only a
        // leading one, the cut falls at `columns`, which must therefore be above 0 for the loop to
        // advance.
        size_t cut = rest.rfind(' ', columns);
        if (cut == std::string::npos || cut == 0)
            cut = columns;
        lines.push_back(rest.substr(0, cut));
        rest.erase(0, rest[cut] == ' ' ? cut + 1 : cut);
    }
    // Pushed even when empty, so an empty message still takes up one line.
    lines.push_back(rest);
    return lines;
}

} // namespace

// --- Boxes ------------------------------------------------------------------------

BoxLayout layout_box(const Box& box, int frame_height)
{
    BoxLayout l;
    // Two paddings lie inside the box and two outside, so a full line of message text still leaves
    // a margin at both sides of the page.
    const int max_columns = (kPageWidth - 4 * kBoxPadding) / kCellWidth;
    std::vector<std::string> lines;
    if (box.kind == BoxKind::Error) {
        l.title_label.text = "Unhandled Error #" + std::to_string(box.code);
        lines.push_back("Line: " + std::to_string(box.line));
        for (auto& line : wrap_text(box.text, size_t(max_columns)))
            lines.push_back(line);
        lines.push_back("Continue?");
        l.button_count = 2;
        l.button_labels[0].text = "Yes";
        l.button_labels[1].text = "No";
    } else {
        l.title_label.text = "Critical Error";
        lines = wrap_text(box.text, size_t(max_columns));
        l.button_count = 1;
        l.button_labels[0].text = "OK";
    }
    size_t widest = l.title_label.text.size();
    for (auto& line : lines)
        widest = std::max(widest, line.size());
    const int text_width = int(widest) * kCellWidth;
    const int buttons_width = l.button_count * kButtonWidth + (l.button_count - 1) * kBoxPadding;
    // Short texts get the 280 minimum, making the box 304 wide with its paddings. Two buttons take
    // 2 * 72 + 12 = 156, so their row starts (304 - 156) / 2 = 74 from the box's left edge.
    const int width = std::max({ 280, text_width, buttons_width }) + 2 * kBoxPadding;
    const int title_height = kCellHeight + 8;
    const int height = title_height + kBoxPadding + int(lines.size()) * (kCellHeight + kLineGap) + kBoxPadding
                       + kButtonHeight + kBoxPadding;
    l.frame = { (kPageWidth - width) / 2, (frame_height - height) / 2, width, height };
    l.title = { l.frame.x, l.frame.y, width, title_height };
    l.title_label.x = l.title.x + kBoxPadding;
    l.title_label.y = l.title.y + 4;
    int y = l.title.y + l.title.h + kBoxPadding;
    for (auto& line : lines) {
        l.lines.push_back({ l.frame.x + kBoxPadding, y, line });
        y += kCellHeight + kLineGap;
    }
    // Measured up from the bottom edge, which matches the height sum above; a new row in one must
    // be added to the other.
    const int buttons_y = l.frame.y + height - kBoxPadding - kButtonHeight;
    int bx = l.frame.x + (width - buttons_width) / 2;
    for (int i = 0; i < l.button_count; ++i) {
        l.buttons[i] = { bx, buttons_y, kButtonWidth, kButtonHeight };
        Label& label = l.button_labels[i];
        label.x = bx + (kButtonWidth - int(label.text.size()) * kCellWidth) / 2;
        label.y = buttons_y + (kButtonHeight - kCellHeight) / 2;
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
    // The four bands lie inside the rectangle, so an outline never grows past it.
    fill({ r.x, r.y, r.w, thickness }, c);
    fill({ r.x, r.y + r.h - thickness, r.w, thickness }, c);
    fill({ r.x, r.y, thickness, r.h }, c);
    fill({ r.x + r.w - thickness, r.y, thickness, r.h }, c);
}

void Image::text(int x, int y, const std::string& s, uint32_t c)
{
    // Unsigned, so that bytes from 128 up index the font table forwards and not below its start.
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

// Later parts paint over earlier ones: the face must come before its edge and title bar, and the
// texts last.
void draw_box(Image& image, const Box& box)
{
    const BoxLayout l = layout_box(box, image.height);
    image.fill(l.frame, kBoxFace);
    image.outline(l.frame, 1, kBoxEdge);
    image.fill(l.title, kTitleFace);
    image.text(l.title_label.x, l.title_label.y, l.title_label.text, kTitleText);
    for (auto& line : l.lines)
        image.text(line.x, line.y, line.text, kBoxText);
    for (int i = 0; i < l.button_count; ++i) {
        const Rect& b = l.buttons[i];
        image.outline(b, 1, kBoxEdge);
        // The ring starts one pixel inside the button, which keeps the thin edge visible around
        // it.
        if (i == box.focus)
            image.outline({ b.x + 1, b.y + 1, b.w - 2, b.h - 2 }, 2, kFocusEdge);
        image.text(l.button_labels[i].x, l.button_labels[i].y, l.button_labels[i].text, kBoxText);
    }
}

} // namespace screen
