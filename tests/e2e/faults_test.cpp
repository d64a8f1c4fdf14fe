// The real program against score files that fight back, and closed at any
// moment: every run ends as it should, with exit code 0, and touches no file
// but the one it reads.
#include "tests/e2e/harness.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

using namespace e2e;
namespace fs = std::filesystem;

namespace {

const Rgb kStartBackground = kDefaultPalette[0];
const std::string kEndPrompt = "Press any key to continue";

bool shows_name_prompt(const Screenshot& s) { return s.text(20, 1, 16, kReaderBackground) == "File Name is ??_"; }
bool shows_welcome(const Screenshot& s) { return s.text(10, 20, 19, kStartBackground) == "Any key to continue"; }
// The move number of the first half-move, where a White text of up to 12
// characters leaves it.
bool shows_replay(const Screenshot& s) { return s.text(1, 43, 3, kReaderBackground) == " 1 "; }
bool shows_report(const Screenshot& s, int code)
{
    const std::string want = "An Error has occured= " + std::to_string(code) + " ";
    return s.text(24, 1, int(want.size()), kReaderBackground) == want;
}
bool shows_some_report(const Screenshot& s) { return s.text(24, 1, 21, kReaderBackground) == "An Error has occured="; }

std::string slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every entry of the program's folder with its kind, mode, size, time and
// bytes; its log and the score file itself are left out.
std::map<std::string, std::string> folder_state(const std::string& folder, const std::string& score_file)
{
    std::map<std::string, std::string> state;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        if (name == "log.txt" || name == score_file)
            continue;
        struct stat st {};
        lstat(entry.path().c_str(), &st);
        std::string& s = state[name];
        s = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec)
            + "." + std::to_string(st.st_mtim.tv_nsec);
        if (entry.is_regular_file())
            s += " " + std::to_string(std::hash<std::string> {}(slurp(entry.path())));
    }
    return state;
}

void write_file(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string lines(int count, const std::string& line)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += line + "\r\n";
    return text;
}

// Starts the program and passes the welcome page: the name prompt waits.
void reach_name_prompt(Reader& reader)
{
    Screenshot shot;
    ASSERT_TRUE(reader.reach_name_prompt(shot)) << describe_rows(shot, 18, 22, kReaderBackground) << reader.log();
}

// From the report: one key, the end prompt in the reader's colours, one more key.
void end_from_report(Reader& reader)
{
    bool ok;
    Screenshot shot = reader.press_until(
        "x", [](const Screenshot& s) { return s.text(30, 1, 25, kReaderBackground) == kEndPrompt; }, ok);
    ASSERT_TRUE(ok) << describe_rows(shot, 24, 30, kReaderBackground) << reader.log();
    EXPECT_EQ(reader.press_until_exit("x"), 0) << reader.log();
}

// From the replay: Q, one key, the end prompt in the default colours, one more key.
void end_from_replay(Reader& reader)
{
    reader.type("q");
    bool ok;
    Screenshot shot = reader.press_until(
        "x", [](const Screenshot& s) { return s.text(30, 1, 25, kStartBackground) == kEndPrompt; }, ok);
    ASSERT_TRUE(ok) << describe_rows(shot, 28, 30, kStartBackground) << reader.log();
    EXPECT_EQ(reader.press_until_exit("x"), 0) << reader.log();
}

// --- Files that fight back ------------------------------------------------------

struct HostileFile {
    const char* name;
    // Puts GAME.txt (or what stands in its place) into the program's folder.
    void (*make)(const fs::path& game);
    bool (*shows_outcome)(const Screenshot&);
    bool report; // the outcome is the report (else the replay)
};

void PrintTo(const HostileFile& f, std::ostream* out) { *out << f.name; }

bool shows_report_70(const Screenshot& s) { return shows_report(s, 70); }
bool shows_report_9(const Screenshot& s) { return shows_report(s, 9); }

// Black's 99,994 characters, written from row 2 on, run over the whole page:
// 1,249 full rows, then 74 characters, which end at row 28 after the last
// line end.
bool shows_long_black_text(const Screenshot& s)
{
    return s.text(27, 1, 80, kReaderBackground) == std::string(80, 'A')
           && s.text(28, 1, 80, kReaderBackground) == std::string(74, 'A') + std::string(6, ' ');
}

class FilesThatFightBack : public ::testing::TestWithParam<HostileFile> {
protected:
    Xvfb x;
};

