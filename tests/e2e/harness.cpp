/*
 * Runs the program under test against a private X server and turns its window into text that tests
 * can compare. An Xvfb object forks the server and opens the test's own connection, which a Reader
 * borrows by reference, so the Xvfb must outlive the Reader. The Reader forks the program, and
 * wait_for_window must find the window before screenshots, clicks or close requests can work.
 * Input then goes out through XTEST, while the waits poll fresh screenshots until a condition
 * holds. Those polls share ended(), which reaps the child and keeps its exit code.
 */
#include "tests/e2e/harness.h"

#include <X11/Xlib.h>

#include "screen/testing/font_read_back.h"
#include "tests/common/temp_folder.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace e2e {

// Built from constants alone, so it is ready before globals that are initialized at run time, such
// as a test's background colour copied from entry 0.
const Palette kDefaultPalette { { { 0, 0, 0 },
                                  { 0, 0, 170 },
                                  { 0, 170, 0 },
                                  { 0, 170, 170 },
                                  { 170, 0, 0 },
                                  { 170, 0, 170 },
                                  { 170, 85, 0 },
                                  { 170, 170, 170 },
                                  { 85, 85, 85 },
                                  { 85, 85, 255 },
                                  { 85, 255, 85 },
                                  { 85, 255, 255 },
                                  { 255, 85, 85 },
                                  { 255, 85, 255 },
                                  { 255, 255, 85 },
                                  { 255, 255, 255 } } };

// The header copies entry 0 into kReaderBackground, the unlit colour for reading text once the
// reader has set its palette. Changing that entry changes how every such cell is read.
const Palette kReaderPalette { { { 60, 20, 20 },
                                 { 0, 0, 170 },
                                 { 0, 170, 0 },
                                 { 255, 255, 255 },
                                 { 170, 0, 0 },
                                 { 121, 105, 134 },
                                 { 170, 85, 40 },
                                 { 170, 170, 170 },
                                 { 85, 85, 85 },
                                 { 0, 0, 255 },
                                 { 146, 121, 146 },
                                 { 146, 146, 170 },
                                 { 199, 199, 113 },
                                 { 0, 0, 0 },
                                 { 255, 255, 85 },
                                 { 255, 81, 255 } } };

namespace {

// Xlib's default handler ends the process on a protocol error. Returning instead lets the failed
// call report zero or null to its caller.
int ignore_x_errors(Display*, XErrorEvent*) { return 0; } // a window may vanish under a screenshot

void pause_briefly() { std::this_thread::sleep_for(15ms); }

// Returns the text before the newline, or whatever has arrived when the time is up or the writer
// closes its end. An empty result means nothing was written, which the Xvfb constructor treats as
// a failed start.
std::string read_line_from(int fd, std::chrono::milliseconds patience)
{
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p { fd, POLLIN, 0 };
        // Waits in slices of 100 ms so that the deadline is checked again even when nothing
        // arrives.
        if (poll(&p, 1, 100) <= 0)
            continue;
        char c;
        if (read(fd, &c, 1) != 1)
            break;
        if (c == '\n')
            return text;
        text += c;
    }
    return text;
}

} // namespace

// --- Xvfb ---------------------------------------------------------------------------

Xvfb::Xvfb(const std::string& size)
{
    // The depth makes "1024x768" into "1024x768x24"; screenshot() relies on it when it takes eight
    // bits for each colour.
    const std::string screen = size + "x24";
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    // Only the read end closes on exec. The write end must stay open in the server, which reports
    // its display number there.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    pid_ = fork();
    if (pid_ == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        // _exit skips the exit handlers and stdio buffers copied from the test process. It also
        // closes the pipe, so the parent notices a failed exec at once.
        _exit(127);
    }
    // With this copy left open, the pipe would not reach end of file when the server dies, and the
    // read below would wait out its full patience.
    close(fds[1]);
    const std::string number = read_line_from(fds[0], kPatience);
    close(fds[0]);
    if (number.empty())
        throw std::runtime_error("Xvfb did not start");
    // The server picks the number itself, so parallel tests do not collide; a line "99" becomes
    // the display ":99".
    name_ = ":" + number;
    display_ = XOpenDisplay(name_.c_str());
    if (!display_)
        throw std::runtime_error("cannot connect to Xvfb " + name_);
    // The handler applies to the whole process, not just to this connection.
    XSetErrorHandler(ignore_x_errors);
}

