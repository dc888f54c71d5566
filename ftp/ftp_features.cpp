#include "ftp/ftp_features.h"

#include <string>

#include "ftp/ftp_internal.h"

using namespace ftp_detail;

int QueryServerFeatures(FtpHandle handle, std::vector<FtpFeature>* features) {
    FtpConnection* k = RecordOf(handle);
    if (!k || !features) return 0;
    features->clear();
    std::string lines;
    k->replyLines = &lines;
    bool replied = false;
    const int ok = SendCommandNoting(k, "FEAT", '2', &replied);
    k->replyLines = nullptr;
    if (!replied) return 0;
    if (ok) *features = ParseFeatReply(lines);
    k->machineListing = FindFeature(*features, "MLST") ? 1 : 0;
    if (FindFeature(*features, "UTF8")) {
        bool answered = false;
        (void)SendCommandNoting(k, "OPTS UTF8 ON", '2', &answered);
        if (!answered) return 0;
    }
    return 1;
}
