#pragma once
// The owning form of a control connection: it makes the record, and when it goes it ends the
// conversation (QUIT without waiting, the socket closed) and frees the record, on every path.
// The slot lives on the heap, so a session may move while its handle stays the same, which is
// what AbortFtpConnection from another thread needs.
#include <memory>
#include <string>

#include "ftp/ftp_connection.h"
#include "ftp/ftp_tls.h"

class FtpSession {
public:
    // Makes the record; valid() is false when memory ran out.
    FtpSession();
    ~FtpSession();
    FtpSession(FtpSession&&) noexcept;
    FtpSession& operator=(FtpSession&&) noexcept;
    FtpSession(const FtpSession&) = delete;
    FtpSession& operator=(const FtpSession&) = delete;

    [[nodiscard]] bool valid() const { return record() != nullptr; }
    // For every call of the FTP client; null when the session holds no record.
    [[nodiscard]] FtpHandle handle() const { return valid() ? slot_.get() : nullptr; }
    [[nodiscard]] FtpChannel* record() const { return slot_ ? *slot_ : nullptr; }
    // The control connection is open (it may still have been broken by the server).
    [[nodiscard]] bool connected() const;
    // The control connection is open and in TLS.
    [[nodiscard]] bool encrypted() const { return valid() && IsFtpEncrypted(handle()); }
    // GetLastReply's text; empty without a record.
    [[nodiscard]] std::string LastReply() const;

    // ConnectToServer, then LoginToServer: true when logged in, else the reason is in LastReply
    // (a refused login leaves the connection open for another try).
    [[nodiscard]] bool Open(const char* address, const char* user, const char* password);
    // QUIT without waiting and close the socket; the record stays for a later Open.
    void Close();

private:
    void Release();
    std::unique_ptr<FtpChannel*> slot_;
};
