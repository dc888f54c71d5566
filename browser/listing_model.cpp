#include "browser/listing_model.h"

#include <atomic>
#include <cstring>

#include "browser/file_source.h"
#include "browser/listing_internal.h"
#include "browser/sort_order.h"
#include "platform/ui_services.h"
#include "platform/wide_text.h"

std::atomic<bool> cancelListing{false};

namespace {

// Rows are written under rowsMutex; counts are atomics so that readers that only need the
// numbers (title, commands) do not take the lock.
std::mutex rowsMutex;
RowRecord folderRows[kMaxFolderRows];
RowRecord fileRows[kMaxFileRows];
int32_t fileOrder[kMaxFileRows + 1];  // display order of the file rows
std::atomic<int> folderCount{0};
std::atomic<int> fileCount{0};

// Guarded by rowsMutex.
char16_t rememberedPath[kMaxPath];
int followedFileRow = -1;  // the remembered file row selected in this listing, if any
int followedIndex = -1;    // the list index it was selected at

// Where the new row goes in the file order: the first position whose row it goes before.
// Every row of the order was placed by the same rule, so the positions where it goes before
// form one run at the end, and a binary search finds the first of them.
int InsertPosition(int sortCode, const RowRecord& added, int count) {
    if (sortCode % 10 < 1 || sortCode % 10 > 4 || sortCode > 14) return count;
    int low = 0;
    int high = count;
    while (low < high) {
        const int middle = (low + high) / 2;
        if (GoesBefore(sortCode, added, fileRows[fileOrder[middle]]))
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

void AddRow(bool isFolder, const char16_t* path, uint32_t size, uint32_t timeLow,
            uint32_t timeHigh) {
    const int cap = isFolder ? kMaxFolderRows : kMaxFileRows;
    if ((isFolder ? folderCount : fileCount).load() >= cap) return;
    FileSource* source = currentSource.load();
    const uint64_t time = (static_cast<uint64_t>(timeHigh) << 32) | timeLow;

    // A cancelled listing is about to be replaced: its rows are counted but not filled, and
    // the source is not asked about them.
    const bool cancelled = cancelListing.load();
    RowRecord record;
    std::memset(&record, 0, sizeof record);
    record.icon = record.selectedIcon = -1;
    if (!cancelled && source) FillRowRecord(source, isFolder, path, size, time, &record);
    const int sortCode = source ? SortCode(*source) : 0;
    const int rowsPerPage = Ui().rowsPerPage();

    int selectIndex = -1;
    int itemCount = -1;
    bool noInvalidateAll = false;
    {
        std::lock_guard<std::mutex> lock(rowsMutex);
        const int folders = folderCount.load();
        const int files = fileCount.load();
        if ((isFolder ? folders : files) >= cap) return;
        const bool first = folders == 0 && files == 0;
        bool remembered = false;
        if (!cancelled && rememberedPath[0] && WideEqual(record.path, rememberedPath)) {
            rememberedPath[0] = 0;  // matches once
            remembered = true;
        }
        int index;
        if (isFolder) {
            folderRows[folders] = record;
            index = folders;
            folderCount = folders + 1;
            if (folders + 1 <= rowsPerPage) itemCount = folders + 1 + files;
        } else {
            fileRows[files] = record;
            const int position = cancelled ? files : InsertPosition(sortCode, record, files);
            std::memmove(&fileOrder[position + 1], &fileOrder[position],
                         sizeof(int32_t) * (files - position));
            fileOrder[position] = files;
            fileCount = files + 1;
            index = folders + position;
            if (remembered) {
                followedFileRow = files;
                followedIndex = index;
            }
            const int total = folders + files + 1;
            if (total <= rowsPerPage) {
                itemCount = total;
            } else if (total % 25 == 0) {
                itemCount = total;
                noInvalidateAll = true;
            }
        }
        if (!cancelled && (first || remembered)) selectIndex = index;
    }
    // The screen is told outside the lock: its answers may need the window thread, which
    // takes the lock to draw rows.
    if (selectIndex >= 0) Ui().selectRow(selectIndex);
    if (itemCount >= 0) Ui().setItemCount(itemCount, noInvalidateAll);
}

}  // namespace

std::mutex& RowsLock() {
    return rowsMutex;
}

int FolderCount() {
    return folderCount.load();
}

int FileCount() {
    return fileCount.load();
}

RowRecord* MutableRowAt(int index) {
    if (index < 0) return nullptr;
    const int folders = folderCount.load();
    if (index < folders) return &folderRows[index];
    const int position = index - folders;
    if (position >= fileCount.load()) return nullptr;
    return &fileRows[fileOrder[position]];
}

const RowRecord* RowAt(int index) {
    return MutableRowAt(index);
}

void AddFolderRow(const char16_t* path, uint32_t size, uint32_t timeLow, uint32_t timeHigh) {
    AddRow(true, path, size, timeLow, timeHigh);
}

void AddFileRow(const char16_t* path, uint32_t size, uint32_t timeLow, uint32_t timeHigh) {
    AddRow(false, path, size, timeLow, timeHigh);
}

void SetRememberedPath(const char16_t* path) {
    std::lock_guard<std::mutex> lock(rowsMutex);
    WideCopy(rememberedPath, path ? path : u"", kMaxPath);
}

void ClearRows() {
    std::lock_guard<std::mutex> lock(rowsMutex);
    folderCount = 0;
    fileCount = 0;
    followedFileRow = followedIndex = -1;
    std::memset(&folderRows[0], 0, sizeof(RowRecord));
    folderRows[0].icon = folderRows[0].selectedIcon = -1;
}

void SetPlaceholderText(const char16_t* text) {
    std::lock_guard<std::mutex> lock(rowsMutex);
    if (folderCount.load() == 0) {
        std::memset(&folderRows[0], 0, sizeof(RowRecord));
        folderRows[0].icon = folderRows[0].selectedIcon = -1;
    }
    WideCopy(folderRows[0].text, text, sizeof folderRows[0].text / sizeof(char16_t));
}

void CountPlaceholderRow() {
    std::lock_guard<std::mutex> lock(rowsMutex);
    folderCount = 1;
}

void FollowRememberedRow() {
    int index = -1;
    {
        std::lock_guard<std::mutex> lock(rowsMutex);
        if (followedFileRow < 0) return;
        const int files = fileCount.load();
        for (int position = 0; position < files; ++position) {
            if (fileOrder[position] == followedFileRow) {
                index = folderCount.load() + position;
                break;
            }
        }
        if (index == followedIndex) index = -1;
        followedFileRow = followedIndex = -1;
    }
    if (index >= 0) Ui().selectRow(index);
}
