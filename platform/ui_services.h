#pragma once
// What the Qt-free core asks of the screen. The app installs the Qt implementation; tests
// install a scripted one (tests/support/scripted_ui.h). Every entry may be called from the
// window thread, the listing thread or the queue worker: an implementation that touches
// widgets hands the work to the window thread (and waits where a result is needed).
#include <cstdint>
#include <functional>
#include <string>

// Message box types and results, as the program's callers spell them.
constexpr uint32_t kBoxOk = 0x0;
constexpr uint32_t kBoxYesNo = 0x4;
// "Replace" and "Cancel": Replace answers kAnswerYes, Cancel and Escape kAnswerCancel.
constexpr uint32_t kBoxReplaceCancel = 0x7;
constexpr uint32_t kBoxIconError = 0x10;     // the hand / error icon
constexpr uint32_t kBoxIconQuestion = 0x20;  // so 36 is a Yes/No question
constexpr uint32_t kBoxIconWarning = 0x30;
constexpr uint32_t kBoxIconInformation = 0x40;
constexpr int kAnswerOk = 1;
constexpr int kAnswerCancel = 2;
constexpr int kAnswerYes = 6;
constexpr int kAnswerNo = 7;

// A server certificate that did not verify, as the trust question shows it. The texts stay
// valid for the call.
struct CertificateQuestion {
    const char16_t* placeName;
    const char16_t* hostName;
    const char* subject;  // RFC 2253 form
    const char* issuer;
    const char* notBefore;  // "2026-12-16 14:00:00 UTC"
    const char* notAfter;
    const char* fingerprint;  // SHA-256, "AB:CD:..."
    const char* problem;      // why it did not verify
};

// The answers of the trust question.
enum TrustAnswer : int {
    kTrustCancel = 0,  // do not connect
    kTrustOnce = 1,    // connect trusting this certificate until the program ends
    kTrustAlways = 2,  // and remember it for the place
};

// A place that has no password when it connects, as the password question shows it. The
// texts stay valid for the call.
struct PasswordQuestion {
    const char16_t* placeName;
    const char16_t* hostName;
    const char16_t* userName;
};

// The answer to the password question: the password typed (it may be empty, which is then
// the user's choice) and whether to keep it with the place.
struct PasswordAnswer {
    std::u16string password;
    bool remember = false;
};

struct UiServices {
    // Modal message box owned by the active window; answers kAnswer*.
    int (*messageBox)(const char16_t* text, const char16_t* caption, uint32_t type);
    // The message beep of the given box icon type (kBoxIconError for the error beep).
    void (*beep)(uint32_t type);

    // Clipboard, plain text. getClipboardText answers false when there is no text or it does
    // not fit into capacity units (terminator included).
    bool (*setClipboardText)(const char16_t* text);
    bool (*getClipboardText)(char16_t* buffer, int capacity);
    bool (*clearClipboard)();

    // Opens a host file with the desktop's associated program.
    bool (*openWithAssociatedProgram)(const char* hostPath);

    // Icon and type of a host file or folder. useGivenAttributes: do not look at the object,
    // decide by the attributes alone. Answers the process-wide system icon index (>= 0), or -1;
    // typeName receives the type description when typeName is not null.
    int (*systemIconIndex)(const char* hostPath, uint32_t attributes, bool useGivenAttributes,
                           bool smallIcon, char16_t* typeName, int typeNameCapacity);

    // Wait cursor on/off (the listing shows it while it runs).
    void (*setWaitCursor)(bool on);

    // Posts a command number to the main window (never runs it synchronously).
    void (*postCommand)(int command);

    // The list view, as the listing model drives it.
    // Item count; noInvalidateAll: do not repaint the whole list.
    void (*setItemCount)(int count, bool noInvalidateAll);
    // Makes index the selection mark, gives it the selected and focused states, scrolls to it.
    void (*selectRow)(int index);
    // Rows that fit on one page of the list view (at least 1).
    int (*rowsPerPage)();
    // Keyboard focus: to the place list or the list view; and whether the place list has it.
    void (*focusPlaceList)();
    void (*focusListView)();
    bool (*placeListHasFocus)();
    // The main window's title.
    void (*setTitle)(const char16_t* title);
    // The list view's icon mode changed (large when true); the image list starts again.
    void (*setLargeIconMode)(bool large);

    // A file chooser for device files (until the built-in selection dialog exists).
    // Writes the chosen device path into buffer; answers 1 when one was chosen.
    int (*chooseDeviceFile)(const char16_t* title, char16_t* buffer, int capacity);

    // Runs work on the window thread and waits until it ran: dialogs and other widgets a
    // worker needs are made there. False when it did not run (the window is going).
    // Null in a screen without a window thread: the caller runs the work itself.
    bool (*runOnWindowThread)(const std::function<void()>& work);

    // Asks whether to trust a certificate that did not verify; answers a TrustAnswer. A screen
    // that cannot ask answers kTrustCancel: a certificate is never trusted silently.
    int (*askCertificateTrust)(const CertificateQuestion& question);

    // Asks for the password of a place that has none. True with *answer filled when the user
    // gave one; false when cancelled, or when the screen cannot ask (nothing is sent then).
    bool (*askPassword)(const PasswordQuestion& question, PasswordAnswer* answer);
};

// Runs work through runOnWindowThread, or at once when the screen has no window thread.
bool RunOnWindowThread(const std::function<void()>& work);

// The installed implementation; never null (a silent default is installed at start).
const UiServices& Ui();
void InstallUiServices(const UiServices* services);
