// The display: the page and the palette that the reader draws and the host
// shows, with the lock that guards them and the count of changes.
//
// Only the reader's thread changes them, always inside an Edit, which holds
// the lock and tells the host when it ends. The reader reads them without
// the lock (no one else writes); the host copies them out with one call.
#pragma once

#include "screen/core/page.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace screen {

struct Host;

// What a frame is built from, copied out of the display under its lock.
struct PageCopy {
    std::vector<uint8_t> indices = std::vector<uint8_t>(size_t(kPageWidth) * kMaxPageHeight); // top row first
    int height = 0;
    Palette palette {};
};

class DisplayState {
public:
    explicit DisplayState(Host& host);

    // --- Reader side ----------------------------------------------------------
    const Page& page() const { return page_; }
    const Palette& palette() const { return palette_; }

    // A change of page or palette: holds the lock from its start to its end
    // (or to release()), then counts the change, if any, and tells the host.
    class Edit {
    public:
        explicit Edit(DisplayState& display);
        ~Edit() { release(); }
        Edit(const Edit&) = delete;
        Edit& operator=(const Edit&) = delete;

        // Asking for the page or palette counts as changing it.
        Page& page()
        {
            changed_ = true;
            return display_.page_;
        }
        Palette& palette()
        {
            changed_ = true;
            return display_.palette_;
        }
        // Shows what has changed so far and lets frames in: the lock stays
        // dropped until resume().
        void release();
        void resume();

    private:
        DisplayState& display_;
        std::unique_lock<std::mutex> lock_;
        bool changed_ = false;
    };
    Edit edit() { return Edit(*this); }

    // --- Host side ------------------------------------------------------------
    uint64_t version() const { return version_.load(); }
    // Called by the host before it copies a frame; re-arms Host::page_changed().
    void take_change() { change_signalled_.store(false); }
    // The visible page and the palette, copied under one lock.
    void copy_out(PageCopy& copy) const;
    // Runs `look` on the page and palette under the lock: for a host that
    // reads a few pixels, not a whole frame.
    template <typename Look> auto inspect(Look&& look) const
    {
        std::lock_guard lock(mutex_);
        return look(page_, palette_);
    }

    // Back to the start-up 80x25 text page in the default palette.
    void reset();

private:
    void changed();

    Host& host_;
    mutable std::mutex mutex_;
    Page page_;
    Palette palette_;
    std::atomic<uint64_t> version_ { 0 };
    std::atomic<bool> change_signalled_ { false };
};

} // namespace screen
