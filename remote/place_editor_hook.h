#pragma once
// What the place editor and the FTP options dialog (Qt, app side) work on, and the interface
// through which the core runs them. The app hands its PlaceDialogs to the Remote source; tests
// hand their own. The plain PlaceDialogs shows nothing, so the storage side answers 0 ("not
// done").
#include <cstddef>
#include <cstdint>
#include <string>

#include "browser/find_data.h"

class FileSource;

// The longest texts the place editor takes, in UTF-16 units: logins and folders as long as
// servers and Linux take (the stored record's fields are shorter: see remote/place_record.h).
// Whoever takes a text into the record or out of it cuts it there.
constexpr size_t kPlaceEditorNameLimit = 127;
constexpr size_t kPlaceEditorHostLimit = 127;
constexpr size_t kPlaceEditorLoginLimit = 1023;  // user name and password
constexpr size_t kPlaceEditorFolderLimit = 4096;

struct PlaceEditorRecord {
    void* ownerWindow = nullptr;
    void* moduleInstance = nullptr;
    std::u16string connectionName;  // at most kPlaceEditorNameLimit units
    std::u16string hostName;        // at most kPlaceEditorHostLimit units
    std::u16string userName;        // at most kPlaceEditorLoginLimit units
    // At most kPlaceEditorLoginLimit units; wiped (WipeEditorPassword) before the record goes.
    std::u16string password;
    std::u16string startFolder;    // at most kPlaceEditorFolderLimit units
    std::u16string currentFolder;  // a new place's; an edited place keeps its own
    uint32_t port = 0;
    uint32_t timeout = 0;
    uint8_t passiveMode = 0;
    uint8_t rememberFolder = 0;
    uint8_t autoReconnect = 0;
    uint8_t security = 0;  // PlaceSecurity (remote/place_record.h)
    // "Forget Certificate": the certificate trusted always for this place is dropped, so the
    // next connection asks about the server's certificate again.
    uint8_t forgetCertificate = 0;
};

// Overwrites the record's password with zeros and empties it, so that no copy of it is left in
// memory that is freed or reused.
void WipeEditorPassword(PlaceEditorRecord* record);

class PlaceDialogs {
public:
    virtual ~PlaceDialogs() = default;
    // Runs the place editor on record; isNew is 1 for a new place (the record then arrives
    // holding the defaults of a new place, see FillNewPlaceDefaults). Answers 1 for "Done".
    virtual int EditPlace(PlaceEditorRecord* /*record*/, int /*isNew*/) { return 0; }
    // Runs the FTP options dialog on the state fields of remote (the Remote source). Answers 1 for
    // "Done" (the caller then saves the options).
    virtual int EditFtpOptions(FileSource& /*remote*/, DialogRequest* /*request*/) { return 0; }
};

// The defaults of a new place: "My <template host> Connection", the template host, empty
// login, "/" folders, port 21, time-out 3000, passive, remember folder, reconnect.
void FillNewPlaceDefaults(PlaceEditorRecord* record);
