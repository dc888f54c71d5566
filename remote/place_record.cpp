#include "remote/place_record.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Writers and readers of little-endian fields, independent of the machine's byte order.
void PutUnits(uint8_t* out, const char16_t* units, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        out[2 * i] = static_cast<uint8_t>(units[i] & 0xFF);
        out[2 * i + 1] = static_cast<uint8_t>(units[i] >> 8);
    }
}

void GetUnits(const uint8_t* in, char16_t* units, size_t count) {
    for (size_t i = 0; i < count; ++i)
        units[i] = static_cast<char16_t>(in[2 * i] | (in[2 * i + 1] << 8));
}

void PutWord(uint8_t* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetWord(const uint8_t* in) {
    return uint32_t{in[0]} | uint32_t{in[1]} << 8 | uint32_t{in[2]} << 16 | uint32_t{in[3]} << 24;
}

// Offsets of the stored image (see place_record.h).
constexpr size_t kConnectionNameAt = 0;
constexpr size_t kMatchPatternAt = 520;
constexpr size_t kHostNameAt = 648;
constexpr size_t kUserNameAt = 1168;
constexpr size_t kPasswordAt = 1296;
constexpr size_t kCurrentFolderAt = 1424;
constexpr size_t kStartFolderAt = 1944;
constexpr size_t kPassiveModeAt = 2464;
constexpr size_t kRememberFolderAt = 2465;
constexpr size_t kPortAt = 2468;
constexpr size_t kTimeoutAt = 2472;
constexpr size_t kAutoReconnectAt = 2476;
static_assert(kConnectionNameAt + 2 * kPlaceNameUnits == kMatchPatternAt);
static_assert(kMatchPatternAt + 2 * kPlacePatternUnits == kHostNameAt);
static_assert(kHostNameAt + 2 * kPlaceHostUnits == kUserNameAt);
static_assert(kUserNameAt + 2 * kPlaceUserUnits == kPasswordAt);
static_assert(kPasswordAt + 2 * kPlacePasswordUnits == kCurrentFolderAt);
static_assert(kCurrentFolderAt + 2 * kPlaceFolderUnits == kStartFolderAt);
static_assert(kStartFolderAt + 2 * kPlaceFolderUnits == kPassiveModeAt);
static_assert(kAutoReconnectAt + 4 + 12 == kPlaceRecordSize);

// A text field: the units up to the terminator (the caller checked that they fit); the rest of
// the field is written as zeros so that no stale bytes reach the store.
void PutText(uint8_t* image, size_t offset, std::u16string_view text, size_t units) {
    std::u16string clean(units, u'\0');
    for (size_t i = 0; i < units - 1 && i < text.size() && text[i] != 0; ++i) clean[i] = text[i];
    PutUnits(image + offset, clean.data(), units);
}

// A field without its terminator is cut at the field's end.
std::u16string GetText(const uint8_t* image, size_t offset, size_t units) {
    std::u16string field(units, u'\0');
    GetUnits(image + offset, field.data(), units);
    field.resize(std::min(field.find(u'\0'), units - 1));
    return field;
}

template <size_t N>
void GetArray(const uint8_t* image, size_t offset, char16_t (&field)[N]) {
    std::u16string text = GetText(image, offset, N);
    std::copy(text.begin(), text.end(), field);
    field[text.size()] = 0;
}

}  // namespace

bool SerializePlaceRecord(const PlaceRecord& r, uint8_t (&image)[kPlaceRecordSize]) {
    std::memset(image, 0, sizeof image);
    if (!FitsPlaceField(r.currentFolder, kPlaceFolderUnits) ||
        !FitsPlaceField(r.startFolder, kPlaceFolderUnits))
        return false;
    PutText(image, kConnectionNameAt, r.connectionName, kPlaceNameUnits);
    PutText(image, kMatchPatternAt, r.matchPattern, kPlacePatternUnits);
    PutText(image, kHostNameAt, r.hostName, kPlaceHostUnits);
    // A longer user name is kept beside the record; the field stays empty then.
    if (FitsPlaceField(r.userName, kPlaceUserUnits))
        PutText(image, kUserNameAt, r.userName, kPlaceUserUnits);
    // password: left zero-filled; the credential store holds it.
    PutText(image, kCurrentFolderAt, r.currentFolder, kPlaceFolderUnits);
    PutText(image, kStartFolderAt, r.startFolder, kPlaceFolderUnits);
    image[kPassiveModeAt] = r.passiveMode;
    image[kRememberFolderAt] = r.rememberFolder;
    PutWord(image + kPortAt, r.port);
    PutWord(image + kTimeoutAt, r.timeout);
    image[kAutoReconnectAt] = r.autoReconnect;
    // reserved bytes and the three run-time words: zeros
    return true;
}

void ParsePlaceRecord(const uint8_t (&image)[kPlaceRecordSize], PlaceRecord* r) {
    *r = PlaceRecord{};
    GetArray(image, kConnectionNameAt, r->connectionName);
    GetArray(image, kMatchPatternAt, r->matchPattern);
    GetArray(image, kHostNameAt, r->hostName);
    r->userName = GetText(image, kUserNameAt, kPlaceUserUnits);
    r->password = GetText(image, kPasswordAt, kPlacePasswordUnits);
    r->currentFolder = GetText(image, kCurrentFolderAt, kPlaceFolderUnits);
    r->startFolder = GetText(image, kStartFolderAt, kPlaceFolderUnits);
    r->passiveMode = image[kPassiveModeAt];
    r->rememberFolder = image[kRememberFolderAt];
    r->port = GetWord(image + kPortAt);
    r->timeout = GetWord(image + kTimeoutAt);
    r->autoReconnect = image[kAutoReconnectAt];
}
