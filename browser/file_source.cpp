/*
 * Holds the pointers through which the browser reaches its sources, and the base answers for
 * operations a source does not override. Each pointer starts on a do-nothing object, so a call
 * through it works before a real source is installed. ReplaceSource moves the pointers from one
 * source to another, or back to those objects when a source goes, and takes the current source
 * along.
 */
#include "browser/file_source.h"

#include "platform/cancel_token.h"

namespace {

// What a name holds while no source of its kind lives: every call answers "nothing to do".
FileSource noDevice;
FileSource noRemote;
FileSource noQueue;

}  // namespace

FileSource* deviceSource = &noDevice;
FileSource* remoteSource = &noRemote;
FileSource* queueSource = &noQueue;
std::atomic<FileSource*> currentSource{&noDevice};

void ReplaceSource(const FileSource* old, FileSource* replacement) {
    if (!old) return;
    struct Name {
        FileSource** slot;
        FileSource* none;
    };
    for (Name name : {Name{&deviceSource, &noDevice}, Name{&remoteSource, &noRemote},
                      Name{&queueSource, &noQueue}}) {
        if (*name.slot != old) continue;
        // Without a replacement each name falls back to its own object: forgetting the Queue
        // source while it is current leaves queueSource and currentSource both on noQueue.
        FileSource* now = replacement ? replacement : name.none;
        *name.slot = now;
        // A failed exchange overwrites expected with the pointer it found, so each pass needs a
        // fresh copy of old.
        FileSource* expected = const_cast<FileSource*>(old);
        currentSource.compare_exchange_strong(expected, now);
    }
}

SourceResult FileSource::MoveFile(const char16_t*, const char16_t*) {
    return 0;
}
SourceResult FileSource::DeleteFile(const char16_t*) {
    return 0;
}
SourceResult FileSource::RemoveFolder(const char16_t*) {
    return 0;
}
SourceResult FileSource::CopyFile(const char16_t*, const char16_t*, int) {
    return 0;
}
SourceResult FileSource::CopyFolder(const char16_t*, const char16_t*, int, FolderItemDone) {
    return 0;
}
SourceResult FileSource::GetAttributes(const char16_t*, int, FindData*) {
    return 0;
}
SourceResult FileSource::CreateFolder(const char16_t*, void*) {
    return 0;
}
SourceResult FileSource::FindFirst(const char16_t*, FindData*) {
    // 0 could pass for a handle, so the refusal is -1.
    return kInvalidFindHandle;
}
SourceResult FileSource::FindNext(FindHandle, FindData*) {
    return 0;
}
SourceResult FileSource::FindClose(FindHandle) {
    return 0;
}
uintptr_t FileSource::GetFileInfo(const char16_t*, uint32_t, FileInfo*, uint32_t, uint32_t) {
    return 0;
}
std::u16string FileSource::GetCurrentFolder() {
    return {};
}
SourceResult FileSource::SetCurrentFolder(const char16_t*) {
    return 0;
}
bool FileSource::HasPlaces() const {
    return false;
}
int FileSource::LoadPlaces() {
    return 0;
}
int FileSource::SavePlaces() {
    return 0;
}
int FileSource::EditPlace(int) {
    return 0;
}
int FileSource::DeletePlace(int) {
    return 0;
}
const char16_t* FileSource::GetPlace(int) {
    return nullptr;
}
const char16_t* FileSource::GetPlaceFilter(int) {
    return nullptr;
}
int FileSource::ShowOptions(DialogRequest*) {
    return 0;
}
int FileSource::LoadOptions() {
    return 0;
}
int FileSource::ReportError(const SourceResult&, const char16_t*) {
    return 0;
}
std::u16string FileSource::GetErrorText(const SourceResult&) {
    return {};
}
SourceResult FileSource::MoveFolder(const char16_t*, const char16_t*) {
    return 0;
}
int FileSource::ClearFinished() {
    return 0;
}
int FileSource::RetryFailed(const char16_t*) {
    return 0;
}
// Unlike the other defaults this one acts; an override must still cancel the token.
void FileSource::CancelListing(CancelToken& listing) {
    listing.Cancel();
}
