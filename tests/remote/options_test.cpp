/*
 * Checks how the FTP options move between the remote source's fields and the settings store. A
 * test puts values in the store or in the fields, calls RemakeRemoteSource to have them read
 * afresh, and compares what comes out. SaveFtpOptions goes the other way, and the options dialog
 * reaches the store only when it reports that it is done. Because loading happens on the remake,
 * whatever a test stores by hand has to be there before that call.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/text.h"
#include "remote/ftp_options.h"
#include "tests/remote/places_fixture.h"
#include "tests/support/test_dialogs.h"

namespace {

// Numeric options and the new-place texts share this key; a null from opening it is how the tests
// see that nothing has been saved.
const char16_t kOptionsKey[] = u"\\Software\\Tavrix\\Ftp\\2.0\\";

class OptionsTest : public PlacesFixture {};

struct StoredOption {
    // Part of the stored format: values are looked up by this exact spelling, so a respelled name
    // finds nothing.
    const char16_t* name;
    // In bytes, compared for equality: a one-byte option that starts being saved as four bytes
    // fails.
    uint32_t size;
};

// Name and data size of every stored option.
const StoredOption kOptions[] = {
    {u"Filter", 4},      {u"Sort", 4},        {u"Ascending", 1},  {u"Show Extentions", 1},
    {u"Show Parent", 1}, {u"Save Folder", 1}, {u"Large Icon", 1}, {u"Network Prompt", 4},
    {u"Show Files", 4},  {u"Confirm", 4},     {u"Title Info", 4},
};

}  // namespace

TEST_F(OptionsTest, FirstStartGivesTheDefaultsAndFillsThePlaceSlots) {
    remoteSource->showParent = 1;  // anything left from before is cleared
    RemakeRemoteSource();
    EXPECT_EQ(remoteSource->menuBarId.load(), 502);
    EXPECT_EQ(remoteSource->networkPrompt.load(), 0);
    EXPECT_EQ(remoteSource->showFiles.load(), 1u);
    EXPECT_EQ(remoteSource->confirmMode.load(), 0);
    EXPECT_EQ(remoteSource->titleInfo.load(), 0u);
    EXPECT_EQ(remoteSource->placeIndex.load(), 0);
    EXPECT_EQ(remoteSource->sortKey.load(), 0);
    EXPECT_EQ(remoteSource->ascending.load(), 1);
    EXPECT_EQ(remoteSource->saveFolder.load(), 1);
    EXPECT_EQ(remoteSource->largeIcons.load(), 0);
    EXPECT_EQ(remoteSource->showParent.load(), 0);
    EXPECT_EQ(remoteSource->showExtensions.load(), 0);
    // The free function and the source have to agree on the current folder.
    EXPECT_EQ(remoteSource->GetCurrentFolder(), std::u16string(RemoteGetCurrentFolder()));
    EXPECT_TRUE(remoteSource->HasPlaces());
    DialogRequest request{16, nullptr, nullptr, nullptr};
    EXPECT_EQ(remoteSource->ShowOptions(&request), 0);  // no dialog installed
    EXPECT_EQ(StoreOpenKey(kOptionsKey), nullptr);      // and nothing saved
}

// Each value set here differs from its default in the test above (showFiles 14 against 1,
// ascending 0 against 1), so an option that is not saved or not loaded falls back to the default
// and fails.
TEST_F(OptionsTest, SavedOptionsComeBackWithTheirSizes) {
    RemakeRemoteSource();
    remoteSource->placeIndex = 3;
    remoteSource->sortKey = 2;
    remoteSource->ascending = 0;
    remoteSource->showExtensions = 1;
    remoteSource->showParent = 1;
    remoteSource->saveFolder = 0;
    remoteSource->largeIcons = 1;
    remoteSource->networkPrompt = 6;
    remoteSource->showFiles = 14;
    remoteSource->confirmMode = 5;
    remoteSource->titleInfo = 3;
    SaveFtpOptions(*remoteSource);

    StoreKey key = StoreOpenKey(kOptionsKey);
    ASSERT_NE(key, nullptr);
    for (const auto& option : kOptions) {
        uint32_t type = 0, size = 0;
        // With no data buffer the query reports just the type and size.
        ASSERT_TRUE(StoreQueryValue(key, option.name, &type, nullptr, &size))
            << NarrowFromWide(option.name);
        EXPECT_EQ(type, kStoreNumber) << NarrowFromWide(option.name);
        EXPECT_EQ(size, option.size) << NarrowFromWide(option.name);
    }

    RemakeRemoteSource();
    EXPECT_EQ(remoteSource->placeIndex.load(), 3);
    EXPECT_EQ(remoteSource->sortKey.load(), 2);
    EXPECT_EQ(remoteSource->ascending.load(), 0);
    EXPECT_EQ(remoteSource->showExtensions.load(), 1);
    EXPECT_EQ(remoteSource->showParent.load(), 1);
    EXPECT_EQ(remoteSource->saveFolder.load(), 0);
    EXPECT_EQ(remoteSource->largeIcons.load(), 1);
    EXPECT_EQ(remoteSource->networkPrompt.load(), 6);
    EXPECT_EQ(remoteSource->showFiles.load(), 14u);
    EXPECT_EQ(remoteSource->confirmMode.load(), 5);
    EXPECT_EQ(remoteSource->titleInfo.load(), 3u);
}

TEST_F(OptionsTest, OddStoredValuesAreReadAsTheRegistryWould) {
    StoreKey key = StoreCreateKey(kOptionsKey, 0, nullptr);
    ASSERT_NE(key, nullptr);
    const uint8_t zero = 0;
    // The default is 1, so a 0 read back can only have come from the store.
    EXPECT_TRUE(StoreSetValue(key, u"Ascending", kStoreNumber, &zero, 1));
    // The low byte of 0x101 is 1, so cutting the value down would turn showParent on; the 0
    // expected below shows that it is dropped whole.
    const uint32_t wide = 0x101;
    // Too big for its byte: ignored.
    EXPECT_TRUE(StoreSetValue(key, u"Show Parent", kStoreNumber, &wide, 4));
    const uint8_t low = 7;
    // Short: only the low byte.
    EXPECT_TRUE(StoreSetValue(key, u"Show Files", kStoreNumber, &low, 1));

    RemakeRemoteSource();
    EXPECT_EQ(remoteSource->ascending.load(), 0);
    EXPECT_EQ(remoteSource->showParent.load(), 0);
    EXPECT_EQ(remoteSource->showFiles.load(), 7u);

    SaveFtpOptions(*remoteSource);
    key = StoreOpenKey(kOptionsKey);
    // Starts as neither 0 nor 1, so a query that leaves the buffer untouched cannot pass for a
    // stored 0.
    uint8_t byte = 0xFF;
    uint32_t type = 0, size = 1;
    ASSERT_TRUE(StoreQueryValue(key, u"Ascending", &type, &byte, &size));
    EXPECT_EQ(type, kStoreNumber);
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(byte, 0);
}

TEST_F(OptionsTest, TheOptionsDialogSavesOnDone) {
    RemakeRemoteSource();
    // Static, so that the lambda below can read it without capturing anything.
    static int answer;
    Dialogs().ftpOptions = [](FileSource& remote, DialogRequest*) {
        // Changed whatever the answer is, which leaves the return value alone to decide whether
        // the store is written.
        remote.titleInfo = 2;
        return answer;
    };
    DialogRequest request{16, nullptr, nullptr, nullptr};
    answer = 0;
    EXPECT_EQ(remoteSource->ShowOptions(&request), 0);
    // titleInfo is already 2 in memory, yet an answer of 0 creates no key.
    EXPECT_EQ(StoreOpenKey(kOptionsKey), nullptr);
    answer = 1;
    EXPECT_EQ(remoteSource->ShowOptions(&request), 1);
    StoreKey key = StoreOpenKey(kOptionsKey);
    ASSERT_NE(key, nullptr);
    uint32_t value = 0, type = 0, size = 4;
    EXPECT_TRUE(StoreQueryValue(key, u"Title Info", &type, &value, &size));
    EXPECT_EQ(value, 2u);
    Dialogs().ftpOptions = nullptr;
}

TEST_F(OptionsTest, TheNewPlaceTextsAreSettings) {
    StoreKey key = StoreCreateKey(kOptionsKey, 0, nullptr);
    const char16_t host[] = u"files.corp.test";
    // The size is in bytes and takes in the closing zero: 16 units of two bytes, 32 in all.
    EXPECT_TRUE(StoreSetValue(key, u"Template Host", 1, host, sizeof host));
    RemakeRemoteSource();
    EXPECT_EQ(std::u16string(TemplateHostName()), host);
    // This test stores no password text, so the built-in one is expected.
    EXPECT_EQ(std::u16string(AnonymousPassword()), u"guest@example.com");
    PlaceEditorRecord editor{};
    // The stored host shows up twice, inside the connection name and as the host name itself.
    FillNewPlaceDefaults(&editor);
    EXPECT_EQ(std::u16string(editor.connectionName), u"My files.corp.test Connection");
    EXPECT_EQ(std::u16string(editor.hostName), host);
}
