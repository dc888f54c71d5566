// FEAT and UTF8 on a logged-in control connection.
#include "ftp/ftp_features.h"

#include <string>

#include "ftp/ftp_internal.h"

using namespace ftp_detail;

int QueryServerFeatures(FtpChannel* handle) {
    FtpChannel* r = handle;
    if (!r) return 0;
    r->features.clear();
    r->utf8On = false;
    // Both commands overwrite `response`, so the earlier text is put aside and restored at the
    // end. The returns of 0 skip the restoring, which leaves the failure's reason in place.
    const std::string kept = r->response;
    bool replied = false;
    std::string lines;
    if (SendCommandNoting(r, "FEAT", '2', &replied, &lines)) {
        r->features = ParseFeatReply(lines);
    } else if (!replied) {
        return 0;
    }
    // A refused FEAT left the list empty, so no OPTS is sent then.
    if (FindFeature(r->features, "UTF8")) {
        replied = false;
        if (SendCommandNoting(r, "OPTS UTF8 ON", '2', &replied))
            r->utf8On = true;
        else if (!replied)
            return 0;
    }
    r->response = kept;
    return 1;
}
