/*
 * Turns palette indices into packed pixels, remembering the indices behind the last image so the
 * next call converts just the span that differs in each row. The returned rectangle encloses those
 * spans. The box is drawn last, into the pixels alone, so the remembered indices still describe
 * the bare page.
 */
#include "screen/core/frame.h"

#include <algorithm>
#include <cstring>

namespace screen {

Rect Frame::update(const PageCopy& page, const Box& box)
{
    const int height = page.height;
    std::array<uint32_t, 16> colours;
    for (size_t i = 0; i < colours.size(); ++i) {
        const Rgb6 c = page.palette[i];
        colours[i] = bgra(shown_component(c.r), shown_component(c.g), shown_component(c.b));
    }
    const bool same_palette = std::memcmp(page.palette.data(), shown_palette_.data(), sizeof page.palette) == 0;
    // A box overwrites pixels but not shown_indices_, so comparing indices could not reveal what
    // to restore; a new height shifts rows in the flipped image.
    const bool whole = height != height_ || !same_palette || box_on_frame_;
    shown_palette_ = page.palette;
    height_ = height;

    int left = kPageWidth, right = -1, top = kMaxPageHeight, bottom = -1;
    for (int y = 0; y < height; ++y) {
        const uint8_t* now = &page.indices[size_t(y) * kPageWidth];
        uint8_t* shown = &shown_indices_[size_t(y) * kPageWidth];
        int first = 0, last = kPageWidth - 1;
        if (!whole) {
            if (std::memcmp(now, shown, kPageWidth) == 0)
                continue;
            // The memcmp found a difference, so both scans stop within the row.
            while (now[first] == shown[first])
                ++first;
            while (now[last] == shown[last])
                --last;
        }
        // With height 350, page row 0 lands in image row 349.
        uint32_t* out = &pixels_[size_t(height - 1 - y) * kPageWidth];
        for (int x = first; x <= last; ++x)
            out[x] = colours[now[x] & 15];
        std::memcpy(shown + first, now + first, size_t(last - first + 1));
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    const bool box_shown = box.kind != BoxKind::Hidden;
    if (box_shown) {
        Image image { pixels_.data(), kPageWidth, height };
        draw_box(image, box);
    }
    box_on_frame_ = box_shown;
    if (whole || box_shown)
        return { 0, 0, kPageWidth, height };
    // No row differed, so bottom is still -1.
    if (top > bottom)
        return {};
    return { left, top, right - left + 1, bottom - top + 1 };
}

} // namespace screen
