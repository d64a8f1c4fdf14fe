// The display: the page and palette under their lock, and the change count
// that tells the host a new frame is due.
#include "screen/core/display.h"

#include "screen/core/runtime.h"

namespace screen {

DisplayState::DisplayState(Host& host) : host_(host), palette_(kDefaultPalette)
{
    page_.set_size(400); // the start-up 80x25 text page
}

DisplayState::Edit::Edit(DisplayState& display) : display_(display), lock_(display.mutex_) {}

void DisplayState::Edit::release()
{
    if (!lock_.owns_lock())
        return;
    lock_.unlock();
    if (changed_)
        display_.changed();
    changed_ = false;
}

void DisplayState::Edit::resume()
{
    if (!lock_.owns_lock())
        lock_.lock();
}

void DisplayState::changed()
{
    version_.fetch_add(1);
    if (!change_signalled_.exchange(true))
        host_.page_changed();
}

void DisplayState::copy_out(PageCopy& copy) const
{
    // Copy out quickly: the reader's drawing waits for this lock.
    std::lock_guard lock(mutex_);
    copy.palette = palette_;
    copy.height = page_.height();
    page_.copy_to(copy.indices);
}

void DisplayState::reset()
{
    {
        std::lock_guard lock(mutex_);
        page_.set_size(400);
        palette_ = kDefaultPalette;
    }
    version_.store(0);
    change_signalled_.store(false);
}

} // namespace screen
