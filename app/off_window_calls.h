#pragma once
// The Remote source's server operations asked for on the window thread run on a thread of
// their own, while the window keeps its event loop: it repaints, shows that it is busy, and
// Back or Cancel stops the operation (its sockets are aborted and it reports the cancel).
#include "browser/file_source.h"

// A server call that ends within this time never shows that the window waits (no flicker);
// a listing that waits longer shows it too.
constexpr int kQuietWaitMs = 100;

// Wraps a source (the Remote source): its server calls made on the window thread leave it;
// calls from any other thread, and the calls that need no server, go straight through. It
// shares the wrapped source's view state and takes its name (remoteSource) while it lives.
class MainWindow;

class OffWindowSource : public FileSource {
public:
    // window shows that it is busy while a call runs; it outlives the wrapper.
    OffWindowSource(FileSource& wrapped, MainWindow& window);
    ~OffWindowSource() override;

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
    SourceResult MoveFolder(const char16_t* existing, const char16_t* newPath) override;
    int ClearFinished() override;
    int RetryFailed(const char16_t* rowPath) override;
    // On the calling thread: it only wakes waits.
    void CancelListing(CancelToken& listing) override;

private:
    // Runs call off the window thread (see the class) and answers its result; failedValue,
    // with the cancel as the reason, when it was cancelled.
    template <class Call>
    SourceResult OffWindow(intptr_t failedValue, Call call);

    FileSource& wrapped_;
    MainWindow& window_;
};
