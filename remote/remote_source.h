#pragma once
// The Remote source: the current FTP place's server as a file source.
#include "browser/file_source.h"

// Fills source (the remoteSource instance) and loads the FTP options and places. Answers 1.
int BuildRemoteSource(FileSource* source);
// Program end: every place's browsing connection quit at once, places freed.
void ShutdownRemoteSource();
