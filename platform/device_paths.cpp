// The device root and the mapping between device paths and host paths.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/app_paths.h"
#include "platform/device_files.h"
#include "platform/device_host.h"
#include "platform/text.h"

namespace {

// Splits text on "/" (and "\" when deviceSeparators), resolving "." and ".." lexically; ".."
// at the top is dropped, so the result never climbs above where it started.
std::vector<std::string> PathComponents(const std::string& text, bool deviceSeparators) {
    std::vector<std::string> parts;
    size_t start = 0;
    // Using <= gives one last pass with an empty part when text is empty or ends in a separator;
    // empty parts are dropped, so "a/" and "a" split alike.
    while (start <= text.size()) {
        size_t end = start;
        while (end < text.size() && text[end] != '/' && !(deviceSeparators && text[end] == '\\'))
            ++end;
        std::string part = text.substr(start, end - start);
        if (part == "..") {
            // For "\a\..\..\b" the list goes [a], [], [], [b]: the second ".." finds nothing to
            // drop.
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        start = end + 1;
    }
    return parts;
}

}  // namespace

// Every check runs before the root is stored, so a failed call leaves the earlier root in place.
// error may be null.
bool SetDeviceRoot(const std::string& hostFolder, std::string* error) {
    auto fail = [&](const std::string& reason) {
        if (error) *error = reason;
        return false;
    };
    char resolved[PATH_MAX];
    if (hostFolder.empty()) return fail("The device root folder is not named.");
    // The root must be free of links, because HostPathWithin compares paths as text only.
    if (!realpath(hostFolder.c_str(), resolved))
        return fail("The device root folder " + hostFolder +
                    " cannot be found: " + strerror(errno));
    struct stat st;
    if (stat(resolved, &st) != 0 || !S_ISDIR(st.st_mode))
        return fail("The device root " + hostFolder + " is not a folder.");
    // Reading lists the folder and execute permission lets paths pass through it; write permission
    // is not demanded, so a read-only root is accepted.
    if (access(resolved, R_OK | X_OK) != 0)
        return fail("The device root folder " + hostFolder + " cannot be read: " + strerror(errno));
    SharedAppPaths().UseResolvedDeviceRoot(resolved);
    return true;
}

std::string DeviceRoot() {
    return SharedAppPaths().DeviceRoot();
}

// With root "/data", "\docs\..\a.txt" becomes "/data/a.txt" and "\" becomes the root itself. Links
// are not resolved and the file need not exist. hostPath is written only on success.
FileResult DeviceToHostPath(const char16_t* devicePath, std::string* hostPath) {
    if (!devicePath || !*devicePath) return FileResult::Failed(kErrorPathNotFound);
    std::vector<std::string> parts = PathComponents(NarrowFromWide(devicePath), true);
    std::string host = DeviceRoot();
    for (const std::string& part : parts) {
        // A root of "/" already ends in a slash; adding another would give "//a".
        if (host.back() != '/') host += '/';
        host += part;
    }
    // The system's own limit; ENAMETOOLONG would say the same a call later.
    if (host.size() >= PATH_MAX) return FileResult::Failed(kErrorFilenameTooLong);
    *hostPath = std::move(host);
    return FileResult::Done();
}

// Refuses relative paths and those outside the root, leaving devicePath untouched.
bool HostToDevicePath(const std::string& hostPath, std::u16string* devicePath) {
    if (hostPath.empty() || hostPath[0] != '/') return false;
    std::string normal = "/";
    for (const std::string& part : PathComponents(hostPath, false)) {
        if (normal.back() != '/') normal += '/';
        normal += part;
    }
    std::string root = DeviceRoot();
    if (!HostPathWithin(normal, root)) {
        // The root is a resolved path; a path reached through a link may still lie inside.
        char resolved[PATH_MAX];
        // realpath needs an existing file, so a missing one outside the root by its text is
        // refused. On success the device path names the link's target.
        if (!realpath(normal.c_str(), resolved) || !HostPathWithin(resolved, root)) return false;
        normal = resolved;
    }
    // Root "/data" turns "/data/a/b" into "/a/b", then "\a\b". Root "/" cuts nothing, since its
    // slash is also the leading one of the rest.
    std::string rest = normal.substr(root == "/" ? 0 : root.size());
    if (rest.empty()) rest = "/";
    for (char& c : rest)
        if (c == '/') c = '\\';
    *devicePath = WideFromNarrow(rest);
    return true;
}

bool HostPathWithin(const std::string& inner, const std::string& outer) {
    if (outer == "/") return !inner.empty() && inner[0] == '/';
    // "/data2" is not within "/data": the prefix matches, but the next character is "2". An inner
    // shorter than outer already fails the compare, so the index stays in range.
    return inner.compare(0, outer.size(), outer) == 0 &&
           (inner.size() == outer.size() || inner[outer.size()] == '/');
}

std::string HostParentFolder(const std::string& hostPath) {
    size_t slash = hostPath.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return hostPath.substr(0, slash);
}

uint32_t ErrorForPath(int err, const std::string& hostPath) {
    bool missingParent = false;
    if (err == ENOENT || err == ENOTDIR) {
        struct stat st;
        std::string parent = HostParentFolder(hostPath);
        // A parent that exists but is a plain file counts as missing too, so the answer is 3.
        missingParent = stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode);
    }
    return ErrorNumberFromErrno(err, missingParent);
}
