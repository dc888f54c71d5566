#pragma once
// Driving modal dialog pages from a test: a handler runs on the next page that opens, from
// the page's own event loop.
#include <functional>

#include "app/dialogs/dialog_page.h"

// Queues handler for the next dialog page that becomes the active modal widget. Handlers run
// in the order queued, each on a page of its own.
void OnNextDialog(std::function<void(DialogPage*)> handler);
// Handlers still waiting (a test checks it is 0 at its end).
int PendingDialogHandlers();
// Drops handlers left over from a failed test.
void ClearDialogHandlers();

// Sets the form: the touch (PocketPC) form or the keypad form of every dialog.
void UsePocketPC(bool pocket);
