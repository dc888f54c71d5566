#pragma once
// The device options: ten state fields of the Device source kept in the settings store.
#include "browser/file_source.h"

constexpr const char16_t* kDeviceOptionsKey = u"\\Software\\Tavrix\\Strandel\\";

namespace device {
// LoadOptions: sets the loading defaults of source, then reads every stored value over them.
// Answers 1.
int LoadOptions(FileSource& source);
}  // namespace device

// Writes all ten values of source (type 4; one-byte fields with size 1). Called after the
// options dialog's Done.
void SaveDeviceOptions(const FileSource& source);
