// The owning control connection.
#include "ftp/ftp_session.h"

#include <new>

// Ties a control connection's record to a heap slot: the constructor has the slot filled, and both
// destruction and move assignment go through Release, which quits, frees the record and then drops
// the slot.
FtpSession::FtpSession() : slot_(new (std::nothrow) FtpChannel*(nullptr)) {
    if (slot_) (void)CreateFtpConnection(slot_.get());
}

FtpSession::~FtpSession() {
    Release();
}

FtpSession::FtpSession(FtpSession&& other) noexcept : slot_(std::move(other.slot_)) {}

FtpSession& FtpSession::operator=(FtpSession&& other) noexcept {
    if (this != &other) {
        // The slot's own deleter would free only the pointer, leaking the old record and skipping
        // its QUIT.
        Release();
        slot_ = std::move(other.slot_);
    }
    return *this;
}

bool FtpSession::connected() const {
    const FtpChannel* r = record();
    return r && r->socketHandle > 0;
}

std::string FtpSession::LastReply() const {
    const char* text = valid() ? GetLastReply(handle()) : nullptr;
    return text ? text : "";
}

bool FtpSession::Open(const char* address, const char* user, const char* password) {
    return valid() && ConnectToServer(handle(), address) && LoginToServer(handle(), user, password);
}

void FtpSession::Close() {
    if (connected()) (void)QuitServer(handle(), 1);
}

void FtpSession::Release() {
    // A moved-from session has no slot, so destroying it does nothing.
    if (!slot_) return;
    Close();
    FreeFtpConnection(slot_.get());
    slot_.reset();
}
