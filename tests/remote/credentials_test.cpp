#include "platform/credentials.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/credential_backends.h"
#include "tests/remote/places_fixture.h"
#include "tests/support/test_dialogs.h"

extern char** environ;

namespace {

class CredentialFileTest : public PlacesFixture {};

const CredentialKey kKey{u"Work", u"ftp.example.org", 21, u"bob"};

// Runs this test program again with only the named test, in an environment changed by
// setEnv/unsetEnv, optionally behind a wrapper command. Answers the exit status.
int RunChild(const std::string& test, const std::vector<std::string>& setEnv,
             const std::vector<std::string>& unsetEnv,
             const std::vector<std::string>& wrapper = {}) {
    std::string self = std::filesystem::read_symlink("/proc/self/exe");
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        bool drop = false;
        for (const auto& name : unsetEnv) drop |= entry.rfind(name + "=", 0) == 0;
        for (const auto& set : setEnv)
            drop |= entry.rfind(set.substr(0, set.find('=') + 1), 0) == 0;
        if (!drop) env.push_back(entry);
    }
    env.insert(env.end(), setEnv.begin(), setEnv.end());
    std::vector<std::string> args = wrapper;
    args.push_back(self);
    args.push_back("--gtest_filter=" + test);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool OnPath(const char* program) {
    std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

const char* ChildRole() {
    return std::getenv("BRISVANE_CREDENTIALS_CHILD");
}

}  // namespace

TEST_F(CredentialFileTest, StoresLooksUpAndForgetsInAnOwnerOnlyFile) {
    std::u16string found;
    EXPECT_FALSE(LookupCredential(kKey, &found));
    ASSERT_TRUE(StoreCredential(kKey, u"first"));
    ASSERT_TRUE(StoreCredential(kKey, u"second"));  // replaces
    // Keys differing in any part are separate; odd text survives the file's line format.
    const CredentialKey odd{u"tab\tline\nname", u"h\u00e9", 2121, u"\xdc80user"};
    ASSERT_TRUE(StoreCredential(odd, u"p\tw\nd\u4e2d"));
    ASSERT_TRUE(LookupCredential(kKey, &found));
    EXPECT_EQ(found, u"second");
    ASSERT_TRUE(LookupCredential(odd, &found));
    EXPECT_EQ(found, u"p\tw\nd\u4e2d");
    EXPECT_FALSE(LookupCredential({u"Work", u"ftp.example.org", 2121, u"bob"}, &found));

    struct stat st {};
    ASSERT_EQ(stat(CredentialFilePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string content = TempFolder::ReadFile(CredentialFilePath());
    EXPECT_EQ(content.find("second"), std::string::npos);  // not even readable at a glance

    EXPECT_TRUE(ForgetCredential(kKey));
    EXPECT_FALSE(LookupCredential(kKey, &found));
    EXPECT_TRUE(LookupCredential(odd, &found));
    EXPECT_TRUE(StoreCredential(odd, u""));  // an empty password forgets
    EXPECT_FALSE(LookupCredential(odd, &found));
    EXPECT_NE(stat(CredentialFilePath().c_str(), &st), 0);  // nothing left: no file
}

TEST_F(CredentialFileTest, RefusesAFileItCannotTrust) {
    // A link planted at the file's place is neither followed nor written through.
    std::string target = folder.WriteFile("elsewhere", "untouched");
    ASSERT_EQ(symlink(target.c_str(), CredentialFilePath().c_str()), 0);
    EXPECT_FALSE(StoreCredential(kKey, u"secret"));
    std::u16string found;
    EXPECT_FALSE(LookupCredential(kKey, &found));
    EXPECT_EQ(TempFolder::ReadFile(target), "untouched");
    unlink(CredentialFilePath().c_str());

    // A file someone widened is read and closed down again; broken lines are skipped.
    ASSERT_TRUE(StoreCredential(kKey, u"secret"));
    std::string good = TempFolder::ReadFile(CredentialFilePath());
    folder.WriteFile("credentials", good + "garbage\tline\n\t\t\t\t\nzz\t00\t1\t00\t00\n");
    chmod(CredentialFilePath().c_str(), 0644);
    ASSERT_TRUE(LookupCredential(kKey, &found));
    EXPECT_EQ(found, u"secret");
    struct stat st {};
    ASSERT_EQ(stat(CredentialFilePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Where no Secret Service can be reached, the file takes over, quietly, and a later run (a
// fresh process) reads the password back from it: with no session bus and no display to
// autolaunch one on, with a bus address that leads nowhere, with a display but no dbus-launch
// to spawn (a spawn error, once taken for the user's refusal), and on a bus whose keyring has
// no collection to keep it in.
TEST(CredentialFallback, NoSecretServiceMeansTheOwnerOnlyFile) {
    enum Bus { kNoBus, kBusNowhere, kNoDbusLaunch, kNoCollection };
    const struct {
        const char* what;
        Bus bus;
    } cases[] = {{"no session bus", kNoBus},
                 {"a bus address that leads nowhere", kBusNowhere},
                 {"no dbus-launch on the PATH", kNoDbusLaunch},
                 {"a keyring with no collection", kNoCollection}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.bus == kNoCollection &&
            (!OnPath("dbus-run-session") || !OnPath("gnome-keyring-daemon")))
            continue;
        TempFolder folder;
        // The keyring's files and sockets stay in the test's folder, away from any other.
        std::string run = folder.MakeFolder("run");
        chmod(run.c_str(), 0700);
        std::vector<std::string> env = {"BRISVANE_CONFIG_DIR=" + folder.path(),
                                        "HOME=" + folder.path(), "XDG_RUNTIME_DIR=" + run};
        std::vector<std::string> unset = {"DISPLAY", "WAYLAND_DISPLAY", "XDG_DATA_HOME",
                                          "GNOME_KEYRING_CONTROL", "DBUS_SESSION_BUS_ADDRESS"};
        std::vector<std::string> wrapper;
        switch (c.bus) {
            case kNoBus:
                break;
            case kBusNowhere:
                env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent");
                break;
            case kNoDbusLaunch:
                // A display makes GLib spawn dbus-launch; the PATH has none to spawn.
                env.push_back("DISPLAY=:97");
                env.push_back("PATH=" + folder.MakeFolder("empty-bin"));
                break;
            case kNoCollection:
                wrapper = {"dbus-run-session", "--"};
                break;
        }
        // Stored by one run, read back by the next.
        for (const char* role : {"fallback-store", "fallback-read"}) {
            std::vector<std::string> childEnv = env;
            childEnv.push_back(std::string("BRISVANE_CREDENTIALS_CHILD=") + role);
            EXPECT_EQ(RunChild("CredentialChild.FallsBackToTheFile", childEnv, unset, wrapper), 0)
                << role;
        }
        struct stat st {};
        ASSERT_EQ(stat((folder.path() + "/credentials").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
}

TEST(CredentialChild, FallsBackToTheFile) {
    const std::string role = ChildRole() ? ChildRole() : "";
    if (role != "fallback-store" && role != "fallback-read")
        GTEST_SKIP() << "runs as a child of CredentialFallback";
    SetConfigFolder(std::getenv("BRISVANE_CONFIG_DIR"));
    SetCredentialBackend(CredentialBackend::Automatic);
    if (role == "fallback-store") {
        ASSERT_TRUE(StoreCredential(kKey, u"fallback-secret"));
    }
    std::u16string found;
    ASSERT_TRUE(LookupCredential(kKey, &found));
    EXPECT_EQ(found, u"fallback-secret");
}

// With a Secret Service (a private bus and an unlocked gnome-keyring) the password goes
// there and no file is written.
TEST(CredentialSecretService, PasswordsGoToTheKeyring) {
    std::string wrapper = std::string(BRISVANE_SOURCE_DIR) + "/scripts/with-keyring";
    if (!OnPath("dbus-run-session") || !OnPath("gnome-keyring-daemon") ||
        access(wrapper.c_str(), X_OK) != 0)
        GTEST_SKIP() << "needs dbus-run-session, gnome-keyring-daemon and scripts/with-keyring";
    TempFolder folder;
    for (const char* child :
         {"CredentialChild.UsesTheKeyring", "CredentialChild.RetriesAndMoves"}) {
        SCOPED_TRACE(child);
        int status = RunChild(
            child, {"BRISVANE_CREDENTIALS_CHILD=keyring", "BRISVANE_CONFIG_DIR=" + folder.path()},
            {"DBUS_SESSION_BUS_ADDRESS"}, {wrapper});
        EXPECT_EQ(status, 0);
    }
}

TEST(CredentialChild, UsesTheKeyring) {
    if (!ChildRole() || std::string(ChildRole()) != "keyring")
        GTEST_SKIP() << "runs as a child of CredentialSecretService";
    TempFolder folder;
    SetConfigFolder(folder.path());
    SetCredentialBackend(CredentialBackend::Automatic);
    ASSERT_TRUE(SecretServiceAvailable());
    std::string error;
    ASSERT_TRUE(StoreOpenDatabase(folder.path(), folder.path() + "/volatile", &error)) << error;
    DropRemoteSource();

    // A place's password, saved and loaded through the keyring.
    Dialogs().placeEditor = [](PlaceEditorRecord* r, int) {
        r->userName = u"bob";
        r->password = u"keyring-secret";
        return 1;
    };
    ASSERT_EQ(RemoteEditPlace(Dialogs(), 0), 1);
    ASSERT_EQ(RemoteSavePlaces(), 1);
    struct stat st {};
    EXPECT_NE(stat(CredentialFilePath().c_str(), &st), 0) << "no file while the keyring answers";
    RemoteLoadPlaces();
    EXPECT_EQ(std::u16string(PlaceAt(0)->record.password), u"keyring-secret");

    // Deleting the place and saving removes it from the keyring.
    const CredentialKey key{u"My ftp.example.com Connection", u"ftp.example.com", 21, u"bob"};
    std::u16string found;
    EXPECT_TRUE(LookupCredential(key, &found));
    ASSERT_EQ(RemoteDeletePlace(0), 1);
    ASSERT_EQ(RemoteSavePlaces(), 1);
    EXPECT_FALSE(LookupCredential(key, &found));
    ShutdownRemoteSource();
    Dialogs().placeEditor = nullptr;
    StoreCloseDatabase();
}

// The policy against a keyring whose calls fail on purpose: a passing failure is tried again;
// one that outlasts the tries counts as a service that is not there and sends the password to
// the file, and the service takes it over once it answers again; only the user's dismissal of
// the service's prompt keeps nothing. The password is never in both places.
TEST(CredentialChild, RetriesAndMoves) {
    if (!ChildRole() || std::string(ChildRole()) != "keyring")
        GTEST_SKIP() << "runs as a child of CredentialSecretService";
    TempFolder folder;
    SetConfigFolder(folder.path());
    SetCredentialBackend(CredentialBackend::Automatic);
    ASSERT_TRUE(SecretServiceAvailable());
    struct stat st {};
    auto fileExists = [&] { return stat(CredentialFilePath().c_str(), &st) == 0; };

    const struct {
        const char* what;
        int faults;
        ServiceAnswer answer;
        bool kept;
        bool inFile;
    } cases[] = {
        {"fails once", 1, ServiceAnswer::Transient, true, false},
        {"fails twice", 2, ServiceAnswer::Transient, true, false},
        {"fails on every try", 3, ServiceAnswer::Transient, true, true},
        {"prompt dismissed", 1, ServiceAnswer::Failed, false, false},
        {"is not there", 1, ServiceAnswer::Absent, true, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CredentialKey key{u"Policy", u"host", static_cast<uint32_t>(++n), u"user"};
        SetSecretServiceFaultsForTesting(c.faults, c.answer);
        EXPECT_EQ(StoreCredential(key, u"secret"), c.kept);
        SetSecretServiceFaultsForTesting(0, ServiceAnswer::Done);
        EXPECT_EQ(fileExists(), c.inFile);

        // The next call reaches the service again. A copy the file took moves into it.
        std::u16string found;
        EXPECT_EQ(LookupCredential(key, &found), c.kept);
        EXPECT_FALSE(fileExists());
        if (c.kept) {
            EXPECT_EQ(found, u"secret");
            EXPECT_TRUE(LookupCredential(key, &found));  // from the service alone now
        }
        ASSERT_TRUE(StoreCredential(key, u"again"));
        EXPECT_FALSE(fileExists());
        ASSERT_TRUE(ForgetCredential(key));
        EXPECT_FALSE(LookupCredential(key, &found));
    }
}
