/*
 * Stands in for the screen by recording what it is asked in plain vectors and answering from
 * queues that a test fills beforehand, with fixed defaults once a queue runs dry. The constructor
 * registers the object as the UI service and the destructor unregisters it, so calls arrive only
 * in between. One non-recursive mutex guards the records, and the test's hooks are run outside it.
 */
#include "tests/support/scripted_ui.h"

#include "platform/wide_text.h"

int ScriptedUi::messageBox(const char16_t* text, const char16_t* caption, uint32_t type) {
    // The hook is copied under the lock but called without it, so it may call Answer or Boxes
    // without deadlocking.
    std::function<void()> whileShown;
    {
        std::lock_guard<std::mutex> lock(mutex);
        whileShown = whileBoxShown;
    }
    if (whileShown) whileShown();
    // The box is recorded and the queue read only after the hook, so an answer the hook pushes can
    // serve this very box, which Boxes does not list yet.
    std::lock_guard<std::mutex> lock(mutex);
    boxes.push_back({text ? text : u"", caption ? caption : u"", type});
    if (!answers.empty()) {
        int a = answers.front();
        answers.pop_front();
        return a;
    }
    // The low four bits select the button set and the higher bits are ignored here: a type of 0x34
    // compares as 4.
    if ((type & 0xF) == kBoxReplaceCancel) return kAnswerCancel;
    return (type & 0xF) == kBoxYesNo ? kAnswerNo : kAnswerOk;
}
void ScriptedUi::beep(uint32_t type) {
    std::lock_guard<std::mutex> lock(mutex);
    beeps.push_back(type);
}
bool ScriptedUi::setClipboardText(const char16_t* text) {
    std::lock_guard<std::mutex> lock(mutex);
    clipboard = text;
    clipboardHasText = true;
    return true;
}
bool ScriptedUi::getClipboardText(char16_t* buffer, int capacity) {
    std::lock_guard<std::mutex> lock(mutex);
    // The extra one is for the terminator: five characters need a capacity of 6. A refusal leaves
    // the buffer untouched.
    if (!clipboardHasText || clipboard.size() + 1 > size_t(capacity)) return false;
    WideCopy(buffer, clipboard.c_str(), capacity);
    return true;
}
bool ScriptedUi::clearClipboard() {
    std::lock_guard<std::mutex> lock(mutex);
    clipboard.clear();
    clipboardHasText = false;
    return true;
}
bool ScriptedUi::openWithAssociatedProgram(const char* hostPath) {
    std::lock_guard<std::mutex> lock(mutex);
    openedFiles.push_back(hostPath);
    return openSucceeds;
}
int ScriptedUi::systemIconIndex(const char*, uint32_t attributes, bool, bool, char16_t* typeName,
                                int cap) {
    // Bit 0x10 alone decides, so 0x30 is still a folder. The path is not looked at.
    bool folder = attributes & 0x10;
    if (typeName && cap > 0) WideCopy(typeName, folder ? u"Folder" : u"File", cap);
    return folder ? 1 : 0;
}
void ScriptedUi::postCommand(int command) {
    std::lock_guard<std::mutex> lock(mutex);
    postedCommands.push_back(command);
}
void ScriptedUi::setItemCount(int count, bool) {
    itemCount = count;
}
void ScriptedUi::setTitle(const char16_t* title) {
    std::lock_guard<std::mutex> lock(mutex);
    this->title = title;
}
int ScriptedUi::chooseDeviceFile(const char16_t*, char16_t* buffer, int capacity) {
    std::lock_guard<std::mutex> lock(mutex);
    if (chosenFile.empty()) return 0;
    WideCopy(buffer, chosenFile.c_str(), capacity);
    return 1;
}

int ScriptedUi::askCertificateTrust(const CertificateQuestion& q) {
    std::function<void()> shown;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Unlike a message box, the question is recorded before its hook runs, so the hook can
        // already inspect it.
        trustQuestions.push_back({q.placeName ? q.placeName : u"", q.subject, q.issuer, q.notBefore,
                                  q.notAfter, q.fingerprint, q.problem});
        shown = whileTrustAsked;
    }
    if (shown) shown();
    std::lock_guard<std::mutex> lock(mutex);
    if (trustAnswers.empty()) return kTrustCancel;
    int a = trustAnswers.front();
    trustAnswers.pop_front();
    return a;
}

bool ScriptedUi::askPassword(const PasswordQuestion& q, PasswordAnswer* answer) {
    std::lock_guard<std::mutex> lock(mutex);
    passwordQuestions.push_back({q.placeName ? q.placeName : u"", q.hostName ? q.hostName : u"",
                                 q.userName ? q.userName : u""});
    // The question stays recorded when cancelled, and the caller's answer is left as it was.
    if (passwordAnswers.empty()) return false;
    *answer = passwordAnswers.front();
    passwordAnswers.pop_front();
    return true;
}

bool ScriptedUi::runOnWindowThread(const std::function<void()>& work) {
    // No lock is held here, so the work may call back into this object.
    work();
    return true;
}

ScriptedUi::ScriptedUi() {
    InstallUiServices(this);
}

ScriptedUi::~ScriptedUi() {
    InstallUiServices(nullptr);
}

void ScriptedUi::Answer(int answer) {
    std::lock_guard<std::mutex> lock(mutex);
    answers.push_back(answer);
}

std::vector<ScriptedBox> ScriptedUi::Boxes() {
    // Returns a copy made under the lock, so the caller can walk it while other threads add boxes.
    std::lock_guard<std::mutex> lock(mutex);
    return boxes;
}

std::vector<int> ScriptedUi::Posted() {
    std::lock_guard<std::mutex> lock(mutex);
    return postedCommands;
}
