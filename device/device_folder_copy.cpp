// Recursive folder copy with the "Replace File?" question.
#include <sys/stat.h>

#include <string>

#include "device/device_file_ops.h"
#include "platform/device_files.h"
#include "platform/ui_services.h"

namespace {

bool IsSeparator(char16_t c) {
    return c == u'\\' || c == u'/';
}

// folder + "\" + name. A path longer than the host allows is left to the file calls, which
// refuse it with 206.
bool ItemPath(const char16_t* folder, const char16_t* name, std::u16string* out) {
    std::u16string path(folder);
    if (path.empty() || !IsSeparator(path.back())) path += u'\\';
    path += name;
    *out = std::move(path);
    return true;
}

// A name that device paths cannot address: "\" inside a host name would turn into a
// separator and name another file.
bool AddressableName(const char16_t* name) {
    if (name[0] == 0) return false;
    if (name[0] == u'.' && (name[1] == 0 || (name[1] == u'.' && name[2] == 0))) return false;
    for (const char16_t* p = name; *p; ++p) {
        if (*p == u'\\') return false;
    }
    return true;
}

// Symbolic links are never walked into: a link to a folder (or a dangling one) is left out;
// a link to a file is copied as a file with its target's content.
bool LinkLeadsToFile(const std::u16string& devicePath) {
    std::string host;
    struct stat st;
    if (!DeviceToHostPath(devicePath.c_str(), &host) || stat(host.c_str(), &st) != 0) return false;
    return !S_ISDIR(st.st_mode);
}

bool IsFolder(const char16_t* path) {
    FindData data{};
    return DeviceGetAttributes(path, &data) && (data.attributes & kAttrFolder);
}

// A destination at or below the source would be enumerated while it is filled.
bool InsideSource(const char16_t* source, const char16_t* destination) {
    std::string from;
    std::string to;
    if (!DeviceToHostPath(source, &from) || !DeviceToHostPath(destination, &to)) return false;
    while (from.size() > 1 && from.back() == '/') from.pop_back();
    while (to.size() > 1 && to.back() == '/') to.pop_back();
    if (to == from) return true;
    if (from == "/") return true;
    return to.size() > from.size() && to.compare(0, from.size(), from) == 0 &&
           to[from.size()] == '/';
}

void CopyOneFile(const std::u16string& from, const std::u16string& to, int* flag) {
    const FileResult copied = DeviceCopyFile(from.c_str(), to.c_str(), *flag != 0);
    if (copied) return;
    // With fail-if-exists, access denied is how the device file calls say the file is there
    // already.
    if (*flag == 0 || copied.error != kErrorAccessDenied) return;
    int answer = Ui().messageBox(u"The file already exists, would you like to overwrite?",
                                 u"Replace File?", kBoxYesNo | kBoxIconQuestion);
    if (answer != kAnswerYes) return;
    // Yes holds for the rest of this folder and the folders copied from it after this point.
    *flag = 0;
    // As with every item here, the folder copy goes on past a file it cannot copy.
    (void)DeviceCopyFile(from.c_str(), to.c_str(), false);
}

FileResult CopyTree(const char16_t* source, const char16_t* destination, int failIfExists) {
    if (!source || !destination) return FileResult::Failed(kErrorInvalidParameter);
    if (InsideSource(source, destination)) return FileResult::Failed(kErrorInvalidParameter);
    std::u16string pattern;
    if (!ItemPath(source, u"*", &pattern)) return FileResult::Failed(kErrorFilenameTooLong);
    FindData entry{};
    intptr_t handle = -1;
    const FileResult first = DeviceFindFirst(pattern.c_str(), &entry, &handle);
    if (!first) {
        // Enumeration hands out no "." and "..", so an empty folder has no first entry.
        bool empty = (first.error == kErrorNoMoreFiles || first.error == kErrorFileNotFound) &&
                     IsFolder(source);
        if (!empty) return first;
    }

    if (const FileResult made = DeviceCreateFolder(destination); !made) {
        // An existing file of that name is no folder to copy into.
        if (made.error != kErrorAlreadyExists || !IsFolder(destination)) {
            if (first) (void)DeviceFindClose(handle);
            return made;
        }
    }
    if (!first) return FileResult::Done();

    int flag = failIfExists;
    do {
        if (!AddressableName(entry.name.c_str())) continue;
        std::u16string from;
        std::u16string to;
        if (!ItemPath(source, entry.name.c_str(), &from) ||
            !ItemPath(destination, entry.name.c_str(), &to))
            continue;
        if (entry.attributes & kAttrReparsePoint) {
            if (LinkLeadsToFile(from)) CopyOneFile(from, to, &flag);
        } else if (entry.attributes & kAttrFolder) {
            (void)CopyTree(from.c_str(), to.c_str(), flag);
        } else {
            CopyOneFile(from, to, &flag);
        }
    } while (DeviceFindNext(handle, &entry));
    (void)DeviceFindClose(handle);
    return FileResult::Done();
}

}  // namespace

namespace device {

SourceResult CopyFolder(const char16_t* source, const char16_t* destination, int failIfExists,
                        FolderItemDone) {
    return Answer(CopyTree(source, destination, failIfExists));
}

}  // namespace device
