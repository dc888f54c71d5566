#include "app/dialogs/ftp_options_dialog.h"

#include "app/dialogs/options_page.h"
#include "browser/file_source.h"
#include "platform/ui_services.h"

int RunFtpOptionsDialog(DialogRequest*) {
    int result = RunOptionsPage(remoteSource, true);
    if (result == kNoKeyBar)
        Ui().messageBox(u"Unable to create Keybar.", u"Ftp Options", kBoxIconError);
    return result;
}
