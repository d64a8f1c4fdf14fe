// Temporary folders for tests: made fresh, removed with all they hold.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace test_folder {

// Makes a new folder `<base>/<prefix>XXXXXX` and returns its path.
inline std::filesystem::path
make_temp_folder(const std::string& prefix, const std::filesystem::path& base = std::filesystem::temp_directory_path())
{
    std::string pattern = (base / (prefix + "XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder from " + pattern);
    return pattern;
}

// A fresh folder, removed with its contents when the object goes.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "chess_test_") : path_(make_temp_folder(prefix)) {}
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A fresh folder that is the working directory while it lives.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& prefix = "chess_test_")
        : previous_(std::filesystem::current_path()),
          folder_(prefix)
    {
        std::filesystem::current_path(folder_.path());
    }
    ~WorkingFolder() { std::filesystem::current_path(previous_); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

    const std::filesystem::path& path() const { return folder_.path(); }

private:
    std::filesystem::path previous_;
    TempFolder folder_; // removed after the working directory is back
};

} // namespace test_folder
