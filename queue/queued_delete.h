#pragma once
// Deletes run by the queue's worker (the second half of a move). A path with the device
// marker "file://" at its start is deleted through the Device source, any other path on the
// server through the Remote source. Folders are deleted with their contents; a symbolic link
// is deleted itself and never followed.
#include <cstdint>

// copiedKind: the kind of the copy the delete follows (kOperationCopyFile,
// kOperationCopyFolder), or 0 when the delete stands alone. Answers true when the entry is
// gone; on failure the owning source's error box has been shown with "Delete Error".
bool RunQueuedDelete(const char16_t* path, int32_t copiedKind);
