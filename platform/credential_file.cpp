// The owner-only credentials file, where passwords go when no Secret Service answers.
// One line per secret: hex of the UTF-8 connection name, host, user and secret, and the port
// in decimal, separated by tabs. Hex keeps any byte (tabs, line ends, non-UTF-8 names) out of
// the line structure. The file is replaced whole: written to an unnamed temporary file,
// synced, named and renamed over the old one, so a kill leaves the old file or the new one.
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/app_paths.h"
#include "platform/credential_backends.h"
#include "platform/credentials.h"
#include "platform/diagnostics.h"
#include "platform/unique_dir.h"
#include "platform/unique_fd.h"

namespace {

constexpr const char* kFileHeader = "brisvane-credentials 1";
// Temporary names are the file's name, a dot and six letters or digits.
constexpr size_t kTempSuffixLength = 6;

struct FileEntry {
    NarrowCredentialKey key;
    std::string secret;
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
    for (auto& e : entries) WipeText(e.secret);
    entries.clear();
}

// Reads the file. A missing file is an empty list. A file that is not a regular file owned
// by this user is not trusted (false); broken lines are skipped.
bool ReadFileEntries(std::vector<FileEntry>* entries) {
    entries->clear();
    UniqueFd fd(open(CredentialFilePath().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        if (errno == ENOENT) return true;
        ConsolePrintf("credentials: cannot open the credentials file (%s)\n", strerror(errno));
        return false;
    }
    struct stat st {};
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) {
        ConsolePrintf("credentials: the credentials file is not a file of this user; ignored\n");
        return false;
    }
    if (st.st_mode & 077) fchmod(fd.get(), 0600);  // someone widened it: close it again
    std::string content;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        content.append(buffer, static_cast<size_t>(n));
    }
    std::memset(buffer, 0, sizeof buffer);
    fd.reset();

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
        e.key.port = static_cast<int>(std::stoul(port));
        if (!Unhex(parts[0], &e.key.connection) || !Unhex(parts[1], &e.key.host) ||
            !Unhex(parts[3], &e.key.user) || !Unhex(parts[4], &e.secret))
            continue;
        entries->push_back(std::move(e));
    }
    WipeText(content);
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

// Six letters or digits, as mkstemp makes them; a suffix of small letters alone is taken for a
// name a user gave ("credentials.backup") and left alone. (Names made here always hold a
// digit; mkstemp's rarely hold none.)
bool IsTempSuffix(std::string_view suffix) {
    auto isLower = [](char c) { return c >= 'a' && c <= 'z'; };
    return suffix.size() == kTempSuffixLength &&
           std::all_of(suffix.begin(), suffix.end(),
                       [&](char c) {
                           return isLower(c) || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
                       }) &&
           !std::all_of(suffix.begin(), suffix.end(), isLower);
}

