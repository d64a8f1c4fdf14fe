// The system clock and the start-up wait for the next second.
#include "screen/core/clock.h"

#include <chrono>

namespace screen {

namespace {

// Reads wall time from the system clock and pauses on a condition variable, so a wait ends early
// once the caller's stop condition holds. The start-up wait sleeps through the same interface.
class SystemClock final : public Clock {
public:
    int64_t wall_nanoseconds() override
    {
        const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
        return std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
    }
    void pause(double seconds, std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
               const std::function<bool()>& stop) override
    {
        cv.wait_for(lock, std::chrono::duration<double>(seconds), stop);
    }
};

} // namespace

Clock& system_clock()
{
    static SystemClock clock;
    return clock;
}

void wait_for_next_second(Clock& clock)
{
    constexpr int64_t kSecond = 1'000'000'000;
    const int64_t now = clock.wall_nanoseconds();
    // Adding a second keeps the remainder non-negative for times before the epoch: -0.3 s becomes
    // 0.7 s into the second, leaving 0.3 s to wait.
    const int64_t into_second = ((now % kSecond) + kSecond) % kSecond;
    std::mutex mutex;
    std::condition_variable cv;
    std::unique_lock lock(mutex);
    clock.pause(double(kSecond - into_second) / double(kSecond), lock, cv, [] { return false; });
}

} // namespace screen
