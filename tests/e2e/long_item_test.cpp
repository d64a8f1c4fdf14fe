// One very long score line: the program still answers a close or Ctrl+Break
// while it reads and lists it.
#include "tests/e2e/harness.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace e2e;

namespace {

// A folder of its own holding LONGLINE.txt: one line of 20 MB, no line end.
class LongLine {
public:
    LongLine()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "long_item_XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            folder_ = pattern;
        std::ofstream out(path(), std::ios::binary);
        const std::string block(1 << 20, 'A');
        for (int i = 0; i < 20; ++i)
            out << block;
    }
    ~LongLine() { std::filesystem::remove_all(folder_); }
    std::string path() const { return folder_ + "/LONGLINE.txt"; }

private:
    std::string folder_;
};

struct StopCase {
    const char* name;
    void (*stop)(Reader&);
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class StoppingALongLine : public ::testing::TestWithParam<StopCase> {
protected:
    Xvfb x;
    LongLine line;
};

TEST_P(StoppingALongLine, EndsTheProgramWithCode0)
{
    Reader reader(x, { .environment = {}, .files = { line.path() } });
    Screenshot shot;
    ASSERT_TRUE(reader.reach_name_prompt(shot)) << reader.log();
    reader.type("longline"); // the eighth character ends the entry
    GetParam().stop(reader);
    EXPECT_EQ(reader.wait_exit(), 0) << reader.log();
}

INSTANTIATE_TEST_SUITE_P(Requests, StoppingALongLine,
                         ::testing::Values(StopCase { "CloseButton", [](Reader& r) { r.send_close_request(); } },
                                           StopCase { "CtrlBreak", [](Reader& r) { r.press(XK_Pause, true); } }),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
