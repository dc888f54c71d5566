#include "remote/places.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "browser/file_source.h"
#include "ftp/ftp_connection.h"
#include "platform/credentials.h"
#include "platform/settings_store.h"
#include "platform/text.h"
#include "platform/ui_services.h"
#include "platform/wide_format.h"
#include "platform/wide_text.h"
#include "remote/connection_abort.h"
#include "remote/place_credentials.h"
#include "remote/place_editor_hook.h"
#include "remote/place_security.h"

const char16_t kPlacesKey[] = u"\\Software\\Tavrix\\Ftp\\2.0\\Places\\";

namespace {

// Guards the texts other threads read as copies (current folder, match pattern, the fallback
// folder) against the window thread's writes. Held only while copying.
std::mutex placeTextMutex;

void WipeUnits(char16_t* units, size_t count) {
    volatile char16_t* p = units;
    for (size_t i = 0; i < count; ++i) p[i] = 0;
}

void WipeText(std::u16string& text) {
    WipeUnits(text.data(), text.size());
    text.clear();
}

void ValueName(int index, char16_t (&name)[12]) {
    FormatWide(name, 12, u"{}", index);
}

void ToServerForm(std::u16string& path) {
    std::replace(path.begin(), path.end(), u'\\', u'/');
}

CredentialKey KeyOf(const PlaceRecord& r) {
    return {r.connectionName, r.hostName, r.port, r.userName};
}

// Ends and frees the browsing connection; on the place's worker (or with the worker held or
// stopped).
void ReleaseConnection(Place& place) {
    if (!place.browsingConnection) return;
    // Its end (an immediate quit) runs outside abortLock, which an abort waits for.
    std::unique_ptr<FtpConnection> ending;
    {
        std::lock_guard<std::mutex> aborting(place.abortLock);
        ending = std::move(place.browsingConnection);
    }
    ending.reset();
    place.linkState = kLinkClosed;
}

// Takes the place out of slot index and closes the gap. Null when the slot is empty.
std::shared_ptr<Place> TakePlace(int index) {
    if (index < 0 || index >= kPlaceTableSize) return nullptr;
    std::lock_guard<std::mutex> hold(placeTableMutex);
    auto i = static_cast<size_t>(index);
    std::shared_ptr<Place> place = std::move(placeTable[i]);
    if (!place) return nullptr;
    for (; i + 1 < placeTable.size() && placeTable[i + 1]; ++i)
        placeTable[i] = std::move(placeTable[i + 1]);
    placeTable[i].reset();
    return place;
}

void EmptyTable() {
    while (TakePlace(0)) {
    }
}

// Whether the place's password or its key changed since it was put into the credential store.
bool NeedsProtecting(const Place& place) {
    return place.passwordDirty || !place.savedCredential ||
           !(*place.savedCredential == KeyOf(place.record));
}

// Puts the place's password into the credential store when it or its key changed. False when
// it could be kept nowhere: it stays in memory and the next save tries again.
bool ProtectPassword(Place& place) {
    if (!NeedsProtecting(place)) return true;
    CredentialKey key = KeyOf(place.record);
    std::u16string password;
    {
        std::lock_guard<std::mutex> hold(place.trustLock);
        password = place.record.password;
    }
    const bool kept = StoreCredential(key, password);
    WipeUnits(password.data(), password.size());
    if (!kept) return false;
    place.savedCredential = key;
    place.passwordDirty = false;
    place.passwordUnkeptTold = false;
    return true;
}

// A warning that names the places in list whose told flag is not set yet, and sets it: each
// place is named once for each change of what the warning is about.
void TellOnce(const std::vector<std::shared_ptr<Place>>& list, bool Place::*told,
              const std::u16string& before, const std::u16string& after, const char16_t* caption) {
    std::u16string names;
    for (const auto& place : list) {
        if ((*place).*told) continue;
        (*place).*told = true;
        names += u"\r'" + std::u16string(place->record.connectionName) + u"'";
    }
    if (names.empty()) return;
    const std::u16string text = before + names + after;
    Ui().beep(kBoxIconWarning);
    Ui().messageBox(text.c_str(), caption, kBoxOk | kBoxIconWarning);
}

// A password that is lost at the end of the run must not be lost without a word.
void TellUnkeptPasswords(const std::vector<std::shared_ptr<Place>>& unkept) {
    TellOnce(unkept, &Place::passwordUnkeptTold,
             u"The password of these places could not be stored, neither in the desktop's "
             u"keyring nor in the program's owner-only credentials file:\r",
             u"\r\rIt is kept until the program ends, and the next save tries again. After a "
             u"restart the program asks for it when it connects.",
             u"Password Not Stored - Ftp Brisvane");
}

void AddKey(std::vector<CredentialKey>* keys, const CredentialKey& key) {
    if (std::find(keys->begin(), keys->end(), key) == keys->end()) keys->push_back(key);
}

// Reads stored record index (with the user name kept beside it). False: none there.
bool ReadStoredRecord(const StoreKey& key, int index, PlaceRecord* r) {
    char16_t name[12];
    ValueName(index, name);
    uint8_t image[kPlaceRecordSize];
    uint32_t type = 0, size = sizeof image;
    if (!StoreQueryValue(key, name, &type, image, &size) || size != kPlaceRecordSize) return false;
    ParsePlaceRecord(image, r);
    std::memset(image, 0, sizeof image);
    LoadPlaceUserName(index, r);
    return true;
}

// Adds the key of stored record index, if there is one, to keys.
void AddStoredKey(const StoreKey& key, int index, std::vector<CredentialKey>* keys) {
    PlaceRecord r{};
    if (ReadStoredRecord(key, index, &r)) AddKey(keys, KeyOf(r));
    WipeText(r.password);
}

// The stored image of place, as stored record index. A folder too long for the record is
// never cut: the record keeps the folder it had (or "/"), and *tooLong is set.
void PlaceImage(const StoreKey& key, int index, const Place& place,
                uint8_t (&image)[kPlaceRecordSize], bool* tooLong) {
    PlaceRecord r{};
    {
        std::lock_guard<std::mutex> hold(placeTextMutex);
        WideCopy(r.connectionName, place.record.connectionName, kPlaceNameUnits);
        WideCopy(r.matchPattern, place.record.matchPattern, kPlacePatternUnits);
        WideCopy(r.hostName, place.record.hostName, kPlaceHostUnits);
        r.userName = place.record.userName;
        r.currentFolder = place.record.currentFolder;
        r.startFolder = place.record.startFolder;
        r.passiveMode = place.record.passiveMode;
        r.rememberFolder = place.record.rememberFolder;
        r.port = place.record.port;
        r.timeout = place.record.timeout;
        r.autoReconnect = place.record.autoReconnect;
    }
    *tooLong = !SerializePlaceRecord(r, image);
    if (!*tooLong) return;
    PlaceRecord old{};
    const bool same = ReadStoredRecord(key, index, &old) &&
                      std::u16string_view(old.connectionName) == r.connectionName &&
                      std::u16string_view(old.hostName) == r.hostName;
    WipeText(old.password);
    for (auto [folder, before] : {std::pair{&r.currentFolder, &old.currentFolder},
                                  std::pair{&r.startFolder, &old.startFolder}})
        if (!FitsPlaceField(*folder, kPlaceFolderUnits)) *folder = same ? *before : u"/";
    (void)SerializePlaceRecord(r, image);
}

// A folder that is not saved must not go without a word either.
void TellFoldersTooLong(const std::vector<std::shared_ptr<Place>>& places) {
    TellOnce(places, &Place::folderTooLongTold,
             u"The folder of these places is too long to be saved with the place (a saved "
             u"place holds at most " +
                 WideFromNarrow(std::to_string(kPlaceFolderUnits - 1)) + u" characters):\r",
             u"\r\rEach place keeps its folder until the program ends; the saved place keeps "
             u"the folder it had.",
             u"Folder Not Saved - Ftp Brisvane");
}

std::vector<std::shared_ptr<Place>> Snapshot() {
    std::vector<std::shared_ptr<Place>> places;
    std::lock_guard<std::mutex> hold(placeTableMutex);
    for (const auto& place : placeTable) {
        if (!place) break;
        places.push_back(place);
    }
    return places;
}

void FillEditor(PlaceEditorRecord* e, const Place& place) {
    const PlaceRecord& r = place.record;
    e->connectionName = std::u16string_view(r.connectionName).substr(0, kPlaceEditorNameLimit);
    e->hostName = std::u16string_view(r.hostName).substr(0, kPlaceEditorHostLimit);
    e->userName.assign(r.userName, 0, kPlaceEditorLoginLimit);
    {
        std::lock_guard<std::mutex> hold(place.trustLock);
        e->password.assign(r.password, 0, kPlaceEditorLoginLimit);
    }
    e->startFolder.assign(r.startFolder, 0, kPlaceEditorFolderLimit);
    e->currentFolder.assign(r.currentFolder, 0, kPlaceEditorFolderLimit);
    e->rememberFolder = r.rememberFolder;
    e->port = r.port;
    e->passiveMode = r.passiveMode;
    e->timeout = r.timeout;
    e->autoReconnect = r.autoReconnect;
}

void FillEditorSecurity(PlaceEditorRecord* e, Place& place) {
    std::lock_guard<std::mutex> hold(place.trustLock);
    e->security = place.security;
}

// The choice from the editor. A certificate trusted for the old server is not carried over to
// another host or port: the new server's certificate gets its own question, and its TLS is
// learnt afresh. "Forget Certificate" drops the certificate, for a server whose certificate was
// renewed. "Plain FTP (insecure)" is the one way back from TLS once used: it drops the
// remembered certificate and the place's TLS history with it.
void TakeEditorSecurity(Place& place, const PlaceEditorRecord& e, bool serverChanged) {
    std::lock_guard<std::mutex> hold(place.trustLock);
    place.security =
        e.security < kPlaceSecurityChoices ? e.security : uint8_t{kSecurityTlsIfOffered};
    const bool plain = place.security == kSecurityPlainFtp;
    if (serverChanged || e.forgetCertificate || plain) {
        place.trustedFingerprint.clear();
        place.acceptedFingerprint.clear();
    }
    if (serverChanged || plain) place.tlsUsed = false;
}

// The caller holds place's lock.
void TakeFromEditor(Place& place, const PlaceEditorRecord& e) {
    PlaceRecord* r = &place.record;
    // A connecting thread reads the login under trustLock.
    std::lock_guard<std::mutex> trust(place.trustLock);
    WideCopy(r->connectionName, e.connectionName.c_str(), kPlaceEditorNameLimit + 1);
    WideCopy(r->hostName, e.hostName.c_str(), kPlaceEditorHostLimit + 1);
    r->userName.assign(e.userName, 0, kPlaceEditorLoginLimit);
    WipeText(r->password);
    r->password.assign(e.password, 0, kPlaceEditorLoginLimit);
    place.passwordKnown = true;  // the user saw the field: even empty is a choice
    place.rememberAnsweredPassword = false;
    r->startFolder.assign(e.startFolder, 0, kPlaceEditorFolderLimit);
    // The editor carries the current folder only for a new place: an edited place keeps its
    // own whole (the editor's copy may be shorter).
    if (r->currentFolder.empty())
        r->currentFolder.assign(e.currentFolder, 0, kPlaceEditorFolderLimit);
    r->rememberFolder = e.rememberFolder;
    r->port = e.port;
    r->passiveMode = e.passiveMode;
    r->timeout = e.timeout;
    r->autoReconnect = e.autoReconnect;
    WideCopy(r->matchPattern, u"*", std::size(r->matchPattern));
}

// The current place; an index that names an empty slot goes back to 0.
std::shared_ptr<Place> CurrentPlaceResetting() {
    if (auto place = CurrentPlace()) return place;
    remoteSource->placeIndex = 0;
    return PlaceAt(0);
}

}  // namespace

