/*
 * Turns a source's sort settings into a RowOrder for files and another for folders, and compares
 * two rows by it. Key and direction travel as one number, which FileRowOrder takes apart and
 * checks; FolderRowOrder builds on its result, so both kinds of row follow the same settings.
 */
#include "browser/sort_order.h"

#include "platform/wide_text.h"

namespace {

// -1, 0 or 1 as a compares to b by key, ascending.
template <typename T>
int Compare(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

int SortCode(const FileSource& source) {
    return source.sortKey.load() + (source.ascending.load() ? 0 : 10);
}

// The result points into path and lives no longer than it does. "a.html" gives "", because its
// last four characters hold no dot.
const char16_t* TypeSortExtension(const char16_t* path) {
    const size_t length = WideLength(path);
    for (size_t i = length > 4 ? length - 4 : 0; i < length; ++i) {
        if (path[i] == u'.') return path + i;
    }
    return path + length;
}

bool RowOrder::Before(const RowRecord& a, const RowRecord& b) const {
    int order = 0;
    switch (key) {
        case 1:  // the whole paths compare: every row shares the folder
            order = WideCompare(a.path.c_str(), b.path.c_str());
            break;
        case 2:
            order =
                WideCompare(TypeSortExtension(a.path.c_str()), TypeSortExtension(b.path.c_str()));
            break;
        case 3:  // the whole 64-bit sizes: a file of 2 GiB or more is no smaller than others
            order = Compare(RowSize(a), RowSize(b));
            break;
        case 4:
            order = Compare(a.time, b.time);
            break;
        default:
            return false;
    }
    // Descending turns the test round instead of negating it, so equal rows answer false both
    // ways, as a strict ordering must.
    return descending ? order > 0 : order < 0;
}

RowOrder FileRowOrder(const FileSource* source) {
    RowOrder order;
    if (!source) return order;
    const int code = SortCode(*source);
    order.descending = code >= 10;
    order.key = code % 10;
    // Code 13 is size descending; 7 or a negative code names no key and falls back to 0.
    if (code < 0 || code > 14 || order.key > 4) order.key = 0;
    if (order.key == 0 && !SourceCan(source, kSourceKeepsOrder)) order.key = 1;
    return order;
}

RowOrder FolderRowOrder(const FileSource* source) {
    RowOrder files = FileRowOrder(source);
    RowOrder order;
    if (files.key == 0) return order;
    order.key = 1;
    // With code 13 the files run descending while the folders stay ascending.
    order.descending = files.key == 1 && files.descending;
    return order;
}
