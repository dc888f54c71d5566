/*
 * Gives tests a clean start for the place table, which lives in process-wide state and would
 * otherwise carry over from one test to the next. SetUp points the config folder at a temporary
 * one, opens the store there, then resets the Remote source and loads from the empty store.
 * SampleRecord and Text help tests plant records and compare names.
 */
#pragma once
// A fresh settings store and config folder per test, the Remote source cleared, passwords
// kept in the owner-only file (tests never touch the desktop's keyring).
#include <gtest/gtest.h>

#include <string>

#include "browser/file_source.h"
#include "platform/app_paths.h"
#include "platform/credentials.h"
#include "platform/settings_store.h"
#include "platform/wide_text.h"
#include "remote/ftp_options.h"
#include "remote/place_editor_hook.h"
#include "remote/place_table.h"
#include "remote/places.h"
#include "remote/remote_source.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_dialogs.h"
#include "tests/support/test_sources.h"

class PlacesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SetConfigFolder(folder.path());
        SetCredentialBackend(CredentialBackend::FileOnly);
        std::string error;
        ASSERT_TRUE(StoreOpenDatabase(folder.path(), folder.path() + "/volatile", &error)) << error;
        DropRemoteSource();
        fallbackFolder.assign(1, u'\\');
        Dialogs().placeEditor = nullptr;
        RemoteLoadOptions(*remoteSource);
        RemoteLoadPlaces();
    }
    void TearDown() override {
        // The source is shut down while the store is still open, and the folder member outlives
        // both because TearDown runs before the fixture's destructor.
        ShutdownRemoteSource();
        Dialogs().placeEditor = nullptr;
        StoreCloseDatabase();
    }

    std::string DatabasePath() const { return folder.path() + "/registry.sqlite3"; }

    TempFolder folder;
};

// A record with every field set; name distinguishes records.
inline PlaceRecord SampleRecord(const char16_t* name) {
    PlaceRecord r{};
    WideCopy(r.connectionName, name, kPlaceNameUnits);
    WideCopy(r.matchPattern, u"*", kPlacePatternUnits);
    WideCopy(r.hostName, u"ftp.host.test", kPlaceHostUnits);
    r.userName = u"alice";
    // Differs from the start folder, so a test can tell which one a load picked.
    r.currentFolder = u"/stored/current/";
    r.startFolder = u"/start/";
    r.passiveMode = 1;
    r.rememberFolder = 1;
    r.port = 2121;
    r.timeout = 3000;
    r.autoReconnect = 1;
    return r;
}

inline std::u16string Text(const char16_t* s) {
    // Building a string from null is undefined, so a missing place becomes text that simply fails
    // the comparison.
    return s ? std::u16string(s) : u"(null)";
}
