/*
 * Keeps the shared slots of places and hands them out under placeTableMutex, as shared pointers
 * that are null where no place exists.
 */
#include "remote/place_table.h"

#include "browser/file_source.h"

std::array<std::shared_ptr<Place>, kPlaceTableSize> placeTable;
std::mutex placeTableMutex;
// Read and written under placeTextMutex in places.cpp, not under placeTableMutex.
std::u16string fallbackFolder = u"\\";

std::shared_ptr<Place> PlaceAt(int index) {
    if (index < 0 || index >= kPlaceTableSize) return nullptr;
    std::lock_guard<std::mutex> hold(placeTableMutex);
    return placeTable[static_cast<size_t>(index)];
}

std::shared_ptr<Place> CurrentPlace() {
    return PlaceAt(remoteSource->placeIndex.load());
}

std::shared_ptr<Place> CurrentOrFirstPlace() {
    if (auto place = CurrentPlace()) return place;
    return PlaceAt(0);
}

int PlaceCount() {
    std::lock_guard<std::mutex> hold(placeTableMutex);
    // In a full table the bound, tested first, ends the count at 32 before a slot past the end is
    // read.
    int n = 0;
    while (n < kPlaceTableSize && placeTable[static_cast<size_t>(n)]) ++n;
    return n;
}
