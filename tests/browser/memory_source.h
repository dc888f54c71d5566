#pragma once
// An in-memory file source for the browser's tests: folders are a table of entries, the
// operations are plain functions over it, and every call the browser makes is recorded.
// FindNext can be held at a gate so a test can act while a listing is in the middle.
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "browser/file_source.h"
#include "browser/split_path.h"
#include "device/device_source.h"
#include "platform/wide_text.h"

struct MemoryEntry {
    std::u16string name;
    uint32_t attributes = 0;
    uint32_t size = 0;
    uint64_t time = 0;
};

inline MemoryEntry File(std::u16string name, uint32_t size = 0, uint64_t time = 0,
                        uint32_t attributes = 0) {
    return {std::move(name), attributes, size, time};
}
inline MemoryEntry Folder(std::u16string name) {
    return {std::move(name), kAttrFolder, 0, 0};
}

struct MemoryFolders {
    std::mutex mutex;
    // Folder text as the source hands it out (ending with "\") -> its entries. A folder that
    // is missing fails FindFirst; one with no entries ends it with "no more files".
    std::map<std::u16string, std::vector<MemoryEntry>> folders;
    std::u16string current = u"\\";
    bool hasFilter = false;
    std::u16string filter;
    std::u16string errorText;

    std::vector<std::u16string> patterns;    // FindFirst patterns
    std::vector<std::u16string> setFolders;  // SetCurrentFolder arguments
    std::vector<uint32_t> infoFlags;         // GetFileInfo flags
    std::vector<uint32_t> infoAttributes;    // GetFileInfo attributes
    std::atomic<int> openEnumerations{0};
    std::atomic<int> findNexts{0};

    // The gate: while closed, FindNext waits once it has handed out gateAfter entries of an
    // enumeration.
    std::condition_variable gateChanged;
    bool gateClosed = false;
    int gateAfter = 0;
    bool waitingAtGate = false;

    void Reset() {
        std::lock_guard<std::mutex> lock(mutex);
        folders.clear();
        current = u"\\";
        hasFilter = false;
        filter.clear();
        errorText.clear();
        patterns.clear();
        setFolders.clear();
        infoFlags.clear();
        infoAttributes.clear();
        openEnumerations = 0;
        findNexts = 0;
        gateClosed = false;
        waitingAtGate = false;
    }
    void CloseGate(int after) {
        std::lock_guard<std::mutex> lock(mutex);
        gateClosed = true;
        gateAfter = after;
    }
    void WaitAtGate() {
        std::unique_lock<std::mutex> lock(mutex);
        gateChanged.wait(lock, [this] { return waitingAtGate; });
    }
    void OpenGate() {
        std::lock_guard<std::mutex> lock(mutex);
        gateClosed = false;
        gateChanged.notify_all();
    }
};

inline MemoryFolders& Memory() {
    static MemoryFolders memory;
    return memory;
}

