#pragma once
// Each place's security choice and the certificate fingerprint remembered for it ("always
// trust"), kept beside the places in values of their own, so that the 2492-byte place record
// stays as it is:
//   "\Software\Tavrix\Ftp\2.0\Place Security\"      value "n": the choice of place n
//   "\Software\Tavrix\Ftp\2.0\Trusted Certificates\" value "n": the fingerprint of place n
//   "\Software\Tavrix\Ftp\2.0\Place TLS Used\"       value "n": "1" once place n logged in
//                                                       over TLS (no value: never)
//   "\Software\Tavrix\Ftp\2.0\Place User Names\"     value "n": the whole user name of place n
//                                                       when it is too long for the record's
//                                                       field (which is left empty then)
// All are lists of strings: the place's connection name, host, port and user (the key its
// password has), then the choice ("0", "1" or "2"), the SHA-256 fingerprint or "1". They are
// written in the same transaction as the places, so they move with a place when an earlier
// one is deleted; a value whose place key is not the place's own (written by a build that
// knew no security values, or left from another place) is not used. A place without a value
// takes "Use TLS if the server offers it"; nothing is asked.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/settings_store.h"
#include "remote/place_record.h"

extern const char16_t kPlaceSecurityKey[];
extern const char16_t kTrustedCertificatesKey[];
extern const char16_t kPlaceTlsUsedKey[];
extern const char16_t kPlaceUserNamesKey[];

// Puts the user name kept beside stored record index into r, when r's own field is empty and
// the value names this place. Before the place's other values are read (they are keyed by it).
void LoadPlaceUserName(int index, PlaceRecord* r);

// Reads place index's choice, fingerprint and TLS history into place (defaults when none fits).
void LoadPlaceSecurity(int index, Place* place);
// Writes the choices, fingerprints, TLS histories and long user names of places 0..n-1 and removes
// the values past them. Called inside the places' SettingsBatch.
void SavePlaceSecurity(const std::vector<std::shared_ptr<Place>>& places);
