#pragma once
// What the queue needs of the two sides it moves data between. The queue knows neither side
// itself: whoever owns them hands it an implementation (the core, over its Device and Remote
// sources; a test, over its fakes).
#include <cstdint>

#include "browser/file_source.h"

class QueueTransfers {
public:
    virtual ~QueueTransfers() = default;

    // A transfer in either direction: the server's side runs every one (a device path
    // carries the device marker). A failure's result carries its reason for ReportError.
    virtual SourceResult CopyFile(const char16_t* source, const char16_t* destination,
                                  int flag) = 0;
    virtual SourceResult CopyFolder(const char16_t* source, const char16_t* destination, int flag,
                                    FolderItemDone itemDone) = 0;
    // Shows the box of the failed transfer failure, from the worker's thread.
    virtual int ReportError(const SourceResult& failure, const char16_t* operation) = 0;
    // The side a queued delete walks and deletes on (the second half of a move).
    virtual FileSource& DeleteSide(bool onDevice) = 0;
    // The icon and type of a queue row, as the Device side answers for its destination.
    virtual uintptr_t DeviceFileInfo(const char16_t* path, uint32_t attributes, FileInfo* info,
                                     uint32_t infoSize, uint32_t flags) = 0;
};

// The transfers the queue's worker runs through; null while there is no Queue source (then
// every transfer fails at once, with no box).
QueueTransfers* CurrentQueueTransfers();
void SetQueueTransfers(QueueTransfers* transfers);
