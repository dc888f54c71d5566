#pragma once
// The Queue source: the operation queue shown as four pseudo-folders, and the browser's way
// into the queue (its copy, move and delete operations queue work instead of doing it).
#include "browser/file_source.h"
#include "queue/queue_transfers.h"

// The queue's rows are its operations, named by their destinations; nothing is done to them
// from the browser.
constexpr uint32_t kQueueCapabilities =
    kSourceRowsArePaths | kSourceKeepsOrder | kSourceChangesByItself;

// There is one at a time: while it lives, the queue's worker runs its work through
// transfers, and the browser's retry reaches it.
class QueueSource : public FileSource {
public:
    explicit QueueSource(QueueTransfers& transfers);
    ~QueueSource() override;

    SourceResult MoveFile(const char16_t* existing, const char16_t* newPath) override;
    SourceResult DeleteFile(const char16_t* path) override;
    SourceResult CopyFile(const char16_t* source, const char16_t* destination, int flag) override;
    SourceResult CopyFolder(const char16_t* source, const char16_t* destination, int flag,
                            FolderItemDone itemDone) override;
    SourceResult FindFirst(const char16_t* pattern, FindData* data) override;
    SourceResult FindNext(FindHandle handle, FindData* data) override;
    SourceResult FindClose(FindHandle handle) override;
    uintptr_t GetFileInfo(const char16_t* path, uint32_t attributes, FileInfo* info,
                          uint32_t infoSize, uint32_t flags) override;
    std::u16string GetCurrentFolder() override;
    bool HasPlaces() const override;
    int LoadPlaces() override;
    int SavePlaces() override;
    int EditPlace(int index) override;
    const char16_t* GetPlace(int index) override;
    const char16_t* GetPlaceFilter(int index) override;
    int ShowOptions(DialogRequest* request) override;
    int LoadOptions() override;
    SourceResult MoveFolder(const char16_t* existing, const char16_t* newPath) override;
    int ClearFinished() override;
    int RetryFailed(const char16_t* rowPath) override;

private:
    QueueTransfers& transfers_;
};
