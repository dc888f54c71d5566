#pragma once
// The order of file rows: sortKey 0 none, 1 name, 2 type, 3 size, 4 date; 10 more when the
// order is descending.
#include "browser/file_source.h"
#include "browser/listing_model.h"

int SortCode(const FileSource& source);

// The type used for sorting: the text from the first "." within the last four characters
// of path (so only extensions of up to three characters count), or "" without one.
const char16_t* TypeSortExtension(const char16_t* path);

// True when the new row goes in front of the existing row. Equal rows never do, so rows
// that compare equal keep their arrival order.
bool GoesBefore(int sortCode, const RowRecord& added, const RowRecord& existing);
