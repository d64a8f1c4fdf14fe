// The window: freeglut + GLEW + OpenGL presenter of the runtime's page.
//
// Implemented:
//  - Frames: the page through the palette into a texture (the frame image
//    and what changed of it: screen/core/frame.cpp), shown through a
//    framebuffer object blit (a textured quad where FBOs are missing), scaled
//    with bars so that the proportions stay. A frame is built only when the
//    page, the palette or a box changed; the loop sleeps in poll() on the X
//    connection and on an eventfd that the reader's thread signals, so an
//    unchanged page costs no CPU and a change is shown at once.
//  - The window is titled "Untitled", placed at (0, 0), first 640x400, then
//    the size of each frame it shows (unless -geometry or the user sized it).
//  - Keys: characters into the key buffer, keys without a character code as
//    0, modifier keys alone as a press that buffers nothing. Key repeat is
//    ignored: a held key is one press, so holding Q never runs through the
//    two keys that end the program.
//  - Alt+Enter toggles full screen.
//  - The error box and the critical-error box (screen/core/box.cpp) over the frame,
//    answered by Y/N/Enter/Tab/arrows or the mouse.
//
// Pause, Ctrl+Break and the close button come through Xlib hooks
// (x_hooks.cpp), as freeglut does not deliver them.
#include "screen/desktop/window_state.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

namespace screen {

WindowHost::State* g_state = nullptr; // freeglut's callbacks are plain functions

namespace {

// --- Frames -----------------------------------------------------------------------------

// Sends the changed part of the frame to the texture.
void upload(WindowHost::State& s, const Rect& changed)
{
    const int gl_y = s.frame.height() - changed.y - changed.h; // GL counts rows from the bottom
    glBindTexture(GL_TEXTURE_2D, s.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, kPageWidth);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, changed.x);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, gl_y);
    glTexSubImage2D(GL_TEXTURE_2D, 0, changed.x, gl_y, changed.w, changed.h, GL_BGRA, GL_UNSIGNED_BYTE,
                    s.frame.pixels());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
}

// A new frame height sizes the window to it, unless the user sized it.
void size_window_to_frame(WindowHost::State& s)
{
    const int height = s.frame.height();
    if (s.follow_frame_size && !s.full_screen && (s.asked_width != kPageWidth || s.asked_height != height)) {
        s.asked_width = kPageWidth;
        s.asked_height = height;
        glutReshapeWindow(kPageWidth, height);
        s.glut_work_pending = true;
    }
}

// Brings the frame up to date with the page, the palette and the box,
// uploads what changed, and returns that part (page coordinates; empty when
// nothing changed).
Rect build_frame(WindowHost::State& s)
{
    s.rt->copy_out(s.page_copy);
    Box box;
    {
        std::lock_guard lock(s.box_mutex);
        if (!s.box_answered)
            box = s.box;
    }
    const int last_height = s.frame.height();
    const Rect changed = s.frame.update(s.page_copy, box);
    if (changed.w > 0)
        upload(s, changed);
    if (s.frame.height() != last_height)
        size_window_to_frame(s);
    s.frame_dirty = false;
    return changed;
}

// The frame's place in the window: as large as fits, proportions kept, centred.
Rect letterbox(const WindowHost::State& s)
{
    const int fh = s.frame.height() > 0 ? s.frame.height() : 400;
    const double scale = std::min(double(s.window_width) / kPageWidth, double(s.window_height) / fh);
    const int w = std::max(1, int(kPageWidth * scale + 0.5));
    const int h = std::max(1, int(fh * scale + 0.5));
    return { (s.window_width - w) / 2, (s.window_height - h) / 2, w, h };
}

void present(WindowHost::State& s)
{
    const Rect r = letterbox(s); // top-left origin
    const int fh = s.frame.height() > 0 ? s.frame.height() : 400;
    glViewport(0, 0, s.window_width, s.window_height);
    const bool bars = r.w != s.window_width || r.h != s.window_height;
    if (bars || s.frame.height() == 0) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    if (s.frame.height() == 0)
        return;
    const int bottom = s.window_height - r.y - r.h; // GL counts rows from the bottom
    if (s.use_framebuffer) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, s.framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, kPageWidth, fh, r.x, bottom, r.x + r.w, bottom + r.h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        return;
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, s.window_width, s.window_height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, s.texture);
    const float t = float(fh) / kMaxPageHeight;
    glBegin(GL_QUADS);
    glTexCoord2f(0, t); // texture row 0 is the page's bottom row
    glVertex2i(r.x, r.y);
    glTexCoord2f(1, t);
    glVertex2i(r.x + r.w, r.y);
    glTexCoord2f(1, 0);
    glVertex2i(r.x + r.w, r.y + r.h);
    glTexCoord2f(0, 0);
    glVertex2i(r.x, r.y + r.h);
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