// Names the unnamed file fd as path + "." + six random letters or digits: linkat cannot
// replace a file, so the name is a fresh one that the rename then moves over the old file.
bool NameUnnamed(int fd, const std::string& path, std::string* named) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 8; ++attempt) {
        unsigned char random[kTempSuffixLength];
        if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
            return false;
        std::string name = path + ".";
        for (unsigned char r : random) name += letters[r % (sizeof letters - 1)];
        name.back() = static_cast<char>('0' + random[0] % 10);  // see IsTempSuffix
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            *named = name;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

// Writes content to a new owner-only file beside path and answers its name. The file is
// unnamed (O_TMPFILE) until it is whole, where the file system allows, so a kill while it is
// written leaves nothing behind; else it is a named temporary file from the start.
bool WriteTemporary(const std::string& folder, const std::string& path, const std::string& content,
                    std::string* named) {
    UniqueFd fd(open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (fd) {
        fchmod(fd.get(), 0600);
        bool ok = WriteAll(fd.get(), content) && fsync(fd.get()) == 0 &&
                  NameUnnamed(fd.get(), path, named);
        if (fd.Close() == 0 && ok) return true;
        if (ok) unlink(named->c_str());
        // Then as a named file (no /proc to name it by, say).
    }
    *named = path + ".XXXXXX";
    fd.reset(mkostemp(named->data(), O_CLOEXEC));
    if (!fd) return false;
    fchmod(fd.get(), 0600);
    bool ok = WriteAll(fd.get(), content) && fsync(fd.get()) == 0;
    ok = fd.Close() == 0 && ok;
    if (!ok) unlink(named->c_str());
    return ok;
}

// Replaces the file with entries. No entries: no file.
bool WriteFileEntries(const std::vector<FileEntry>& entries) {
    std::string path = CredentialFilePath();
    if (entries.empty()) {
        if (unlink(path.c_str()) != 0 && errno != ENOENT) return false;
        return true;
    }
    std::string folder = ConfigFolder();
    EnsureFolder(folder);
    std::string content = std::string(kFileHeader) + "\n";
    for (const auto& e : entries) {
        content += Hex(e.key.connection) + "\t" + Hex(e.key.host) + "\t" +
                   std::to_string(e.key.port) + "\t" + Hex(e.key.user) + "\t" + Hex(e.secret) +
                   "\n";
    }
    std::string named;
    bool ok = WriteTemporary(folder, path, content, &named);
    if (ok && rename(named.c_str(), path.c_str()) != 0) {
        ok = false;
        unlink(named.c_str());
    }
    WipeText(content);
    if (!ok) {
        ConsolePrintf("credentials: cannot write the credentials file (%s)\n", strerror(errno));
        return false;
    }
    return true;
}

// Drops the entries whose key fails keep; the file is rewritten only when one goes.
template <typename Keep>
bool KeepOnly(Keep keep) {
    std::vector<FileEntry> entries;
    if (!ReadFileEntries(&entries)) return false;
    size_t before = entries.size();
    std::vector<FileEntry> kept;
    for (auto& e : entries) {
        if (keep(e.key))
            kept.push_back(std::move(e));
        else
            WipeText(e.secret);
    }
    bool ok = kept.size() == before || WriteFileEntries(kept);
    WipeEntries(kept);
    WipeEntries(entries);
    return ok;
}

}  // namespace

bool FileStore(const NarrowCredentialKey& k, const std::string& secret) {
    std::vector<FileEntry> entries;
    if (!ReadFileEntries(&entries)) return false;
    bool found = false;
    for (auto& e : entries) {
        if (e.key == k) {
            WipeText(e.secret);
            e.secret = secret;
            found = true;
        }
    }
    if (!found) entries.push_back({k, secret});
    bool ok = WriteFileEntries(entries);
    WipeEntries(entries);
    return ok;
}

bool FileLookup(const NarrowCredentialKey& k, std::string* secret) {
    std::vector<FileEntry> entries;
    if (!ReadFileEntries(&entries)) return false;
    bool found = false;
    for (auto& e : entries) {
        if (!found && e.key == k) {
            *secret = e.secret;
            found = true;
        }
    }
    WipeEntries(entries);
    return found;
}

bool FileForget(const NarrowCredentialKey& k) {
    return KeepOnly([&](const NarrowCredentialKey& key) { return !(key == k); });
}

bool FilePrune(const std::vector<NarrowCredentialKey>& keep) {
    return KeepOnly([&](const NarrowCredentialKey& key) {
        return std::find(keep.begin(), keep.end(), key) != keep.end();
    });
}

void FileRemoveStaleTemporaries() {
    std::string folder = ConfigFolder();
    const UniqueDir dir(opendir(folder.c_str()));
    if (!dir) return;
    const std::string prefix = "credentials.";
    while (dirent* entry = readdir(dir.get())) {
        std::string_view name(entry->d_name);
        if (name.size() != prefix.size() + kTempSuffixLength ||
            name.substr(0, prefix.size()) != prefix || !IsTempSuffix(name.substr(prefix.size())))
            continue;
        struct stat st {};
        if (fstatat(dirfd(dir.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || st.st_uid != getuid())
            continue;
        unlinkat(dirfd(dir.get()), entry->d_name, 0);
    }
}
