#pragma once
// The FTP options dialog (the Remote source's "Settings") on the screen.
#include "browser/find_data.h"

class FileSource;

// Runs the options page over the fields of remote (the Remote source): 1 Done (fields
// written), 2 Cancel, 0 closed. Without a soft-key bar it shows "Unable to create Keybar." and
// answers -10. AppDialogs::EditFtpOptions runs it.
int RunFtpOptionsDialog(FileSource& remote, DialogRequest* request);
