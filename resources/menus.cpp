#include "resources/resource_tables.h"

namespace {

#define ITEMS(array) array, static_cast<int>(sizeof array / sizeof array[0])
#define POPUP(text, array) \
    { 0, text, ITEMS(array) }
#define SEPARATOR \
    { 0, nullptr, nullptr, 0 }
#define ITEM(command, text) \
    { command, text, nullptr, 0 }

// Menu 45112, the Device view's menu.
const MenuItem deviceFile[] = {
    ITEM(32847, u"Copy To Remote"),
    ITEM(32848, u"Move To Remote"),
    SEPARATOR,
    ITEM(45114, u"Properties"),
    ITEM(45103, u"Rename"),
    ITEM(45104, u"Delete"),
    SEPARATOR,
    ITEM(32849, u"New Folder"),
    SEPARATOR,
    ITEM(32779, u"Parent Folder"),
};
const MenuItem deviceEdit[] = {
    ITEM(45100, u"Cut"), ITEM(45101, u"Copy"),   ITEM(45102, u"Paste"),
    SEPARATOR,           ITEM(45103, u"Rename"), ITEM(45104, u"Delete"),
};
const MenuItem sortBy[] = {
    ITEM(32869, u"None"),      ITEM(45106, u"Name"),      ITEM(32819, u"Type"),
    ITEM(45108, u"Size"),      ITEM(45107, u"Date"),      SEPARATOR,
    ITEM(32835, u"Ascending"), ITEM(32836, u"Decending"),
};
const MenuItem deviceView[] = {
    ITEM(32855, u"Refresh"),
    SEPARATOR,
    ITEM(34001, u"Remote"),
    ITEM(34002, u"Queue"),
    SEPARATOR,
    ITEM(32859, u"Page Up"),
    ITEM(32860, u"Page Down"),
    SEPARATOR,
    POPUP(u"Sort By", sortBy),
    SEPARATOR,
    ITEM(32775, u"Small Icons"),
    ITEM(32774, u"Large Icons"),
};
const MenuItem myDevice[] = {
    ITEM(32877, u"New Filter"),    ITEM(32878, u"Delete Current"),
    ITEM(32879, u"Edit Current"),  SEPARATOR,
    ITEM(32778, u"My Device"),     ITEM(32778, u"My Documents"),
    ITEM(32779, u"Parent Folder"),
};
const MenuItem options[] = {
    ITEM(32872, u"Settings"),
    SEPARATOR,
    ITEM(40002, u"About"),
    ITEM(1, u"Exit"),
};
const MenuItem deviceMenu[] = {
    POPUP(u"File", deviceFile),    POPUP(u"Edit", deviceEdit),
    POPUP(u"View", deviceView),    SEPARATOR,
    POPUP(u"My Device", myDevice), SEPARATOR,
    POPUP(u"Options", options),
};
const MenuItem menu45112[] = {POPUP(u"Device Menu", deviceMenu)};

// Context menus 129 (Device view) and 139 (the other views).
const MenuItem contextEdit[] = {
    ITEM(45100, u"Cut"),
    ITEM(45101, u"Copy"),
    ITEM(45102, u"Paste"),
};
const MenuItem contextView[] = {
    ITEM(32855, u"Refresh"), SEPARATOR, ITEM(45112, u"Device"), ITEM(34001, u"Remote"),
    ITEM(34002, u"Queue"),
};
const MenuItem contextFile[] = {
    ITEM(32838, u"Open"),           ITEM(32847, u"Copy To Remote"),
    ITEM(32848, u"Move To Remote"), SEPARATOR,
    ITEM(45114, u"Properties"),     ITEM(45103, u"Rename"),
    ITEM(45104, u"Delete"),         SEPARATOR,
    ITEM(32779, u"Up Folder"),      SEPARATOR,
    POPUP(u"Edit", contextEdit),    POPUP(u"View", contextView),
};
const MenuItem menu129[] = {POPUP(u"File", contextFile)};
const MenuItem contextFtp[] = {
    ITEM(32847, u"Copy To Device"),
    ITEM(32848, u"Move To Device"),
    SEPARATOR,
    ITEM(45114, u"Properties"),
    ITEM(45103, u"Rename"),
    ITEM(45104, u"Delete"),
    SEPARATOR,
    ITEM(32779, u"Up Folder"),
    SEPARATOR,
    POPUP(u"Edit", contextEdit),
    POPUP(u"View", contextView),
};
const MenuItem menu139[] = {POPUP(u"Ftp", contextFtp)};

// Menu 34001, the Remote view's menu.
const MenuItem remoteFile[] = {
    ITEM(32847, u"Copy To Device"),
    ITEM(32848, u"Move To Device"),
    SEPARATOR,
    ITEM(45114, u"Properties"),
    ITEM(45103, u"Rename"),
    ITEM(45104, u"Delete"),
    SEPARATOR,
    ITEM(32849, u"New Folder"),
    SEPARATOR,
    ITEM(32779, u"Parent Folder"),
};
const MenuItem remoteView[] = {
    ITEM(32855, u"Refresh"),
    SEPARATOR,
    ITEM(45112, u"Device"),
    ITEM(34002, u"Queue"),
    SEPARATOR,
    ITEM(32859, u"Page Up"),
    ITEM(32860, u"Page Down"),
    SEPARATOR,
    POPUP(u"Sort By", sortBy),
    SEPARATOR,
    ITEM(32775, u"Small Icons"),
    ITEM(32774, u"Large Icons"),
};
const MenuItem ftpPlaces[] = {
    ITEM(32877, u"New Ftp Place"), ITEM(32878, u"Delete Current"),
    ITEM(32879, u"Edit Current"),  SEPARATOR,
    ITEM(32778, u"Root Folder"),   ITEM(32778, u"Home Folder"),
    ITEM(32779, u"Parent Folder"),
};
const MenuItem remoteMenu[] = {
    POPUP(u"File", remoteFile),      POPUP(u"Edit", deviceEdit),
    POPUP(u"View", remoteView),      SEPARATOR,
    POPUP(u"Ftp Places", ftpPlaces), SEPARATOR,
    POPUP(u"Options", options),
};
const MenuItem menu34001[] = {POPUP(u"Remote Menu", remoteMenu)};

// Menu 34002, the Queue view's menu.
const MenuItem queueView[] = {
    ITEM(32855, u"Refresh"),
    SEPARATOR,
    ITEM(45112, u"Device"),
    ITEM(34001, u"Remote"),
};
const MenuItem queueMenu[] = {
    ITEM(32881, u"Clear"),      ITEM(32855, u"Refresh"),
    ITEM(45114, u"Properties"), SEPARATOR,
    POPUP(u"View", queueView),  SEPARATOR,
    POPUP(u"Options", options),
};
const MenuItem menu34002[] = {POPUP(u"Queue Menu", queueMenu)};

// Menu 102: the full set. Bar 102 and the rename bar 131 carry it; no view offers it.
const MenuItem fullFile[] = {
    ITEM(32838, u"Open"),
    ITEM(32847, u"Copy To Device"),
    ITEM(32848, u"Move To Device"),
    ITEM(32880, u"Put From Device"),
    SEPARATOR,
    ITEM(45114, u"Properties"),
    ITEM(45103, u"Rename"),
    ITEM(45104, u"Delete"),
    SEPARATOR,
    ITEM(32849, u"New Folder"),
    SEPARATOR,
    ITEM(32779, u"Parent Folder"),
};
const MenuItem fullEdit[] = {
    ITEM(45100, u"Cut"),
    ITEM(45101, u"Copy"),
    ITEM(45102, u"Paste"),
    ITEM(32825, u"Paste Shortcut"),
    SEPARATOR,
    ITEM(45103, u"Rename"),
    ITEM(45104, u"Delete"),
};
const MenuItem fullView[] = {
    ITEM(32855, u"Refresh"),
    SEPARATOR,
    ITEM(45112, u"Device"),
    ITEM(34001, u"Remote"),
    ITEM(34002, u"Queue"),
    SEPARATOR,
    ITEM(32859, u"Page Up"),
    ITEM(32860, u"Page Down"),
    SEPARATOR,
    POPUP(u"Sort By", sortBy),
    SEPARATOR,
    ITEM(32775, u"Small Icons"),
    ITEM(32774, u"Large Icons"),
};
const MenuItem fullMenu[] = {
    POPUP(u"File", fullFile),        POPUP(u"Edit", fullEdit),
    POPUP(u"View", fullView),        SEPARATOR,
    POPUP(u"Ftp Places", ftpPlaces), SEPARATOR,
    POPUP(u"Options", options),
};
const MenuItem menu102[] = {POPUP(u"Menu", fullMenu)};

// The dialog pages' menus: the place editor's and the Select page's (45115). 2 is Cancel.
const MenuItem placeEditorMenu[] = {ITEM(45002, u"Advanced"), ITEM(2, u"Cancel")};
const MenuItem menu34010[] = {POPUP(u"Menu", placeEditorMenu)};
const MenuItem selectMenu[] = {
    ITEM(45001, u"Select"),
    ITEM(32779, u"Up Folder"),
    SEPARATOR,
    ITEM(2, u"Cancel"),
};
const MenuItem menu45115[] = {POPUP(u"Menu", selectMenu)};

const MenuResource menus[] = {
    {45112, ITEMS(menu45112)},
    {34001, ITEMS(menu34001)},
    {34002, ITEMS(menu34002)},
    {102, ITEMS(menu102)},
    {kMenuContextDevice, ITEMS(menu129)},
    {kMenuContextOther, ITEMS(menu139)},
    {kBarPlaceEditor, ITEMS(menu34010)},
    {45115, ITEMS(menu45115)},
};

const SoftKeyBarResource bars[] = {
    {501, 45112, {34001, u"Remote", false}, {45006, u"Menu", true}},
    {502, 34001, {45112, u"Device", false}, {45006, u"Menu", true}},
    {503, 34002, {32855, u"Refresh", false}, {45006, u"Menu", true}},
    {kBarRename, 102, {45001, u"Rename", false}, {32867, u"Discard", false}},
    {102, 102, {34001, u"Remote", false}, {45006, u"Menu", true}},
    // The dialog pages' bars; 1 is Done, 2 Cancel.
    {kBarDoneCancel, 0, {1, u"Done", false}, {2, u"Cancel", false}},
    {kBarPlaceEditor, kBarPlaceEditor, {1, u"Done", false}, {45006, u"Menu", true}},
    {kBarSelect, 45115, {1, u"Up Folder", false}, {45006, u"Menu", true}},
};

}  // namespace

const MenuResource* FindMenuResource(int id) {
    for (const MenuResource& menu : menus)
        if (menu.id == id) return &menu;
    return nullptr;
}

const SoftKeyBarResource* FindBarResource(int id) {
    for (const SoftKeyBarResource& bar : bars)
        if (bar.id == id) return &bar;
    return nullptr;
}
