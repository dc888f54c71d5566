#pragma once
// The Device source: this computer's files under the device root, with the device filters
// as its places.
#include "browser/file_source.h"

constexpr uint32_t kDeviceCapabilities =
    kSourceOnDevice | kSourceMakesFolders | kSourceDeletes | kSourceRenames | kSourceClipboard |
    kSourceSendsToQueue | kSourceAttributesByPath | kSourceMoveKeepsTaken | kSourceDetailsColumns;

// Fills source (the deviceSource instance), then loads the device options and filters.
// Answers 1.
int BuildDeviceSource(FileSource* source);
// Program end: frees the filter list.
int UnloadDeviceFilters();
