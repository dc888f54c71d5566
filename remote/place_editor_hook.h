#pragma once
// What the place editor and the FTP options dialog (Qt, app side) work on, and the interface
// through which the core runs them. The app hands its PlaceDialogs to the Remote source; tests
// hand their own. The plain PlaceDialogs shows nothing, so the storage side answers 0 ("not
// done").
#include <cstdint>

#include "browser/find_data.h"

class FileSource;

struct PlaceEditorRecord {
    void* ownerWindow;
    void* moduleInstance;
    char16_t connectionName[128];  // at most 127 characters
    char16_t hostName[128];
    // Room for logins and folders as long as servers and Linux take (the stored record's
    // fields are shorter: see remote/place_record.h).
    char16_t userName[1024];
    char16_t password[1024];
    char16_t startFolder[4097];
    char16_t currentFolder[4097];  // a new place's; an edited place keeps its own
    uint32_t port;
    uint32_t timeout;
    uint8_t passiveMode;
    uint8_t rememberFolder;
    uint8_t autoReconnect;
    uint8_t security;  // PlaceSecurity (remote/place_record.h)
    // "Forget Certificate": the certificate trusted always for this place is dropped, so the
    // next connection asks about the server's certificate again.
    uint8_t forgetCertificate;
};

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