TEST_P(FilesThatFightBack, EndInTheReportOrTheReplayWithCode0)
{
    const HostileFile& hostile = GetParam();
    // Mode 000 keeps out every user but root, so that run drops to nobody.
    Reader reader(x, { .environment = {}, .files = {}, .unprivileged = geteuid() == 0 });
    reach_name_prompt(reader);
    const fs::path game = fs::path(reader.folder()) / "GAME.txt";
    hostile.make(game);
    const auto before = folder_state(reader.folder(), "GAME.txt");
    const std::string game_bytes = fs::is_regular_file(game) ? slurp(game) : "";

    reader.type("game\r");
    bool ok;
    Screenshot shot = reader.wait_for(hostile.shows_outcome, ok);
    ASSERT_TRUE(ok) << describe_rows(shot, 1, 30, kReaderBackground) << reader.log();
    if (hostile.report)
        end_from_report(reader);
    else
        end_from_replay(reader);

    EXPECT_EQ(folder_state(reader.folder(), "GAME.txt"), before) << "another file was touched";
    if (fs::is_regular_file(game)) {
        EXPECT_EQ(slurp(game), game_bytes) << "the score file was changed";
    }
    EXPECT_EQ(reader.log().find("Sanitizer"), std::string::npos) << reader.log();
}

INSTANTIATE_TEST_SUITE_P(
    Files, FilesThatFightBack,
    ::testing::Values(
        HostileFile { "Unreadable",
                      [](const fs::path& game) {
                          write_file(game, "E2-E4 E7-E5\r\n");
                          fs::permissions(game, fs::perms::none);
                      },
                      shows_report_70, true },
        // A folder is refused as a file.
        HostileFile { "FolderInItsPlace", [](const fs::path& game) { fs::create_directory(game); }, shows_report_70,
                      true },
        HostileFile { "Items3073", [](const fs::path& game) { write_file(game, lines(3073, "E2-E4 E7-E5")); },
                      shows_report_9, true },
        HostileFile { "OneLineOf100000Characters",
                      [](const fs::path& game) { write_file(game, "E2-E4 " + std::string(99994, 'A') + "\r\n"); },
                      shows_long_black_text, false },
        // Every byte value but the separators, then a byte 26 after a line
        // end, which ends the data without error.
        HostileFile { "BinaryBytes",
                      [](const fs::path& game) {
                          std::string bytes = "E2-E4 E7-E5\r\n";
                          for (int b = 0; b < 256; ++b)
                              if (b != 26 && b != 10 && b != 13 && b != ',' && b != '"')
                                  bytes += char(b);
                          bytes += "\r\n";
                          bytes += '\x1a';
                          bytes += std::string("\0\x1a\xff", 3) + "G1-F3 B8-C6\r\n";
                          write_file(game, bytes);
                      },
                      shows_replay, false }),
    [](const auto& info) { return std::string(info.param.name); });

// A file that changes under the reading: it grows by whole lines or shrinks
// byte by byte while the reader reads it; whatever it read, it ends in the
// replay or in the report of an error that reading raises.
struct Changing {
    const char* name;
    bool grows;
};

void PrintTo(const Changing& c, std::ostream* out) { *out << c.name; }

class ChangingFile : public ::testing::TestWithParam<Changing> {
protected:
    Xvfb x;
};

