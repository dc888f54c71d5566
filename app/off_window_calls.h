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

    int MoveFile(const char16_t* existing, const char16_t* newPath) override;
    int DeleteFile(const char16_t* path) override;
    int RemoveFolder(const char16_t* path) override;
    int CopyFile(const char16_t* source, const char16_t* destination, int flag) override;
    int CopyFolder(const char16_t* source, const char16_t* destination, int flag,
                   FolderItemDone itemDone) override;
    int GetAttributes(const char16_t* path, int level, FindData* data) override;
    int CreateFolder(const char16_t* path, void* reserved) override;
    FindHandle FindFirst(const char16_t* pattern, FindData* data) override;
    int FindNext(FindHandle handle, FindData* data) override;
    int FindClose(FindHandle handle) override;
    uintptr_t GetFileInfo(const char16_t* path, uint32_t attributes, FileInfo* info,
                          uint32_t infoSize, uint32_t flags) override;
    std::u16string GetCurrentFolder() override;
    int SetCurrentFolder(const char16_t* path) override;
    bool HasPlaces() const override;
    int LoadPlaces() override;
    int SavePlaces() override;
    int EditPlace(int index) override;
    int DeletePlace(int index) override;
    const char16_t* GetPlace(int index) override;
    const char16_t* GetPlaceFilter(int index) override;
    int ShowOptions(DialogRequest* request) override;
    int LoadOptions() override;
    int ReportError(int reserved, const char16_t* operation) override;
    const char16_t* GetErrorText() override;
    int MoveFolder(const char16_t* existing, const char16_t* newPath) override;
    int ClearFinished() override;
    int RetryFailed(const char16_t* rowPath) override;
    // On the calling thread: it only wakes waits.
    void CancelListing(CancelToken& listing) override;

private:
    // Runs call off the window thread (see the class); failed when it was cancelled.
    template <class Result, class Call>
    Result OffWindow(Result failed, Call call);

    FileSource& wrapped_;
    MainWindow& window_;
};
