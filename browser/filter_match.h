#pragma once
// Which file entries a listing shows: the place's filter and the "Show Files" bits.
#include <cstdint>

// pattern: "*", "*.*" (everything) or elements separated by ";", each "*." and an extension;
// null counts as "*". Empty elements are left out, so "*;" is "*". Names are compared with
// case. An element of any other form (a lone "*" among others) matches nothing.
bool FilterMatches(const char16_t* pattern, const char16_t* name);

// showFiles: 0 shows every file; else bit 0 standard, bit 1 hidden, bit 2 system, bit 3 in ROM.
bool ShowFilesAllows(uint32_t showFiles, uint32_t attributes);
