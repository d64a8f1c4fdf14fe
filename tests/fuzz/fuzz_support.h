// What the fuzz targets share: a fresh runtime per input with a host that
// records error boxes, checks that stop the run with a message (libFuzzer
// keeps the input), the page invariant, and an entry that stands in for the
// reader's error report.
#pragma once

#include "screen/core/runtime.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// A broken rule is a finding: say which, then abort so libFuzzer saves the input.
[[noreturn]] inline void fail(const std::string& what, std::source_location where = std::source_location::current())
{
    std::fprintf(stderr, "\n*** fuzz check failed at %s:%u: %s\n", where.file_name(), unsigned(where.line()),
                 what.c_str());
    std::abort();
}

// The message is built only when the check fails: building it for every
// check would cost more than the code under test.
#define FUZZ_REQUIRE(ok, ...)                                                                                          \
    do {                                                                                                               \
        if (!(ok))                                                                                                     \
            ::fuzz::fail(__VA_ARGS__);                                                                                 \
    } while (0)

inline bool one_of(int code, std::initializer_list<int> allowed)
{
    for (int a : allowed)
        if (code == a)
            return true;
    return false;
}

// The bits of all pixels of a row ORed together. Left out of the sanitizers'
// and the coverage's instrumentation: it reads only the page, and as plain
// code it is the fastest way to check the whole page after every input.
#if defined(__clang__)
__attribute__((disable_sanitizer_instrumentation))
#endif
inline uint8_t
all_bits(const uint8_t* row, int width)
{
    // 32 pixels at a time; the width is a multiple of 32.
    using Lanes = uint64_t __attribute__((vector_size(32)));
    Lanes lanes {};
    for (int x = 0; x < width; x += 32) {
        Lanes some;
        __builtin_memcpy(&some, row + x, 32);
        lanes |= some;
    }
    uint64_t all = lanes[0] | lanes[1] | lanes[2] | lanes[3];
    all |= all >> 32;
    all |= all >> 16;
    all |= all >> 8;
    return uint8_t(all);
}

// Whether `count` bytes (a multiple of 32) are the same, left out of the
// instrumentation like all_bits: page rows are compared after every step.
#if defined(__clang__)
__attribute__((disable_sanitizer_instrumentation))
#endif
inline bool
same_bytes(const uint8_t* a, const uint8_t* b, int count)
{
    using Lanes = uint64_t __attribute__((vector_size(32)));
    Lanes differ {};
    for (int i = 0; i < count; i += 32) {
        Lanes x, y;
        __builtin_memcpy(&x, a + i, 32);
        __builtin_memcpy(&y, b + i, 32);
        differ |= x ^ y;
    }
    return (differ[0] | differ[1] | differ[2] | differ[3]) == 0;
}

// The 640x480 page holds colour indices 0 to 15 only, and the palette 6-bit
// components.
inline void require_sound_page(screen::Runtime& rt)
{
    FUZZ_REQUIRE(rt.display.page().width() == 640 && rt.display.page().height() == 480,
                 "page is " + std::to_string(rt.display.page().width()) + "x"
                     + std::to_string(rt.display.page().height()));
    for (int y = 0; y < rt.display.page().height(); ++y) {
        const uint8_t* row = rt.display.page().row(y);
        if (all_bits(row, rt.display.page().width()) & 0xF0)
            for (int x = 0; x < rt.display.page().width(); ++x)
                FUZZ_REQUIRE(row[x] <= 15, "pixel (" + std::to_string(x) + "," + std::to_string(y) + ") holds "
                                               + std::to_string(row[x]));
    }
    for (const screen::Rgb6& c : rt.display.palette())
        FUZZ_REQUIRE(c.r <= 63 && c.g <= 63 && c.b <= 63, "palette component above 63");
}

inline void require_cursor_on_grid(screen::Runtime& rt)
{
    FUZZ_REQUIRE(rt.cursor.row >= 1 && rt.cursor.row <= rt.display.page().text_rows() && rt.cursor.column >= 1
                     && rt.cursor.column <= screen::kTextColumns,
                 "cursor at row " + std::to_string(rt.cursor.row) + ", column " + std::to_string(rt.cursor.column));
    FUZZ_REQUIRE(!rt.cursor.column80_hold || rt.cursor.column == screen::kTextColumns,
                 "column-80 hold away from column 80");
}

// Stands in for the reader's entry when the runtime delivers an error to the
// armed report: it keeps the number and ends the program, as the report does.
inline int reported = 0;
inline void record_report()
{
    reported = screen::reported_error();
    throw screen::ProgramEnd { 0 };
}

inline screen::Program report_recorder() { return screen::Program { record_report, {} }; }

// A clock whose pauses end at once, so timed pauses cost no fuzzing time.
struct InstantClock final : screen::Clock {
    int64_t wall_nanoseconds() override { return 0; }
    void pause(double, std::unique_lock<std::mutex>&, std::condition_variable&, const std::function<bool()>&) override
    {
    }
};

// No window and no sound: error boxes are recorded and answered.
struct RecordingHost : screen::Host {
    InstantClock instant;
    screen::Clock& clock() override { return instant; }
    std::vector<int> boxes;
    int critical_boxes = 0;
    screen::BoxAnswer answer = screen::BoxAnswer::No;
    screen::BoxAnswer error_box(int code, int, std::string_view) override
    {
        boxes.push_back(code);
        return answer;
    }
    void critical_box(std::string_view) override { ++critical_boxes; }
};

// A runtime as good as new for each input, current on this thread, without
// timed pauses. One runtime per target is reset rather than rebuilt: the
// allocation of a fresh page costs more than most inputs.
struct Session {
    explicit Session(screen::Program program = {}) : rt(program, host) {}
    RecordingHost host;
    screen::Runtime rt;

    // The target's one session, reset for the next input.
    static Session& fresh(screen::Program program = {})
    {
        static Session session(program);
        session.host.boxes.clear();
        session.host.critical_boxes = 0;
        session.host.answer = screen::BoxAnswer::No;
        session.rt.reset();
        session.rt.bind_to_this_thread();
        return session;
    }
};

} // namespace fuzz
