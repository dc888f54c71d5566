// The queue's deletes, on the Device or the server side its transfers name.
#include "queue/queued_delete.h"

#include <string>
#include <vector>

#include "browser/file_source.h"
#include "platform/wide_text.h"
#include "queue/operation_queue.h"
#include "queue/queue_transfers.h"

namespace {

constexpr char16_t kDeviceMarker[] = u"file://";
constexpr size_t kDeviceMarkerLength = 7;

struct DeleteSide {
    FileSource* source;
    char16_t separator;
};

struct Entry {
    std::u16string name;
    uint32_t attributes;
};

bool IsWalkableFolder(uint32_t attributes) {
    return (attributes & kAttrFolder) && !(attributes & kAttrReparsePoint);
}

// A name that cannot name a child of the folder (mend: a server's "..", "a/b").
bool IsUsableName(const std::u16string& name) {
    if (name.empty() || name == u"." || name == u"..") return false;
    return name.find_first_of(u"/\\") == std::u16string::npos;
}

// Joins folder, separator and name; false when it does not fit a path (error 206).
bool Join(const std::u16string& folder, char16_t separator, const std::u16string& name,
          std::u16string* out) {
    *out = folder;
    out->push_back(separator);
    out->append(name);
    return out->size() < kPathLimitUnits;
}

// The folder's entries, read completely before anything in it changes.
std::vector<Entry> ListFolder(const DeleteSide& side, const std::u16string& folder) {
    std::vector<Entry> entries;
    std::u16string pattern;
    if (!Join(folder, side.separator, u"*", &pattern)) return entries;
    FindData data{};
    const FindHandle handle = side.source->FindFirst(pattern.c_str(), &data).value;
    if (handle == kInvalidFindHandle) return entries;  // empty or unreadable: RemoveFolder tells
    do {
        entries.push_back({std::u16string(data.name), data.attributes});
        data = FindData{};
    } while (side.source->FindNext(handle, &data));
    side.source->FindClose(handle);
    return entries;
}

SourceResult DeleteOne(const DeleteSide& side, const std::u16string& path) {
    return side.source->DeleteFile(path.c_str());
}

SourceResult RemoveOne(const DeleteSide& side, const std::u16string& path) {
    return side.source->RemoveFolder(path.c_str());
}

// Depth first; stops at the first failure, whose result says why.
SourceResult DeleteTree(const DeleteSide& side, const std::u16string& folder) {
    for (const Entry& entry : ListFolder(side, folder)) {
        if (!IsUsableName(entry.name)) continue;  // then the folder stays, and RemoveFolder says so
        std::u16string child;
        if (!Join(folder, side.separator, entry.name, &child))
            return SourceResult::Failed(kErrorFilenameTooLong);
        SourceResult done =
            IsWalkableFolder(entry.attributes) ? DeleteTree(side, child) : DeleteOne(side, child);
        if (!done) return done;
    }
    return RemoveOne(side, folder);
}

std::u16string WithoutTrailingSeparators(const char16_t* path) {
    std::u16string text(path);
    while (!text.empty() && (text.back() == u'/' || text.back() == u'\\')) text.pop_back();
    return text;
}

SourceResult DeleteOnDevice(const DeleteSide& side, const std::u16string& path) {
    FindData data{};
    SourceResult found = side.source->GetAttributes(path.c_str(), 0, &data);
    if (!found) return found;
    return IsWalkableFolder(data.attributes) ? DeleteTree(side, path) : DeleteOne(side, path);
}

SourceResult DeleteOnServer(const DeleteSide& side, const std::u16string& path,
                            int32_t copiedKind) {
    if (copiedKind == kOperationCopyFolder) return DeleteTree(side, path);
    SourceResult deleted = DeleteOne(side, path);
    // A file copy's source is a file; a lone delete may name a folder.
    if (deleted || copiedKind == kOperationCopyFile) return deleted;
    return DeleteTree(side, path);
}

}  // namespace

bool RunQueuedDelete(const char16_t* path, int32_t copiedKind) {
    bool onDevice = WideStartsWith(path, kDeviceMarker);
    QueueTransfers* transfers = CurrentQueueTransfers();
    if (!transfers) return false;
    DeleteSide side{&transfers->DeleteSide(onDevice), onDevice ? u'\\' : u'/'};
    std::u16string target = WithoutTrailingSeparators(onDevice ? path + kDeviceMarkerLength : path);
    // An empty path here is the root of one side: never deleted as a whole.
    if (target.empty()) return false;
    const SourceResult done =
        onDevice ? DeleteOnDevice(side, target) : DeleteOnServer(side, target, copiedKind);
    if (!done) side.source->ReportError(done, u"Delete Error");
    return static_cast<bool>(done);
}
