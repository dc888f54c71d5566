#pragma once
// Transfer connections for copies between the device and a server. On the queue's worker the
// connection of one copy is kept for the next copy with the same login (a folder of many small
// files would otherwise pay a connect, greeting and login per file); it is checked with NOOP
// before it is used again and let go when the queue runs dry. Only the worker's own thread
// ever touches its kept connection, so no lock guards it. Elsewhere every copy has a
// connection of its own, quit when the copy ends.
#include <memory>
#include <optional>
#include <string>

#include "ftp/ftp_connection.h"
#include "remote/remote_connections.h"

class TransferConnection {
public:
    TransferConnection() = default;
    TransferConnection(const TransferConnection&) = delete;
    TransferConnection& operator=(const TransferConnection&) = delete;
    // A connection not given back with Finish counts as failed.
    ~TransferConnection();

    // A logged-in connection for login: the kept one when it still answers NOOP, else a new
    // one. False: *failure holds the reason (the server's reply, or the local one), and
    // *untrusted (when given) the server's certificate where that was not trusted.
    bool Open(const PlaceLogin& login, std::string* failure,
              std::optional<FtpCertificateInfo>* untrusted = nullptr);
    FtpConnection* connection() const { return connection_; }
    // The copy ended. A connection that worked may be kept for the next copy; after a failure
    // its state is unknown (a broken transfer may still owe a reply), so it is quit at once.
    void Finish(bool succeeded);

private:
    FtpConnection* connection_ = nullptr;  // own_, or the worker's kept connection
    std::unique_ptr<FtpConnection> own_;   // for a connection that is not kept
};

// Quits the calling thread's kept connection, if any, without waiting for the server.
void ReleaseKeptTransferConnection();
