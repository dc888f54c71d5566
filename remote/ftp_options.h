#pragma once
// The FTP options: the Remote source's view state as kept under "\Software\Tavrix\Ftp\2.0\",
// and the two texts a new place's editor uses ("Template Host", "Anonymous Password").

class FileSource;

// Slot LoadOptions: resets placeIndex, sortKey, ascending, saveFolder and largeIcons to their
// defaults, then reads every stored option into the Remote source. Missing values keep defaults.
int RemoteLoadOptions(FileSource& remote);
// Writes the options of the Remote source (after the options dialog's "Done").
void SaveFtpOptions(const FileSource& remote);

// Placeholder server name of a new place (setting "Template Host").
const char16_t* TemplateHostName();
// The password an "Anonymous" login sends (setting "Anonymous Password"): an e-mail-style text.
const char16_t* AnonymousPassword();
