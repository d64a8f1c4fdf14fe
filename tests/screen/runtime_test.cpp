// Errors, stop points, the keyboard, the beep and the program's end, driven
// through the headless host.
#include "screen/testing/headless.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace screen;

namespace {

// What the little test programs below saw; reset by every test.
std::vector<std::string> g_seen;

// The test programs add to g_seen, and the tests look at it only once wait_for_key_wait or
// wait_exit has returned, when the program is waiting or over.
void note(std::string s) { g_seen.push_back(std::move(s)); }

// Each test makes its own Headless with the program it needs; only the global list has to be
// emptied, as it outlives a test.
class RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override { g_seen.clear(); }
};

// read_key waits while the buffer is empty, and does not return if the program is closed during
// that wait, so nothing is noted then.
void read_three_keys()
{
    for (int i = 0; i < 3; ++i) {
        note(read_key());
        stop_point();
    }
    end_program();
}

TEST_F(RuntimeTest, KeysWaitInTheBufferOldestFirstAndAFullBufferDropsKeys)
{
    Headless h({ read_three_keys, {} });
    // Sixteen keys before the program reads any: the sixteenth is dropped.
    h.press("abcdefghijklmno");
    h.press("p");
    // Fifteen is all the buffer holds. The program takes three, and its end throws away the other
    // twelve, "d" to "o".
    EXPECT_EQ(h.buffered_keys(), 15u);
    h.start();
    ASSERT_TRUE(h.wait_for_key_wait()); // at the end prompt: buffer discarded
    EXPECT_EQ(g_seen, (std::vector<std::string> { "a", "b", "c" }));
    EXPECT_TRUE(h.buffered_keys() == 0);
    h.press("x");
    EXPECT_EQ(h.wait_exit(), 0);
}

TEST_F(RuntimeTest, AKeyWithoutCharacterGivesCharacterZero)
{
    Headless h({ read_three_keys, {} });
    h.start();
    ASSERT_TRUE(h.wait_for_key_wait());
    h.press_without_character();
    h.press("\r");
    h.press_code(27);
    ASSERT_TRUE(h.wait_for_key_wait());
    // The string is built with a length because a plain "\0" literal would turn into an empty
    // string.
    EXPECT_EQ(g_seen, (std::vector<std::string> { std::string(1, '\0'), "\r", "\x1b" }));
    h.press("x");
    EXPECT_EQ(h.wait_exit(), 0);
}

void wait_press_then_read_two()
{
    // Returns no key: the press that ends the wait stays in the buffer for read_key.
    wait_key_press();
    stop_point();
    note("pressed");
    note(read_key());
    note(read_key());
    end_program();
}

TEST_F(RuntimeTest, WaitForKeyPressEndsOnlyAtANewPressAndLeavesTheKeyBuffered)
{
    Headless h({ wait_press_then_read_two, {} });
    h.press("a"); // typed before the wait began: does not end it
    h.start();
    ASSERT_TRUE(h.wait_for_key_wait());
    EXPECT_TRUE(g_seen.empty());
    h.press("b");
    // With "a" and "b" both buffered the two reads do not wait, so the next wait is the end
    // prompt.
    ASSERT_TRUE(h.wait_for_key_wait());
    EXPECT_EQ(g_seen, (std::vector<std::string> { "pressed", "a", "b" }));
    h.press("x");
    EXPECT_EQ(h.wait_exit(), 0);
}

TEST_F(RuntimeTest, AModifierAloneEndsWaitForKeyPressButBuffersNothing)
{
    Headless h({ wait_press_then_read_two, {} });
    h.start();
    ASSERT_TRUE(h.wait_for_key_wait());
    h.press_modifier();
    // The modifier ended the first wait, and the program now waits in its first read_key with
    // nothing buffered. Closing is what ends it there.
    ASSERT_TRUE(h.wait_for_key_wait());
    EXPECT_EQ(g_seen, (std::vector<std::string> { "pressed" }));
    EXPECT_TRUE(h.buffered_keys() == 0);
    h.close();
    EXPECT_EQ(h.wait_exit(), 0);
}

