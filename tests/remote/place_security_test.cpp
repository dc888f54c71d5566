// The places' security choices and remembered certificates: stored beside the place records
// (which stay byte for byte as before), read back, defaulted for places saved without them,
// kept with their place when an earlier place is deleted, and forgotten when the server changes.
#include "remote/place_security.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/text.h"
#include "tests/remote/places_fixture.h"
#include "tests/support/test_dialogs.h"

namespace {

constexpr char kPrint[] =
    "AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:"
    "89";

std::u16string Name(int index) {
    return WideFromNarrow(std::to_string(index));
}

void StoreRecord(int index, const PlaceRecord& r) {
    uint8_t image[kPlaceRecordSize];
    EXPECT_TRUE(SerializePlaceRecord(r, image));
    StoreKey key = StoreCreateKey(kPlacesKey, 0, nullptr);
    ASSERT_NE(key, nullptr);
    ASSERT_TRUE(StoreSetValue(key, Name(index).c_str(), kStoreBinary, image, sizeof image));
}

std::string StoredBytes(const char16_t* keyPath, int index) {
    std::string bytes;
    StoreKey key = StoreOpenKey(keyPath);
    if (!key) return bytes;
    uint32_t type = 0, size = 0;
    if (StoreQueryValue(key, Name(index).c_str(), &type, nullptr, &size)) {
        bytes.resize(size);
        StoreQueryValue(key, Name(index).c_str(), &type, bytes.data(), &size);
    }
    return bytes;
}

void SetTrust(int index, uint8_t security, const std::string& fingerprint) {
    auto place = PlaceAt(index);
    ASSERT_NE(place, nullptr);
    std::lock_guard<std::mutex> hold(place->trustLock);
    place->security = security;
    place->trustedFingerprint = fingerprint;
}

std::pair<int, std::string> TrustOf(int index) {
    auto place = PlaceAt(index);
    if (!place) return {-1, "(no place)"};
    std::lock_guard<std::mutex> hold(place->trustLock);
    return {place->security, place->trustedFingerprint};
}

using PlaceSecurityStore = PlacesFixture;

TEST_F(PlaceSecurityStore, ChoicesAndFingerprintsRoundTripAndLeaveTheRecordsAsTheyWere) {
    for (int i = 0; i < 3; ++i) StoreRecord(i, SampleRecord(Name(i).c_str()));
    RemoteLoadPlaces();
    const std::string before = StoredBytes(kPlacesKey, 1);
    SetTrust(0, kSecurityRequireTls, "");
    SetTrust(1, kSecurityPlainFtp, "");
    SetTrust(2, kSecurityTlsIfOffered, kPrint);
    ASSERT_EQ(RemoteSavePlaces(), 1);
    EXPECT_EQ(StoredBytes(kPlacesKey, 1), before);
    EXPECT_EQ(StoredBytes(kPlacesKey, 1).size(), kPlaceRecordSize);

    RemoteLoadPlaces();
    EXPECT_EQ(TrustOf(0), std::make_pair(int(kSecurityRequireTls), std::string()));
    EXPECT_EQ(TrustOf(1), std::make_pair(int(kSecurityPlainFtp), std::string()));
    EXPECT_EQ(TrustOf(2), std::make_pair(int(kSecurityTlsIfOffered), std::string(kPrint)));
    EXPECT_EQ(StoredBytes(kTrustedCertificatesKey, 0), "");  // none remembered: no value
}

TEST_F(PlaceSecurityStore, PlacesSavedWithoutAChoiceUseTlsWhereOfferedWithoutAsking) {
    PlaceRecord r = SampleRecord(u"old");
    r.userName[0] = 0;  // an empty field inside the stored list
    StoreRecord(0, r);
    RemoteLoadPlaces();
    EXPECT_EQ(TrustOf(0), std::make_pair(int(kSecurityTlsIfOffered), std::string()));
    // A value that names another place (left by a build that moved places without it) is not
    // taken either.
    SetTrust(0, kSecurityPlainFtp, kPrint);
    ASSERT_EQ(RemoteSavePlaces(), 1);
    RemoteLoadPlaces();
    EXPECT_EQ(TrustOf(0), std::make_pair(int(kSecurityPlainFtp), std::string(kPrint)));
    WideCopy(r.hostName, u"elsewhere.test", kPlaceHostUnits);
    StoreRecord(0, r);
    RemoteLoadPlaces();
    EXPECT_EQ(TrustOf(0), std::make_pair(int(kSecurityTlsIfOffered), std::string()));
}

TEST_F(PlaceSecurityStore, ChoicesFollowTheirPlaceWhenAnEarlierOneIsDeleted) {
    for (int i = 0; i < 4; ++i) StoreRecord(i, SampleRecord(Name(i).c_str()));
    RemoteLoadPlaces();
    SetTrust(0, kSecurityPlainFtp, "");
    SetTrust(2, kSecurityRequireTls, "");
    SetTrust(3, kSecurityTlsIfOffered, kPrint);
    ASSERT_EQ(RemoteSavePlaces(), 1);
    ASSERT_EQ(RemoteDeletePlace(0), 1);
    ASSERT_EQ(RemoteSavePlaces(), 1);
    RemoteLoadPlaces();
    EXPECT_EQ(Text(RemoteGetPlace(1)), u"2");
    EXPECT_EQ(TrustOf(0), std::make_pair(int(kSecurityTlsIfOffered), std::string()));
    EXPECT_EQ(TrustOf(1), std::make_pair(int(kSecurityRequireTls), std::string()));
    EXPECT_EQ(TrustOf(2), std::make_pair(int(kSecurityTlsIfOffered), std::string(kPrint)));
    EXPECT_EQ(StoredBytes(kPlaceSecurityKey, 3), "");
    EXPECT_EQ(StoredBytes(kTrustedCertificatesKey, 3), "");
}

// The editor carries the choice; a new host or port drops the certificate trusted for the old
// server, another change keeps it.
TEST_F(PlaceSecurityStore, TheEditorSetsTheChoiceAndANewServerForgetsTheCertificate) {
    static uint8_t chosen;
    static const char16_t* host;
    Dialogs().placeEditor = [](PlaceEditorRecord* e, int isNew) {
        if (isNew) {
            EXPECT_EQ(e->security, kSecurityTlsIfOffered);
        }
        e->security = chosen;
        if (host) e->hostName = host;
        return 1;
    };
    chosen = kSecurityRequireTls;
    host = nullptr;
    ASSERT_EQ(RemoteEditPlace(Dialogs(), 0), 1);
    SetTrust(0, kSecurityRequireTls, kPrint);
    chosen = kSecurityTlsIfOffered;
    ASSERT_EQ(RemoteEditPlace(Dialogs(), 0), 1);
    EXPECT_EQ(TrustOf(0), std::make_pair(int(kSecurityTlsIfOffered), std::string(kPrint)));
    host = u"other.host.test";
    ASSERT_EQ(RemoteEditPlace(Dialogs(), 0), 1);
    EXPECT_EQ(TrustOf(0), std::make_pair(int(kSecurityTlsIfOffered), std::string()));
    // "Plain FTP (insecure)" is the way back from TLS: it forgets the certificate too.
    host = nullptr;
    SetTrust(0, kSecurityTlsIfOffered, kPrint);
    chosen = kSecurityPlainFtp;
    ASSERT_EQ(RemoteEditPlace(Dialogs(), 0), 1);
    EXPECT_EQ(TrustOf(0), std::make_pair(int(kSecurityPlainFtp), std::string()));
}

}  // namespace
