/*
 * Drives the settings store through its process-wide functions and, in the last case, through
 * separate SettingsStore objects. The fixture opens a lasting database and a runtime one inside a
 * temporary folder, and cases write values through a key and read them back, several after a
 * reopening. Opening again with the same folders stands for a restart, with a different runtime
 * folder for a new login. Key handles are fetched anew after each reopening.
 */
#include "platform/settings_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_folder.h"

namespace {

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override { Open(); }
    void TearDown() override { StoreCloseDatabase(); }
    void Open(const std::string& volatileName = "run") {
        std::string error;
        ASSERT_TRUE(
            StoreOpenDatabase(temp.path() + "/config", temp.path() + "/" + volatileName, &error))
            << error;
    }
    void Reopen(const std::string& volatileName = "run") {
        StoreCloseDatabase();
        Open(volatileName);
    }

    TempFolder temp;
};

constexpr const char16_t* kOptions = u"\\Software\\Tavrix\\Ftp\\2.0\\";

}  // namespace

TEST_F(SettingsStoreTest, ValuesKeepTheirTypeAndSize) {
    StoreKey key = StoreCreateKey(kOptions, 0, nullptr);
    ASSERT_NE(key, nullptr);
    uint8_t flag = 1;
    uint32_t number = 0xA1B2C3D4;
    std::vector<uint8_t> record(2492);
    // Since 7 is odd, the pattern runs through all 256 byte values before it repeats, so a shifted
    // or cut record shows up; byte 37, for one, is 259 - 256 = 3.
    for (size_t i = 0; i < record.size(); ++i) record[i] = static_cast<uint8_t>(i * 7);
    // Sizes are in bytes: the literal has 8 written units plus the implicit terminator, so sizeof
    // gives 18 and the list ends in two zero units.
    const char16_t multi[] = u"one\0two\0";
    ASSERT_TRUE(StoreSetValue(key, u"Show Extentions", kStoreNumber, &flag, 1));
    ASSERT_TRUE(StoreSetValue(key, u"Time Out", kStoreNumber, &number, 4));
    ASSERT_TRUE(StoreSetValue(key, u"0", kStoreBinary, record.data(), 2492));
    ASSERT_TRUE(StoreSetValue(key, u"Recent", kStoreMultiString, multi, sizeof multi));
    // A value of no bytes is still a value: it must be found later, with size 0, unlike a missing
    // one.
    ASSERT_TRUE(StoreSetValue(key, u"Empty", kStoreBinary, nullptr, 0));
    Reopen();

    key = StoreOpenKey(kOptions);
    ASSERT_NE(key, nullptr);
    const struct {
        const char16_t* name;
        uint32_t type;
        const void* bytes;
        uint32_t size;
    } cases[] = {
        {u"Show Extentions", kStoreNumber, &flag, 1},
        {u"Time Out", kStoreNumber, &number, 4},
        {u"0", kStoreBinary, record.data(), 2492},
        {u"Recent", kStoreMultiString, multi, sizeof multi},
        {u"Empty", kStoreBinary, nullptr, 0},
    };
    for (const auto& c : cases) {
        uint32_t type = 0, size = 0;
        ASSERT_TRUE(StoreQueryValue(key, c.name, &type, nullptr, &size));
        EXPECT_EQ(size, c.size);
        // The buffer is one byte larger than the value, and size goes in as its capacity: for Time
        // Out 5 goes in and 4 must come out.
        std::vector<uint8_t> buffer(c.size + 1, 0xEE);
        size = static_cast<uint32_t>(buffer.size());
        ASSERT_TRUE(StoreQueryValue(key, c.name, &type, buffer.data(), &size));
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(size, c.size);
        // The Empty row has a null pointer, which memcmp must not be given even for a length of 0.
        if (c.size) {
            EXPECT_EQ(memcmp(buffer.data(), c.bytes, c.size), 0);
        }
        EXPECT_EQ(buffer[c.size], 0xEE);  // nothing written past the value
    }
}

