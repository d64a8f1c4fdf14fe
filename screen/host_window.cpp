// The window: freeglut + GLEW + OpenGL presenter of the runtime's page.
//
// Implemented:
//  - Frames: the page through the palette into a texture, shown through a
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
//  - An Xlib wire-to-event hook catches what freeglut does not deliver:
//    Pause (hold the reader), Ctrl+Break (close) and WM_DELETE_WINDOW (close;
//    freeglut never sees it, so it never destroys the window).
//  - Alt+Enter toggles full screen.
//  - The error box and the critical-error box, drawn over the frame with the
//    built-in font; answered by Y/N/Enter/Tab/arrows or the mouse.
#include "screen/host.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h> // XESetWireToEvent
#include <X11/keysym.h>
#undef min
#undef max

namespace screen {

namespace {

// --- Boxes ------------------------------------------------------------------------

enum class BoxKind { Hidden, Error, Critical };

struct Box {
    BoxKind kind = BoxKind::Hidden;
    int code = 0;
    int line = 0;
    std::string text;
    int focus = 0; // 0: Yes (or OK), 1: No
};

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

struct BoxLayout {
    Rect frame;
    Rect title;
    std::vector<std::string> lines; // the text lines under the title
    Rect buttons[2];                // Yes and No, or OK alone
    int button_count = 0;
};

constexpr int kBoxPadding = 12;
constexpr int kButtonWidth = 72;
constexpr int kButtonHeight = 24;
constexpr int kLineGap = 4;

// Splits `text` into lines of at most `columns` characters, at spaces where
// it can.
std::vector<std::string> wrap_text(const std::string& text, size_t columns)
{
    std::vector<std::string> lines;
    std::string rest = text;
    while (rest.size() > columns) {
        size_t cut = rest.rfind(' ', columns);
        if (cut == std::string::npos || cut == 0)
            cut = columns;
        lines.push_back(rest.substr(0, cut));
        rest.erase(0, rest[cut] == ' ' ? cut + 1 : cut);
    }
    lines.push_back(rest);
    return lines;
}

BoxLayout layout_box(const Box& box, int frame_height)
{
    BoxLayout l;
    const int max_columns = (kPageWidth - 4 * kBoxPadding) / kCellWidth;
    std::string title;
    if (box.kind == BoxKind::Error) {
        title = "Unhandled Error #" + std::to_string(box.code);
        l.lines.push_back("Line: " + std::to_string(box.line));
        for (auto& line : wrap_text(box.text, size_t(max_columns)))
            l.lines.push_back(line);
        l.lines.push_back("Continue?");
        l.button_count = 2;
    } else {
        title = "Critical Error";
        l.lines = wrap_text(box.text, size_t(max_columns));
        l.button_count = 1;
    }
    size_t widest = title.size();
    for (auto& line : l.lines)
        widest = std::max(widest, line.size());
    const int text_width = int(widest) * kCellWidth;
    const int buttons_width = l.button_count * kButtonWidth + (l.button_count - 1) * kBoxPadding;
    const int width = std::max({ 280, text_width, buttons_width }) + 2 * kBoxPadding;
    const int title_height = kCellHeight + 8;
    const int height = title_height + kBoxPadding + int(l.lines.size()) * (kCellHeight + kLineGap)
        + kBoxPadding + kButtonHeight + kBoxPadding;
    l.frame = { (kPageWidth - width) / 2, (frame_height - height) / 2, width, height };
    l.title = { l.frame.x, l.frame.y, width, title_height };
    const int buttons_y = l.frame.y + height - kBoxPadding - kButtonHeight;
    int bx = l.frame.x + (width - buttons_width) / 2;
    for (int i = 0; i < l.button_count; ++i) {
        l.buttons[i] = { bx, buttons_y, kButtonWidth, kButtonHeight };
        bx += kButtonWidth + kBoxPadding;
    }
    return l;
}

// --- Drawing onto the frame image ----------------------------------------------------

// A pixel as GL_BGRA bytes in memory, the window's own order.
constexpr uint32_t rgba(int r, int g, int b) { return uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16 | 0xFF000000u; }

constexpr uint32_t kBoxFace = rgba(212, 208, 200);
constexpr uint32_t kBoxText = rgba(0, 0, 0);
constexpr uint32_t kBoxEdge = rgba(64, 64, 64);
constexpr uint32_t kTitleFace = rgba(0, 0, 128);
constexpr uint32_t kTitleText = rgba(255, 255, 255);
constexpr uint32_t kFocusEdge = rgba(0, 0, 160);

// The frame image, stored bottom row first as GL counts rows, so that the
// presentation is a plain copy with no flip.
struct Image {
    uint32_t* pixels;
    int width;
    int height;

    uint32_t& at(int x, int y) { return pixels[size_t(height - 1 - y) * size_t(width) + size_t(x)]; }

