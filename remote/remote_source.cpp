#include "remote/remote_source.h"

#include <mutex>

#include "platform/ui_services.h"
#include "platform/wide_format.h"
#include "remote/connection_abort.h"
#include "remote/ftp_options.h"
#include "remote/place_editor_hook.h"
#include "remote/place_failure.h"
#include "remote/place_table.h"
#include "remote/places.h"
#include "remote/remote_connections.h"
#include "remote/remote_enumeration.h"
#include "remote/remote_operations.h"
#include "resources/command_ids.h"

namespace {

// The texts are cut to this many units, as the box has always shown them.
constexpr size_t kErrorTextUnits = 1024;

// A slot's answer: a failure carries the reason the operation left on the place, taken on
// this thread right after it.
SourceResult Answer(int done) {
    return done ? SourceResult(done) : CurrentPlaceFailure();
}

}  // namespace

RemoteSource::RemoteSource(PlaceDialogs& dialogs) : dialogs_(dialogs) {
    ReplaceSource(remoteSource, this);
    capabilities = kRemoteCapabilities;
    menuBarId = kBarRemote;
    showFiles = 1;
    LoadOptions();
    LoadPlaces();
    // POSIX sockets need no start-up.
}

RemoteSource::~RemoteSource() {
    ForgetSource(this);
}

SourceResult RemoteSource::MoveFile(const char16_t* existing, const char16_t* newPath) {
    return RemoteMoveFile(existing, newPath);
}
SourceResult RemoteSource::DeleteFile(const char16_t* path) {
    return RemoteDeleteFile(path);
}
SourceResult RemoteSource::RemoveFolder(const char16_t* path) {
    return RemoveRemoteFolder(path);
}
SourceResult RemoteSource::CopyFile(const char16_t* source, const char16_t* destination, int flag) {
    return Answer(RemoteCopyFile(source, destination, flag));
}
SourceResult RemoteSource::CopyFolder(const char16_t* source, const char16_t* destination, int flag,
                                      FolderItemDone itemDone) {
    return Answer(RemoteCopyFolder(source, destination, flag, itemDone));
}
SourceResult RemoteSource::GetAttributes(const char16_t* path, int level, FindData* data) {
    return RemoteGetAttributes(path, level, data);
}
SourceResult RemoteSource::CreateFolder(const char16_t* path, void* reserved) {
    return RemoteCreateFolder(path, reserved);
}
SourceResult RemoteSource::FindFirst(const char16_t* pattern, FindData* data) {
    return RemoteFindFirst(pattern, data);
}
SourceResult RemoteSource::FindNext(FindHandle handle, FindData* data) {
    return RemoteFindNext(handle, data);
}
SourceResult RemoteSource::FindClose(FindHandle handle) {
    return RemoteFindClose(handle);
}
uintptr_t RemoteSource::GetFileInfo(const char16_t* path, uint32_t attributes, FileInfo* info,
                                    uint32_t infoSize, uint32_t flags) {
    return RemoteGetFileInfo(path, attributes, info, infoSize, flags);
}
std::u16string RemoteSource::GetCurrentFolder() {
    return RemoteGetCurrentFolder();
}
SourceResult RemoteSource::SetCurrentFolder(const char16_t* path) {
    return Answer(RemoteSetCurrentFolder(path));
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
    if (dialogs_.EditFtpOptions(*this, request) != 1) return 0;
    SaveFtpOptions(*this);
    return 1;
}
int RemoteSource::LoadOptions() {
    return RemoteLoadOptions(*this);
}
int RemoteSource::ReportError(const SourceResult& failure, const char16_t* operation) {
    std::shared_ptr<Place> place = CurrentOrFirstPlace();
    if (!place) return -1;
    std::u16string name;
    {
        std::lock_guard<std::mutex> hold(place->errorLock);
        name = place->record.connectionName;
    }
    char16_t text[kErrorTextUnits];
    FormatWide(text, kErrorTextUnits, u"An error ocured with '{}'.\r\r{} {}\rDescription:\r{}",
               name.c_str(), operation ? operation : u"", failure.code.c_str(),
               failure.message.c_str());
    // No lock of the place is held here: the box may take a while.
    Ui().beep(kBoxIconError);
    return Ui().messageBox(text, u"Ftp Error", kBoxOk | kBoxIconError);
}
std::u16string RemoteSource::GetErrorText(const SourceResult& failure) {
    if (failure.code.empty()) return {};
    char16_t text[kErrorTextUnits];
    FormatWide(text, kErrorTextUnits, u"{} {}", failure.code.c_str(), failure.message.c_str());
    return text;
}
void RemoteSource::CancelListing(CancelToken& listing) {
    Cancel(listing);
}

void ShutdownRemoteSource() {
    // Deleting a place ends its browsing connection with an immediate quit.
    while (RemoteDeletePlace(0)) {
    }
    // No network connection to release, no socket layer to clean up.
}
