// The error box and the critical-error box as the window shows them: what a
// box says, where its parts lie on the frame, and how it is drawn onto the
// frame image. Platform-free: the window draws it, tests check its pixels.
#pragma once

#include "screen/core/runtime.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace screen {

// --- Boxes ------------------------------------------------------------------------

enum class BoxKind { Hidden, Error, Critical };

struct Box {
    BoxKind kind = BoxKind::Hidden;
    int code = 0;
    int line = 0;
    std::string text;
    int focus = 0; // 0: Yes (or OK), 1: No
};

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

// A text of the box and the top-left pixel of its first cell.
struct Label {
    int x = 0, y = 0;
    std::string text;
};

struct BoxLayout {
    Rect frame;
    Rect title;
    Label title_label;
    std::vector<Label> lines; // the text lines under the title
    Rect buttons[2];          // Yes and No, or OK alone
    Label button_labels[2];
    int button_count = 0;
};

// The box centred on a frame of `frame_height` rows (page coordinates).
BoxLayout layout_box(const Box& box, int frame_height);

// --- Drawing onto the frame image ----------------------------------------------------

// The pixel of colour (r, g, b) as GL_BGRA bytes in memory, blue first: the
// window's own order.
constexpr uint32_t bgra(int r, int g, int b)
{
    return uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16 | 0xFF000000u;
}

// The frame image, stored bottom row first as GL counts rows, so that the
// presentation is a plain copy with no flip.
struct Image {
    uint32_t* pixels;
    int width;
    int height;

    uint32_t& at(int x, int y) { return pixels[size_t(height - 1 - y) * size_t(width) + size_t(x)]; }

    void fill(const Rect& r, uint32_t c);
    void outline(const Rect& r, int thickness, uint32_t c);
    // Glyph pixels only; the background stays.
    void text(int x, int y, const std::string& s, uint32_t c);
};

// The box's colours: the face with black text and a dark edge, the title
// bar in white on navy, the focused button outlined in blue.
constexpr uint32_t kBoxFace = bgra(212, 208, 200);
constexpr uint32_t kBoxText = bgra(0, 0, 0);
constexpr uint32_t kBoxEdge = bgra(64, 64, 64);
constexpr uint32_t kTitleFace = bgra(0, 0, 128);
constexpr uint32_t kTitleText = bgra(255, 255, 255);
constexpr uint32_t kFocusEdge = bgra(0, 0, 160);

void draw_box(Image& image, const Box& box);

} // namespace screen
