// The headless host: a scripted keyboard, a recorded sound and a scripted
// error box, for driving a program in tests.
#include "screen/testing/headless.h"

namespace screen {

// Returns a copy made under the lock, so a test can go through it while the program adds further
// pauses.
std::vector<double> RecordedClock::pauses() const
{
    std::lock_guard lock(mutex_);
    return pauses_;
}

int64_t RecordedClock::wall_nanoseconds()
{
    std::lock_guard lock(mutex_);
    return now_;
}

// Returns without waiting: the lock, the condition variable and the predicate are ignored, and
// only the recorded time moves on. A program full of pauses therefore runs at full speed in a
// test.
void RecordedClock::pause(double seconds, std::unique_lock<std::mutex>&, std::condition_variable&,
                          const std::function<bool()>&)
{
    {
        // The lock ends with this block, before on_pause runs, so the callback may itself call
        // pauses() or wall_nanoseconds().
        std::lock_guard lock(mutex_);
        pauses_.push_back(seconds);
        // Adding 0.5 rounds to the nearest nanosecond where the conversion alone would cut off:
        // 0.25 s adds 250000000.
        now_ += int64_t(seconds * 1e9 + 0.5);
    }
    if (on_pause)
        on_pause(seconds);
}

Headless::Headless(Program program) : runtime_(std::make_unique<Runtime>(program, *this))
{
    // Puts pauses on the same timeline as the tones, in the order they happen. The callback keeps
    // this object's address, so the object must stay where it was built.
    clock_.on_pause = [this](double seconds) {
        std::lock_guard lock(mutex_);
        timeline_.push_back(pause_of(seconds));
    };
}

std::vector<Headless::Timed> Headless::timeline() const
{
    std::lock_guard lock(mutex_);
    return timeline_;
}

Headless::~Headless()
{
    if (reader_.joinable()) {
        // The close request comes first, since a program waiting for a key would otherwise keep
        // join() waiting. Destroying a thread that is still joinable would end the process.
        HostSide(*runtime_).request_close();
        reader_.join();
    }
}

void Headless::bind_to_this_thread() { runtime_->bind_to_this_thread(); }

// Runs the program on its own thread. Call it once: assigning over a thread that is still joinable
// ends the process.
void Headless::start()
{
    reader_ = std::thread([this] {
        runtime_->run_entry();
        {
            // Set under the mutex so that a waiter cannot miss the change between testing its
            // condition and going to sleep.
            std::lock_guard lock(mutex_);
            ended_ = true;
        }
        cv_.notify_all();
    });
}

// False means either that the time ran out or that the program ended.
bool Headless::wait_for_key_wait(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, timeout, [&] { return waiting_ || ended_; });
    return waiting_ && !ended_;
}

void Headless::press(std::string_view keys)
{
    for (char c : keys)
        press_code(uint8_t(c));
}

void Headless::press_code(uint8_t code)
{
    {
        std::lock_guard lock(mutex_);
        // Cleared before the key is delivered, so the next wait_for_key_wait() does not answer for
        // the old wait. Clearing it afterwards could wipe out a new wait the reader has already
        // reported.
        waiting_ = false;
    }
    HostSide(*runtime_).key_char(code);
}

void Headless::press_without_character() { press_code(0); }

void Headless::press_modifier()
{
    {
        std::lock_guard lock(mutex_);
        waiting_ = false;
    }
    HostSide(*runtime_).key_press_only();
}

void Headless::press_pause() { HostSide(*runtime_).pause_key(); }

void Headless::close()
{
    {
        std::lock_guard lock(mutex_);
        waiting_ = false;
    }
    HostSide(*runtime_).request_close();
}

// Gives -1 if the program has not ended in time, and leaves its thread running. Otherwise the
// thread is joined before the exit code is read.
int Headless::wait_exit(std::chrono::milliseconds timeout)
{
    {
        std::unique_lock lock(mutex_);
        if (!cv_.wait_for(lock, timeout, [&] { return ended_; }))
            return -1;
    }
    if (reader_.joinable())
        reader_.join();
    return HostSide(*runtime_).exit_code();
}

int Headless::pixel(int x, int y)
{
    return HostSide(*runtime_).inspect([&](const Page& page, const Palette&) {
        if (x < 0 || y < 0 || x >= page.width() || y >= page.height())
            return -1;
        return int(page.get(x, y));
    });
}

std::string Headless::text(int row, int column, int count)
{
    return HostSide(*runtime_).inspect(
        [&](const Page& page, const Palette&) { return read_page_text(page, row, column, count); });
}

// Takes the first pixel that is not 0, row by row from the top left of the cell, and gives -1 for
// a blank one. With 8x16 cells, row 2, column 3 starts at pixel (16, 16).
int Headless::text_colour_at(int row, int column)
{
    return HostSide(*runtime_).inspect([&](const Page& page, const Palette&) {
        const int x0 = (column - 1) * kCellWidth;
        const int y0 = (row - 1) * kCellHeight;
        for (int y = y0; y < y0 + kCellHeight; ++y)
            for (int x = x0; x < x0 + kCellWidth; ++x)
                if (page.get(x, y) != 0)
                    return int(page.get(x, y));
        return -1;
    });
}

Palette Headless::palette()
{
    return HostSide(*runtime_).inspect([](const Page&, const Palette& palette) { return palette; });
}

bool Headless::finished() const { return HostSide(*runtime_).finished(); }

bool Headless::waiting_for_key() const { return HostSide(*runtime_).waiting_for_key(); }

size_t Headless::buffered_keys() const { return runtime_->input.buffered_keys(); }

int Headless::pending_error() const { return runtime_->errors.pending(); }

void Headless::clear_pending_error() { runtime_->errors.take(); }

// Records the error with the text of row 24, left empty on a page with fewer rows, then uses up
// the next scripted answer. With none left the answer is No.
BoxAnswer Headless::error_box(int code, int line, std::string_view text)
{
    std::string row24;
    // On the reader's thread, the only one that changes the page.
    if (runtime_->display.page().text_rows() >= 24)
        row24 = read_page_text(runtime_->display.page(), 24, 1, 80);
    std::lock_guard lock(mutex_);
    boxes.push_back({ code, line, std::string(text), row24 });
    if (box_answers.empty())
        return BoxAnswer::No;
    BoxAnswer answer = box_answers.front();
    box_answers.pop_front();
    return answer;
}

void Headless::critical_box(std::string_view message)
{
    std::lock_guard lock(mutex_);
    critical_boxes.emplace_back(message);
}

void Headless::tone(double hz, double seconds)
{
    std::lock_guard lock(mutex_);
    tones.push_back({ hz, seconds });
    timeline_.push_back(tone_of(hz, seconds));
}

void Headless::key_wait_changed(bool waiting)
{
    {
        std::lock_guard lock(mutex_);
        waiting_ = waiting;
    }
    cv_.notify_all();
}

} // namespace screen
