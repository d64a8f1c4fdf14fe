// The window host's state and what the window's files share of it: the
// frames and freeglut callbacks (window.cpp) and the Xlib hooks
// (x_hooks.cpp). Included by those two files only.
#pragma once

#include "screen/desktop/desktop.h"
#include "screen/core/box.h"
#include "screen/core/frame.h"

#include <unistd.h>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include <GL/glew.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

namespace screen {

using CopySubBuffer = void (*)(Display*, GLXDrawable, int x, int y, int width, int height);

struct WindowHost::State {
    std::optional<HostSide> rt; // from attach() on
    int wake_fd = -1;

    // The box on screen, shared between the reader's thread (which waits for
    // the answer) and the window's thread (which draws and answers it).
    std::mutex box_mutex;
    std::condition_variable box_cv;
    Box box;
    bool box_answered = false;
    BoxAnswer box_answer = BoxAnswer::No;
    bool closing = false;
    uint64_t box_serial = 0; // changes whenever the box's look changes

    // Window (window's thread only, and the X hooks that run on it).
    Display* display = nullptr;
    int window = 0;
    Atom wm_protocols = None;
    Atom wm_delete_window = None;
    KeyCode pause_keycode = 0;
    KeyCode break_keycode = 0;
    bool keymap_changed = false;
    int window_width = kPageWidth;
    int window_height = 400;
    int asked_width = kPageWidth; // the size last asked for the window
    int asked_height = 400;
    bool follow_frame_size = true;
    bool full_screen = false;

    // Frames.
    PageCopy page_copy;
    Frame frame;
    bool frame_dirty = true;
    uint64_t posted_version = ~uint64_t(0);
    uint64_t posted_box_serial = ~uint64_t(0);
    GLuint texture = 0;
    GLuint framebuffer = 0;
    bool use_framebuffer = false;
    // freeglut acts on a reshape, redisplay or full-screen request at its
    // next event round; set when a callback made one, so the loop runs that
    // round before it sleeps.
    bool glut_work_pending = false;
    bool full_present_due = true; // the window was exposed or resized
    CopySubBuffer copy_sub_buffer = nullptr;

    void wake()
    {
        const uint64_t one = 1;
        if (wake_fd >= 0)
            (void)!write(wake_fd, &one, sizeof one);
    }
    void drain_wake()
    {
        uint64_t count;
        while (read(wake_fd, &count, sizeof count) > 0) {}
    }
    bool box_shown()
    {
        std::lock_guard lock(box_mutex);
        return box.kind != BoxKind::Hidden && !box_answered;
    }
    void answer_box(BoxAnswer answer)
    {
        {
            std::lock_guard lock(box_mutex);
            if (box.kind == BoxKind::Hidden || box_answered)
                return;
            box_answered = true;
            box_answer = answer;
            ++box_serial;
        }
        box_cv.notify_all();
        wake();
    }
    void move_box_focus()
    {
        std::lock_guard lock(box_mutex);
        if (box.kind == BoxKind::Error && !box_answered) {
            box.focus = 1 - box.focus;
            ++box_serial;
        }
        wake();
    }
    void close_program()
    {
        {
            std::lock_guard lock(box_mutex);
            closing = true;
        }
        box_cv.notify_all();
        if (rt)
            rt->request_close();
        wake();
    }
};

// The window's state while it runs; freeglut's callbacks and the X hooks
// are plain functions.
extern WindowHost::State* g_state;

// --- Xlib hooks (x_hooks.cpp) --------------------------------------------------------

// Makes a lost display connection end the process with exit code 1 (Xlib's
// own handler would exit while the reader's thread still runs).
void catch_lost_display();
// Reads the Pause and Break key codes again (at start and after a keyboard
// mapping change).
void read_keycodes(WindowHost::State& s);
// Hooks Pause, Ctrl+Break, WM_DELETE_WINDOW, mapping changes and exposures
// into Xlib's event reading, and makes a lost display connection end the
// process.
void install_x_hooks(WindowHost::State& s);

} // namespace screen
