// Exit codes of a start-up that cannot get its audio device, audio context
// or display mode.
#include "tests/e2e/harness.h"

#include <gtest/gtest.h>

using namespace e2e;

namespace {

struct StartFailure {
    const char* name;
    std::map<std::string, std::string> environment;
    int exit_code;
};

void PrintTo(const StartFailure& failure, std::ostream* out) { *out << failure.name; }

class FailedStart : public ::testing::TestWithParam<StartFailure> {
protected:
    Xvfb x;
};

// No key is sent and no window awaited: the start-up has to end by itself, and the log is printed
// when the code differs.
TEST_P(FailedStart, EndsWithItsExitCode)
{
    Reader reader(x, { .environment = GetParam().environment, .files = {} });
    EXPECT_EQ(reader.wait_exit(), GetParam().exit_code) << reader.log();
}

// ALSOFT_DRIVERS limits OpenAL Soft to the one backend named. LD_PRELOAD puts the shim's functions
// ahead of the libraries' own, and CHESS_E2E_FAIL tells its two cases apart. Both display failures
// share exit code 1.
INSTANTIATE_TEST_SUITE_P(
    Codes, FailedStart,
    ::testing::Values(
        StartFailure { "NoAudioDevice", { { "ALSOFT_DRIVERS", "oss" } }, 111 },
        StartFailure { "NoAudioContext", { { "LD_PRELOAD", FAIL_SHIM }, { "CHESS_E2E_FAIL", "context" } }, 222 },
        StartFailure { "NoDisplayMode", { { "LD_PRELOAD", FAIL_SHIM }, { "CHESS_E2E_FAIL", "display" } }, 1 },
        StartFailure { "NoDisplay", { { "DISPLAY", ":9999" } }, 1 }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