void end_with_prompt()
{
    // The mode gives the page 30 text rows, which puts the prompt on row 30.
    select_mode_640x480();
    stop_point();
    end_program();
}

TEST_F(RuntimeTest, EndWritesThePromptOnTheBottomRowDiscardsKeysAndWaitsForANewKey)
{
    Headless h({ end_with_prompt, {} });
    h.press("ab"); // waiting keys are discarded by the end
    h.start();
    ASSERT_TRUE(h.wait_for_key_wait());
    EXPECT_EQ(h.text(30, 1, 26), "Press any key to continue ");
    EXPECT_TRUE(h.buffered_keys() == 0);
    EXPECT_FALSE(h.finished());
    h.press("z");
    EXPECT_EQ(h.wait_exit(), 0);
}

// A step that fails, then a step that shows whether the flow went on.
void fail_then_continue()
{
    select_mode_640x480();
    stop_point();
    raise_error(kFileNotFound);
    raise_error(kSubscriptOutOfRange); // dropped: one error is pending already
    locate(2, 1);                      // does nothing while the error is pending
    print_item("skipped");
    // The pending error is dealt with here: the box shows, and Yes clears the error and lets the
    // next line run.
    stop_point();
    note("after");
    print_item("went on");
    stop_point();
    end_program();
}

TEST_F(RuntimeTest, UnarmedErrorShowsTheBoxAndYesGoesOnAfterTheFailingStep)
{
    Headless h({ fail_then_continue, {} });
    h.box_answers.push_back(BoxAnswer::Yes);
    h.start();
    ASSERT_TRUE(h.wait_for_key_wait());
    ASSERT_EQ(h.boxes.size(), 1u);
    EXPECT_EQ(h.boxes[0].code, 53);
    EXPECT_EQ(h.boxes[0].text, "File not found");
    EXPECT_GT(h.boxes[0].line, 0);
    EXPECT_EQ(g_seen, (std::vector<std::string> { "after" }));
    // The text lands at the home position because the locate to row 2 was skipped along with the
    // first print.
    EXPECT_EQ(h.text(1, 1, 7), "went on");
    EXPECT_EQ(h.text(2, 1, 7), "       ");
    h.press("x");
    EXPECT_EQ(h.wait_exit(), 0);
}

TEST_F(RuntimeTest, NoInTheErrorBoxEndsTheProgramAtOnceWithoutThePrompt)
{
    // No answer is queued, and the box then counts as answered with No.
    Headless h({ fail_then_continue, {} });
    h.start();
    EXPECT_EQ(h.wait_exit(), 0);
    EXPECT_TRUE(g_seen.empty());
    EXPECT_EQ(h.text(30, 1, 5), "     ");
}

// The armed report: the entry runs again with the error flag set.
void report_entry()
{
    // Runs on the second pass only. The first pass arms the report and raises 62; its stop point
    // enters the function again from the top with the flag set, and this branch notes "report 62".
    if (error_flag()) {
        clear_error_flag();
        set_report_running();
        note("report " + std::to_string(reported_error()));
        raise_error(kOverflow); // goes to the box while the report runs
        stop_point();
        end_program();
    }
    note("start");
    arm_error_report();
    stop_point();
    raise_error(kInputPastEndOfFile);
    // Does not return, as the armed error starts the entry again, so "never" stays out of g_seen.
    stop_point();
    note("never");
    end_program();
}

