/*
 * Turns the host's documents folder into a rooted device path, so that a name can be appended
 * directly.
 */
#include "device/documents_folder.h"

#include <string>

#include "platform/app_paths.h"
#include "platform/device_files.h"

std::u16string GetDocumentsFolder() {
    std::u16string path;
    if (!HostToDevicePath(HostDocumentsFolder(), &path) || path.empty() || path[0] != u'\\')
        return std::u16string(1, u'\\');
    if (path.back() != u'\\') path += u'\\';
    return path;
}
