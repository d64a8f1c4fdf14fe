// The two ways text output reaches the page. Both give the same page, cursor
// and column-80 hold; print_item picks by the text's length, and tests run
// either one to compare them.
#pragma once

#include <string_view>

namespace screen {

enum class TextPath {
    Glyphs,  // every cell painted as it is written, the page lock held
    Batched, // cells recorded, only the visible result painted, lock taken briefly
};

// print_item along the given path.
void print_item_along(std::string_view text, TextPath path);

} // namespace screen
