#pragma once
// Asking a logged-in server for its features (FEAT, RFC 2389) and switching on what the
// client uses of them.
#include <vector>

#include "ftp/feat_reply.h"
#include "ftp/ftp_connection.h"

// Sends FEAT and fills *features from the answer (empty when the server has no FEAT). When the
// features name UTF8, "OPTS UTF8 ON" follows (its answer is not needed: names go as the bytes
// they are either way). Sets the record's machineListing from MLST. 1 when the server
// answered FEAT (with 2xx or a refusal), 0 when the connection failed.
int QueryServerFeatures(FtpHandle handle, std::vector<FtpFeature>* features);
