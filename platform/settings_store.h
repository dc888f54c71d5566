#pragma once
// The settings store: keys holding named values with a type and bytes, kept in SQLite.
// A write is its own transaction unless a SettingsBatch of the writing thread is open; then it
// joins the batch's. Value sizes are kept exactly as written.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

constexpr uint32_t kStoreBinary = 3;
constexpr uint32_t kStoreNumber = 4;  // 32-bit number; one-byte switches keep size 1
constexpr uint32_t kStoreMultiString = 7;
constexpr uint32_t kStoreVolatile = 1;  // option of StoreCreateKey: gone at logout

// An open key: which key, in which database. Empty when opening failed. A plain value: the
// store keeps nothing open for it.
class StoreKey {
public:
    StoreKey() = default;
    StoreKey(std::nullptr_t) {}
    StoreKey(std::string path, bool isVolatile)
        : path_(std::move(path)), isVolatile_(isVolatile), open_(true) {}

    explicit operator bool() const { return open_; }
    friend bool operator==(const StoreKey& key, std::nullptr_t) { return !key.open_; }
    const std::string& path() const { return path_; }  // "\A\B\", always ending in "\"
    bool isVolatile() const { return isVolatile_; }

private:
    std::string path_;
    bool isVolatile_ = false;
    bool open_ = false;
};

struct sqlite3;

// The store itself: the main and the volatile database and the open batch. One object per
// set of databases; every call may come from any thread.
class SettingsStore {
public:
    SettingsStore();
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // Opens (creating when needed) the database in configFolder (registry.sqlite3) and the
    // volatile one in volatileFolder. Fails with a readable reason.
    [[nodiscard]] bool Open(const std::string& configFolder, const std::string& volatileFolder,
                            std::string* error);
    void Close();

    // Opens an existing key for reading: null when it does not exist.
    [[nodiscard]] StoreKey OpenKey(const char16_t* path);
    // Creates or opens a key for writing; created (may be null) tells which.
    [[nodiscard]] StoreKey CreateKey(const char16_t* path, uint32_t options, bool* created);
    // With data null: succeeds for an existing value and gives its size. With data: *size is
    // the buffer's size; a larger value fails and leaves the buffer untouched; on success
    // *size is the stored size.
    // A failed read leaves the buffer as it was, so a caller may keep its default and not ask.
    bool QueryValue(const StoreKey& key, const char16_t* name, uint32_t* type, void* data,
                    uint32_t* size);
    // Inside a SettingsBatch a failed write also fails the batch's Commit().
    [[nodiscard]] bool SetValue(const StoreKey& key, const char16_t* name, uint32_t type,
                                const void* data, uint32_t size);
    // Fails when the value does not exist.
    [[nodiscard]] bool DeleteValue(const StoreKey& key, const char16_t* name);

    struct DatabaseCloser {
        void operator()(sqlite3* db) const;
    };

private:
    friend class SettingsBatch;
    sqlite3* DatabaseOf(const StoreKey& key) const;
    bool InBatch(sqlite3* db) const;
    bool JoinBatch(sqlite3* db);
    void NoteWrite(sqlite3* db, bool ok);
    bool EndBatch(bool commit);
    // Before the databases close: an open batch ends in a rollback and stays failed.
    void DropBatch();

    // Recursive: a SettingsBatch holds it for its whole life, and the writes inside take it
    // again.
    std::recursive_mutex mutex_;
    std::unique_ptr<sqlite3, DatabaseCloser> main_;
    std::unique_ptr<sqlite3, DatabaseCloser> volatile_;
    // The open batch, touched only by the thread holding mutex_ for it.
    int batchDepth_ = 0;
    bool batchBegun_ = false;   // its transaction is open on main_
    bool batchFailed_ = false;  // a write failed: the batch ends in a rollback
};

// The program's one store, until the core object holds it; the Store* calls below use it.
SettingsStore& SharedSettingsStore();

[[nodiscard]] bool StoreOpenDatabase(const std::string& configFolder,
                                     const std::string& volatileFolder, std::string* error);
void StoreCloseDatabase();
[[nodiscard]] StoreKey StoreOpenKey(const char16_t* path);
[[nodiscard]] StoreKey StoreCreateKey(const char16_t* path, uint32_t options, bool* created);
bool StoreQueryValue(const StoreKey& key, const char16_t* name, uint32_t* type, void* data,
                     uint32_t* size);
[[nodiscard]] bool StoreSetValue(const StoreKey& key, const char16_t* name, uint32_t type,
                                 const void* data, uint32_t size);
[[nodiscard]] bool StoreDeleteValue(const StoreKey& key, const char16_t* name);

// Groups the writes of one thread into one transaction on the settings database, so a list
// that takes several values is stored whole or not at all, with one commit. The transaction
// begins with the first write; Commit() ends it. A batch that ends without Commit(), or in
// which a write failed, leaves the store as it was. While a batch is open, other threads wait
// for the store. Batches nest: an inner one joins the outer one, and its failure fails the
// outer one. Volatile keys stay outside batches (each of their writes is its own transaction).
class SettingsBatch {
public:
    SettingsBatch();  // on SharedSettingsStore()
    explicit SettingsBatch(SettingsStore& store);
    ~SettingsBatch();
    SettingsBatch(const SettingsBatch&) = delete;
    SettingsBatch& operator=(const SettingsBatch&) = delete;
    // Ends the batch: true when every write of it is in the store (for an inner batch: so
    // far). Later writes are no longer part of it.
    [[nodiscard]] bool Commit();

private:
    SettingsStore& store_;
    bool ended_ = false;
};
