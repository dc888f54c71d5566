/*
 * Builds the menus and soft-key bars as constant tables and finds them by number. Item, Popup and
 * Join shape the rows and runs, PlacesPopup and ViewMenu arrange them into larger menus, and each
 * finished menu is wrapped in a one-popup array that Resource enters in menus. Popups hold plain
 * pointers to other arrays, so a run must be defined above its first use and live as long as the
 * program. A bar names its menu by number: FindBarResource gives the bar, and its menuId passed to
 * FindMenuResource gives the popup that its menu key shows.
 */
#include <algorithm>
#include <array>
#include <cstddef>

#include "resources/resource_tables.h"

// The menus are put together from shared runs of items, so a run the views have in common
// (Cut/Copy/Paste, the item actions, the view switches, Sort By) is written once.
namespace {

template <std::size_t N>
using Items = std::array<MenuItem, N>;

// The null items pointer is what tells a command from a popup.
constexpr MenuItem Item(int command, const char16_t* text) {
    return {command, text, nullptr, 0};
}

constexpr MenuItem kSeparator{0, nullptr, nullptr, 0};

// Keeps the address of the array, not a copy, so items must be a namespace-scope constant; a
// temporary would leave the popup pointing at storage that is gone. The length comes from N: the
// Sort By popup over kSortBy gets a count of 8, its separator included.
template <std::size_t N>
constexpr MenuItem Popup(const char16_t* text, const Items<N>& items) {
    return {0, text, items.data(), static_cast<int>(N)};
}

// The runs one after the other, as one array.
template <std::size_t... N>
constexpr Items<(N + ...)> Join(const Items<N>&... runs) {
    Items<(N + ...)> joined{};
    // Index at which the next run starts. The comma fold goes from left to right, so the runs keep
    // their argument order: for kEdit, with runs of 3, 1 and 2 items, it is 0, 3 and 4 and ends at
    // 6, the size of joined. A popup item is copied with its pointer, so menus that share a run
    // also share the nested array.
    std::size_t at = 0;
    ((std::copy(runs.begin(), runs.end(), joined.begin() + at), at += N), ...);
    return joined;
}

constexpr Items<1> kSeparatorRun{kSeparator};
constexpr Items<3> kCutCopyPaste{Item(kCmdCut, u"Cut"), Item(kCmdCopy, u"Copy"),
                                 Item(kCmdPaste, u"Paste")};
constexpr Items<2> kRenameDelete{Item(kCmdRename, u"Rename"), Item(kCmdDelete, u"Delete")};
// Properties, Rename, Delete: what every view's File popup offers for the focused row.
constexpr auto kRowActions = Join(Items<1>{Item(kCmdProperties, u"Properties")}, kRenameDelete);
constexpr Items<2> kToRemote{Item(kCmdCopyTo, u"Copy To Remote"),
                             Item(kCmdMoveTo, u"Move To Remote")};
// Carries the same two command numbers as kToRemote under other texts, so the number alone does
// not tell the direction of the copy.
constexpr Items<2> kToDevice{Item(kCmdCopyTo, u"Copy To Device"),
                             Item(kCmdMoveTo, u"Move To Device")};
// Brings its own leading separator and goes straight behind another run; a kSeparatorRun before it
// would put two separators in a row.
constexpr Items<4> kNewFolderAndParent{kSeparator, Item(kCmdNewFolder, u"New Folder"), kSeparator,
                                       Item(kCmdUpFolder, u"Parent Folder")};

constexpr MenuItem kShowDevice = Item(kCmdViewDevice, u"Device");
constexpr MenuItem kShowRemote = Item(kCmdViewRemote, u"Remote");
constexpr MenuItem kShowQueue = Item(kCmdViewQueue, u"Queue");
// Closes with a separator, so the view switches can follow it directly.
constexpr Items<2> kRefreshRun{Item(kCmdRefresh, u"Refresh"), kSeparator};

constexpr Items<8> kSortBy{
    Item(kCmdSortNone, u"None"),       Item(kCmdSortName, u"Name"),
    Item(kCmdSortType, u"Type"),       Item(kCmdSortSize, u"Size"),
    Item(kCmdSortDate, u"Date"),       kSeparator,
    Item(kCmdAscending, u"Ascending"), Item(kCmdDescending, u"Decending"),
};
// The end of every list view's View popup: paging, sorting and the icon size.
constexpr Items<8> kPagingSortIcons{
    kSeparator,
    Item(kCmdPageUp, u"Page Up"),
    Item(kCmdPageDown, u"Page Down"),
    kSeparator,
    Popup(u"Sort By", kSortBy),
    kSeparator,
    Item(kCmdSmallIcons, u"Small Icons"),
    Item(kCmdLargeIcons, u"Large Icons"),
};

constexpr Items<4> kOptions{
    Item(kCmdSettings, u"Settings"),
    kSeparator,
    Item(kCmdAbout, u"About"),
    Item(kCmdExit, u"Exit"),
};

// A view's place popup: the place commands, then its two start folders and Parent Folder.
constexpr Items<7> PlacesPopup(const char16_t* newText, const char16_t* rootText,
                               const char16_t* homeText) {
    return {Item(kCmdNewPlace, newText),          Item(kCmdDeletePlace, u"Delete Current"),
            Item(kCmdEditPlace, u"Edit Current"), kSeparator,
            Item(kCmdRootFolder, rootText),       Item(kCmdRootFolder, homeText),
            Item(kCmdUpFolder, u"Parent Folder")};
}

// A list view's menu: File, Edit, View, its places and Options.
template <std::size_t F, std::size_t E, std::size_t V>
constexpr Items<7> ViewMenu(const Items<F>& file, const Items<E>& edit, const Items<V>& view,
                            const char16_t* placesText, const Items<7>& places) {
    // Only the addresses of the arrays go into the result, so the arguments have to be named
    // constants such as kDeviceFile, not the direct result of a Join call.
    return {Popup(u"File", file),      Popup(u"Edit", edit), Popup(u"View", view),       kSeparator,
            Popup(placesText, places), kSeparator,           Popup(u"Options", kOptions)};
}

constexpr auto kEdit = Join(kCutCopyPaste, kSeparatorRun, kRenameDelete);
constexpr auto kFtpPlaces = PlacesPopup(u"New Ftp Place", u"Root Folder", u"Home Folder");

// The Device view's menu.
constexpr auto kDeviceFile = Join(kToRemote, kSeparatorRun, kRowActions, kNewFolderAndParent);
// Offers the other two views only. No separator run is needed around them, as kRefreshRun ends
// with one and kPagingSortIcons begins with one: 2 + 2 + 8 items make 12.
constexpr auto kDeviceView = Join(kRefreshRun, Items<2>{kShowRemote, kShowQueue}, kPagingSortIcons);
constexpr auto kMyDevice = PlacesPopup(u"New Filter", u"My Device", u"My Documents");
constexpr auto kDeviceMenu = ViewMenu(kDeviceFile, kEdit, kDeviceView, u"My Device", kMyDevice);
// The wrapper turns the whole menu into the first popup of its resource, the one a soft key shows;
// File, Edit and the others open beneath it.
constexpr Items<1> kDeviceMenuResource{Popup(u"Device Menu", kDeviceMenu)};

// The Remote view's menu.
constexpr auto kRemoteFile = Join(kToDevice, kSeparatorRun, kRowActions, kNewFolderAndParent);
constexpr auto kRemoteView = Join(kRefreshRun, Items<2>{kShowDevice, kShowQueue}, kPagingSortIcons);
constexpr auto kRemoteMenu = ViewMenu(kRemoteFile, kEdit, kRemoteView, u"Ftp Places", kFtpPlaces);
constexpr Items<1> kRemoteMenuResource{Popup(u"Remote Menu", kRemoteMenu)};

// The Queue view's menu.
constexpr auto kQueueView = Join(kRefreshRun, Items<2>{kShowDevice, kShowRemote});
constexpr Items<8> kQueueMenu{
    Item(kCmdRetry, u"Retry"),
    Item(kCmdClear, u"Clear"),
    Item(kCmdRefresh, u"Refresh"),
    Item(kCmdProperties, u"Properties"),
    kSeparator,
    Popup(u"View", kQueueView),
    kSeparator,
    Popup(u"Options", kOptions),
};
constexpr Items<1> kQueueMenuResource{Popup(u"Queue Menu", kQueueMenu)};

// The full set: the rename bar and bar kBarFull carry it; no view offers it.
constexpr auto kFullFile = Join(Items<1>{Item(kCmdOpen, u"Open")}, kToDevice,
                                Items<2>{Item(kCmdPutFromDevice, u"Put From Device"), kSeparator},
                                kRowActions, kNewFolderAndParent);
constexpr auto kFullEdit = Join(
    kCutCopyPaste, Items<2>{Item(kCmdPasteShortcut, u"Paste Shortcut"), kSeparator}, kRenameDelete);
constexpr auto kAllViews = Items<3>{kShowDevice, kShowRemote, kShowQueue};
constexpr auto kFullView = Join(kRefreshRun, kAllViews, kPagingSortIcons);
constexpr auto kFullMenu = ViewMenu(kFullFile, kFullEdit, kFullView, u"Ftp Places", kFtpPlaces);
constexpr Items<1> kFullMenuResource{Popup(u"Menu", kFullMenu)};

// The context menus: the Device view's and the other views'.
constexpr auto kContextView = Join(kRefreshRun, kAllViews);
// Begins with a separator because both context menus put it right behind kRowActions.
constexpr Items<5> kContextTail{kSeparator, Item(kCmdUpFolder, u"Up Folder"), kSeparator,
                                Popup(u"Edit", kCutCopyPaste), Popup(u"View", kContextView)};
constexpr auto kContextDevice =
    Join(Items<1>{Item(kCmdOpen, u"Open")}, kToRemote, kSeparatorRun, kRowActions, kContextTail);
constexpr Items<1> kContextDeviceResource{Popup(u"File", kContextDevice)};
constexpr auto kContextFtp = Join(kToDevice, kSeparatorRun, kRowActions, kContextTail);
constexpr Items<1> kContextOtherResource{Popup(u"Ftp", kContextFtp)};

// The dialog pages' menus: the place editor's and the Select page's.
constexpr Items<3> kPlaceEditorMenu{Item(kCommandAdvanced, u"Advanced"),
                                    Item(kCommandForgetCertificate, u"Forget Certificate"),
                                    Item(kCommandCancel, u"Cancel")};
constexpr Items<1> kPlaceEditorMenuResource{Popup(u"Menu", kPlaceEditorMenu)};
constexpr Items<4> kSelectMenu{Item(kCommandSelect, u"Select"),
                               Item(kCommandUpFolder, u"Up Folder"), kSeparator,
                               Item(kCommandCancel, u"Cancel")};
constexpr Items<1> kSelectMenuResource{Popup(u"Menu", kSelectMenu)};

template <std::size_t N>
constexpr MenuResource Resource(int id, const Items<N>& popups) {
    return {id, popups.data(), static_cast<int>(N)};
}

// The numbers must differ, since the search stops at the first match; the order of the rows does
// not matter.
constexpr MenuResource menus[] = {
    Resource(kMenuDevice, kDeviceMenuResource),
    Resource(kMenuRemote, kRemoteMenuResource),
    Resource(kMenuQueue, kQueueMenuResource),
    Resource(kMenuFull, kFullMenuResource),
    Resource(kMenuContextDevice, kContextDeviceResource),
    Resource(kMenuContextOther, kContextOtherResource),
    Resource(kMenuPlaceEditor, kPlaceEditorMenuResource),
    Resource(kMenuSelect, kSelectMenuResource),
};

// A bar with this key needs a menuId that is listed in menus, or there is no popup for the key to
// show.
constexpr SoftKey kMenuKey{kCmdHelp, u"Menu", true};

// The menuId 0 of kBarDoneCancel matches no row of menus, which fits a bar whose two keys both
// send commands.
const SoftKeyBarResource bars[] = {
    {kBarDevice, kMenuDevice, {kCmdViewRemote, u"Remote", false}, kMenuKey},
    {kBarRemote, kMenuRemote, {kCmdViewDevice, u"Device", false}, kMenuKey},
    {kBarQueue, kMenuQueue, {kCmdRefresh, u"Refresh", false}, kMenuKey},
    {kBarRename, kMenuFull, {kCmdRenameDone, u"Rename", false}, {kCmdDiscard, u"Discard", false}},
    {kBarFull, kMenuFull, {kCmdViewRemote, u"Remote", false}, kMenuKey},
    // The dialog pages' bars.
    {kBarDoneCancel, 0, {kCommandDone, u"Done", false}, {kCommandCancel, u"Cancel", false}},
    {kBarPlaceEditor, kMenuPlaceEditor, {kCommandDone, u"Done", false}, kMenuKey},
    {kBarSelect, kMenuSelect, {kCommandDone, u"Up Folder", false}, kMenuKey},
};

}  // namespace

// Returns a pointer into the constant table, valid for the whole run and not to be freed, or null
// for an unknown number. For the Device bar, FindBarResource(501) gives menuId 45112, and this
// finds the Device menu under it.
const MenuResource* FindMenuResource(int id) {
    for (const MenuResource& menu : menus)
        if (menu.id == id) return &menu;
    return nullptr;
}

// Bar and menu numbers overlap: 102 and 34010 each name both a bar and a menu, so a number must go
// to the lookup of its kind.
const SoftKeyBarResource* FindBarResource(int id) {
    for (const SoftKeyBarResource& bar : bars)
        if (bar.id == id) return &bar;
    return nullptr;
}
