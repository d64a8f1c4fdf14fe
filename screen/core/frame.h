// The frame image the window shows, kept up to date from copies of the page:
// only the rows that changed since the last frame are converted again, and
// the part that changed is what the window uploads. Platform-free, so tests
// check it without a window.
#pragma once

#include "screen/core/box.h"

#include <array>
#include <cstdint>
#include <vector>

namespace screen {

class Frame {
public:
    // Brings the image up to date with `page` and the box over it (none when
    // Hidden); returns the part that changed, in page coordinates (empty
    // when nothing did). A new height, a new palette or a box, shown now or
    // in the last frame, change the whole frame.
    Rect update(const PageCopy& page, const Box& box);

    // The image, bottom row first as GL counts rows (see Image).
    const uint32_t* pixels() const { return pixels_.data(); }
    // Rows of the last frame; 0 before the first.
    int height() const { return height_; }

private:
    std::vector<uint32_t> pixels_ = std::vector<uint32_t>(size_t(kPageWidth) * kMaxPageHeight);
    std::vector<uint8_t> shown_indices_ = std::vector<uint8_t>(size_t(kPageWidth) * kMaxPageHeight); // of pixels_
    std::array<Rgb6, 16> shown_palette_ {};
    int height_ = 0;
    bool box_on_frame_ = false;
};

} // namespace screen
