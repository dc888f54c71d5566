#pragma once
// Hooks the dialogs into the running program, and the entry points of the commands that
// open them. Window thread only; each dialog is owned by the active window.
struct RowRecord;

// Sets deviceFilterEditorHook, deviceOptionsDialogHook, placeEditorHook,
// ftpOptionsDialogHook, the browser's propertiesHook and openFileDialogHook, the help opener
// and the locale's date form. Call once after the
// QApplication exists and before the main window is made.
void InstallDialogs();

// "Properties" (45114): the properties page of row (its path first) over the current source.
// Answers 1 when it ended with Done, else 0 (also for a null row).
int ShowPropertiesForRow(const RowRecord* row);
// "Settings" (32872): the current source's options dialog; answers 1 when the options were
// accepted and saved (the caller then refreshes).
int ShowSettings();
// "About" (40002).
void ShowAboutBox();
// The help page at a topic's anchor (45006 and the Help key: topic 102).
void ShowHelpTopic(int topic);
