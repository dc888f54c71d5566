#pragma once
// The FTP control connection: the connection record, connecting and greeting, the line and reply
// readers, sending a command, login, quit and the last reply text (RFC 959 over TCP, IPv4 and
// IPv6).
//
// A caller owns a slot (one FtpConnection pointer); CreateFtpConnection fills it and answers the
// slot's address, the connection handle, which every other operation takes first. One thread at a
// time per handle; only AbortFtpConnection and AbortAllFtpConnections may come from any thread.
//
// Results, never exceptions: 1 success, 0 failure (-1 for ReadBufferedLine). The reason is left in
// the control record's `response`, which GetLastReply answers.
//
// Every network wait is bounded by the control record's timeoutMilliseconds: connecting, each
// whole reply, each data block (no byte moved for that long) and the active-mode accept. A wait
// that runs out fails with "The server did not answer for N seconds." (or the data form of it)
// and closes the control socket, so that a late reply can never be read as the answer to a later
// command. AbortFtpConnection lets another thread end every wait at once.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "ftp/feat_reply.h"

constexpr int kFtpLineBufferSize = 1024;
// A reply line as the client keeps it: servers quote the path in many replies (257, 250, 550),
// so it has room for a path as long as the host allows.
constexpr int kFtpResponseSize = 4096 + 256;
// Longest command text (without CR LF) that SendCommand sends: a verb and a path as long as
// the host allows (PATH_MAX bytes).
constexpr int kFtpMaxCommandText = 4096 + 16;

// direction
constexpr int kFtpControl = 0;
constexpr int kFtpDataRead = 1;
constexpr int kFtpDataWrite = 2;

// connectionMode
constexpr int kFtpPassive = 1;  // data connections by EPSV, else PASV
constexpr int kFtpActive = 2;   // data connections by EPRT, else PORT

// Time-out of a new record: how long any network wait may go without progress.
constexpr int kFtpDefaultTimeoutMilliseconds = 30000;

// Called after each block of a file transfer with the bytes moved so far and the expected total
// (-1 when unknown). Runs on the transferring thread; it must be quick.
using FtpProgressHook = void (*)(void* context, int64_t bytesSoFar, int64_t expectedTotal);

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

struct FtpConnection {
    char* writePos = nullptr;  // where the next received bytes go
    char* readPos = nullptr;   // first received byte not yet handed out
    int socketHandle = 0;      // 0: none
    int bytesAvailable = 0;    // received bytes between readPos and writePos
    int spaceLeft = 0;         // free bytes after writePos
    // Receive buffer of a control connection; staging buffer of an ASCII data connection; null on
    // an image-mode data connection. lineBufferSize bytes.
    char* lineBuffer = nullptr;
    int direction = kFtpControl;
    // On a data connection: the control record whose final reply ends the transfer.
    FtpConnection* controlConnection = nullptr;
    int connectionMode = kFtpPassive;
    int64_t bytesTransferred = 0;  // bytes moved on a data connection
    // Last reply line read on this control connection (with its line end, CR LF turned into LF),
    // or the text of the last local failure. Always terminated.
    char response[kFtpResponseSize] = {};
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
    FtpConnection* owner = nullptr;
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
    std::unique_ptr<FtpTls, FtpTlsDeleter> tls;
};

using FtpHandle = FtpConnection**;

// Fills *slot with a new control record (with its line buffer) and answers slot; on memory
// failure writes "FTP:: Memory Error", leaves *slot null and answers null.
FtpHandle CreateFtpConnection(FtpConnection** slot);
// Releases the record and its buffers and sets the slot to null. Does not touch the socket: quit
// first. A null handle or empty slot is ignored.
void FreeFtpConnection(FtpHandle handle);
// mode kFtpPassive or kFtpActive.
void SetConnectionMode(FtpHandle handle, int mode);

// address: "host" or "host:port", where host is a dotted IPv4 address, a name, or an IPv6
// address in brackets ("[::1]", "[::1]:2121"; a bare IPv6 address without port is taken too);
// port 21 by default. A name's IPv6 and IPv4 addresses are tried in turn, all within the
// time-out. 1 when connected and greeted with 2xx, 0 on failure with the reason in `response`.
[[nodiscard]] int ConnectToServer(FtpHandle handle, const char* address);
// USER, then PASS when USER asks for it (3xx). 1 logged in, 0 failed. Names and passwords longer
// than 57 bytes fail without traffic.
[[nodiscard]] int LoginToServer(FtpHandle handle, const char* user, const char* password);
// immediate != 0: sends QUIT without waiting for the reply and answers 1. Otherwise waits for a
// 2xx reply. The socket is closed in both cases. Without a socket: "error: no anwser from
// server\n" and 0.
int QuitServer(FtpHandle handle, int immediate);

// Sends text followed by CR LF on record (a control record) and reads the reply. 1 when the reply
// begins with the expected digit ('1' to '5'). Text containing CR, LF or longer than 255 bytes is
// refused before any traffic.
int SendCommand(FtpHandle handle, const char* text, char expected, FtpConnection* record);
// Reads one reply (all lines of a multi-line reply) into record's `response`; 1 when it begins
// with the expected digit.
int ReadReply(FtpHandle handle, char expected, FtpConnection* record);
// Reads one line (up to and including LF, CR LF delivered as LF) from a control record or an
// ASCII reading data record into out, always terminated. Answers the bytes placed, 0 when size is
// 0, -1 on failure or at the end of the stream with nothing read.
int ReadBufferedLine(FtpHandle handle, char* out, int size, FtpConnection* record);

// The handle's `response`, or null when the handle holds no record or a data record.
const char* GetLastReply(FtpHandle handle);

// Thread-safe cancel, for another thread than the owner: every wait of the handle's control
// connection and of its open data connection (connect, send, receive, accept) ends at once, and
// every later call on it fails, with "The operation was cancelled." in `response`. The owner
// then quits and frees the record as after any failure; a later ConnectToServer on the record
// starts a new, uncancelled conversation (an abort that comes while the owner is between calls
// still fails its next call; one that comes before ConnectToServer begins is forgotten by it).
// Nothing is closed here (the owner may still be using
// the sockets): they are shut down.
//
// The caller must keep the slot (the FtpConnection pointer the handle points to) alive for the
// call; the record itself may be freed concurrently (FreeFtpConnection and this call are
// serialised, and a freed or empty slot is ignored).
void AbortFtpConnection(FtpHandle handle);
// AbortFtpConnection for every record of the process, and every later ConnectToServer fails at
// once: for leaving the program while transfers or listings are under way.
void AbortAllFtpConnections();
// Sets the handle's time-out in milliseconds (0 or less: the default of 30 s).
void SetFtpTimeout(FtpHandle handle, int milliseconds);
