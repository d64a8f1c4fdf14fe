// The screen runtime as the reader sees it: one 640x480 page of 16 colour
// indices with a text grid, a key buffer, numbered files, embedded data,
// numbered run-time errors and a beep.
//
// Every operation acts on the current runtime (see runtime.h). Conventions:
//  - While a run-time error is pending, every operation does nothing and
//    every read gives 0 or the empty text, until the next stop_point().
//  - Rows and columns of the text grid count from 1; pixels from 0.
//  - Texts are byte strings; no operation converts or terminates them.
#pragma once

#include <atomic>
#include <concepts>
#include <cstdint>
#include <source_location>
#include <span>
#include <string>
#include <string_view>

namespace screen {

// A program for the runtime: its entry and its embedded data text.
struct Program {
    void (*entry)() = nullptr;
    std::string_view data;
};

// --- Run-time errors and stop points ---------------------------------------

enum ErrorCode : int {
    kSyntaxError = 2,
    kOutOfData = 4,
    kIllegalFunctionCall = 5,
    kOverflow = 6,
    kOutOfMemory = 7,
    kSubscriptOutOfRange = 9,
    kFileNotFound = 53,
    kInputPastEndOfFile = 62,
    kDeviceUnavailable = 68,
    kPermissionDenied = 70,
    kPathFileAccessError = 75,
    kPathNotFound = 76,
};

// Fixed text of an error number ("Unprintable error" for unknown numbers).
std::string_view error_text(int code);

// Makes `code` the pending error unless one is pending already.
void raise_error(int code);
// Ends the program at once through the critical-error box (exit code 0).
[[noreturn]] void raise_critical(std::string_view message);
bool error_pending();

// Called by the reader after every elementary step. Delivers a pending
// error, holds the reader while paused, ends it when the program closes.
// Inline, since the reader passes one after every step: only the flag that
// something needs attention is read here.
namespace detail {
extern constinit thread_local const std::atomic<unsigned>* t_attention; // never null
void answer_stop_point(int line);
} // namespace detail
inline void stop_point(std::source_location where = std::source_location::current())
{
    if (detail::t_attention->load(std::memory_order_relaxed))
        detail::answer_stop_point(int(where.line()));
}

// The error report: once armed, errors go to the program's entry again with
// the error flag set instead of to the error box.
void arm_error_report();
bool error_flag(); // set while the entry is being entered for a report
void clear_error_flag();
void set_report_running(); // errors raised from now on go to the error box
int reported_error();      // the number of the error being reported

// --- Program end ------------------------------------------------------------

// Closes files, writes "Press any key to continue" on the bottom text row,
// discards waiting keys, waits for a new key and ends with exit code 0.
[[noreturn]] void end_program();

// --- Display ----------------------------------------------------------------

// Selects the 640x480 mode with 16 colours: page cleared, cursor at 1,1,
// text colour 15 on 0, default palette.
void select_mode_640x480();
// Fills the page with colour 0 and puts the cursor at row 1, column 1.
void clear_screen();
// Palette entry from 65536*blue + 256*green + red, components 0..63.
void set_palette_entry(int index, int32_t packed);
void restore_default_palette();

// --- Text ---------------------------------------------------------------------

void set_text_colour(int colour);
void locate(int row, int column);
int cursor_row();
int cursor_column();
// One output item written at the cursor (fit rule, column-80 hold,
// control bytes).
void print_item(std::string_view text);
// A number item: its decimal text with a leading space when not negative,
// then one space.
void print_number(double value);
// Zone advance to the next print zone (columns 15, 29, 43, 57, then row end).
void print_next_zone();
// Ends the line: cursor to column 1 of the next row, scrolling below row 29.
void print_end_line();

// --- Graphics ---------------------------------------------------------------

enum class DrawOp { Xor, And, Or };

void fill_rect(int x1, int y1, int x2, int y2, int colour);
void pset(int x, int y, int colour);
int point(int x, int y);
// Captures the rectangle into `array` from element `first` on, in the
// image-buffer format (width, height, then per row four bit planes).
void capture_image(int x1, int y1, int x2, int y2, std::span<int16_t> array, int first);
// Draws the image that starts at element `first` with its top-left pixel at
// (x, y), combining each pixel with the page by `op`.
void draw_image(int x, int y, std::span<const int16_t> array, int first, DrawOp op);

// --- Sound ------------------------------------------------------------------

// Starts a 783.99 Hz tone of 0.2 s, then waits 0.25 s.
void beep();

// --- Keyboard -----------------------------------------------------------------

// Takes the oldest key from the key buffer, waiting as long as needed. A key
// without a character code gives the character 0.
std::string read_key();
// Waits for a key press made after the call began; leaves the key buffered.
void wait_key_press();

// --- Files ------------------------------------------------------------------

int free_file_number();
void open_for_input(std::string_view name, int number);
bool end_of_file(int number);
// Reads one text item (comma or line end separated) into `item`.
void input_item(int number, std::string& item);
void close_file(int number);
void close_all_files();

// --- Embedded data ---------------------------------------------------------

// Reads the next value of the program's embedded data, rounded half to even.
void read_data(int16_t& value);

// --- Text operations (none of them raises an error) --------------------------

int16_t len(std::string_view text);
std::string left(std::string_view text, int n);
std::string right(std::string_view text, int n);
// The character at position i from 1; empty outside 1..len.
std::string mid1(std::string_view text, int i);
// Position (from 1) of the first occurrence of `needle` in `haystack`, or 0.
int instr(std::string_view haystack, std::string_view needle);
std::string ucase(std::string_view text);
std::string ltrim(std::string_view text);
std::string rtrim(std::string_view text);
// The same for a text given away (std::move): trimmed where it stands, so a
// long text is not copied.
std::string ltrim_given(std::string&& text);
std::string rtrim_given(std::string&& text);
template <class Text>
requires std::same_as<Text, std::string> std::string ltrim(Text&& text) { return ltrim_given(std::move(text)); }
template <class Text>
requires std::same_as<Text, std::string> std::string rtrim(Text&& text) { return rtrim_given(std::move(text)); }
std::string chr(int code);
// Decimal text of a number, with a leading space when not negative.
std::string str(double value);
// Number from text: sign, digits, point, exponent D/E/d/e, &H/&O/&B forms;
// spaces and tabs are skipped wherever they stand.
double val(std::string_view text);

// --- Storing into 16-bit integers ---------------------------------------------

// A floating-point value stored into a 16-bit integer: narrowed to single
// precision, rounded half to even; outside -32768..32767 raises error 6.
int16_t to_int16(double value);

// --- Checked arrays -----------------------------------------------------------

// Back to zero or empty. A text is emptied in place, and only if it holds
// something: its room is kept for the next, and the thousands of empty score
// lines cost a look at their lengths, not a write into each one's storage.
namespace detail {
template <typename T> void clear_element(T& e)
{
    if constexpr (requires { e.clear(); }) {
        if (!e.empty())
            e.clear();
    } else {
        e = T {};
    }
}
} // namespace detail

// A fixed array with inclusive bounds. An index outside them raises error 9
// and the access does nothing: reads give 0, writes are lost. While an error
// is pending every access does nothing.
template <typename T, int Lo, int Hi> class Array {
public:
    T& operator()(int i)
    {
        if (i < Lo || i > Hi) {
            raise_error(kSubscriptOutOfRange);
            return scratch();
        }
        if (error_pending())
            return scratch();
        return items_[i - Lo];
    }
    void clear()
    {
        for (auto& e : items_)
            detail::clear_element(e);
    }
    std::span<T> span() { return items_; }
    std::span<const T> span() const { return items_; }
    static constexpr int size() { return Hi - Lo + 1; }

private:
    T& scratch()
    {
        scratch_ = T {};
        return scratch_;
    }
    T items_[Hi - Lo + 1] {};
    T scratch_ {};
};

template <typename T, int Lo1, int Hi1, int Lo2, int Hi2> class Array2 {
public:
    T& operator()(int i, int j)
    {
        if (i < Lo1 || i > Hi1 || j < Lo2 || j > Hi2) {
            raise_error(kSubscriptOutOfRange);
            return scratch();
        }
        if (error_pending())
            return scratch();
        return items_[i - Lo1][j - Lo2];
    }
    void clear()
    {
        for (auto& row : items_)
            for (auto& e : row)
                detail::clear_element(e);
    }

private:
    T& scratch()
    {
        scratch_ = T {};
        return scratch_;
    }
    T items_[Hi1 - Lo1 + 1][Hi2 - Lo2 + 1] {};
    T scratch_ {};
};

} // namespace screen
