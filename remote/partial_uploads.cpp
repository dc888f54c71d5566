#include "remote/partial_uploads.h"

namespace {

// Failed uploads that are never retried stay until the place goes; past this many, one goes
// for each new one. Forgetting an entry only costs a retry its resume, never a file.
constexpr size_t kMostEntries = 1024;

}  // namespace

void PartialUploads::Remember(const std::string& server, const std::string& serverPath,
                              const LocalFileStamp& local, const std::string& heldAs) {
    std::lock_guard<std::mutex> hold(lock_);
    if (entries_.size() >= kMostEntries && !entries_.count({server, serverPath}))
        entries_.erase(entries_.begin());
    entries_[{server, serverPath}] = Partial{local, heldAs};
}

std::string PartialUploads::Own(const std::string& server, const std::string& serverPath,
                                const LocalFileStamp& local) {
    std::lock_guard<std::mutex> hold(lock_);
    const auto found = entries_.find({server, serverPath});
    if (found == entries_.end() || !(found->second.local == local)) return {};
    return found->second.heldAs;
}

void PartialUploads::Forget(const std::string& server, const std::string& serverPath) {
    std::lock_guard<std::mutex> hold(lock_);
    entries_.erase({server, serverPath});
}
