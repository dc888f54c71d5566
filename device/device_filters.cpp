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

std::unique_ptr<FilterRecord> LoadStored(const StoreKey& key, int index, FilterFolders& folders) {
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
    if (!record->trackLastFolder) folders.Set(record.get(), GetDocumentsFolder());
    return record;
}

}  // namespace

FilterRecord* DeviceFilters::At(int index) const {
    if (index < 0 || index >= kFilterTableSlots) return nullptr;
    return slots_[index].load();
}

int DeviceFilters::Count() const {
    int n = 0;
    while (n < kFilterTableSlots && slots_[n].load()) ++n;
    return n;
}

void DeviceFilters::Retire(FilterRecord* record) {
    // The record stays in records_ until the next load or unload.
    if (record) folders_.Forget(record);
}

bool DeviceFilters::Install(int index, std::unique_ptr<FilterRecord> record) {
    if (!record || index < 0 || index >= kMaxFilters || index > Count()) {
        if (record) folders_.Forget(record.get());
        return false;
    }
    EndTexts(record.get());
    records_.push_back(std::move(record));
    Retire(slots_[index].exchange(records_.back().get()));
    return true;
}

void DeviceFilters::Unload() {
    while (Delete(0)) {
    }
    records_.clear();
}

int DeviceFilters::Load() {
    Unload();
    int n = 0;
    if (StoreKey key = StoreOpenKey(kDeviceFiltersKey)) {
        // Values past the table's room are left in the store untouched.
        while (n < kMaxFilters) {
            std::unique_ptr<FilterRecord> record = LoadStored(key, n, folders_);
            if (!record) break;
            records_.push_back(std::move(record));
            slots_[n] = records_.back().get();
            ++n;
        }
    }
    for (int row = n; row < kBuiltInFilterCount; ++row, ++n) {
        auto record = std::make_unique<FilterRecord>();
        WideCopy(record->name, kBuiltInFilters[row].name, kFilterNameUnits);
        CopyPattern(record->pattern, kBuiltInFilters[row].pattern);
        folders_.Set(record.get(), GetDocumentsFolder());
        records_.push_back(std::move(record));
        slots_[n] = records_.back().get();
    }
    return 0;
}

int DeviceFilters::Save() {
    // One transaction: a kill or a failed write leaves the old list or the new one, never a
    // mix of the two (a filter twice, or one lost).
    SettingsBatch batch;
    StoreKey key = StoreCreateKey(kDeviceFiltersKey, 0, nullptr);
    if (!key) return 0;
    char16_t name[16];
    int i = 0;
    for (; i < kFilterTableSlots; ++i) {
        FilterRecord* record = slots_[i].load();
        if (!record) break;
        ValueName(i, name);
        // The stored field keeps the last folder that fitted; cutting a longer one would name
        // another folder.
        bool firstAsk = false;
        if (record->trackLastFolder && folders_.TooLong(record, &firstAsk) && firstAsk) {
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

int DeviceFilters::Delete(int index) {
    if (index < 0 || index >= kFilterTableSlots || !slots_[index].load()) return 0;
    Retire(slots_[index].load());
    for (int i = index; i + 1 < kFilterTableSlots; ++i) slots_[i] = slots_[i + 1].load();
    slots_[kFilterTableSlots - 1] = nullptr;
    return 1;
}

const char16_t* DeviceFilters::Name(int index) const {
    const FilterRecord* record = At(index);
    return record ? record->name : nullptr;
}

const char16_t* DeviceFilters::Pattern(int index) const {
    const FilterRecord* record = At(index);
    if (!record) return nullptr;
    const char16_t* whole = WholeBuiltInPattern(*record);
    return whole ? whole : record->pattern;
}

FilterRecord* DeviceFilters::Chosen(std::atomic<int32_t>& placeIndex) {
    int index = placeIndex.load();
    if (!At(index)) {
        index = 0;
        placeIndex = 0;
    }
    FilterRecord* filter = At(index);
    return filter && filter->isolatedFileSystem ? filter : nullptr;
}

std::u16string DeviceFilters::CurrentFolder(std::atomic<int32_t>& placeIndex) {
    if (FilterRecord* filter = Chosen(placeIndex)) return folders_.Of(filter);
    return folders_.Shared();
}

void DeviceFilters::SetCurrentFolder(std::atomic<int32_t>& placeIndex, const std::u16string& path) {
    if (FilterRecord* filter = Chosen(placeIndex))
        folders_.Set(filter, path);
    else
        folders_.SetShared(path);
}

DeviceFilters& SharedDeviceFilters() {
    static DeviceFilters filters;
    return filters;
}

int FilterCount() {
    return SharedDeviceFilters().Count();
}

bool InstallFilter(int index, std::unique_ptr<FilterRecord> record) {
    return SharedDeviceFilters().Install(index, std::move(record));
}

int UnloadDeviceFilters() {
    // Called at the end and before a load, when no listing reads the old records any more.
    SharedDeviceFilters().Unload();
    return 1;
}

namespace device {

int LoadPlaces() {
    return SharedDeviceFilters().Load();
}

int SavePlaces() {
    return SharedDeviceFilters().Save();
}

int DeletePlace(int index) {
    return SharedDeviceFilters().Delete(index);
}

const char16_t* GetPlace(int index) {
    return SharedDeviceFilters().Name(index);
}

const char16_t* GetPlaceFilter(int index) {
    return SharedDeviceFilters().Pattern(index);
}

}  // namespace device
