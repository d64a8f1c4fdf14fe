// Numbered files: opening and its failures, the end-of-file test and the
// reading of text items, each case a file written into a fresh folder.
#include "screen/testing/headless.h"
#include "tests/common/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace screen {
// The error mappings of the file operations (files.cpp).
int open_failure_error(int err, const std::string& name);
// These hand-written declarations must keep the parameter types of the definitions; a mismatch
// shows up only when linking.
int read_failure_error(int err);
} // namespace screen

using namespace screen;
namespace fs = std::filesystem;

namespace {

// Runs the numbered-file operations on real files: a test writes bytes into its working folder,
// opens them under a number, reads items and compares the items and the error number. Errors are
// not thrown but stay pending in the runtime, and while one is pending the other operations do
// nothing, so table tests clear it before the next case. read_all is the shared open, read and
// close loop behind the item tables. The two errno mappings are also called directly, without a
// file.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override { h.bind_to_this_thread(); }
    // Works even when a test ends with its error still pending, because close_all_files acts
    // regardless of it.
    void TearDown() override { close_all_files(); }

    static void write(const std::string& name, const std::string& bytes, bool append = false)
    {
        // Binary mode keeps CR, LF and byte 26 exactly as given. The stream closes on return, so
        // the bytes are in the file before the next operation looks at it.
        std::ofstream out(name, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
        out << bytes;
    }

    struct Reading {
        std::vector<std::string> items; // every item read, empty ones too
        int error = 0;
    };

    // Opens `name` and reads items while the end-of-file test is false.
    Reading read_all(const std::string& name)
    {
        Reading r;
        open_for_input(name, 1);
        // A failed open leaves an error pending, so the loop body never runs. The error must be
        // tested as well as the end, since end_of_file answers false while one is pending. The
        // guard ends a read that makes no progress; it also caps a file at 10000 items.
        for (int guard = 0; guard < 10000 && !error_pending() && !end_of_file(1); ++guard) {
            // The marker shows that a read which fails on its own empties the variable rather than
            // leaving it alone.
            std::string item = "old";
            input_item(1, item);
            if (error_pending()) {
                EXPECT_EQ(item, "") << "the item after an error";
                break;
            }
            r.items.push_back(item);
        }
        // Saved before it is cleared, so that the next case starts with no error pending.
        r.error = h.pending_error();
        h.clear_pending_error();
        close_all_files();
        return r;
    }

    // Members are destroyed in reverse order, so this one has to stay declared above h.
    test_folder::WorkingFolder folder_ { "files_test_" }; // outlives the runtime
    Headless h;
};

using Items = std::vector<std::string>;

TEST_F(FilesTest, ItemsAreReadByTheRulesOfTheScoreFile)
{
    struct Case {
        const char* what;
        std::string bytes;
        Items items;
        // 0 or 62. In "A,  " the two blanks after the comma still count as unread bytes, so the
        // end-of-file test is false, but the read then finds no item and raises 62. In "A\r\n"
        // nothing is left after the line end, so the loop stops without an error.
        int error;
    };
    // clang-format off
    const Case cases[] = {
        { "CR LF", "E2-E4 E7-E5\r\nG1-F3 B8-C6\r\n", { "E2-E4 E7-E5", "G1-F3 B8-C6" }, 0 },
        { "LF", "E2-E4 E7-E5\nG1-F3 B8-C6\n", { "E2-E4 E7-E5", "G1-F3 B8-C6" }, 0 },
        { "CR", "E2-E4 E7-E5\rG1-F3 B8-C6\r", { "E2-E4 E7-E5", "G1-F3 B8-C6" }, 0 },
        { "LF CR", "E2-E4 E7-E5\n\rG1-F3 B8-C6\n\r", { "E2-E4 E7-E5", "G1-F3 B8-C6" }, 0 },
        { "no line end at the end", "E2-E4 E7-E5\r\nG1-F3 B8-C6", { "E2-E4 E7-E5", "G1-F3 B8-C6" }, 0 },
        { "comma between items", "E2-E4 E7-E5,G1-F3 B8-C6", { "E2-E4 E7-E5", "G1-F3 B8-C6" }, 0 },
        { "CR CR is two line ends", "A\r\rB", { "A", "", "B" }, 0 },
        { "LF LF is two line ends", "A\n\nB", { "A", "", "B" }, 0 },
        { "CR LF CR", "A\r\n\rB", { "A", "", "B" }, 0 },
        { "empty file", "", {}, 0 },
        { "byte 26 first", "\x1a" "A\r\n", {}, 0 },
        { "empty items", "\r\n  \t\r\n,A,\r\n,,B", { "", "", "", "A", "", "", "", "B" }, 0 },
        { "blanks around, inside kept", "  E2-E4 E7-E5\t\r\na \t b  ,c", { "E2-E4 E7-E5", "a \t b", "c" }, 0 },
        { "quoted comma, rest dropped", "\"a,b\" junk, c\r\nd", { "a,b", "c", "d" }, 0 },
        { "quoted spaces kept", "\"  \"\r\n", { "  " }, 0 },
        { "empty quotes", "\"\"\r\nX", { "", "X" }, 0 },
        { "blanks before a quote", " \t\"q\"\n", { "q" }, 0 },
        { "unclosed quote", "\"a,b\r\nc", { "a,b\r\nc" }, 0 },
        { "quote after the first byte", "a\"b,c", { "a\"b", "c" }, 0 },
        { "bytes kept as read", "\xff\x80\x01,\x7f", { "\xff\x80\x01", "\x7f" }, 0 },
        { "comma at the end", "A,", { "A" }, 0 },
        { "line end at the end", "A\r\n", { "A" }, 0 },
        { "blanks after the last line end", "A\r\n  \t", { "A" }, 62 },
        { "blanks after a comma at the end", "A,  ", { "A" }, 62 },
        { "byte 26 after a line end", "A\r\n\x1a" "B\r\n", { "A" }, 0 },
        { "byte 26 between CR and LF", "A\r\x1a\nB", { "A" }, 0 },
        { "byte 26 after a comma", "A,\x1a" "B", { "A" }, 62 },
        { "byte 26 after blanks", "A\r\n  \x1a", { "A" }, 62 },
        { "byte 26 inside a line", "AB \x1a" "CD\r\nE", { "AB" }, 0 },
        { "byte 26 inside quotes", "\"AB\x1a" "CD\"", { "AB" }, 0 },
        { "byte 26 after a closing quote", "\"A\"xx\x1a" "B", { "A" }, 0 },
    };
    // clang-format on
    for (const Case& c : cases) {
        write("score.txt", c.bytes);
        const Reading r = read_all("score.txt");
        EXPECT_EQ(r.items, c.items) << c.what;
        EXPECT_EQ(r.error, c.error) << c.what;
    }
}

TEST_F(FilesTest, AFileLongerThanOneBufferIsReadWhole)
{
    std::string bytes;
    Items items;
    // Gives about 52 KB. The running number makes each item different, so a lost or repeated
    // stretch cannot go unnoticed, and 3000 items stay below the guard in read_all.
    for (int i = 0; i < 3000; ++i) {
        items.push_back("E2-E4 E7-E5 " + std::to_string(i));
        bytes += items.back() + "\r\n";
    }
    write("long.txt", bytes);
    const Reading r = read_all("long.txt");
    EXPECT_EQ(r.items, items);
    EXPECT_EQ(r.error, 0);
}

TEST_F(FilesTest, TheEndOfFileTestTakesTheLengthAnewUntilTheEndIsMarked)
{
    std::string item;
    write("grow.txt", "A,");
    open_for_input("grow.txt", 1);
    input_item(1, item);
    EXPECT_EQ(item, "A");
    // Two bytes read and a length of 2. Reading up to a comma does not mark the end, so the answer
    // can still change when the file grows.
    EXPECT_TRUE(end_of_file(1));

    write("grow.txt", "B\r\n", true); // the file grows
    EXPECT_FALSE(end_of_file(1));
    input_item(1, item);
    EXPECT_EQ(item, "B");
    // The look after the line end found no byte: the end is marked for good.
    write("grow.txt", "C\r\n", true);
    EXPECT_TRUE(end_of_file(1));
    close_file(1);

    // An empty file that grows after the open.
    write("late.txt", "");
    open_for_input("late.txt", 2);
    // Asking at length 0 must not mark the end either, or the byte added next would never be read.
    EXPECT_TRUE(end_of_file(2));
    write("late.txt", "X", true);
    EXPECT_FALSE(end_of_file(2));
    input_item(2, item);
    EXPECT_EQ(item, "X");
    EXPECT_TRUE(end_of_file(2));

    // A file that shrinks below the read position: the bytes already read
    // are still taken, then the new length gives the end.
    write("shrink.txt", "ABC,DEF");
    open_for_input("shrink.txt", 3);
    input_item(3, item);
    EXPECT_FALSE(end_of_file(3));
    fs::resize_file("shrink.txt", 2);
    EXPECT_FALSE(end_of_file(3));
    input_item(3, item);
    EXPECT_EQ(item, "DEF");
    EXPECT_TRUE(end_of_file(3));
    EXPECT_FALSE(error_pending());
}

TEST_F(FilesTest, OpenFailuresGiveTheirErrorNumbers)
{
    write("plain.txt", "x");
    fs::create_directory("folder");
    struct Case {
        const char* name;
        int error;
    };
    // 53 means that the name is missing from a folder that exists, 76 that the folder part is
    // missing or is itself a file, and 70 that the name is a folder.
    const Case cases[] = {
        { "missing.txt", 53 },
        { "", 53 },
        { "nofolder/x.txt", 76 },
        { "plain.txt/x.txt", 76 },
        { "folder/missing.txt", 53 },
        { "folder", 70 },
        { ".", 70 },
    };
    for (const Case& c : cases) {
        open_for_input(c.name, 1);
        EXPECT_EQ(h.pending_error(), c.error) << c.name;
        // A failed open must not occupy its number; the next case uses 1 again without closing
        // anything.
        EXPECT_TRUE(h.runtime().files.count() == 0) << c.name;
        h.clear_pending_error();
    }
    EXPECT_FALSE(fs::exists("missing.txt")) << "an open never creates a file";
}

TEST_F(FilesTest, AFileWithoutReadPermissionGivesError70)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    write("locked.txt", "x");
    ::chmod("locked.txt", 0);
    open_for_input("locked.txt", 1);
    EXPECT_EQ(h.pending_error(), 70);
}

