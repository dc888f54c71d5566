#include "remote/ftp_options.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "browser/file_source.h"
#include "platform/diagnostics.h"
#include "platform/settings_store.h"
#include "platform/wide_text.h"

namespace {

const char16_t kOptionsKey[] = u"\\Software\\Tavrix\\Ftp\\2.0\\";

// Text settings are kept as UTF-16LE with their terminator (the registry's string type).
constexpr uint32_t kStoreText = 1;
constexpr size_t kTextUnits = 260;

const char16_t kDefaultTemplateHost[] = u"ftp.example.com";
const char16_t kDefaultAnonymousPassword[] = u"guest@example.com";
char16_t templateHost[kTextUnits] = u"ftp.example.com";
char16_t anonymousPassword[kTextUnits] = u"guest@example.com";

// One stored number of the given size (4, or 1 for the switches). Reads into the field's
// current value, so a shorter stored value changes only its low bytes (as the registry does);
// a missing or longer value leaves the field as it is.
template <typename T>
void ReadNumber(const StoreKey& key, const char16_t* name, std::atomic<T>& field, uint32_t size) {
    uint32_t value = static_cast<uint32_t>(field.load());
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    uint32_t type = 0;
    uint32_t got = size;
    if (!StoreQueryValue(key, name, &type, bytes, &got)) return;
    value = uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
            uint32_t{bytes[3]} << 24;
    field = static_cast<T>(size == 1 ? (value & 0xFF) : value);
}

template <typename T>
void WriteNumber(const StoreKey& key, const char16_t* name, const std::atomic<T>& field,
                 uint32_t size) {
    uint32_t value = static_cast<uint32_t>(field.load());
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    (void)StoreSetValue(key, name, kStoreNumber, bytes, size);  // fails the batch
}

void ReadText(const StoreKey& key, const char16_t* name, char16_t (&field)[kTextUnits]) {
    uint8_t bytes[kTextUnits * 2];
    uint32_t type = 0;
    uint32_t size = sizeof bytes;
    if (!StoreQueryValue(key, name, &type, bytes, &size) || size < 2 || size % 2) return;
    char16_t text[kTextUnits] = {};
    for (uint32_t i = 0; i + 1 < size && i / 2 < kTextUnits - 1; i += 2)
        text[i / 2] = static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
    if (text[0] != 0) WideCopy(field, text, kTextUnits);
}

void WriteText(const StoreKey& key, const char16_t* name, const char16_t* text) {
    uint8_t bytes[kTextUnits * 2];
    size_t units = WideLength(text) + 1;
    for (size_t i = 0; i < units; ++i) {
        bytes[2 * i] = static_cast<uint8_t>(text[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
    }
    (void)StoreSetValue(key, name, kStoreText, bytes, static_cast<uint32_t>(units * 2));
}

}  // namespace

int RemoteLoadOptions() {
    FileSource& s = remoteSource;
    s.placeIndex = 0;
    s.sortKey = 0;
    s.ascending = 1;
    s.saveFolder = 1;
    s.largeIcons = 0;
    WideCopy(templateHost, kDefaultTemplateHost, kTextUnits);
    WideCopy(anonymousPassword, kDefaultAnonymousPassword, kTextUnits);
    StoreKey key = StoreOpenKey(kOptionsKey);
    if (!key) return 1;
    ReadNumber(key, u"Filter", s.placeIndex, 4);
    ReadNumber(key, u"Sort", s.sortKey, 4);
    ReadNumber(key, u"Ascending", s.ascending, 1);
    ReadNumber(key, u"Large Icon", s.largeIcons, 1);
    ReadNumber(key, u"Save Folder", s.saveFolder, 1);
    ReadNumber(key, u"Show Extentions", s.showExtensions, 1);
    ReadNumber(key, u"Show Parent", s.showParent, 1);
    ReadNumber(key, u"Network Prompt", s.networkPrompt, 4);
    ReadNumber(key, u"Show Files", s.showFiles, 4);
    ReadNumber(key, u"Confirm", s.confirmMode, 4);
    ReadNumber(key, u"Title Info", s.titleInfo, 4);
    ReadText(key, u"Template Host", templateHost);
    ReadText(key, u"Anonymous Password", anonymousPassword);
    return 1;
}

void SaveFtpOptions() {
    SettingsBatch batch;  // the options in one transaction
    StoreKey key = StoreCreateKey(kOptionsKey, 0, nullptr);
    if (!key) return;
    const FileSource& s = remoteSource;
    WriteNumber(key, u"Filter", s.placeIndex, 4);
    WriteNumber(key, u"Sort", s.sortKey, 4);
    WriteNumber(key, u"Ascending", s.ascending, 1);
    WriteNumber(key, u"Show Extentions", s.showExtensions, 1);
    WriteNumber(key, u"Show Parent", s.showParent, 1);
    WriteNumber(key, u"Save Folder", s.saveFolder, 1);
    WriteNumber(key, u"Large Icon", s.largeIcons, 1);
    WriteNumber(key, u"Network Prompt", s.networkPrompt, 4);
    WriteNumber(key, u"Show Files", s.showFiles, 4);
    WriteNumber(key, u"Confirm", s.confirmMode, 4);
    WriteNumber(key, u"Title Info", s.titleInfo, 4);
    // Kept beside the options so that they can be found and changed in the store.
    WriteText(key, u"Template Host", templateHost);
    WriteText(key, u"Anonymous Password", anonymousPassword);
    // Kept in memory all the same; the next save writes every value again.
    if (!batch.Commit()) DebugOutput(u"Settings:: the FTP options were not stored");
}

const char16_t* TemplateHostName() {
    return templateHost;
}
const char16_t* AnonymousPassword() {
    return anonymousPassword;
}
