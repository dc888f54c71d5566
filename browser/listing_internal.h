#pragma once
// Pieces of the listing model shared by its own files; nothing outside browser/ uses them.
#include <atomic>
#include <cstdint>

#include "browser/file_source.h"
#include "browser/listing_model.h"

// Asks a running listing to stop. Every request sets it; a listing clears it when it starts.
extern std::atomic<bool> cancelListing;

// Row store, for the listing thread. ClearRows starts a listing's rows: they are kept in
// arrival order until SettleRowOrder sorts them once, when the entries are in.
void ClearRows();
void SettleRowOrder(FileSource* source);
// RowAt for the commands that change a row in place; call with RowsLock() held.
RowRecord* MutableRowAt(int index);
// Writes text into folder row 0. When no folder row exists, its first slot becomes a blank
// placeholder record (empty path, no icon), so no path of an earlier listing survives in it.
void SetPlaceholderText(const char16_t* text);
// Counts folder row 0 as the one placeholder row of an empty listing.
void CountPlaceholderRow();
// A remembered file row that was selected and then moved down by rows sorted before it gets
// the selection at its new index.
void FollowRememberedRow();

// Fills a row record's path, icons and display name (from the source's GetFileInfo).
void FillRowRecord(FileSource* source, bool isFolder, const char16_t* path, RowRecord* row);

// The browser's image list: made on the first row after a reset, sized for largeIcons then.
void EnsureImageList(FileSource* source, bool large);
// Grows the image list's image count to hold index.
void PlaceIcon(int32_t index);