TEST_F(SettingsStoreTest, FailuresLeaveTheCallersDataAlone) {
    StoreKey key = StoreCreateKey(kOptions, 0, nullptr);
    ASSERT_NE(key, nullptr);
    uint32_t number = 12345;
    ASSERT_TRUE(StoreSetValue(key, u"Port", kStoreNumber, &number, 4));

    uint8_t small = 7;
    uint32_t type = 99, size = 1;
    EXPECT_FALSE(StoreQueryValue(key, u"Port", &type, &small, &size));
    EXPECT_EQ(small, 7);  // too small: the default stays

    uint32_t value = 42;
    // size carries the capacity in and the length out, so it is set again after the failed query.
    size = 4;
    EXPECT_FALSE(StoreQueryValue(key, u"Missing", &type, &value, &size));
    EXPECT_EQ(value, 42u);
    EXPECT_FALSE(StoreQueryValue(key, u"Missing", nullptr, nullptr, &size));

    EXPECT_FALSE(StoreDeleteValue(key, u"Missing"));
    EXPECT_TRUE(StoreDeleteValue(key, u"Port"));
    EXPECT_FALSE(StoreDeleteValue(key, u"Port"));

    EXPECT_EQ(StoreOpenKey(u"\\Software\\Nobody\\"), nullptr);
}

TEST_F(SettingsStoreTest, KeysAndNamesAreExact) {
    bool created = false;
    StoreKey key = StoreCreateKey(u"\\Software\\Tavrix\\Strandel", 0, &created);
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(created);
    uint32_t one = 1, two = 2;
    EXPECT_TRUE(StoreSetValue(key, u"Sort", kStoreNumber, &one, 4));
    EXPECT_TRUE(StoreSetValue(key, u"sort", kStoreNumber, &two, 4));
    // Not UTF-8 on the way.
    EXPECT_TRUE(StoreSetValue(key, u"\xe9t\xe9 \xdcff", kStoreNumber, &two, 4));

    // created still holds true from the first call, so the false below proves that the store
    // writes it also when the key exists.
    key = StoreCreateKey(u"\\Software\\Tavrix\\Strandel\\", 0, &created);
    ASSERT_NE(key, nullptr);
    EXPECT_FALSE(created);  // the same key with or without the trailing separator
    // Case counts in paths as it does in value names, where Sort and sort hold 1 and 2 side by
    // side.
    EXPECT_EQ(StoreOpenKey(u"\\software\\tavrix\\strandel\\"), nullptr);
    StoreKey parent = StoreOpenKey(u"\\Software\\Tavrix\\");
    EXPECT_NE(parent, nullptr);  // parents come with the key

    key = StoreOpenKey(u"\\Software\\Tavrix\\Strandel\\");
    ASSERT_NE(key, nullptr);
    uint32_t value = 0, size = 4;
    ASSERT_TRUE(StoreQueryValue(key, u"Sort", nullptr, &value, &size));
    EXPECT_EQ(value, 1u);
    ASSERT_TRUE(StoreQueryValue(key, u"sort", nullptr, &value, &size));
    EXPECT_EQ(value, 2u);
    // Cleared because the query before left 2, the very number expected next. The name ends in the
    // single unit 0xDCFF, a lone low surrogate that strict UTF-8 cannot carry, so a plain
    // conversion would lose it.
    value = 0;
    ASSERT_TRUE(StoreQueryValue(key, u"\xe9t\xe9 \xdcff", nullptr, &value, &size));
    EXPECT_EQ(value, 2u);
}

TEST_F(SettingsStoreTest, VolatileKeysLiveInTheRuntimeDatabase) {
    const char16_t* recent = u"\\Software\\Tavrix\\Recent\\";
    StoreKey key = StoreCreateKey(recent, kStoreVolatile, nullptr);
    ASSERT_NE(key, nullptr);
    uint32_t n = 3;
    EXPECT_TRUE(StoreSetValue(key, u"Count", kStoreNumber, &n, 4));
    key = StoreCreateKey(kOptions, 0, nullptr);
    EXPECT_TRUE(StoreSetValue(key, u"Count", kStoreNumber, &n, 4));

    key = StoreOpenKey(recent);  // found for reading too
    ASSERT_NE(key, nullptr);
    uint32_t size = 0;
    EXPECT_TRUE(StoreQueryValue(key, u"Count", nullptr, nullptr, &size));

    // Same runtime folder: still there. A fresh runtime folder (a new login): gone, while the
    // ordinary key persists.
    Reopen("run");
    key = StoreOpenKey(recent);
    EXPECT_NE(key, nullptr);
    Reopen("run-after-logout");
    EXPECT_EQ(StoreOpenKey(recent), nullptr);
    key = StoreOpenKey(kOptions);
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(StoreQueryValue(key, u"Count", nullptr, nullptr, &size));
}

