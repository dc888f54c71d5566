#pragma once
// The order of rows: sortKey 0 none, 1 name, 2 type, 3 size, 4 date; 10 more when the order
// is descending.
#include "browser/file_source.h"
#include "browser/listing_model.h"

int SortCode(const FileSource& source);

// The type used for sorting: the text from the first "." within the last four characters
// of path (so only extensions of up to three characters count), or "" without one.
const char16_t* TypeSortExtension(const char16_t* path);

// How a listing orders its rows. A key of 0 keeps the arrival order.
struct RowOrder {
    int key = 0;  // 0 none, 1 name, 2 type, 3 size, 4 date
    bool descending = false;

    // True when a goes strictly before b; rows that compare equal keep their arrival order.
    bool Before(const RowRecord& a, const RowRecord& b) const;
};

// The file rows' order for source. No key means name order, because sources such as the
// host's folders hand out their entries in no order; the Queue keeps its rows in queue order.
RowOrder FileRowOrder(const FileSource* source);
// Folder rows go by name, in the direction of a name sort, in any other sort ascending; in the
// Queue with no key they keep the queue's order too.
RowOrder FolderRowOrder(const FileSource* source);
