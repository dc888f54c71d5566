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

// Recursive: a SettingsBatch holds it for its whole life, and the writes inside take it again.
std::recursive_mutex storeMutex;
using StoreLock = std::lock_guard<std::recursive_mutex>;
// An open database, closed once when its owner lets go of it.
struct DatabaseCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Database = std::unique_ptr<sqlite3, DatabaseCloser>;
Database mainDb;
Database volatileDb;

// The open batch, touched only by the thread holding storeMutex for it.
int batchDepth = 0;
bool batchBegun = false;   // its transaction is open on mainDb
bool batchFailed = false;  // a write failed: the batch ends in a rollback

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

sqlite3* DatabaseOf(const StoreKey& key) {
    return key.isVolatile() ? volatileDb.get() : mainDb.get();
}

bool InBatch(sqlite3* db) {
    return batchDepth > 0 && db && db == mainDb.get();
}

// Before a write to db: joins the open batch, beginning its transaction on the first write.
// False when the write must not run: the batch failed already, or SQLite rolled its
// transaction back after an error (a later write would then commit on its own).
bool JoinBatch(sqlite3* db) {
    if (!InBatch(db)) return true;
    if (batchFailed) return false;
    if (!batchBegun) {
        if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
            batchFailed = true;
            return false;
        }
        batchBegun = true;
    } else if (sqlite3_get_autocommit(db)) {
        batchFailed = true;
        return false;
    }
    return true;
}

// After a write to db: a database error fails the batch it belongs to.
void NoteWrite(sqlite3* db, bool ok) {
    if (!ok && InBatch(db)) batchFailed = true;
}

// Ends the outermost batch's transaction: commit, or roll back after a failure.
bool EndBatch(bool commit) {
    bool ok = commit && !batchFailed;
    if (batchBegun && mainDb) {
        if (ok) ok = sqlite3_exec(mainDb.get(), "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!sqlite3_get_autocommit(mainDb.get()))
            sqlite3_exec(mainDb.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    batchBegun = false;
    batchFailed = false;
    return ok;
}

}  // namespace

bool StoreOpenDatabase(const std::string& configFolder, const std::string& volatileFolder,
                       std::string* error) {
    std::string reason;
    StoreLock lock(storeMutex);
    if (batchDepth > 0) {
        EndBatch(false);
        batchFailed = true;  // the batch's writes belonged to the database closed here
    }
    // The old databases close before the new ones open: they may be the same files.
    mainDb.reset();
    volatileDb.reset();
    mainDb = OpenOne(configFolder, "registry.sqlite3", false, &reason);
    // Named for the user: the runtime folder may be a shared one.
    std::string volatileName = "brisvane-volatile-" + std::to_string(geteuid()) + ".sqlite3";
    volatileDb = mainDb ? OpenOne(volatileFolder, volatileName, true, &reason) : nullptr;
    if (!volatileDb) {
        mainDb.reset();
        if (error) *error = reason;
        return false;
    }
    return true;
}

void StoreCloseDatabase() {
    StoreLock lock(storeMutex);
    if (batchDepth > 0) {
        EndBatch(false);
        batchFailed = true;  // the batch's writes belonged to the database closed here
    }
    mainDb.reset();
    volatileDb.reset();
}

StoreKey StoreOpenKey(const char16_t* path) {
    std::string keyPath = KeyPath(path);
    StoreLock lock(storeMutex);
    if (KeyExists(mainDb.get(), keyPath)) return StoreKey(keyPath, false);
    if (KeyExists(volatileDb.get(), keyPath)) return StoreKey(keyPath, true);
    return nullptr;
}

StoreKey StoreCreateKey(const char16_t* path, uint32_t options, bool* created) {
    std::string keyPath = KeyPath(path);
    StoreLock lock(storeMutex);
    if (!mainDb || !volatileDb) return nullptr;
    // An existing key keeps where it lives: the option only applies to a new key.
    for (bool isVolatile : {false, true}) {
        if (KeyExists(isVolatile ? volatileDb.get() : mainDb.get(), keyPath)) {
            if (created) *created = false;
            return StoreKey(keyPath, isVolatile);
        }
    }
    bool isVolatile = (options & kStoreVolatile) != 0;
    sqlite3* db = isVolatile ? volatileDb.get() : mainDb.get();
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

bool StoreQueryValue(const StoreKey& key, const char16_t* name, uint32_t* type, void* data,
                     uint32_t* size) {
    if (!key || (data && !size)) return false;
    StoreLock lock(storeMutex);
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

bool StoreSetValue(const StoreKey& key, const char16_t* name, uint32_t type, const void* data,
                   uint32_t size) {
    if (!key || (size && !data) || size > static_cast<uint32_t>(INT32_MAX)) return false;
    StoreLock lock(storeMutex);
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

bool StoreDeleteValue(const StoreKey& key, const char16_t* name) {
    if (!key) return false;
    StoreLock lock(storeMutex);
    sqlite3* db = DatabaseOf(key);
    if (!JoinBatch(db)) return false;
    Statement s(db, "DELETE FROM vals WHERE key=?1 AND name=?2");
    // A value that is not there fails the delete, not the batch.
    bool ok = s.ok() && s.Text(1, key.path()).Text(2, ValueName(name)).Step() == SQLITE_DONE;
    NoteWrite(db, ok);
    return ok && sqlite3_changes(db) > 0;
}

SettingsBatch::SettingsBatch() {
    storeMutex.lock();
    ++batchDepth;
}

SettingsBatch::~SettingsBatch() {
    if (ended_) return;
    if (batchDepth > 1)
        batchFailed = true;  // an inner batch given up gives up the whole
    else
        EndBatch(false);
    --batchDepth;
    storeMutex.unlock();
}

bool SettingsBatch::Commit() {
    if (ended_) return false;
    ended_ = true;
    // Later writes of this thread are outside the batch: their own transactions, or the
    // outer batch's.
    bool ok = batchDepth > 1 ? !batchFailed : EndBatch(true);
    --batchDepth;
    storeMutex.unlock();
    return ok;
}
