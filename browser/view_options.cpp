/*
 * Moves a source's view options to and from the settings store through one table. Each row ties a
 * value name and stored size to a pair of accessors for one field, so reading and writing are the
 * same walk over the rows and cannot disagree on names or sizes. Values pass through a four-byte
 * little-endian buffer. Fields are loaded and stored one by one, so another thread may see some
 * options new and others still old during a read.
 */
#include "browser/view_options.h"

#include <cstdint>

namespace {

// The field is a template argument, so each instance is a plain function that fits the table's
// pointers, whatever the field's own type.
template <auto Field>
uint32_t Get(const FileSource& source) {
    return static_cast<uint32_t>((source.View().*Field).load());
}

// The value is cast back to the field's own type.
template <auto Field>
void Set(FileSource& source, uint32_t value) {
    using Value = decltype((source.View().*Field).load());
    (source.View().*Field) = static_cast<Value>(value);
}

struct ViewOption {
    const char16_t* name;
    uint32_t size;  // stored bytes
    bool serverOnly;
    uint32_t (*get)(const FileSource&);
    void (*set)(FileSource&, uint32_t);
};

// In the order they are written.
const ViewOption kViewOptions[] = {
    {u"Filter", 4, false, Get<&SourceViewState::placeIndex>, Set<&SourceViewState::placeIndex>},
    {u"Sort", 4, false, Get<&SourceViewState::sortKey>, Set<&SourceViewState::sortKey>},
    {u"Ascending", 1, false, Get<&SourceViewState::ascending>, Set<&SourceViewState::ascending>},
    {u"Show Extentions", 1, false, Get<&SourceViewState::showExtensions>,
     Set<&SourceViewState::showExtensions>},
    {u"Show Parent", 1, false, Get<&SourceViewState::showParent>,
     Set<&SourceViewState::showParent>},
    {u"Save Folder", 1, false, Get<&SourceViewState::saveFolder>,
     Set<&SourceViewState::saveFolder>},
    {u"Large Icon", 1, false, Get<&SourceViewState::largeIcons>, Set<&SourceViewState::largeIcons>},
    {u"Network Prompt", 4, true, Get<&SourceViewState::networkPrompt>,
     Set<&SourceViewState::networkPrompt>},
    {u"Show Files", 4, false, Get<&SourceViewState::showFiles>, Set<&SourceViewState::showFiles>},
    {u"Confirm", 4, false, Get<&SourceViewState::confirmMode>, Set<&SourceViewState::confirmMode>},
    {u"Title Info", 4, false, Get<&SourceViewState::titleInfo>, Set<&SourceViewState::titleInfo>},
};

// Rows marked serverOnly are skipped on the device side, in reading and writing alike.
bool Applies(const ViewOption& option, ViewOptionsSide side) {
    return !option.serverOnly || side == ViewOptionsSide::kServer;
}

// Stored numbers are little-endian, whatever the host.
void ToBytes(uint32_t value, uint8_t (&bytes)[4]) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

// Sets only these five fields; others in the table, such as showFiles, keep their values. To serve
// as defaults it must run before ReadViewOptions, which overwrites what the store holds.
void ResetViewOptions(FileSource* source) {
    source->placeIndex = 0;
    source->sortKey = 0;
    source->ascending = 1;
    source->saveFolder = 1;
    source->largeIcons = 0;
}

void ReadViewOptions(const StoreKey& key, FileSource* source, ViewOptionsSide side) {
    for (const ViewOption& option : kViewOptions) {
        if (!Applies(option, side)) continue;
        uint8_t bytes[4];
        // The buffer starts with the current value, so bytes that a short stored value does not
        // cover keep their meaning: 0x0102 with a stored single byte 05 becomes 0x0105.
        ToBytes(option.get(*source), bytes);
        uint32_t type = 0;
        uint32_t size = option.size;
        if (!StoreQueryValue(key, option.name, &type, bytes, &size)) continue;
        const uint32_t value = uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 |
                               uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
        // A switch takes one byte from the store; the upper three still come from the old value
        // and are dropped.
        option.set(*source, option.size == 1 ? (value & 0xFF) : value);
    }
}

void WriteViewOptions(const StoreKey& key, const FileSource& source, ViewOptionsSide side) {
    for (const ViewOption& option : kViewOptions) {
        if (!Applies(option, side)) continue;
        uint8_t bytes[4];
        // Low bytes come first, so a one-byte option stores just bytes[0].
        ToBytes(option.get(source), bytes);
        (void)StoreSetValue(key, option.name, kStoreNumber, bytes, option.size);
    }
}
