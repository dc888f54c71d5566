#pragma once
// Sizes, modes and time-outs of the FTP client, for its callers and its inside alike.
#include <cstdint>

constexpr int kFtpLineBufferSize = 1024;
// Longest command text (without CR LF) that SendCommand sends: room for a path of the system's
// longest (4096 bytes) with its verb, or a user name or password of any sensible length.
constexpr int kFtpMaxCommandText = 8192;
// Room for the last reply line, which may echo a command's argument ("331 Password required for
// USER", "257 '/path' created") in full.
constexpr int kFtpResponseSize = kFtpMaxCommandText + 512;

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
