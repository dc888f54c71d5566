/*
 * Names this process's listing folder after its pid and clears out folders whose pid no longer
 * runs. The sweep parses each name under base, asks the system about the pid, and empties and
 * removes the folder if the process is gone.
 */
#include "remote/listing_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/unique_dir.h"

namespace {

constexpr char kPrefix[] = "brisvane-listing-";

// The pid in "brisvane-listing-<pid>-XXXXXX"; 0 for any other name.
pid_t PidOf(const char* name) {
    const size_t prefix = sizeof kPrefix - 1;
    if (std::strncmp(name, kPrefix, prefix) != 0) return 0;
    char* end = nullptr;
    // strtol reports overflow only through errno, so an old value must not linger.
    errno = 0;
    const long pid = std::strtol(name + prefix, &end, 10);
    if (errno != 0 || end == name + prefix || *end != '-' || pid <= 0) return 0;
    return static_cast<pid_t>(pid);
}

bool ProcessExists(pid_t pid) {
    // Signal 0 only probes; EPERM means the process exists but belongs to another user.
    return kill(pid, 0) == 0 || errno == EPERM;
}

// Empties the folder name (files only, no links followed) and removes it.
void RemoveFolder(int base, const char* name) {
    UniqueFd fd(openat(base, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return;
    struct stat st;
    // The owner is checked on the open descriptor, so it is the folder being emptied that is
    // judged, not whatever the name points to later.
    if (fstat(fd.get(), &st) != 0 || st.st_uid != getuid()) return;
    {
        const UniqueDir folder = OpenDir(fd);
        if (!folder) return;
        while (const dirent* entry = readdir(folder.get())) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            // Without AT_REMOVEDIR a subfolder is not removed; the folder then stays, since the
            // final removal needs it empty.
            unlinkat(dirfd(folder.get()), entry->d_name, 0);
        }
    }
    unlinkat(base, name, AT_REMOVEDIR);
}

}  // namespace

std::string ListingFolderPattern(const std::string& base) {
    return base + "/" + kPrefix + std::to_string(getpid()) + "-XXXXXX";
}

void RemoveStaleListingFolders(const std::string& base) {
    UniqueFd fd(open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return;
    const UniqueDir folder = OpenDir(fd);
    if (!folder) return;
    while (const dirent* entry = readdir(folder.get())) {
        const pid_t pid = PidOf(entry->d_name);
        // Pid 0 must be skipped before the probe: kill would take it as the caller's own process
        // group.
        if (pid == 0 || pid == getpid() || ProcessExists(pid)) continue;
        RemoveFolder(dirfd(folder.get()), entry->d_name);
    }
}
