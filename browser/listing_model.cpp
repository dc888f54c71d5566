#include "browser/listing_model.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "browser/file_source.h"
#include "browser/listing_internal.h"
#include "browser/sort_order.h"
#include "platform/ui_services.h"
#include "platform/wide_text.h"

std::atomic<bool> cancelListing{false};

namespace {

// Row records in chunks: a row keeps its address while later rows arrive, and a store of any
// size grows without copying the rows it holds. A new listing reuses the chunks of the last
// one and gives back, once its rows are in, those it did not need.
class RowStore {
public:
    int Size() const { return count_; }
    RowRecord& operator[](int index) { return chunks_[index >> kShift][index & kMask]; }
    // A new record at the end, its content left to the caller; throws std::bad_alloc when
    // there is no room.
    RowRecord& Append() {
        if (static_cast<size_t>(count_) == chunks_.size() << kShift)
            chunks_.push_back(std::unique_ptr<RowRecord[]>(new RowRecord[kChunkRows]));
        return (*this)[count_++];
    }
    void Truncate(int count) { count_ = std::min(count_, count); }
    // Frees the chunks that hold no row.
    void Trim() { chunks_.resize((static_cast<size_t>(count_) + kMask) >> kShift); }

private:
    static constexpr int kShift = 8;
    static constexpr int kChunkRows = 1 << kShift;
    static constexpr int kMask = kChunkRows - 1;
    std::vector<std::unique_ptr<RowRecord[]>> chunks_;
    int count_ = 0;
};

// One kind of row: the records in arrival order and the display order over them.
struct RowList {
    RowStore rows;
    std::vector<int32_t> order;

