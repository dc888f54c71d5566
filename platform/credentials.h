#pragma once
// Protected storage of passwords: the desktop's Secret Service (libsecret) when one answers,
// else an owner-only file "credentials" (mode 0600) in the config folder. Never the settings
// store, never the diagnostics.
//
// The policy: every call asks the Secret Service first. A call that fails for a passing reason
// (a dropped or busy bus) is tried again twice, briefly. When the service cannot be reached for
// any reason (no session bus, a bus address that leads nowhere, dbus-launch missing, no service
// on the bus, no collection, a time-out, a passing failure that did not pass) that call uses
// the file; the next call asks the service again. Only the user dismissing the service's own
// prompt keeps a password out of both. A password is kept in
// one place: a store in the service removes the file's copy, and a copy that the file took
// while the service was away moves into the service once it answers.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What a password is filed under (attributes of the Secret Service item).
struct CredentialKey {
    std::u16string connectionName;
    std::u16string hostName;
    uint32_t port = 0;
    std::u16string userName;

    bool operator==(const CredentialKey&) const = default;
};

enum class CredentialBackend {
    Automatic,  // the Secret Service, falling back to the file when it does not answer
    FileOnly,   // the file alone (tests that must not touch a real keyring)
};
void SetCredentialBackend(CredentialBackend backend);

// Files secret under key, replacing what was there; an empty secret forgets the key.
// Answers true when the secret is kept (or forgotten); false when it is kept nowhere: the user
// dismissed the service's prompt, or the file could not be written (the caller says so, keeps
// it in memory and tries again at the next save).
[[nodiscard]] bool StoreCredential(const CredentialKey& key, std::u16string_view secret);
// Answers true and sets *secret when a secret is filed under key.
[[nodiscard]] bool LookupCredential(const CredentialKey& key, std::u16string* secret);
// Removes whatever is filed under key, from both stores. True when nothing is left in
// either (a service that is not there holds nothing this run can reach).
[[nodiscard]] bool ForgetCredential(const CredentialKey& key);
// Removes the file's passwords filed under none of keep, and any temporary file that an
// interrupted write left beside it. The file belongs to this config folder alone, so a
// password no saved place names is an orphan there. (The Secret Service is shared by every
// config folder: nothing is swept in it.)
[[nodiscard]] bool PruneCredentialFile(const std::vector<CredentialKey>& keep);
// Removes the temporary files that an interrupted write left beside the file.
void RemoveStaleCredentialFiles();

// Where the fallback file lives: ConfigFolder() + "/credentials".
std::string CredentialFilePath();
// Whether a Secret Service answers now (asked again on every call).
[[nodiscard]] bool SecretServiceAvailable();
