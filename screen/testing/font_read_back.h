// Reading a character back from the lit pixels of its 8x16 cell by matching
// them against the built-in font: tests see what a user would see, on the
// page (headless) and on a screenshot of the window (end to end).
#pragma once

#include "screen/core/runtime.h"

#include <array>
#include <cstdint>

namespace screen {

// A cell's lit pixels: one byte per pixel row, top row first, leftmost pixel
// in the top bit (as in kFont8x16).
using GlyphRows = std::array<uint8_t, kCellHeight>;

// The byte whose glyph has exactly these rows, '?' when none has. Where
// glyphs look alike the first byte in this order wins: ASCII (so a blank
// cell reads as a space), then the upper half, then the symbols and byte 0.
char byte_of_glyph(const GlyphRows& rows);

} // namespace screen
