#pragma once
// The Remote source: the current FTP place's server as a file source.
#include "browser/file_source.h"

class PlaceDialogs;

constexpr uint32_t kRemoteCapabilities =
    kSourceMakesFolders | kSourceDeletes | kSourceRenames | kSourceClipboard | kSourceSendsToQueue |
    kSourceDetailsColumns | kSourceNeedsPlace | kSourceFileFacts;

class RemoteSource : public FileSource {
public:
    // Loads the FTP options and the places (the settings store is open). The place editor and
    // the options dialog are asked through dialogs, which outlives the source.
    explicit RemoteSource(PlaceDialogs& dialogs);
    ~RemoteSource() override;

    SourceResult MoveFile(const char16_t* existing, const char16_t* newPath) override;
    SourceResult DeleteFile(const char16_t* path) override;
    SourceResult RemoveFolder(const char16_t* path) override;
    SourceResult CopyFile(const char16_t* source, const char16_t* destination, int flag) override;
    SourceResult CopyFolder(const char16_t* source, const char16_t* destination, int flag,
                            FolderItemDone itemDone) override;
    SourceResult GetAttributes(const char16_t* path, int level, FindData* data) override;
    SourceResult CreateFolder(const char16_t* path, void* reserved) override;
    SourceResult FindFirst(const char16_t* pattern, FindData* data) override;
    SourceResult FindNext(FindHandle handle, FindData* data) override;
    SourceResult FindClose(FindHandle handle) override;
    uintptr_t GetFileInfo(const char16_t* path, uint32_t attributes, FileInfo* info,
                          uint32_t infoSize, uint32_t flags) override;
    // The place keeps its folder in its record; the browser gets a copy.
    std::u16string GetCurrentFolder() override;
    SourceResult SetCurrentFolder(const char16_t* path) override;
    bool HasPlaces() const override;
    int LoadPlaces() override;
    int SavePlaces() override;
    int EditPlace(int index) override;
    int DeletePlace(int index) override;
    const char16_t* GetPlace(int index) override;
    const char16_t* GetPlaceFilter(int index) override;
    // The options dialog; "Done" saves the options.
    int ShowOptions(DialogRequest* request) override;
    int LoadOptions() override;
    // The "Ftp Error" box: the place's name, the operation, failure's code and reason.
    int ReportError(const SourceResult& failure, const char16_t* operation) override;
    // "code reason" of failure; "" when it has no code.
    std::u16string GetErrorText(const SourceResult& failure) override;
    // Also aborts the connections the listing uses.
    void CancelListing(CancelToken& listing) override;

private:
    PlaceDialogs& dialogs_;
};

// Program end: every place freed, each browsing connection quit at once.
void ShutdownRemoteSource();
