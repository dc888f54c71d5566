#pragma once
// The Remote source: the current FTP place's server as a file source.
#include "browser/file_source.h"

constexpr uint32_t kRemoteCapabilities =
    kSourceMakesFolders | kSourceDeletes | kSourceRenames | kSourceClipboard | kSourceSendsToQueue |
    kSourceDetailsColumns | kSourceNeedsPlace | kSourceFileFacts;

// Fills source (the remoteSource instance): the 23 slots, the view state, the FTP options and
// the places. Answers 1.
int BuildRemoteSource(FileSource* source);
// Program end: every place freed, each browsing connection quit at once.
void ShutdownRemoteSource();
