#pragma once
// The browser's file commands, by command number. The main window routes every command it
// does not handle itself here.
#include <atomic>
#include <cstdint>

#include "resources/command_ids.h"

class BrowserDialogs;
class FileSource;

// The focused row's list index, as the list view reports it (-1 for none). The app sets the
// provider at start.
void SetFocusedRowProvider(int (*provider)());
int FocusedRow();

// Runs a browser command on currentSource, asking the screen through dialogs; answers false
// when the browser does not handle it.
bool RunBrowserCommand(int command, BrowserDialogs& dialogs);

// Rename in place. The list view edits the row's label; the core decides what the edit holds
// and what its end does.
//
// BeginRenameEdit: at the start of a label edit of the row at listIndex of source (the one the
// browser shows). Answers 0 to refuse the edit (the ".." row, a placeholder row, a row without a
// path, the Queue view, or a path longer than capacity - 1 units). Else writes the row's full path
// into editText (capacity units with the terminator), the name part without its extension as
// the selection [*selectionStart, *selectionEnd) in UTF-16 units, sets `renaming` and answers 1.
int BeginRenameEdit(FileSource* source, int listIndex, char16_t* editText, int capacity,
                    int* selectionStart, int* selectionEnd);
// EndRenameEdit: at the end of the edit, with the final text (null or empty after Discard:
// nothing happens). Clears `renaming`. A text beginning with "\" or "/" is the new full path,
// any other text is taken within the current folder. The entry is moved there through
// source (never onto an existing entry); on success the new path is selected in the
// listing that follows, on failure the source's error box says "Rename Error".
void EndRenameEdit(FileSource* source, int listIndex, const char16_t* finalText);
// Set from BeginRenameEdit to EndRenameEdit: Exit is ignored and the re-layout is skipped.
extern std::atomic<bool> renaming;
