// The file-name entry at text row 20 and the file extension.
#include "reader/reader.h"
#include "screen/testing/headless.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

class NameEntryTest : public ::testing::Test {
protected:
    // The name entry prints its label and the typed characters, so besides the variables it needs
    // the graphics mode with its text rows.
    void SetUp() override
    {
        h.bind_to_this_thread();
        create_reader_variables();
        screen::select_mode_640x480();
    }
    screen::Headless h;
};

struct EntryCase {
    const char* name;
    std::string keys;  // typed ahead; the entry takes them oldest first
    std::string typed; // the name on return
    size_t keys_left;  // keys still waiting behind the one that ended it
};

TEST_F(NameEntryTest, KeysBuildTheName)
{
    // Letters are stored in upper case, and the eighth character ends the entry without Enter,
    // which leaves the X of "score001X" in the buffer. In "\rA\rB\r" the first two Enters come at
    // zero and one character and are passed over. The s suffix keeps the zero byte inside its
    // literal, and the D after Esc is a separate literal because \x1b would take it as a hex
    // digit.
    const EntryCase cases[] = {
        { "eighth character ends it", "score001X", "SCORE001", 1 },
        { "Enter from two characters", "AB\rC", "AB", 1 },
        { "Enter with none or one character does nothing", "\rA\rB\r", "AB", 0 },
        { "Backspace", "ABC\b\r", "AB", 0 },
        { "Backspace on an empty name", "\b\bAB\r", "AB", 0 },
        { "q and Q both append Q", "qQ\r", "QQ", 0 },
        { "characters outside the set are ignored", "A. \t\x01\0B.TXT\r"s, "ABTXT", 0 },
        { "the three signs and the digits", "~-_09\r", "~-_09", 0 },
        { "Esc empties the name",
          "ABC\x1b"
          "D",
          "", 1 },
        { "Esc at once", "\x1b", "", 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one runtime, so keys left over from the row before are read away; they
        // would otherwise become the start of the next name.
        while (h.buffered_keys() > 0)
            screen::read_key();
        h.tones.clear();
        h.press(c.keys);
        // A text no entry can produce, so the Esc rows show that the name was really emptied.
        score_file_name = "not read";
        enter_file_name(score_file_name);
        EXPECT_EQ(score_file_name, c.typed);
        // The label takes 16 cells and the name up to eight, which makes the 24 cells compared.
        EXPECT_EQ(h.buffered_keys(), c.keys_left);
        // Row 20: the label, then the name, the rest of the eight cells blank.
        EXPECT_EQ(h.text(20, 1, 24), "File Name is ??_" + c.typed + std::string(8 - c.typed.size(), ' '));
        EXPECT_EQ(screen::cursor_row(), 21);
        EXPECT_EQ(screen::cursor_column(), 1);
        ASSERT_EQ(h.tones.size(), 1u) << "the entry ends with a beep";
        EXPECT_DOUBLE_EQ(h.tones[0].hz, 783.99);
    }
}

TEST_F(NameEntryTest, KeyWithoutCharacterIsIgnored)
{
    h.press_without_character();
    h.press("AB\r");
    enter_file_name(score_file_name);
    EXPECT_EQ(score_file_name, "AB");
}

TEST_F(NameEntryTest, ExtensionOnlyForANameThatWasTyped)
{
    std::string name = "SCORE001";
    // Starting from 5, which is neither result, shows that the flag is written both with a name
    // (-1) and without one (0).
    int16_t given = 5;
    add_file_extension(name, given);
    EXPECT_EQ(name, "SCORE001.txt");
    EXPECT_EQ(given, -1);

    name = "";
    given = 5;
    add_file_extension(name, given);
    EXPECT_EQ(name, "");
    EXPECT_EQ(given, 0);
}

} // namespace
