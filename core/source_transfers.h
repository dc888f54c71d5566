#pragma once
// The queue's transfers over the Device and the Remote source: the Remote source runs every
// transfer and reports its failures; deletes run on the side the path names.
#include "queue/queue_transfers.h"

class SourceTransfers : public QueueTransfers {
public:
    SourceTransfers(FileSource& device, FileSource& remote) : device_(device), remote_(remote) {}

    SourceResult CopyFile(const char16_t* source, const char16_t* destination, int flag) override;
    SourceResult CopyFolder(const char16_t* source, const char16_t* destination, int flag,
                            FolderItemDone itemDone) override;
    int ReportError(const SourceResult& failure, const char16_t* operation) override;
    FileSource& DeleteSide(bool onDevice) override;
    uintptr_t DeviceFileInfo(const char16_t* path, uint32_t attributes, FileInfo* info,
                             uint32_t infoSize, uint32_t flags) override;

private:
    FileSource& device_;
    FileSource& remote_;
};
