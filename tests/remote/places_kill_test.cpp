// A run killed while it saves places leaves the old list or the new one, whole, and the next
// start leaves no password without its place and no temporary file.
#include <dirent.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "remote/place_credentials.h"
#include "tests/remote/places_fixture.h"
#include "tests/support/kill_rounds.h"
#include "tests/support/test_dialogs.h"
#include "tests/support/test_sources.h"

namespace {

using Names = std::vector<std::u16string>;

// Two lists the child saves by turns: a deletion that moves the rest down, a rename, two new
// places, and one place kept as it is.
const Names kListA = {u"alpha", u"beta", u"gamma", u"delta"};
const Names kListB = {u"beta", u"gamma-renamed", u"delta", u"epsilon", u"zeta"};

std::u16string PasswordOf(const std::u16string& name) {
    return u"pw-" + name;
}

const std::u16string* editedName = nullptr;
int NamingEditor(PlaceEditorRecord* r, int) {
    r->connectionName = editedName->c_str();
    r->password = PasswordOf(*editedName).c_str();
    return 1;
}

// Makes the table hold list and saves it, as a user deleting and adding places would.
void SaveList(const Names& list) {
    while (RemoteDeletePlace(0)) {
    }
    Dialogs().placeEditor = NamingEditor;
    for (size_t i = 0; i < list.size(); ++i) {
        editedName = &list[i];
        RemoteEditPlace(Dialogs(), static_cast<int>(i));
    }
    RemoteSavePlaces();
}

Names LoadedNames() {
    Names names;
    for (int i = 0; const char16_t* name = RemoteGetPlace(i); ++i) names.push_back(name);
    return names;
}

// Lines of the credentials file after its header: one per password.
size_t FilePasswords() {
    std::string content;
    struct stat st {};
    if (stat(CredentialFilePath().c_str(), &st) != 0) return 0;
    content = TempFolder::ReadFile(CredentialFilePath());
    size_t lines = 0;
    for (char c : content) lines += c == '\n';
    return lines ? lines - 1 : 0;
}

std::vector<std::string> CredentialDebris(const std::string& folder) {
    std::vector<std::string> found;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir)) {
            std::string name = e->d_name;
            if (name.rfind("credentials.", 0) == 0) found.push_back(name);
        }
        closedir(dir);
    }
    return found;
}

// The store lives on tmpfs where there is one: a save then costs no disk sync, so the kills
// fall on the database's writes about as often as on the password file's.
class PlacesKill : public ::testing::Test {
protected:
    void SetUp() override {
        SetConfigFolder(folder.path());
        SetCredentialBackend(CredentialBackend::FileOnly);
        ASSERT_TRUE(OpenStore());
        DropRemoteSource();
        RemoteLoadPlaces();
    }
    void TearDown() override {
        ShutdownRemoteSource();
        Dialogs().placeEditor = nullptr;
        StoreCloseDatabase();
    }
    bool OpenStore() {
        std::string error;
        return StoreOpenDatabase(folder.path(), folder.path() + "/volatile", &error);
    }

    TempFolder folder{"/dev/shm"};
};

}  // namespace

TEST_F(PlacesKill, AKilledSaveLeavesTheOldListOrTheNewOneAndNoOrphans) {
    SaveList(kListA);
    unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    KillRounds rounds(seed);
    int turn = 0;
    auto setup = [&] {
        if (!OpenStore()) return false;
        RemoteLoadPlaces();
        return true;
    };
    auto step = [&] { SaveList(turn++ % 2 ? kListA : kListB); };
    StoreCloseDatabase();  // a database connection must not cross a fork
    ASSERT_TRUE(rounds.Calibrate(setup, step));

    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        turn = round;  // start with either list
        ASSERT_TRUE(rounds.Round(setup, step));

        // The next start.
        ASSERT_TRUE(OpenStore());
        RemoteLoadPlaces();
        Names names = LoadedNames();
        EXPECT_TRUE(names == kListA || names == kListB) << "a list that was never saved";
        for (int i = 0; i < PlaceCount(); ++i)
            EXPECT_EQ(std::u16string(PlaceAt(i)->record.password), PasswordOf(names[i]));
        EXPECT_EQ(FilePasswords(), names.size()) << "a password without its place";
        EXPECT_TRUE(CredentialDebris(folder.path()).empty());
        StoreKey noted = StoreOpenKey(kUnsettledCredentialsKey);
        uint32_t size = 0;
        EXPECT_FALSE(noted && StoreQueryValue(noted, u"Keys", nullptr, nullptr, &size))
            << "keys left unsettled";
        StoreCloseDatabase();
        if (HasFailure()) break;
    }
}
