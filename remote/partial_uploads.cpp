// The record of partial uploads: one entry per server file, under one lock.
#include "remote/partial_uploads.h"

#include <map>
#include <mutex>
#include <utility>

namespace {

using Key = std::pair<std::string, std::string>;

// Failed uploads that are never retried stay until the program ends; past this many, one
// goes for each new one. Forgetting an entry only costs a retry its resume, never a file.
constexpr size_t kMostEntries = 1024;

struct Partial {
    LocalFileStamp local;
    std::string heldAs;
};

struct Record {
    std::mutex lock;
    std::map<Key, Partial> entries;
};

Record& Partials() {
    static Record record;
    return record;
}

}  // namespace

void RememberPartialUpload(const std::string& server, const std::string& serverPath,
                           const LocalFileStamp& local, const std::string& heldAs) {
    Record& r = Partials();
    std::lock_guard<std::mutex> hold(r.lock);
    if (r.entries.size() >= kMostEntries && !r.entries.count({server, serverPath}))
        r.entries.erase(r.entries.begin());
    r.entries[{server, serverPath}] = Partial{local, heldAs};
}

std::string OwnPartialUpload(const std::string& server, const std::string& serverPath,
                             const LocalFileStamp& local) {
    Record& r = Partials();
    std::lock_guard<std::mutex> hold(r.lock);
    const auto found = r.entries.find({server, serverPath});
    if (found == r.entries.end() || !(found->second.local == local)) return {};
    return found->second.heldAs;
}

void ForgetPartialUpload(const std::string& server, const std::string& serverPath) {
    Record& r = Partials();
    std::lock_guard<std::mutex> hold(r.lock);
    r.entries.erase({server, serverPath});
}
