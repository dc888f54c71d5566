#pragma once
// One control connection of the client under test, logged in to a test server as the Remote
// source opens it: for the FTP client and conformance tests alike. Quits and frees on the way out.
#include <string>

#include "ftp/ftp_client.h"
#include "tests/support/ftp_servers.h"

class TestFtpSession {
public:
    // Not connected yet: Open does that.
    TestFtpSession() = default;
    // Connects and logs in at once; ok() tells whether it worked.
    explicit TestFtpSession(const FtpTestServer& server, int mode = kFtpPassive);

    // Connects, logs in with the server's user, and sets the data connection mode (a passive
    // transfer then takes the control connection's peer as the data address).
    bool Open(const FtpTestServer& server, int mode = kFtpPassive);
    bool ok() const { return ok_; }
    FtpHandle handle() const { return session_.handle(); }
    FtpChannel* record() const { return session_.record(); }
    // The last reply, "(null)" without a record, for failure messages.
    std::string Reply() const;

private:
    FtpSession session_;
    bool ok_ = false;
};