Place::~Place() {
    // A job still running is cut short; the worker is joined before its connection goes.
    AbortPlaceConnection(*this);
    worker.Stop();
    ReleaseConnection(*this);
    WipeText(record.password);
}

void ReleaseBrowsingConnection(Place& place) {
    place.worker.Run([&place] { ReleaseConnection(place); });
}

int RemoteLoadPlaces() {
    EmptyTable();
    RemoveStaleCredentialFiles();
    StoreKey key = StoreOpenKey(kPlacesKey);
    if (!key) return 1;
    for (int n = 0; n < kPlaceTableSize; ++n) {
        char16_t name[12];
        ValueName(n, name);
        uint32_t type = 0;
        uint32_t size = 0;
        if (!StoreQueryValue(key, name, &type, nullptr, &size) || size != kPlaceRecordSize) break;
        uint8_t image[kPlaceRecordSize];
        size = sizeof image;
        if (!StoreQueryValue(key, name, &type, image, &size) || size != kPlaceRecordSize) break;
        auto place = std::make_shared<Place>();
        PlaceRecord& r = place->record;
        ParsePlaceRecord(image, &r);
        std::memset(image, 0, sizeof image);
        LoadPlaceUserName(n, &r);
        if (r.rememberFolder == 0) r.currentFolder = r.startFolder;
        WideCopy(r.matchPattern, u"*", kPlacePatternUnits);

        place->savedCredential = KeyOf(r);
        if (!r.password.empty()) {
            // Saved in plain text by an older version: that text is the password; the next
            // save moves it into the credential store and zeroes the stored field.
            place->passwordDirty = true;
            place->passwordKnown = true;
        } else {
            std::u16string password;
            if (LookupCredential(*place->savedCredential, &password)) {
                r.password = password;
                place->passwordKnown = true;
            }
            WipeUnits(password.data(), password.size());
        }
        LoadPlaceSecurity(n, place.get());
        std::lock_guard<std::mutex> hold(placeTableMutex);
        placeTable[static_cast<size_t>(n)] = std::move(place);
    }
    // What an interrupted save left: passwords that no stored place names. Every stored record
    // counts, loaded or not.
    std::vector<CredentialKey> stored;
    for (int n = 0; n < kPlaceTableSize; ++n) AddStoredKey(key, n, &stored);
    SettleCredentials(stored);
    // An orphan the file keeps now is pruned at the next load.
    (void)PruneCredentialFile(stored);
    return 1;
}

