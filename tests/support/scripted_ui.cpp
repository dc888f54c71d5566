#include "tests/support/scripted_ui.h"

#include "platform/wide_text.h"

namespace {

ScriptedUi* active = nullptr;

int Box(const char16_t* text, const char16_t* caption, uint32_t type) {
    std::function<void()> whileShown;
    {
        std::lock_guard<std::mutex> lock(active->mutex);
        whileShown = active->whileBoxShown;
    }
    if (whileShown) whileShown();
    std::lock_guard<std::mutex> lock(active->mutex);
    active->boxes.push_back({text ? text : u"", caption ? caption : u"", type});
    if (!active->answers.empty()) {
        int a = active->answers.front();
        active->answers.pop_front();
        return a;
    }
    if ((type & 0xF) == kBoxReplaceCancel) return kAnswerCancel;
    return (type & 0xF) == kBoxYesNo ? kAnswerNo : kAnswerOk;
}
void Beep(uint32_t type) {
    std::lock_guard<std::mutex> lock(active->mutex);
    active->beeps.push_back(type);
}
bool SetClip(const char16_t* text) {
    std::lock_guard<std::mutex> lock(active->mutex);
    active->clipboard = text;
    active->clipboardHasText = true;
    return true;
}
bool GetClip(char16_t* buffer, int capacity) {
    std::lock_guard<std::mutex> lock(active->mutex);
    if (!active->clipboardHasText || active->clipboard.size() + 1 > size_t(capacity)) return false;
    WideCopy(buffer, active->clipboard.c_str(), capacity);
    return true;
}
bool ClearClip() {
    std::lock_guard<std::mutex> lock(active->mutex);
    active->clipboard.clear();
    active->clipboardHasText = false;
    return true;
}
bool Open(const char* hostPath) {
    std::lock_guard<std::mutex> lock(active->mutex);
    active->openedFiles.push_back(hostPath);
    return active->openSucceeds;
}
int Icon(const char*, uint32_t attributes, bool, bool, char16_t* typeName, int cap) {
    bool folder = attributes & 0x10;
    if (typeName && cap > 0) WideCopy(typeName, folder ? u"Folder" : u"File", cap);
    return folder ? 1 : 0;
}
void Cursor(bool) {}
void Post(int command) {
    std::lock_guard<std::mutex> lock(active->mutex);
    active->postedCommands.push_back(command);
}
void Count(int count, bool) {
    active->itemCount = count;
}
void Select(int index) {
    active->selectedRow = index;
}
int Page() {
    return active->rowsPerPage;
}
void FocusPlaces() {
    active->placeListFocused = true;
}
void FocusList() {
    active->placeListFocused = false;
}
bool PlacesFocused() {
    return active->placeListFocused;
}
void Title(const char16_t* title) {
    std::lock_guard<std::mutex> lock(active->mutex);
    active->title = title;
}
void IconMode(bool large) {
    active->largeIconMode = large;
}
int Choose(const char16_t*, char16_t* buffer, int capacity) {
    std::lock_guard<std::mutex> lock(active->mutex);
    if (active->chosenFile.empty()) return 0;
    WideCopy(buffer, active->chosenFile.c_str(), capacity);
    return 1;
}

int Trust(const CertificateQuestion& q) {
    std::function<void()> shown;
    {
        std::lock_guard<std::mutex> lock(active->mutex);
        active->trustQuestions.push_back({q.placeName ? q.placeName : u"", q.subject, q.issuer,
                                          q.notBefore, q.notAfter, q.fingerprint, q.problem});
        shown = active->whileTrustAsked;
    }
    if (shown) shown();
    std::lock_guard<std::mutex> lock(active->mutex);
    if (active->trustAnswers.empty()) return kTrustCancel;
    int a = active->trustAnswers.front();
    active->trustAnswers.pop_front();
    return a;
}

bool Password(const PasswordQuestion& q, PasswordAnswer* answer) {
    std::lock_guard<std::mutex> lock(active->mutex);
    active->passwordQuestions.push_back({q.placeName ? q.placeName : u"",
                                         q.hostName ? q.hostName : u"",
                                         q.userName ? q.userName : u""});
    if (active->passwordAnswers.empty()) return false;
    *answer = active->passwordAnswers.front();
    active->passwordAnswers.pop_front();
    return true;
}

// No window thread (null): work runs on the caller.
const UiServices scripted = {Box,         Beep,      SetClip,       GetClip, ClearClip, Open,
                             Icon,        Cursor,    Post,          Count,   Select,    Page,
                             FocusPlaces, FocusList, PlacesFocused, Title,   IconMode,  Choose,
                             nullptr,     Trust,     Password};

}  // namespace

ScriptedUi::ScriptedUi() {
    active = this;
    InstallUiServices(&scripted);
}

ScriptedUi::~ScriptedUi() {
    InstallUiServices(nullptr);
    active = nullptr;
}

void ScriptedUi::Answer(int answer) {
    std::lock_guard<std::mutex> lock(mutex);
    answers.push_back(answer);
}

std::vector<ScriptedBox> ScriptedUi::Boxes() {
    std::lock_guard<std::mutex> lock(mutex);
    return boxes;
}

std::vector<int> ScriptedUi::Posted() {
    std::lock_guard<std::mutex> lock(mutex);
    return postedCommands;
}
