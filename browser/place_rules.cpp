/*
 * Place commands act on the source's own places, then settle placeIndex and save; a refused or
 * unknown command returns before the save.
 */
#include "browser/place_rules.h"

#include "browser/file_source.h"
#include "platform/ui_services.h"
#include "resources/command_ids.h"

bool KeepPlaceIndexValid(FileSource* source) {
    if (!source->HasPlaces() || source->GetPlace(source->placeIndex)) return true;
    source->placeIndex = 0;
    return source->GetPlace(0) != nullptr;
}

bool RunPlaceCommand(FileSource* source, int command, int placeCount) {
    switch (command) {
        case kCmdNewPlace:
            // Places count from 0, so with 3 places the new one gets index 3. placeIndex moves
            // only after EditPlace succeeds, so a refusal keeps the current place.
            if (!source->EditPlace(placeCount)) return false;
            source->placeIndex = placeCount;
            break;
        case kCmdDeletePlace:
            if (!source->HasPlaces()) return false;
            // With 3 places, deleting the one at index 2 steps the index back to 1; index 0 stays
            // 0 even when no place is left.
            source->DeletePlace(source->placeIndex);
            // The place after the last one does not exist: the list shows the new last place.
            if (source->placeIndex > 0 && !source->GetPlace(source->placeIndex))
                source->placeIndex = source->placeIndex - 1;
            break;
        case kCmdEditPlace:
            if (!source->EditPlace(source->placeIndex)) return false;
            break;
        default:
            return false;
    }
    source->SavePlaces();
    return true;
}

bool AskToAddFirstFtpPlace() {
    return Ui().messageBox(u"No Ftp Places exist, would you like to add a new Ftp Place?",
                           u"Ftp Brisvane", kBoxYesNo | kBoxIconQuestion) == kAnswerYes;
}
