#include "remote/place_security.h"

#include <string>

#include "platform/text.h"
#include "platform/wide_text.h"
#include "remote/place_table.h"

const char16_t kPlaceSecurityKey[] = u"\\Software\\Tavrix\\Ftp\\2.0\\Place Security\\";
const char16_t kTrustedCertificatesKey[] = u"\\Software\\Tavrix\\Ftp\\2.0\\Trusted Certificates\\";
const char16_t kPlaceTlsUsedKey[] = u"\\Software\\Tavrix\\Ftp\\2.0\\Place TLS Used\\";
const char16_t kPlaceUserNamesKey[] = u"\\Software\\Tavrix\\Ftp\\2.0\\Place User Names\\";

namespace {

constexpr size_t kIdentityFields = 4;

std::u16string ValueName(int index) {
    return WideFromNarrow(std::to_string(index));
}

// The place's key, as its password is keyed: connection name, host, port, user.
std::vector<std::u16string> Identity(const PlaceRecord& r) {
    return {r.connectionName, r.hostName, WideFromNarrow(std::to_string(r.port)), r.userName};
}

std::vector<std::u16string> ReadList(const StoreKey& key, int index) {
    std::vector<std::u16string> fields;
    if (!key) return fields;
    std::u16string name = ValueName(index);
    uint32_t type = 0, size = 0;
    if (!StoreQueryValue(key, name.c_str(), &type, nullptr, &size) || type != kStoreMultiString ||
        size < 2 || size > 64 * 1024)
        return fields;
    std::u16string text(size / 2, u'\0');
    if (!StoreQueryValue(key, name.c_str(), &type, text.data(), &size)) return fields;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'\0') continue;
        fields.push_back(text.substr(start, i - start));
        start = i + 1;
    }
    // The empty string that ends the list (fields themselves may be empty: a place without a
    // user name).
    if (!fields.empty() && fields.back().empty()) fields.pop_back();
    return fields;
}

// The value's last field when the value names this place, else nothing.
bool ReadFor(const char16_t* keyPath, int index, const PlaceRecord& r, std::string* out) {
    StoreKey key = StoreOpenKey(keyPath);
    std::vector<std::u16string> fields = ReadList(key, index);
    if (fields.size() != kIdentityFields + 1) return false;
    std::vector<std::u16string> identity = Identity(r);
    for (size_t i = 0; i < kIdentityFields; ++i)
        if (fields[i] != identity[i]) return false;
    *out = NarrowFromWide(fields[kIdentityFields]);
    return true;
}

void WriteList(const StoreKey& key, int index, const PlaceRecord& r, const std::string& last) {
    std::u16string text;
    std::vector<std::u16string> fields = Identity(r);
    fields.push_back(WideFromNarrow(last));
    for (const auto& f : fields) {
        text += f;
        text += u'\0';
    }
    text += u'\0';
    // Inside the places' batch: a failed write fails its commit.
    (void)StoreSetValue(key, ValueName(index).c_str(), kStoreMultiString, text.data(),
                        static_cast<uint32_t>(text.size() * sizeof(char16_t)));
}

}  // namespace

void LoadPlaceUserName(int index, PlaceRecord* r) {
    if (!r->userName.empty()) return;  // the record's own field holds it
    std::string name;
    if (ReadFor(kPlaceUserNamesKey, index, *r, &name)) r->userName = WideFromNarrow(name);
}

void LoadPlaceSecurity(int index, Place* place) {
    std::string choice, fingerprint;
    uint8_t security = kSecurityTlsIfOffered;
    if (ReadFor(kPlaceSecurityKey, index, place->record, &choice) && choice.size() == 1 &&
        choice[0] >= '0' && choice[0] < '0' + kPlaceSecurityChoices)
        security = static_cast<uint8_t>(choice[0] - '0');
    if (!ReadFor(kTrustedCertificatesKey, index, place->record, &fingerprint)) fingerprint.clear();
    std::string used;
    const bool tlsUsed = ReadFor(kPlaceTlsUsedKey, index, place->record, &used) && used == "1";
    std::lock_guard<std::mutex> hold(place->trustLock);
    place->security = security;
    place->trustedFingerprint = fingerprint;
    place->tlsUsed = tlsUsed;
}

void SavePlaceSecurity(const std::vector<std::shared_ptr<Place>>& places) {
    StoreKey choices = StoreCreateKey(kPlaceSecurityKey, 0, nullptr);
    StoreKey trusted = StoreCreateKey(kTrustedCertificatesKey, 0, nullptr);
    StoreKey used = StoreCreateKey(kPlaceTlsUsedKey, 0, nullptr);
    StoreKey users = StoreCreateKey(kPlaceUserNamesKey, 0, nullptr);
    int n = 0;
    for (const auto& place : places) {
        if (users) {
            // Filed under the key the stored record gives (its user field is empty then).
            if (!FitsPlaceField(place->record.userName, kPlaceUserUnits)) {
                PlaceRecord stored;
                WideCopy(stored.connectionName, place->record.connectionName, kPlaceNameUnits);
                WideCopy(stored.hostName, place->record.hostName, kPlaceHostUnits);
                stored.port = place->record.port;
                WriteList(users, n, stored, NarrowFromWide(place->record.userName));
            } else {
                (void)StoreDeleteValue(users, ValueName(n).c_str());  // may not exist
            }
        }
        uint8_t security;
        std::string fingerprint;
        bool tlsUsed;
        {
            std::lock_guard<std::mutex> hold(place->trustLock);
            security = place->security;
            fingerprint = place->trustedFingerprint;
            tlsUsed = place->tlsUsed;
        }
        if (used) {
            if (tlsUsed)
                WriteList(used, n, place->record, "1");
            else
                (void)StoreDeleteValue(used, ValueName(n).c_str());  // may not exist
        }
        if (choices) WriteList(choices, n, place->record, std::string(1, char('0' + security)));
        if (trusted) {
            if (!fingerprint.empty())
                WriteList(trusted, n, place->record, fingerprint);
            else
                (void)StoreDeleteValue(trusted, ValueName(n).c_str());  // may not exist
        }
        ++n;
    }
    // Values past the places: a fingerprint may be missing in between, so every position of
    // the table is cleared, not only up to the first gap.
    for (int i = n; i <= kPlaceTableSize; ++i) {
        // Most of these do not exist; a missing one is no failure.
        if (choices) (void)StoreDeleteValue(choices, ValueName(i).c_str());
        if (trusted) (void)StoreDeleteValue(trusted, ValueName(i).c_str());
        if (used) (void)StoreDeleteValue(used, ValueName(i).c_str());
        if (users) (void)StoreDeleteValue(users, ValueName(i).c_str());
    }
}
