#include "remote/connection_abort.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "remote/place_record.h"

namespace {

struct Entry {
    const AbortableUse* use;
    std::shared_ptr<CancelToken> token;  // the operation it belongs to, if any
    Place* place;                        // kept alive by the AbortableUse
    FtpConnection* connection;
};

std::mutex registryMutex;
std::vector<Entry> registry;  // guarded by registryMutex
bool closing = false;         // guarded by registryMutex
// Cancelled with closing, for the waits that no socket ends; a new one when connections are
// allowed again (guarded by registryMutex).
std::shared_ptr<CancelToken> closingToken = std::make_shared<CancelToken>();

// Under registryMutex: the entry's use ends only after taking it, so its connection lives.
void AbortEntry(const Entry& entry) {
    if (entry.place)
        AbortPlaceConnection(*entry.place);
    else if (entry.connection)
        entry.connection->Abort();
}

}  // namespace

void AbortPlaceConnection(Place& place) {
    std::lock_guard<std::mutex> hold(place.abortLock);
    if (place.browsingConnection) place.browsingConnection->Abort();
}

void Cancel(CancelToken& token) {
    // The token's waits wake first, without the registry held: their wakes take locks of
    // their own.
    token.Cancel();
    std::lock_guard<std::mutex> hold(registryMutex);
    for (const Entry& entry : registry)
        if (entry.token.get() == &token) AbortEntry(entry);
}

AbortableUse::AbortableUse(Place& place) : place_(&place) {
    Register();
}

AbortableUse::AbortableUse(FtpConnection& connection) : connection_(&connection) {
    Register();
}

void AbortableUse::Register() {
    std::lock_guard<std::mutex> hold(registryMutex);
    Entry entry{this, CurrentCancelToken(), place_, connection_};
    registry.push_back(entry);
    // Asked to stop before it started: it never gets to wait.
    if (closing || (entry.token && entry.token->cancelled.load())) AbortEntry(entry);
}

AbortableUse::~AbortableUse() {
    std::lock_guard<std::mutex> hold(registryMutex);
    registry.erase(std::remove_if(registry.begin(), registry.end(),
                                  [this](const Entry& e) { return e.use == this; }),
                   registry.end());
}

FtpAbortRegistry& RemoteConnectionRegistry() {
    // Never destroyed: a worker that a test left running may still close a connection while
    // the process's statics are being torn down.
    static FtpAbortRegistry* connections = new FtpAbortRegistry;
    return *connections;
}

void AbortAllConnections() {
    RemoteConnectionRegistry().AbortAll();
    std::shared_ptr<CancelToken> token;
    {
        std::lock_guard<std::mutex> hold(registryMutex);
        closing = true;
        for (const Entry& entry : registry) AbortEntry(entry);
        token = closingToken;
    }
    token->Cancel();
}

std::shared_ptr<CancelToken> ConnectionsClosingToken() {
    std::lock_guard<std::mutex> hold(registryMutex);
    return closingToken;
}

bool ConnectionsAborted() {
    std::lock_guard<std::mutex> hold(registryMutex);
    return closing;
}

void AllowConnections() {
    RemoteConnectionRegistry().Reopen();
    std::lock_guard<std::mutex> hold(registryMutex);
    closing = false;
    if (closingToken->cancelled.load()) closingToken = std::make_shared<CancelToken>();
}
