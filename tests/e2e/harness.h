// End-to-end harness: a private Xvfb server, the real chess-reader started
// from a temporary copy of its folder, keys through XTEST, screenshots of its
// window through XGetImage, text read back from the pixels.
#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <string>
#include <vector>

struct _XDisplay; // Xlib's Display; Xlib's macros stay out of the tests

namespace e2e {

using namespace std::chrono_literals;
using XWindow = unsigned long;
using XKeySym = unsigned long;

// Generous waits: a loaded machine runs several servers at once.
constexpr auto kPatience = 20s;

// An Xvfb server on a free display number (1024x768 unless asked, depth 24).
class Xvfb {
public:
    explicit Xvfb(const std::string& size = "1024x768");
    ~Xvfb();
    const std::string& name() const { return name_; }
    _XDisplay* display() const { return display_; }
    // Ends the server, as a lost display: the test's own connection is
    // closed first, so that only the program loses its display.
    void kill_server();
    // Turns the server's key auto-repeat on; true when it is on.
    bool repeat_keys();

private:
    pid_t pid_ = -1;
    std::string name_;
    _XDisplay* display_ = nullptr;
};

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};
using Palette = std::array<Rgb, 16>;
extern const Palette kDefaultPalette; // as shown at start-up
extern const Palette kReaderPalette;  // as the reader sets it
inline const Rgb kReaderBackground = kReaderPalette[0];

struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
    Rgb at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    // `count` text cells from (row, column), both from 1, read by matching
    // each cell against the built-in font with `background` as the cell's
    // unlit colour ('?' for a cell that matches no glyph).
    std::string text(int row, int column, int count, Rgb background) const;
    std::string row_text(int row, Rgb background) const { return text(row, 1, 80, background); }
    void save_png(const std::string& path) const;
};

struct LaunchOptions {
    std::map<std::string, std::string> environment; // added to the usual ALSOFT_DRIVERS=null
    std::vector<std::string> files;                 // copied beside the executable
    bool unprivileged = false;                      // run as the user nobody (when root)
    std::string program {};                         // another executable than chess-reader
    unsigned long long address_space_limit = 0;     // bytes, as prlimit --as sets it; 0: none
};

// The real program, started in a fresh folder of its own.
class Reader {
public:
    Reader(Xvfb& x, const LaunchOptions& options = {});
    ~Reader(); // kills a program still running and removes its folder

    const std::string& folder() const { return folder_; }
    // Waits for the window to be shown and gives it the keyboard focus.
    // False when the program ended or no window came.
    bool wait_for_window();
    XWindow window() const { return window_; }

    // Key presses through XTEST; each character of `text` is one press
    // (Shift added where the character needs it; '\r' Enter, '\b' Backspace,
    // '\x1b' Esc).
    void type(const std::string& text);
    void press(XKeySym key, bool control = false);
    void send_close_request(); // WM_DELETE_WINDOW, as a window manager sends it
    // One press of `key` with `modifier` held around it.
    void press_with(XKeySym modifier, XKeySym key);
    // Holds `key` down for `duration`, so that the X server repeats it.
    void hold(XKeySym key, std::chrono::milliseconds duration);
    // Presses and releases the keys of `text` at once, without the short
    // pause between presses; for keys that differ from their neighbours.
    void type_burst(const std::string& text);
    // A click of the left mouse button at (x, y) of the window.
    void click(int x, int y);
    // The window's size as the X server has it.
    std::pair<int, int> window_size();

    Screenshot screenshot();
    // Takes screenshots until `ready` holds (the last one is returned either
    // way; `ok` tells which).
    Screenshot wait_for(const std::function<bool(const Screenshot&)>& ready, bool& ok,
                        std::chrono::milliseconds patience = kPatience);
    // For the waits that count only keys pressed after they began: presses
    // `key` until `ready` holds (a few tries), since a press may land just
    // before the program starts waiting.
    Screenshot press_until(const std::string& key, const std::function<bool(const Screenshot&)>& ready, bool& ok);
    // The same for the last key, which ends the program: its exit code.
    int press_until_exit(const std::string& key);

    // Waits for the window, passes the welcome page with a key and waits
    // for the name prompt; false when it did not come (`shot` shows why).
    bool reach_name_prompt(Screenshot& shot);

    // The exit code once the program has ended, -1 if it did not end in time.
    int wait_exit(std::chrono::milliseconds patience = kPatience);
    std::string log() const;           // what the program wrote to stdout and stderr
    pid_t pid() const { return pid_; } // for benchmarks that watch the process

private:
    Xvfb& x_;
    std::string folder_;
    pid_t pid_ = -1;
    int exit_code_ = -1;
    XWindow window_ = 0;
    bool ended();
};

// Text of `text` cells row by row, for failure messages.
std::string describe_rows(const Screenshot& shot, int first_row, int last_row, Rgb background);

} // namespace e2e
