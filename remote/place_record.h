#pragma once
// One saved FTP place. PlaceRecord is the stored image: 2492 bytes, little-endian, persisted
// byte for byte as a binary value of the settings store, so its layout is a file format.
// Place is the in-memory place: the record plus the run-time state that never reaches the store.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/credentials.h"

struct FtpConnection;  // ftp/: one control or data connection

constexpr size_t kPlaceRecordSize = 2492;
constexpr size_t kPlaceNameUnits = 260;
constexpr size_t kPlacePatternUnits = 64;
constexpr size_t kPlaceHostUnits = 260;
constexpr size_t kPlaceUserUnits = 64;
constexpr size_t kPlacePasswordUnits = 64;
constexpr size_t kPlaceFolderUnits = 260;

struct PlaceRecord {
    char16_t connectionName[kPlaceNameUnits];   // first member: GetPlace hands out the name
    char16_t matchPattern[kPlacePatternUnits];  // always "*"
    char16_t hostName[kPlaceHostUnits];
    char16_t userName[kPlaceUserUnits];
    // In memory: the password. In the stored image: always zeros (the password lives in the
    // credential store); a legacy image with text here is read as its password.
    char16_t password[kPlacePasswordUnits];
    char16_t currentFolder[kPlaceFolderUnits];  // '/' separators
    char16_t startFolder[kPlaceFolderUnits];
    uint8_t passiveMode;     // 1 PASV, 0 PORT
    uint8_t rememberFolder;  // "Remember Current Folder"
    uint8_t reserved1[2];
    uint32_t port;
    uint32_t timeout;       // connection time-out in seconds, 0: 30 s (PlaceTimeoutMilliseconds)
    uint8_t autoReconnect;  // "Automatically Reconnect"
    uint8_t reserved2[3];
    // The stored image keeps three 32-bit run-time words here (connection, error code, error
    // text). They mean nothing on disk: written as zeros, ignored when read. The live values
    // are the members of Place.
    uint32_t runtimeWords[3];
};

static_assert(sizeof(PlaceRecord) == kPlaceRecordSize);
static_assert(offsetof(PlaceRecord, connectionName) == 0);
static_assert(offsetof(PlaceRecord, matchPattern) == 520);
static_assert(offsetof(PlaceRecord, hostName) == 648);
static_assert(offsetof(PlaceRecord, userName) == 1168);
static_assert(offsetof(PlaceRecord, password) == 1296);
static_assert(offsetof(PlaceRecord, currentFolder) == 1424);
static_assert(offsetof(PlaceRecord, startFolder) == 1944);
static_assert(offsetof(PlaceRecord, passiveMode) == 2464);
static_assert(offsetof(PlaceRecord, rememberFolder) == 2465);
static_assert(offsetof(PlaceRecord, reserved1) == 2466);
static_assert(offsetof(PlaceRecord, port) == 2468);
static_assert(offsetof(PlaceRecord, timeout) == 2472);
static_assert(offsetof(PlaceRecord, autoReconnect) == 2476);
static_assert(offsetof(PlaceRecord, reserved2) == 2477);
static_assert(offsetof(PlaceRecord, runtimeWords) == 2480);

// The stored image of record: little-endian on every machine, password and run-time words
// zero-filled, reserved bytes zero.
void SerializePlaceRecord(const PlaceRecord& record, uint8_t (&image)[kPlaceRecordSize]);
// Reads a stored image into record (password included, when a legacy image holds one).
// Reserved bytes and run-time words come out as zeros.
void ParsePlaceRecord(const uint8_t (&image)[kPlaceRecordSize], PlaceRecord* record);

// A place's security choice (kept beside the record, remote/place_security.h).
enum PlaceSecurity : uint8_t {
    kSecurityTlsIfOffered = 0,  // "Use TLS if the server offers it": the default
    kSecurityRequireTls = 1,    // "Require TLS"
    kSecurityPlainFtp = 2,      // "Plain FTP (insecure)"
};
constexpr int kPlaceSecurityChoices = 3;

// How a place's browsing connection stands, for the lock or "insecure" mark.
enum PlaceLinkState : int {
    kLinkClosed = 0,
    kLinkEncrypted = 1,
    kLinkPlain = 2,
};

// A place in the place table.
// The table holds places by shared pointer: a thread that took a place keeps it alive for its
// whole operation, and the last owner's release ends the browsing connection (an immediate
// quit) and wipes the password.
struct Place {
    Place() = default;
    ~Place();
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;

    PlaceRecord record{};  // first member: the place reads as its name text

    // Held for one whole Remote operation on this place: guards browsingConnection,
    // connectionSlot, errorCode and errorText between the window thread, the listing thread
    // and the queue worker. Edits and deletions take it before they touch the connection.
    std::mutex lock;

    // The browsing connection: the handle (address of connectionSlot) once created, else
    // null. connectionSlot holds the control record.
    FtpConnection** browsingConnection = nullptr;
    FtpConnection* connectionSlot = nullptr;
    // Taken, besides lock, while the two fields above change, and by another thread that
    // aborts the connection (which must not wait for lock: it is held across network waits).
    std::mutex abortLock;

    // The last failure: a reference code such as u"(QTX-CF-1)" (static text) and its
    // description (8-bit, owned, so it outlives the connection that produced it).
    // Null / empty: none.
    const char16_t* errorCode = nullptr;
    std::string errorText;
    // Guards errorCode and errorText on their own: the error box and the listing's error
    // text read them while another thread may hold lock across a network wait.
    std::mutex errorLock;

    // Window thread only: the key under which the password lies in the credential store
    // (none for a place never loaded or saved), and whether the password or its key changed
    // since (a legacy plain-text password, an edit).
    std::optional<CredentialKey> savedCredential;
    bool passwordDirty = false;

    // Window thread only: the user was told that the password could not be stored (told once
    // per change of the password).
    bool passwordUnkeptTold = false;

    // The security choice and the certificate trust, guarded by trustLock: the window thread
    // edits and saves them while a connecting thread reads them or records an answer. The
    // password (record.password) is guarded by it too: a connecting thread puts in the answer
    // of the password question.
    mutable std::mutex trustLock;
    uint8_t security = kSecurityTlsIfOffered;
    std::string trustedFingerprint;  // "Always for this place": saved with the places
    // The place has logged in over TLS: from then on it requires TLS, whatever its choice,
    // until the editor sets "Plain FTP (insecure)". Saved with the places.
    bool tlsUsed = false;
    // The password is what the user chose: found in the credential store, typed in the
    // editor, or given at the password question (empty is a choice then). A place with a user
    // and no known password asks before it logs in.
    bool passwordKnown = false;
    // The answer to the password question is to be kept: the next save stores it.
    bool rememberAnsweredPassword = false;
    std::string acceptedFingerprint;  // "Accept once": for this run of the program only
    // One certificate question per place at a time (the listing thread and the queue's worker
    // may both meet a new certificate): the fingerprint being asked about (empty: none), the
    // number of answers given so far, notified on trustAnswered, and the threads waiting for
    // an answer. Also guarded by trustLock.
    std::string trustQuestion;
    uint64_t trustAnswers = 0;
    int trustWaiters = 0;
    std::condition_variable trustAnswered;
    // Set whenever the browsing connection opens or closes (PlaceLinkState).
    std::atomic<int> linkState{kLinkClosed};
};

// Sets both error fields.
inline void SetPlaceError(Place& place, const char16_t* code, std::string_view text) {
    std::lock_guard<std::mutex> hold(place.errorLock);
    place.errorCode = code;
    place.errorText.assign(text.data(), text.size());
}
