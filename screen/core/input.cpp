// The input: keys and events from the host, and the reader's waits on them.
#include "screen/core/input.h"

#include "screen/core/runtime.h"

namespace screen {

Input::Input(Host& host, Attention& attention) : host_(host), attention_(attention) {}

// --- Host side ------------------------------------------------------------------

void Input::key_char(uint8_t c) { record_press(&c); }

void Input::key_press_only() { record_press(nullptr); }

void Input::record_press(const uint8_t* c)
{
    {
        std::lock_guard lock(mutex_);
        // Under the same lock as the reader's own set_waiting(true): a host
        // never sees "waiting" for a wait that this key is about to end.
        set_waiting(false);
        if (paused_) {
            // The key that ends a pause is seen by no wait and no key read:
            // it is neither buffered nor counted as a press.
            paused_ = false;
            update_attention();
        } else {
            ++press_count_;
            if (c && keys_.size() < kKeyBufferSize)
                keys_.push_back(*c);
        }
    }
    cv_.notify_all();
}

void Input::pause_key()
{
    {
        std::lock_guard lock(mutex_);
        paused_ = true;
        update_attention();
    }
    cv_.notify_all();
}

void Input::request_close()
{
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        update_attention();
    }
    cv_.notify_all();
}

// --- Reader side ------------------------------------------------------------------

void Input::wait_until(std::unique_lock<std::mutex>& lock, const std::function<bool()>& ready)
{
    while (!closing_ && !ready()) {
        set_waiting(true);
        cv_.wait(lock);
    }
    set_waiting(false);
    if (closing_)
        throw ProgramEnd { 0 };
}

uint8_t Input::take_key()
{
    std::unique_lock lock(mutex_);
    wait_until(lock, [&] { return !keys_.empty(); });
    const uint8_t c = keys_.front();
    keys_.pop_front();
    return c;
}

void Input::wait_for_press()
{
    std::unique_lock lock(mutex_);
    const uint64_t start = press_count_;
    wait_until(lock, [&] { return press_count_ != start; });
}

void Input::wait_for_new_press()
{
    std::unique_lock lock(mutex_);
    keys_.clear();
    const uint64_t start = press_count_;
    wait_until(lock, [&] { return press_count_ != start; });
}

void Input::hold_or_end()
{
    std::unique_lock lock(mutex_);
    if (paused_)
        wait_until(lock, [&] { return !paused_; });
    if (closing_)
        throw ProgramEnd { 0 };
}

void Input::pause_for(Clock& clock, double seconds)
{
    std::unique_lock lock(mutex_);
    if (seconds > 0)
        clock.pause(seconds, lock, cv_, [&] { return closing_; });
    if (closing_)
        throw ProgramEnd { 0 };
}

size_t Input::buffered_keys() const
{
    std::lock_guard lock(mutex_);
    return keys_.size();
}

void Input::set_waiting(bool waiting)
{
    waiting_for_key_.store(waiting);
    host_.key_wait_changed(waiting);
}

void Input::reset()
{
    std::lock_guard lock(mutex_);
    keys_.clear();
    press_count_ = 0;
    closing_ = false;
    paused_ = false;
    update_attention();
    waiting_for_key_.store(false);
}

} // namespace screen
