// Runs the whole reader headless in a fresh working folder that holds its
// score files, and reads its page back at each key wait.
#pragma once

#include "reader/reader.h"
#include "screen/testing/headless.h"
#include "tests/common/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace reader_session {

// A fresh folder that is the working directory while it lives; the reader
// opens its score file there.
class ScoreFolder {
public:
    void write(const std::string& name, std::string_view bytes) const
    {
        std::ofstream(path() / name, std::ios::binary) << bytes;
    }
    // Copies tests/fixtures/<fixture> into the folder under `name`.
    void copy_fixture(const std::string& fixture, const std::string& name) const { write(name, fixture_text(fixture)); }
    static std::string fixture_text(const std::string& fixture)
    {
        std::ifstream in(std::filesystem::path(FIXTURES_DIR) / fixture, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    const std::filesystem::path& path() const { return folder_.path(); }

private:
    test_folder::WorkingFolder folder_ { "reader_test_" };
};

// The reader running on a headless runtime.
class Session {
public:
    ScoreFolder folder;
    screen::Headless h { reader_program() };

    // Starts the reader and passes the welcome page: the name prompt waits.
    void start()
    {
        h.bind_to_this_thread(); // lets the test read the reader's arrays
        h.start();
        ASSERT_TRUE(h.wait_for_key_wait()) << "no welcome page";
        press(" ");
    }
    // Presses the keys and waits until the reader waits for the next one.
    // False when the program ended instead.
    bool press(std::string_view keys)
    {
        h.press(keys);
        return h.wait_for_key_wait();
    }
    // Starts, types the name keys (Enter included when wanted) and waits for
    // the first key of the replay.
    void open(std::string_view name_keys)
    {
        start();
        press(name_keys);
    }
    std::string row(int r) { return h.row_text(r); }
    // Columns from..80 of a row.
    std::string row_from(int r, int column) { return h.text(r, column, 81 - column); }
};

// The position in the board model, rank 8 first, one character per square
// (KQRBNP White, kqrbnp Black, '.' empty), ranks separated by '/'.
inline std::string board_picture()
{
    static const char kWhite[] = ".PRNBQK";
    static const char kBlack[] = ".prnbqk";
    std::string out;
    for (int rank = 7; rank >= 0; --rank) {
        for (int file = 0; file <= 7; ++file) {
            int code = board(rank, file);
            if (code < -6 || code > 6)
                out += '?';
            else
                out += code >= 0 ? kWhite[code] : kBlack[-code];
        }
        if (rank > 0)
            out += '/';
    }
    return out;
}

inline constexpr std::string_view kStartPosition
    = "rnbqkbnr/pppppppp/......../......../......../......../PPPPPPPP/RNBQKBNR";

} // namespace reader_session
