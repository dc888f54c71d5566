#pragma once
// The model behind the list view: folder rows, file rows in display order, placeholder rows,
// the listing thread, and the window title. The list view (owner-data) holds no rows; it asks
// RowAt for each visible index while holding RowsLock().
//
// Every entry of a folder gets a row; the store grows with the folder. Folder rows come first,
// by name (the ".." row leads them); file rows follow in the chosen sort, by name when none is
// chosen, except in the Queue, whose rows keep the queue's order.
#include <cstdint>
#include <mutex>
#include <string>

#include "browser/find_data.h"

class FileSource;

struct RowRecord {
    std::u16string path;
    std::u16string text;        // the shown name, with "." and an extension when those are shown
    uint32_t size = 0;          // low half of the entry's size
    uint64_t time = 0;          // last write, as the source listed it
    int32_t icon = -1;          // normal state: 2 x system icon index
    int32_t selectedIcon = -1;  // selected state: 2 x system icon index + 1
    // Both are -1 when the row has no icon (a placeholder row at a root, or a source that
    // gave no answer).
    uint32_t attributes = 0;  // the entry's attributes as listed (folder rows carry kAttrFolder)
    uint32_t sizeHigh = 0;    // high half of the entry's size
};

// The whole size of the row's entry.
inline uint64_t RowSize(const RowRecord& row) {
    return (static_cast<uint64_t>(row.sizeHigh) << 32) | row.size;
}

// Guards the row arrays and counts; the list view takes it briefly for each data request.
std::mutex& RowsLock();
int FolderCount();
int FileCount();
// List index -> row: folder rows first, then file rows in display order. Null when out of
// range. Call with RowsLock() held when another thread may be listing.
const RowRecord* RowAt(int index);

// Refresh (kCmdRefresh): asks for a new listing of source (the one the browser shows) on the
// listing thread and returns at once. The caller's thread (the window thread, the only writer
// of the sources' view state) takes the listing's copy of the source, its folder, place and
// filter; the listing thread reads no source state of its own. Asked from the listing thread,
// it lists that listing's request again and source is not looked at.
void RequestListing(FileSource* source);
// Waits until no listing runs or waits to run, and joins the listing thread (shutdown and
// tests).
void WaitForListingsToEnd();
// The same for at most timeoutMs; false when a listing still runs (its thread is not joined).
bool WaitForListingsToEnd(int timeoutMs);

// The source the running listing lists, or null while none runs (any thread).
FileSource* RunningListingSource();
// Cancels the running listing's operation: its network waits end at once and it ends showing
// why. Nothing happens while no listing runs.
void CancelRunningListing();

// Rows of source (the one the rows show) added outside the listing (New Folder, Paste, Paste
// Shortcut) and by the listing. Each answers the row's list index, or -1 when no row was
// added. Outside a listing the row goes straight to its sorted place; a listing sorts its rows
// once when its entries are in. The source answers for the row's icon and text and gives the
// order.
int AddFolderRow(FileSource* source, const char16_t* path, uint32_t size, uint32_t timeLow,
                 uint32_t timeHigh);
int AddFileRow(FileSource* source, const char16_t* path, uint32_t size, uint32_t timeLow,
               uint32_t timeHigh);
// The same with everything the source said of the entry: attributes, 64-bit size, time.
int AddEntryRow(FileSource* source, bool isFolder, const char16_t* path, const FindData& entry);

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
