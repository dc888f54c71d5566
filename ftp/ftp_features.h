#pragma once
// What a server says it can do (FEAT, RFC 2389; UTF8, RFC 2640), on a logged-in control
// connection. Its machine listings (MLSD, RFC 3659) are in ftp/ftp_listing.h.
#include <string_view>
#include <vector>

#include "ftp/feat_reply.h"
#include "ftp/ftp_connection.h"
#include "ftp/ftp_listing.h"  // IWYU pragma: export

// Sends FEAT and keeps the features the server names; where it names UTF8, sends "OPTS UTF8 ON"
// as well (names then travel as UTF-8; other bytes still pass unchanged). Call after the login.
// 1 when the exchanges went through (a server that refuses FEAT simply has no features); 0 when
// the connection failed, with the reason in `response`. The login's reply text is kept.
[[nodiscard]] int QueryServerFeatures(FtpChannel* handle);
