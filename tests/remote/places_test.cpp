/*
 * Checks the place table from loading to shutdown, both in memory and in what reaches the store.
 * Tests plant record images, load them with RemoteLoadPlaces, change places through a scripted
 * editor or the folder and delete calls, then save and either read the stored image or load again.
 * The scripted editor keeps its action, answer and call count in file-level variables, which
 * PlacesTest resets before each test. Later tests follow passwords into the credential store and
 * connections onto a real FTP server.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "ftp/ftp_connection.h"
#include "platform/text.h"
#include "tests/remote/places_fixture.h"
#include "tests/support/ftp_servers.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/test_dialogs.h"

namespace {

std::u16string Name(int index) {
    return WideFromNarrow(std::to_string(index));
}

// Takes bytes of any size, so tests can plant values that are not valid records. A failed ASSERT
// leaves only this helper; the test itself runs on with the failure recorded.
void StoreRaw(const char16_t* name, const void* data, uint32_t size) {
    StoreKey key = StoreCreateKey(kPlacesKey, 0, nullptr);
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(StoreSetValue(key, name, kStoreBinary, data, size));
}

void StoreRecord(int index, const PlaceRecord& r) {
    uint8_t image[kPlaceRecordSize];
    // Serializing leaves the password out, so a record planted this way carries none, whatever r
    // holds.
    EXPECT_TRUE(SerializePlaceRecord(r, image));
    StoreRaw(Name(index).c_str(), image, sizeof image);
}

// The stored value names among "0".."9".
std::vector<int> StoredIndexes() {
    std::vector<int> found;
    StoreKey key = StoreOpenKey(kPlacesKey);
    if (!key) return found;
    // Probes each name instead of stopping at the first miss, so values stored beyond a gap still
    // show up, as in {0, 1, 3}.
    for (int i = 0; i < 10; ++i) {
        uint32_t type = 0, size = 0;
        if (StoreQueryValue(key, Name(i).c_str(), &type, nullptr, &size)) found.push_back(i);
    }
    return found;
}

// Reads the store and not the table, so a test can tell what was saved from what is only in
// memory. Without the key it fails the test and returns an empty record.
PlaceRecord StoredRecord(int index) {
    PlaceRecord r{};
    uint8_t image[kPlaceRecordSize];
    // Passes the buffer's capacity in, as the query is given a real buffer here and not just asked
    // for the size.
    uint32_t type = 0, size = sizeof image;
    StoreKey key = StoreOpenKey(kPlacesKey);
    EXPECT_NE(key, nullptr);
    if (!key) return r;
    EXPECT_TRUE(StoreQueryValue(key, Name(index).c_str(), &type, image, &size));
    EXPECT_EQ(type, kStoreBinary);
    ParsePlaceRecord(image, &r);
    return r;
}

bool Contains(const std::string& haystack, const std::string& needle) {
    return haystack.find(needle) != std::string::npos;
}

// Low byte first, the order the record image uses for its texts: the unit 0x00E9 becomes the bytes
// E9 00.
std::string Utf16Bytes(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

// An editor that applies a change and answers "Done" (or cancels).
std::function<void(PlaceEditorRecord*, int)> editorAction;
int editorAnswer = 1;
int editorCalls = 0;
int ScriptedEditor(PlaceEditorRecord* record, int isNew) {
    ++editorCalls;
    // The action runs before the answer is given, even when the answer is 0, so a cancelled edit
    // really has changes to throw away.
    if (editorAction) editorAction(record, isNew);
    return editorAnswer;
}

class PlacesTest : public PlacesFixture {
protected:
    void SetUp() override {
        PlacesFixture::SetUp();
        // Actions often capture a test's locals by reference; one left installed would reach into
        // variables that no longer exist.
        editorAction = nullptr;
        editorAnswer = 1;
        editorCalls = 0;
    }
};

}  // namespace

TEST_F(PlacesTest, EmptyStoreGivesNoPlacesAndTheFallbackFolder) {
    EXPECT_EQ(RemoteGetPlace(0), nullptr);
    EXPECT_EQ(RemoteGetPlaceFilter(0), nullptr);
    EXPECT_EQ(RemoteGetCurrentFolder(), u"\\");
    // With no place to hold it, the folder goes into the fallback, its backslashes turned to
    // slashes as they would be for a place.
    EXPECT_EQ(RemoteSetCurrentFolder(u"\\pub\\incoming\\"), 1);
    EXPECT_EQ(RemoteGetCurrentFolder(), u"/pub/incoming/");
    EXPECT_TRUE(StoredIndexes().empty());  // nothing to save without a place
}

TEST_F(PlacesTest, LoadingStopsAtTheFirstMissingValueAndSavingKeepsTheRest) {
    StoreRecord(0, SampleRecord(u"zero"));
    StoreRecord(1, SampleRecord(u"one"));
    // Index 2 is left empty on purpose: loading takes 0 and 1 and never reaches this record,
    // though it is in the store.
    StoreRecord(3, SampleRecord(u"three"));
    RemoteLoadPlaces();
    EXPECT_EQ(Text(RemoteGetPlace(0)), u"zero");
    EXPECT_EQ(Text(RemoteGetPlace(1)), u"one");
    EXPECT_EQ(RemoteGetPlace(2), nullptr);
    // 32 is one past the last slot and -1 lies before the first; both must answer null like an
    // empty slot.
    EXPECT_EQ(RemoteGetPlace(32), nullptr);
    EXPECT_EQ(RemoteGetPlace(-1), nullptr);
    EXPECT_EQ(Text(RemoteGetPlaceFilter(1)), u"*");
    EXPECT_EQ(RemoteSavePlaces(), 1);
    EXPECT_EQ(StoredIndexes(), (std::vector<int>{0, 1, 3}));  // value 2 missing: nothing deleted
}

TEST_F(PlacesTest, AValueOfTheWrongSizeLoadsNothing) {
    // A record takes 2492 bytes, so these are one byte short, one byte long, and empty.
    for (uint32_t size : {2491u, 2493u, 0u}) {
        SCOPED_TRACE(size);
        // The extra byte keeps data() pointing at real storage when size is 0, since an empty
        // vector may return null.
        std::vector<uint8_t> bytes(size + 1, 0);
        StoreRaw(u"0", bytes.data(), size);
        // A good record behind the bad one shows that the load ends at the bad value and does not
        // skip over it.
        StoreRecord(1, SampleRecord(u"after"));
        RemoteLoadPlaces();
        EXPECT_EQ(RemoteGetPlace(0), nullptr);
        EXPECT_EQ(RemoteGetPlace(1), nullptr);
    }
}

TEST_F(PlacesTest, LoadingSetsThePatternAndTheFolderByRememberFolder) {
    PlaceRecord forget = SampleRecord(u"forgets");
    forget.rememberFolder = 0;
    // A stored pattern is not kept: after loading, the filter must be "*" again.
    WideCopy(forget.matchPattern, u"*.txt", kPlacePatternUnits);
    StoreRecord(0, forget);
    StoreRecord(1, SampleRecord(u"remembers"));
    RemoteLoadPlaces();
    EXPECT_EQ(Text(RemoteGetPlaceFilter(0)), u"*");
    // placeIndex picks the place that the folder calls act on. Place 0 does not remember its
    // folder, so it opens at its start folder; place 1 resumes at the stored current one.
    remoteSource->placeIndex = 0;
    EXPECT_EQ(RemoteGetCurrentFolder(), u"/start/");
    remoteSource->placeIndex = 1;
    EXPECT_EQ(RemoteGetCurrentFolder(), u"/stored/current/");
    // A freshly loaded place has no connection and no error, as neither comes from the stored
    // record.
    EXPECT_EQ(PlaceAt(1)->browsingConnection, nullptr);
    EXPECT_EQ(PlaceAt(1)->errorCode, nullptr);
}

TEST_F(PlacesTest, DeletingClosesTheGapAndSavingRemovesStaleValues) {
    for (int i = 0; i < 3; ++i) StoreRecord(i, SampleRecord(i == 0 ? u"a" : i == 1 ? u"b" : u"c"));
    RemoteLoadPlaces();
    EXPECT_EQ(RemoteDeletePlace(1), 1);
    // Index 5 is an empty slot, so nothing is deleted and the call answers 0.
    EXPECT_EQ(RemoteDeletePlace(5), 0);
    EXPECT_EQ(Text(RemoteGetPlace(0)), u"a");
    // "c" has moved from index 2 to 1. The save must then write it as value 1 and remove value 2,
    // or the next load would bring back a second "c".
    EXPECT_EQ(Text(RemoteGetPlace(1)), u"c");
    EXPECT_EQ(RemoteGetPlace(2), nullptr);
    EXPECT_EQ(PlaceCount(), 2);
    EXPECT_EQ(RemoteSavePlaces(), 1);
    EXPECT_EQ(StoredIndexes(), (std::vector<int>{0, 1}));
    EXPECT_EQ(std::u16string(StoredRecord(1).connectionName), u"c");
}

TEST_F(PlacesTest, SetCurrentFolderTurnsSeparatorsAndSavesRememberingPlacesAtOnce) {
    PlaceRecord forget = SampleRecord(u"forgets");
    forget.rememberFolder = 0;
    StoreRecord(0, SampleRecord(u"remembers"));
    StoreRecord(1, forget);
    RemoteLoadPlaces();

    remoteSource->placeIndex = 0;
    EXPECT_EQ(RemoteSetCurrentFolder(u"\\pub\\incoming\\"), 1);
    EXPECT_EQ(RemoteGetCurrentFolder(), u"/pub/incoming/");
    // No RemoteSavePlaces comes before this: for a place that remembers its folder, setting the
    // folder saves by itself.
    EXPECT_EQ(std::u16string(StoredRecord(0).currentFolder), u"/pub/incoming/");

    remoteSource->placeIndex = 1;
    EXPECT_EQ(RemoteSetCurrentFolder(u"/elsewhere/"), 1);
    EXPECT_EQ(RemoteGetCurrentFolder(), u"/elsewhere/");
    // Not saved: the store still holds what place 0's save wrote (the folder as loaded).
    EXPECT_EQ(std::u16string(StoredRecord(1).currentFolder), u"/start/");

    // The browser shortens its copy of the folder and hands it back.
    std::u16string folder = RemoteGetCurrentFolder();
    folder.resize(1);
    EXPECT_EQ(RemoteSetCurrentFolder(folder.c_str()), 1);
    EXPECT_EQ(RemoteGetCurrentFolder(), u"/");
}

TEST_F(PlacesTest, AnIndexOnAnEmptySlotGoesBackToZero) {
    StoreRecord(0, SampleRecord(u"zero"));
    StoreRecord(1, SampleRecord(u"one"));
    RemoteLoadPlaces();
    // Only slots 0 and 1 are filled. Asking for the folder both answers from place 0 and writes
    // the 0 back into placeIndex; the setter below does the same for a negative index.
    remoteSource->placeIndex = 7;
    EXPECT_EQ(RemoteGetCurrentFolder(), u"/stored/current/");
    EXPECT_EQ(remoteSource->placeIndex.load(), 0);
    remoteSource->placeIndex = -3;
    EXPECT_EQ(RemoteSetCurrentFolder(u"/x/"), 1);
    EXPECT_EQ(remoteSource->placeIndex.load(), 0);
    EXPECT_EQ(std::u16string(PlaceAt(0)->record.currentFolder), u"/x/");
}

TEST_F(PlacesTest, EditPlaceWithoutEditorOrCancelledChangesNothing) {
    StoreRecord(0, SampleRecord(u"zero"));
    RemoteLoadPlaces();
    EXPECT_EQ(RemoteEditPlace(Dialogs(), 0), 0);  // no editor installed
    Dialogs().placeEditor = ScriptedEditor;
    editorAnswer = 0;
    editorAction = [](PlaceEditorRecord* r, int) { r->hostName = u"changed"; };
    EXPECT_EQ(RemoteEditPlace(Dialogs(), 0), 0);
    EXPECT_EQ(editorCalls, 1);
    EXPECT_EQ(std::u16string(PlaceAt(0)->record.hostName), u"ftp.host.test");
    // Indexes outside the table are refused before the editor opens, which is why the call count
    // stays at 1.
    EXPECT_EQ(RemoteEditPlace(Dialogs(), 32), 0);
    EXPECT_EQ(RemoteEditPlace(Dialogs(), -1), 0);
    EXPECT_EQ(editorCalls, 1);
}

TEST_F(PlacesTest, ANewPlaceStartsFromTheDefaults) {
    Dialogs().placeEditor = ScriptedEditor;
    PlaceEditorRecord seen{};
    int seenNew = -1;
    editorAction = [&](PlaceEditorRecord* r, int isNew) {
        // Copies the record as the editor first receives it, so the defaults can be checked after
        // the edit has ended.
        seen = *r;
        seenNew = isNew;
    };
    EXPECT_EQ(RemoteEditPlace(Dialogs(), 3),
              1);  // past the end: the place goes into the first free slot
    EXPECT_EQ(seenNew, 1);
    EXPECT_EQ(std::u16string(seen.connectionName), u"My ftp.example.com Connection");
    EXPECT_EQ(std::u16string(seen.hostName), u"ftp.example.com");
    EXPECT_EQ(seen.userName[0], 0);
    EXPECT_EQ(seen.password[0], 0);
    EXPECT_EQ(std::u16string(seen.startFolder), u"/");
    EXPECT_EQ(std::u16string(seen.currentFolder), u"/");
    EXPECT_EQ(seen.port, 21u);
    EXPECT_EQ(seen.timeout, 30u);  // seconds
    EXPECT_EQ(seen.passiveMode, 1);
    EXPECT_EQ(seen.rememberFolder, 1);
    EXPECT_EQ(seen.autoReconnect, 1);

    // The edit asked for index 3, but the table was empty, so the place landed in slot 0 and no
    // gap was left before it.
    EXPECT_EQ(Text(RemoteGetPlace(0)), u"My ftp.example.com Connection");
    EXPECT_EQ(Text(RemoteGetPlaceFilter(0)), u"*");
    EXPECT_EQ(RemoteGetPlace(1), nullptr);
    EXPECT_EQ(RemoteSavePlaces(), 1);
    PlaceRecord stored = StoredRecord(0);
    EXPECT_EQ(stored.port, 21u);
    EXPECT_EQ(std::u16string(stored.currentFolder), u"/");
}

TEST_F(PlacesTest, EditingChangesOnlyThatPlaceAndClosesItsConnection) {
    StoreRecord(0, SampleRecord(u"zero"));
    StoreRecord(1, SampleRecord(u"one"));
    RemoteLoadPlaces();
    // Holding the place across the edit shows that the edit changes this same object; the checks
    // through it would see old values if the table swapped in a new one.
    std::shared_ptr<Place> place = PlaceAt(1);
    // A connection that was never opened is enough here, since the test only asks whether the edit
    // drops it.
    place->browsingConnection = std::make_unique<FtpConnection>();
    WideCopy(place->record.matchPattern, u"*.x", kPlacePatternUnits);

    Dialogs().placeEditor = ScriptedEditor;
    editorAction = [](PlaceEditorRecord* r, int isNew) {
        EXPECT_EQ(isNew, 0);
        EXPECT_EQ(std::u16string(r->connectionName), u"one");
        r->hostName = u"new.host";
        r->startFolder = u"/new-start/";
        // Above the 16-bit port range: cut to 16 bits it would come back as 4464.
        r->port = 70000;  // stored as typed
        r->rememberFolder = 0;
    };
    EXPECT_EQ(RemoteEditPlace(Dialogs(), 1), 1);
    EXPECT_EQ(place->browsingConnection, nullptr);
    EXPECT_EQ(std::u16string(place->record.hostName), u"new.host");
    EXPECT_EQ(std::u16string(place->record.matchPattern), u"*");
    EXPECT_EQ(place->record.port, 70000u);
    // A new start folder does not move the current folder...
    EXPECT_EQ(std::u16string(place->record.currentFolder), u"/stored/current/");
    EXPECT_EQ(std::u16string(PlaceAt(0)->record.hostName), u"ftp.host.test");

    // ...it takes effect at the next load, as the place no longer remembers its folder.
    EXPECT_EQ(RemoteSavePlaces(), 1);
    // rememberFolder is now 0 in the store, so this load sets the current folder from the start
    // folder and the old "/stored/current/" is no longer used.
    RemoteLoadPlaces();
    EXPECT_EQ(std::u16string(PlaceAt(1)->record.currentFolder), u"/new-start/");
}

TEST_F(PlacesTest, TheTableHoldsThirtyTwoPlaces) {
    // The values run from "0" to "33", two more than the table has slots.
    for (int i = 0; i < 34; ++i) StoreRecord(i, SampleRecord(u"p"));  // "32", "33" are ignored
    RemoteLoadPlaces();
    EXPECT_EQ(PlaceCount(), kPlaceTableSize);
    EXPECT_NE(RemoteGetPlace(31), nullptr);
    Dialogs().placeEditor = ScriptedEditor;
    // Index 31 holds a place, so this edits it and needs no free slot. Index 32 below would need a
    // new place, and with every slot taken it is refused.
    EXPECT_EQ(RemoteEditPlace(Dialogs(), 31), 1);  // editing the last one is fine
    EXPECT_EQ(RemoteEditPlace(Dialogs(), 32), 0);  // no room for a new one
}

TEST_F(PlacesTest, APlaceInUseOutlivesItsDeletion) {
    StoreRecord(0, SampleRecord(u"zero"));
    RemoteLoadPlaces();
    std::shared_ptr<Place> held = PlaceAt(0);  // as an operation on another thread holds it
    held->browsingConnection = std::make_unique<FtpConnection>();
    // Deleting gives up only the table's share of the place; the pointer held here keeps the
    // object and its connection alive.
    EXPECT_EQ(RemoteDeletePlace(0), 1);
    EXPECT_EQ(RemoteGetPlace(0), nullptr);
    EXPECT_NE(held->browsingConnection, nullptr);  // still usable until released
    EXPECT_EQ(std::u16string(held->record.connectionName), u"zero");
    held.reset();  // the last owner frees the connection (ASan checks no leak)
}

// ---- Passwords ----------------------------------------------------------------------

TEST_F(PlacesTest, PasswordsNeverReachTheSettingsStore) {
    // The non-ASCII letters have different bytes in the narrow and UTF-16 forms, so the database
    // is searched for both.
    const std::u16string password = u"s3cret-P\u00e4ssw\u00f6rd";
    Dialogs().placeEditor = ScriptedEditor;
    editorAction = [&](PlaceEditorRecord* r, int) {
        r->userName = u"carol";
        r->password = password.c_str();
    };
    ASSERT_EQ(RemoteEditPlace(Dialogs(), 0), 1);
    ASSERT_EQ(RemoteSavePlaces(), 1);
    EXPECT_EQ(StoredRecord(0).password[0], 0);
    StoreCloseDatabase();  // everything on disk
    std::string database = TempFolder::ReadFile(DatabasePath());
    struct stat st {};
    // SQLite may keep recent pages in a write-ahead log beside the database. The log can be gone
    // after a clean close, so it is added only if it exists.
    if (stat((DatabasePath() + "-wal").c_str(), &st) == 0)
        database += TempFolder::ReadFile(DatabasePath() + "-wal");
    // Without this check an unread file would let both searches below pass with nothing searched.
    ASSERT_FALSE(database.empty());
    EXPECT_FALSE(Contains(database, NarrowFromWide(password)));
    EXPECT_FALSE(Contains(database, Utf16Bytes(password)));

    // The password comes back from the credential file, which only its owner may read.
    std::string error;
    ASSERT_TRUE(StoreOpenDatabase(folder.path(), folder.path() + "/volatile", &error));
    RemoteLoadPlaces();
    EXPECT_EQ(std::u16string(PlaceAt(0)->record.password), password);
    ASSERT_EQ(stat(CredentialFilePath().c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for anyone else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(PlacesTest, ALegacyPlainPasswordIsReadAndSavedProtected) {
    PlaceRecord legacy = SampleRecord(u"legacy");
    StoreRecord(0, legacy);
    // Write the plain-text password into the stored image by hand (old versions did).
    uint8_t image[kPlaceRecordSize];
    // The serialized image has zeros where the password goes, so the text has to be patched in
    // afterwards.
    ASSERT_TRUE(SerializePlaceRecord(legacy, image));
    const char16_t plain[] = u"old-plain";
    for (size_t i = 0; plain[i]; ++i) {
        // The password field starts at byte 1296 with two bytes per unit, low byte first: the "-"
        // at i = 3 goes to 1302, with a zero at 1303. The zeros left in the field end the text.
        image[1296 + 2 * i] = static_cast<uint8_t>(plain[i]);
        image[1296 + 2 * i + 1] = 0;
    }
    StoreRaw(u"0", image, sizeof image);

    RemoteLoadPlaces();
    EXPECT_EQ(std::u16string(PlaceAt(0)->record.password), plain);
    ASSERT_EQ(RemoteSavePlaces(), 1);
    EXPECT_EQ(StoredRecord(0).password[0], 0);
    std::u16string kept;
    // A credential is found by connection name, host, port and user name together, so these must
    // match the sample record exactly.
    EXPECT_TRUE(LookupCredential({u"legacy", u"ftp.host.test", 2121, u"alice"}, &kept));
    EXPECT_EQ(kept, plain);
    // The stored record no longer holds the password, so this second load can only get it from the
    // credential store.
    RemoteLoadPlaces();
    EXPECT_EQ(std::u16string(PlaceAt(0)->record.password), plain);
}

TEST_F(PlacesTest, PasswordsFollowTheirPlaceThroughDeletesAndRenames) {
    Dialogs().placeEditor = ScriptedEditor;
    for (const char16_t* name : {u"first", u"second", u"third"}) {
        editorAction = [name](PlaceEditorRecord* r, int) {
            r->connectionName = name;
            r->password = (std::u16string(u"pw-") + name).c_str();
        };
        // PlaceCount() is the first free index, so each round adds a new place after the last one.
        ASSERT_EQ(RemoteEditPlace(Dialogs(), PlaceCount()), 1);
    }
    ASSERT_EQ(RemoteSavePlaces(), 1);

    // Delete the first: the others keep their own passwords at their new indexes.
    ASSERT_EQ(RemoteDeletePlace(0), 1);
    // Rename the (new) first.
    editorAction = [](PlaceEditorRecord* r, int) { r->connectionName = u"renamed"; };
    // The name is part of the credential's key, so saving after a rename has to move the password
    // to a new key and drop the old one.
    ASSERT_EQ(RemoteEditPlace(Dialogs(), 0), 1);
    ASSERT_EQ(RemoteSavePlaces(), 1);
    RemoteLoadPlaces();
    EXPECT_EQ(Text(RemoteGetPlace(0)), u"renamed");
    EXPECT_EQ(std::u16string(PlaceAt(0)->record.password), u"pw-second");
    EXPECT_EQ(std::u16string(PlaceAt(1)->record.password), u"pw-third");

    // The deleted place's and the old name's passwords are gone from the store.
    std::u16string found;
    // Host, port and the empty user name are the new-place defaults, which the editor action left
    // as they were.
    EXPECT_FALSE(LookupCredential({u"first", u"ftp.example.com", 21, u""}, &found));
    EXPECT_FALSE(LookupCredential({u"second", u"ftp.example.com", 21, u""}, &found));
    EXPECT_TRUE(LookupCredential({u"renamed", u"ftp.example.com", 21, u""}, &found));

    // An unsaved deletion forgets nothing: the stored place keeps its password.
    ASSERT_EQ(RemoteDeletePlace(1), 1);
    RemoteLoadPlaces();
    EXPECT_EQ(std::u16string(PlaceAt(1)->record.password), u"pw-third");
}

// ---- Browsing connections on a real server -----------------------------------------------

namespace {

int OpenDescriptors() {
    // The count includes the "." and ".." entries and the descriptor opened for the listing
    // itself. They add the same amount on each call, so only differences between two counts mean
    // anything.
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

// Opens a logged-in browsing connection on place.
void Connect(Place& place, const FtpTestServer& server) {
    place.browsingConnection = std::make_unique<FtpConnection>();
    const FtpResult opened =
        place.browsingConnection->Open(server.hostAndPort(), server.user(), server.password());
    ASSERT_TRUE(opened) << opened.message;
}

}  // namespace

TEST_F(PlacesTest, EditDeleteAndShutdownQuitOpenConnections) {
    auto server = FtpTestServer::Start(FtpServerKind::Pyftpdlib);
    if (!server->ok()) GTEST_SKIP() << server->skipReason();
    for (int i = 0; i < 3; ++i) StoreRecord(i, SampleRecord(u"p"));
    RemoteLoadPlaces();
    // Taken after the server has started and the places are loaded, so that descriptors opened for
    // those do not count as connections.
    const int before = OpenDescriptors();
    for (int i = 0; i < 3; ++i) Connect(*PlaceAt(i), *server);
    EXPECT_EQ(OpenDescriptors(), before + 3);

    Dialogs().placeEditor = ScriptedEditor;
    // No action is set, so the editor accepts the place unchanged; even that closes its
    // connection.
    ASSERT_EQ(RemoteEditPlace(Dialogs(), 0), 1);
    EXPECT_EQ(PlaceAt(0)->browsingConnection, nullptr);
    ASSERT_EQ(RemoteDeletePlace(1), 1);
    // Three connections were open; the edit closed one and the deletion another, leaving that of
    // the last place, now at index 1.
    EXPECT_EQ(OpenDescriptors(), before + 1);  // both sockets closed, not just forgotten
    // TearDown calls this again, so shutting down a source that is already shut down has to work.
    ShutdownRemoteSource();
    EXPECT_EQ(RemoteGetPlace(0), nullptr);
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(PlacesTest, StartingRemovesPasswordsWithoutPlacesAndStaleTemporaryFiles) {
    Dialogs().placeEditor = ScriptedEditor;
    editorAction = [](PlaceEditorRecord* r, int) { r->password = u"kept"; };
    ASSERT_EQ(RemoteEditPlace(Dialogs(), 0), 1);
    ASSERT_EQ(RemoteSavePlaces(), 1);
    // Left by an older run: a password no place names, and a half-written file.
    const CredentialKey orphan{u"gone", u"ftp.host.test", 21, u"nobody"};
    // Goes straight into the credential store without a place, which leaves a password that
    // nothing in the table refers to.
    ASSERT_TRUE(StoreCredential(orphan, u"orphaned"));
    std::string stale = folder.WriteFile("credentials.Ab12Cd", "half");
    // Both file names have six characters after the dot, so length alone cannot tell the temporary
    // file from this one, which has to survive.
    std::string other = folder.WriteFile("credentials.backup", "the user's own");

    // Loading does the cleaning up: it compares the stored passwords with the places it finds and
    // removes the stale temporary file.
    RemoteLoadPlaces();
    std::u16string found;
    EXPECT_FALSE(LookupCredential(orphan, &found));
    EXPECT_EQ(std::u16string(PlaceAt(0)->record.password), u"kept");
    struct stat st {};
    EXPECT_NE(stat(stale.c_str(), &st), 0);
    EXPECT_EQ(TempFolder::ReadFile(other), "the user's own");
}

// An editor may hand back texts of any length: each is cut to its limit where the place takes
// it, as the place editor's own fields would have cut it.
TEST_F(PlacesTest, EditorTextsPastTheirLimitsAreCut) {
    Dialogs().placeEditor = ScriptedEditor;
    editorAction = [](PlaceEditorRecord* r, int) {
        r->connectionName.assign(200, u'n');
        r->hostName.assign(200, u'h');
        r->userName.assign(1500, u'u');
        r->password.assign(1500, u'p');
        r->startFolder = u"/" + std::u16string(5000, u's');
    };
    ASSERT_EQ(RemoteEditPlace(Dialogs(), 0), 1);
    const PlaceRecord& r = PlaceAt(0)->record;
    EXPECT_EQ(std::u16string(r.connectionName), std::u16string(kPlaceEditorNameLimit, u'n'));
    EXPECT_EQ(std::u16string(r.hostName), std::u16string(kPlaceEditorHostLimit, u'h'));
    EXPECT_EQ(r.userName, std::u16string(kPlaceEditorLoginLimit, u'u'));
    EXPECT_EQ(r.password, std::u16string(kPlaceEditorLoginLimit, u'p'));
    // The leading "/" makes the text 5001 units long; the cut must leave exactly the limit.
    EXPECT_EQ(r.startFolder.size(), kPlaceEditorFolderLimit);

    // What the editor is handed back is cut the same way.
    PlaceEditorRecord seen{};
    editorAction = [&seen](PlaceEditorRecord* e, int) { seen = *e; };
    // Slot 0 is filled now, so this edits the existing place and the editor sees the texts as the
    // place kept them.
    ASSERT_EQ(RemoteEditPlace(Dialogs(), 0), 1);
    EXPECT_EQ(seen.connectionName.size(), kPlaceEditorNameLimit);
    EXPECT_EQ(seen.password.size(), kPlaceEditorLoginLimit);
    // seen is the test's own copy and holds the password too, so it is wiped here separately.
    WipeEditorPassword(&seen);
}

// A user name and password of 300 characters go through the editor, the store and a restart
// whole: the name beside the record, the password in the credential store. A current folder
// deeper than the record holds is kept in memory; saving refuses it with a box (once) and the
// stored record keeps the folder it had, never a cut one.
TEST_F(PlacesTest, LongLoginsAndFoldersAreKeptWholeOrRefused) {
    const std::u16string user(300, u'u');
    // Also 300 units long, with the non-ASCII letter last, so that a lost tail or a bad conversion
    // would show in the comparison.
    const std::u16string password = std::u16string(299, u'p') + u"\u00e9";
    static const std::u16string* editUser;
    static const std::u16string* editPassword;
    editUser = &user;
    editPassword = &password;
    Dialogs().placeEditor = ScriptedEditor;
    editorAction = [](PlaceEditorRecord* r, int) {
        r->userName = editUser->c_str();
        r->password = editPassword->c_str();
    };
    ASSERT_EQ(RemoteEditPlace(Dialogs(), 0), 1);
    ASSERT_EQ(RemoteSavePlaces(), 1);
    // The record's field has 64 units including the terminator. A name of 300 does not fit, so the
    // field stays empty and the name is kept elsewhere.
    EXPECT_EQ(StoredRecord(0).userName, u"");
    RemoteLoadPlaces();
    ASSERT_NE(PlaceAt(0), nullptr);
    EXPECT_EQ(PlaceAt(0)->record.userName, user);
    EXPECT_EQ(PlaceAt(0)->record.password, password);

    // Stands in for the user interface from here on and collects the message boxes that the
    // refused saves raise.
    ScriptedUi ui;
    remoteSource->placeIndex = 0;
    PlaceAt(0)->record.rememberFolder = 1;
    // A folder that fits is saved first, giving the store a known value that the refused saves
    // must leave alone.
    ASSERT_EQ(RemoteSetCurrentFolder(u"/kept/"), 1);
    std::u16string deep;
    while (deep.size() < 1000) deep += u"/folder-with-a-long-name";
    // Each piece is 24 units, so the loop stops at 42 pieces, 1008 units, far beyond the 259 that
    // fit with a terminator. The call still answers 1, because the folder is taken in memory even
    // though it is not saved.
    EXPECT_EQ(RemoteSetCurrentFolder(deep.c_str()), 1);  // saves: refused, said so
    EXPECT_EQ(RemoteSetCurrentFolder((deep + u"/more").c_str()), 1);
    EXPECT_EQ(RemoteGetCurrentFolder(), deep + u"/more");
    EXPECT_EQ(StoredRecord(0).currentFolder, u"/kept/");
    auto boxes = ui.Boxes();
    // Two saves were refused, but only the first may show a box; otherwise each further step into
    // a deep folder would bring up another.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(NarrowFromWide(boxes[0].text).find("too long to be saved"), std::string::npos);
    // The rest of the place is saved as ever: the user name still comes back whole.
    RemoteLoadPlaces();
    // Loading replaces the deep folder held in memory with the last one that was stored.
    EXPECT_EQ(PlaceAt(0)->record.userName, user);
    EXPECT_EQ(PlaceAt(0)->record.currentFolder, u"/kept/");
}
