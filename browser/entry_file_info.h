#pragma once
// Icons, type names and display names of entries, from the desktop's icon theme. The Device
// source answers with it for its files; the Remote and Queue sources for entries by name.
#include <cstdint>

#include "browser/find_data.h"

// What EntryFileInfo answers for the system icon index: the process-wide icon list,
// one handle per icon size.
constexpr uintptr_t kSystemImageListSmall = 1;
constexpr uintptr_t kSystemImageListLarge = 2;
// GetFileInfo flag: fill the attributes field.
constexpr uint32_t kInfoAttributes = 0x800;

// Icon index, type name, display name (and attributes) of a path. Adds the
// use-given-attributes flag unless attributes carry the folder marker. A path that is no
// device path still gets an icon by its name.
uintptr_t EntryFileInfo(const char16_t* path, uint32_t attributes, FileInfo* info,
                        uint32_t infoSize, uint32_t flags);
