#include "browser/filter_match.h"

#include "browser/find_data.h"
#include "platform/wide_text.h"

namespace {

// element runs from begin to end (no terminator of its own).
bool ElementMatches(const char16_t* begin, const char16_t* end, const char16_t* name,
                    size_t nameLength) {
    if (end - begin < 2 || begin[0] != u'*' || begin[1] != u'.') return false;
    const size_t tail = static_cast<size_t>(end - begin) - 1;  // the dot and the extension
    if (nameLength < tail) return false;
    return WideCompareN(name + nameLength - tail, begin + 1, tail) == 0;
}

}  // namespace

bool FilterMatches(const char16_t* pattern, const char16_t* name) {
    if (!pattern || WideEqual(pattern, u"*") || WideEqual(pattern, u"*.*")) return true;
    if (!name) return false;
    const size_t nameLength = WideLength(name);
    const char16_t* firstEnd = pattern;
    while (*firstEnd && *firstEnd != u';') ++firstEnd;
    // The elements after the first ";" are tried first, then the first one.
    const char16_t* begin = firstEnd;
    while (*begin) {
        ++begin;  // past the ";"
        const char16_t* end = begin;
        while (*end && *end != u';') ++end;
        if (ElementMatches(begin, end, name, nameLength)) return true;
        begin = end;
    }
    return ElementMatches(pattern, firstEnd, name, nameLength);
}

bool ShowFilesAllows(uint32_t showFiles, uint32_t attributes) {
    if (showFiles == 0) return true;
    if ((attributes & kAttrHidden) && !(showFiles & 2)) return false;
    if ((attributes & kAttrSystem) && !(showFiles & 4)) return false;
    if ((attributes & kAttrInRom) && !(showFiles & 8)) return false;
    if (!(attributes & (kAttrHidden | kAttrSystem | kAttrInRom)) && !(showFiles & 1)) return false;
    return true;
}
