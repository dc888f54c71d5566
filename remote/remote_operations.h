#pragma once
// The Remote source's server operations (enumeration, file operations and transfers, error
// report): fills slots MoveFile to GetFileInfo, ReportError and GetErrorText.
#include "browser/file_source.h"

// Stand-in until the server operations land: they leave their slots empty.
inline void FillRemoteOperationSlots(FileSource*) {}
