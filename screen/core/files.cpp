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
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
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

struct Files::OpenFile {
    int fd = -1;
    std::array<uint8_t, size_t(64) << 10> buffer;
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

using OpenFile = Files::OpenFile;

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
    case ENOTDIR: return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case EBUSY:
    case EAGAIN: return kPermissionDenied;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM: return kDeviceUnavailable;
    default: return kFileNotFound;
    }
}

int read_failure_error(int err)
{
    switch (err) {
    case EACCES:
    case EPERM:
    case EAGAIN: // a locked region
        return kPermissionDenied;
    default: return kPathFileAccessError;
    }
}

namespace {

bool ends_item(int b) { return b == ',' || b == '\r' || b == '\n'; }

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool equal_ignoring_case(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return ascii_lower(x) == ascii_lower(y);
           });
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
    // A long item is read in many refills: each answers a close or Pause.
    Runtime& rt = Runtime::current();
    if (rt.needs_attention())
        rt.input.hold_or_end();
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

// The bytes of one item as they are read. A short item grows in a string;
// a long one goes into blocks mapped outside the heap, and is assembled
// once at its exact length, so that it costs no growth slack and the blocks'
// memory goes back as soon as they are copied.
class ItemBytes {
public:
    ItemBytes() = default;
    ItemBytes(const ItemBytes&) = delete;
    ItemBytes& operator=(const ItemBytes&) = delete;
    ~ItemBytes()
    {
        for (auto& block : blocks_)
            ::munmap(block.data, kBlockSize);
    }

    void append(const uint8_t* bytes, size_t count)
    {
        if (count == 0)
            return;
        size_t blanks = 0;
        while (blanks < count && is_blank(bytes[count - 1 - blanks]))
            ++blanks;
        trailing_blanks_ = blanks == count ? trailing_blanks_ + blanks : blanks;
        size_ += count;
        if (blocks_.empty() && head_.size() + count <= kBlockSize) {
            head_.append(reinterpret_cast<const char*>(bytes), count);
            return;
        }
        while (count > 0) {
            if (blocks_.empty() || blocks_.back().used == kBlockSize)
                new_block();
            Block& block = blocks_.back();
            const size_t n = std::min(count, kBlockSize - block.used);
            std::memcpy(block.data + block.used, bytes, n);
            block.used += n;
            bytes += n;
            count -= n;
        }
    }

    // The item, less `drop_blanks` trailing blanks when asked.
    std::string take(bool drop_blanks)
    {
        const size_t length = size_ - (drop_blanks ? trailing_blanks_ : 0);
        if (blocks_.empty()) {
            head_.resize(length);
            return std::move(head_);
        }
        std::string text;
        text.reserve(length);
        text.append(head_.data(), std::min(head_.size(), length));
        head_ = {};
        for (auto& block : blocks_) {
            text.append(block.data, std::min(block.used, length - text.size()));
            ::munmap(block.data, kBlockSize);
        }
        blocks_.clear();
        return text;
    }

private:
    static constexpr size_t kBlockSize = size_t(1) << 20;
    struct Block {
        char* data;
        size_t used;
    };
    void new_block()
    {
        void* p = ::mmap(nullptr, kBlockSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        blocks_.push_back({ static_cast<char*>(p), 0 });
    }

    std::string head_;
    std::vector<Block> blocks_;
    size_t size_ = 0;
    size_t trailing_blanks_ = 0;
};

// Takes bytes up to the first one that `stops` the run, or the end of the
// data, giving them to `keep` (when not null) a buffer at a time; returns
// the byte that stopped the run, not taken, or kNoByte.
template <class Stops> int take_run(OpenFile& f, ItemBytes* keep, Stops stops)
{
    int b = peek_data(f);
    while (b != kNoByte) {
        const uint8_t* begin = f.buffer.data() + f.at;
        const uint8_t* end = f.buffer.data() + f.filled;
        const uint8_t* p = begin;
        while (p != end && !stops(*p) && *p != kEndOfText)
            ++p;
        if (keep)
            keep->append(begin, size_t(p - begin));
        f.at += size_t(p - begin);
        b = peek_data(f);
        if (p != end)
            return b;
    }
    return b;
}

// The common case of a short unquoted item whose every looked-at byte is
// already in the buffer: taken without the general reading machinery. False
// (nothing taken) when the buffer does not hold enough to decide.
bool take_item_in_buffer(OpenFile& f, std::string& item)
{
    if (f.end_marked)
        return false;
    const uint8_t* const data = f.buffer.data();
    const size_t filled = f.filled;
    size_t i = f.at;
    while (i < filled && is_blank(data[i]))
        ++i;
    if (i == filled || data[i] == '"' || data[i] == kEndOfText)
        return false;
    const size_t start = i;
    while (i < filled && !ends_item(data[i]) && data[i] != kEndOfText)
        ++i;
    if (i == filled || data[i] == kEndOfText)
        return false;
    size_t end = i;
    while (end > start && is_blank(data[end - 1]))
        --end;
    size_t next = i + 1;
    if (data[i] != ',') {
        // A line end: its partner and then the byte after must be in sight.
        if (next == filled)
            return false;
        if (data[next] == (data[i] == '\r' ? '\n' : '\r')) {
            ++next;
            if (next == filled)
                return false;
        }
        if (data[next] == kEndOfText)
            f.end_marked = true;
    }
    if (end == start)
        item.clear();
    else
        item.assign(reinterpret_cast<const char*>(data) + start, end - start);
    f.at = next;
    return true;
}

OpenFile* find_file(Runtime& rt, int number)
{
    OpenFile* f = rt.files.find(number);
    if (!f)
        raise_error(kIllegalFunctionCall);
    return f;
}

} // namespace

