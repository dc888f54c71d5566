#include "queue/finished_changes.h"

#include <string>
#include <string_view>

#include "browser/path_forms.h"
#include "queue/operation_queue.h"

namespace {

// The path's separator key with none at the end.
std::u16string Key(std::u16string_view path) {
    std::u16string key = SeparatorKey(path);
    if (!key.empty() && key.back() == u'\\') key.pop_back();
    return key;
}

struct Search {
    uint64_t since;
    std::u16string folder;  // as Key gives it
    bool onDevice;
    bool found = false;
};

void Visit(const QueueOperation& operation, void* context) {
    auto* search = static_cast<Search*>(context);
    if (search->found || operation.finishedTime < search->since) return;
    // A copy changed its destination's folder; a delete the folder its path was in.
    std::u16string_view path(operation.destinationPath);
    const std::u16string_view marker(kDeviceMarker);
    const bool marked = path.substr(0, marker.size()) == marker;
    if (marked != search->onDevice) return;
    if (marked) path.remove_prefix(marker.size());
    std::u16string key = Key(path);
    const size_t separator = key.rfind(u'\\');
    if (separator == std::u16string::npos) return;
    key.resize(separator);
    search->found = key == search->folder;
}

}  // namespace

bool QueueChangedFolderSince(uint64_t since, const char16_t* folder, bool onDevice) {
    if (!folder) return false;
    Search search{since, Key(folder), onDevice};
    // A failed folder copy may still have made some of its entries.
    for (int list : {kListSuccessful, kListFailed}) VisitQueueList(list, Visit, &search);
    return search.found;
}
