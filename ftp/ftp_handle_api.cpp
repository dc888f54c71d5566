// The handle form of the control connection: a record in a caller's slot, and the calls on it.
#include <mutex>
#include <new>
#include <unordered_set>

#include "ftp/ftp_connection.h"
#include "ftp/ftp_internal.h"
#include "platform/diagnostics.h"

using namespace ftp_detail;

namespace {

// Every live control record, so that an abort from another thread only ever touches a record
// that exists. Creating and freeing take the same lock as aborting.
std::mutex registryLock;
std::unordered_set<FtpChannel*>& Registry() {
    // Allocated once and not destroyed, so that a call made while statics are torn down at exit
    // still finds a live set.
    static auto* records = new std::unordered_set<FtpChannel*>;
    return *records;
}
// Stays set once AbortAllFtpConnections has run; ConnectToServer hands it to each later connect.
std::atomic<bool> allAborted{false};

}  // namespace

// The handle is the address of the caller's slot, which must outlive it. A record still in the
// slot has to be freed first, since the slot is overwritten.
FtpHandle CreateFtpConnection(FtpChannel** slot) {
    if (!slot) return nullptr;
    {
        std::lock_guard<std::mutex> hold(registryLock);
        *slot = nullptr;
    }
    auto* record = new (std::nothrow) FtpChannel{};
    char* buffer = record ? new (std::nothrow) char[kFtpLineBufferSize] : nullptr;
    if (!record || !buffer) {
        DebugOutput(u"FTP:: Memory Error");
        delete record;
        return nullptr;
    }
    record->lineBuffer = buffer;
    std::lock_guard<std::mutex> hold(registryLock);
    Registry().insert(record);
    *slot = record;
    return slot;
}

void FreeFtpConnection(FtpHandle handle) {
    if (!handle) return;
    FtpChannel* record = nullptr;
    {
        // Unlisting the record and clearing the slot under one lock means an abort has either
        // finished with the record or no longer finds it, so the deletes below need no lock. A
        // second call finds null and returns.
        std::lock_guard<std::mutex> hold(registryLock);
        record = *handle;
        if (!record) return;
        Registry().erase(record);
        *handle = nullptr;
    }
    delete[] record->lineBuffer;
    delete record;
}

void AbortFtpConnection(FtpHandle handle) {
    if (!handle) return;
    std::lock_guard<std::mutex> hold(registryLock);
    FtpChannel* record = *handle;
    // The slot alone is not trusted: the record is touched only while the registry still lists it.
    if (record && Registry().count(record)) AbortChannel(record);
}

void AbortAllFtpConnections() {
    // Set before the walk, so that a record created after it still meets the flag when it
    // connects.
    allAborted = true;
    std::lock_guard<std::mutex> hold(registryLock);
    for (FtpChannel* record : Registry()) AbortChannel(record);
}

void SetFtpTimeout(FtpHandle handle, int milliseconds) {
    FtpChannel* record = RecordOf(handle);
    if (record)
        record->timeoutMilliseconds =
            milliseconds > 0 ? milliseconds : kFtpDefaultTimeoutMilliseconds;
}

// Values other than the two modes are ignored and the current mode stays.
void SetConnectionMode(FtpHandle handle, int mode) {
    FtpChannel* record = RecordOf(handle);
    if (record && (mode == kFtpPassive || mode == kFtpActive)) record->connectionMode = mode;
}

int ConnectToServer(FtpHandle handle, const char* address) {
    return ConnectChannel(RecordOf(handle), address, allAborted.load());
}

int LoginToServer(FtpHandle handle, const char* user, const char* password) {
    return LoginChannel(RecordOf(handle), user, password);
}

int QuitServer(FtpHandle handle, int immediate) {
    return QuitChannel(RecordOf(handle), immediate != 0);
}

const char* GetLastReply(FtpHandle handle) {
    FtpChannel* r = RecordOf(handle);
    return r && r->direction == kFtpControl ? r->response : nullptr;
}
