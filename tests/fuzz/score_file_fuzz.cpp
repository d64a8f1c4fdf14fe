// Any bytes as a score file: read item by item into the score lines, then
// listed on the page. The lines, their count and the error (if any) must be
// those of the item rules, worked out here independently; the page stays a
// 640x480 page of indices 0 to 15 and the file is closed after a clean read.
#include "reader/reader.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::string_view kFileName = "FUZZ.txt";
constexpr int kMaxLines = 3072;
constexpr size_t kLongestInput = 8192; // scripts/fuzz's -max_len for this target

struct Reading {
    // The texts of the stored lines, as parts of the input: an item's text
    // is always one run of its bytes, so the model needs no copies.
    std::vector<std::string_view> lines;
    int count = 0; // line_count as the reading leaves it
    int error = 0; // 0, 62 or 9
};

// The item rules, step by step: the data ends at the file's end or at its
// first byte 26, which is never consumed. `r` is reused across inputs, so
// that the model allocates nothing once its lines have room for 3072.
void expected_reading(std::string_view file, Reading& r)
{
    r.lines.clear();
    r.count = 0;
    r.error = 0;
    size_t pos = 0;
    bool end_marked = !file.empty() && file[0] == 26;
    auto byte_at = [&](size_t i) -> int {
        if (i >= file.size() || file[i] == 26)
            return -1;
        return uint8_t(file[i]);
    };
    auto ends_item = [](int b) { return b == ',' || b == '\r' || b == '\n'; };
    while (!end_marked && pos < file.size()) {
        int b = byte_at(pos);
        while (b == ' ' || b == '\t')
            b = byte_at(++pos);
        if (b < 0) {
            r.error = 62;
            return;
        }
        std::string_view text;
        if (b == '"') {
            const size_t start = ++pos;
            b = byte_at(pos);
            while (b >= 0 && b != '"')
                b = byte_at(++pos);
            text = file.substr(start, pos - start);
            if (b == '"') {
                b = byte_at(++pos);
                while (b >= 0 && !ends_item(b))
                    b = byte_at(++pos);
            }
        } else {
            const size_t start = pos;
            while (b >= 0 && !ends_item(b))
                b = byte_at(++pos);
            text = file.substr(start, pos - start);
            while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
                text.remove_suffix(1);
        }
        if (b < 0) {
            end_marked = true;
        } else if (b == ',') {
            ++pos;
        } else {
            const int partner = b == '\r' ? '\n' : '\r';
            if (byte_at(++pos) == partner)
                ++pos;
            if (byte_at(pos) < 0)
                end_marked = true;
        }
        if (!text.empty()) {
            if (++r.count > kMaxLines) {
                r.error = 9;
                return;
            }
            r.lines.push_back(text);
        }
    }
}

// The score file stays open here from input to input and is rewritten in
// place: two system calls, no stream to build.
int score_file = -1;

void write_score_file(const uint8_t* data, size_t size)
{
    FUZZ_REQUIRE(::pwrite(score_file, data, size, 0) == ssize_t(size), "could not write the score file");
    FUZZ_REQUIRE(::ftruncate(score_file, off_t(size)) == 0, "could not cut the score file");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A folder of our own, in memory where there is such a place.
    std::string base = std::filesystem::exists("/dev/shm") ? "/dev/shm"
                                                           : std::filesystem::temp_directory_path().string();
    std::string pattern = base + "/score_file_fuzz_XXXXXX";
    const char* folder = mkdtemp(pattern.data());
    FUZZ_REQUIRE(folder != nullptr, "no temporary folder");
    FUZZ_REQUIRE(chdir(folder) == 0, "cannot enter the temporary folder");
    static std::string to_remove = folder;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(to_remove, ignored);
    });
    // Room for the longest item scripts/fuzz lets through in every score
    // line, so that storing one never allocates: libFuzzer runs an input
    // again, looking for a leak, when it ends with more allocations than frees.
    for (std::string& line : score_lines.span())
        line.reserve(kLongestInput);
    score_file = ::open(std::string(kFileName).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    FUZZ_REQUIRE(score_file >= 0, "cannot create the score file");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    write_score_file(data, size);
    static Reading want = [] {
        Reading r;
        r.lines.reserve(kMaxLines);
        return r;
    }();
    expected_reading(std::string_view(reinterpret_cast<const char*>(data), size), want);

    fuzz::Session& session = fuzz::Session::fresh(fuzz::report_recorder());
    screen::Runtime& rt = session.rt;
    screen::select_mode_640x480();
    create_reader_variables();
    file_name_given = -1;
    score_file_name = std::string(kFileName);
    fuzz::reported = 0;
    // The cursor where the name entry leaves it.
    screen::locate(21, 1);

    bool listed = false;
    try {
        read_score_file(file_name_given, line_count, score_file_name);
        screen::stop_point();
        list_score_lines(line_count);
        screen::stop_point();
        listed = true;
    } catch (const screen::ProgramEnd&) {
    }

    FUZZ_REQUIRE(rt.errors.armed(), "the error report is not armed");
    FUZZ_REQUIRE(session.host.boxes.empty() && session.host.critical_boxes == 0,
                 "an error went to a box, not to the report");
    FUZZ_REQUIRE(fuzz::one_of(fuzz::reported, { 0, 9, 53, 62, 68, 70, 75, 76 }),
                 "error " + std::to_string(fuzz::reported) + " is not one that reading raises");
    FUZZ_REQUIRE(fuzz::reported == want.error,
                 "error " + std::to_string(fuzz::reported) + ", expected " + std::to_string(want.error));
    FUZZ_REQUIRE(listed == (want.error == 0), "the listing ran after an error, or not after a clean read");
    FUZZ_REQUIRE(line_count == want.count,
                 "line_count " + std::to_string(line_count) + ", expected " + std::to_string(want.count));
    FUZZ_REQUIRE(line_count >= 0 && line_count <= kMaxLines + (want.error == 9 ? 1 : 0), "line_count out of range");

    const auto lines = score_lines.span();
    FUZZ_REQUIRE(lines[0].empty(), "score line 0 was written");
    for (size_t i = 1; i < lines.size(); ++i) {
        if (i <= want.lines.size()) {
            FUZZ_REQUIRE(!lines[i].empty(), "stored score line " + std::to_string(i) + " is empty");
            FUZZ_REQUIRE(lines[i] == want.lines[i - 1], "score line " + std::to_string(i) + " differs");
        } else {
            FUZZ_REQUIRE(lines[i].empty(), "score line " + std::to_string(i) + " beyond the items");
        }
    }
    if (listed)
        FUZZ_REQUIRE(rt.files.count() == 0, "the score file is still open after a clean read");
    fuzz::require_cursor_on_grid(rt);
    fuzz::require_sound_page(rt);
    // As at the program's end. Also, libFuzzer runs an input again, looking
    // for a leak, when it ends with more allocations than frees.
    screen::close_all_files();
    return 0;
}
