#pragma once
// The view choices a user makes with commands (sort key and direction, icon size, current
// filter or place, and the folder of a filter that tracks its last folder), saved as soon as a
// command changes them, so that they come back at the next start even without a visit to the
// options dialog.
#include <cstdint>
#include <string>

class FileSource;

// Taken before a command runs; its destructor saves what the command changed (window thread).
class ViewChoicesGuard {
public:
    ViewChoicesGuard(FileSource& device, FileSource& remote);
    ~ViewChoicesGuard();
    ViewChoicesGuard(const ViewChoicesGuard&) = delete;
    ViewChoicesGuard& operator=(const ViewChoicesGuard&) = delete;

    struct Choices {
        int32_t sortKey = 0;
        uint8_t ascending = 1;
        uint8_t largeIcons = 0;
        int32_t placeIndex = 0;
        bool operator==(const Choices&) const = default;
    };

private:
    FileSource& deviceSource_;
    FileSource& remoteSource_;
    Choices device_;
    Choices remote_;
    std::u16string deviceFolder_;
};
