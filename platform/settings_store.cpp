// The settings store over SQLite: one row per value (key path, value name, type, bytes) and
// one row per key. Volatile keys live in a second database under the runtime folder, which
// is gone at logout. The databases run in WAL mode with synchronous=NORMAL: a commit is
// atomic and survives a killed process; only a power cut may lose the last few commits,
// never half of one, which is fine for settings and spares the window a disk sync per value.
#include "platform/settings_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "platform/text.h"
#include "platform/unique_fd.h"

namespace {

using Database = std::unique_ptr<sqlite3, SettingsStore::DatabaseCloser>;
using StoreLock = std::lock_guard<std::recursive_mutex>;

// Makes folder and any missing parents, owner-only for the ones made here.
bool MakeFolders(const std::string& folder, std::string* error) {
    for (size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos != folder.size() && folder[pos] != '/') continue;
        std::string part = folder.substr(0, pos);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            *error = "Cannot create the folder " + part + ": " + strerror(errno);
            return false;
        }
    }
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *error = folder + " is not a folder.";
        return false;
    }
    return true;
}

// shared: the folder may be shared with other users (the runtime folder falls back to /tmp),
// so the file must be a plain file of ours, never a link someone else planted.
Database OpenOne(const std::string& folder, const std::string& fileName, bool shared,
                 std::string* error) {
    if (folder.empty()) {
        *error = "No folder is given for the settings database.";
        return nullptr;
    }
    if (!MakeFolders(folder, error)) return nullptr;
    std::string file = folder + "/" + fileName;
    // Created owner-only before SQLite sees it; SQLite gives its journal files the same mode.
    UniqueFd fd(open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | (shared ? O_NOFOLLOW : 0), 0600));
    if (!fd) {
        *error = "Cannot open " + file + ": " + strerror(errno);
        return nullptr;
    }
    struct stat st;
    bool foreign = shared && (fstat(fd.get(), &st) != 0 || st.st_uid != geteuid());
    fd.reset();
    if (foreign) {
        *error = "The settings database " + file + " belongs to another user.";
        return nullptr;
    }
    sqlite3* opened = nullptr;
    int rc = sqlite3_open_v2(
        file.c_str(), &opened,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX | (shared ? SQLITE_OPEN_NOFOLLOW : 0),
        nullptr);
    const char* schema =
        "PRAGMA journal_mode=WAL;"
        "PRAGMA synchronous=NORMAL;"
        "CREATE TABLE IF NOT EXISTS keys(path TEXT PRIMARY KEY NOT NULL);"
        "CREATE TABLE IF NOT EXISTS vals(key TEXT NOT NULL, name TEXT NOT NULL,"
        " type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(key, name));";
    Database db(opened);  // SQLite may hand out a handle even when opening failed
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db.get(), 5000);
        rc = sqlite3_exec(db.get(), schema, nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        *error = "Cannot use the settings database " + file + ": " +
                 (db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(rc));
        return nullptr;
    }
    return db;
}

// A prepared statement that finalises itself.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        if (db) sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return stmt_ != nullptr; }
    Statement& Text(int index, const std::string& text) {
        sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
        return *this;
    }
    int Step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
    sqlite3_stmt* get() { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

bool KeyExists(sqlite3* db, const std::string& path) {
    Statement s(db, "SELECT 1 FROM keys WHERE path=?1");
    return s.ok() && s.Text(1, path).Step() == SQLITE_ROW;
}

std::string KeyPath(const char16_t* path) {
    std::string text = path ? NarrowFromWide(path) : std::string();
    if (text.empty() || text[0] != '\\') text.insert(text.begin(), '\\');
    if (text.back() != '\\') text += '\\';
    return text;
}

std::string ValueName(const char16_t* name) {
    return name ? NarrowFromWide(name) : std::string();
}

}  // namespace

void SettingsStore::DatabaseCloser::operator()(sqlite3* db) const {
    sqlite3_close(db);
}

SettingsStore::SettingsStore() = default;
SettingsStore::~SettingsStore() = default;

sqlite3* SettingsStore::DatabaseOf(const StoreKey& key) const {
    return key.isVolatile() ? volatile_.get() : main_.get();
}

bool SettingsStore::InBatch(sqlite3* db) const {
    return batchDepth_ > 0 && db && db == main_.get();
}

