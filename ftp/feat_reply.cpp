/*
 * Turns the text of a FEAT reply into a list of features and looks one up by name. The parser
 * walks from one LF to the next and stores each name in upper case; the lookup ignores case on
 * both sides and returns the first match.
 */
#include "ftp/feat_reply.h"

#include <cctype>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

std::vector<FtpFeature> ParseFeatReply(std::string_view reply) {
    std::vector<FtpFeature> features;
    if (reply.substr(0, 4) != "211-") return features;
    size_t start = reply.find('\n');
    while (start != std::string_view::npos && start + 1 < reply.size()) {
        const size_t end = reply.find('\n', start + 1);
        std::string_view line = reply.substr(
            start + 1, end == std::string_view::npos ? std::string_view::npos : end - start - 1);
        // Moved on before the checks below, so that a skipped line still advances the loop; after
        // an unterminated last line it is npos and the loop ends.
        start = end;
        // The closing line; a line that begins with the code and a hyphen is no feature either.
        if (line.substr(0, 4) == "211 ") break;
        if (line.substr(0, 4) == "211-") continue;
        line = Trim(line);
        if (line.empty()) continue;
        // " REST STREAM" arrives here as "REST STREAM": blank stops at 4, giving the name "REST"
        // and the parameters "STREAM".
        size_t blank = 0;
        while (blank < line.size() && !IsBlank(line[blank])) ++blank;
        FtpFeature f;
        for (char c : line.substr(0, blank))
            f.name.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        if (blank < line.size()) f.parameters = std::string(Trim(line.substr(blank)));
        features.push_back(std::move(f));
    }
    return features;
}

// The result points into features, so it holds only until that vector changes or goes away.
const FtpFeature* FindFeature(const std::vector<FtpFeature>& features, std::string_view name) {
    for (const FtpFeature& f : features)
        if (EqualNoCase(f.name, name)) return &f;
    return nullptr;
}
