// The embedded data: values read one after the other, rounded half to even,
// and the errors at its limits.
#include "screen/testing/headless.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace screen;

namespace {

struct Case {
    const char* data;
    std::vector<int> values; // read in this order without error
    int error;               // raised by the read after them
};

const Case kCases[] = {
    { "0,7,13,", { 0, 7, 13 }, 4 },
    { "", {}, 4 },
    { "5", { 5 }, 4 }, // the last value without its comma
    { "2.5,3.5,-2.5,-3.5,0.5,1.5,-0.5,", { 2, 4, -2, -4, 0, 2, 0 }, 4 },
    { "2.4999,2.5001,-7.6,", { 2, 3, -8 }, 4 },
    { "32767,-32768,32767.4,-32768.5,", { 32767, -32768, 32767, -32768 }, 4 },
    { "1e2,1.5D1,.5E1,&H1F,&o17,&17,&B101, 7 ,+3,", { 100, 15, 5, 31, 15, 15, 5, 7, 3 }, 4 },
    { ",3,", { 0, 3 }, 4 }, // an empty item reads as 0
    { "1,32767.5,9,", { 1 }, 6 },
    { "-32769,", {}, 6 },
    { "1e10,", {}, 6 },
    { "4,abc,", { 4 }, 2 },
    { "1x,", {}, 2 },
    { "1e,", {}, 2 },
    { "&H,", {}, 2 },
    { "1.2.3,", {}, 2 },
    { "-,", {}, 2 },
};

TEST(DataTest, ValuesArriveInOrderAsWholeNumbersUntilTheLimitRaisesItsError)
{
    for (const Case& c : kCases) {
        Headless h({ nullptr, c.data });
        h.bind_to_this_thread();
        for (int want : c.values) {
            int16_t value = 99;
            read_data(value);
            EXPECT_EQ(value, want) << '"' << c.data << '"';
        }
        EXPECT_FALSE(error_pending()) << '"' << c.data << '"';
        int16_t value = 99;
        read_data(value);
        EXPECT_EQ(h.pending_error(), c.error) << '"' << c.data << '"';
        EXPECT_EQ(value, 99) << '"' << c.data << "\": the variable keeps its value";
    }
}

TEST(DataTest, NothingIsReadWhileAnErrorIsPending)
{
    Headless h({ nullptr, "1,2," });
    h.bind_to_this_thread();
    raise_error(9);
    int16_t value = 99;
    read_data(value);
    EXPECT_EQ(value, 99);
    h.clear_pending_error();
    read_data(value);
    EXPECT_EQ(value, 1);
}

} // namespace
