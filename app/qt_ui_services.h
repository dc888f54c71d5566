#pragma once
// The Qt implementation of what the core asks of the screen. Work that touches widgets runs on
// the window thread: posted when nothing is answered, a blocking call when an answer is needed.
// It is made before the main window and ends after it (in main, or a UI test's harness): the
// listing thread, the queue's worker and the off-window calls may still ask it while the
// window goes.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "platform/ui_services.h"

class MainWindow;
class QString;

class QtUiServices : public UiServices {
public:
    QtUiServices() = default;
    QtUiServices(const QtUiServices&) = delete;
    QtUiServices& operator=(const QtUiServices&) = delete;

    // The window the services drive; null before it is made and once it goes. Any thread
    // reads it; the window sets it.
    void SetWindow(MainWindow* window) { window_.store(window); }
    MainWindow* Window() const { return window_.load(); }
    // While shutting down, threads waiting for the window thread get the default answer at
    // once (No or OK for boxes) and nothing new is shown.
    void SetShuttingDown(bool shuttingDown);
    // Window thread: puts the Remote view's connection mark (lock or "insecure") in front of
    // the listed title again, as the current place's connection now stands.
    void RefreshTitleMark();
    int messageBox(const char16_t* text, const char16_t* caption, uint32_t type) override;
    void beep(uint32_t type) override;
    bool setClipboardText(const char16_t* text) override;
    bool getClipboardText(char16_t* buffer, int capacity) override;
    bool clearClipboard() override;
    bool openWithAssociatedProgram(const char* hostPath) override;
    int systemIconIndex(const char* hostPath, uint32_t attributes, bool useGivenAttributes,
                        bool smallIcon, char16_t* typeName, int typeNameCapacity) override;
    void setWaitCursor(bool on) override;
    void postCommand(int command) override;
    void setItemCount(int count, bool noInvalidateAll) override;
    void selectRow(int index) override;
    int rowsPerPage() override;
    int focusedRow() override;
    void focusPlaceList() override;
    void focusListView() override;
    bool placeListHasFocus() override;
    void setTitle(const char16_t* title) override;
    void setLargeIconMode(bool large) override;
    // The system locale's short date, the form every file date takes in the program.
    void formatDate(int year, int month, int day, char16_t* output, size_t size) override;
    int chooseDeviceFile(const char16_t* title, char16_t* buffer, int capacity) override;
    bool runOnWindowThread(const std::function<void()>& work) override;
    int askCertificateTrust(const CertificateQuestion& question) override;
    bool askPassword(const PasswordQuestion& question, PasswordAnswer* answer) override;

private:
    // Runs work on the window thread and waits for its answer; fallback when the window
    // thread is gone or shutting down.
    template <class Result>
    Result CallOnWindowThread(std::function<Result()> work, Result fallback);
    // Posts work for the window, dropped when there is none by then.
    template <class Work>
    void OnWindow(Work work);
    bool ShuttingDown();
    int ShowBox(const QString& text, const QString& caption, uint32_t type);
    QString ConnectionMark() const;
    void ShowTitle(MainWindow* window) const;

    std::atomic<MainWindow*> window_{nullptr};
    std::mutex waitMutex_;
    std::condition_variable waitDone_;
    bool shuttingDown_ = false;  // guarded by waitMutex_
    int cursorDepth_ = 0;        // window thread only
};
