// Icons, type names and display names of entries, from the desktop's icon theme.
#include "browser/entry_file_info.h"

#include <string>

#include "browser/split_path.h"
#include "platform/device_files.h"
#include "platform/text.h"
#include "platform/ui_services.h"
#include "platform/wide_text.h"

namespace {

bool IsSeparator(char16_t c) {
    return c == u'\\' || c == u'/';
}

// The entry's name; files lose the extension that SplitPath finds. "\" names the root.
std::u16string DisplayName(const char16_t* path, bool folder) {
    std::u16string entry(path);
    while (!entry.empty() && IsSeparator(entry.back())) entry.pop_back();
    if (entry.empty()) return path[0] ? u"\\" : u"";
    // Folders keep their whole name, dots and all.
    if (folder) return entry.substr(entry.find_last_of(u"\\/") + 1);
    return SplitPath(entry).name;
}

}  // namespace

uintptr_t EntryFileInfo(const char16_t* path, uint32_t attributes, FileInfo* info, uint32_t,
                        uint32_t flags) {
    if (!path || !info) return 0;
    if (!(attributes & kAttrFolderMarker)) flags |= kInfoUseGivenAttributes;
    bool useGiven = flags & kInfoUseGivenAttributes;

    // Paths of other sides (the queue's destinations, server paths) still get an icon by name.
    std::string host;
    if (!DeviceToHostPath(path, &host)) host = NarrowFromWide(path);

    uint32_t actual = attributes & ~kAttrFolderMarker;
    if (!useGiven) {
        FindData data{};
        if (HostGetAttributes(host, &data))
            actual = data.attributes;
        else
            useGiven = true;  // nothing there to look at (a server folder's row)
    }
    bool folder = (attributes & kAttrFolderMarker) || (actual & kAttrFolder);
    if (folder) actual |= kAttrFolder;

    int index = -1;
    if (flags & (kInfoSystemIconIndex | kInfoIconHandle | kInfoTypeName)) {
        const bool wantType = flags & kInfoTypeName;
        char16_t typeName[kTypeNameUnits];
        if (wantType) WideCopy(typeName, info->typeName.c_str(), kTypeNameUnits);
        index = Ui().systemIconIndex(host.c_str(), actual, useGiven, flags & kInfoSmallIcon,
                                     wantType ? typeName : nullptr, int(kTypeNameUnits));
        if (wantType) info->typeName = typeName;
        info->iconIndex = index;
        // Qt has no icon handles; the handle names the icon list entry.
        if (flags & kInfoIconHandle) info->iconHandle = index >= 0 ? uintptr_t(index) + 1 : 0;
    }
    if (flags & kInfoDisplayName) {
        info->displayName = DisplayName(path, folder);
    }
    if (flags & kInfoAttributes) info->attributes = actual;

    if (flags & kInfoSystemIconIndex) {
        if (index < 0) return 0;
        return (flags & kInfoSmallIcon) ? kSystemImageListSmall : kSystemImageListLarge;
    }
    return 1;
}
