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

struct ScriptedUi {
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
    int rowsPerPage = 10;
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

    // Installs this script as the UI services; the destructor puts the silent default back.
    ScriptedUi();
    ~ScriptedUi();
    ScriptedUi(const ScriptedUi&) = delete;
    ScriptedUi& operator=(const ScriptedUi&) = delete;

    void Answer(int answer);
    std::vector<ScriptedBox> Boxes();
    std::vector<int> Posted();
};
