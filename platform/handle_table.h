#pragma once
// Find handles as keys of a table, never pointers: an unknown or closed handle is refused, and
// a record stays alive while a call that looked it up still uses it.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

// One count for every table, so that a handle given to the wrong table is unknown there too.
inline intptr_t NextHandleNumber() {
    static std::atomic<intptr_t> next{0x1000};
    return next++;
}

template <typename Record>
class HandleTable {
public:
    static constexpr intptr_t kNoHandle = -1;

    // The record's new handle; kNoHandle when there was no memory for the entry.
    intptr_t Add(std::shared_ptr<Record> record) {
        std::lock_guard<std::mutex> lock(mutex_);
        const intptr_t handle = NextHandleNumber();
        try {
            records_.emplace(handle, std::move(record));
        } catch (const std::bad_alloc&) {
            return kNoHandle;
        }
        return handle;
    }
    // Null for an unknown or closed handle.
    std::shared_ptr<Record> Find(intptr_t handle) const {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = records_.find(handle);
        return it == records_.end() ? nullptr : it->second;
    }
    // Takes the record out of the table; null when the handle was unknown.
    std::shared_ptr<Record> Remove(intptr_t handle) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = records_.find(handle);
        if (it == records_.end()) return nullptr;
        std::shared_ptr<Record> record = std::move(it->second);
        records_.erase(it);
        return record;
    }

private:
    mutable std::mutex mutex_;
    std::map<intptr_t, std::shared_ptr<Record>> records_;
};
