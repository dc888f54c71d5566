#pragma once
// A scripted screen for core tests: answers message boxes from a queue, records every call.
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui_services.h"

struct ScriptedBox {
    std::u16string text;
    std::u16string caption;
    uint32_t type;
};

// Installs itself as the screen while it lives; the destructor puts the silent one back. What
// it does not script is silent (dates are year-month-day). A test may derive from it to watch
// one service more closely.
class ScriptedUi : public SilentUi {
public:
    std::mutex mutex;
    std::deque<int> answers;  // next message box answers; empty: OK / No / Cancel
    std::vector<ScriptedBox> boxes;
    std::vector<uint32_t> beeps;
    std::vector<int> postedCommands;
    std::vector<std::string> openedFiles;
    bool openSucceeds = true;  // whether a launcher takes the files opened
    std::u16string clipboard;
    bool clipboardHasText = false;
    std::u16string title;
    int itemCount = 0;
    int selectedRow = -1;
    int pageRows = 10;  // what rowsPerPage answers
    bool placeListFocused = false;
    bool largeIconMode = false;
    std::u16string chosenFile;  // chooseDeviceFile answers this when not empty
    // Runs on the asking thread while a message box is "shown", before it is answered (a test
    // can change the world at that moment).
    std::function<void()> whileBoxShown;
    // Answers of the certificate trust question, in order (empty: kTrustCancel), and the
    // questions asked.
    std::deque<int> trustAnswers;
    struct TrustQuestion {
        std::u16string placeName;
        std::string subject, issuer, notBefore, notAfter, fingerprint, problem;
    };
    std::vector<TrustQuestion> trustQuestions;
    // Runs on the asking thread while the certificate question is "shown", outside the
    // script's lock, before it is answered.
    std::function<void()> whileTrustAsked;
    // Answers of the password question, in order (empty: cancelled), and the questions asked:
    // place name, host and user.
    std::deque<PasswordAnswer> passwordAnswers;
    struct PasswordAsked {
        std::u16string placeName, hostName, userName;
    };
    std::vector<PasswordAsked> passwordQuestions;

    ScriptedUi();
    ~ScriptedUi();
    ScriptedUi(const ScriptedUi&) = delete;
    ScriptedUi& operator=(const ScriptedUi&) = delete;

    void Answer(int answer);
    std::vector<ScriptedBox> Boxes();
    std::vector<int> Posted();

    int messageBox(const char16_t* text, const char16_t* caption, uint32_t type) override;
    void beep(uint32_t type) override;
    bool setClipboardText(const char16_t* text) override;
    bool getClipboardText(char16_t* buffer, int capacity) override;
    bool clearClipboard() override;
    bool openWithAssociatedProgram(const char* hostPath) override;
    // Folders are "Folder" with icon 1, everything else "File" with icon 0.
    int systemIconIndex(const char* hostPath, uint32_t attributes, bool useGivenAttributes,
                        bool smallIcon, char16_t* typeName, int typeNameCapacity) override;
    void setWaitCursor(bool) override {}
    void postCommand(int command) override;
    void setItemCount(int count, bool noInvalidateAll) override;
    void selectRow(int index) override { selectedRow = index; }
    int rowsPerPage() override { return pageRows; }
    int focusedRow() override { return -1; }
    void focusPlaceList() override { placeListFocused = true; }
    void focusListView() override { placeListFocused = false; }
    bool placeListHasFocus() override { return placeListFocused; }
    void setTitle(const char16_t* title) override;
    void setLargeIconMode(bool large) override { largeIconMode = large; }
    int chooseDeviceFile(const char16_t* title, char16_t* buffer, int capacity) override;
    // No window thread: work runs on the caller.
    bool runOnWindowThread(const std::function<void()>& work) override;
    int askCertificateTrust(const CertificateQuestion& question) override;
    bool askPassword(const PasswordQuestion& question, PasswordAnswer* answer) override;
};
