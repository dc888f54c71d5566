/*
 * Folds the many errno values into the program's smaller set of error numbers with one switch that
 * keeps no state. Several causes share a number, so the errno value cannot be recovered from the
 * answer.
 */
#include "platform/error_numbers.h"

#include <cerrno>

uint32_t ErrorNumberFromErrno(int err, bool missingParent) {
    switch (err) {
        case 0:
            return 0;
        case ENOENT:
        case ENOTDIR:
            // The one place missingParent counts; the caller has to look at the parent folder
            // beforehand, as ErrorForPath does.
            return missingParent ? kErrorPathNotFound : kErrorFileNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            return kErrorAccessDenied;
        case EMFILE:
        case ENFILE:
            return kErrorTooManyOpenFiles;
        case ENOMEM:
            return kErrorNotEnoughMemory;
        case EBUSY:
        case ETXTBSY:
            return kErrorSharingViolation;
        case EEXIST:
            return kErrorAlreadyExists;
        case ENOTEMPTY:
            return kErrorDirNotEmpty;
        case ENOSPC:
        case EDQUOT:
            return kErrorDiskFull;
        case ENAMETOOLONG:
            return kErrorFilenameTooLong;
        case EBADF:
            return kErrorInvalidHandle;
        case EINVAL:
            return kErrorInvalidParameter;
        // Not a refusal: a write that could not go on must not read as "Access Denied".
        case EFBIG:
            return kErrorFileTooLarge;
        case EIO:
            return kErrorIoDevice;
        default:
            // An unlisted value must not come out as 0, which would read as success.
            return kErrorAccessDenied;
    }
}
