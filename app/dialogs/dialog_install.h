#pragma once
// Hooks the help page and the date form into the running program, and the entry points of the
// commands that open dialogs. Window thread only; each dialog is owned by the active window.
struct RowRecord;

// Sets the help opener and the locale's date form. Call once after the QApplication exists
// and before the main window is made.
void InstallDialogs();

// "Properties" (kCmdProperties): the properties page of row (its path first) over the current
// source. Answers 1 when it ended with Done, else 0 (also for a null row).
int ShowPropertiesForRow(const RowRecord* row);
// "Settings" (kCmdSettings): the current source's options dialog; answers 1 when the options were
// accepted and saved (the caller then refreshes).
int ShowSettings();
// "About" (kCmdAbout).
void ShowAboutBox();
// The help page at a topic's anchor (kCmdHelp and the Help key: kHelpTopicMain).
void ShowHelpTopic(int topic);
