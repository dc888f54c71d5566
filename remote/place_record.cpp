#include "remote/place_record.h"

#include <cstring>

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

// A text field: the units up to the terminator; the rest of the field is written as zeros so
// that no stale bytes (of an earlier, longer text) reach the store.
template <size_t N>
void PutText(uint8_t* image, size_t offset, const char16_t (&field)[N]) {
    char16_t clean[N] = {};
    for (size_t i = 0; i < N - 1 && field[i] != 0; ++i) clean[i] = field[i];
    PutUnits(image + offset, clean, N);
}

template <size_t N>
void GetText(const uint8_t* image, size_t offset, char16_t (&field)[N]) {
    GetUnits(image + offset, field, N);
    field[N - 1] = 0;  // a field without its terminator is cut at the field's end
}

}  // namespace

void SerializePlaceRecord(const PlaceRecord& r, uint8_t (&image)[kPlaceRecordSize]) {
    std::memset(image, 0, sizeof image);
    PutText(image, offsetof(PlaceRecord, connectionName), r.connectionName);
    PutText(image, offsetof(PlaceRecord, matchPattern), r.matchPattern);
    PutText(image, offsetof(PlaceRecord, hostName), r.hostName);
    PutText(image, offsetof(PlaceRecord, userName), r.userName);
    // password: left zero-filled; the credential store holds it.
    PutText(image, offsetof(PlaceRecord, currentFolder), r.currentFolder);
    PutText(image, offsetof(PlaceRecord, startFolder), r.startFolder);
    image[offsetof(PlaceRecord, passiveMode)] = r.passiveMode;
    image[offsetof(PlaceRecord, rememberFolder)] = r.rememberFolder;
    PutWord(image + offsetof(PlaceRecord, port), r.port);
    PutWord(image + offsetof(PlaceRecord, timeout), r.timeout);
    image[offsetof(PlaceRecord, autoReconnect)] = r.autoReconnect;
    // reserved bytes and the three run-time words: zeros
}

void ParsePlaceRecord(const uint8_t (&image)[kPlaceRecordSize], PlaceRecord* r) {
    std::memset(r, 0, sizeof *r);
    GetText(image, offsetof(PlaceRecord, connectionName), r->connectionName);
    GetText(image, offsetof(PlaceRecord, matchPattern), r->matchPattern);
    GetText(image, offsetof(PlaceRecord, hostName), r->hostName);
    GetText(image, offsetof(PlaceRecord, userName), r->userName);
    GetText(image, offsetof(PlaceRecord, password), r->password);
    GetText(image, offsetof(PlaceRecord, currentFolder), r->currentFolder);
    GetText(image, offsetof(PlaceRecord, startFolder), r->startFolder);
    r->passiveMode = image[offsetof(PlaceRecord, passiveMode)];
    r->rememberFolder = image[offsetof(PlaceRecord, rememberFolder)];
    r->port = GetWord(image + offsetof(PlaceRecord, port));
    r->timeout = GetWord(image + offsetof(PlaceRecord, timeout));
    r->autoReconnect = image[offsetof(PlaceRecord, autoReconnect)];
}