TEST_F(FilesTest, AByteThatCannotBeReadGivesError75)
{
    // Reading this process's memory from offset 0 fails with an I/O error.
    open_for_input("/proc/self/mem", 1);
    if (error_pending())
        GTEST_SKIP() << "no /proc here";
    // The open succeeds and the failure comes only with the first read, so this goes through the
    // read mapping, where EIO is 75.
    std::string item = "old";
    input_item(1, item);
    EXPECT_EQ(h.pending_error(), 75);
}

TEST_F(FilesTest, SystemReasonsMapOntoTheRuntimeErrors)
{
    // clang-format off
    const std::pair<int, int> open_cases[] = {
        { ENOENT, 53 }, { ENOTDIR, 76 }, { EACCES, 70 }, { EPERM, 70 }, { EROFS, 70 },
        { EBUSY, 70 }, { ENXIO, 68 }, { ENODEV, 68 }, { ENOMEDIUM, 68 }, { EMFILE, 53 },
        { ENFILE, 53 }, { EIO, 53 }, { ENAMETOOLONG, 53 },
    };
    // clang-format on
    for (auto [err, code] : open_cases)
        EXPECT_EQ(open_failure_error(err, "name.txt"), code) << err;
    // ENOENT alone does not settle the number: with a folder part that does not exist it becomes
    // 76, while the plain name above gives 53.
    EXPECT_EQ(open_failure_error(ENOENT, "gone/name.txt"), 76);
    // EIO is in both tables: 53 when opening, 75 when reading.
    const std::pair<int, int> read_cases[] = {
        { EACCES, 70 }, { EPERM, 70 }, { EAGAIN, 70 }, { EIO, 75 }, { EISDIR, 75 }
    };
    for (auto [err, code] : read_cases)
        EXPECT_EQ(read_failure_error(err), code) << err;
}