int RemoteSavePlaces() {
    // A store that cannot take the list takes nothing, not even the passwords.
    if (!StoreCreateKey(kPlacesKey, 0, nullptr)) return 0;
    auto places = Snapshot();
    // Passwords go first, each noted before it is stored: a kill before the list is saved
    // leaves a password that no stored place names, and the next start forgets it.
    std::vector<CredentialKey> storing, used;
    for (const auto& place : places) {
        {
            // A password given at the password question with "Remember" is stored now.
            std::lock_guard<std::mutex> hold(place->trustLock);
            if (place->rememberAnsweredPassword) place->passwordDirty = true;
            place->rememberAnsweredPassword = false;
        }
        if (NeedsProtecting(*place)) AddKey(&storing, KeyOf(place->record));
        AddKey(&used, KeyOf(place->record));
    }
    // Unnoted, a password stored now could outlive a kill with no place naming it.
    if (!storing.empty() && !NoteUnsettledCredentials(storing)) return 0;
    std::vector<std::shared_ptr<Place>> unkept;
    for (const auto& place : places)
        if (!ProtectPassword(*place)) unkept.push_back(place);
    TellUnkeptPasswords(unkept);

    // The list in one transaction, so a kill leaves the old list or the new one. The keys the
    // old list named and the new one does not are noted in the same transaction.
    std::vector<std::shared_ptr<Place>> tooLongFolders;
    {
        SettingsBatch batch;
        StoreKey key = StoreCreateKey(kPlacesKey, 0, nullptr);
        if (!key) return 0;
        std::vector<CredentialKey> old;
        int n = 0;
        for (const auto& place : places) {
            uint8_t image[kPlaceRecordSize];
            bool tooLong = false;
            PlaceImage(key, n, *place, image, &tooLong);
            if (tooLong) tooLongFolders.push_back(place);
            char16_t name[12];
            AddStoredKey(key, n, &old);
            ValueName(n++, name);
            if (!StoreSetValue(key, name, kStoreBinary, image, sizeof image)) return 0;
        }
        for (int i = n;; ++i) {
            char16_t name[12];
            ValueName(i, name);
            AddStoredKey(key, i, &old);
            if (!StoreDeleteValue(key, name)) break;
        }
        SavePlaceSecurity(places);
        std::vector<CredentialKey> dropped;
        for (const auto& k : old)
            if (std::find(used.begin(), used.end(), k) == used.end()) dropped.push_back(k);
        if (!dropped.empty() && !NoteUnsettledCredentials(dropped)) return 0;
        if (!batch.Commit()) return 0;
    }
    SettleCredentials(used);
    TellFoldersTooLong(tooLongFolders);
    return 1;
}

