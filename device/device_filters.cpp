#include "device/device_filters.h"

#include <memory>
#include <string>
#include <vector>

#include "device/current_folder.h"
#include "device/device_source.h"
#include "device/documents_folder.h"
#include "platform/settings_store.h"
#include "platform/ui_services.h"
#include "platform/wide_format.h"
#include "platform/wide_text.h"

std::atomic<FilterRecord*> filterTable[kFilterTableSlots];

const BuiltInFilter kBuiltInFilters[kBuiltInFilterCount] = {
    {u"All Files", u"*"},
    {u"Common Files Types",
     u"*.txt;*.htm;*.xml;*.lnk;*.bmp;*.jpg;*.gif;*.png;*.wma;*.wav;*.mp3;*.cab;*.exe"},
    {u"Media Files", u"*.mp3;*.wma;*.wav;*.bmp;*.jpg;*.gif;*.png"},
    {u"Audio Files", u"*.wma;*.wav;*.mp3"},
    {u"Image Documents", u"*.bmp;*.jpg;*.gif;*.png"},
    {u"Text Documents (*.txt)", u"*.txt"},
    {u"HTML Documents (*.htm)", u"*.htm"},
    {u"XML Documents (*.xml)", u"*.xml"},
    {u"Jpeg Images", u"*.jpg"},
    {u"MP3 Files", u"*.mp3"},
    {u"Windows Media Files", u"*.wma"},
    {u"CAB Files", u"*.cab"},
    {u"Executable Files", u"*.exe"},
};

namespace {

// Records that left the table while the listing thread may still read them.
std::vector<std::unique_ptr<FilterRecord>> retired;

void Retire(FilterRecord* record) {
    if (!record) return;
    device::ForgetFilterFolder(record);
    retired.emplace_back(record);
}

void ValueName(int index, char16_t* out) {
    std::u16string digits;
    do {
        digits.insert(digits.begin(), char16_t(u'0' + index % 10));
        index /= 10;
    } while (index > 0);
    WideCopy(out, digits.c_str(), 16);
}

// Texts from the store need not be ended; a record is never read past its fields.
void EndTexts(FilterRecord* record) {
    record->name[kFilterNameUnits - 1] = 0;
    record->pattern[kFilterPatternUnits - 1] = 0;
    record->folder[kFilterFolderUnits - 1] = 0;
}

// A pattern cut at the field's room keeps only whole elements: "Common Files Types" is longer
// than a stored pattern can be, and half an element ("*.m") would match the wrong files.
void CopyPattern(char16_t* out, const char16_t* pattern) {
    size_t length = WideLength(pattern);
    size_t keep = length;
    if (length + 1 > static_cast<size_t>(kFilterPatternUnits)) {
        keep = 0;
        for (size_t i = 0; i + 1 < static_cast<size_t>(kFilterPatternUnits) && i < length; ++i)
            if (pattern[i] == u';') keep = i;
    }
    WideCopy(out, pattern, keep + 1);
}

// A built-in filter longer than the stored field ("Common Files Types") is stored cut short.
// The record keeps the cut text; matching uses the built-in's whole pattern when the record
// still holds the built-in's name and its pattern cut at whole elements or at the field's end.
const char16_t* WholeBuiltInPattern(const FilterRecord& record) {
    const size_t room = static_cast<size_t>(kFilterPatternUnits) - 1;
    for (const BuiltInFilter& builtIn : kBuiltInFilters) {
        if (WideLength(builtIn.pattern) <= room || !WideEqual(record.name, builtIn.name)) continue;
        char16_t cut[kFilterPatternUnits];
        CopyPattern(cut, builtIn.pattern);
        if (WideEqual(record.pattern, cut)) return builtIn.pattern;
        WideCopy(cut, builtIn.pattern, kFilterPatternUnits);
        if (WideEqual(record.pattern, cut)) return builtIn.pattern;
    }
    return nullptr;
}

FilterRecord* LoadStored(const StoreKey& key, int index) {
    char16_t name[16];
    ValueName(index, name);
    uint32_t type = 0;
    uint32_t size = 0;
    if (!StoreQueryValue(key, name, &type, nullptr, &size) || size != kFilterRecordSize)
        return nullptr;
    auto record = std::make_unique<FilterRecord>();
    size = kFilterRecordSize;
    if (!StoreQueryValue(key, name, &type, record.get(), &size) || size != kFilterRecordSize)
        return nullptr;
    EndTexts(record.get());
    if (!record->trackLastFolder) device::SetFilterFolder(record.get(), GetDocumentsFolder());
    return record.release();
}

}  // namespace

