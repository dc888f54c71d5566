#pragma once
// One control connection of the client under test, logged in to a test server as the Remote
// source opens it: for the FTP client and conformance tests alike. Quits and closes on the way
// out. Note keeps the last result, so that a check can show the reply that explains it.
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
    FtpConnection& connection() { return connection_; }
    FtpConnection* operator->() { return &connection_; }
    // Keeps result for Reply(); 1 when it succeeded, else 0.
    int Note(const FtpResult& result);
    // The message of the last noted result.
    std::string Reply() const { return last_.message; }
    // A server-to-server copy to target: 1 copied, 0 failed, -1 failed while setting it up.
    int Copy(TestFtpSession& target, const std::string& sourcePath, const std::string& targetPath,
             char transferMode, bool sourceListens);
    // One line from the control connection as the reply reader takes it (see ReadLine inside
    // the client): the bytes placed, -1 at the end of the stream or on failure.
    int ReadLine(char* out, int size);

private:
    FtpConnection connection_;
    FtpResult last_;
    bool ok_ = false;
};