TEST_F(FilesTest, ANameWithoutFolderIsFoundIgnoringLetterCase)
{
    // Needs a file system that tells letter case apart, since this name and the next must be two
    // files. 'A' sorts before 'a' in byte order, so "game.txt" finds this one.
    write("GAME.txt", "upper");
    write("Game.txt", "mixed");
    write("other.TXT", "other");
    fs::create_directory("sub");
    write("sub/inner.txt", "inner");
    struct Case {
        const char* name;
        const char* first_item; // nullptr: the open fails
        int error;
    };
    // clang-format off
    const Case cases[] = {
        { "Game.txt", "mixed", 0 },   // the exact name first
        { "game.txt", "upper", 0 },   // several match: the first in byte order
        { "OTHER.txt", "other", 0 },
        { "sub/INNER.TXT", nullptr, 53 }, // a name with a folder part is taken as it is
        { "SUB/inner.txt", nullptr, 76 },
    };
    // clang-format on
    for (const Case& c : cases) {
        open_for_input(c.name, 1);
        std::string item;
        // After a failed open this does nothing, so the error checked below is still the one from
        // the open.
        input_item(1, item);
        if (c.first_item) {
            EXPECT_EQ(item, c.first_item) << c.name;
            EXPECT_FALSE(error_pending()) << c.name;
        } else {
            EXPECT_EQ(h.pending_error(), c.error) << c.name;
        }
        h.clear_pending_error();
        // Frees number 1, which the next case opens again.
        close_all_files();
    }
}

