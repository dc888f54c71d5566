#pragma once
// The user's documents folder as a device path.

// The desktop's documents folder mapped into the device root, ending in "\"; "\" when it lies
// outside the root. Answers one shared buffer that every call rewrites (window thread only).
const char16_t* GetDocumentsFolder();
