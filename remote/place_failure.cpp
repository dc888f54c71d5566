/*
 * Turns a place's failure into an operation's result, either recording a new one first or reading
 * the one already kept.
 */
#include "remote/place_failure.h"

#include <mutex>

#include "remote/place_record.h"
#include "remote/place_table.h"

SourceResult FailPlace(Place& place, const char16_t* code, std::string_view text, intptr_t answer) {
    SetPlaceError(place, code, text);
    return SourceResult::ServerFailed(code ? code : u"", std::string(text), answer);
}

SourceResult PlaceFailure(Place& place, intptr_t answer) {
    // Held until the result is built, so code and text belong to the same failure.
    std::lock_guard<std::mutex> hold(place.errorLock);
    return SourceResult::ServerFailed(place.errorCode ? place.errorCode : u"", place.errorText,
                                      answer);
}

SourceResult CurrentPlaceFailure(intptr_t answer) {
    // The shared pointer keeps the place alive while its failure is read.
    std::shared_ptr<Place> place = CurrentOrFirstPlace();
    return place ? PlaceFailure(*place, answer) : SourceResult(answer);
}
