// The table of open files by number. Used on the reader's thread only.
#pragma once

#include <map>
#include <memory>

namespace screen {

class Files {
public:
    struct OpenFile; // defined by the file operations

    // The open file of that number, or null.
    OpenFile* find(int number)
    {
        if (recent_ && recent_number_ == number)
            return recent_; // reading item by item asks for the same file
        const auto it = open_.find(number);
        if (it == open_.end())
            return nullptr;
        recent_ = it->second.get();
        recent_number_ = number;
        return recent_;
    }
    bool is_open(int number) const { return open_.contains(number); }
    void add(int number, std::shared_ptr<OpenFile> file)
    {
        forget_recent();
        open_[number] = std::move(file);
    }
    void remove(int number)
    {
        forget_recent();
        open_.erase(number);
    }
    void clear()
    {
        forget_recent();
        open_.clear();
    }
    size_t count() const { return open_.size(); }

private:
    void forget_recent()
    {
        recent_ = nullptr;
        recent_number_ = 0;
    }

    std::map<int, std::shared_ptr<OpenFile>> open_;
    OpenFile* recent_ = nullptr;
    int recent_number_ = 0;
};

} // namespace screen
