// The one flag a stop point reads: set while an error is pending, the
// program is paused or it is being closed. The error state and the input
// each own their reason; either may set it from its own thread.
#pragma once

#include <atomic>

namespace screen {

class Attention {
public:
    enum Reason : unsigned {
        ErrorPending = 1,
        PausedOrClosing = 2,
    };
    void set(Reason reason, bool on)
    {
        if (on)
            bits_.fetch_or(reason);
        else
            bits_.fetch_and(~unsigned(reason));
    }
    bool any() const { return bits_.load(std::memory_order_relaxed) != 0; }
    // What the inline stop point reads.
    const std::atomic<unsigned>& flag() const { return bits_; }
    void reset() { bits_.store(0); }

private:
    std::atomic<unsigned> bits_ { 0 };
};

} // namespace screen
