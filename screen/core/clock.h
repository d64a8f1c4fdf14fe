// The clock that the runtime's timed pauses and the start-up wait stand on.
// The desktop program uses the system clock; tests put a recorded clock in
// its place, which notes every pause and returns at once.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace screen {

class Clock {
public:
    virtual ~Clock() = default;
    // Wall-clock time in nanoseconds since the epoch.
    virtual int64_t wall_nanoseconds() = 0;
    // Pauses for `seconds`, or less once `stop` holds. `lock` holds the
    // mutex of `cv`, which is notified whenever `stop` may have changed.
    virtual void pause(double seconds, std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                       const std::function<bool()>& stop)
        = 0;
};

// The real clock.
Clock& system_clock();

// Waits, one second at most, until the wall clock's second changes.
void wait_for_next_second(Clock& clock);

} // namespace screen
