/*
 * Puts the file-source interface in front of free functions that do the FTP work: the file calls
 * hand their arguments on and return the answer as it comes, so path limits and error codes are
 * settled behind them. The object keeps a reference to the dialogs for editing places and options,
 * and the options are loaded, edited and saved through the object itself. Destruction only calls
 * ForgetSource; the places are left to ShutdownRemoteSource.
 */
#include "remote/remote_source.h"

#include "remote/connection_abort.h"
#include "remote/ftp_options.h"
#include "remote/place_editor_hook.h"
#include "remote/places.h"
#include "remote/remote_connections.h"
#include "remote/remote_enumeration.h"
#include "remote/remote_operations.h"
#include "resources/command_ids.h"

RemoteSource::RemoteSource(PlaceDialogs& dialogs) : dialogs_(dialogs) {
    ReplaceSource(remoteSource, this);
    capabilities = kRemoteCapabilities;
    menuBarId = kBarRemote;
    showFiles = 1;
    // Virtual calls made in a constructor run this class's versions, so a derived class's override
    // would not be reached.
    LoadOptions();
    LoadPlaces();
    // POSIX sockets need no start-up.
}

RemoteSource::~RemoteSource() {
    ForgetSource(this);
}

// Two server paths become one rename; otherwise the file is copied, then the source deleted. If
// that delete fails, the copy stays and the move counts as failed.
int RemoteSource::MoveFile(const char16_t* existing, const char16_t* newPath) {
    return RemoteMoveFile(existing, newPath);
}
int RemoteSource::DeleteFile(const char16_t* path) {
    return RemoteDeleteFile(path);
}
int RemoteSource::RemoveFolder(const char16_t* path) {
    return RemoveRemoteFolder(path);
}
int RemoteSource::CopyFile(const char16_t* source, const char16_t* destination, int flag) {
    return RemoteCopyFile(source, destination, flag);
}
int RemoteSource::CopyFolder(const char16_t* source, const char16_t* destination, int flag,
                             FolderItemDone itemDone) {
    return RemoteCopyFolder(source, destination, flag, itemDone);
}
// At level kAttributesFileFacts the answer is a set of bits, not plain success. A SIZE of
// 5368709120 gives sizeHigh 1 and sizeLow 1073741824.
int RemoteSource::GetAttributes(const char16_t* path, int level, FindData* data) {
    return RemoteGetAttributes(path, level, data);
}
int RemoteSource::CreateFolder(const char16_t* path, void* reserved) {
    return RemoteCreateFolder(path, reserved);
}
FindHandle RemoteSource::FindFirst(const char16_t* pattern, FindData* data) {
    return RemoteFindFirst(pattern, data);
}
int RemoteSource::FindNext(FindHandle handle, FindData* data) {
    return RemoteFindNext(handle, data);
}
int RemoteSource::FindClose(FindHandle handle) {
    return RemoteFindClose(handle);
}
uintptr_t RemoteSource::GetFileInfo(const char16_t* path, uint32_t attributes, FileInfo* info,
                                    uint32_t infoSize, uint32_t flags) {
    return RemoteGetFileInfo(path, attributes, info, infoSize, flags);
}
std::u16string RemoteSource::GetCurrentFolder() {
    const char16_t* folder = RemoteGetCurrentFolder();
    // A string must not be built from null, so no folder becomes an empty one.
    return std::u16string(folder ? folder : u"");
}
int RemoteSource::SetCurrentFolder(const char16_t* path) {
    return RemoteSetCurrentFolder(path);
}
bool RemoteSource::HasPlaces() const {
    return true;
}
int RemoteSource::LoadPlaces() {
    return RemoteLoadPlaces();
}
int RemoteSource::SavePlaces() {
    return RemoteSavePlaces();
}
int RemoteSource::EditPlace(int index) {
    return RemoteEditPlace(dialogs_, index);
}
int RemoteSource::DeletePlace(int index) {
    return RemoteDeletePlace(index);
}
const char16_t* RemoteSource::GetPlace(int index) {
    return RemoteGetPlace(index);
}
const char16_t* RemoteSource::GetPlaceFilter(int index) {
    return RemoteGetPlaceFilter(index);
}
int RemoteSource::ShowOptions(DialogRequest* request) {
    // Any answer but 1 skips the save.
    if (dialogs_.EditFtpOptions(*this, request) != 1) return 0;
    SaveFtpOptions(*this);
    return 1;
}
int RemoteSource::LoadOptions() {
    return RemoteLoadOptions(*this);
}
int RemoteSource::ReportError(int reserved, const char16_t* operation) {
    return RemoteReportError(reserved, operation);
}
const char16_t* RemoteSource::GetErrorText() {
    return RemoteGetErrorText();
}
void RemoteSource::CancelListing(CancelToken& listing) {
    Cancel(listing);
}

// Index 0 is asked for each time, so no count is needed; the first 0 returned ends the loop.
void ShutdownRemoteSource() {
    // Deleting a place ends its browsing connection with an immediate quit.
    while (RemoteDeletePlace(0)) {
    }
    // No network connection to release, no socket layer to clean up.
}
