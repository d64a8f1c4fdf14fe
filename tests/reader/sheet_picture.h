// The embedded sprite sheet as a picture, and the reader's images decoded
// back from their capture format, for checking what the reader draws.
#pragma once

#include "reader/reader.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sheet_picture {

constexpr int kWidth = 96;
constexpr int kHeight = 32;

// The 3072 values of sprite_sheet_data, row by row.
inline std::vector<int> values()
{
    std::vector<int> out;
    std::string number;
    for (char c : sprite_sheet_data) {
        if (c == ',') {
            out.push_back(std::stoi(number));
            number.clear();
        } else {
            number += c;
        }
    }
    return out;
}

inline int at(int x, int y)
{
    static const std::vector<int> sheet = values();
    return sheet.at(size_t(y * kWidth + x));
}

// Pixel (x, y) of the 16x16 image that starts at element `first`: bit p of
// the colour from plane p of row y (low byte pixels 0-7, leftmost in bit 7).
inline int image_pixel(std::span<const int16_t> image, int first, int x, int y)
{
    int colour = 0;
    for (int plane = 0; plane < 4; ++plane) {
        const auto word = uint16_t(image[size_t(first + 2 + 4 * y + plane)]);
        const int byte = x < 8 ? (word & 0xFF) : (word >> 8);
        if (byte & (0x80 >> (x % 8)))
            colour |= 1 << plane;
    }
    return colour;
}

} // namespace sheet_picture
