// Attribute queries and folder enumeration on device paths.
#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/magic.h>
#include <linux/securebits.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include "platform/device_files.h"
#include "platform/device_host.h"
#include "platform/error_numbers.h"
#include "platform/handle_table.h"
#include "platform/text.h"
#include "platform/unique_dir.h"

namespace {

constexpr int64_t kUnixEpochIn1601Seconds = 11644473600LL;

bool ReadOnlyMount(int dirFd, const char* path) {
    struct statvfs vfs;
    int rc = dirFd >= 0 ? fstatvfs(dirFd, &vfs) : path ? statvfs(path, &vfs) : -1;
    return rc == 0 && (vfs.f_flag & ST_RDONLY);
}

uint64_t TimeFrom(const struct statx_timestamp& t) {
    return FileTimeFromUnix(t.tv_sec, t.tv_nsec);
}

// How the read-only bit of a listed entry can be worked out without asking the kernel about
// each entry with faccessat(W_OK), giving the same answer.
enum class WriteRule {
    kAsk,        // ask per entry
    kOwnerMode,  // the user's own entries: the owner's write bit and the immutable flag
    kOverride,   // root with the override capability: every entry but an immutable one
};

// The process's side of the rule: real uid root in the first user namespace with
// CAP_DAC_OVERRIDE kept for faccessat, or another user; and no security module (SELinux)
// that may refuse more than the mode does.
WriteRule ProcessWriteRule() {
    static const WriteRule rule = [] {
        struct stat st;
        if (stat("/sys/fs/selinux/enforce", &st) == 0) return WriteRule::kAsk;
        if (getuid() != 0) return WriteRule::kOwnerMode;
        // faccessat keeps root's permitted capabilities unless the fix-up is switched off.
        const int securebits = prctl(PR_GET_SECUREBITS);
        if (securebits < 0 || (securebits & SECBIT_NO_SETUID_FIXUP)) return WriteRule::kAsk;
        std::ifstream uidMap("/proc/self/uid_map");
        std::string inside, outside, count;
        if (!(uidMap >> inside >> outside >> count) || inside != "0" || outside != "0" ||
            count != "4294967295")
            return WriteRule::kAsk;
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("CapPrm:", 0) != 0) continue;
            const unsigned long long permitted = std::strtoull(line.c_str() + 7, nullptr, 16);
            return (permitted >> CAP_DAC_OVERRIDE) & 1 ? WriteRule::kOverride : WriteRule::kAsk;
        }
        return WriteRule::kAsk;
    }();
    return rule;
}

// The rule for the entries of the folder open as dirFd: only on writable local file systems
// whose permission check is the mode (owner bits, the ACL's owner entry) and the immutable
// flag; network and user-space file systems are asked entry by entry.
WriteRule FolderWriteRule(int dirFd) {
    const WriteRule rule = ProcessWriteRule();
    if (rule == WriteRule::kAsk) return rule;
    struct statfs fs;
    if (fstatfs(dirFd, &fs) != 0 || (fs.f_flags & ST_RDONLY)) return WriteRule::kAsk;
    switch (static_cast<unsigned long>(fs.f_type)) {
        case EXT4_SUPER_MAGIC:  // also ext2 and ext3
        case XFS_SUPER_MAGIC:
        case BTRFS_SUPER_MAGIC:
        case TMPFS_MAGIC:
        case OVERLAYFS_SUPER_MAGIC:
        case F2FS_SUPER_MAGIC:
            return rule;
        default:
            return WriteRule::kAsk;
    }
}

