/*
 * Decides from a name and from attribute bits whether an entry is listed. FilterMatches walks the
 * pattern twice through AnyElement, first to see whether it is a lone wildcard, then to compare
 * extensions. ShowFilesAllows is independent of it, and neither keeps state between calls.
 */
#include "browser/filter_match.h"

#include "browser/find_data.h"
#include "platform/wide_text.h"

namespace {

struct Element {
    const char16_t* begin;
    const char16_t* end;  // no terminator of its own

    size_t Length() const { return static_cast<size_t>(end - begin); }
    bool Is(const char16_t* text) const {
        return Length() == WideLength(text) && WideCompareN(begin, text, Length()) == 0;
    }
};

bool ElementMatches(const Element& element, const char16_t* name, size_t nameLength) {
    if (element.Length() < 2 || element.begin[0] != u'*' || element.begin[1] != u'.') return false;
    // For "*.txt" tail is 4, so "a.txt" is compared from index 1.
    const size_t tail = element.Length() - 1;  // the dot and the extension
    if (nameLength < tail) return false;
    return WideCompareN(name + nameLength - tail, element.begin + 1, tail) == 0;
}

// Calls visit for each element that is not empty; stops when visit answers true.
template <typename Visit>
bool AnyElement(const char16_t* pattern, Visit visit) {
    const char16_t* begin = pattern;
    for (;;) {
        const char16_t* end = begin;
        while (*end && *end != u';') ++end;
        if (end > begin && visit(Element{begin, end})) return true;
        if (!*end) return false;
        begin = end + 1;
    }
}

}  // namespace

bool FilterMatches(const char16_t* pattern, const char16_t* name) {
    if (!pattern) return true;
    // Empty elements (a list ending in ";", or ";;") count for nothing: "*;" is "*".
    int elements = 0;
    bool everything = false;
    AnyElement(pattern, [&](const Element& element) {
        ++elements;
        // Each element overwrites this, so it means something only when elements is 1.
        everything = element.Is(u"*") || element.Is(u"*.*");
        // Answering false keeps the walk going, so every element is counted.
        return false;
    });
    // This comes before the name check, so a lone wildcard accepts even a null name.
    if (elements == 1 && everything) return true;
    if (!name) return false;
    const size_t nameLength = WideLength(name);
    return AnyElement(
        pattern, [&](const Element& element) { return ElementMatches(element, name, nameLength); });
}

// Each special attribute needs its own bit: a hidden system file passes with 6 but not with 2. Bit
// 0 is asked only of files with none of the three.
bool ShowFilesAllows(uint32_t showFiles, uint32_t attributes) {
    if (showFiles == 0) return true;
    if ((attributes & kAttrHidden) && !(showFiles & 2)) return false;
    if ((attributes & kAttrSystem) && !(showFiles & 4)) return false;
    if ((attributes & kAttrInRom) && !(showFiles & 8)) return false;
    if (!(attributes & (kAttrHidden | kAttrSystem | kAttrInRom)) && !(showFiles & 1)) return false;
    return true;
}
