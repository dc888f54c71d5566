/*
 * Hands the queue's calls on to one of two sources, adding no state or checks of its own. It holds
 * both by reference, so they must outlive it.
 */
#include "core/source_transfers.h"

SourceResult SourceTransfers::CopyFile(const char16_t* source, const char16_t* destination,
                                       int flag) {
    return remote_.CopyFile(source, destination, flag);
}

SourceResult SourceTransfers::CopyFolder(const char16_t* source, const char16_t* destination,
                                         int flag, FolderItemDone itemDone) {
    return remote_.CopyFolder(source, destination, flag, itemDone);
}

// The failure carries its own reason, so the report does not depend on what the source did since.
int SourceTransfers::ReportError(const SourceResult& failure, const char16_t* operation) {
    return remote_.ReportError(failure, operation);
}

FileSource& SourceTransfers::DeleteSide(bool onDevice) {
    return onDevice ? device_ : remote_;
}

uintptr_t SourceTransfers::DeviceFileInfo(const char16_t* path, uint32_t attributes, FileInfo* info,
                                          uint32_t infoSize, uint32_t flags) {
    return device_.GetFileInfo(path, attributes, info, infoSize, flags);
}
