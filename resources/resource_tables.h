#pragma once
// The program's resources as plain tables: strings, menus, soft-key bars and accelerators.
// Every menu item and soft key carries the command number that reaches the main window
// (resources/command_ids.h names them).

#include "resources/command_ids.h"

// A menu item: a command (text set, items null), a popup (items set) or a separator
// (text null).
struct MenuItem {
    int command;
    const char16_t* text;
    const MenuItem* items;
    int count;
};

// A menu resource: its popups, in order. Soft keys and the context menu show the first one.
struct MenuResource {
    int id;
    const MenuItem* popups;
    int count;
};

// A soft-key bar: the menu it belongs to, the left and the right key. A key whose
// opensPopup is set shows the first popup of the menu instead of sending its command.
struct SoftKey {
    int command;
    const char16_t* text;
    bool opensPopup;
};

struct SoftKeyBarResource {
    int id;
    int menuId;
    SoftKey left;
    SoftKey right;
};

// An accelerator: keys in the portable text form ("Ctrl+A") and the command they send.
struct Accelerator {
    const char* keys;
    int command;
};

constexpr int kStringTitle = 1;
constexpr int kStringClassName = 2;
constexpr int kStringHelp = 1005;
constexpr int kStringPlaceSpinner = 1603;

// The Select page's caption and left key.
constexpr int kStringExpand = 1008;
constexpr int kStringSelect = 1009;
constexpr int kStringUpFolder = 1107;
// A place's security choice (the place editor) and the Remote view's connection mark.
constexpr int kStringSecurityLabel = 2100;
constexpr int kStringSecurityTlsIfOffered = 2101;  // the choices, in the order of their values
constexpr int kStringSecurityRequireTls = 2102;
constexpr int kStringSecurityPlainFtp = 2103;
constexpr int kStringMarkEncrypted = 2104;
constexpr int kStringMarkInsecure = 2105;
// The certificate trust question.
constexpr int kStringCertificateCaption = 2110;
constexpr int kStringCertificateIntro = 2111;  // %1 place, %2 host, %3 the reason
constexpr int kStringCertificateSubject = 2112;
constexpr int kStringCertificateIssuer = 2113;
constexpr int kStringCertificateValidFrom = 2114;
constexpr int kStringCertificateValidUntil = 2115;
constexpr int kStringCertificateFingerprint = 2116;
constexpr int kStringTrustOnce = 2117;
constexpr int kStringTrustAlways = 2118;
constexpr int kStringTrustCancel = 2119;
// The password question of a place that has none.
constexpr int kStringPasswordCaption = 2120;
constexpr int kStringPasswordIntro = 2121;  // %1 user, %2 host, %3 place
constexpr int kStringPasswordLabel = 2122;
constexpr int kStringPasswordRemember = 2123;

// Null when the resource does not exist.
const char16_t* LoadResourceString(int id);
const MenuResource* FindMenuResource(int id);
const SoftKeyBarResource* FindBarResource(int id);
// The accelerator table; count receives its length.
const Accelerator* AcceleratorTable(int id, int* count);
