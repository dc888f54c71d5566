#include "platform/ui_services.h"

#include <atomic>

#include "platform/wide_format.h"

namespace {

// Stateless: the one instance is constant and serves every thread.
constinit const SilentUi silent;

// The core and the listing, queue and off-window threads all ask through it, so one
// pointer stays installed rather than a reference handed through every folder.
std::atomic<UiServices*> installed{nullptr};

}  // namespace

int SilentUi::messageBox(const char16_t*, const char16_t*, uint32_t type) {
    return (type & 0xF) == kBoxYesNo ? kAnswerNo : kAnswerOk;
}

int SilentUi::systemIconIndex(const char*, uint32_t attributes, bool, bool, char16_t* typeName,
                              int typeNameCapacity) {
    if (typeName && typeNameCapacity > 0) typeName[0] = 0;
    return (attributes & 0x10) ? 1 : 0;
}

void SilentUi::formatDate(int year, int month, int day, char16_t* output, size_t size) {
    FormatWide(output, size, u"{}-{}-{}", Padded{year, 4}, Padded{month, 2}, Padded{day, 2});
}

bool SilentUi::runOnWindowThread(const std::function<void()>& work) {
    work();
    return true;
}

UiServices& Ui() {
    if (UiServices* screen = installed.load()) return *screen;
    // SilentUi has no state to change: calling it through a non-const reference is sound.
    return const_cast<SilentUi&>(silent);
}

void InstallUiServices(UiServices* services) {
    installed.store(services);
}

bool RunOnWindowThread(const std::function<void()>& work) {
    if (!work) return false;
    return Ui().runOnWindowThread(work);
}
