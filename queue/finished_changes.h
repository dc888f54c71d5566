#pragma once
// Which folders the queue's finished operations changed: a view of one of them is out of date
// once a queued copy has made an entry there or the delete that ends a move has removed one.
#include <cstdint>

// Whether an operation that finished at or after since (a platform file time) made or removed
// an entry directly inside folder. onDevice: folder is a device path (the queue names those
// with the device marker); else a server path. Separators of either kind and trailing ones
// do not matter.
bool QueueChangedFolderSince(uint64_t since, const char16_t* folder, bool onDevice);
