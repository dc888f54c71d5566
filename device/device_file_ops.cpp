// The slots that hand the call straight to the device file calls (platform/device_files.h).
#include "device/device_file_ops.h"

#include "platform/device_files.h"

namespace device {

// Success becomes 1; a failure takes the device call's error number along, so a caller can tell
// one cause from another.
SourceResult Answer(FileResult result) {
    return result ? SourceResult(1) : SourceResult::Failed(result.error);
}

SourceResult MoveFile(const char16_t* existing, const char16_t* newPath) {
    return Answer(DeviceMoveFile(existing, newPath));
}

SourceResult DeleteFile(const char16_t* path) {
    return Answer(DeviceDeleteFile(path));
}

SourceResult RemoveFolder(const char16_t* path) {
    return Answer(DeviceRemoveFolder(path));
}

SourceResult CopyFile(const char16_t* source, const char16_t* destination, int failIfExists) {
    return Answer(DeviceCopyFile(source, destination, failIfExists != 0));
}

// A null data is refused before the device call, with the same error number as an unknown level.
SourceResult GetAttributes(const char16_t* path, int level, FindData* data) {
    // Only the standard level exists.
    if (level != 0 || !data) return Answer(FileResult::Failed(kErrorInvalidParameter));
    return Answer(DeviceGetAttributes(path, data));
}

SourceResult CreateFolder(const char16_t* path, void*) {
    return Answer(DeviceCreateFolder(path));
}

// Does not go through Answer, because success must carry the search handle and not 1. A failure
// carries kInvalidFindHandle, so the value alone tells the two apart.
SourceResult FindFirst(const char16_t* pattern, FindData* data) {
    FindHandle handle = kInvalidFindHandle;
    const FileResult first = DeviceFindFirst(pattern, data, &handle);
    return first ? SourceResult(handle) : SourceResult::Failed(first.error, kInvalidFindHandle);
}

// The end of the enumeration also comes back as a failure, which is what ends a find loop.
SourceResult FindNext(FindHandle handle, FindData* data) {
    return Answer(DeviceFindNext(handle, data));
}

SourceResult FindClose(FindHandle handle) {
    return Answer(DeviceFindClose(handle));
}

}  // namespace device
