#pragma once
// Every command number of the program, and the numbers of its menus, soft-key bars and
// accelerator table. Menu items, soft keys and accelerators carry these numbers; the main
// window routes them (app/window_commands.cpp) and hands the file commands to the browser
// (browser/browser_commands.cpp). The numbers are kept as they are: the tests and the
// settings refer to some of them.

// Commands of the main window and the browser.
enum Command : int {
    kCmdExit = 1,
    kCmdRenameDone = 45001,  // the rename bar's "Rename": keep the typed name
    kCmdDiscard = 32867,     // the rename bar's "Discard"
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
    kCmdRetry = 32882,  // the Queue view: queue a failed copy again, going on where it stopped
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
    kCmdQuit = 40000,  // Ctrl+Q: no behaviour attached
    kCmdHelp = 45006,  // the Help key and the "Help" item of every soft-key menu
};

// Commands of the dialog pages' keys and menus; a page handles them itself. Select and Up
// Folder share their numbers with the window's Rename and Up Folder.
enum DialogCommand : int {
    kCommandDone = 1,
    kCommandCancel = 2,
    kCommandHelp = 9,  // Shift+F1 and the Help key on a dialog page
    kCommandSelect = 45001,
    kCommandAdvanced = 45002,
    kCommandForgetCertificate = 45003,
    kCommandUpFolder = 32779,
};

// Menu resources. A view's menu has the number of the command that shows the view.
enum MenuId : int {
    kMenuDevice = 45112,
    kMenuRemote = 34001,
    kMenuQueue = 34002,
    kMenuFull = 102,  // the full set: the rename bar carries it; no view offers it
    kMenuContextDevice = 129,
    kMenuContextOther = 139,
    kMenuPlaceEditor = 34010,  // the place editor's "Menu": Advanced, Forget Certificate, Cancel
    kMenuSelect = 45115,       // the Select page's "Menu"
};

// Soft-key bars.
enum BarId : int {
    kBarDevice = 501,
    kBarRemote = 502,
    kBarQueue = 503,
    kBarRename = 131,
    kBarFull = 102,
    kBarDoneCancel = 1100,    // a dialog page's "Done" / "Cancel"
    kBarPlaceEditor = 34010,  // "Done" / "Menu" (Advanced, Cancel)
    kBarSelect = 1108,        // "Up Folder" / "Menu" (the Select dialog's menu)
};

constexpr int kAcceleratorTable = 2;