int RemoteEditPlace(PlaceDialogs& dialogs, int index) {
    if (index < 0 || index >= kPlaceTableSize) return 0;
    std::shared_ptr<Place> place = PlaceAt(index);
    PlaceEditorRecord editor{};
    if (place) {
        FillEditor(&editor, *place);
        FillEditorSecurity(&editor, *place);
    } else
        FillNewPlaceDefaults(&editor);
    int done = dialogs.EditPlace(&editor, place ? 0 : 1);
    if (done != 1) {
        WipeEditorPassword(&editor);
        return 0;
    }
    if (!place) {
        // A new place goes into the first empty slot, so the table keeps no gaps.
        std::lock_guard<std::mutex> hold(placeTableMutex);
        size_t slot = 0;
        while (slot < placeTable.size() && placeTable[slot]) ++slot;
        if (slot == placeTable.size()) {
            WipeEditorPassword(&editor);
            return 0;
        }
        place = std::make_shared<Place>();
        placeTable[slot] = place;
    }
    {
        // An operation still running on the old settings is cut short: the window thread
        // must not wait for its server.
        AbortPlaceConnection(*place);
        bool serverChanged = std::u16string_view(place->record.hostName) != editor.hostName ||
                             place->record.port != editor.port;
        {
            std::lock_guard<std::mutex> texts(placeTextMutex);
            TakeFromEditor(*place, editor);
        }
        TakeEditorSecurity(*place, editor, serverChanged);
        // The next Remote operation opens a new connection with the new settings: the old one
        // goes now, or after the operation that still uses it.
        place->linkState = kLinkClosed;
        Place& edited = *place;
        place->worker.RunNowOrQueue([&edited] { ReleaseConnection(edited); });
    }
    place->passwordDirty = true;
    place->passwordUnkeptTold = false;
    place->folderTooLongTold = false;
    WipeEditorPassword(&editor);
    return 1;
}

