#include "browser/file_source.h"
#include "browser/listing_model.h"
#include "platform/ui_services.h"
#include "platform/wide_format.h"
#include "platform/wide_text.h"

void UpdateTitle(FileSource* source, const char16_t* folder, const char16_t* filter) {
    if (!source) return;
    // folder (260) + filter (260) + counts (64) + " - Ftp Brisvane"
    char16_t title[kMaxPath * 2 + 64 + 32];
    const size_t capacity = sizeof title / sizeof(char16_t);
    WideCopy(title, folder ? folder : u"", kMaxPath);
    const size_t folderLength = WideLength(title);

    const uint32_t titleInfo = source->titleInfo.load();
    if (titleInfo & 1) {
        char16_t bounded[kMaxPath];
        WideCopy(bounded, filter ? filter : u"*", kMaxPath);
        WideAppend(title, bounded, capacity);
    }
    if (titleInfo & 2) {
        int folders = FolderCount();
        if (source->showParent.load() && folderLength > 1) --folders;  // the ".." row
        if (folders < 0) folders = 0;
        char16_t counts[64];
        FormatWide(counts, 64, u" D:{} F:{}", folders, FileCount());
        WideAppend(title, counts, capacity);
    }
    WideAppend(title, u" - Ftp Brisvane", capacity);
    Ui().setTitle(title);
}
