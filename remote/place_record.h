#pragma once
// One saved FTP place. PlaceRecord is the stored image: 2492 bytes, little-endian, persisted
// byte for byte as a binary value of the settings store, so its layout is a file format.
// Place is the in-memory place: the record plus the run-time state that never reaches the store.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "ftp/ftp_connection.h"
#include "platform/credentials.h"
#include "remote/partial_uploads.h"
#include "remote/place_worker.h"

constexpr size_t kPlaceRecordSize = 2492;
constexpr size_t kPlaceNameUnits = 260;
constexpr size_t kPlacePatternUnits = 64;
constexpr size_t kPlaceHostUnits = 260;
constexpr size_t kPlaceUserUnits = 64;
constexpr size_t kPlacePasswordUnits = 64;
constexpr size_t kPlaceFolderUnits = 260;

// The stored image, byte by byte (offsets; texts are UTF-16 with a terminator in the field):
//   connection name 0 (260 units), match pattern 520 (64), host 648 (260), user 1168 (64),
//   password 1296 (64, always zeros: the password lives in the credential store; a legacy
//   image with text here is read as its password), current folder 1424 (260), start folder
//   1944 (260), passive 2464, remember folder 2465, reserved 2466 (2), port 2468 (32 bits),
//   time-out 2472 (32 bits), reconnect 2476, reserved 2477 (3), three run-time words 2480
//   (zeros on disk).
//
// In memory the user name, password and folders are whole, as long as the system allows: a
// user name too long for its field is kept beside the record (remote/place_security.h), and a
// folder too long for its field is refused when the record is saved, never cut.
struct PlaceRecord {
    char16_t connectionName[kPlaceNameUnits];   // first member: GetPlace hands out the name
    char16_t matchPattern[kPlacePatternUnits];  // always "*"
    char16_t hostName[kPlaceHostUnits];
    std::u16string userName;
    std::u16string password;
    std::u16string currentFolder;  // '/' separators
    std::u16string startFolder;
    uint8_t passiveMode = 0;     // 1 PASV, 0 PORT
    uint8_t rememberFolder = 0;  // "Remember Current Folder"
    uint32_t port = 0;
    uint32_t timeout = 0;  // connection time-out in seconds, 0: 30 s (PlaceTimeoutMilliseconds)
    uint8_t autoReconnect = 0;  // "Automatically Reconnect"
};

// Whether a text fits its record field of units (with the terminator).
inline bool FitsPlaceField(const std::u16string& text, size_t units) {
    return text.size() < units;
}

// The stored image of record: little-endian on every machine, password and run-time words
// zero-filled, reserved bytes zero; a user name longer than its field leaves it empty. False
// (no image) when a folder is too long for its field.
[[nodiscard]] bool SerializePlaceRecord(const PlaceRecord& record,
                                        uint8_t (&image)[kPlaceRecordSize]);
// Reads a stored image into record (password included, when a legacy image holds one).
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
// whole operation, and the last owner's release stops the place's worker, ends the browsing
// connection (an immediate quit) and wipes the password. The worker's jobs hold the place by
// reference only, so that the last release never falls to the worker itself.
struct Place {
    Place() = default;
    ~Place();
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;

    PlaceRecord record{};  // first member: the place reads as its name text

    // The browsing connection once made, else null. Used only by the place's jobs (worker
    // below), one at a time.
    std::unique_ptr<FtpConnection> browsingConnection;
    // Taken while the field above changes, and by another thread that aborts the connection.
    std::mutex abortLock;

    // The last failure: a reference code such as u"(QTX-CF-1)" (static text) and its
    // description (8-bit, owned, so it outlives the connection that produced it).
    // Null / empty: none.
    const char16_t* errorCode = nullptr;
    std::string errorText;
    // Guards errorCode and errorText: the error box and the listing's error text read them
    // while a job of the place sets them.
    std::mutex errorLock;

    // Window thread only: the key under which the password lies in the credential store
    // (none for a place never loaded or saved), and whether the password or its key changed
    // since (a legacy plain-text password, an edit).
    std::optional<CredentialKey> savedCredential;
    bool passwordDirty = false;

    // Window thread only: the user was told that the password could not be stored (told once
    // per change of the password).
    bool passwordUnkeptTold = false;
    // Window thread only: the user was told that its folder is too long to be saved (told once
    // per edit of the place).
    bool folderTooLongTold = false;

    // The security choice and the certificate trust, guarded by trustLock: the window thread
    // edits and saves them while a connecting thread reads them or records an answer. The
    // record's fields that an edit changes are guarded by it too, against the connecting
    // thread's reads, and so is the password (record.password): a connecting thread puts in
    // the answer of the password question.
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

    // What this place's failed uploads left on its server, for their retries.
    PartialUploads partialUploads;

    // The thread that runs the place's jobs on its browsing connection, one after another.
    // Declared last: the place's end stops it before anything it uses goes.
    PlaceWorker worker;
};

// Sets both error fields.
inline void SetPlaceError(Place& place, const char16_t* code, std::string_view text) {
    std::lock_guard<std::mutex> hold(place.errorLock);
    place.errorCode = code;
    place.errorText.assign(text.data(), text.size());
}