// Shows only `part` of the frame: blitted into the back buffer and copied
// to the window, so a half-move costs its own pixels, not the window's.
// Only where the frame fills the window unscaled.
bool present_part(WindowHost::State& s, const Rect& part)
{
    if (!s.use_framebuffer || !s.copy_sub_buffer || s.full_present_due || s.window_width != kPageWidth
        || s.window_height != s.frame.height())
        return false;
    const int gl_y = s.frame.height() - part.y - part.h;
    glViewport(0, 0, s.window_width, s.window_height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(part.x, gl_y, part.x + part.w, gl_y + part.h, part.x, gl_y, part.x + part.w, gl_y + part.h,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    s.copy_sub_buffer(s.display, glXGetCurrentDrawable(), part.x, gl_y, part.w, part.h);
    return true;
}

void setup_renderer(WindowHost::State& s)
{
    const bool glew_ready = glewInit() == GLEW_OK;
    glGenTextures(1, &s.texture);
    glBindTexture(GL_TEXTURE_2D, s.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kPageWidth, kMaxPageHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    if (glew_ready && (GLEW_VERSION_3_0 || GLEW_ARB_framebuffer_object)) {
        glGenFramebuffers(1, &s.framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, s.framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s.texture, 0);
        s.use_framebuffer = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!s.use_framebuffer) {
            glDeleteFramebuffers(1, &s.framebuffer);
            s.framebuffer = 0;
        }
    }
    Display* display = glXGetCurrentDisplay();
    const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
    if (extensions && std::strstr(extensions, "GLX_MESA_copy_sub_buffer"))
        s.copy_sub_buffer = reinterpret_cast<CopySubBuffer>(
            glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
}

// --- freeglut callbacks --------------------------------------------------------------

void on_display()
{
    WindowHost::State& s = *g_state;
    if (s.frame_dirty) {
        const Rect changed = build_frame(s);
        if (changed.w == 0 && !s.full_present_due)
            return; // nothing new to show
        if (present_part(s, changed))
            return;
    }
    present(s);
    glutSwapBuffers();
    s.full_present_due = false;
}

void on_reshape(int width, int height)
{
    WindowHost::State& s = *g_state;
    s.window_width = width;
    s.window_height = height;
    s.full_present_due = true;
    if (!s.full_screen && (width != s.asked_width || height != s.asked_height))
        s.follow_frame_size = false; // sized by the user: keep it, letterbox
    glutPostRedisplay();
    s.glut_work_pending = true;
}

void toggle_full_screen(WindowHost::State& s)
{
    s.full_screen = !s.full_screen;
    glutFullScreenToggle();
    s.glut_work_pending = true;
}

// Y, N, Enter, Tab for the error box; Enter, Space, Esc for the critical box.
void box_key(WindowHost::State& s, unsigned char key)
{
    BoxKind kind;
    int focus;
    {
        std::lock_guard lock(s.box_mutex);
        kind = s.box.kind;
        focus = s.box.focus;
    }
    if (kind == BoxKind::Critical) {
        if (key == 13 || key == ' ' || key == 27)
            s.answer_box(BoxAnswer::Yes);
        return;
    }
    if (key == 'y' || key == 'Y')
        s.answer_box(BoxAnswer::Yes);
    else if (key == 'n' || key == 'N')
        s.answer_box(BoxAnswer::No);
    else if (key == 13 || key == ' ')
        s.answer_box(focus == 0 ? BoxAnswer::Yes : BoxAnswer::No);
    else if (key == 9)
        s.move_box_focus();
}

void on_keyboard(unsigned char key, int, int)
{
    WindowHost::State& s = *g_state;
    const int modifiers = glutGetModifiers();
    if (key == 13 && (modifiers & GLUT_ACTIVE_ALT)) {
        toggle_full_screen(s);
        return;
    }
    if (s.box_shown()) {
        box_key(s, key);
        return;
    }
    // Alt with a key gives no character code of its own.
    s.rt->key_char((modifiers & GLUT_ACTIVE_ALT) ? 0 : key);
}

bool is_modifier_key(int key)
{
    return (key >= GLUT_KEY_SHIFT_L && key <= GLUT_KEY_SUPER_R) || key == GLUT_KEY_NUM_LOCK;
}

void on_special(int key, int, int)
{
    WindowHost::State& s = *g_state;
    if (s.box_shown()) {
        if (key == GLUT_KEY_LEFT || key == GLUT_KEY_RIGHT)
            s.move_box_focus();
        return;
    }
    if (is_modifier_key(key))
        s.rt->key_press_only();
    else
        s.rt->key_char(0); // arrows, function keys...: no character code
}

void on_mouse(int button, int state, int x, int y)
{
    WindowHost::State& s = *g_state;
    if (button != GLUT_LEFT_BUTTON || state != GLUT_UP || s.frame.height() == 0)
        return;
    Box box;
    {
        std::lock_guard lock(s.box_mutex);
        if (s.box.kind == BoxKind::Hidden || s.box_answered)
            return;
        box = s.box;
    }
    const Rect r = letterbox(s);
    const int px = (x - r.x) * kPageWidth / r.w;
    const int py = (y - r.y) * s.frame.height() / r.h;
    const BoxLayout l = layout_box(box, s.frame.height());
    if (l.buttons[0].contains(px, py))
        s.answer_box(BoxAnswer::Yes);
    else if (l.button_count == 2 && l.buttons[1].contains(px, py))
        s.answer_box(BoxAnswer::No);
}

void on_glut_error(const char* format, va_list args)
{
    std::fputs("chess-reader: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    end_process_now(1);
}

bool has_geometry_option(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-geometry") == 0)
            return true;
    return false;
}

} // namespace

// --- WindowHost -------------------------------------------------------------------------

WindowHost::WindowHost() : state_(std::make_unique<State>())
{
    state_->wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

WindowHost::~WindowHost()
{
    if (g_state == state_.get())
        g_state = nullptr;
    if (state_->wake_fd >= 0)
        close(state_->wake_fd);
}

void WindowHost::attach(HostSide runtime) { state_->rt = runtime; }

void WindowHost::wake() { state_->wake(); }

void WindowHost::close_program() { state_->close_program(); }

void WindowHost::page_changed() { state_->wake(); }

void WindowHost::tone(double hz, double seconds) { play_tone(hz, seconds); }

// Shows `box` over the frame until it is answered or the program closes.
static BoxAnswer show_box(WindowHost::State& s, Box box)
{
    std::unique_lock lock(s.box_mutex);
    if (s.closing)
        return BoxAnswer::Closed;
    s.box = std::move(box);
    s.box_answered = false;
    ++s.box_serial;
    s.wake();
    s.box_cv.wait(lock, [&] { return s.box_answered || s.closing; });
    const BoxAnswer answer = s.box_answered ? s.box_answer : BoxAnswer::Closed;
    s.box = {};
    s.box_answered = false;
    ++s.box_serial;
    s.wake();
    return answer;
}

BoxAnswer WindowHost::error_box(int code, int line, std::string_view text)
{
    return show_box(*state_, { BoxKind::Error, code, line, std::string(text), 0 });
}

void WindowHost::critical_box(std::string_view message)
{
    show_box(*state_, { BoxKind::Critical, 0, 0, std::string(message), 0 });
}

int WindowHost::run_window(int& argc, char** argv)
{
    State& s = *state_;
    g_state = &s;
    const bool sized_by_user = has_geometry_option(argc, argv);

    // Mesa's software renderer: a frame here is one small blit, for which
    // llvmpipe's rasterizer threads cost more in hand-offs than they save
    // (key-to-screen median 10 ms with them, under 4 ms without). The
    // user's own setting wins.
    setenv("LP_NUM_THREADS", "0", 0);
    catch_lost_display(); // also while the window is being made
    glutInitErrorFunc(on_glut_error);
    glutInitWindowPosition(0, 0); // where nothing else places it; -geometry overrides
    glutInitWindowSize(kPageWidth, 400);
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_DEPTH);
    if (!glutGet(GLUT_DISPLAY_MODE_POSSIBLE)) {
        std::fputs("chess-reader: no double-buffered display mode with a depth buffer\n", stderr);
        return 1;
    }
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
    s.asked_width = glutGet(GLUT_INIT_WINDOW_WIDTH);
    s.asked_height = glutGet(GLUT_INIT_WINDOW_HEIGHT);
    s.window_width = s.asked_width;
    s.window_height = s.asked_height;
    s.follow_frame_size = !sized_by_user;
    s.window = glutCreateWindow("Untitled");
    glutIgnoreKeyRepeat(1);
    glutDisplayFunc(on_display);
    glutReshapeFunc(on_reshape);
    glutKeyboardFunc(on_keyboard);
    glutSpecialFunc(on_special);
    glutMouseFunc(on_mouse);
    setup_renderer(s);

    s.display = glXGetCurrentDisplay();
    install_x_hooks(s);
    const int x_fd = ConnectionNumber(s.display);

    while (!s.rt->finished()) {
        s.drain_wake();
        if (s.keymap_changed)
            read_keycodes(s);
        // Re-arm the reader's signal before looking at the version, so that
        // any later change wakes the poll below.
        s.rt->take_change();
        const uint64_t version = s.rt->version();
        uint64_t box_serial;
        {
            std::lock_guard lock(s.box_mutex);
            box_serial = s.box_serial;
        }
        if (version != s.posted_version || box_serial != s.posted_box_serial) {
            s.posted_version = version;
            s.posted_box_serial = box_serial;
            s.frame_dirty = true;
            glutPostRedisplay();
        }
        do {
            s.glut_work_pending = false;
            glutMainLoopEvent();
        } while (s.glut_work_pending);
        if (s.rt->finished())
            break;
        if (XPending(s.display) > 0) // also flushes our requests
            continue;
        pollfd fds[2] = { { x_fd, POLLIN, 0 }, { s.wake_fd, POLLIN, 0 } };
        poll(fds, 2, -1);
    }
    glutDestroyWindow(s.window);
    glutMainLoopEvent(); // let freeglut finish the destruction
    return 0;
}

} // namespace screen
