#pragma once
// The FTP control connection: the connection record, connecting and greeting, the line and reply
// readers, sending a command, login, quit and the last reply text (RFC 959 over TCP/IPv4).
//
// A caller owns a slot (one FtpConnection pointer); CreateFtpConnection fills it and answers the
// slot's address, the connection handle, which every other operation takes first. One thread at a
// time per handle: the client takes no locks.
//
// Results, never exceptions: 1 success, 0 failure (-1 for ReadBufferedLine). The reason is left in
// the control record's `response`, which GetLastReply answers.
#include <cstdint>

constexpr int kFtpLineBufferSize = 1024;
constexpr int kFtpResponseSize = 256;
// Longest command text (without CR LF) that SendCommand sends.
constexpr int kFtpMaxCommandText = 255;

// direction
constexpr int kFtpControl = 0;
constexpr int kFtpDataRead = 1;
constexpr int kFtpDataWrite = 2;

// connectionMode
constexpr int kFtpPassive = 1;  // data connections by PASV
constexpr int kFtpActive = 2;   // data connections by PORT

constexpr int kFtpDefaultAcceptWaitMilliseconds = 30000;

struct FtpConnection {
    char* writePos = nullptr;  // where the next received bytes go
    char* readPos = nullptr;   // first received byte not yet handed out
    int socketHandle = 0;      // 0: none
    int bytesAvailable = 0;    // received bytes between readPos and writePos
    int spaceLeft = 0;         // free bytes after writePos
    // Receive buffer of a control connection; staging buffer of an ASCII data connection; null on
    // an image-mode data connection. kFtpLineBufferSize bytes.
    char* lineBuffer = nullptr;
    int direction = kFtpControl;
    // On a data connection: the control record whose final reply ends the transfer.
    FtpConnection* controlConnection = nullptr;
    int connectionMode = kFtpPassive;
    int bytesTransferred = 0;  // bytes moved on a data connection
    // Last reply line read on this control connection (with its line end, CR LF turned into LF),
    // or the text of the last local failure. Always terminated.
    char response[kFtpResponseSize] = {};
    int32_t restartOffset = 0;  // REST offset for the next transfer; 0: none
    // Take a passive transfer's data address from the control connection's peer instead of the
    // address the PASV reply names.
    uint8_t usePeerAddress = 0;

    // Host additions.
    bool peerClosed = false;  // an earlier receive met the end of the stream
    // ASCII writer: the last byte of the previous write was CR, so an LF that starts the next
    // write already has its CR.
    bool lastByteWasCR = false;
    // How long an active-mode open waits for the server to connect (tests shorten it).
    int acceptWaitMilliseconds = kFtpDefaultAcceptWaitMilliseconds;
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

// address: "host" or "host:port" (dotted IPv4 or a name resolved for IPv4); port 21 by default.
// 1 when connected and greeted with 2xx, 0 on failure with the reason in `response`.
int ConnectToServer(FtpHandle handle, const char* address);
// USER, then PASS when USER asks for it (3xx). 1 logged in, 0 failed. Names and passwords longer
// than 57 bytes fail without traffic.
int LoginToServer(FtpHandle handle, const char* user, const char* password);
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