int free_file_number()
{
    return operation([&](Runtime& rt) -> int {
        for (int n = 1; n <= kMaxFileNumber; ++n)
            if (!rt.files.is_open(n))
                return n;
        raise_error(kIllegalFunctionCall);
        return 0;
    });
}

void open_for_input(std::string_view name, int number)
{
    operation([&](Runtime& rt) {
        if (number < 1 || number > kMaxFileNumber || rt.files.is_open(number)) {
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
        rt.files.add(number, file);
        // A byte 26 as the very first byte leaves the file without data.
        if (st.st_size > 0 && peek_byte(*file) == kEndOfText)
            file->end_marked = true;
    });
}

bool end_of_file(int number)
{
    return operation([&](Runtime& rt) -> bool {
        OpenFile* f = find_file(rt, number);
        if (!f)
            return false;
        if (f->end_marked)
            return true;
        // Bytes already read are there to be taken whatever the file's length
        // is now; only past them is the length asked anew. (Asking at every
        // test would cost a system call per item.)
        if (f->at < f->filled)
            return false;
        struct stat st;
        if (::fstat(f->fd, &st) != 0) {
            raise_error(read_failure_error(errno));
            return false;
        }
        return f->position() >= int64_t(st.st_size);
    });
}

namespace {

// Any item, across refills of the buffer; kept out of line so that the
// common short item costs little.
[[gnu::noinline]] void read_item(Runtime& rt, OpenFile* f, std::string& item)
{
    int b = peek_data(*f);
    while (is_blank(b))
        b = take_and_peek(*f);
    if (b == kNoByte) {
        if (operations_skipped(rt))
            return; // the read failed
        item.clear();
        raise_error(kInputPastEndOfFile);
        return;
    }

    ItemBytes text;
    bool drop_blanks = false;
    if (b == '"') {
        ++f->at;
        b = take_run(*f, &text, [](uint8_t c) { return c == '"'; });
        if (b == '"') { // the rest up to the separator is dropped
            ++f->at;
            b = take_run(*f, nullptr, [](uint8_t c) { return ends_item(c); });
        }
    } else {
        b = take_run(*f, &text, [](uint8_t c) { return ends_item(c); });
        drop_blanks = true;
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
    if (operations_skipped(rt))
        return;
    item = text.take(drop_blanks);
}

} // namespace

void input_item(int number, std::string& item)
{
    operation([&](Runtime& rt) {
        OpenFile* f = find_file(rt, number);
        if (f && !take_item_in_buffer(*f, item))
            read_item(rt, f, item);
    });
}

void close_file(int number)
{
    operation([&](Runtime& rt) { rt.files.remove(number); });
}

void close_all_files()
{
    // Also while an error is pending: the program's end relies on it.
    Runtime::current().files.clear();
}

} // namespace screen
