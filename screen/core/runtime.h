// The screen runtime's state: one object per program run. The reader reaches
// it only through screen.h; the window, the audio device, the start-up code
// and the tests use this header.
//
// Threads: the reader's thread runs the entry and draws into the page; the
// host (window or test) feeds keys and events from another thread and reads
// the page to build frames. `page_mutex` guards the page and palette;
// `state_mutex` guards the key buffer and the event flags.
#pragma once

#include "screen/core/clock.h"
#include "screen/screen.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace screen {

struct Rgb6 {
    uint8_t r, g, b; // 0..63
};

// 6-bit component shown on the 0..255 scale.
constexpr uint8_t shown_component(uint8_t v) { return uint8_t(v * 4 + v / 16); }

extern const std::array<Rgb6, 16> kDefaultPalette;

constexpr int kPageWidth = 640;
constexpr int kMaxPageHeight = 480;
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
constexpr int kTextColumns = 80;
constexpr int kKeyBufferSize = 15;

// The page: colour indices, one byte per pixel. The rows above the bottom
// text row form a ring so that a scroll costs one text row, not the page.
class Page {
public:
    Page();
    void set_size(int height);    // 400 (start-up text page) or 480
    int width() const { return kPageWidth; }
    int height() const { return height_; }
    int text_rows() const { return height_ / kCellHeight; }
    uint8_t* row(int y) { return &pixels_[physical_row(y) * kPageWidth]; }
    const uint8_t* row(int y) const { return &pixels_[physical_row(y) * kPageWidth]; }
    uint8_t get(int x, int y) const { return row(y)[x]; }
    void set(int x, int y, uint8_t c) { row(y)[x] = c; }
    void fill(uint8_t c);
    // Moves text rows 2..(rows-1) up by one text row and clears the last of
    // them; the bottom text row stays.
    void scroll_up();
    // The same as `count` scrolls one after the other.
    void scroll_up(int64_t count);
    // Copies the visible page (height() rows) into `out`, row by row.
    void copy_to(std::vector<uint8_t>& out) const;

private:
    int physical_row(int y) const
    {
        if (y >= ring_rows_)
            return y;
        int p = y + ring_start_;
        return p >= ring_rows_ ? p - ring_rows_ : p;
    }
    int height_ = 400;
    int ring_rows_ = 400 - kCellHeight; // pixel rows above the bottom text row
    int ring_start_ = 0;
    std::vector<uint8_t> pixels_;
};

// What the host answers to the runtime's error box.
enum class BoxAnswer { Yes, No, Closed };

// The host side of the runtime: a window or a test stands behind it.
struct Host {
    virtual ~Host() = default;
    // The page or palette changed; called on the reader's thread, at most
    // once until the host calls Runtime::take_change().
    virtual void page_changed() {}
    // Starts a tone and returns at once.
    virtual void tone(double hz, double seconds) { (void)hz; (void)seconds; }
    // Shows the error box; blocks until answered or until the program closes.
    virtual BoxAnswer error_box(int code, int line, std::string_view text) = 0;
    // Shows the critical-error box; blocks until acknowledged or closed.
    virtual void critical_box(std::string_view message) = 0;
    // The reader now waits for a key (true) or has stopped waiting (false).
    virtual void key_wait_changed(bool waiting) { (void)waiting; }
    // The clock of the timed pauses (the beep's, control byte 7's).
    virtual Clock& clock() { return system_clock(); }
};

// Thrown on the reader's thread to end the program; caught only by
// Runtime::run_entry. Never used for anything else.
struct ProgramEnd {
    int exit_code;
};

class Runtime {
public:
    Runtime(Program program, Host& host);
    ~Runtime();
    // Back to the state of a new runtime, keeping program, host and memory;
    // fuzzing reuses one runtime this way. Only while no entry is running.
    void reset();

    // Runs the entry on the calling thread (the reader's thread) with this
    // runtime current; returns the exit code once the program has ended.
    int run_entry();

    // --- Host side: called from the window's or the test's thread. ----------
    void key_char(uint8_t c);     // a key with a character (0 for none)
    void key_press_only();        // a key press that gives no character (Shift...)
    void pause_key();             // Pause: hold the reader at its next stop point
    void request_close();         // window closed or Ctrl+Break
    bool finished() const { return finished_.load(); }
    int exit_code() const { return exit_code_.load(); }
    bool waiting_for_key() const { return waiting_for_key_.load(); }

    // Frames: the host locks page_mutex while it reads page and palette.
    std::mutex page_mutex;
    Page page;
    std::array<Rgb6, 16> palette;
    uint64_t version() const { return version_.load(); }
    // Called by the host before it reads a frame; re-arms page_changed().
    void take_change() { change_signalled_.store(false); }

    // Scales every timed pause (beep, control byte 7); 0 leaves them out.
    // Tests that want to see the pauses give the host a recorded clock instead.
    double pause_scale = 1.0;

    // --- Reader side (used by the operations in screen.h). -------------------
    static Runtime& current()
    {
        if (!t_current_)
            no_current_runtime();
        return *t_current_;
    }
    // Makes this runtime current on the calling thread (run_entry does this
    // on the reader's thread; tests call it to use operations directly).
    void make_current();
    void touched();  // the page or palette changed
    Host& host() { return host_; }
    const Program& program() const { return program_; }

    // Text grid state.
    int cursor_row = 1;
    int cursor_col = 1;
    bool column80_hold = false;
    int text_colour = 7;

    // Errors and stop points.
    int pending_error = 0;
    bool armed = false;
    bool report_running = false;
    bool error_flag = false;
    int reported_error = 0;
    std::atomic<bool> attention { false };
    void handle_attention(int line);
    // For work that runs long inside one operation (a long text written or
    // read): holds while paused, ends the program when closing.
    void hold_or_end();

    // Keyboard (under state_mutex).
    std::mutex state_mutex;
    std::condition_variable state_cv;
    std::deque<uint8_t> keys;
    uint64_t press_count = 0;
    bool closing = false;
    bool paused = false;
    // Waits (under state_mutex) until `ready` holds or the program closes;
    // closing ends the program by throwing ProgramEnd.
    void wait_until(std::unique_lock<std::mutex>& lock, const std::function<bool()>& ready);
    // Pauses for `seconds` (times pause_scale) on the host's clock; ends
    // early when closing.
    void sleep_for(double seconds);
    void set_waiting(bool waiting);
    [[noreturn]] void end_now(int exit_code);

    // Files.
    struct OpenFile; // defined by the file operations
    std::map<int, std::shared_ptr<OpenFile>> files;
    // The file last looked up, so that reading item by item skips the map;
    // the file operations reset it whenever `files` changes.
    OpenFile* recent_file = nullptr;
    int recent_file_number = 0;

    // Embedded data read position.
    size_t data_position = 0;

private:
    static constinit thread_local Runtime* t_current_;
    [[noreturn]] static void no_current_runtime();
    void key_pressed(const uint8_t* c); // c is null for a press without a character
    Program program_;
    Host& host_;
    std::atomic<uint64_t> version_ { 0 };
    std::atomic<bool> change_signalled_ { false };
    std::atomic<bool> finished_ { false };
    std::atomic<int> exit_code_ { 0 };
    std::atomic<bool> waiting_for_key_ { false };
};

// The built-in 8x16 font: 16 rows per byte value, top row first, leftmost
// pixel in the top bit.
extern const uint8_t kFont8x16[256][16];

} // namespace screen
