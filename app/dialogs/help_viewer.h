#pragma once
// Opening the help page on the screen: the desktop's web browser on the keypad platform, the
// built-in viewer on the PocketPC platform.
#include <QUrl>

class QTextBrowser;

// Installs the screen's opener for ShowHelp (shared/help.h).
void InstallHelpOpener();

// What opens an address in the web browser (QDesktopServices by default); tests replace it.
// Null puts the default back.
using HelpUrlOpener = bool (*)(const QUrl& url);
void SetHelpUrlOpener(HelpUrlOpener opener);

// The address of a page at an anchor: file://page#anchor.
QUrl HelpPageUrl(const std::string& pagePath, const std::string& anchor);

// The built-in viewer's browser while the viewer is open, else null.
QTextBrowser* OpenHelpViewer();
