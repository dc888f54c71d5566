#pragma once
// The user's documents folder as a device path.
#include <string>

// The desktop's documents folder mapped into the device root, ending in "\"; "\" when it lies
// outside the root.
std::u16string GetDocumentsFolder();