TEST_P(ChangingFile, EndsInTheReplayOrTheReport)
{
    Reader reader(x);
    reach_name_prompt(reader);
    const fs::path game = fs::path(reader.folder()) / "GAME.txt";
    const std::string line = "E2-E4 E7-E5\r\n";
    write_file(game, lines(GetParam().grows ? 1500 : 3000, "E2-E4 E7-E5"));
    const auto before = folder_state(reader.folder(), "GAME.txt");

    reader.type("game");
    std::atomic<bool> stop { false };
    std::thread changer([&] {
        if (GetParam().grows) {
            std::ofstream out(game, std::ios::binary | std::ios::app);
            for (int i = 0; i < 4000 && !stop; ++i) {
                out << line << std::flush;
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        } else {
            for (auto size = fs::file_size(game); size > 0 && !stop; size -= std::min<uintmax_t>(size, 7)) {
                fs::resize_file(game, size);
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            }
        }
    });
    reader.type("\r");
    bool ok;
    Screenshot shot = reader.wait_for([](const Screenshot& s) { return shows_replay(s) || shows_some_report(s); }, ok);
    stop = true;
    changer.join();
    ASSERT_TRUE(ok) << describe_rows(shot, 1, 30, kReaderBackground) << reader.log();
    if (shows_some_report(shot)) {
        EXPECT_TRUE(shows_report(shot, 9) || shows_report(shot, 62) || shows_report(shot, 75))
            << describe_rows(shot, 24, 24, kReaderBackground);
        end_from_report(reader);
    } else {
        end_from_replay(reader);
    }
    EXPECT_EQ(folder_state(reader.folder(), "GAME.txt"), before) << "another file was touched";
}

INSTANTIATE_TEST_SUITE_P(Files, ChangingFile,
                         ::testing::Values(Changing { "Growing", true }, Changing { "Shrinking", false }),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Closing at any moment ----------------------------------------------------------

enum class Moment { Welcome, SetUp, NameEntry, Listing, Replay, Report, EndPrompt, Beep };

const char* moment_name(Moment m)
{
    static const char* const names[] = { "Welcome", "SetUp",  "NameEntry", "Listing",
                                         "Replay",  "Report", "EndPrompt", "Beep" };
    return names[int(m)];
}

struct CloseAt {
    Moment moment;
    bool ctrl_break; // else the window's close button
    int delay_ms;    // after the moment is reached
};

void PrintTo(const CloseAt& c, std::ostream* out)
{
    *out << moment_name(c.moment) << (c.ctrl_break ? " CtrlBreak " : " CloseButton ") << c.delay_ms << " ms";
}

// Twenty moments: every moment with both ways of closing, and four more in
// the short-lived ones, each after a delay drawn from a fixed seed.
std::vector<CloseAt> close_moments()
{
    std::mt19937 random(20240617);
    std::vector<CloseAt> out;
    auto add = [&](Moment m, bool ctrl_break) {
        const int longest = m == Moment::SetUp ? 30 : m == Moment::Listing || m == Moment::Beep ? 250 : 400;
        out.push_back({ m, ctrl_break, int(random() % unsigned(longest + 1)) });
    };
    for (int m = 0; m <= int(Moment::Beep); ++m)
        for (bool ctrl_break : { false, true })
            add(Moment(m), ctrl_break);
    add(Moment::SetUp, false);
    add(Moment::Listing, true);
    add(Moment::Listing, false);
    add(Moment::Beep, true);
    return out;
}

class ClosingAtAnyMoment : public ::testing::TestWithParam<CloseAt> {
protected:
    Xvfb x;
};

// Brings the program to the moment; false (with a failure) when it does not get there.
void reach(Reader& reader, Moment moment)
{
    bool ok = true;
    auto wait = [&](const std::function<bool(const Screenshot&)>& ready, const char* what) {
        Screenshot shot = reader.wait_for(ready, ok);
        EXPECT_TRUE(ok) << what << "\n" << describe_rows(shot, 1, 30, kReaderBackground) << reader.log();
    };
    ASSERT_TRUE(reader.wait_for_window()) << reader.log();
    wait(shows_welcome, "no welcome page");
    if (!ok || moment == Moment::Welcome)
        return;
    reader.type("x");
    if (moment == Moment::SetUp)
        return;
    wait(shows_name_prompt, "no name prompt");
    if (!ok)
        return;
    switch (moment) {
    case Moment::NameEntry: reader.type("sc"); return;
    case Moment::Listing: reader.type("list\r"); return;
    case Moment::Beep:
        reader.type("none\r"); // the entry's beep, then the report's
        return;
    case Moment::Report:
        reader.type("none\r");
        wait([](const Screenshot& s) { return shows_report(s, 53); }, "no report");
        return;
    case Moment::Replay:
        reader.type("game\r");
        wait(shows_replay, "no replay");
        return;
    case Moment::EndPrompt: {
        reader.type("game\r");
        wait(shows_replay, "no replay");
        if (!ok)
            return;
        reader.type("q");
        Screenshot shot = reader.press_until(
            "x", [](const Screenshot& s) { return s.text(30, 1, 25, kStartBackground) == kEndPrompt; }, ok);
        EXPECT_TRUE(ok) << "no end prompt\n" << describe_rows(shot, 28, 30, kStartBackground);
        return;
    }
    default: return;
    }
}

TEST_P(ClosingAtAnyMoment, EndsAtOnceWithCode0)
{
    const CloseAt c = GetParam();
    Reader reader(x);
    write_file(fs::path(reader.folder()) / "GAME.txt", lines(3, "E2-E4 E7-E5"));
    write_file(fs::path(reader.folder()) / "LIST.txt", lines(3072, "E2-E4 E7-E5"));
    reach(reader, c.moment);
    if (HasFailure())
        return;
    std::this_thread::sleep_for(std::chrono::milliseconds(c.delay_ms));
    if (c.ctrl_break)
        reader.press(XK_Pause, true);
    else
        reader.send_close_request();
    // Promptly: no key is pressed, so no prompt can be waiting.
    EXPECT_EQ(reader.wait_exit(std::chrono::seconds(3)), 0) << reader.log();
    EXPECT_EQ(reader.log().find("Sanitizer"), std::string::npos) << reader.log();
}

INSTANTIATE_TEST_SUITE_P(Moments, ClosingAtAnyMoment, ::testing::ValuesIn(close_moments()), [](const auto& info) {
    const CloseAt& c = info.param;
    return std::to_string(info.index) + "_" + moment_name(c.moment) + (c.ctrl_break ? "_CtrlBreak_" : "_Close_")
           + std::to_string(c.delay_ms) + "ms";
});

} // namespace
