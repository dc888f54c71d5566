#pragma once
// "Prompt for Confirmation": which of the user's commands ask before they delete or replace an
// entry. The mode is the position of the chosen line in the options' list:
//   0 Never (Automatic), 1 Any Overwrite & Delete, 2 Delete Files & Folder, 3 Overwrite,
//   4 Delete File, 5 Delete Folder.
#include <cstdint>

class FileSource;

enum class ConfirmCase { DeleteFile, DeleteFolder, Overwrite };

// Whether the mode asks in this case (an unknown mode asks nothing, as the default does).
bool ConfirmModeAsks(int32_t mode, ConfirmCase what);

// Asks "Confirm Delete" for the entry when the source's mode says so; true to go on.
bool ConfirmEntryDelete(FileSource* source, const char16_t* path, bool isFolder);

// Whether an entry holds path on side. The attributes answer for device entries and server
// folders; a server file is found by name in its folder's listing.
bool EntryExists(FileSource* side, const char16_t* path);

// Before a copy onto destination (a path of the side `to`): when the mode of the view the
// command came from, or of the side whose entry would be replaced, asks for overwrites and an
// entry already holds the destination, asks "Confirm Overwrite" with Replace and Cancel; true
// to go on (Replace, or nothing was asked).
bool ConfirmOverwrite(FileSource* from, FileSource* to, const char16_t* destination, bool isFolder);
