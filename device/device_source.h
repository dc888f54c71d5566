#pragma once
// The Device source: this computer's files under the device root, with the device filters
// as its places.
#include "browser/file_source.h"

class DeviceDialogs;

constexpr uint32_t kDeviceCapabilities =
    kSourceOnDevice | kSourceMakesFolders | kSourceDeletes | kSourceRenames | kSourceClipboard |
    kSourceSendsToQueue | kSourceAttributesByPath | kSourceMoveKeepsTaken | kSourceDetailsColumns;

class DeviceSource : public FileSource {
public:
    // Loads the device options and filters (the settings store is open). The filter editor and
    // the options dialog are asked through dialogs, which outlives the source.
    explicit DeviceSource(DeviceDialogs& dialogs);
    ~DeviceSource() override;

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
    std::u16string GetCurrentFolder() override;
    SourceResult SetCurrentFolder(const char16_t* path) override;
    bool HasPlaces() const override;
    int LoadPlaces() override;
    int SavePlaces() override;
    int EditPlace(int index) override;
    int DeletePlace(int index) override;
    const char16_t* GetPlace(int index) override;
    const char16_t* GetPlaceFilter(int index) override;
    int ShowOptions(DialogRequest* request) override;
    int LoadOptions() override;
    int ReportError(const SourceResult& failure, const char16_t* operation) override;
    std::u16string GetErrorText(const SourceResult& failure) override;

private:
    DeviceDialogs& dialogs_;
};

// Program end: frees the filter list.
int UnloadDeviceFilters();
