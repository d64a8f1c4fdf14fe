// Numbered files opened for reading, and the reading of text items.
//
// The end of the data is the end of the file or its first byte 26; a byte 26
// is never consumed, so once met it stays the end. The file is not locked:
// the end-of-file test asks for the file's length anew each time.
#include "screen/core/runtime.h"
#include "screen/core/text_scan.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace screen {

// Maps the reason an open failed onto a run-time error.
int open_failure_error(int err, const std::string& name);
// Maps the reason a read failed onto a run-time error.
int read_failure_error(int err);

constexpr int kMaxFileNumber = 255;
constexpr int kEndOfText = 26;
constexpr int kNoByte = -1;

struct Runtime::OpenFile {
    int fd = -1;
    std::array<uint8_t, 4096> buffer {};
    size_t at = 0;            // next unread byte in buffer
    size_t filled = 0;        // bytes held in buffer
    int64_t buffer_start = 0; // file offset of buffer[0]
    bool end_marked = false;  // a byte 26 was met, or a read found no byte left

    explicit OpenFile(int descriptor) : fd(descriptor) {}
    ~OpenFile() { ::close(fd); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    int64_t position() const { return buffer_start + int64_t(at); }
};

using OpenFile = Runtime::OpenFile;

int open_failure_error(int err, const std::string& name)
{
    switch (err) {
    case ENOENT: {
        const size_t slash = name.rfind('/');
        if (slash == std::string::npos)
            return kFileNotFound;
        const std::string folder = slash == 0 ? "/" : name.substr(0, slash);
        struct stat st;
        if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return kPathNotFound;
        return kFileNotFound;
    }
    case ENOTDIR:
        return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case EBUSY:
    case EAGAIN:
        return kPermissionDenied;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
        return kDeviceUnavailable;
    default:
        return kFileNotFound;
    }
}

int read_failure_error(int err)
{
    switch (err) {
    case EACCES:
    case EPERM:
    case EAGAIN: // a locked region
        return kPermissionDenied;
    default:
        return kPathFileAccessError;
    }
}

namespace {

bool ends_item(int b) { return b == ',' || b == '\r' || b == '\n'; }

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool equal_ignoring_case(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

// The name in the current folder that equals `name` ignoring ASCII case (the
// first in byte order when several do), or the empty text.
std::string find_ignoring_case(const std::string& name)
{
    std::vector<std::string> found;
    if (DIR* dir = ::opendir(".")) {
        while (const dirent* entry = ::readdir(dir))
            if (equal_ignoring_case(entry->d_name, name))
                found.emplace_back(entry->d_name);
        ::closedir(dir);
    }
    if (found.empty())
        return {};
    return *std::min_element(found.begin(), found.end());
}

// Opens `name` for reading; -1 with `err` set on failure.
int open_descriptor(const std::string& name, int& err)
{
    // Non-blocking so that a pipe without a writer cannot hold the open.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
    int fd = ::open(name.c_str(), flags);
    err = errno;
    if (fd < 0 && err == ENOENT && name.find('/') == std::string::npos) {
        const std::string other = find_ignoring_case(name);
        if (!other.empty()) {
            fd = ::open(other.c_str(), flags);
            err = errno;
        }
    }
    return fd;
}

// The next byte without consuming it; kNoByte when none is left or the read
// failed (the failure raised).
int peek_byte(OpenFile& f)
{
    if (f.at < f.filled)
        return f.buffer[f.at];
    f.buffer_start += int64_t(f.filled);
    f.at = f.filled = 0;
    ssize_t n;
    do
        n = ::read(f.fd, f.buffer.data(), f.buffer.size());
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        raise_error(read_failure_error(errno));
        return kNoByte;
    }
    if (n == 0)
        return kNoByte;
    f.filled = size_t(n);
    return f.buffer[0];
}

// The next byte of the data; kNoByte at the end of the data, which marks it.
int peek_data(OpenFile& f)
{
    if (f.end_marked)
        return kNoByte;
    const int b = peek_byte(f);
    if (b == kNoByte || b == kEndOfText) {
        f.end_marked = true;
        return kNoByte;
    }
    return b;
}

int take_and_peek(OpenFile& f)
{
    ++f.at;
    return peek_data(f);
}

OpenFile* find_file(Runtime& rt, int number)
{
    const auto it = rt.files.find(number);
    if (it == rt.files.end()) {
        raise_error(kIllegalFunctionCall);
        return nullptr;
    }
    return it->second.get();
}

} // namespace

int free_file_number()
{
    Runtime& rt = Runtime::current();
    if (rt.pending_error)
        return 0;
    for (int n = 1; n <= kMaxFileNumber; ++n)
        if (!rt.files.contains(n))
            return n;
    raise_error(kIllegalFunctionCall);
    return 0;
}

void open_for_input(std::string_view name, int number)
{
    Runtime& rt = Runtime::current();
    if (rt.pending_error)
        return;
    if (number < 1 || number > kMaxFileNumber || rt.files.contains(number)) {
        raise_error(kIllegalFunctionCall);
        return;
    }
    const std::string path(name);
    if (path.find('\0') != std::string::npos) {
        raise_error(kFileNotFound);
        return;
    }
    int err = 0;
    const int fd = open_descriptor(path, err);
    if (fd < 0) {
        raise_error(open_failure_error(err, path));
        return;
    }
    auto file = std::make_shared<OpenFile>(fd);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        raise_error(kFileNotFound);
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        raise_error(kPermissionDenied); // a folder is refused as a file
        return;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    rt.files[number] = file;
    // A byte 26 as the very first byte leaves the file without data.
    if (st.st_size > 0 && peek_byte(*file) == kEndOfText)
        file->end_marked = true;
}

bool end_of_file(int number)
{
    Runtime& rt = Runtime::current();
    if (rt.pending_error)
        return false;
    OpenFile* f = find_file(rt, number);
    if (!f)
        return false;
    if (f->end_marked)
        return true;
    struct stat st;
    if (::fstat(f->fd, &st) != 0) {
        raise_error(read_failure_error(errno));
        return false;
    }
    return f->position() >= int64_t(st.st_size);
}

void input_item(int number, std::string& item)
{
    Runtime& rt = Runtime::current();
    if (rt.pending_error)
        return;
    OpenFile* f = find_file(rt, number);
    if (!f)
        return;

    int b = peek_data(*f);
    while (is_blank(b))
        b = take_and_peek(*f);
    if (b == kNoByte) {
        if (rt.pending_error)
            return; // the read failed
        item.clear();
        raise_error(kInputPastEndOfFile);
        return;
    }

    std::string text;
    if (b == '"') {
        b = take_and_peek(*f);
        while (b != kNoByte && b != '"') {
            text += char(b);
            b = take_and_peek(*f);
        }
        if (b == '"') { // the rest up to the separator is dropped
            b = take_and_peek(*f);
            while (b != kNoByte && !ends_item(b))
                b = take_and_peek(*f);
        }
    } else {
        while (b != kNoByte && !ends_item(b)) {
            text += char(b);
            b = take_and_peek(*f);
        }
        while (!text.empty() && is_blank(text.back()))
            text.pop_back();
    }

    if (b == ',') {
        ++f->at;
    } else if (b == '\r' || b == '\n') {
        const int partner = b == '\r' ? '\n' : '\r';
        // Looking at the byte after the line end marks the end when there
        // is none or it is a byte 26.
        if (take_and_peek(*f) == partner)
            take_and_peek(*f);
    }
    if (rt.pending_error)
        return;
    item = std::move(text);
}

void close_file(int number)
{
    Runtime& rt = Runtime::current();
    if (rt.pending_error)
        return;
    rt.files.erase(number);
}

void close_all_files()
{
    // Also while an error is pending: the program's end relies on it.
    Runtime::current().files.clear();
}

} // namespace screen
