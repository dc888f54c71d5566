#pragma once
// The two places a password can be kept, under the policy of credentials.cpp: the desktop's
// Secret Service (secret_service.cpp) and the owner-only file (credential_file.cpp). Keys and
// secrets are UTF-8 here. Callers hold the policy's lock.
#include <string>
#include <vector>

struct NarrowCredentialKey {
    std::string connection, host, user;
    int port = 0;
    bool operator==(const NarrowCredentialKey&) const = default;
};

// Wipes a string's bytes before it is freed.
template <typename S>
void WipeText(S& s) {
    volatile auto* p = s.data();
    for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
    s.clear();
}

// ---- The Secret Service --------------------------------------------------------------------

enum class ServiceAnswer {
    Done,       // stored, found or cleared
    NotFound,   // it answered: nothing is filed under the key
    Absent,     // no Secret Service can be reached, or it has nowhere to keep a password
    Transient,  // the bus dropped or was busy: worth another try (then taken as Absent)
    Failed,     // the user dismissed the service's prompt: the password is not kept
};

[[nodiscard]] ServiceAnswer ServiceStore(const NarrowCredentialKey& key, const std::string& secret);
[[nodiscard]] ServiceAnswer ServiceLookup(const NarrowCredentialKey& key, std::string* secret);
// Done also when nothing was filed under the key.
[[nodiscard]] ServiceAnswer ServiceClear(const NarrowCredentialKey& key);
// For tests: the next count calls answer `answer` without reaching the service.
void SetSecretServiceFaultsForTesting(int count, ServiceAnswer answer);

// ---- The owner-only file ---------------------------------------------------------------------

// False when the file cannot be read or written (one that is not this user's plain file
// counts as unreadable and is never written through).
[[nodiscard]] bool FileStore(const NarrowCredentialKey& key, const std::string& secret);
[[nodiscard]] bool FileLookup(const NarrowCredentialKey& key, std::string* secret);
// True when nothing is filed under key afterwards.
[[nodiscard]] bool FileForget(const NarrowCredentialKey& key);
// Keeps only the entries filed under one of keep.
[[nodiscard]] bool FilePrune(const std::vector<NarrowCredentialKey>& keep);
// Removes temporary files that an interrupted write left beside the file.
void FileRemoveStaleTemporaries();
