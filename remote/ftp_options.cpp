/*
 * Keeps the view state in the Remote source and two texts in static arrays here. Loading sets
 * defaults first and then overlays what the store holds; saving writes everything under one key in
 * a single batch. The getters hand out the arrays themselves, so a later load changes the text
 * behind a pointer already given out.
 */
#include "remote/ftp_options.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "browser/file_source.h"
#include "browser/view_options.h"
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

void ReadText(const StoreKey& key, const char16_t* name, char16_t (&field)[kTextUnits]) {
    uint8_t bytes[kTextUnits * 2];
    uint32_t type = 0;
    uint32_t size = sizeof bytes;
    // A failed query, fewer than two bytes or an odd byte count leaves field as it was, so the
    // default set by the caller stands.
    if (!StoreQueryValue(key, name, &type, bytes, &size) || size < 2 || size % 2) return;
    // Zero-filled, and the loop fills index 258 at most, so the text ends even when the stored
    // value has no terminator.
    char16_t text[kTextUnits] = {};
    for (uint32_t i = 0; i + 1 < size && i / 2 < kTextUnits - 1; i += 2)
        text[i / 2] = static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
    // An empty stored text counts as missing and keeps the default.
    if (text[0] != 0) WideCopy(field, text, kTextUnits);
}

void WriteText(const StoreKey& key, const char16_t* name, const char16_t* text) {
    uint8_t bytes[kTextUnits * 2];
    // The terminator is counted: "ab" gives 3 units and 6 bytes. With it, text may take at most
    // kTextUnits units, the room in bytes.
    size_t units = WideLength(text) + 1;
    for (size_t i = 0; i < units; ++i) {
        bytes[2 * i] = static_cast<uint8_t>(text[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
    }
    (void)StoreSetValue(key, name, kStoreText, bytes, static_cast<uint32_t>(units * 2));
}

}  // namespace

int RemoteLoadOptions(FileSource& remote) {
    ResetViewOptions(&remote);
    WideCopy(templateHost, kDefaultTemplateHost, kTextUnits);
    WideCopy(anonymousPassword, kDefaultAnonymousPassword, kTextUnits);
    StoreKey key = StoreOpenKey(kOptionsKey);
    // Without a key the defaults set above stand, and the answer is 1 all the same.
    if (!key) return 1;
    ReadViewOptions(key, &remote, ViewOptionsSide::kServer);
    ReadText(key, u"Template Host", templateHost);
    ReadText(key, u"Anonymous Password", anonymousPassword);
    return 1;
}

void SaveFtpOptions(const FileSource& remote) {
    SettingsBatch batch;  // the options in one transaction
    StoreKey key = StoreCreateKey(kOptionsKey, 0, nullptr);
    if (!key) return;
    WriteViewOptions(key, remote, ViewOptionsSide::kServer);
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
