#include "browser/sort_order.h"

#include "platform/wide_text.h"

int SortCode(const FileSource& source) {
    return source.sortKey.load() + (source.ascending.load() ? 0 : 10);
}

const char16_t* TypeSortExtension(const char16_t* path) {
    const size_t length = WideLength(path);
    for (size_t i = length > 4 ? length - 4 : 0; i < length; ++i) {
        if (path[i] == u'.') return path + i;
    }
    return path + length;
}

bool GoesBefore(int sortCode, const RowRecord& added, const RowRecord& existing) {
    switch (sortCode) {
        case 1:  // the whole paths compare: every row shares the folder
            return WideCompare(existing.path, added.path) > 0;
        case 11:
            return WideCompare(existing.path, added.path) < 0;
        case 2:
            return WideCompare(TypeSortExtension(existing.path), TypeSortExtension(added.path)) > 0;
        case 12:
            return WideCompare(TypeSortExtension(existing.path), TypeSortExtension(added.path)) < 0;
        case 3:  // sizes are the low halves, compared signed
            return static_cast<int32_t>(existing.size) > static_cast<int32_t>(added.size);
        case 13:
            return static_cast<int32_t>(existing.size) < static_cast<int32_t>(added.size);
        case 4:
            return existing.time > added.time;
        case 14:
            return existing.time < added.time;
        default:
            return false;
    }
}
