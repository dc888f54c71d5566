#pragma once
// Stopping network work from another thread. A connection in use registers itself for as long
// as its owner may block on it; the window thread can then cancel one operation (Back while it
// is busy), a view change can stop a listing, and Exit can stop everything, each by aborting
// the sockets so that the blocked call returns at once.
#include <atomic>
#include <memory>
#include <thread>

#include "ftp/ftp_connection.h"

struct Place;

// One operation that the user may cancel. The thread that runs it installs it with
// CancelScope; Cancel aborts every connection that thread uses and every one it opens later.
struct CancelToken {
    std::atomic<bool> cancelled{false};
};
void Cancel(CancelToken& token);

// Installs token as the calling thread's operation while it lives.
class CancelScope {
public:
    explicit CancelScope(std::shared_ptr<CancelToken> token);
    ~CancelScope();
    CancelScope(const CancelScope&) = delete;
    CancelScope& operator=(const CancelScope&) = delete;

private:
    std::shared_ptr<CancelToken> previous_;
};
// True when the calling thread's operation was cancelled.
bool OperationCancelled();

// Registers a connection for the life of the object. A place's browsing connection is
// registered through its place (its record may be replaced while registered); a connection of
// one's own by its handle, which must stay valid until the object goes.
class AbortableUse {
public:
    explicit AbortableUse(std::shared_ptr<Place> place);
    explicit AbortableUse(FtpHandle handle);
    ~AbortableUse();
    AbortableUse(const AbortableUse&) = delete;
    AbortableUse& operator=(const AbortableUse&) = delete;

private:
    void Register();
    std::shared_ptr<Place> place_;
    FtpHandle handle_ = nullptr;
};

// Aborts the connections in use by thread (a listing that is no longer wanted).
void AbortConnectionsOf(std::thread::id thread);
// Program end: aborts every connection in use, and every one registered from now on.
void AbortAllConnections();
// Back to normal after AbortAllConnections (tests).
void AllowConnections();

// Aborts a place's browsing connection; the caller holds no lock. Used by the registry and
// when a place is edited or deleted while an operation blocks on it.
void AbortPlaceConnection(Place& place);
