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
inline void require(bool ok, const std::string& what,
                    std::source_location where = std::source_location::current())
{
    if (ok)
        return;
    std::fprintf(stderr, "\n*** fuzz check failed at %s:%u: %s\n", where.file_name(),
                 unsigned(where.line()), what.c_str());
    std::abort();
}

inline bool one_of(int code, std::initializer_list<int> allowed)
{
    for (int a : allowed)
        if (code == a)
            return true;
    return false;
}

// The 640x480 page holds colour indices 0 to 15 only, and the palette 6-bit
// components.
inline void require_sound_page(screen::Runtime& rt)
{
    std::lock_guard lock(rt.page_mutex);
    require(rt.page.width() == 640 && rt.page.height() == 480,
            "page is " + std::to_string(rt.page.width()) + "x" + std::to_string(rt.page.height()));
    for (int y = 0; y < rt.page.height(); ++y) {
        const uint8_t* row = rt.page.row(y);
        uint64_t high_bits = 0; // eight pixels at a time
        for (int x = 0; x < rt.page.width(); x += 8) {
            uint64_t eight;
            std::memcpy(&eight, row + x, 8);
            high_bits |= eight & 0xF0F0F0F0F0F0F0F0u;
        }
        if (high_bits)
            for (int x = 0; x < rt.page.width(); ++x)
                require(row[x] <= 15, "pixel (" + std::to_string(x) + "," + std::to_string(y) + ") holds "
                                          + std::to_string(row[x]));
    }
    for (const screen::Rgb6& c : rt.palette)
        require(c.r <= 63 && c.g <= 63 && c.b <= 63, "palette component above 63");
}

inline void require_cursor_on_grid(screen::Runtime& rt)
{
    require(rt.cursor_row >= 1 && rt.cursor_row <= rt.page.text_rows() && rt.cursor_col >= 1
                && rt.cursor_col <= screen::kTextColumns,
            "cursor at row " + std::to_string(rt.cursor_row) + ", column " + std::to_string(rt.cursor_col));
    require(!rt.column80_hold || rt.cursor_col == screen::kTextColumns, "column-80 hold away from column 80");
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

// No window and no sound: error boxes are recorded and answered.
struct RecordingHost : screen::Host {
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

// A fresh runtime, current on this thread, without timed pauses.
struct Session {
    explicit Session(screen::Program program = {}) : rt(program, host)
    {
        rt.pause_scale = 0;
        rt.make_current();
    }
    RecordingHost host;
    screen::Runtime rt;
};

} // namespace fuzz