void Xvfb::kill_server()
{
    if (display_)
        XCloseDisplay(display_);
    // Cleared, as pid_ is below, so that the destructor neither closes the connection twice nor
    // signals a process already reaped. Afterwards only Reader calls that need no display, such as
    // wait_exit and log, may be used.
    display_ = nullptr;
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
}

bool Xvfb::repeat_keys()
{
    XAutoRepeatOn(display_);
    XKeyboardState state;
    // This call waits for the server's answer, so the request above has been handled by the time
    // the state is read.
    XGetKeyboardControl(display_, &state);
    return state.global_auto_repeat == AutoRepeatModeOn;
}

Xvfb::~Xvfb()
{
    if (display_)
        XCloseDisplay(display_);
    if (pid_ > 0) {
        // SIGTERM lets the server remove its lock file and socket, which SIGKILL in kill_server
        // does not.
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

// --- Screenshots ---------------------------------------------------------------------

std::string Screenshot::text(int row, int column, int count, Rgb background) const
{
    std::string out;
    for (int cell = 0; cell < count; ++cell) {
        // Cells are 8 by 16 pixels and counted from 1: row 20, column 30 starts at x = 232, y =
        // 304. Row and column must be at least 1, as the check below covers the right and lower
        // edges.
        const int x0 = (column - 1 + cell) * 8;
        const int y0 = (row - 1) * 16;
        if (x0 + 8 > width || y0 + 16 > height) {
            out += '?';
            continue;
        }
        // One byte for each pixel row, leftmost pixel in the highest bit: x = 0 sets 0x80, x = 7
        // sets 0x01. Any colour other than the background counts as lit, so the text colour does
        // not matter but the background must match exactly.
        screen::GlyphRows lit {};
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x)
                if (!(at(x0 + x, y0 + y) == background))
                    lit[size_t(y)] |= uint8_t(0x80 >> x);
        out += screen::byte_of_glyph(lit);
    }
    return out;
}

void Screenshot::save_png(const std::string& path) const
{
    // PNG stores its numbers with the highest byte first, whatever the machine's own order.
    auto put32 = [](std::string& s, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            s += char((v >> shift) & 0xFF);
    };
    // The length counts the data alone, while the checksum covers the type and the data.
    auto chunk = [&](std::string& file, const char* type, const std::string& data) {
        put32(file, uint32_t(data.size()));
        std::string body = std::string(type, 4) + data;
        file += body;
        put32(file, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
    };
    // Each row is one filter byte and three bytes a pixel: 640x480 gives 480 * 1921 = 922080
    // bytes.
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw += '\0'; // no filter
        for (int x = 0; x < width; ++x) {
            const Rgb p = at(x, y);
            raw += char(p.r);
            raw += char(p.g);
            raw += char(p.b);
        }
    }
    // Starts as the upper bound for the buffer; compress2 replaces it with the real size, and the
    // resize below cuts off the unused tail.
    uLongf packed_size = compressBound(uLong(raw.size()));
    std::string packed(packed_size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(raw.data()),
              uLong(raw.size()), 9);
    packed.resize(packed_size);
    std::string header;
    put32(header, uint32_t(width));
    put32(header, uint32_t(height));
    // The explicit length 5 is needed because the literal contains zero bytes, where a plain
    // conversion would stop.
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8-bit RGB
    std::string file = "\x89PNG\r\n\x1a\n";
    chunk(file, "IHDR", header);
    chunk(file, "IDAT", packed);
    chunk(file, "IEND", "");
    std::ofstream(path, std::ios::binary) << file;
}

// Both row numbers are included. The bars make trailing blanks visible, and cells beyond the
// picture appear as '?'.
std::string describe_rows(const Screenshot& shot, int first_row, int last_row, Rgb background)
{
    std::string out;
    for (int row = first_row; row <= last_row; ++row)
        out += "row " + std::to_string(row) + ": |" + shot.row_text(row, background) + "|\n";
    return out;
}

// --- The program ------------------------------------------------------------------------

Reader::Reader(Xvfb& x, const LaunchOptions& options) : x_(x)
{
    folder_ = test_folder::make_temp_folder("chess-e2e-", "/tmp").string(); // where the user nobody may enter
    const fs::path program = fs::path(folder_) / "chess-reader";
    fs::copy_file(options.program.empty() ? std::string(READER_BINARY) : options.program, program);
    // Files land flat beside the program under their own names. Two with the same name make
    // copy_file throw, since it does not overwrite.
    for (const auto& file : options.files)
        fs::copy_file(file, fs::path(folder_) / fs::path(file).filename());
    const std::string log_path = folder_ + "/log.txt";
    // Mode 0755 lets the user nobody enter the folder and run the program there, but not write to
    // it.
    if (options.unprivileged)
        fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
                                     | fs::perms::others_read | fs::perms::others_exec);

    pid_ = fork();
    // A failed step in the child shows up in wait_exit as its own code: 126 for the folder change,
    // 125 for the user change, 124 for the memory limit and 127 for the exec.
    if (pid_ == 0) {
        // Start from elsewhere: the program must find its folder by itself.
        if (chdir("/") != 0)
            _exit(126);
        // Opened before the user changes, because nobody could not create it in this folder; the
        // open descriptor keeps working. Both streams share it, so their output lands in one
        // sequence.
        int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(log, 1);
        dup2(log, 2);
        setenv("DISPLAY", x.name().c_str(), 1);
        setenv("ALSOFT_DRIVERS", "null", 1);
        // Runs after the defaults above, so a test can override DISPLAY or ALSOFT_DRIVERS.
        for (const auto& [name, value] : options.environment)
            setenv(name.c_str(), value.c_str(), 1);
        // Root reads every file; a file it may not read needs another user.
        constexpr uid_t kNobody = 65534;
        // Groups go first and the user last, since after setuid the process may no longer change
        // its groups. When the test is not run by root, the program keeps the current user.
        if (options.unprivileged && geteuid() == 0
            && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
            _exit(125);
        if (options.address_space_limit) {
            const rlimit limit { options.address_space_limit, options.address_space_limit };
            if (setrlimit(RLIMIT_AS, &limit) != 0)
                _exit(124);
        }
        execl(program.c_str(), "chess-reader", static_cast<char*>(nullptr));
        _exit(127);
    }
}

Reader::~Reader()
{
    // Asking ended() first reaps a child that has already finished, so the signal goes only to one
    // still running.
    if (!ended()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

bool Reader::ended()
{
    if (pid_ <= 0)
        return true;
    int status = 0;
    // WNOHANG makes this a poll: the result is 0 while the child runs and its pid once it has
    // ended.
    if (waitpid(pid_, &status, WNOHANG) != pid_)
        return false;
    // Death by a signal is told apart as in a shell: SIGKILL, number 9, gives 137.
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // A child can be reaped only once, so later calls answer from this and exit_code_ stays valid.
    pid_ = -1;
    return true;
}

int Reader::wait_exit(std::chrono::milliseconds patience)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    // The child is checked before the clock, so one that has already ended gives its code even
    // with no patience left. Real codes are never negative, which leaves -1 free for a timeout.
    while (!ended()) {
        if (std::chrono::steady_clock::now() > deadline)
            return -1;
        std::this_thread::sleep_for(10ms);
    }
    return exit_code_;
}

std::string Reader::log() const
{
    std::ifstream in(folder_ + "/log.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Reader::wait_for_window()
{
    Display* d = x_.display();
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    // Checking ended() here returns early when the program fails at start-up.
    while (std::chrono::steady_clock::now() < deadline && !ended()) {
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        // Looks only at direct children of the root, where top-level windows stay because the
        // harness starts no window manager to wrap them.
        if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && !window_; ++i) {
                char* name = nullptr;
                XWindowAttributes attributes;
                // The title must match exactly and the window must be viewable, because X refuses
                // to focus a window that is not.
                if (XFetchName(d, children[i], &name) && name && std::strcmp(name, "Untitled") == 0
                    && XGetWindowAttributes(d, children[i], &attributes) && attributes.map_state == IsViewable)
                    window_ = children[i];
                if (name)
                    XFree(name);
            }
            if (children)
                XFree(children);
        }
        if (window_) {
            // XTEST keys go to the focused window and no window manager assigns the focus. XSync
            // makes sure it has taken effect before the caller sends a key.
            XSetInputFocus(d, window_, RevertToParent, CurrentTime);
            XSync(d, False);
            return true;
        }
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// One press and release of a key, with a modifier held around it when
// `modifier` is not 0.
static void fake_key(Display* d, KeyCode code, KeyCode modifier)
{
    if (modifier)
        XTestFakeKeyEvent(d, modifier, True, 0);
    XTestFakeKeyEvent(d, code, True, 0);
    XTestFakeKeyEvent(d, code, False, 0);
    if (modifier)
        XTestFakeKeyEvent(d, modifier, False, 0);
    XFlush(d);
    pause_briefly(); // keeps presses of one key apart from auto-repeat
}

void Reader::press(XKeySym key, bool control)
{
    Display* d = x_.display();
    fake_key(d, XKeysymToKeycode(d, key), control ? XKeysymToKeycode(d, XK_Control_L) : 0);
}

void Reader::type(const std::string& text)
{
    Display* d = x_.display();
    for (unsigned char c : text) {
        // For Latin-1 characters the keysym equals the character code; control characters need the
        // translation below.
        KeySym key = c;
        if (c == '\r')
            key = XK_Return;
        else if (c == '\b')
            key = XK_BackSpace;
        else if (c == 0x1b)
            key = XK_Escape;
        const KeyCode code = XKeysymToKeycode(d, key);
        // Compares with what the key gives unshifted: for 'A' that is 'a', so Shift is held, while
        // for 'a' or Return it is not.
        const bool shift = XkbKeycodeToKeysym(d, code, 0, 0) != key;
        fake_key(d, code, shift ? XKeysymToKeycode(d, XK_Shift_L) : 0);
    }
}

void Reader::send_close_request()
{
    Display* d = x_.display();
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window_;
    event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask, the message goes to the client that created the window, which can
    // then close itself and return its own exit code.
    XSendEvent(d, window_, False, NoEventMask, &event);
    XFlush(d);
}

void Reader::press_with(XKeySym modifier, XKeySym key)
{
    Display* d = x_.display();
    fake_key(d, XKeysymToKeycode(d, key), XKeysymToKeycode(d, modifier));
}

void Reader::hold(XKeySym key, std::chrono::milliseconds duration)
{
    Display* d = x_.display();
    const KeyCode code = XKeysymToKeycode(d, key);
    XTestFakeKeyEvent(d, code, True, 0);
    // Without this flush the press would wait in Xlib's buffer and reach the server together with
    // the release, leaving nothing to repeat.
    XFlush(d);
    std::this_thread::sleep_for(duration);
    XTestFakeKeyEvent(d, code, False, 0);
    XFlush(d);
    pause_briefly();
}

void Reader::type_burst(const std::string& text)
{
    Display* d = x_.display();
    for (unsigned char c : text) {
        // No Shift and no translation of control characters here, so `text` should hold only
        // characters typed by a plain key.
        const KeyCode code = XKeysymToKeycode(d, KeySym(c));
        XTestFakeKeyEvent(d, code, True, 0);
        XTestFakeKeyEvent(d, code, False, 0);
    }
    XFlush(d);
}

void Reader::click(int x, int y)
{
    Display* d = x_.display();
    int root_x = 0, root_y = 0;
    Window child;
    // XTEST moves the pointer in root coordinates, so the window's position is added first. The
    // button events carry no position and land wherever the pointer is.
    XTranslateCoordinates(d, window_, DefaultRootWindow(d), x, y, &root_x, &root_y, &child);
    XTestFakeMotionEvent(d, -1, root_x, root_y, 0);
    XTestFakeButtonEvent(d, 1, True, 0);
    XTestFakeButtonEvent(d, 1, False, 0);
    XFlush(d);
    pause_briefly();
}

std::pair<int, int> Reader::window_size()
{
    XWindowAttributes attributes;
    if (!window_ || !XGetWindowAttributes(x_.display(), window_, &attributes))
        return { 0, 0 };
    return { attributes.width, attributes.height };
}

Screenshot Reader::screenshot()
{
    Screenshot shot;
    Display* d = x_.display();
    XWindowAttributes attributes;
    // Failure gives an empty picture of width 0, which wait_for takes as not ready yet.
    if (!window_ || !XGetWindowAttributes(d, window_, &attributes))
        return shot;
    XImage* image = XGetImage(d, window_, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes,
                              ZPixmap);
    // The window can vanish or shrink between the two requests; the size is filled in only once
    // the pixels are there.
    if (!image)
        return shot;
    shot.width = attributes.width;
    shot.height = attributes.height;
    shot.pixels.resize(size_t(shot.width) * size_t(shot.height));
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            // Red is in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0xAA5500 becomes {
            // 170, 85, 0 }.
            const unsigned long p = XGetPixel(image, x, y);
            shot.pixels[size_t(y) * size_t(shot.width) + size_t(x)] = { uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p) };
        }
    XDestroyImage(image);
    return shot;
}

Screenshot Reader::wait_for(const std::function<bool(const Screenshot&)>& ready, bool& ok,
                            std::chrono::milliseconds patience)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    Screenshot shot;
    ok = false;
    while (std::chrono::steady_clock::now() < deadline) {
        shot = screenshot();
        // The width check means `ready` is not called with an empty picture, so it may use at()
        // within the picture's size.
        if (shot.width > 0 && ready(shot)) {
            ok = true;
            return shot;
        }
        // Checked after the picture, so a dead program ends the wait at once instead of using up
        // the patience.
        if (ended())
            break;
        std::this_thread::sleep_for(15ms);
    }
    return shot;
}

bool Reader::reach_name_prompt(Screenshot& shot)
{
    // When no window comes, `shot` stays as the caller passed it; a default one prints as '?'
    // cells.
    if (!wait_for_window())
        return false;
    type("x");
    bool ok;
    // Matching against the reader's background also means its palette must be set: under the
    // start-up palette, unlit pixels would count as lit.
    shot = wait_for([](const Screenshot& s) { return s.text(20, 1, 16, kReaderBackground) == "File Name is ??_"; }, ok);
    return ok;
}

// Five tries of 4 s add up to 20 s, the same as kPatience.
constexpr int kTries = 5;
constexpr auto kTryPatience = 4s;

Screenshot Reader::press_until(const std::string& key, const std::function<bool(const Screenshot&)>& ready, bool& ok)
{
    Screenshot shot;
    for (int i = 0; i < kTries; ++i) {
        // Each failed try sends another press, and the program may still read the earlier ones
        // later, so `key` must do no harm when it arrives more than once.
        type(key);
        shot = wait_for(ready, ok, kTryPatience);
        if (ok)
            break;
    }
    return shot;
}

int Reader::press_until_exit(const std::string& key)
{
    for (int i = 0; i < kTries; ++i) {
        type(key);
        // Compared with -1 because 0 is a real exit code; any code ends the loop, and it is for
        // the caller to judge it.
        if (int code = wait_exit(kTryPatience); code != -1)
            return code;
    }
    return -1;
}

} // namespace e2e
