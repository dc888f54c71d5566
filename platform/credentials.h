#pragma once
// Protected storage of passwords: the desktop's Secret Service (libsecret) when one answers,
// else an owner-only file "credentials" (mode 0600) in the config folder. Never the settings
// store, never the diagnostics.
#include <cstdint>
#include <string>
#include <string_view>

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
// Answers true when the secret is kept (or forgotten).
bool StoreCredential(const CredentialKey& key, std::u16string_view secret);
// Answers true and sets *secret when a secret is filed under key.
bool LookupCredential(const CredentialKey& key, std::u16string* secret);
// Removes whatever is filed under key, from both stores.
void ForgetCredential(const CredentialKey& key);

// Where the fallback file lives: ConfigFolder() + "/credentials".
std::string CredentialFilePath();
// Whether the Secret Service has answered in this run (false after it failed once).
bool SecretServiceAvailable();
