// Logging in on a control channel, and leaving.
#include "ftp/ftp_login.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "ftp/ftp_internal.h"
#include "ftp/tls_channel.h"

using namespace ftp_detail;

int ftp_detail::LoginChannel(FtpChannel* r, const char* user, const char* password) {
    if (!user) user = "";
    if (!password) password = "";
    // Both are checked before USER: a login must not stop half-way for a password that could
    // never be sent.
    if (RefuseLineBreak(r, user) || RefuseLineBreak(r, password) ||
        RefuseTooLong(r, std::strlen(user) + 5) || RefuseTooLong(r, std::strlen(password) + 5))
        return 0;

    std::string line = std::string("USER ") + user;
    bool replied = false;
    bool loggedIn = false;
    if (SendCommandNoting(r, line.c_str(), '3', &replied)) {
        line = std::string("PASS ") + password;
        loggedIn = SendCommandNoting(r, line.c_str(), '2', &replied) == 1;
        std::fill(line.begin(), line.end(), '\0');
    } else {
        // 2xx to USER: logged in without a password. Only a reply actually read counts: after a
        // failed send the text is still the greeting, which begins with 2 as well.
        loggedIn = replied && r->response[0] == '2';
    }
    if (!loggedIn) return 0;
    if (!HasTls(r)) return 1;
    // The login's reply is what the caller shows; PBSZ and PROT only speak when they fail.
    const std::string welcome = r->response;
    if (!ProtectDataConnections(r)) return 0;
    SetResponse(r, "%s", welcome.c_str());
    return 1;
}

int ftp_detail::QuitChannel(FtpChannel* r, bool immediate) {
    if (!r || r->direction != kFtpControl) return 0;
    if (!r->socketFd.valid()) {
        SetResponse(r, "error: no anwser from server\n");
        return 0;
    }
    int result = 1;
    if (immediate) {
        // The connection is broken or being discarded: never wait for it.
        static const char kQuit[] = "QUIT\r\n";
        short waitFor = 0;
        (void)ChannelSend(r, kQuit, sizeof kQuit - 1, &waitFor);
    } else {
        bool replied = false;
        result = SendCommandNoting(r, "QUIT", '2', &replied);
    }
    EndTls(r);
    CloseControlSocket(r);
    return result;
}
