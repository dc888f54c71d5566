#include "tests/support/ftp_test_session.h"

TestFtpSession::TestFtpSession(const FtpTestServer& server, int mode) {
    ok_ = Open(server, mode);
}

bool TestFtpSession::Open(const FtpTestServer& server, int mode) {
    ok_ = session_.Open(server.hostAndPort().c_str(), server.user().c_str(),
                        server.password().c_str());
    if (ok_) {
        SetConnectionMode(handle(), mode);
        record()->usePeerAddress = mode == kFtpPassive;
    }
    return ok_;
}

std::string TestFtpSession::Reply() const {
    return session_.valid() ? session_.LastReply() : "(null)";
}