    RowRecord& Displayed(int position) { return rows[order[position]]; }
    void Clear() {
        rows.Truncate(0);
        order.clear();
    }
    void Trim() {
        rows.Trim();
        if (order.capacity() > 2 * order.size() + 1024) order.shrink_to_fit();
    }
};

// Rows are written under rowsMutex; counts are atomics so that readers that only need the
// numbers (title, commands) do not take the lock. A list may hold one record more than its
// count: the blank placeholder slot of an empty listing.
std::mutex rowsMutex;
RowList folders;
RowList files;
std::atomic<int> folderCount{0};
std::atomic<int> fileCount{0};

// Guarded by rowsMutex.
bool listingOpen = false;  // a listing's rows arrive: they are sorted once, at the end
std::u16string rememberedPath;
// The remembered row selected in this listing, if any, and the list index it was selected at.
bool followedIsFolder = false;
int followedRow = -1;
int followedIndex = -1;

bool IsParentRow(const RowRecord& row) {
    const size_t length = row.path.size();
    return length >= 2 && row.path[length - 1] == u'.' && row.path[length - 2] == u'.' &&
           (length == 2 || row.path[length - 3] == u'\\' || row.path[length - 3] == u'/');
}

// Where sorting starts: the ".." row stays at the head of the folders.
int SortStart(RowList& list, bool isFolder) {
    return isFolder && !list.order.empty() && IsParentRow(list.rows[list.order[0]]) ? 1 : 0;
}

// A row's sort key, copied out of the row: sorting reads one small array instead of records a
// kilobyte apart.
struct SortKey {
    uint64_t number;  // size or time
    uint32_t offset;  // name or type: its text in the key texts
    uint32_t length;
    int32_t row;
};

// Sorts a listing's rows once, in the order RowOrder::Before gives, equal rows in arrival
// order. Without memory for the keys the rows stay in arrival order.
void Sort(RowList& list, bool isFolder, const RowOrder& order) {
    if (order.key == 0 || list.order.size() < 2) return;
    const size_t start = SortStart(list, isFolder);
    const bool byText = order.key == 1 || order.key == 2;
    try {
        std::vector<SortKey> keys;
        keys.reserve(list.order.size() - start);
        std::u16string texts;
        for (size_t i = start; i < list.order.size(); ++i) {
            const RowRecord& row = list.rows[list.order[i]];
            SortKey key{0, 0, 0, list.order[i]};
            if (byText) {
                const char16_t* text =
                    order.key == 1 ? row.path.c_str() : TypeSortExtension(row.path.c_str());
                key.offset = static_cast<uint32_t>(texts.size());
                key.length = static_cast<uint32_t>(WideLength(text));
                texts.append(text, key.length);
            } else {
                key.number = order.key == 3 ? RowSize(row) : row.time;
            }
            keys.push_back(key);
        }
        const auto before = [&texts, byText, &order](const SortKey& a, const SortKey& b) {
            int compared;
            if (byText) {
                compared = std::u16string_view(texts.data() + a.offset, a.length)
                               .compare(std::u16string_view(texts.data() + b.offset, b.length));
            } else {
                compared = a.number < b.number ? -1 : (b.number < a.number ? 1 : 0);
            }
            return order.descending ? compared > 0 : compared < 0;
        };
        std::stable_sort(keys.begin(), keys.end(), before);
        for (size_t i = 0; i < keys.size(); ++i) list.order[start + i] = keys[i].row;
    } catch (const std::bad_alloc&) {
    }
}

// The display position of a new row outside a listing: after every row it does not go
// before, so equal rows keep their arrival order.
int SortedPosition(RowList& list, bool isFolder, int32_t added, const RowOrder& order) {
    const auto begin = list.order.begin() + SortStart(list, isFolder);
    const auto end = list.order.end() - 1;  // the added row itself is last
    if (order.key == 0) return static_cast<int>(end - list.order.begin());
    const auto at = std::upper_bound(begin, end, added, [&list, &order](int32_t a, int32_t b) {
        return order.Before(list.rows[a], list.rows[b]);
    });
    return static_cast<int>(at - list.order.begin());
}

int AddRow(FileSource* source, bool isFolder, const char16_t* path, const FindData& entry) {
    // A cancelled listing is about to be replaced: its rows are counted but not filled, and
    // the source is not asked about them.
    const bool cancelled = cancelListing.load();
    RowRecord record;
    if (!cancelled && source) FillRowRecord(source, isFolder, path, &record);
    record.size = entry.sizeLow;
    record.sizeHigh = entry.sizeHigh;
    record.time = entry.lastWriteTime;
    record.attributes = entry.attributes | (isFolder ? kAttrFolder : 0);
    const RowOrder order = isFolder ? FolderRowOrder(source) : FileRowOrder(source);
    const int rowsPerPage = Ui().rowsPerPage();

    int selectIndex = -1;
    int itemCount = -1;
    bool noInvalidateAll = false;
    int index = -1;
    {
        std::lock_guard<std::mutex> lock(rowsMutex);
        const int folderRows = folderCount.load();
        const int fileRows = fileCount.load();
        const bool first = folderRows == 0 && fileRows == 0;
        RowList& list = isFolder ? folders : files;
        const int count = isFolder ? folderRows : fileRows;
        // A blank placeholder slot beyond the count gives way to the row.
        list.rows.Truncate(count);
        list.order.resize(count);
        try {
            list.order.push_back(count);
            list.rows.Append() = std::move(record);
        } catch (const std::bad_alloc&) {
            // No room for one more row: the listing shows the rows it could hold.
            list.rows.Truncate(count);
            list.order.resize(count);
            return -1;
        }
        int position = count;
        if (!listingOpen && !cancelled) {
            position = SortedPosition(list, isFolder, count, order);
            std::rotate(list.order.begin() + position, list.order.end() - 1, list.order.end());
        }
        (isFolder ? folderCount : fileCount) = count + 1;
        index = isFolder ? position : folderRows + position;

        bool remembered = false;
        const RowRecord& added = list.rows[count];
        if (!cancelled && !rememberedPath.empty() && added.path == rememberedPath) {
            rememberedPath.clear();  // matches once
            remembered = true;
            followedIsFolder = isFolder;
            followedRow = count;
            followedIndex = index;
        }
        if (isFolder) {
            if (folderRows + 1 <= rowsPerPage) itemCount = folderRows + 1 + fileRows;
        } else {
            const int total = folderRows + fileRows + 1;
            if (total <= rowsPerPage) {
                itemCount = total;
            } else if (total % (total <= 1000 ? 25 : 1000) == 0) {
                // Past a thousand rows the count grows in thousands: a long listing is not
                // held up by the screen taking in every 25 rows.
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
    return index;
}

FindData EntryOf(uint32_t attributes, uint32_t size, uint32_t timeLow, uint32_t timeHigh) {
    FindData entry{};
    entry.attributes = attributes;
    entry.sizeLow = size;
    entry.lastWriteTime = (static_cast<uint64_t>(timeHigh) << 32) | timeLow;
    return entry;
}

// Makes the first folder row's slot exist while no folder row is counted: a blank placeholder
// record (empty path, no icon), so no path of an earlier listing survives in it.
void EnsurePlaceholderSlot() {
    if (folderCount.load() > 0 || folders.rows.Size() > 0) return;
    folders.order.assign(1, 0);
    folders.rows.Append() = RowRecord{};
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
    const int folderRows = folderCount.load();
    if (index < folderRows) return &folders.Displayed(index);
    const int position = index - folderRows;
    if (position >= fileCount.load()) return nullptr;
    return &files.Displayed(position);
}

const RowRecord* RowAt(int index) {
    return MutableRowAt(index);
}

int AddFolderRow(FileSource* source, const char16_t* path, uint32_t size, uint32_t timeLow,
                 uint32_t timeHigh) {
    return AddRow(source, true, path, EntryOf(kAttrFolder, size, timeLow, timeHigh));
}

int AddFileRow(FileSource* source, const char16_t* path, uint32_t size, uint32_t timeLow,
               uint32_t timeHigh) {
    return AddRow(source, false, path, EntryOf(0, size, timeLow, timeHigh));
}

int AddEntryRow(FileSource* source, bool isFolder, const char16_t* path, const FindData& entry) {
    return AddRow(source, isFolder, path, entry);
}

void SetRememberedPath(const char16_t* path) {
    std::lock_guard<std::mutex> lock(rowsMutex);
    rememberedPath = path ? path : u"";
}

void ClearRows() {
    std::lock_guard<std::mutex> lock(rowsMutex);
    folderCount = 0;
    fileCount = 0;
    folders.Clear();
    files.Clear();
    listingOpen = true;
    followedRow = followedIndex = -1;
}

void SettleRowOrder(FileSource* source) {
    std::lock_guard<std::mutex> lock(rowsMutex);
    listingOpen = false;
    // The memory of a longer listing before this one goes back.
    folders.Trim();
    files.Trim();
    if (cancelListing.load()) return;  // the rows are about to be replaced
    Sort(folders, true, FolderRowOrder(source));
    Sort(files, false, FileRowOrder(source));
}

void SetPlaceholderText(const char16_t* text) {
    std::lock_guard<std::mutex> lock(rowsMutex);
    EnsurePlaceholderSlot();
    RowRecord& row = folders.Displayed(0);
    row.text = text ? text : u"";
}

void CountPlaceholderRow() {
    std::lock_guard<std::mutex> lock(rowsMutex);
    EnsurePlaceholderSlot();
    folderCount = 1;
}

void FollowRememberedRow() {
    int index = -1;
    {
        std::lock_guard<std::mutex> lock(rowsMutex);
        if (followedRow < 0) return;
        const RowList& list = followedIsFolder ? folders : files;
        const int count = followedIsFolder ? folderCount.load() : fileCount.load();
        const auto end = list.order.begin() + std::min<size_t>(count, list.order.size());
        const auto at = std::find(list.order.begin(), end, followedRow);
        if (at != end) {
            index = static_cast<int>(at - list.order.begin());
            if (!followedIsFolder) index += folderCount.load();
        }
        if (index == followedIndex) index = -1;
        followedRow = followedIndex = -1;
    }
    if (index >= 0) Ui().selectRow(index);
}
