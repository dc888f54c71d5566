// Move, delete, copy and folder calls on device paths, with the program's error numbers
// (platform/error_numbers.h).
#include "platform/device_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/device_host.h"
#include "platform/unique_fd.h"

namespace {

constexpr uint32_t kErrorNotSameDevice = 17;

FileResult Fail(uint32_t number) {
    return FileResult::Failed(number);
}

FileResult FailErrno(int err, const std::string& hostPath) {
    return FileResult::Failed(ErrorForPath(err, hostPath));
}

FileResult Succeed() {
    return FileResult::Done();
}

// Maps both paths of a two-path call; the first that fails says why.
FileResult HostPaths(const char16_t* from, const char16_t* to, std::string* hostFrom,
                     std::string* hostTo) {
    FileResult mapped = DeviceToHostPath(from, hostFrom);
    if (!mapped) return mapped;
    return DeviceToHostPath(to, hostTo);
}

// Renames without ever replacing an existing destination.
int RenameNoReplace(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // Some file systems refuse the flag. A file can still move safely: the link fails when
    // the name is taken.
    struct stat st;
    if (lstat(from.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) {
        if (link(from.c_str(), to.c_str()) != 0) return errno;
        if (unlink(from.c_str()) != 0) {
            int err = errno;
            unlink(to.c_str());
            return err;
        }
        return 0;
    }
    if (lstat(to.c_str(), &st) == 0) return EEXIST;
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool CopyContent(int in, int out) {
    static constexpr size_t kBlock = 1 << 16;
    char buffer[kBlock];
    for (;;) {
        ssize_t n = read(in, buffer, kBlock);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        if (!WriteAll(out, buffer, static_cast<size_t>(n))) return false;
    }
}

// Copies one host file; see DeviceCopyFile.
FileResult HostCopyFile(const std::string& hostFrom, const std::string& hostTo, bool failIfExists) {
    // Non-blocking, so a pipe as the source is refused below instead of waiting for a writer.
    UniqueFd in(open(hostFrom.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!in) return FailErrno(errno, hostFrom);
    struct stat src;
    if (fstat(in.get(), &src) != 0 || !S_ISREG(src.st_mode)) return Fail(kErrorAccessDenied);
    struct stat dst;
    bool destinationExists = stat(hostTo.c_str(), &dst) == 0;
    if (destinationExists) {
        // Refused: fail-if-exists, a file onto itself, a folder, or a file the user
        // may not write is refused.
        uint32_t refusal = 0;
        if (failIfExists)
            refusal = kErrorAccessDenied;
        else if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino)
            refusal = kErrorSharingViolation;
        else if (!S_ISREG(dst.st_mode) || access(hostTo.c_str(), W_OK) != 0)
            refusal = kErrorAccessDenied;
        if (refusal) return Fail(refusal);
    }

    // The content goes to a temporary file beside the destination and is renamed over it
    // only when complete, so a failed copy (a full disk) leaves the old destination whole.
    std::string temp = HostParentFolder(hostTo) + "/.brisvane-copy-XXXXXX";
    UniqueFd out(mkostemp(temp.data(), O_CLOEXEC));
    if (!out) return FailErrno(errno, hostTo);
    bool ok = CopyContent(in.get(), out.get());
    int err = ok ? 0 : errno;
    in.reset();
    if (ok) {
        fchmod(out.get(), src.st_mode & 07777 & ~static_cast<mode_t>(S_ISUID | S_ISGID));
        // A copy keeps the last write time.
        struct timespec times[2] = {{0, UTIME_NOW}, src.st_mtim};
        futimens(out.get(), times);
        if (destinationExists && fsync(out.get()) != 0) {
            ok = false;
            err = errno;
        }
    }
    if (out.Close() != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok) {
        if (failIfExists) {
            err = RenameNoReplace(temp, hostTo);
            if (err == EEXIST) err = EACCES;  // appeared meanwhile: still never replaced
        } else {
            err = rename(temp.c_str(), hostTo.c_str()) == 0 ? 0 : errno;
        }
        ok = err == 0;
    }
    if (!ok) {
        unlink(temp.c_str());
        return FailErrno(err, hostTo);
    }
    return Succeed();
}

}  // namespace

FileResult DeviceMoveFile(const char16_t* from, const char16_t* to) {
    std::string hostFrom, hostTo;
    if (FileResult mapped = HostPaths(from, to, &hostFrom, &hostTo); !mapped) return mapped;
    struct stat st;
    if (lstat(hostFrom.c_str(), &st) != 0) return FailErrno(errno, hostFrom);
    // A folder cannot move into itself or below itself.
    if (S_ISDIR(st.st_mode) && HostPathWithin(hostTo, hostFrom) && hostTo != hostFrom)
        return Fail(kErrorAccessDenied);
    int err = RenameNoReplace(hostFrom, hostTo);
    if (err == 0) return Succeed();
    if (err == EXDEV) {
        // Another file system: a file is copied and its source removed, as a
        // move does across volumes; a folder cannot move there.
        if (!S_ISREG(st.st_mode)) return Fail(kErrorNotSameDevice);
        if (lstat(hostTo.c_str(), &st) == 0) return Fail(kErrorAlreadyExists);
        if (FileResult copied = HostCopyFile(hostFrom, hostTo, true); !copied) return copied;
        if (unlink(hostFrom.c_str()) != 0) {
            int unlinkErr = errno;
            unlink(hostTo.c_str());
            return FailErrno(unlinkErr, hostFrom);
        }
        return Succeed();
    }
    return FailErrno(err, hostTo);
}

FileResult DeviceDeleteFile(const char16_t* path) {
    std::string host;
    if (FileResult mapped = DeviceToHostPath(path, &host); !mapped) return mapped;
    struct stat st;
    if (lstat(host.c_str(), &st) != 0) return FailErrno(errno, host);
    if (S_ISDIR(st.st_mode)) return Fail(kErrorAccessDenied);
    if (unlink(host.c_str()) != 0) return FailErrno(errno, host);
    return Succeed();
}

FileResult DeviceRemoveFolder(const char16_t* path) {
    std::string host;
    if (FileResult mapped = DeviceToHostPath(path, &host); !mapped) return mapped;
    struct stat st;
    if (lstat(host.c_str(), &st) != 0) return FailErrno(errno, host);
    // Only a real folder, and never the device root: a link to a folder is removed with
    // DeviceDeleteFile.
    if (!S_ISDIR(st.st_mode) || host == DeviceRoot()) return Fail(kErrorAccessDenied);
    if (rmdir(host.c_str()) != 0) {
        int err = errno;
        return FailErrno(err == EEXIST ? ENOTEMPTY : err, host);
    }
    return Succeed();
}

FileResult DeviceCreateFolder(const char16_t* path) {
    std::string host;
    if (FileResult mapped = DeviceToHostPath(path, &host); !mapped) return mapped;
    if (mkdir(host.c_str(), 0777) != 0) return FailErrno(errno, host);
    return Succeed();
}

FileResult DeviceCopyFile(const char16_t* from, const char16_t* to, bool failIfExists) {
    std::string hostFrom, hostTo;
    if (FileResult mapped = HostPaths(from, to, &hostFrom, &hostTo); !mapped) return mapped;
    return HostCopyFile(hostFrom, hostTo, failIfExists);
}