// Before a write to db: joins the open batch, beginning its transaction on the first write.
// False when the write must not run: the batch failed already, or SQLite rolled its
// transaction back after an error (a later write would then commit on its own).
bool SettingsStore::JoinBatch(sqlite3* db) {
    if (!InBatch(db)) return true;
    if (batchFailed_) return false;
    if (!batchBegun_) {
        if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
            batchFailed_ = true;
            return false;
        }
        batchBegun_ = true;
    } else if (sqlite3_get_autocommit(db)) {
        batchFailed_ = true;
        return false;
    }
    return true;
}

// After a write to db: a database error fails the batch it belongs to.
void SettingsStore::NoteWrite(sqlite3* db, bool ok) {
    if (!ok && InBatch(db)) batchFailed_ = true;
}

// Ends the outermost batch's transaction: commit, or roll back after a failure.
bool SettingsStore::EndBatch(bool commit) {
    bool ok = commit && !batchFailed_;
    if (batchBegun_ && main_) {
        if (ok) ok = sqlite3_exec(main_.get(), "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!sqlite3_get_autocommit(main_.get()))
            sqlite3_exec(main_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    batchBegun_ = false;
    batchFailed_ = false;
    return ok;
}

void SettingsStore::DropBatch() {
    if (batchDepth_ > 0) {
        EndBatch(false);
        batchFailed_ = true;  // the batch's writes belonged to the database closed here
    }
}

bool SettingsStore::Open(const std::string& configFolder, const std::string& volatileFolder,
                         std::string* error) {
    std::string reason;
    StoreLock lock(mutex_);
    DropBatch();
    // The old databases close before the new ones open: they may be the same files.
    main_.reset();
    volatile_.reset();
    main_ = OpenOne(configFolder, "registry.sqlite3", false, &reason);
    // Named for the user: the runtime folder may be a shared one.
    std::string volatileName = "brisvane-volatile-" + std::to_string(geteuid()) + ".sqlite3";
    volatile_ = main_ ? OpenOne(volatileFolder, volatileName, true, &reason) : nullptr;
    if (!volatile_) {
        main_.reset();
        if (error) *error = reason;
        return false;
    }
    return true;
}

void SettingsStore::Close() {
    StoreLock lock(mutex_);
    DropBatch();
    main_.reset();
    volatile_.reset();
}

StoreKey SettingsStore::OpenKey(const char16_t* path) {
    std::string keyPath = KeyPath(path);
    StoreLock lock(mutex_);
    if (KeyExists(main_.get(), keyPath)) return StoreKey(keyPath, false);
    if (KeyExists(volatile_.get(), keyPath)) return StoreKey(keyPath, true);
    return nullptr;
}

StoreKey SettingsStore::CreateKey(const char16_t* path, uint32_t options, bool* created) {
    std::string keyPath = KeyPath(path);
    StoreLock lock(mutex_);
    if (!main_ || !volatile_) return nullptr;
    // An existing key keeps where it lives: the option only applies to a new key.
    for (bool isVolatile : {false, true}) {
        if (KeyExists(isVolatile ? volatile_.get() : main_.get(), keyPath)) {
            if (created) *created = false;
            return StoreKey(keyPath, isVolatile);
        }
    }
    bool isVolatile = (options & kStoreVolatile) != 0;
    sqlite3* db = isVolatile ? volatile_.get() : main_.get();
    // The key and its missing parents come in one transaction: the batch's, or their own.
    bool own = !InBatch(db);
    if (!JoinBatch(db)) return nullptr;
    if (own && sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return nullptr;
    bool ok = true;
    for (size_t pos = 1; ok && pos < keyPath.size(); ++pos) {
        if (keyPath[pos] != '\\') continue;
        Statement s(db, "INSERT OR IGNORE INTO keys(path) VALUES(?1)");
        ok = s.ok() && s.Text(1, keyPath.substr(0, pos + 1)).Step() == SQLITE_DONE;
    }
    NoteWrite(db, ok);
    if (own && (!ok || sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return nullptr;
    }
    if (!ok) return nullptr;
    if (created) *created = true;
    return StoreKey(keyPath, isVolatile);
}

bool SettingsStore::QueryValue(const StoreKey& key, const char16_t* name, uint32_t* type,
                               void* data, uint32_t* size) {
    if (!key || (data && !size)) return false;
    StoreLock lock(mutex_);
    Statement s(DatabaseOf(key), "SELECT type, data FROM vals WHERE key=?1 AND name=?2");
    if (!s.ok() || s.Text(1, key.path()).Text(2, ValueName(name)).Step() != SQLITE_ROW)
        return false;
    uint32_t storedType = static_cast<uint32_t>(sqlite3_column_int64(s.get(), 0));
    const void* bytes = sqlite3_column_blob(s.get(), 1);
    uint32_t storedSize = static_cast<uint32_t>(sqlite3_column_bytes(s.get(), 1));
    if (data) {
        // Too small a buffer is left untouched; the caller's default stays in place.
        if (storedSize > *size) {
            *size = storedSize;
            return false;
        }
        if (storedSize) memcpy(data, bytes, storedSize);
    }
    if (type) *type = storedType;
    if (size) *size = storedSize;
    return true;
}

bool SettingsStore::SetValue(const StoreKey& key, const char16_t* name, uint32_t type,
                             const void* data, uint32_t size) {
    if (!key || (size && !data) || size > static_cast<uint32_t>(INT32_MAX)) return false;
    StoreLock lock(mutex_);
    // One statement: its own transaction, or part of the batch's; never half a value.
    sqlite3* db = DatabaseOf(key);
    if (!JoinBatch(db)) return false;
    Statement s(db, "INSERT OR REPLACE INTO vals(key, name, type, data) VALUES(?1, ?2, ?3, ?4)");
    if (!s.ok()) {
        NoteWrite(db, false);
        return false;
    }
    s.Text(1, key.path()).Text(2, ValueName(name));
    sqlite3_bind_int64(s.get(), 3, type);
    if (size)
        sqlite3_bind_blob(s.get(), 4, data, static_cast<int>(size), SQLITE_TRANSIENT);
    else
        sqlite3_bind_zeroblob(s.get(), 4, 0);
    bool ok = s.Step() == SQLITE_DONE;
    NoteWrite(db, ok);
    return ok;
}

bool SettingsStore::DeleteValue(const StoreKey& key, const char16_t* name) {
    if (!key) return false;
    StoreLock lock(mutex_);
    sqlite3* db = DatabaseOf(key);
    if (!JoinBatch(db)) return false;
    Statement s(db, "DELETE FROM vals WHERE key=?1 AND name=?2");
    // A value that is not there fails the delete, not the batch.
    bool ok = s.ok() && s.Text(1, key.path()).Text(2, ValueName(name)).Step() == SQLITE_DONE;
    NoteWrite(db, ok);
    return ok && sqlite3_changes(db) > 0;
}

SettingsStore& SharedSettingsStore() {
    static SettingsStore store;
    return store;
}

bool StoreOpenDatabase(const std::string& configFolder, const std::string& volatileFolder,
                       std::string* error) {
    return SharedSettingsStore().Open(configFolder, volatileFolder, error);
}

void StoreCloseDatabase() {
    SharedSettingsStore().Close();
}

StoreKey StoreOpenKey(const char16_t* path) {
    return SharedSettingsStore().OpenKey(path);
}

StoreKey StoreCreateKey(const char16_t* path, uint32_t options, bool* created) {
    return SharedSettingsStore().CreateKey(path, options, created);
}

bool StoreQueryValue(const StoreKey& key, const char16_t* name, uint32_t* type, void* data,
                     uint32_t* size) {
    return SharedSettingsStore().QueryValue(key, name, type, data, size);
}

bool StoreSetValue(const StoreKey& key, const char16_t* name, uint32_t type, const void* data,
                   uint32_t size) {
    return SharedSettingsStore().SetValue(key, name, type, data, size);
}

bool StoreDeleteValue(const StoreKey& key, const char16_t* name) {
    return SharedSettingsStore().DeleteValue(key, name);
}

SettingsBatch::SettingsBatch() : SettingsBatch(SharedSettingsStore()) {}

SettingsBatch::SettingsBatch(SettingsStore& store) : store_(store) {
    store_.mutex_.lock();
    ++store_.batchDepth_;
}

SettingsBatch::~SettingsBatch() {
    if (ended_) return;
    if (store_.batchDepth_ > 1)
        store_.batchFailed_ = true;  // an inner batch given up gives up the whole
    else
        store_.EndBatch(false);
    --store_.batchDepth_;
    store_.mutex_.unlock();
}

bool SettingsBatch::Commit() {
    if (ended_) return false;
    ended_ = true;
    // Later writes of this thread are outside the batch: their own transactions, or the
    // outer batch's.
    bool ok = store_.batchDepth_ > 1 ? !store_.batchFailed_ : store_.EndBatch(true);
    --store_.batchDepth_;
    store_.mutex_.unlock();
    return ok;
}
