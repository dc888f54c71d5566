#pragma once
// The browser's file commands, by command number. The main window routes every command it
// does not handle itself here.

// Command numbers used by the browser.
enum BrowserCommand : int {
    kCmdExit = 1,
    kCmdRename45001 = 45001,
    kCmdDiscard = 32867,
    kCmdOpen = 32838,
    kCmdUpFolder = 32779,
    kCmdRootFolder = 32778,
    kCmdRefresh = 32855,
    kCmdNewFolder = 32849,
    kCmdDelete = 45104,
    kCmdDeleteTree = 32871,
    kCmdRename = 45103,
    kCmdCut = 45100,
    kCmdCopy = 45101,
    kCmdPaste = 45102,
    kCmdPasteShortcut = 32825,
    kCmdCopyTo = 32847,
    kCmdMoveTo = 32848,
    kCmdPutFromDevice = 32880,
    kCmdProperties = 45114,
    kCmdSettings = 32872,
    kCmdClear = 32881,
    kCmdSortNone = 32869,
    kCmdSortName = 45106,
    kCmdSortType = 32819,
    kCmdSortSize = 45108,
    kCmdSortDate = 45107,
    kCmdAscending = 32835,
    kCmdDescending = 32836,
    kCmdLargeIcons = 32774,
    kCmdSmallIcons = 32775,
    kCmdPageUp = 32859,
    kCmdPageDown = 32860,
    kCmdViewDevice = 45112,
    kCmdViewRemote = 34001,
    kCmdViewQueue = 34002,
    kCmdNewPlace = 32877,
    kCmdDeletePlace = 32878,
    kCmdEditPlace = 32879,
    kCmdContextMenu = 32839,
    kCmdAbout = 40002,
    kCmdQuit40000 = 40000,
    kCmdHelp = 45006,
};

// The focused row's list index, as the list view reports it (-1 for none). The app sets the
// provider at start.
void SetFocusedRowProvider(int (*provider)());
int FocusedRow();

// Runs a browser command on currentSource; answers false when the browser does not handle it.
bool RunBrowserCommand(int command);