int FilterCount() {
    int n = 0;
    while (n < kFilterTableSlots && filterTable[n].load()) ++n;
    return n;
}

bool InstallFilter(int index, FilterRecord* record) {
    if (!record || index < 0 || index >= kMaxFilters || index > FilterCount()) return false;
    EndTexts(record);
    Retire(filterTable[index].exchange(record));
    return true;
}

int UnloadDeviceFilters() {
    while (device::DeletePlace(0)) {
    }
    // Called at the end and before a load, when no listing reads the old records any more.
    retired.clear();
    return 1;
}

namespace device {

int LoadPlaces() {
    UnloadDeviceFilters();
    int n = 0;
    if (StoreKey key = StoreOpenKey(kDeviceFiltersKey)) {
        // Values past the table's room are left in the store untouched.
        while (n < kMaxFilters) {
            FilterRecord* record = LoadStored(key, n);
            if (!record) break;
            filterTable[n] = record;
            ++n;
        }
    }
    for (int row = n; row < kBuiltInFilterCount; ++row, ++n) {
        auto* record = new FilterRecord{};
        WideCopy(record->name, kBuiltInFilters[row].name, kFilterNameUnits);
        CopyPattern(record->pattern, kBuiltInFilters[row].pattern);
        filterTable[n] = record;
        device::SetFilterFolder(record, GetDocumentsFolder());
    }
    return 0;
}

int SavePlaces() {
    // One transaction: a kill or a failed write leaves the old list or the new one, never a
    // mix of the two (a filter twice, or one lost).
    SettingsBatch batch;
    StoreKey key = StoreCreateKey(kDeviceFiltersKey, 0, nullptr);
    if (!key) return 0;
    char16_t name[16];
    int i = 0;
    for (; i < kFilterTableSlots; ++i) {
        FilterRecord* record = filterTable[i].load();
        if (!record) break;
        ValueName(i, name);
        // The stored field keeps the last folder that fitted; cutting a longer one would name
        // another folder.
        bool firstAsk = false;
        if (record->trackLastFolder && device::FilterFolderTooLong(record, &firstAsk) && firstAsk) {
            const std::u16string text = FormattedWide(
                u"The folder of the filter '{}' is too long to be remembered. The filter will "
                u"start in '{}' next time.",
                record->name, record->folder);
            Ui().messageBox(text.c_str(), u"File Filter", kBoxOk | kBoxIconWarning);
        }
        if (!StoreSetValue(key, name, kStoreBinary, record, kFilterRecordSize)) return 0;
    }
    for (;; ++i) {
        ValueName(i, name);
        if (!StoreDeleteValue(key, name)) break;
    }
    return batch.Commit() ? 1 : 0;
}

int DeletePlace(int index) {
    if (index < 0 || index >= kFilterTableSlots || !filterTable[index].load()) return 0;
    Retire(filterTable[index].load());
    for (int i = index; i + 1 < kFilterTableSlots; ++i) filterTable[i] = filterTable[i + 1].load();
    filterTable[kFilterTableSlots - 1] = nullptr;
    return 1;
}

const char16_t* GetPlace(int index) {
    if (index < 0 || index >= kFilterTableSlots) return nullptr;
    FilterRecord* record = filterTable[index].load();
    return record ? record->name : nullptr;
}

const char16_t* GetPlaceFilter(int index) {
    if (index < 0 || index >= kFilterTableSlots) return nullptr;
    FilterRecord* record = filterTable[index].load();
    if (!record) return nullptr;
    const char16_t* whole = WholeBuiltInPattern(*record);
    return whole ? whole : record->pattern;
}

}  // namespace device
