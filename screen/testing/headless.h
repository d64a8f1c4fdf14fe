// Headless host: runs a program on a fresh runtime with a scripted keyboard,
// a recorded sound and a scripted error box, and no window. Tests use it to
// drive the reader and to read the page back at each key wait.
#pragma once

#include "screen/core/runtime.h"

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace screen {

// A clock that notes every pause asked of it, in order, with its length, and
// returns at once; its wall time moves on by each pause.
class RecordedClock final : public Clock {
public:
    explicit RecordedClock(int64_t wall_nanoseconds = 0) : now_(wall_nanoseconds) {}
    // Called with each pause's length as it is asked for.
    std::function<void(double seconds)> on_pause;
    std::vector<double> pauses() const;

    int64_t wall_nanoseconds() override;
    void pause(double seconds, std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
               const std::function<bool()>& stop) override;

private:
    mutable std::mutex mutex_;
    int64_t now_;
    std::vector<double> pauses_;
};

class Headless : public Host {
public:
    explicit Headless(Program program = {});
    ~Headless() override; // closes a program still running and joins it

    // The runtime itself, for tests that play the reader's side.
    Runtime& runtime() { return *runtime_; }

    // Makes this runtime current on the calling thread, so that a test can
    // call the operations of screen.h (and reader routines) directly.
    void bind_to_this_thread();

    // Starts the program's entry on a reader thread of its own.
    void start();
    // Waits until the reader blocks waiting for a key, or the program has
    // ended. True when it is waiting; false when it ended (or timed out).
    bool wait_for_key_wait(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Each byte is one key press giving that character.
    void press(std::string_view keys);
    void press_code(uint8_t code);
    void press_without_character(); // arrows, function keys: character 0
    void press_modifier();          // Shift alone: no character
    void press_pause();
    void close(); // window closed / Ctrl+Break
    // Waits for the program to end and returns its exit code (-1 on timeout).
    int wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(20));

    // Error boxes shown, and how to answer them (default: No).
    struct Box {
        int code;
        int line;
        std::string text;
        std::string page_row_24; // text row 24 when the box came up
    };
    std::vector<Box> boxes;
    std::deque<BoxAnswer> box_answers;
    std::vector<std::string> critical_boxes;

    struct Tone {
        double hz;
        double seconds;
    };
    std::vector<Tone> tones;

    // Tones and timed pauses in the order they were asked for.
    struct Timed {
        enum class Kind { Tone, Pause } kind;
        double hz; // 0 for a pause
        double seconds;
        bool operator==(const Timed&) const = default;
    };
    std::vector<Timed> timeline() const;
    static Timed tone_of(double hz, double seconds) { return { Timed::Kind::Tone, hz, seconds }; }
    static Timed pause_of(double seconds) { return { Timed::Kind::Pause, 0, seconds }; }

    // The runtime's state as the host sees it.
    bool finished() const;
    bool waiting_for_key() const;
    size_t buffered_keys() const;
    Palette palette();
    // The pending error (0 when none), and clearing it as a stop point would.
    int pending_error() const;
    void clear_pending_error();

    // The page as the reader left it.
    int pixel(int x, int y);
    // Text read back from the pixels by matching each cell against the font
    // ('?' for a cell that matches no glyph); `count` cells from (row, col).
    std::string text(int row, int column, int count);
    std::string row_text(int row) { return text(row, 1, 80); }
    // The colour of the glyph pixels of a cell (-1 when the cell is blank).
    int text_colour_at(int row, int column);

    // Host interface.
    BoxAnswer error_box(int code, int line, std::string_view text) override;
    void critical_box(std::string_view message) override;
    void tone(double hz, double seconds) override;
    void key_wait_changed(bool waiting) override;
    Clock& clock() override { return clock_; }

private:
    RecordedClock clock_;
    std::vector<Timed> timeline_;
    std::unique_ptr<Runtime> runtime_;
    std::thread reader_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool waiting_ = false;
    bool ended_ = false;
};

// Reads `count` cells of text from a page (see Headless::text).
std::string read_page_text(const Page& page, int row, int column, int count);

} // namespace screen
