#include <mutex>

#include "browser/listing_internal.h"
#include "browser/listing_model.h"

namespace {

// The browser's copy of the system image list. The screen keeps the pictures
// (system icon i at 2i, its selected variant at 2i + 1); the browser keeps the record.
struct ImageListRecord {
    bool exists = false;
    bool large = false;
    int32_t imageCount = 0;
};

std::mutex imageListMutex;
ImageListRecord imageList;

}  // namespace

void EnsureImageList(FileSource* source, bool large) {
    {
        std::lock_guard<std::mutex> lock(imageListMutex);
        if (imageList.exists) return;
    }
    // The system image list comes with the root's icon; the copy starts empty.
    if (source) {
        FileInfo info{};
        source->GetFileInfo(u"\\", 0, &info, kFileInfoSize,
                            kInfoSystemIconIndex | (large ? 0 : kInfoSmallIcon));
    }
    std::lock_guard<std::mutex> lock(imageListMutex);
    if (imageList.exists) return;
    imageList.exists = true;
    imageList.large = large;
    imageList.imageCount = 0;
}

void PlaceIcon(int32_t index) {
    std::lock_guard<std::mutex> lock(imageListMutex);
    if (index >= imageList.imageCount) imageList.imageCount = index + 1;
}

void ResetImageList() {
    std::lock_guard<std::mutex> lock(imageListMutex);
    imageList = ImageListRecord{};
}

bool ImageListExists() {
    std::lock_guard<std::mutex> lock(imageListMutex);
    return imageList.exists;
}

bool ImageListLarge() {
    std::lock_guard<std::mutex> lock(imageListMutex);
    return imageList.large;
}

int ImageListCount() {
    std::lock_guard<std::mutex> lock(imageListMutex);
    return imageList.imageCount;
}