namespace memory_source {

struct Enumeration {
    std::vector<MemoryEntry> entries;
    size_t next = 0;
};

inline void Fill(const MemoryEntry& entry, FindData* data) {
    *data = FindData{};
    data->attributes = entry.attributes;
    data->lastWriteTime = entry.time;
    data->sizeLow = entry.size;
    data->name = entry.name;
}

inline SourceResult FindFirst(const char16_t* pattern, FindData* data) {
    MemoryFolders& m = Memory();
    std::lock_guard<std::mutex> lock(m.mutex);
    std::u16string folder = pattern;
    m.patterns.push_back(folder);
    if (!folder.empty() && folder.back() == u'*') folder.pop_back();
    auto found = m.folders.find(folder);
    if (found == m.folders.end() || found->second.empty()) {
        // As the device source does it: an empty folder has no more files, a missing one no path.
        return SourceResult::Failed(
            found == m.folders.end() ? kErrorPathNotFound : kErrorNoMoreFiles, kInvalidFindHandle);
    }
    auto* e = new Enumeration{found->second, 1};
    Fill(e->entries[0], data);
    ++m.openEnumerations;
    return SourceResult(reinterpret_cast<FindHandle>(e));
}

inline int FindNext(FindHandle handle, FindData* data) {
    MemoryFolders& m = Memory();
    auto* e = reinterpret_cast<Enumeration*>(handle);
    std::unique_lock<std::mutex> lock(m.mutex);
    ++m.findNexts;
    if (m.gateClosed && static_cast<int>(e->next) >= m.gateAfter) {
        m.waitingAtGate = true;
        m.gateChanged.notify_all();
        m.gateChanged.wait(lock, [&m] { return !m.gateClosed; });
        m.waitingAtGate = false;
    }
    if (e->next >= e->entries.size()) return 0;
    Fill(e->entries[e->next++], data);
    return 1;
}

inline int FindClose(FindHandle handle) {
    delete reinterpret_cast<Enumeration*>(handle);
    --Memory().openEnumerations;
    return 1;
}

// Icons: 0 the root, 3 folders, 5 ".txt" files, 4 other files. Display name as the Device
// source gives it: folders whole, files without their extension.
inline uintptr_t GetFileInfo(const char16_t* path, uint32_t attributes, FileInfo* info, uint32_t,
                             uint32_t flags) {
    MemoryFolders& m = Memory();
    {
        std::lock_guard<std::mutex> lock(m.mutex);
        m.infoFlags.push_back(flags);
        m.infoAttributes.push_back(attributes);
    }
    const PathParts parts = SplitPath(std::u16string(path));
    const bool isFolder = attributes & kAttrFolderMarker;
    if (WideEqual(path, u"\\"))
        info->iconIndex = 0;
    else if (isFolder)
        info->iconIndex = 3;
    else
        info->iconIndex = parts.extension == u"txt" ? 5 : 4;
    if (isFolder) {
        const char16_t* separator = WideLastSeparator(path);
        info->displayName = separator ? separator + 1 : path;
    } else {
        info->displayName = parts.name;
    }
    return 1;
}

inline std::u16string GetCurrentFolder() {
    MemoryFolders& m = Memory();
    std::lock_guard<std::mutex> lock(m.mutex);
    return m.current;
}

inline int SetCurrentFolder(const char16_t* path) {
    MemoryFolders& m = Memory();
    std::lock_guard<std::mutex> lock(m.mutex);
    m.setFolders.push_back(path);
    m.current = path;
    return 1;
}

inline const char16_t* GetPlaceFilter(int) {
    MemoryFolders& m = Memory();
    return m.hasFilter ? m.filter.c_str() : nullptr;
}

inline const char16_t* GetErrorText() {
    return Memory().errorText.c_str();
}

}  // namespace memory_source

// The memory operations with the Device source's view state; it stands in for the source
// whose capabilities it is given.
class MemorySource : public FileSource {
public:
    explicit MemorySource(uint32_t kind = kDeviceCapabilities) {
        capabilities = kind;
        menuBarId = 501;
        showParent = 1;
        ascending = 1;
    }
    SourceResult FindFirst(const char16_t* pattern, FindData* data) override {
        return memory_source::FindFirst(pattern, data);
    }
    SourceResult FindNext(FindHandle handle, FindData* data) override {
        return memory_source::FindNext(handle, data);
    }
    SourceResult FindClose(FindHandle handle) override { return memory_source::FindClose(handle); }
    uintptr_t GetFileInfo(const char16_t* path, uint32_t attributes, FileInfo* info,
                          uint32_t infoSize, uint32_t flags) override {
        return memory_source::GetFileInfo(path, attributes, info, infoSize, flags);
    }
    std::u16string GetCurrentFolder() override { return memory_source::GetCurrentFolder(); }
    SourceResult SetCurrentFolder(const char16_t* path) override {
        return memory_source::SetCurrentFolder(path);
    }
    const char16_t* GetPlaceFilter(int index) override {
        return memory_source::GetPlaceFilter(index);
    }
    std::u16string GetErrorText(const SourceResult&) override {
        return memory_source::GetErrorText();
    }
};
