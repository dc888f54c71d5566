#pragma once
// The place table: up to 32 saved FTP places in slots 0 upward without gaps, and the folder
// that serves as the Remote current folder while no place exists.
//
// Slots are written only by the window thread (load, edit, delete) under placeTableMutex.
// Other threads take a place with PlaceAt/CurrentPlace: the shared pointer keeps the place
// alive for the whole operation even if the window thread deletes it meanwhile.
#include <array>
#include <memory>
#include <mutex>
#include <string>

#include "remote/place_record.h"

constexpr int kPlaceTableSize = 32;

extern std::array<std::shared_ptr<Place>, kPlaceTableSize> placeTable;
extern std::mutex placeTableMutex;  // guards the slots (not the places' contents)

extern std::u16string fallbackFolder;  // the Remote folder with no place; initially "\"

// The place in slot index, or null when the slot is empty or index is outside 0..31.
std::shared_ptr<Place> PlaceAt(int index);
// The place at the Remote source's placeIndex, or null (no reset of the index).
std::shared_ptr<Place> CurrentPlace();
// The place at placeIndex, else place 0, else null (what the error box and text report on).
std::shared_ptr<Place> CurrentOrFirstPlace();
// Number of places (the index of the first empty slot).
int PlaceCount();
