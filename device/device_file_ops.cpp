// The slots that hand the call straight to the device file calls (platform/device_files.h).
#include "device/device_file_ops.h"

#include "platform/device_files.h"
#include "platform/last_error.h"

namespace {

// The slot's answer: 1 done, 0 failed, with the reason where the box reads it.
int Answer(FileResult result) {
    SetLastErrorNumber(result.error);
    return result ? 1 : 0;
}

}  // namespace

namespace device {

int MoveFile(const char16_t* existing, const char16_t* newPath) {
    return Answer(DeviceMoveFile(existing, newPath));
}

int DeleteFile(const char16_t* path) {
    return Answer(DeviceDeleteFile(path));
}

int RemoveFolder(const char16_t* path) {
    return Answer(DeviceRemoveFolder(path));
}

int CopyFile(const char16_t* source, const char16_t* destination, int failIfExists) {
    return Answer(DeviceCopyFile(source, destination, failIfExists != 0));
}

int GetAttributes(const char16_t* path, int level, FindData* data) {
    // Only the standard level exists.
    if (level != 0 || !data) return Answer(FileResult::Failed(kErrorInvalidParameter));
    return Answer(DeviceGetAttributes(path, data));
}

int CreateFolder(const char16_t* path, void*) {
    return Answer(DeviceCreateFolder(path));
}

FindHandle FindFirst(const char16_t* pattern, FindData* data) {
    FindHandle handle = kInvalidFindHandle;
    Answer(DeviceFindFirst(pattern, data, &handle));
    return handle;
}

int FindNext(FindHandle handle, FindData* data) {
    return Answer(DeviceFindNext(handle, data));
}

int FindClose(FindHandle handle) {
    return Answer(DeviceFindClose(handle));
}

}  // namespace device
