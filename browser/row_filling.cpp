#include <climits>

#include "browser/listing_internal.h"
#include "browser/split_path.h"
#include "platform/wide_text.h"

namespace {

// Asks the source about path; false when it gives no answer.
bool AskSource(FileSource* source, const char16_t* path, uint32_t attributes, uint32_t flags,
               FileInfo* info) {
    return source->GetFileInfo(path, attributes, info, kFileInfoSize, flags) != 0;
}

// Image index 2i (+1 for the selected variant) of system icon i; -1 for no icon.
int32_t ImageIndex(const FileInfo& info, int variant) {
    if (info.iconIndex < 0 || info.iconIndex > INT_MAX / 2 - 1) return -1;
    return 2 * info.iconIndex + variant;
}

}  // namespace

void FillRowRecord(FileSource* source, bool isFolder, const char16_t* path, RowRecord* row) {
    const bool large = source->largeIcons.load() != 0;
    const uint32_t iconSize = large ? 0 : kInfoSmallIcon;
    EnsureImageList(source, large);
    row->path = path;
    const PathParts parts = SplitPath(row->path);

    const uint32_t attributes = isFolder ? kAttrFolderMarker : 0;
    FileInfo info{};
    if (AskSource(source, path, attributes,
                  kInfoSystemIconIndex | kInfoIconHandle | kInfoDisplayName | iconSize, &info)) {
        row->icon = ImageIndex(info, 0);
        row->text = std::move(info.displayName);
    } else {
        // No answer from the source: the entry's own name still names it.
        row->icon = -1;
        const size_t separator = row->path.find_last_of(u"\\/");
        row->text = isFolder && separator != std::u16string::npos ? row->path.substr(separator + 1)
                                                                  : parts.name;
    }
    if (row->icon >= 0) PlaceIcon(row->icon);
    if (source->showExtensions.load() && !parts.extension.empty())
        row->text.append(u".").append(parts.extension);

    // The selected variant of a system icon sits at 2i + 1 beside it. Qt's icons have no
    // separate selected picture (the view draws the selection), so the first answer gives its
    // place too: asking again would look the entry's type up a second time for every row.
    row->selectedIcon = row->icon >= 0 ? ImageIndex(info, 1) : -1;
    if (row->selectedIcon >= 0) PlaceIcon(row->selectedIcon);
}
