#pragma once
// What failed uploads left on servers during this run. An upload that failed after the server
// had taken its STOR left a server file holding the start of the local file: only such a file
// may be continued by a retry (REST+STOR). Any other server file, such as a user's own file that
// a refused STOR or a lost connection never touched, is replaced from the first byte. Kept in
// memory only, with the place whose uploads they were; safe from any thread.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

// The local file as it was when the upload failed: a retry continues only while it is the same.
struct LocalFileStamp {
    std::string path;
    int64_t size = -1;
    int64_t modifiedNanoseconds = 0;
    bool operator==(const LocalFileStamp&) const = default;
};

// The record of one place's failed uploads, one entry per server file, under one lock.
class PartialUploads {
public:
    // server names the login (address and user), serverPath the upload's target, heldAs the
    // file the STOR named: the target itself, or the hidden file that replaces an existing
    // target.
    void Remember(const std::string& server, const std::string& serverPath,
                  const LocalFileStamp& local, const std::string& heldAs);
    // Where a failed upload of local to serverPath, unchanged since, left its server file;
    // empty when none did.
    [[nodiscard]] std::string Own(const std::string& server, const std::string& serverPath,
                                  const LocalFileStamp& local);
    void Forget(const std::string& server, const std::string& serverPath);

private:
    struct Partial {
        LocalFileStamp local;
        std::string heldAs;
    };
    std::mutex lock_;
    std::map<std::pair<std::string, std::string>, Partial> entries_;
};
