#pragma once
// Help: one page, brisvane.htm, with one anchor per topic. The core finds the page and the
// anchor; the screen side opens them (the web browser on the keypad platform, a built-in
// viewer on the PocketPC platform) through the opener it installs.
#include <string>

constexpr int kHelpTopicMain = 102;
constexpr int kHelpTopicOptions = 106;
constexpr int kHelpTopicProperties = 132;
constexpr int kHelpTopicPlaceEditor = 136;
constexpr int kHelpTopicFilterEditor = 137;
constexpr int kHelpTopicAdvancedPlace = 141;

// The anchor name of a topic; the empty text for a topic the page does not have.
const char16_t* HelpAnchor(int topic);

// Where the help page of a topic is.
struct HelpLocation {
    std::string pagePath;  // host path of the page
    std::string address;   // "file:" + page name + "#" + anchor (the viewer's form)
    std::string anchor;
    bool found = false;  // the page exists at pagePath
};

// The program's own file (default: /proc/self/exe); tests point it elsewhere. The page is the
// program's file name with its extension (if any) replaced by ".htm", beside the program;
// when there is none there, the same name in ../share/brisvane from the program's folder (an
// installed program), in the data folder, or in /usr/share/brisvane.
void SetHelpProgramPath(const std::string& path);
HelpLocation FindHelpPage(int topic);

// Opens the page; window is the screen's owner window (may be null).
using HelpOpener = void (*)(void* window, const HelpLocation& location);
void SetHelpOpener(HelpOpener opener);

// Opens the help page at the topic's anchor; the opener says so when there is no page.
void ShowHelp(void* window, int topic);
