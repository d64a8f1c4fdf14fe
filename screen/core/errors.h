// The error state: the pending run-time error and the error report's flags.
// Used on the reader's thread only; the stop point learns of a pending error
// through the attention flag.
#pragma once

#include "screen/core/attention.h"

namespace screen {

class ErrorState {
public:
    explicit ErrorState(Attention& attention) : attention_(attention) {}

    int pending() const { return pending_; }
    // Makes `code` pending unless one is already: the first error of a step
    // is the one that counts.
    void raise(int code)
    {
        if (pending_)
            return;
        pending_ = code;
        attention_.set(Attention::ErrorPending, true);
    }
    // The pending error, which is cleared (0 when none was pending).
    int take()
    {
        const int code = pending_;
        pending_ = 0;
        attention_.set(Attention::ErrorPending, false);
        return code;
    }

    // The error report: armed once, then errors go to the entry again.
    void arm() { armed_ = true; }
    bool goes_to_report() const { return armed_ && !report_running_; }
    bool armed() const { return armed_; }
    void set_report_running() { report_running_ = true; }
    // Set while the entry is entered again for a report.
    bool entry_flag() const { return entry_flag_; }
    void set_entry_flag(bool on) { entry_flag_ = on; }
    int reported() const { return reported_; }
    void set_reported(int code) { reported_ = code; }

    void reset()
    {
        take();
        armed_ = report_running_ = entry_flag_ = false;
        reported_ = 0;
    }

private:
    Attention& attention_;
    int pending_ = 0;
    bool armed_ = false;
    bool report_running_ = false;
    bool entry_flag_ = false;
    int reported_ = 0;
};

} // namespace screen
