#include "device/device_options.h"

#include <cstring>

#include "platform/settings_store.h"

namespace {

FileSource* instance = &deviceSource;

template <typename T>
void ReadValue(StoreKey key, const char16_t* name, std::atomic<T>& field) {
    // A shorter stored value only replaces its own bytes, as the settings store's read does; a
    // missing or longer one leaves the field alone.
    T value = field.load();
    uint32_t type = 0;
    uint32_t size = sizeof(T);
    if (StoreQueryValue(key, name, &type, &value, &size)) field = value;
}

template <typename T>
void WriteValue(StoreKey key, const char16_t* name, const std::atomic<T>& field) {
    T value = field.load();
    StoreSetValue(key, name, kStoreNumber, &value, sizeof(T));
}

}  // namespace

FileSource* DeviceSourceInstance() {
    return instance;
}

void SetDeviceSourceInstance(FileSource* source) {
    instance = source ? source : &deviceSource;
}

namespace device {

int LoadOptions() {
    FileSource* s = instance;
    s->placeIndex = 0;
    s->sortKey = 0;
    s->ascending = 1;
    s->saveFolder = 1;
    s->largeIcons = 0;
    StoreKey key = StoreOpenKey(kDeviceOptionsKey);
    if (!key) return 1;
    ReadValue(key, u"Filter", s->placeIndex);
    ReadValue(key, u"Sort", s->sortKey);
    ReadValue(key, u"Ascending", s->ascending);
    ReadValue(key, u"Large Icon", s->largeIcons);
    ReadValue(key, u"Save Folder", s->saveFolder);
    ReadValue(key, u"Show Extentions", s->showExtensions);
    ReadValue(key, u"Show Parent", s->showParent);
    ReadValue(key, u"Show Files", s->showFiles);
    ReadValue(key, u"Confirm", s->confirmMode);
    ReadValue(key, u"Title Info", s->titleInfo);
    StoreCloseKey(key);
    return 1;
}

}  // namespace device

void SaveDeviceOptions() {
    FileSource* s = instance;
    SettingsBatch batch;  // the ten values in one transaction
    StoreKey key = StoreCreateKey(kDeviceOptionsKey, 0, nullptr);
    if (!key) return;
    WriteValue(key, u"Filter", s->placeIndex);
    WriteValue(key, u"Sort", s->sortKey);
    WriteValue(key, u"Ascending", s->ascending);
    WriteValue(key, u"Show Extentions", s->showExtensions);
    WriteValue(key, u"Show Parent", s->showParent);
    WriteValue(key, u"Save Folder", s->saveFolder);
    WriteValue(key, u"Large Icon", s->largeIcons);
    WriteValue(key, u"Show Files", s->showFiles);
    WriteValue(key, u"Confirm", s->confirmMode);
    WriteValue(key, u"Title Info", s->titleInfo);
    StoreCloseKey(key);
    batch.Commit();
}
