// Xlib hooks for the window: what freeglut does not deliver.
//
// Implemented:
//  - A wire-to-event hook for key presses catches Pause (hold the reader)
//    and Ctrl+Break (close), which never reach freeglut's callbacks.
//  - WM_DELETE_WINDOW (the close button) closes the program; freeglut never
//    sees it, so it never destroys the window.
//  - A keyboard mapping change has the Pause and Break key codes read again;
//    an exposure has the whole frame presented again.
//  - A lost display connection ends the process with exit code 1, from
//    before the window library opens the display on.
#include "screen/desktop/window_state.h"

#include <cstdio>

#include <X11/Xlibint.h> // XESetWireToEvent
#include <X11/keysym.h>
#undef min
#undef max

namespace screen {

namespace {

using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);
WireToEvent g_previous_key_press = nullptr;
WireToEvent g_previous_client_message = nullptr;
WireToEvent g_previous_mapping_notify = nullptr;
WireToEvent g_previous_expose = nullptr;

// Runs inside Xlib while it reads events: no Xlib calls here.
Bool on_wire_key_press(Display* display, XEvent* event, xEvent* wire)
{
    Bool keep = g_previous_key_press(display, event, wire);
    WindowHost::State& s = *g_state;
    if (!keep || event->type != KeyPress)
        return keep;
    const KeyCode code = KeyCode(event->xkey.keycode);
    const bool control = event->xkey.state & ControlMask;
    const bool is_break = (code == s.break_keycode && s.break_keycode != s.pause_keycode)
                          || (code == s.pause_keycode && control);
    if (is_break) {
        s.close_program(); // Ctrl+Break
        return False;
    }
    if (code == s.pause_keycode) {
        if (!s.box_shown())
            s.rt->pause_key();
        return False;
    }
    return keep;
}

Bool on_wire_client_message(Display* display, XEvent* event, xEvent* wire)
{
    Bool keep = g_previous_client_message(display, event, wire);
    WindowHost::State& s = *g_state;
    if (keep && event->type == ClientMessage && event->xclient.message_type == s.wm_protocols
        && Atom(event->xclient.data.l[0]) == s.wm_delete_window) {
        s.close_program(); // the close button: end without the prompt
        return False;      // freeglut would destroy the window
    }
    return keep;
}

Bool on_wire_mapping_notify(Display* display, XEvent* event, xEvent* wire)
{
    g_state->keymap_changed = true;
    return g_previous_mapping_notify(display, event, wire);
}

// An exposed window needs the whole frame again, not just what changed.
Bool on_wire_expose(Display* display, XEvent* event, xEvent* wire)
{
    g_state->full_present_due = true;
    return g_previous_expose(display, event, wire);
}

int on_x_io_error(Display*)
{
    std::fputs("chess-reader: lost the connection to the display\n", stderr);
    end_process_now(1);
}

} // namespace

void catch_lost_display() { XSetIOErrorHandler(on_x_io_error); }

void read_keycodes(WindowHost::State& s)
{
    s.pause_keycode = XKeysymToKeycode(s.display, XK_Pause);
    s.break_keycode = XKeysymToKeycode(s.display, XK_Break);
    s.keymap_changed = false;
}

void install_x_hooks(WindowHost::State& s)
{
    s.wm_protocols = XInternAtom(s.display, "WM_PROTOCOLS", False);
    s.wm_delete_window = XInternAtom(s.display, "WM_DELETE_WINDOW", False);
    read_keycodes(s);
    g_previous_key_press = XESetWireToEvent(s.display, KeyPress, on_wire_key_press);
    g_previous_client_message = XESetWireToEvent(s.display, ClientMessage, on_wire_client_message);
    g_previous_mapping_notify = XESetWireToEvent(s.display, MappingNotify, on_wire_mapping_notify);
    g_previous_expose = XESetWireToEvent(s.display, Expose, on_wire_expose);
    XSetIOErrorHandler(on_x_io_error);
}

} // namespace screen
