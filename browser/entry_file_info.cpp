// Icons, type names and display names of entries, from the desktop's icon theme.
#include "browser/entry_file_info.h"

#include <string>

#include "browser/split_path.h"
#include "platform/device_files.h"
#include "platform/last_error.h"
#include "platform/text.h"
#include "platform/ui_services.h"
#include "platform/wide_text.h"

namespace {

struct LastErrorKeeper {
    uint32_t number = GetLastErrorNumber();
    ~LastErrorKeeper() { SetLastErrorNumber(number); }
};

bool IsSeparator(char16_t c) {
    return c == u'\\' || c == u'/';
}

// The entry's name; files lose the extension that SplitPath finds. "\" names the root.
void DisplayName(const char16_t* path, bool folder, char16_t* out, size_t capacity) {
    std::u16string entry(path);
    while (!entry.empty() && IsSeparator(entry.back())) entry.pop_back();
    if (entry.empty()) {
        WideCopy(out, path[0] ? u"\\" : u"", capacity);
        return;
    }
    std::u16string name(entry.size() + 1, u'\0');
    SplitPath(entry.c_str(), nullptr, nullptr, name.data(), nullptr);
    if (folder) {
        // Folders keep their whole name, dots and all.
        const char16_t* last = WideLastSeparator(entry.c_str());
        WideCopy(out, last ? last + 1 : entry.c_str(), capacity);
    } else {
        WideCopy(out, name.c_str(), capacity);
    }
}

}  // namespace

uintptr_t EntryFileInfo(const char16_t* path, uint32_t attributes, FileInfo* info, uint32_t,
                        uint32_t flags) {
    if (!path || !info) return 0;
    // Rows are drawn between a failed call and its error box: keep the failure's number.
    LastErrorKeeper keep;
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
        char16_t* typeName = (flags & kInfoTypeName) ? info->typeName : nullptr;
        index = Ui().systemIconIndex(host.c_str(), actual, useGiven, flags & kInfoSmallIcon,
                                     typeName, sizeof info->typeName / sizeof(char16_t));
        info->iconIndex = index;
        // Qt has no icon handles; the handle names the icon list entry.
        if (flags & kInfoIconHandle) info->iconHandle = index >= 0 ? uintptr_t(index) + 1 : 0;
    }
    if (flags & kInfoDisplayName) {
        DisplayName(path, folder, info->displayName, kMaxPath);
    }
    if (flags & kInfoAttributes) info->attributes = actual;

    if (flags & kInfoSystemIconIndex) {
        if (index < 0) return 0;
        return (flags & kInfoSmallIcon) ? kSystemImageListSmall : kSystemImageListLarge;
    }
    return 1;
}
