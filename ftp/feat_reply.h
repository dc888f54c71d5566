#pragma once
// The features a server names in its reply to FEAT (RFC 2389): one per line between the
// "211-" opening and the "211 " closing line, each line led by a blank. Pure text work; reading
// the reply is the caller's.
#include <string>
#include <string_view>
#include <vector>

struct FtpFeature {
    std::string name;        // upper case ("MLST", "REST")
    std::string parameters;  // the rest of the line as sent, blanks at its ends removed
};

// The features of a whole reply text (lines ending in LF or CR LF). A reply other than 211, or a
// one-line 211, names none.
std::vector<FtpFeature> ParseFeatReply(std::string_view reply);
// The feature named name (any case), or null.
const FtpFeature* FindFeature(const std::vector<FtpFeature>& features, std::string_view name);
