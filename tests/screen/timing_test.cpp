// The runtime's timed pauses, seen through the headless host's recorded
// clock: every pause asked for, in order, with its length, without waiting.
#include "screen/testing/headless.h"

#include <gtest/gtest.h>

#include <vector>

using namespace screen;

namespace {

using Timeline = std::vector<Headless::Timed>;

void beep_then_end()
{
    beep();
    end_program();
}

TEST(TimingTest, BeepStartsA784HzToneOfAFifthOfASecondThenPausesAQuarter)
{
    Headless h({ beep_then_end, {} });
    h.start();
    ASSERT_TRUE(h.wait_for_key_wait());
    EXPECT_EQ(h.timeline(), (Timeline { Headless::tone_of(783.99, 0.2), Headless::pause_of(0.25) }));
    h.press("x");
    EXPECT_EQ(h.wait_exit(), 0);
}

TEST(TimingTest, ControlByte7PausesAQuarterOfASecondEachAndDrawsNothing)
{
    Headless h;
    h.bind_to_this_thread();
    print_item("a\a\ab");
    EXPECT_EQ(h.timeline(), (Timeline { Headless::pause_of(0.25), Headless::pause_of(0.25) }));
    EXPECT_EQ(h.text(1, 1, 3), "ab ");
}

TEST(TimingTest, NothingPausesWhileAnErrorIsPending)
{
    Headless h;
    h.bind_to_this_thread();
    raise_error(kIllegalFunctionCall);
    beep();
    print_item("\a");
    EXPECT_TRUE(h.timeline().empty());
}

// The start-up waits for the rest of the current second, one second at most.
TEST(TimingTest, StartUpWaitsUntilTheClocksSecondChanges)
{
    struct Case {
        int64_t wall_nanoseconds;
        double pause;
    };
    const Case cases[] = {
        { 1'700'000'000'250'000'000, 0.75 },
        { 1'700'000'000'999'000'000, 0.001 },
        { 1'700'000'000'000'000'000, 1.0 },
        { 1'700'000'000'000'000'001, 0.999999999 },
    };
    for (const Case& c : cases) {
        RecordedClock clock(c.wall_nanoseconds);
        wait_for_next_second(clock);
        ASSERT_EQ(clock.pauses().size(), 1u) << c.wall_nanoseconds;
        EXPECT_NEAR(clock.pauses()[0], c.pause, 1e-12) << c.wall_nanoseconds;
        EXPECT_EQ(clock.wall_nanoseconds() % 1'000'000'000, 0) << "the next second begins";
    }
}

} // namespace
