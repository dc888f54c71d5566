#pragma once
// A place's failure as the result of the operation that met it. The place keeps its last
// failure too (a folder copy and the certificate warnings read it), but the error box and the
// listing's placeholder are shown from the result that came back with the call, so a failure
// of another thread on the same place cannot change what this one reports.
#include <string_view>

#include "browser/source_result.h"

struct Place;

// Records the failure on the place and answers it as a result (answer: the failed value).
SourceResult FailPlace(Place& place, const char16_t* code, std::string_view text,
                       intptr_t answer = 0);
// The place's failure as it stands, as a result; used right after the operation on this
// thread that set it.
SourceResult PlaceFailure(Place& place, intptr_t answer = 0);
// The same for the current place (the first without one); a result with no reason without any.
SourceResult CurrentPlaceFailure(intptr_t answer = 0);