TEST_F(FilesTest, FileNumbersAreTheSmallestFreeFromOneAndBadNumbersGiveError5)
{
    write("a.txt", "a");
    EXPECT_EQ(free_file_number(), 1);
    open_for_input("a.txt", 1);
    open_for_input("a.txt", 3);
    // The gap between 1 and 3 is handed out before 4, and the same file may be open under several
    // numbers at once.
    EXPECT_EQ(free_file_number(), 2);
    open_for_input("a.txt", 2);
    EXPECT_EQ(free_file_number(), 4);
    close_file(1);
    EXPECT_EQ(free_file_number(), 1);
    close_file(7); // a number not in use: nothing happens
    EXPECT_FALSE(error_pending());

    for (int number : { 0, -1, 256, 2 }) { // 2 is in use
        open_for_input("a.txt", number);
        EXPECT_EQ(h.pending_error(), 5) << number;
        h.clear_pending_error();
    }
    std::string item;
    // Only the error matters here. Unlike close_file, the end-of-file test and the read refuse a
    // number that is not in use.
    end_of_file(9);
    EXPECT_EQ(h.pending_error(), 5);
    // Without this the read below would do nothing, and the old 5 would pass for its own.
    h.clear_pending_error();
    input_item(9, item);
    EXPECT_EQ(h.pending_error(), 5);
}

TEST_F(FilesTest, WhileAnErrorIsPendingOnlyClosingAllFilesActs)
{
    write("a.txt", "a,b");
    open_for_input("a.txt", 1);
    raise_error(62);
    std::string item = "old";
    input_item(1, item);
    // Refused before it starts, the read leaves the variable as it was; a read that fails on the
    // way empties it.
    EXPECT_EQ(item, "old");
    EXPECT_FALSE(end_of_file(1));
    open_for_input("a.txt", 2);
    close_file(1);
    EXPECT_EQ(h.runtime().files.count(), 1u);
    close_all_files();
    EXPECT_TRUE(h.runtime().files.count() == 0);
    // Closing everything does not use up the error, so it can still be reported afterwards.
    EXPECT_EQ(h.pending_error(), 62);
}

} // namespace

namespace {

// Items longer than the reading buffer and its blocks, and the separators,
// blanks and byte 26 around the points where they are refilled.
TEST_F(FilesTest, LongItemsReadLikeShortOnes)
{
    const size_t mib = size_t(1) << 20;
    const std::string xs(3 * mib + 5, 'X');
    // The piece is 6 bytes long, which divides no power of two, so block boundaries fall on
    // different bytes of it: 1 MiB is 4 bytes into a piece, 2 MiB is 2 bytes in. All its commas,
    // blanks and line ends must survive inside the quotes.
    const std::string quoted_body = [&] {
        std::string s;
        while (s.size() < 2 * mib)
            s += "a, \t\r\n";
        return s;
    }();
    // Two bytes short of 1 MiB, so the ten blanks added in the cases run across that point.
    // Whether they belong to the item is known only from the byte after them: a Z keeps them, a
    // line end drops them.
    const std::string ys(mib - 2, 'Y');
    struct Case {
        std::string name, bytes;
        std::vector<std::string> items;
        int error;
    };
    const Case cases[] = {
        { "trailing blanks", xs + "  \t \r\nB", { xs, "B" }, 0 },
        { "quoted", "\"" + quoted_body + "\"junk" + std::string(70000, 'j') + "\nNext", { quoted_body, "Next" }, 0 },
        { "blanks around", std::string(70000, ' ') + "A" + std::string(70000, '\t') + ",C", { "A", "C" }, 0 },
        { "byte 26 inside", xs + "\x1a" + "rest", { xs }, 0 },
        { "blanks across a block", ys + std::string(10, ' ') + "Z\n", { ys + std::string(10, ' ') + "Z" }, 0 },
        { "blanks end at a block", ys + std::string(10, ' ') + "\n", { ys }, 0 },
        { "unclosed quote", "\"" + xs, { xs }, 0 },
        { "only blanks after", "A\n" + std::string(100000, ' '), { "A" }, kInputPastEndOfFile },
    };
    for (const auto& c : cases) {
        write("long.txt", c.bytes);
        const Reading r = read_all("long.txt");
        EXPECT_EQ(r.error, c.error) << c.name;
        // Stops the test on a wrong count, since the loop below indexes both lists by the expected
        // size.
        ASSERT_EQ(r.items.size(), c.items.size()) << c.name;
        // Compares inside EXPECT_TRUE so that a failure prints the size and not megabytes of text.
        for (size_t i = 0; i < c.items.size(); ++i)
            EXPECT_TRUE(r.items[i] == c.items[i])
                << c.name << ", item " << i << " has " << r.items[i].size() << " bytes";
        close_all_files();
        h.clear_pending_error();
    }
}

} // namespace
