// The password storage policy over its two back-ends (see credentials.h).
#include "platform/credentials.h"

#include <glib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/app_paths.h"
#include "platform/credential_backends.h"
#include "platform/text.h"

namespace {

std::atomic<CredentialBackend> backend{CredentialBackend::Automatic};
std::mutex credentialMutex;  // one reader/writer of the stores at a time

constexpr int kServiceAttempts = 3;

NarrowCredentialKey Narrow(const CredentialKey& key) {
    return {NarrowFromWide(key.connectionName), NarrowFromWide(key.hostName),
            NarrowFromWide(key.userName), static_cast<int>(key.port)};
}

bool Utf8(const std::string& s) {
    return g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr);
}

// The Secret Service only carries valid UTF-8; a key that is not (a name that is not UTF-8
// here) lives in the file.
bool ServiceFits(const NarrowCredentialKey& k) {
    return backend.load() == CredentialBackend::Automatic && Utf8(k.connection) && Utf8(k.host) &&
           Utf8(k.user);
}

// Runs a service call, trying a passing failure again after a short pause; one that does not
// pass counts as a service that cannot be reached.
template <typename Call>
ServiceAnswer Ask(Call call) {
    for (int attempt = 1;; ++attempt) {
        ServiceAnswer answer = call();
        if (answer != ServiceAnswer::Transient) return answer;
        if (attempt == kServiceAttempts) return ServiceAnswer::Absent;
        std::this_thread::sleep_for(std::chrono::milliseconds(40 * attempt));
    }
}

bool Answered(ServiceAnswer a) {
    return a == ServiceAnswer::Done || a == ServiceAnswer::NotFound;
}

}  // namespace

void SetCredentialBackend(CredentialBackend b) {
    backend = b;
}

std::string CredentialFilePath() {
    return ConfigFolder() + "/credentials";
}

bool SecretServiceAvailable() {
    if (backend.load() != CredentialBackend::Automatic) return false;
    std::lock_guard<std::mutex> hold(credentialMutex);
    std::string ignored;
    bool answered = Answered(Ask([&] { return ServiceLookup({"", "", "", 0}, &ignored); }));
    WipeText(ignored);
    return answered;
}

bool StoreCredential(const CredentialKey& key, std::u16string_view secret) {
    if (secret.empty()) return ForgetCredential(key);
    NarrowCredentialKey k = Narrow(key);
    std::string narrow = NarrowFromWide(secret);
    std::lock_guard<std::mutex> hold(credentialMutex);
    bool ok = false;
    ServiceAnswer answer = ServiceAnswer::Absent;
    if (ServiceFits(k) && Utf8(narrow)) answer = Ask([&] { return ServiceStore(k, narrow); });
    if (answer == ServiceAnswer::Done) {
        // A copy from a run without the service goes. One that stays would be read first and
        // give back the old password: then this one is not kept, and the caller tries again.
        ok = FileForget(k);
    } else if (answer == ServiceAnswer::Absent) {
        ok = FileStore(k, narrow);
        // A secret the service cannot carry: an older copy filed there goes.
        // Left there, it is harmless: the file's copy is read first.
        if (ok && ServiceFits(k) && !Utf8(narrow)) (void)Ask([&] { return ServiceClear(k); });
    }
    // Otherwise the user dismissed the service's prompt: that "no" also keeps it out of the
    // file.
    WipeText(narrow);
    return ok;
}

bool LookupCredential(const CredentialKey& key, std::u16string* secret) {
    NarrowCredentialKey k = Narrow(key);
    std::string fromService, fromFile;
    std::lock_guard<std::mutex> hold(credentialMutex);
    ServiceAnswer answer = ServiceAnswer::Absent;
    if (ServiceFits(k)) answer = Ask([&] { return ServiceLookup(k, &fromService); });
    bool found = true;
    if (FileLookup(k, &fromFile)) {
        // The file's copy is the newer: a store in the service removes it. It moves into the
        // service now that one answers.
        *secret = WideFromNarrow(fromFile);
        if (Answered(answer) && Utf8(fromFile) &&
            Ask([&] { return ServiceStore(k, fromFile); }) == ServiceAnswer::Done)
            (void)FileForget(k);  // if it stays, both hold the same secret; moved again next time
    } else if (answer == ServiceAnswer::Done) {
        *secret = WideFromNarrow(fromService);
    } else {
        found = false;
    }
    WipeText(fromService);
    WipeText(fromFile);
    return found;
}

bool ForgetCredential(const CredentialKey& key) {
    NarrowCredentialKey k = Narrow(key);
    std::lock_guard<std::mutex> hold(credentialMutex);
    bool ok = true;
    if (ServiceFits(k)) {
        ServiceAnswer answer = Ask([&] { return ServiceClear(k); });
        ok = answer == ServiceAnswer::Done || answer == ServiceAnswer::Absent;
    }
    return FileForget(k) && ok;
}

bool PruneCredentialFile(const std::vector<CredentialKey>& keep) {
    std::vector<NarrowCredentialKey> narrow;
    for (const auto& key : keep) narrow.push_back(Narrow(key));
    std::lock_guard<std::mutex> hold(credentialMutex);
    FileRemoveStaleTemporaries();
    return FilePrune(narrow);
}

void RemoveStaleCredentialFiles() {
    std::lock_guard<std::mutex> hold(credentialMutex);
    FileRemoveStaleTemporaries();
}
