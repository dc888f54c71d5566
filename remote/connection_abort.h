#pragma once
// Stopping network work from another thread. A connection in use registers itself for as long
// as its owner may block on it; the window thread can then cancel one operation (Back while it
// is busy), a view change can stop a listing, and Exit can stop everything, each by aborting
// the sockets so that the blocked call returns at once.
#include <memory>

#include "ftp/ftp_abort_registry.h"
#include "ftp/ftp_connection.h"
#include "platform/cancel_token.h"

struct Place;

// Cancels token's operation: every connection its thread uses is aborted, and so is every one
// it registers later.
void Cancel(CancelToken& token);

// Registers a connection for the life of the object. A place's browsing connection is
// registered through its place (its connection may be replaced while registered), which must
// stay alive until the object goes, as must a connection of one's own registered by itself. The
// calling thread's operation (CurrentCancelToken) is the one the connection belongs to.
class AbortableUse {
public:
    explicit AbortableUse(Place& place);
    explicit AbortableUse(FtpConnection& connection);
    ~AbortableUse();
    AbortableUse(const AbortableUse&) = delete;
    AbortableUse& operator=(const AbortableUse&) = delete;

private:
    void Register();
    Place* place_ = nullptr;
    FtpConnection* connection_ = nullptr;
};

// The registry every connection of the Remote source is made with: program end aborts all of
// them, in use or not.
FtpAbortRegistry& RemoteConnectionRegistry();

// Program end: aborts every connection in use, and every one registered or connecting from now
// on.
void AbortAllConnections();
// True from AbortAllConnections until AllowConnections: waits that no socket ends look at it.
bool ConnectionsAborted();
// Cancelled by AbortAllConnections, for such a wait to watch with a CancelWake.
std::shared_ptr<CancelToken> ConnectionsClosingToken();
// Back to normal after AbortAllConnections (tests).
void AllowConnections();

// Aborts a place's browsing connection; the caller holds no lock. Used by the registry and
// when a place is edited or deleted while an operation blocks on it.
void AbortPlaceConnection(Place& place);