TEST_F(RuntimeTest, ArmedErrorEntersTheProgramAgainWithTheErrorFlag)
{
    Headless h({ report_entry, {} });
    h.box_answers.push_back(BoxAnswer::Yes);
    h.start();
    ASSERT_TRUE(h.wait_for_key_wait());
    EXPECT_EQ(g_seen, (std::vector<std::string> { "start", "report 62" }));
    // One box only: error 62 went to the report, and the overflow raised inside the report, code
    // 6, went to the box.
    ASSERT_EQ(h.boxes.size(), 1u);
    EXPECT_EQ(h.boxes[0].code, 6);
    h.press("x");
    EXPECT_EQ(h.wait_exit(), 0);
}

// The program never waits for a key, so a stop point is the one place where it can notice the
// close.
void spin_forever()
{
    for (;;)
        stop_point();
}

TEST_F(RuntimeTest, ClosingEndsTheProgramAtTheNextStopPointOrInsideAWait)
{
    {
        Headless h({ spin_forever, {} });
        h.start();
        h.close();
        EXPECT_EQ(h.wait_exit(), 0);
    }
    {
        Headless h({ read_three_keys, {} });
        h.start();
        // Makes sure the program is inside read_key before the close, so this block covers the
        // wait and the one above covers the stop point.
        ASSERT_TRUE(h.wait_for_key_wait());
        h.close();
        EXPECT_EQ(h.wait_exit(), 0);
        EXPECT_TRUE(g_seen.empty());
    }
}

void pause_then_read()
{
    stop_point(); // held here while paused
    note("passed");
    note(read_key());
    end_program();
}

TEST_F(RuntimeTest, PauseHoldsTheReaderUntilAnotherKeyWhichIsNotDelivered)
{
    Headless h({ pause_then_read, {} });
    h.press_pause();
    h.start();
    // Being held by the pause counts as a key wait too. The pause was pressed before the start, so
    // the program stops at its first stop point.
    ASSERT_TRUE(h.wait_for_key_wait());
    EXPECT_TRUE(g_seen.empty());
    h.press("p"); // ends the pause only
    // The "p" was used up by the pause, so read_key finds an empty buffer and waits again.
    ASSERT_TRUE(h.wait_for_key_wait());
    EXPECT_EQ(g_seen, (std::vector<std::string> { "passed" }));
    h.press("k");
    ASSERT_TRUE(h.wait_for_key_wait());
    EXPECT_EQ(g_seen, (std::vector<std::string> { "passed", "k" }));
    h.press("x");
    EXPECT_EQ(h.wait_exit(), 0);
}

void beep_once()
{
    beep();
    end_program();
}

TEST_F(RuntimeTest, BeepStartsTheTone)
{
    Headless h({ beep_once, {} });
    h.start();
    ASSERT_TRUE(h.wait_for_key_wait());
    ASSERT_EQ(h.tones.size(), 1u);
    EXPECT_DOUBLE_EQ(h.tones[0].hz, 783.99);
    EXPECT_DOUBLE_EQ(h.tones[0].seconds, 0.2);
    h.press("x");
    EXPECT_EQ(h.wait_exit(), 0);
}

TEST_F(RuntimeTest, CheckedArraysRaiseError9AndTheAccessDoesNothing)
{
    Headless h;
    h.bind_to_this_thread();
    // Both bounds belong to the array: 0 to 4 is five elements, and (8, 8) is the last element of
    // b.
    Array<int16_t, 0, 4> a;
    Array2<int16_t, 0, 8, 0, 8> b;
    a(4) = 7;
    b(8, 8) = 3;
    EXPECT_FALSE(error_pending());
    a(5) = 1; // lost
    EXPECT_EQ(h.pending_error(), 9);
    EXPECT_EQ(a(4), 0); // pending: reads give 0
    h.clear_pending_error();
    // The 7 was there all along; only the pending error made the read give 0.
    EXPECT_EQ(a(4), 7);
    EXPECT_EQ(b(-1, 0), 0);
    EXPECT_EQ(h.pending_error(), 9);
    // Without this the valid read below would give 0 as well.
    h.clear_pending_error();
    EXPECT_EQ(b(8, 8), 3);
}

} // namespace