    void fill(const Rect& r, uint32_t c)
    {
        for (int y = std::max(r.y, 0); y < std::min(r.y + r.h, height); ++y)
            for (int x = std::max(r.x, 0); x < std::min(r.x + r.w, width); ++x)
                at(x, y) = c;
    }
    void outline(const Rect& r, int thickness, uint32_t c)
    {
        fill({ r.x, r.y, r.w, thickness }, c);
        fill({ r.x, r.y + r.h - thickness, r.w, thickness }, c);
        fill({ r.x, r.y, thickness, r.h }, c);
        fill({ r.x + r.w - thickness, r.y, thickness, r.h }, c);
    }
    // Glyph pixels only; the background stays.
    void text(int x, int y, const std::string& s, uint32_t c)
    {
        for (unsigned char ch : s) {
            for (int row = 0; row < kCellHeight; ++row) {
                const uint8_t bits = kFont8x16[ch][row];
                for (int col = 0; col < kCellWidth; ++col) {
                    const int px = x + col, py = y + row;
                    if ((bits & (0x80 >> col)) && px >= 0 && py >= 0 && px < width && py < height)
                        at(px, py) = c;
                }
            }
            x += kCellWidth;
        }
    }
};

void draw_box(Image& image, const Box& box)
{
    const BoxLayout l = layout_box(box, image.height);
    image.fill(l.frame, kBoxFace);
    image.outline(l.frame, 1, kBoxEdge);
    image.fill(l.title, kTitleFace);
    const std::string title = box.kind == BoxKind::Error ? "Unhandled Error #" + std::to_string(box.code)
                                                         : "Critical Error";
    image.text(l.title.x + kBoxPadding, l.title.y + 4, title, kTitleText);
    int y = l.title.y + l.title.h + kBoxPadding;
    for (auto& line : l.lines) {
        image.text(l.frame.x + kBoxPadding, y, line, kBoxText);
        y += kCellHeight + kLineGap;
    }
    static const char* const kLabels[2][2] = { { "OK", "" }, { "Yes", "No" } };
    for (int i = 0; i < l.button_count; ++i) {
        const Rect& b = l.buttons[i];
        image.outline(b, 1, kBoxEdge);
        if (i == box.focus)
            image.outline({ b.x + 1, b.y + 1, b.w - 2, b.h - 2 }, 2, kFocusEdge);
        const std::string label = kLabels[l.button_count - 1][i];
        image.text(b.x + (b.w - int(label.size()) * kCellWidth) / 2, b.y + (b.h - kCellHeight) / 2, label,
                   kBoxText);
    }
}

} // namespace

// --- The host's state ---------------------------------------------------------------

using CopySubBuffer = void (*)(Display*, GLXDrawable, int x, int y, int width, int height);

struct WindowHost::State {
    Runtime* rt = nullptr;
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
    int asked_width = kPageWidth;  // the size last asked for the window
    int asked_height = 400;
    bool follow_frame_size = true;
    bool full_screen = false;

