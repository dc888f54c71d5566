#pragma once
// What the Qt-free core asks of the screen. The app installs the Qt implementation; tests
// install a scripted one (tests/support/scripted_ui.h). Every entry may be called from the
// window thread, the listing thread or the queue worker: an implementation that touches
// widgets hands the work to the window thread (and waits where a result is needed).
#include <cstddef>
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

// What the core asks of the screen, one member per service. The names are the services' own
// (callers write Ui().messageBox(...)).
class UiServices {
public:
    // Modal message box owned by the active window; answers kAnswer*.
    virtual int messageBox(const char16_t* text, const char16_t* caption, uint32_t type) = 0;
    // The message beep of the given box icon type (kBoxIconError for the error beep).
    virtual void beep(uint32_t type) = 0;

    // Clipboard, plain text. getClipboardText answers false when there is no text or it does
    // not fit into capacity units (terminator included).
    virtual bool setClipboardText(const char16_t* text) = 0;
    virtual bool getClipboardText(char16_t* buffer, int capacity) = 0;
    virtual bool clearClipboard() = 0;

    // Opens a host file with the desktop's associated program.
    virtual bool openWithAssociatedProgram(const char* hostPath) = 0;

    // Icon and type of a host file or folder. useGivenAttributes: do not look at the object,
    // decide by the attributes alone. Answers the process-wide system icon index (>= 0), or -1;
    // typeName receives the type description when typeName is not null.
    virtual int systemIconIndex(const char* hostPath, uint32_t attributes, bool useGivenAttributes,
                                bool smallIcon, char16_t* typeName, int typeNameCapacity) = 0;

    // Wait cursor on/off (the listing shows it while it runs).
    virtual void setWaitCursor(bool on) = 0;

    // Posts a command number to the main window (never runs it synchronously).
    virtual void postCommand(int command) = 0;

    // The list view, as the listing model drives it.
    // Item count; noInvalidateAll: do not repaint the whole list.
    virtual void setItemCount(int count, bool noInvalidateAll) = 0;
    // Makes index the selection mark, gives it the selected and focused states, scrolls to it.
    virtual void selectRow(int index) = 0;
    // Rows that fit on one page of the list view (at least 1).
    virtual int rowsPerPage() = 0;
    // The list view's focused row; -1 when none.
    virtual int focusedRow() = 0;
    // Keyboard focus: to the place list or the list view; and whether the place list has it.
    virtual void focusPlaceList() = 0;
    virtual void focusListView() = 0;
    virtual bool placeListHasFocus() = 0;
    // The main window's title.
    virtual void setTitle(const char16_t* title) = 0;
    // The list view's icon mode changed (large when true); the image list starts again.
    virtual void setLargeIconMode(bool large) = 0;

    // A file's date (local time) as the screen writes dates, into output (size units, the
    // terminator included, cut to fit).
    virtual void formatDate(int year, int month, int day, char16_t* output, size_t size) = 0;

    // A file chooser for device files (until the built-in selection dialog exists).
    // Writes the chosen device path into buffer; answers 1 when one was chosen.
    virtual int chooseDeviceFile(const char16_t* title, char16_t* buffer, int capacity) = 0;

    // Runs work on the window thread and waits until it ran: dialogs and other widgets a
    // worker needs are made there. False when it did not run (the window is going). A screen
    // without a window thread runs the work on the caller.
    virtual bool runOnWindowThread(const std::function<void()>& work) = 0;

    // Asks whether to trust a certificate that did not verify; answers a TrustAnswer. A screen
    // that cannot ask answers kTrustCancel: a certificate is never trusted silently.
    virtual int askCertificateTrust(const CertificateQuestion& question) = 0;

    // Asks for the password of a place that has none. True with *answer filled when the user
    // gave one; false when cancelled, or when the screen cannot ask (nothing is sent then).
    virtual bool askPassword(const PasswordQuestion& question, PasswordAnswer* answer) = 0;

protected:
    // Never deleted through the interface: the owner holds the implementation itself. (A
    // trivial destructor also lets the silent screen below be read-only data.)
    ~UiServices() = default;
};

// No screen: boxes answer OK (questions No), nothing is shown or asked, work runs on the
// caller. The default until a screen is installed; a test screen may start from it.
class SilentUi : public UiServices {
public:
    int messageBox(const char16_t* text, const char16_t* caption, uint32_t type) override;
    void beep(uint32_t) override {}
    bool setClipboardText(const char16_t*) override { return false; }
    bool getClipboardText(char16_t*, int) override { return false; }
    bool clearClipboard() override { return false; }
    bool openWithAssociatedProgram(const char*) override { return false; }
    // Folders answer 1, everything else 0.
    int systemIconIndex(const char* hostPath, uint32_t attributes, bool useGivenAttributes,
                        bool smallIcon, char16_t* typeName, int typeNameCapacity) override;
    void setWaitCursor(bool) override {}
    void postCommand(int) override {}
    void setItemCount(int, bool) override {}
    void selectRow(int) override {}
    int rowsPerPage() override { return 1; }
    int focusedRow() override { return -1; }
    void focusPlaceList() override {}
    void focusListView() override {}
    bool placeListHasFocus() override { return false; }
    void setTitle(const char16_t*) override {}
    void setLargeIconMode(bool) override {}
    // year-month-day
    void formatDate(int year, int month, int day, char16_t* output, size_t size) override;
    int chooseDeviceFile(const char16_t*, char16_t*, int) override { return 0; }
    bool runOnWindowThread(const std::function<void()>& work) override;
    int askCertificateTrust(const CertificateQuestion&) override { return kTrustCancel; }
    bool askPassword(const PasswordQuestion&, PasswordAnswer*) override { return false; }
};

// Runs work through runOnWindowThread (at once on a screen without a window thread).
bool RunOnWindowThread(const std::function<void()>& work);

// The installed screen; never null (a silent one when none is installed). The screen is
// installed by whoever owns it (the core at start) and must outlive every thread that may
// still ask it; null puts the silent one back.
UiServices& Ui();
void InstallUiServices(UiServices* services);
