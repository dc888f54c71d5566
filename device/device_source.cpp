/*
 * Presents device storage as a file source: its calls pass to the functions in namespace device,
 * to EntryFileInfo or to the dialog hooks. Construction puts the object into deviceSource, then
 * loads options and filters. The filters live in one program-wide table outside the object, and
 * edits or deletions reach the store only through SavePlaces.
 */
#include "device/device_source.h"

#include "browser/entry_file_info.h"
#include "device/current_folder.h"
#include "device/device_dialog_hooks.h"
#include "device/device_errors.h"
#include "device/device_file_ops.h"
#include "device/device_filters.h"
#include "device/device_options.h"
#include "resources/command_ids.h"

DeviceSource::DeviceSource(DeviceDialogs& dialogs) : dialogs_(dialogs) {
    ReplaceSource(deviceSource, this);
    capabilities = kDeviceCapabilities;
    menuBarId = kBarDevice;
    showParent = 1;
    // Resets the view options before reading the stored ones over them, so an option assigned
    // after this line would override the user's saved choice.
    LoadOptions();
    LoadPlaces();
}

DeviceSource::~DeviceSource() {
    ForgetSource(this);
}

int DeviceSource::MoveFile(const char16_t* existing, const char16_t* newPath) {
    return device::MoveFile(existing, newPath);
}
int DeviceSource::DeleteFile(const char16_t* path) {
    return device::DeleteFile(path);
}
int DeviceSource::RemoveFolder(const char16_t* path) {
    return device::RemoveFolder(path);
}
int DeviceSource::CopyFile(const char16_t* source, const char16_t* destination, int flag) {
    return device::CopyFile(source, destination, flag);
}
// An answer of 1 does not prove that every item arrived: the walk goes on past a file or subfolder
// it cannot copy.
int DeviceSource::CopyFolder(const char16_t* source, const char16_t* destination, int flag,
                             FolderItemDone itemDone) {
    return device::CopyFolder(source, destination, flag, itemDone);
}
int DeviceSource::GetAttributes(const char16_t* path, int level, FindData* data) {
    return device::GetAttributes(path, level, data);
}
int DeviceSource::CreateFolder(const char16_t* path, void* reserved) {
    return device::CreateFolder(path, reserved);
}
FindHandle DeviceSource::FindFirst(const char16_t* pattern, FindData* data) {
    return device::FindFirst(pattern, data);
}
int DeviceSource::FindNext(FindHandle handle, FindData* data) {
    return device::FindNext(handle, data);
}
int DeviceSource::FindClose(FindHandle handle) {
    return device::FindClose(handle);
}
uintptr_t DeviceSource::GetFileInfo(const char16_t* path, uint32_t attributes, FileInfo* info,
                                    uint32_t infoSize, uint32_t flags) {
    return EntryFileInfo(path, attributes, info, infoSize, flags);
}
std::u16string DeviceSource::GetCurrentFolder() {
    return device::GetCurrentFolder(placeIndex);
}
int DeviceSource::SetCurrentFolder(const char16_t* path) {
    return device::SetCurrentFolder(placeIndex, path);
}
bool DeviceSource::HasPlaces() const {
    return true;
}
// Frees the records of the earlier list, so no listing may still be reading them, and drops edits
// not yet saved.
int DeviceSource::LoadPlaces() {
    return device::LoadPlaces();
}
int DeviceSource::SavePlaces() {
    return device::SavePlaces();
}
int DeviceSource::EditPlace(int index) {
    return EditDeviceFilter(dialogs_, index);
}
// Later filters move down one place: deleting 2 from 0..4 turns 3 and 4 into 2 and 3.
int DeviceSource::DeletePlace(int index) {
    return device::DeletePlace(index);
}
const char16_t* DeviceSource::GetPlace(int index) {
    return device::GetPlace(index);
}
// The pointer may lead into a filter record, so do not keep it across a load or unload.
const char16_t* DeviceSource::GetPlaceFilter(int index) {
    return device::GetPlaceFilter(index);
}
int DeviceSource::ShowOptions(DialogRequest* request) {
    return ShowDeviceOptions(dialogs_, *this, request);
}
int DeviceSource::LoadOptions() {
    return device::LoadOptions(*this);
}
int DeviceSource::ReportError(int reserved, const char16_t* operation) {
    return device::ReportError(reserved, operation);
}
const char16_t* DeviceSource::GetErrorText() {
    return device::GetErrorText();
}
