#include "platform/ui_services.h"

#include <atomic>

namespace {

// The default: no screen. Questions are answered No, boxes OK.
int NoBox(const char16_t*, const char16_t*, uint32_t type) {
    return (type & 0xF) == kBoxYesNo ? kAnswerNo : kAnswerOk;
}
void NoBeep(uint32_t) {}
bool NoSetClip(const char16_t*) {
    return false;
}
bool NoGetClip(char16_t*, int) {
    return false;
}
bool NoClearClip() {
    return false;
}
bool NoOpen(const char*) {
    return false;
}
int NoIcon(const char*, uint32_t attributes, bool, bool, char16_t* typeName, int cap) {
    if (typeName && cap > 0) typeName[0] = 0;
    return (attributes & 0x10) ? 1 : 0;
}
void NoCursor(bool) {}
void NoPost(int) {}
void NoCount(int, bool) {}
void NoSelect(int) {}
int OnePage() {
    return 1;
}
void NoFocus() {}
bool NoFocusQuery() {
    return false;
}
void NoTitle(const char16_t*) {}
void NoIconMode(bool) {}
int NoChooser(const char16_t*, char16_t*, int) {
    return 0;
}

int NoTrust(const CertificateQuestion&) {
    return kTrustCancel;
}

bool NoPassword(const PasswordQuestion&, PasswordAnswer*) {
    return false;
}

const UiServices silent = {NoBox,   NoBeep,   NoSetClip,    NoGetClip, NoClearClip, NoOpen,
                           NoIcon,  NoCursor, NoPost,       NoCount,   NoSelect,    OnePage,
                           NoFocus, NoFocus,  NoFocusQuery, NoTitle,   NoIconMode,  NoChooser,
                           nullptr, NoTrust,  NoPassword};

std::atomic<const UiServices*> installed{&silent};

}  // namespace

const UiServices& Ui() {
    return *installed.load();
}

void InstallUiServices(const UiServices* services) {
    installed.store(services ? services : &silent);
}

bool RunOnWindowThread(const std::function<void()>& work) {
    if (!work) return false;
    if (auto run = Ui().runOnWindowThread) return run(work);
    work();
    return true;
}
