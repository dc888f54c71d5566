#pragma once
// The model behind the list view: folder rows, file rows in display order, placeholder rows,
// the listing thread, and the window title. The list view (owner-data) holds no rows; it asks
// RowAt for each visible index while holding RowsLock().
#include <cstdint>
#include <mutex>

#include "browser/find_data.h"

struct CancelToken;
struct FileSource;

constexpr int kMaxFolderRows = 48;
constexpr int kMaxFileRows = 1024;

struct RowRecord {
    char16_t path[kMaxPath];
    char16_t text[kMaxPath + 8];  // room for "." and an extension
    uint32_t size;
    uint64_t time;
    int32_t icon;          // normal state: 2 x system icon index
    int32_t selectedIcon;  // selected state: 2 x system icon index + 1
    // Both are -1 when the row has no icon (a placeholder row at a root, or a source that
    // gave no answer).
};

// Guards the row arrays and counts; the list view takes it briefly for each data request.
std::mutex& RowsLock();
int FolderCount();
int FileCount();
// List index -> row: folder rows first, then file rows in display order. Null when out of
// range. Call with RowsLock() held when another thread may be listing.
const RowRecord* RowAt(int index);

// Refresh (command 32855): asks for a new listing on a listing thread and returns at once.
// The caller's thread (the window thread, the only writer of the sources' view state) takes
// the listing's copy of the current source, its folder, place and filter; the listing thread
// reads no source state of its own.
void RequestListing();
// Waits until no listing thread runs (shutdown and tests).
void WaitForListingsToEnd();
// The same for at most timeoutMs; false when a listing still runs.
bool WaitForListingsToEnd(int timeoutMs);

// Cancels a running listing's operation and cuts short its network waits (the Remote
// source's Cancel, installed by the window). Called when a listing of another view or place
// is asked for.
extern void (*abortListingHook)(CancelToken& listing);

// Rows added outside the listing (New Folder, Paste, Paste Shortcut) and by the listing.
void AddFolderRow(const char16_t* path, uint32_t size, uint32_t timeLow, uint32_t timeHigh);
void AddFileRow(const char16_t* path, uint32_t size, uint32_t timeLow, uint32_t timeHigh);

// The full path of the row to select in the next listing (matches once).
void SetRememberedPath(const char16_t* path);

// Rebuilds the window title from the listed source's folder and filter (null: "*") and the
// counts.
void UpdateTitle(FileSource* source, const char16_t* folder, const char16_t* filter);

// Drops the browser's image list (icon size change); the next listing builds a new one.
void ResetImageList();
// Whether the image list exists and for which size.
bool ImageListExists();
bool ImageListLarge();
// Images the list holds: one more than the highest index placed so far.
int ImageListCount();