    // Frames.
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(kPageWidth) * kMaxPageHeight);
    std::vector<uint8_t> page_copy = std::vector<uint8_t>(size_t(kPageWidth) * kMaxPageHeight);
    std::vector<uint8_t> shown_indices = std::vector<uint8_t>(size_t(kPageWidth) * kMaxPageHeight); // of `pixels`
    std::array<Rgb6, 16> shown_palette {};
    int frame_height = 0; // 0 until the first frame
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
    bool box_on_frame = false;     // the last frame showed a box
    bool full_present_due = true;  // the window was exposed or resized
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
        while (read(wake_fd, &count, sizeof count) > 0) {
        }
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

namespace {

WindowHost::State* g_state = nullptr; // freeglut's callbacks are plain functions

// --- Frames -----------------------------------------------------------------------------

// Builds the frame image from the page, the palette and the box, uploads
// what changed, and returns that part (page coordinates; empty when nothing
// changed).
Rect build_frame(WindowHost::State& s)
{
    Runtime& rt = *s.rt;
    std::array<Rgb6, 16> palette;
    int height;
    {
        // Copy out quickly: the reader's drawing waits for this lock.
        std::lock_guard lock(rt.page_mutex);
        palette = rt.palette;
        height = rt.page.height();
        for (int y = 0; y < height; ++y)
            std::memcpy(&s.page_copy[size_t(y) * kPageWidth], rt.page.row(y), kPageWidth);
    }
    std::array<uint32_t, 16> colours;
    for (size_t i = 0; i < colours.size(); ++i)
        colours[i] = rgba(shown_component(palette[i].r), shown_component(palette[i].g), shown_component(palette[i].b));
    const bool same_palette = std::memcmp(palette.data(), s.shown_palette.data(), sizeof palette) == 0;
    const bool whole = height != s.frame_height || !same_palette || s.box_on_frame;
    s.shown_palette = palette;

    int left = kPageWidth, right = -1, top = kMaxPageHeight, bottom = -1;
    for (int y = 0; y < height; ++y) {
        const uint8_t* now = &s.page_copy[size_t(y) * kPageWidth];
        uint8_t* shown = &s.shown_indices[size_t(y) * kPageWidth];
        int first = 0, last = kPageWidth - 1;
        if (!whole) {
            if (std::memcmp(now, shown, kPageWidth) == 0)
                continue;
            while (now[first] == shown[first])
                ++first;
            while (now[last] == shown[last])
                --last;
        }
        uint32_t* out = &s.pixels[size_t(height - 1 - y) * kPageWidth];
        for (int x = first; x <= last; ++x)
            out[x] = colours[now[x] & 15];
        std::memcpy(shown + first, now + first, size_t(last - first + 1));
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    Box box;
    {
        std::lock_guard lock(s.box_mutex);
        if (!s.box_answered)
            box = s.box;
    }
    const bool box_shown = box.kind != BoxKind::Hidden;
    if (box_shown) {
        Image image { s.pixels.data(), kPageWidth, height };
        draw_box(image, box);
    }
    Rect changed;
    if (top <= bottom)
        changed = { left, top, right - left + 1, bottom - top + 1 };
    if (whole || box_shown)
        changed = { 0, 0, kPageWidth, height };
    s.box_on_frame = box_shown;

    if (changed.w > 0) {
        const int gl_y = height - changed.y - changed.h; // GL counts rows from the bottom
        glBindTexture(GL_TEXTURE_2D, s.texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, kPageWidth);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, changed.x);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, gl_y);
        glTexSubImage2D(GL_TEXTURE_2D, 0, changed.x, gl_y, changed.w, changed.h, GL_BGRA, GL_UNSIGNED_BYTE,
                        s.pixels.data());
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    }
    if (height != s.frame_height) {
        s.frame_height = height;
        if (s.follow_frame_size && !s.full_screen
            && (s.asked_width != kPageWidth || s.asked_height != height)) {
            s.asked_width = kPageWidth;
            s.asked_height = height;
            glutReshapeWindow(kPageWidth, height);
            s.glut_work_pending = true;
        }
    }
    s.frame_dirty = false;
    return changed;
}

// The frame's place in the window: as large as fits, proportions kept, centred.
Rect letterbox(const WindowHost::State& s)
{
    const int fh = s.frame_height > 0 ? s.frame_height : 400;
    const double scale = std::min(double(s.window_width) / kPageWidth, double(s.window_height) / fh);
    const int w = std::max(1, int(kPageWidth * scale + 0.5));
    const int h = std::max(1, int(fh * scale + 0.5));
    return { (s.window_width - w) / 2, (s.window_height - h) / 2, w, h };
}

void present(WindowHost::State& s)
{
    const Rect r = letterbox(s); // top-left origin
    const int fh = s.frame_height > 0 ? s.frame_height : 400;
    glViewport(0, 0, s.window_width, s.window_height);
    const bool bars = r.w != s.window_width || r.h != s.window_height;
    if (bars || s.frame_height == 0) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    if (s.frame_height == 0)
        return;
    const int bottom = s.window_height - r.y - r.h; // GL counts rows from the bottom
    if (s.use_framebuffer) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, s.framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, kPageWidth, fh, r.x, bottom, r.x + r.w, bottom + r.h, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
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
        || s.window_height != s.frame_height)
        return false;
    const int gl_y = s.frame_height - part.y - part.h;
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
    if (button != GLUT_LEFT_BUTTON || state != GLUT_UP || s.frame_height == 0)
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
    const int py = (y - r.y) * s.frame_height / r.h;
    const BoxLayout l = layout_box(box, s.frame_height);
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

// --- Xlib hooks: what freeglut does not deliver ------------------------------------------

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

void read_keycodes(WindowHost::State& s)
{
    s.pause_keycode = XKeysymToKeycode(s.display, XK_Pause);
    s.break_keycode = XKeysymToKeycode(s.display, XK_Break);
    s.keymap_changed = false;
}

int on_x_io_error(Display*)
{
    std::fputs("chess-reader: lost the connection to the display\n", stderr);
    end_process_now(1);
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

bool has_geometry_option(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-geometry") == 0)
            return true;
    return false;
}

} // namespace

// --- WindowHost -------------------------------------------------------------------------

WindowHost::WindowHost()
    : state_(std::make_unique<State>())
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

void WindowHost::attach(Runtime& runtime) { state_->rt = &runtime; }

void WindowHost::wake() { state_->wake(); }

void WindowHost::close_program() { state_->close_program(); }

void WindowHost::page_changed() { state_->wake(); }

void WindowHost::tone(double hz, double seconds) { play_tone(hz, seconds); }

BoxAnswer WindowHost::error_box(int code, int line, std::string_view text)
{
    State& s = *state_;
    std::unique_lock lock(s.box_mutex);
    if (s.closing)
        return BoxAnswer::Closed;
    s.box = { BoxKind::Error, code, line, std::string(text), 0 };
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

void WindowHost::critical_box(std::string_view message)
{
    State& s = *state_;
    std::unique_lock lock(s.box_mutex);
    if (s.closing)
        return;
    s.box = { BoxKind::Critical, 0, 0, std::string(message), 0 };
    s.box_answered = false;
    ++s.box_serial;
    s.wake();
    s.box_cv.wait(lock, [&] { return s.box_answered || s.closing; });
    s.box = {};
    s.box_answered = false;
    ++s.box_serial;
    s.wake();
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
