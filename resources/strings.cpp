#include "resources/resource_tables.h"

namespace {

struct StringEntry {
    int id;
    const char16_t* text;
};

const StringEntry strings[] = {
    {kStringTitle, u"Ftp Brisvane"},
    {kStringClassName, u"FTP_BRISVANE"},
    {kStringHelp, u"Help"},
    {kStringPlaceSpinner, u"Select a Filter"},
    // The Select page's caption and left key.
    {kStringExpand, u"Expand"},
    {kStringSelect, u"Select"},
    {kStringUpFolder, u"Up Folder"},
};

}  // namespace

const char16_t* LoadResourceString(int id) {
    for (const StringEntry& entry : strings)
        if (entry.id == id) return entry.text;
    return nullptr;
}
