#pragma once
// Inside the FTP client: the state of one control or data channel (not for callers outside ftp/,
// who hold an FtpConnection). One thread at a time uses a channel; its cancel state is the only
// part another thread touches.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ftp/feat_reply.h"
#include "ftp/ftp_limits.h"
#include "platform/unique_fd.h"

class FtpAbortRegistry;

// Cross-thread cancel state of a control record and its open data connection. The sockets are
// mirrored here while they are open, under `lock`, so that an abort from another thread can shut
// them down (never close them: the owner may still be using the descriptor).
struct FtpCancelState {
    std::mutex lock;
    int controlSocket = -1;
    int dataSocket = -1;
    std::atomic<bool> cancelled{false};
};

// A record's TLS state (ftp/tls_channel.h): on a control record the options, the context, the
// session and the outcome; on a data record its session. Freed with the record.
struct FtpTls;
struct FtpTlsDeleter {
    void operator()(FtpTls* tls) const;
};
using FtpTlsPtr = std::unique_ptr<FtpTls, FtpTlsDeleter>;

struct FtpChannel {
    char* writePos = nullptr;  // where the next received bytes go
    char* readPos = nullptr;   // first received byte not yet handed out
    UniqueFd socketFd;         // never descriptor 0 (see OffZero)
    int bytesAvailable = 0;    // received bytes between readPos and writePos
    int spaceLeft = 0;         // free bytes after writePos
    // Receive buffer of a control connection; staging buffer of an ASCII data connection; null on
    // an image-mode data connection. lineBufferSize bytes.
    char* lineBuffer = nullptr;
    // Data record: owns the staging buffer lineBuffer points into (the control record's buffer
    // belongs to its connection).
    std::vector<char> lineStorage;
    int direction = kFtpControl;
    // On a data connection: the control record whose final reply ends the transfer.
    FtpChannel* controlConnection = nullptr;
    int connectionMode = kFtpPassive;
    int64_t bytesTransferred = 0;  // bytes moved on a data connection
    // Last reply line read on this control connection (with its line end, CR LF turned into LF),
    // or the text of the last local failure; at most kFtpResponseSize - 1 bytes.
    std::string response;
    int64_t restartOffset = 0;  // REST offset for the next transfer; 0: none
    // Take a passive transfer's data address from the control connection's peer instead of the
    // address the PASV reply names.
    uint8_t usePeerAddress = 0;

    // Host additions.
    bool peerClosed = false;  // an earlier receive met the end of the stream
    // ASCII writer: the last byte of the previous write was CR, so an LF that starts the next
    // write already has its CR.
    bool lastByteWasCR = false;
    int lineBufferSize = kFtpLineBufferSize;

    // Control record: the longest wait without progress on this connection and its data
    // connections, in milliseconds (0 or less: the default).
    int timeoutMilliseconds = kFtpDefaultTimeoutMilliseconds;
    // Control record: the size the caller expects the next download to have (from a listing), -1
    // when it does not know. The server's SIZE answer, or else the "(N bytes)" of its 150 reply,
    // is taken when this is -1. Reset to -1 by every download.
    int64_t expectedSize = -1;
    // Control record: called after each block of a transfer (see FtpProgressHook); null: none.
    FtpProgressHook progressHook = nullptr;
    void* progressContext = nullptr;
    // Data record: the control record whose time-out and cancel state apply (also while an
    // active-mode record still listens and controlConnection is null).
    FtpChannel* owner = nullptr;
    // Control record: the last data read or write failed by a time-out or a cancel (the final
    // reply may never come).
    bool dataStalled = false;
    // Control record: the server took the last transfer command (a 1xx reply). After a failed
    // STOR this tells a server file the upload may have changed from one it never touched.
    // Cleared when the next transfer begins to open.
    bool transferAccepted = false;
    // Control record: the transfer type the server was last told and took ('A', 'I'), 0 when
    // unknown. A TYPE the server already has is not sent again; a new connection or login
    // forgets it.
    char transferType = 0;
    // Control record: the server refused EPSV or EPRT on this connection (RFC 2428), so PASV or
    // PORT is used at once. A new connection asks again.
    bool extendedPassiveRefused = false;
    bool extendedActiveRefused = false;
    // Control record: what the last QueryServerFeatures learnt (a new connection forgets it).
    std::vector<FtpFeature> features;
    bool utf8On = false;
    // Control record only.
    FtpCancelState cancel;
    // Null until TLS options are set (control) or a protected data connection opens (data).
    FtpTlsPtr tls;
};

// A data record with one owner, from the open of its data connection to the close. Going away
// without CloseDataConnection (ftp/ftp_data.h) discards it: its TLS session and socket close
// without the transfer's final reply being read, so the control connection is then out of step.
struct DataRecordDiscarder {
    void operator()(FtpChannel* data) const;
};
using DataRecord = std::unique_ptr<FtpChannel, DataRecordDiscarder>;
