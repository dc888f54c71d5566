#include "platform/credentials.h"

#include <fcntl.h>
#include <libsecret/secret.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/app_paths.h"
#include "platform/diagnostics.h"
#include "platform/text.h"

namespace {

std::atomic<CredentialBackend> backend{CredentialBackend::Automatic};

// 0 unknown, 1 answered, -1 failed once: the file serves for the rest of the run (a missing
// bus or keyring does not come back, and asking again would cost a round of time-outs).
std::atomic<int> serviceState{0};
std::mutex credentialMutex;  // one reader/writer of the stores at a time

const SecretSchema* Schema() {
    static const SecretSchema schema = {"org.brisvane.FtpPlace",
                                        SECRET_SCHEMA_NONE,
                                        {{"connection", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"host", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"port", SECRET_SCHEMA_ATTRIBUTE_INTEGER},
                                         {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &schema;
}

// Wipes a string's bytes before it is freed.
template <typename S>
void Wipe(S& s) {
    volatile auto* p = s.data();
    for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
    s.clear();
}

struct NarrowKey {
    std::string connection, host, user;
    int port;
};

NarrowKey Narrow(const CredentialKey& key) {
    return {NarrowFromWide(key.connectionName), NarrowFromWide(key.hostName),
            NarrowFromWide(key.userName), static_cast<int>(key.port)};
}

bool Utf8(const std::string& s) {
    return g_utf8_validate(s.data(), s.size(), nullptr);
}

// The Secret Service only carries valid UTF-8; anything else (names that are not UTF-8 on the
// host) goes to the file.
bool ServiceUsable(const NarrowKey& k) {
    if (backend.load() != CredentialBackend::Automatic || serviceState.load() < 0) return false;
    return Utf8(k.connection) && Utf8(k.host) && Utf8(k.user);
}

// Notes a Secret Service failure; the reason goes to the diagnostics (it names no secret).
void ServiceFailed(GError* error) {
    ConsolePrintf("credentials: Secret Service unavailable (%s); using the credentials file\n",
                  error ? error->message : "no reason");
    if (error) g_error_free(error);
    serviceState = -1;
}

// Answers 1 stored, 0 the service failed.
bool ServiceStore(const NarrowKey& k, const std::string& secret) {
    std::string label = "Ftp Brisvane: " + k.connection + " (" + k.user + "@" + k.host + ")";
    GError* error = nullptr;
    gboolean ok = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                             secret.c_str(), nullptr, &error, "connection",
                                             k.connection.c_str(), "host", k.host.c_str(), "port",
                                             k.port, "user", k.user.c_str(), nullptr);
    if (!ok || error) {
        ServiceFailed(error);
        return false;
    }
    serviceState = 1;
    return true;
}

// Answers 1 found, 0 not found, -1 the service failed.
int ServiceLookup(const NarrowKey& k, std::string* secret) {
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(Schema(), nullptr, &error, "connection",
                                               k.connection.c_str(), "host", k.host.c_str(), "port",
                                               k.port, "user", k.user.c_str(), nullptr);
    if (error) {
        ServiceFailed(error);
        return -1;
    }
    serviceState = 1;
    if (!found) return 0;
    secret->assign(found);
    secret_password_free(found);
    return 1;
}

bool ServiceClear(const NarrowKey& k) {
    GError* error = nullptr;
    secret_password_clear_sync(Schema(), nullptr, &error, "connection", k.connection.c_str(),
                               "host", k.host.c_str(), "port", k.port, "user", k.user.c_str(),
                               nullptr);
    if (error) {
        ServiceFailed(error);
        return false;
    }
    serviceState = 1;
    return true;
}

// ---- The owner-only file --------------------------------------------------------------
// One line per secret: hex of the UTF-8 connection name, host, user and secret, and the
// port in decimal, separated by tabs. Hex keeps any byte (tabs, line ends, non-UTF-8 names)
// out of the line structure.

constexpr const char* kFileHeader = "brisvane-credentials 1";

struct FileEntry {
    std::string connection, host, user, secret;
    int port = 0;
    bool Matches(const NarrowKey& k) const {
        return connection == k.connection && host == k.host && user == k.user && port == k.port;
    }
};

std::string Hex(const std::string& s) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(s.size() * 2);
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

bool Unhex(std::string_view s, std::string* out) {
    if (s.size() % 2) return false;
    out->clear();
    for (size_t i = 0; i < s.size(); i += 2) {
        int v = 0;
        for (size_t j = i; j < i + 2; ++j) {
            char c = s[j];
            int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (d < 0) return false;
            v = v * 16 + d;
        }
        *out += static_cast<char>(v);
    }
    return true;
}

std::vector<std::string_view> SplitTabs(std::string_view line) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == '\t') {
            parts.push_back(line.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

void WipeEntries(std::vector<FileEntry>& entries) {
    for (auto& e : entries) Wipe(e.secret);
    entries.clear();
}

// Reads the file. A missing file is an empty list. A file that is not a regular file owned
// by this user is not trusted (false); broken lines are skipped.
bool ReadFileEntries(std::vector<FileEntry>* entries) {
    entries->clear();
    int fd = open(CredentialFilePath().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return true;
        ConsolePrintf("credentials: cannot open the credentials file (%s)\n", strerror(errno));
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) {
        ConsolePrintf("credentials: the credentials file is not a file of this user; ignored\n");
        close(fd);
        return false;
    }
    if (st.st_mode & 077) fchmod(fd, 0600);  // someone widened it: close it again
    std::string content;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        content.append(buffer, static_cast<size_t>(n));
    }
    std::memset(buffer, 0, sizeof buffer);
    close(fd);

    std::string_view rest(content);
    bool first = true;
    while (!rest.empty()) {
        size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (first) {
            first = false;
            if (line == kFileHeader) continue;
        }
        auto parts = SplitTabs(line);
        if (parts.size() != 5) continue;
        FileEntry e;
        std::string port(parts[2]);
        if (port.empty() || port.size() > 10 ||
            port.find_first_not_of("0123456789") != std::string::npos)
            continue;
        e.port = static_cast<int>(std::stoul(port));
        if (!Unhex(parts[0], &e.connection) || !Unhex(parts[1], &e.host) ||
            !Unhex(parts[3], &e.user) || !Unhex(parts[4], &e.secret))
            continue;
        entries->push_back(std::move(e));
    }
    Wipe(content);
    return true;
}

bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Makes the config folder (owner-only) when it is missing.
void EnsureFolder(const std::string& folder) {
    struct stat st {};
    if (stat(folder.c_str(), &st) == 0) return;
    std::string path;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = folder.find('/', pos + 1);
        path = folder.substr(0, pos);
        if (!path.empty()) mkdir(path.c_str(), 0700);
    }
}

// Replaces the file with entries: written to a fresh owner-only temporary file beside it
// (mkstemp: O_EXCL, mode 0600, never through a link), synced, then renamed over it, so a
// crash leaves the old file or the new one, never half of one. No entries: no file.
bool WriteFileEntries(const std::vector<FileEntry>& entries) {
    std::string path = CredentialFilePath();
    if (entries.empty()) {
        if (unlink(path.c_str()) != 0 && errno != ENOENT) return false;
        return true;
    }
    EnsureFolder(ConfigFolder());
    std::string content = std::string(kFileHeader) + "\n";
    for (const auto& e : entries) {
        content += Hex(e.connection) + "\t" + Hex(e.host) + "\t" + std::to_string(e.port) + "\t" +
                   Hex(e.user) + "\t" + Hex(e.secret) + "\n";
    }
    std::string temp = path + ".XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        ConsolePrintf("credentials: cannot write the credentials file (%s)\n", strerror(errno));
        Wipe(content);
        return false;
    }
    fchmod(fd, 0600);
    bool ok = WriteAll(fd, content) && fsync(fd) == 0;
    Wipe(content);
    ok = close(fd) == 0 && ok;
    if (ok && rename(temp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        ConsolePrintf("credentials: cannot write the credentials file\n");
        unlink(temp.c_str());
    }
    return ok;
}

bool FileStore(const NarrowKey& k, const std::string& secret) {
    std::vector<FileEntry> entries;
    if (!ReadFileEntries(&entries)) return false;
    bool found = false;
    for (auto& e : entries) {
        if (e.Matches(k)) {
            Wipe(e.secret);
            e.secret = secret;
            found = true;
        }
    }
    if (!found) entries.push_back({k.connection, k.host, k.user, secret, k.port});
    bool ok = WriteFileEntries(entries);
    WipeEntries(entries);
    return ok;
}

bool FileLookup(const NarrowKey& k, std::string* secret) {
    std::vector<FileEntry> entries;
    if (!ReadFileEntries(&entries)) return false;
    bool found = false;
    for (auto& e : entries) {
        if (!found && e.Matches(k)) {
            *secret = e.secret;
            found = true;
        }
    }
    WipeEntries(entries);
    return found;
}

bool FileForget(const NarrowKey& k) {
    std::vector<FileEntry> entries;
    if (!ReadFileEntries(&entries)) return false;
    size_t before = entries.size();
    std::vector<FileEntry> kept;
    for (auto& e : entries) {
        if (e.Matches(k))
            Wipe(e.secret);
        else
            kept.push_back(std::move(e));
    }
    bool ok = kept.size() == before || WriteFileEntries(kept);
    WipeEntries(kept);
    WipeEntries(entries);
    return ok;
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
    if (serviceState.load() == 0) {
        std::lock_guard<std::mutex> hold(credentialMutex);
        std::string ignored;
        ServiceLookup({"", "", "", 0}, &ignored);
        Wipe(ignored);
    }
    return serviceState.load() > 0;
}

bool StoreCredential(const CredentialKey& key, std::u16string_view secret) {
    if (secret.empty()) {
        ForgetCredential(key);
        return true;
    }
    NarrowKey k = Narrow(key);
    std::string narrow = NarrowFromWide(secret);
    std::lock_guard<std::mutex> hold(credentialMutex);
    bool ok;
    if (ServiceUsable(k) && Utf8(narrow) && ServiceStore(k, narrow)) {
        FileForget(k);  // a copy left in the file from a run without the service goes
        ok = true;
    } else {
        ok = FileStore(k, narrow);
    }
    Wipe(narrow);
    return ok;
}

bool LookupCredential(const CredentialKey& key, std::u16string* secret) {
    NarrowKey k = Narrow(key);
    std::string narrow;
    std::lock_guard<std::mutex> hold(credentialMutex);
    bool found = ServiceUsable(k) && ServiceLookup(k, &narrow) == 1;
    if (!found) found = FileLookup(k, &narrow);
    if (found) *secret = WideFromNarrow(narrow);
    Wipe(narrow);
    return found;
}

void ForgetCredential(const CredentialKey& key) {
    NarrowKey k = Narrow(key);
    std::lock_guard<std::mutex> hold(credentialMutex);
    if (ServiceUsable(k)) ServiceClear(k);
    FileForget(k);
}
