// The input: the key buffer, key presses, Pause and the close request, with
// the lock that guards them, and the only places where the reader waits.
//
// The host (window or test) calls the host side from its own thread; the
// reader's thread calls the rest. Every wait ends the program (ProgramEnd)
// once a close is requested.
#pragma once

#include "screen/core/attention.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

namespace screen {

struct Host;
class Clock;

constexpr int kKeyBufferSize = 15;

class Input {
public:
    Input(Host& host, Attention& attention);

    // --- Host side ------------------------------------------------------------
    void key_char(uint8_t c); // a key with a character (0 for none)
    void key_press_only();    // a key press that gives no character (Shift...)
    void pause_key();         // Pause: hold the reader at its next stop point
    void request_close();     // window closed or Ctrl+Break
    bool waiting_for_key() const { return waiting_for_key_.load(); }

    // --- Reader side ----------------------------------------------------------
    // Takes the oldest key, waiting as long as needed.
    uint8_t take_key();
    // Waits for a key press made after the call began; leaves the key buffered.
    void wait_for_press();
    // Discards every waiting key, then waits for a new key press.
    void wait_for_new_press();
    // Holds while paused; ends the program when closing.
    void hold_or_end();
    // Pauses for `seconds` on `clock`; ends the program when closing.
    void pause_for(Clock& clock, double seconds);
    // The reader no longer waits (its entry has ended).
    void stop_waiting() { set_waiting(false); }
    size_t buffered_keys() const;

    void reset();

private:
    void record_press(const uint8_t* c); // c is null for a press without a character
    // Waits (lock held) until `ready` holds or the program closes.
    void wait_until(std::unique_lock<std::mutex>& lock, const std::function<bool()>& ready);
    void set_waiting(bool waiting);
    void update_attention() { attention_.set(Attention::PausedOrClosing, paused_ || closing_); }

    Host& host_;
    Attention& attention_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<uint8_t> keys_;
    uint64_t press_count_ = 0;
    bool closing_ = false;
    bool paused_ = false;
    std::atomic<bool> waiting_for_key_ { false };
};

} // namespace screen
