/*
 * Builds the title in a fixed order: folder, then the filter if bit 0 of titleInfo is set, the row
 * counts if bit 1 is, and the program name.
 */
#include <string>

#include "browser/file_source.h"
#include "browser/listing_model.h"
#include "platform/ui_services.h"
#include "platform/wide_format.h"
#include "platform/wide_text.h"

void UpdateTitle(FileSource* source, const char16_t* folder, const char16_t* filter) {
    if (!source) return;
    std::u16string title = folder ? folder : u"";
    const size_t folderLength = title.size();

    const uint32_t titleInfo = source->titleInfo.load();
    if (titleInfo & 1) {
        title += filter ? filter : u"*";
    }
    if (titleInfo & 2) {
        int folders = FolderCount();
        if (source->showParent.load() && folderLength > 1) --folders;  // the ".." row
        // A listing also sets the title before its rows are in, when 0 - 1 would show as D:-1.
        if (folders < 0) folders = 0;
        char16_t counts[64];
        FormatWide(counts, 64, u" D:{} F:{}", folders, FileCount());
        title += counts;
    }
    title += u" - Ftp Brisvane";
    Ui().setTitle(title.c_str());
}
