#pragma once
// The view options that the Device and the FTP options keep in the settings store: one table of
// value names, the view-state field each one fills and its stored size.
#include "browser/file_source.h"
#include "platform/settings_store.h"

// Whose values: the FTP options also keep the network prompt.
enum class ViewOptionsSide { kDevice, kServer };

// The loading defaults: the first place, no sort, ascending, save the folder, small icons.
void ResetViewOptions(FileSource* source);
// Reads every stored value over its field. A shorter stored value replaces only its own low
// bytes; a missing or longer one leaves the field alone.
void ReadViewOptions(const StoreKey& key, FileSource* source, ViewOptionsSide side);
// Writes the values as numbers: four bytes, one for the switches.
void WriteViewOptions(const StoreKey& key, const FileSource& source, ViewOptionsSide side);