// Whether faccessat(W_OK) would refuse the entry, when the rule decides it; false when the
// kernel must be asked (*decided stays false then).
bool RuleRefusesWrite(WriteRule rule, const struct statx& sx, bool* decided) {
    *decided = false;
    // A link's target may lie anywhere, and devices have checks of their own: the kernel
    // answers for those.
    if (rule == WriteRule::kAsk || !(S_ISREG(sx.stx_mode) || S_ISDIR(sx.stx_mode))) return false;
    static const uid_t user = getuid();
    if (rule == WriteRule::kOwnerMode && sx.stx_uid != user) return false;
    *decided = true;
    const bool immutable = (sx.stx_attributes_mask & STATX_ATTR_IMMUTABLE) &&
                           (sx.stx_attributes & STATX_ATTR_IMMUTABLE);
    if (immutable) return true;
    return rule == WriteRule::kOwnerMode && !(sx.stx_mode & S_IWUSR);
}

// Fills the attribute level of data for the entry name relative to dirFd (or AT_FDCWD).
// The hidden bit is the caller's: it depends on the entry's name, not on the path given.
// rule: FolderWriteRule of dirFd.
bool FillAttributes(int dirFd, const char* name, bool inRom, FindData* data,
                    WriteRule rule = WriteRule::kAsk) {
    struct statx sx;
    if (statx(dirFd, name, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return false;
    bool decided = false;
    const bool refused = RuleRefusesWrite(rule, sx, &decided);
    uint32_t attributes = 0;
    if (S_ISLNK(sx.stx_mode)) {
        attributes |= kAttrReparsePoint;
        // A link shows what it points to (a link to a folder can be opened); walks that must
        // not follow links look at the reparse bit.
        struct statx target;
        if (statx(dirFd, name, 0, STATX_BASIC_STATS | STATX_BTIME, &target) == 0) {
            sx = target;
        } else {
            sx.stx_size = 0;
            sx.stx_mode = S_IFLNK;
        }
    }
    if (S_ISDIR(sx.stx_mode))
        attributes |= kAttrFolder;
    else if (S_ISREG(sx.stx_mode))
        attributes |= kAttrArchive;
    else if (!S_ISLNK(sx.stx_mode))
        attributes |= kAttrSystem;
    if (decided) {
        if (refused) attributes |= kAttrReadOnly;
    } else if (faccessat(dirFd, name, W_OK, 0) != 0 && errno != ENOENT) {
        attributes |= kAttrReadOnly;
    }
    if (inRom) attributes |= kAttrInRom;
    if (S_ISDIR(sx.stx_mode)) sx.stx_size = 0;

    data->attributes = attributes;
    data->lastWriteTime = TimeFrom(sx.stx_mtime);
    data->lastAccessTime = TimeFrom(sx.stx_atime);
    data->creationTime = (sx.stx_mask & STATX_BTIME) ? TimeFrom(sx.stx_btime) : data->lastWriteTime;
    data->sizeHigh = static_cast<uint32_t>(sx.stx_size >> 32);
    data->sizeLow = static_cast<uint32_t>(sx.stx_size);
    return true;
}

bool HiddenName(const std::string& hostPath) {
    size_t slash = hostPath.find_last_of('/');
    std::string name = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
    return !name.empty() && name[0] == '.';
}

// The program's wildcards: "*" any run, "?" one unit; everything else matches itself.
bool WildcardMatch(const char* pattern, const char* name) {
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '?' || (*pattern != '*' && *pattern == *name)) {
            ++pattern;
            ++name;
        } else if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == 0;
}

struct FindRecord {
    std::mutex mutex;  // one reader at a time
    UniqueDir dir;
    std::string pattern;  // empty: every entry
    bool inRom = false;
    WriteRule writeRule = WriteRule::kAsk;  // FolderWriteRule of the folder
};

HandleTable<FindRecord> findRecords;

// The next entry of record that matches, into data; errno-free: false at the end.
bool NextEntry(FindRecord& record, FindData* data) {
    for (;;) {
        errno = 0;
        struct dirent* entry = readdir(record.dir.get());
        if (!entry) return false;
        const char* name = entry->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) continue;
        if (!record.pattern.empty() && !WildcardMatch(record.pattern.c_str(), name)) continue;
        // Entries that vanish between the listing and the query are left out.
        if (!FillAttributes(dirfd(record.dir.get()), name, record.inRom, data, record.writeRule))
            continue;
        data->name = WideFromNarrow(name);
        if (name[0] == '.') data->attributes |= kAttrHidden;
        data->objectId = 0;
        return true;
    }
}

}  // namespace

