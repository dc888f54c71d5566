/*
 * Runs the shared options page over the remote source, network list included, and reports a
 * missing soft-key bar.
 */
#include "app/dialogs/ftp_options_dialog.h"

#include "app/dialogs/options_page.h"
#include "platform/ui_services.h"

int RunFtpOptionsDialog(FileSource& remote, DialogRequest*) {
    int result = RunOptionsPage(&remote, true);
    if (result == kNoKeyBar)
        Ui().messageBox(u"Unable to create Keybar.", u"Ftp Options", kBoxIconError);
    return result;
}
