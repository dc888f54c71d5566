/*
 * Runs the shared options page on the Remote source, reporting kNoKeyBar in a message box before
 * passing it on.
 */
#include "remote/ftp_options_dialog.h"

#include "browser/file_source.h"
#include "platform/ui_services.h"
#include "shared/options_page_dialog.h"

int RunFtpOptionsDialog(DialogRequest*) {
    int result = RunOptionsPage(&remoteSource, true);
    if (result == kNoKeyBar)
        Ui().messageBox(u"Unable to create Keybar.", u"Ftp Options", kBoxIconError);
    return result;
}