uint64_t FileTimeFromUnix(int64_t seconds, int64_t nanoseconds) {
    int64_t since1601 = seconds + kUnixEpochIn1601Seconds;
    if (since1601 < 0) return 0;
    return static_cast<uint64_t>(since1601) * 10000000ULL +
           static_cast<uint64_t>(nanoseconds / 100);
}

FileResult HostGetAttributes(const std::string& hostPath, FindData* data) {
    if (!FillAttributes(AT_FDCWD, hostPath.c_str(), ReadOnlyMount(-1, hostPath.c_str()), data))
        return FileResult::Failed(ErrorForPath(errno, hostPath));
    if (HiddenName(hostPath)) data->attributes |= kAttrHidden;
    return FileResult::Done();
}

FileResult DeviceGetAttributes(const char16_t* path, FindData* data) {
    std::string host;
    if (FileResult mapped = DeviceToHostPath(path, &host); !mapped) return mapped;
    return HostGetAttributes(host, data);
}

FileResult DeviceFindFirst(const char16_t* pattern, FindData* data, intptr_t* handle) {
    *handle = -1;
    if (!pattern || !*pattern) return FileResult::Failed(kErrorPathNotFound);
    // Split into the folder and the name pattern at the last separator.
    const char16_t* separator = nullptr;
    for (const char16_t* p = pattern; *p; ++p)
        if (*p == u'\\' || *p == u'/') separator = p;
    std::u16string folder = separator ? std::u16string(pattern, separator + 1) : u"\\";
    std::string namePattern = NarrowFromWide(separator ? separator + 1 : pattern);
    std::string hostFolder;
    if (FileResult mapped = DeviceToHostPath(folder.c_str(), &hostFolder); !mapped) return mapped;

    auto record = std::make_shared<FindRecord>();
    if (namePattern != "*" && namePattern != "*.*") record->pattern = namePattern;
    if (namePattern.empty()) return FileResult::Failed(kErrorFileNotFound);
    record->dir.reset(opendir(hostFolder.c_str()));
    if (!record->dir) {
        int err = errno;
        return FileResult::Failed(err == ENOENT || err == ENOTDIR ? kErrorPathNotFound
                                                                  : ErrorNumberFromErrno(err));
    }
    record->inRom = ReadOnlyMount(dirfd(record->dir.get()), nullptr);
    if (!record->inRom) record->writeRule = FolderWriteRule(dirfd(record->dir.get()));
    if (!NextEntry(*record, data)) {
        // A folder with no entries at all has no more files; a name pattern that matches
        // nothing found no file.
        const uint32_t end = record->pattern.empty() ? kErrorNoMoreFiles : kErrorFileNotFound;
        return FileResult::Failed(errno ? ErrorNumberFromErrno(errno) : end);
    }
    const intptr_t added = findRecords.Add(std::move(record));
    if (added == findRecords.kNoHandle) return FileResult::Failed(kErrorNotEnoughMemory);
    *handle = added;
    return FileResult::Done();
}

FileResult DeviceFindNext(intptr_t handle, FindData* data) {
    std::shared_ptr<FindRecord> record = findRecords.Find(handle);
    if (!record) return FileResult::Failed(kErrorInvalidHandle);
    std::lock_guard<std::mutex> lock(record->mutex);
    if (NextEntry(*record, data)) return FileResult::Done();
    return FileResult::Failed(errno ? ErrorNumberFromErrno(errno) : kErrorNoMoreFiles);
}

FileResult DeviceFindClose(intptr_t handle) {
    // A FindNext still running on another thread keeps the record until it returns.
    if (!findRecords.Remove(handle)) return FileResult::Failed(kErrorInvalidHandle);
    return FileResult::Done();
}