TEST_F(SettingsStoreTest, DatabaseIsOwnerOnlyAndBadFilesAreReported) {
    struct stat st;
    ASSERT_EQ(stat((temp.path() + "/config/registry.sqlite3").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((temp.path() + "/config").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    StoreCloseDatabase();
    // 4096 bytes of x lack the header SQLite looks for, so opening must fail with a message and
    // leave the bytes as they are.
    temp.WriteFile("broken/registry.sqlite3", std::string(4096, 'x'));
    std::string error;
    EXPECT_FALSE(StoreOpenDatabase(temp.path() + "/broken", temp.path() + "/run", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(StoreCreateKey(kOptions, 0, nullptr), nullptr);  // no database: writers stop
    EXPECT_EQ(TempFolder::ReadFile(temp.path() + "/broken/registry.sqlite3"),
              std::string(4096, 'x'));  // not overwritten

    // A link planted in a shared runtime folder is never followed.
    std::string victim = temp.WriteFile("victim.txt", "mine");
    temp.MakeFolder("shared");
    // The name must be the one the store builds for this user, with the effective user id in it;
    // under another name the store would miss the link, open normally and fail the check below.
    std::string planted =
        temp.path() + "/shared/brisvane-volatile-" + std::to_string(geteuid()) + ".sqlite3";
    ASSERT_EQ(symlink(victim.c_str(), planted.c_str()), 0);
    error.clear();
    EXPECT_FALSE(StoreOpenDatabase(temp.path() + "/config", temp.path() + "/shared", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(TempFolder::ReadFile(victim), "mine");
}

TEST_F(SettingsStoreTest, ManyThreadsWriteAndReadSafely) {
    std::vector<std::thread> threads;
    // Each thread has its own value name, T0 to T3, so whatever the others do, it must read back
    // its own last write: thread 2 in round 7 stores T2 = 7 and expects 7.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (uint32_t i = 0; i < 50; ++i) {
                StoreKey key = StoreCreateKey(kOptions, 0, nullptr);
                std::u16string name = u"T" + std::u16string(1, char16_t(u'0' + t));
                uint32_t value = i;
                EXPECT_TRUE(StoreSetValue(key, name.c_str(), kStoreNumber, &value, 4));
                uint32_t back = 0, size = 4;
                StoreQueryValue(key, name.c_str(), nullptr, &back, &size);
                EXPECT_EQ(back, i);
            }
        });
    }
    // Joined before the case ends, because TearDown closes the store that the threads use.
    for (auto& th : threads) th.join();
}

namespace {

// The value's 32-bit number, or -1 when it is missing.
int64_t Number(const char16_t* name) {
    // Opens without creating, so a check leaves the store as it was. The 64-bit result keeps -1
    // apart from every stored number, as 0xFFFFFFFF comes back as 4294967295.
    StoreKey key = StoreOpenKey(kOptions);
    if (!key) return -1;
    uint32_t value = 0, size = 4;
    bool found = StoreQueryValue(key, name, nullptr, &value, &size);
    return found ? static_cast<int64_t>(value) : -1;
}

// Fetches the key on each call, creating it if need be, so it also works after a batch that made
// the key was given up. False means no key or a refused write.
bool SetNumber(const char16_t* name, uint32_t value) {
    StoreKey key = StoreCreateKey(kOptions, 0, nullptr);
    return key && StoreSetValue(key, name, kStoreNumber, &value, 4);
}

}  // namespace

// The steps build on one another, and each uses its own numbers, so a leftover shows where it came
// from: A is 1, then 20, then 50, while 10, 30 and 40 must vanish.
TEST_F(SettingsStoreTest, ABatchIsStoredWholeOrNotAtAll) {
    {
        // The braces matter: the batch ends with its scope, and without a successful Commit before
        // that its writes are dropped.
        SettingsBatch batch;
        SetNumber(u"A", 1);
        SetNumber(u"B", 2);
        EXPECT_TRUE(batch.Commit());
    }
    Reopen();
    EXPECT_EQ(Number(u"A"), 1);
    EXPECT_EQ(Number(u"B"), 2);

    // Given up: neither the values nor a key made inside it remain.
    {
        SettingsBatch batch;
        SetNumber(u"A", 10);
        StoreKey key = StoreCreateKey(u"\\Software\\Fresh\\", 0, nullptr);
        ASSERT_NE(key, nullptr);
    }
    EXPECT_EQ(Number(u"A"), 1);
    EXPECT_EQ(StoreOpenKey(u"\\Software\\Fresh\\"), nullptr);

    // An inner batch joins the outer one; giving it up gives up the whole.
    {
        SettingsBatch outer;
        SetNumber(u"A", 20);
        {
            SettingsBatch inner;
            SetNumber(u"B", 20);
            EXPECT_TRUE(inner.Commit());
        }
        EXPECT_EQ(Number(u"B"), 20);  // the batch's own thread reads its writes
        EXPECT_TRUE(outer.Commit());
    }
    {
        SettingsBatch outer;
        SetNumber(u"A", 30);
        { SettingsBatch inner; }
        EXPECT_FALSE(outer.Commit());
    }
    EXPECT_EQ(Number(u"A"), 20);

    // A write the database refuses fails the batch, and the writes before it go too. A
    // missing value's failed delete is no such failure.
    {
        // A second connection plants a trigger in the store's own table, which gives a write that
        // SQLite refuses on demand, for the name Bad alone. The trigger is part of the database
        // file, so it holds after this connection closes.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((temp.path() + "/config/registry.sqlite3").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TRIGGER refuse BEFORE INSERT ON vals WHEN NEW.name='Bad'"
                               " BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    {
        SettingsBatch batch;
        StoreKey key = StoreCreateKey(kOptions, 0, nullptr);
        EXPECT_FALSE(StoreDeleteValue(key, u"Missing"));
        EXPECT_TRUE(SetNumber(u"A", 40));
        EXPECT_FALSE(SetNumber(u"Bad", 40));
        EXPECT_FALSE(SetNumber(u"B", 40));  // the batch has failed already
        EXPECT_FALSE(batch.Commit());
    }
    // A took 40 without complaint before Bad was refused, so its old 20 proves that the whole
    // batch was undone.
    EXPECT_EQ(Number(u"A"), 20);
    EXPECT_EQ(Number(u"B"), 20);
    {
        SettingsBatch batch;
        StoreKey key = StoreCreateKey(kOptions, 0, nullptr);
        EXPECT_FALSE(StoreDeleteValue(key, u"Missing"));
        SetNumber(u"A", 50);
        EXPECT_TRUE(batch.Commit());
    }
    EXPECT_EQ(Number(u"A"), 50);
}

TEST_F(SettingsStoreTest, OtherThreadsWriteOutsideAnOpenBatch) {
    // Lives outside the batch's scope so that it can be joined after the batch ends; joined
    // inside, a write that waits for the batch would never finish.
    std::thread other;
    {
        SettingsBatch batch;
        SetNumber(u"Mine", 1);
        other = std::thread([] { SetNumber(u"Theirs", 2); });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let it reach the store
    }                                                                // given up
    other.join();
    // Theirs staying while Mine goes shows that the other thread's write was not drawn into the
    // batch.
    EXPECT_EQ(Number(u"Mine"), -1);
    EXPECT_EQ(Number(u"Theirs"), 2);
    // Single writes outside a batch are each their own transaction.
    SetNumber(u"Mine", 3);
    Reopen();
    EXPECT_EQ(Number(u"Mine"), 3);
}

// Each store object has its own databases and batch: a batch given up on one store leaves a
// value written to another in the same thread, and neither sees the other's keys.
TEST(SettingsStoreObjects, TwoStoresShareNothing) {
    // No fixture here, so the shared store stays closed, which the last check relies on. Declared
    // first, temp is destroyed after both stores.
    TempFolder temp;
    SettingsStore first;
    SettingsStore second;
    std::string error;
    ASSERT_TRUE(first.Open(temp.path() + "/one", temp.path() + "/one-run", &error)) << error;
    ASSERT_TRUE(second.Open(temp.path() + "/two", temp.path() + "/two-run", &error)) << error;
    const uint32_t number = 7;
    {
        SettingsBatch batch(first);
        StoreKey key = first.CreateKey(kOptions, 0, nullptr);
        ASSERT_TRUE(key);
        ASSERT_TRUE(first.SetValue(key, u"N", kStoreNumber, &number, sizeof number));
        StoreKey other = second.CreateKey(kOptions, 0, nullptr);
        ASSERT_TRUE(other);
        ASSERT_TRUE(second.SetValue(other, u"N", kStoreNumber, &number, sizeof number));
    }  // given up
    EXPECT_EQ(first.OpenKey(kOptions), nullptr);
    StoreKey kept = second.OpenKey(kOptions);
    uint32_t read = 0;
    uint32_t size = sizeof read;
    ASSERT_TRUE(second.QueryValue(kept, u"N", nullptr, &read, &size));
    EXPECT_EQ(read, number);
    EXPECT_EQ(StoreOpenKey(kOptions), nullptr);  // the shared store was never opened here
}
