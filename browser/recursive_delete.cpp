// The folder-tree delete of the browser's Delete command.
#include "browser/recursive_delete.h"

#include <string>
#include <vector>

#include "browser/command_internal.h"
#include "platform/wide_text.h"

namespace {

struct Entry {
    std::u16string name;
    uint32_t attributes;
};

bool IsLink(uint32_t attributes) {
    return (attributes & kAttrReparsePoint) != 0;
}

// A name that cannot name a child of the folder ("." , "..", or one holding a separator, as
// a hostile server listing may give) is never joined into a path.
bool IsChildName(const std::u16string& name) {
    return !name.empty() && name != u"." && name != u".." &&
           name.find_first_of(u"\\/") == std::u16string::npos;
}

// The folder's entries, read to the end before anything in it changes: a source whose
// enumeration reads a listing made at FindFirst must not see the folder change under it.
SourceResult ListFolder(FileSource* source, const std::u16string& folder,
                        std::vector<Entry>* entries) {
    const std::u16string pattern = folder + u"\\*";
    if (!FitsPath(pattern)) return PathTooLong();
    FindData data{};
    const FindHandle handle = source->FindFirst(pattern.c_str(), &data).value;
    if (handle == kInvalidFindHandle) return 1;  // empty or unreadable: RemoveFolder tells
    do {
        entries->push_back({std::u16string(data.name), data.attributes});
        data = FindData{};
    } while (source->FindNext(handle, &data));
    source->FindClose(handle);
    return 1;
}

SourceResult DeleteFileEntry(FileSource* source, const std::u16string& path) {
    return source->DeleteFile(path.c_str());
}

SourceResult DeleteTree(FileSource* source, const std::u16string& folder) {
    std::vector<Entry> entries;
    if (SourceResult listed = ListFolder(source, folder, &entries); !listed) return listed;
    for (const Entry& entry : entries) {
        if (!IsChildName(entry.name)) continue;  // the folder then stays; RemoveFolder says so
        const std::u16string child = folder + u"\\" + entry.name;
        if (!FitsPath(child)) return PathTooLong();
        const bool walk = (entry.attributes & kAttrFolder) && !IsLink(entry.attributes);
        SourceResult deleted = walk ? DeleteTree(source, child) : DeleteFileEntry(source, child);
        if (!deleted) return deleted;
    }
    return source->RemoveFolder(folder.c_str());
}

}  // namespace

SourceResult DeleteFolderRecursively(FileSource* source, const char16_t* path) {
    if (!source || !path || !path[0]) return 0;
    std::u16string folder(path);
    while (folder.size() > 1 && IsPathSeparator(folder.back())) folder.pop_back();
    FindData data{};
    if (source->GetAttributes(folder.c_str(), 0, &data) && IsLink(data.attributes))
        return DeleteFileEntry(source, folder);
    return DeleteTree(source, folder);
}
