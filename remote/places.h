#pragma once
// The Remote source's place slots: the saved FTP places in the settings store
// ("\Software\Tavrix\Ftp\2.0\Places\", one 2492-byte binary value per place named "0", "1", ...),
// their passwords in the credential store, and the current folder of the current place.
#include <string>

#include "remote/place_table.h"

class PlaceDialogs;

extern const char16_t kPlacesKey[];

// Slot LoadPlaces: empties the table (ending browsing connections) and loads the stored places.
int RemoteLoadPlaces();
// Slot SavePlaces: 1 saved; 0 the store does not take the list (the stored list stays as it was).
int RemoteSavePlaces();
// Slot EditPlace: runs the place editor (dialogs.EditPlace) on the place at index, or on a new
// place when the slot is empty. 1 created or changed; 0 cancelled, no editor, or no room.
int RemoteEditPlace(PlaceDialogs& dialogs, int index);
// Slot DeletePlace: 1 deleted (later places move down); 0 no place at index.
int RemoteDeletePlace(int index);
// Slot GetPlace: the place's record, read as its name; null for an empty slot.
const char16_t* RemoteGetPlace(int index);
// Slot GetPlaceFilter: the place's match pattern ("*"), or null for an empty slot.
const char16_t* RemoteGetPlaceFilter(int index);
// Slot GetCurrentFolder: a copy of the current place's folder, or of the fallback folder with
// no place.
std::u16string RemoteGetCurrentFolder();
// Slot SetCurrentFolder: stores the folder in '/' form; saves at once when the place remembers.
int RemoteSetCurrentFolder(const char16_t* folder);

// Ends and releases a place's browsing connection: an immediate quit when it has talked to a
// server, then the record is freed. On the place's worker, so it waits for a running operation.
void ReleaseBrowsingConnection(Place& place);
