// Every run-time error number's fixed text.
#include "screen/screen.h"

#include <gtest/gtest.h>

namespace {

// Looks up fixed texts by error number, and checks that a number without one gets the common
// fallback instead of failing.
TEST(ErrorTextsTest, EveryNumberHasItsFixedText)
{
    struct Case {
        int code;
        const char* text;
    };
    // The fallback is tried on every side of the named numbers: 0 and 1 below the lowest, 54 in a
    // gap, 255 above the highest.
    const Case cases[] = {
        { 2, "Syntax error" },
        { 4, "Out of DATA" },
        { 5, "Illegal function call" },
        { 6, "Overflow" },
        { 7, "Out of memory" },
        { 9, "Subscript out of range" },
        { 53, "File not found" },
        { 62, "Input past end of file" },
        { 68, "Device unavailable" },
        { 70, "Permission denied" },
        { 75, "Path/File access error" },
        { 76, "Path not found" },
        // Numbers without a text of their own.
        { 0, "Unprintable error" },
        { 1, "Unprintable error" },
        { 54, "Unprintable error" },
        { 255, "Unprintable error" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(screen::error_text(c.code), c.text) << "error " << c.code;
}

} // namespace
