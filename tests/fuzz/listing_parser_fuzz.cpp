// Any bytes as one listing line: the parser must stay inside them, never trap, and hand out a
// name and identifier that lie within the line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "ftp/listing_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A block of exactly the input's length, so that a read past it is caught.
    std::unique_ptr<char[]> line(new char[size ? size : 1]);
    if (size) std::memcpy(line.get(), data, size);
    const int length = static_cast<int>(size);
    ListingEntry entry;
    // A fixed time (2026-02-10 12:00 UTC), so that a failing input fails again.
    if (ParseListingLine(&entry, line.get(), length, MakeListingClock(1770724800)) != 1) return 0;
    const char* begin = line.get();
    const char* end = begin + size;
    if (entry.nameLength < 0 || entry.nameText < begin || entry.nameText + entry.nameLength > end)
        std::abort();
    if (entry.idKind &&
        (entry.idLength < 0 || entry.idText < begin || entry.idText + entry.idLength > end))
        std::abort();
    return 0;
}
