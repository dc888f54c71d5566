// The slots that hand the call straight to the device file calls (platform/device_files.h).
#include "device/device_file_ops.h"

#include "platform/device_files.h"
#include "platform/last_error.h"

namespace device {

int MoveFile(const char16_t* existing, const char16_t* newPath) {
    return DeviceMoveFile(existing, newPath) ? 1 : 0;
}

int DeleteFile(const char16_t* path) {
    return DeviceDeleteFile(path) ? 1 : 0;
}

int RemoveFolder(const char16_t* path) {
    return DeviceRemoveFolder(path) ? 1 : 0;
}

int CopyFile(const char16_t* source, const char16_t* destination, int failIfExists) {
    return DeviceCopyFile(source, destination, failIfExists != 0) ? 1 : 0;
}

int GetAttributes(const char16_t* path, int level, FindData* data) {
    // Only the standard level exists.
    if (level != 0 || !data) {
        SetLastErrorNumber(kErrorInvalidParameter);
        return 0;
    }
    return DeviceGetAttributes(path, data) ? 1 : 0;
}

int CreateFolder(const char16_t* path, void*) {
    return DeviceCreateFolder(path) ? 1 : 0;
}

FindHandle FindFirst(const char16_t* pattern, FindData* data) {
    return DeviceFindFirst(pattern, data);
}

int FindNext(FindHandle handle, FindData* data) {
    return DeviceFindNext(handle, data) ? 1 : 0;
}

int FindClose(FindHandle handle) {
    return DeviceFindClose(handle) ? 1 : 0;
}

}  // namespace device
