#include "device/documents_folder.h"

#include <string>

#include "browser/find_data.h"
#include "platform/app_paths.h"
#include "platform/device_files.h"
#include "platform/wide_text.h"

namespace {
char16_t documentsFolder[kMaxPath];
}

const char16_t* GetDocumentsFolder() {
    std::u16string path;
    if (!HostToDevicePath(HostDocumentsFolder(), &path) || path.empty() || path[0] != u'\\')
        path = u"\\";
    if (path.back() != u'\\') path += u'\\';
    // A folder that does not fit a device path is no use to browse; the root is.
    if (path.size() + 1 > static_cast<size_t>(kMaxPath)) path = u"\\";
    WideCopy(documentsFolder, path.c_str(), kMaxPath);
    return documentsFolder;
}
