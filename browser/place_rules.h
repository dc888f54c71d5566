#pragma once
// The rules for a source's places (the Device source's filters, the Remote source's Ftp
// places), in one place for the window and the Remote connections: the place index stays on a
// place that exists, what New, Delete and Edit do, and the question when there is no Ftp place.
class FileSource;

// Moves source->placeIndex to the first place when it names none. Answers false when the
// source has places but not a single one (a source without places answers true).
bool KeepPlaceIndexValid(FileSource* source);

// New Place (a place after the last of placeCount), Delete Place and Edit Place on the current
// place. Answers true when the places changed and were saved: the place list is filled again.
bool RunPlaceCommand(FileSource* source, int command, int placeCount);

// "No Ftp Places exist, would you like to add a new Ftp Place?": true when the user says Yes.
bool AskToAddFirstFtpPlace();
