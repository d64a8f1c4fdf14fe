// The beep as it leaves the program: OpenAL Soft's wave writer records the
// device's output to a file, which the test reads back.
#include "tests/e2e/harness.h"
#include "tests/common/temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

using namespace e2e;

namespace {

struct Recording {
    int rate = 0;
    std::vector<float> left; // the first channel
};

// Reads a RIFF WAVE file of 16-bit integer or 32-bit float samples.
Recording read_wave(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Recording r;
    auto u16 = [&](size_t at) {
        uint16_t v;
        std::memcpy(&v, &bytes[at], 2);
        return v;
    };
    auto u32 = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, &bytes[at], 4);
        return v;
    };
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0)
        return r;
    int format = 0, channels = 0, bits = 0;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t size = u32(at + 4);
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0) {
            format = u16(at + 8);
            channels = u16(at + 10);
            r.rate = int(u32(at + 12));
            bits = u16(at + 22);
            if (format == 0xFFFE) // extensible: the sub-format's first word
                format = u16(at + 32);
        } else if (std::memcmp(&bytes[at], "data", 4) == 0 && channels > 0) {
            const size_t frame = size_t(channels) * size_t(bits / 8);
            const size_t end = std::min(bytes.size(), at + 8 + size_t(size));
            for (size_t p = at + 8; p + frame <= end; p += frame) {
                if (format == 3 && bits == 32) {
                    float v;
                    std::memcpy(&v, &bytes[p], 4);
                    r.left.push_back(v);
                } else if (format == 1 && bits == 16) {
                    r.left.push_back(float(int16_t(u16(p))) / 32768.0f);
                }
            }
        }
        at += 8 + size + (size & 1);
    }
    return r;
}

TEST(Beep, EndOfNameEntrySoundsA784HzToneOfAFifthOfASecond)
{
    Xvfb x;
    const test_folder::TempFolder temp("chess-wave-");
    const std::string folder = temp.path().string();
    const std::string wave = folder + "/beep.wav";
    const std::string conf = folder + "/alsoft.conf";
    std::ofstream(conf) << "[wave]\nfile = " << wave << "\n";
    {
        Reader reader(x, { .environment = { { "ALSOFT_DRIVERS", "wave" }, { "ALSOFT_CONF", conf } }, .files = {} });
        Screenshot shot;
        ASSERT_TRUE(reader.reach_name_prompt(shot)) << reader.log();
        bool ok;
        reader.type("\x1b"); // Esc: the entry ends with the beep, then the replay starts
        reader.wait_for([](const Screenshot& s) { return s.text(1, 43, 3, kReaderPalette[0]) == " 1 "; }, ok);
        ASSERT_TRUE(ok) << reader.log();
        // The first picture comes after the beep's pause, when the tone is
        // over; closing ends the recording.
        reader.send_close_request();
        EXPECT_EQ(reader.wait_exit(), 0) << reader.log();
    }
    const Recording r = read_wave(wave);
    ASSERT_GT(r.rate, 0) << "no recording in " << wave << " (" << std::filesystem::exists(wave) << ")";

    // The tone: the samples between the first and the last loud one.
    size_t first = r.left.size(), last = 0;
    for (size_t i = 0; i < r.left.size(); ++i)
        if (std::fabs(r.left[i]) > 0.05f) {
            first = std::min(first, i);
            last = i;
        }
    ASSERT_LT(first, last) << "the recording is silent";
    const double seconds = double(last - first + 1) / r.rate;
    int crossings = 0;
    for (size_t i = first + 1; i <= last; ++i)
        if ((r.left[i - 1] < 0) != (r.left[i] < 0))
            ++crossings;
    const double hz = crossings / 2.0 / seconds;
    EXPECT_NEAR(seconds, 0.2, 0.01);
    EXPECT_NEAR(hz, 783.99, 8.0);
}

} // namespace
