#pragma once
// Which window a new dialog page covers. The main window names itself here when it is made,
// so the dialogs need not know the window's class.
class QWidget;

// The owner for a dialog when no window is active (the main window); null clears it.
void SetDialogFallbackOwner(QWidget* window);

// The owner of a new dialog: the active window, else the fallback owner, else none.
QWidget* DialogOwner();
