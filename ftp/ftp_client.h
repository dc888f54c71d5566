#pragma once
// The whole FTP protocol client.
#include "ftp/ftp_commands.h"     // IWYU pragma: export
#include "ftp/ftp_connection.h"   // IWYU pragma: export
#include "ftp/ftp_data.h"         // IWYU pragma: export
#include "ftp/ftp_features.h"     // IWYU pragma: export
#include "ftp/ftp_listing.h"      // IWYU pragma: export
#include "ftp/ftp_server_copy.h"  // IWYU pragma: export
#include "ftp/ftp_tls.h"          // IWYU pragma: export
#include "ftp/ftp_transfer.h"     // IWYU pragma: export
