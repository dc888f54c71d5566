/*
 * Opens a client connection to a test server with that server's own address and login, and turns
 * client results into the small numbers that checks compare. Open and Copy pass their results
 * through Note, so Reply() can explain a failure.
 */
#include "tests/support/ftp_test_session.h"

#include "ftp/ftp_internal.h"

TestFtpSession::TestFtpSession(const FtpTestServer& server, int mode) {
    ok_ = Open(server, mode);
}

bool TestFtpSession::Open(const FtpTestServer& server, int mode) {
    ok_ = Note(connection_.Open(server.hostAndPort(), server.user(), server.password())) == 1;
    if (ok_) {
        connection_.SetMode(mode);
        connection_.SetUsePeerAddress(mode == kFtpPassive);
    }
    return ok_;
}

int TestFtpSession::Note(const FtpResult& result) {
    last_ = result;
    return result ? 1 : 0;
}

int TestFtpSession::Copy(TestFtpSession& target, const std::string& sourcePath,
                         const std::string& targetPath, char transferMode, bool sourceListens) {
    bool setUp = false;
    const int done = Note(connection_.CopyFileTo(target.connection_, sourcePath, targetPath,
                                                 transferMode, sourceListens, &setUp));
    // A failure with setUp still false gives -1, a later one gives 0. The result is noted in this
    // session, not in target.
    return setUp ? done : -1;
}

int TestFtpSession::ReadLine(char* out, int size) {
    bool overlong = false;
    return ftp_detail::ReadLine(connection_.channel(), out, size, &overlong);
}