int RemoteDeletePlace(int index) {
    std::shared_ptr<Place> place = TakePlace(index);
    if (!place) return 0;
    // Its password goes when a save leaves it out of the stored list.
    // Dropping the last reference ends the browsing connection; an operation still running on
    // the place on another thread keeps it until that operation ends.
    return 1;
}

const char16_t* RemoteGetPlace(int index) {
    std::shared_ptr<Place> place = PlaceAt(index);
    return place ? place->record.connectionName : nullptr;
}

// The folder and filter texts are handed out as copies, one per thread, taken under
// placeTextMutex: a place may be edited or deleted by the window thread while another thread
// still reads the text.
const char16_t* RemoteGetPlaceFilter(int index) {
    thread_local char16_t copy[kPlacePatternUnits];
    std::shared_ptr<Place> place = PlaceAt(index);
    if (!place) return nullptr;
    std::lock_guard<std::mutex> hold(placeTextMutex);
    WideCopy(copy, place->record.matchPattern, kPlacePatternUnits);
    return copy;
}

std::u16string RemoteGetCurrentFolder() {
    // Whole: as long as the server's path is.
    std::shared_ptr<Place> place = CurrentPlaceResetting();
    std::lock_guard<std::mutex> hold(placeTextMutex);
    return place ? place->record.currentFolder : fallbackFolder;
}

int RemoteSetCurrentFolder(const char16_t* folder) {
    if (!folder) folder = u"";
    std::shared_ptr<Place> place = CurrentPlaceResetting();
    if (!place) {
        std::lock_guard<std::mutex> hold(placeTextMutex);
        fallbackFolder = folder;
        ToServerForm(fallbackFolder);
        return 1;
    }
    {
        std::lock_guard<std::mutex> hold(placeTextMutex);
        place->record.currentFolder = folder;
        ToServerForm(place->record.currentFolder);
    }
    if (place->record.rememberFolder == 1) RemoteSavePlaces();
    return 1;
}
