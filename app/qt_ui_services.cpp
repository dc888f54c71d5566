/*
 * Carries requests for boxes, clipboard, titles, cursor and list control to the Qt window thread.
 * Requests that need an answer from there go through CallOnWindowThread, which blocks the asker
 * until the work is done or shutdown begins; those without an answer are queued with Post or
 * OnWindow and return at once. A few getters read values the window has cached and do not switch
 * threads. Blocked askers share waitMutex_, waitDone_ and shuttingDown_. Work handed over should
 * own its data, because a released asker may be gone before it runs.
 */
#include "app/qt_ui_services.h"

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QLocale>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "app/dialogs/certificate_page.h"
#include "app/dialogs/dialog_page.h"
#include "app/dialogs/password_page.h"
#include "app/icon_list.h"
#include "app/main_window.h"
#include "browser/file_source.h"
#include "platform/device_files.h"
#include "remote/remote_connections.h"
#include "resources/resource_tables.h"

namespace {

bool OnWindowThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// The work runs in a later turn of the event loop, even when posted from the window thread.
// Without an application object it is dropped, so a caller that waits for it must check for one
// first.
void Post(std::function<void()> work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

QString Text(const char16_t* text) {
    return text ? QString::fromUtf16(text) : QString();
}

// Copies all or nothing: a text of 5 units needs a capacity of 6 for the closing zero, and with
// less the buffer is left untouched.
bool CopyOut(const QString& text, char16_t* buffer, int capacity) {
    if (!buffer || capacity <= 0 || text.size() + 1 > capacity) return false;
    std::copy(text.utf16(), text.utf16() + text.size(), buffer);
    buffer[text.size()] = 0;
    return true;
}

// The window keeps the title the listing set last, without the mark: the mark is put in
// front again whenever the connection may have changed.
constexpr char kListedTitle[] = "listedTitle";

// The answer for a box that could not be shown or was left without a clicked button. The low four
// bits of type choose the button set: a set with Cancel answers cancel, and Yes/No answers no.
int DefaultAnswer(uint32_t type) {
    switch (type & 0xF) {
        case 1:
        case 3:
        case 5:
        case kBoxReplaceCancel:
            return kAnswerCancel;
        case 4:
            return kAnswerNo;
        default:
            return kAnswerOk;
    }
}

}  // namespace

template <class Result>
Result QtUiServices::CallOnWindowThread(std::function<Result()> work, Result fallback) {
    // Post would drop the work without an application object, and the wait below would then not
    // end until shutdown.
    if (!QCoreApplication::instance()) return fallback;
    // Once the window goes, nothing new is shown: the asker gets the default answer.
    if (ShuttingDown()) return fallback;
    // Queueing and waiting here would deadlock, as the blocked thread is the one that has to run
    // the work.
    if (OnWindowThread()) return work();
    struct Call {
        Result result;
        bool done = false;
    };
    // Shared, because the queued work can outlive this frame: after shutdown releases the wait,
    // the lambda may still write its result here.
    auto call = std::make_shared<Call>();
    call->result = fallback;
    Post([this, call, work = std::move(work)] {
        // Shutdown may have begun while the work sat in the queue; the asker then gets the
        // fallback.
        if (ShuttingDown()) return;
        // Runs without the mutex, which is not recursive and is also taken by ShuttingDown. A box
        // may stay open for long, and other askers must not be held up by it.
        Result result = work();
        {
            std::lock_guard<std::mutex> lock(waitMutex_);
            call->result = result;
            call->done = true;
        }
        // One condition variable serves all askers, so all are woken and each checks its own done
        // flag; waking just one could pick the wrong one.
        waitDone_.notify_all();
    });
    std::unique_lock<std::mutex> lock(waitMutex_);
    // When shutdown ends the wait, the result is still the fallback unless the work finished
    // first.
    waitDone_.wait(lock, [&] { return call->done || shuttingDown_; });
    return call->result;
}

template <class Work>
void QtUiServices::OnWindow(Work work) {
    // The window is looked up when the work runs, not when it is queued, so if it has gone by then
    // nothing happens.
    Post([this, work] {
        if (MainWindow* window = Window()) work(window);
    });
}

bool QtUiServices::ShuttingDown() {
    std::lock_guard<std::mutex> lock(waitMutex_);
    return shuttingDown_;
}

void QtUiServices::SetShuttingDown(bool value) {
    {
        // Changed under the mutex, so that an asker cannot test the old value and fall asleep
        // after the notification. Setting false lets new calls through again.
        std::lock_guard<std::mutex> lock(waitMutex_);
        shuttingDown_ = value;
    }
    waitDone_.notify_all();
}

// The Remote view's title begins with a lock while the current place's connection is
// encrypted, and with an "insecure" mark while it is plain FTP.
QString QtUiServices::ConnectionMark() const {
    MainWindow* window = Window();
    if (!window || currentSource.load() != window->RemoteView()) return QString();
    const char16_t* mark = nullptr;
    switch (CurrentPlaceLinkState()) {
        case kLinkEncrypted:
            mark = LoadResourceString(kStringMarkEncrypted);
            break;
        case kLinkPlain:
            mark = LoadResourceString(kStringMarkInsecure);
            break;
        default:
            break;
    }
    return mark ? QString::fromUtf16(mark) : QString();
}

void QtUiServices::ShowTitle(MainWindow* window) const {
    // The mark is added to the stored title, not to the one on show, so repeated refreshes do not
    // pile up marks. An empty stored title leaves the window's title alone.
    const QString listed = window->property(kListedTitle).toString();
    if (!listed.isEmpty()) window->setWindowTitle(ConnectionMark() + listed);
}

void QtUiServices::RefreshTitleMark() {
    if (MainWindow* window = Window()) ShowTitle(window);
}

// Must run on the window thread, which messageBox sees to. type packs three fields: bits 0-3
// choose the buttons, bits 4-7 the icon and bits 8-11 the default button. For example, 0x104 shows
// Yes and No with the second one, No, as the default.
int QtUiServices::ShowBox(const QString& text, const QString& caption, uint32_t type) {
    // A question about a connection that has ended (reconnect, certificate) must not be
    // shown under the mark of that connection.
    RefreshTitleMark();
    QMessageBox::StandardButtons buttons;
    switch (type & 0xF) {
        case 1:
            buttons = QMessageBox::Ok | QMessageBox::Cancel;
            break;
        case 2:
            buttons = QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
            break;
        case 3:
            buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
            break;
        case 4:
            buttons = QMessageBox::Yes | QMessageBox::No;
            break;
        case 5:
            buttons = QMessageBox::Retry | QMessageBox::Cancel;
            break;
        case kBoxReplaceCancel:
            buttons = QMessageBox::Yes | QMessageBox::Cancel;
            break;
        default:
            buttons = QMessageBox::Ok;
            break;
    }
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (type & 0xF0) {
        case kBoxIconError:
            icon = QMessageBox::Critical;
            break;
        case kBoxIconQuestion:
            icon = QMessageBox::Question;
            break;
        case kBoxIconWarning:
            icon = QMessageBox::Warning;
            break;
        case kBoxIconInformation:
            icon = QMessageBox::Information;
            break;
        default:
            break;
    }
    // A dialog that is already open becomes the owner, so the box belongs to it rather than to the
    // main window behind it.
    QWidget* owner = QApplication::activeWindow();
    if (!owner) owner = Window();
    QMessageBox box(icon, caption, text, buttons, owner);
    box.setObjectName(QStringLiteral("messageBox"));
    // Box texts carry server replies, file names and paths: never read them as markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    // Only the label changes: a click on Replace still comes back as kAnswerYes.
    if ((type & 0xF) == kBoxReplaceCancel)
        box.button(QMessageBox::Yes)->setText(QStringLiteral("Replace"));
    // The second or third button is the default when the type asks for it.
    int defaultIndex = (type >> 8) & 0xF;
    // Filled in this fixed order, not in the platform's layout order, so an index means the same
    // button everywhere: with Yes, No and Cancel, index 2 is Cancel.
    QList<QAbstractButton*> order;
    for (QMessageBox::StandardButton b :
         {QMessageBox::Ok, QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore,
          QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
        if (QAbstractButton* button = box.button(b)) order.append(button);
    // An index past the last button is ignored, and the box picks its own default.
    if (defaultIndex < order.size())
        box.setDefaultButton(qobject_cast<QPushButton*>(order[defaultIndex]));
    box.exec();
    switch (box.standardButton(box.clickedButton())) {
        case QMessageBox::Ok:
            return kAnswerOk;
        case QMessageBox::Cancel:
            return kAnswerCancel;
        case QMessageBox::Abort:
            return 3;
        case QMessageBox::Retry:
            return 4;
        case QMessageBox::Ignore:
            return 5;
        case QMessageBox::Yes:
            return kAnswerYes;
        case QMessageBox::No:
            return kAnswerNo;
        default:
            return DefaultAnswer(type);
    }
}

int QtUiServices::messageBox(const char16_t* text, const char16_t* caption, uint32_t type) {
    // Turned into owned strings before the thread switch, because the caller's pointers may be
    // gone if shutdown releases the call early.
    QString boxText = Text(text), boxCaption = Text(caption);
    return CallOnWindowThread<int>([=, this] { return ShowBox(boxText, boxCaption, type); },
                                   DefaultAnswer(type));
}

void QtUiServices::beep(uint32_t) {
    Post([] { QApplication::beep(); });
}

bool QtUiServices::setClipboardText(const char16_t* text) {
    QString value = Text(text);
    return CallOnWindowThread<bool>(
        [value] {
            QApplication::clipboard()->setText(value);
            return true;
        },
        false);
}

bool QtUiServices::getClipboardText(char16_t* buffer, int capacity) {
    // Shared, not borrowed: a caller released at shutdown must not leave the work dangling.
    auto value = std::make_shared<QString>();
    bool found = CallOnWindowThread<bool>(
        [value] {
            const QMimeData* data = QApplication::clipboard()->mimeData();
            if (!data || !data->hasText()) return false;
            *value = data->text();
            return true;
        },
        false);
    // found is true only once the work has finished, so value is not read while the window thread
    // may still write it. The answer is also false when the text does not fit the buffer.
    return found && CopyOut(*value, buffer, capacity);
}

bool QtUiServices::clearClipboard() {
    return CallOnWindowThread<bool>(
        [] {
            QApplication::clipboard()->clear();
            return true;
        },
        false);
}

bool QtUiServices::openWithAssociatedProgram(const char* hostPath) {
    if (!hostPath) return false;
    // Built as a local file URL, so a character such as # in a file name stays part of the path.
    // It also owns its text, so hostPath is not read after the thread switch.
    QUrl url = QUrl::fromLocalFile(QFile::decodeName(hostPath));
    return CallOnWindowThread<bool>([url] { return QDesktopServices::openUrl(url); }, false);
}

int QtUiServices::systemIconIndex(const char* hostPath, uint32_t attributes,
                                  bool useGivenAttributes, bool, char16_t* typeName,
                                  int typeNameCapacity) {
    if (!hostPath) return -1;
    QString type;
    // The type text is asked for only when the caller gave a buffer for it.
    int index =
        IconIndexForHostPath(hostPath, attributes, useGivenAttributes, typeName ? &type : nullptr);
    // Unlike the clipboard text, the type name is cut to fit: with a capacity of 4, "Folder"
    // becomes "Fol" and a closing zero.
    if (typeName && typeNameCapacity > 0 &&
        !CopyOut(type.left(typeNameCapacity - 1), typeName, typeNameCapacity))
        typeName[0] = 0;
    return index;
}

// The listing's wait, and the end of any wait before a question.
void QtUiServices::setWaitCursor(bool on) {
    Post([this, on] {
        if (on) {
            // Waits nest: the first on sets the cursor and the last off restores it, so on, on,
            // off, off changes it just twice. The depth is counted in the queued work, on the
            // window thread, so it needs no lock. An off without an on leaves the cursor alone.
            if (cursorDepth_++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
        } else if (cursorDepth_ > 0 && --cursorDepth_ == 0) {
            QApplication::restoreOverrideCursor();
        }
        // Told of each request, nested ones too, not just when the cursor changes.
        if (MainWindow* window = Window()) window->ListingWaitChanged(on);
    });
}

void QtUiServices::postCommand(int command) {
    // Queued, so the asker returns before the command runs, even on the window thread.
    Post([this, command] {
        if (MainWindow* window = Window()) window->RunCommand(command);
    });
}

// The list view is always driven through the queue, even from the window thread: a caller
// may hold the rows lock, which the view takes to paint.
void QtUiServices::setItemCount(int count, bool noInvalidateAll) {
    OnWindow([=](MainWindow* w) { w->SetItemCount(count, noInvalidateAll); });
}

void QtUiServices::selectRow(int index) {
    OnWindow([=](MainWindow* w) { w->SelectRow(index); });
}

// Answers from the window's cached value on the calling thread. Waiting for the window thread here
// could deadlock with a caller that holds the rows lock.
int QtUiServices::rowsPerPage() {
    MainWindow* window = Window();
    return window ? window->CachedRowsPerPage() : 1;
}

void QtUiServices::focusPlaceList() {
    OnWindow([](MainWindow* w) { w->FocusPlaceList(); });
}

void QtUiServices::focusListView() {
    OnWindow([](MainWindow* w) { w->FocusListView(); });
}

// Gives -1 when there is no window. A selectRow made just before may still be queued and not show
// here yet.
int QtUiServices::focusedRow() {
    MainWindow* window = Window();
    return window ? window->CachedFocusedRow() : -1;
}

bool QtUiServices::placeListHasFocus() {
    MainWindow* window = Window();
    return window && window->CachedPlaceListFocus();
}

void QtUiServices::setTitle(const char16_t* title) {
    QString text = Text(title);
    // The title is stored and shown in one queued step, so RefreshTitleMark on the window thread
    // cannot come between the two.
    OnWindow([this, text](MainWindow* w) {
        w->setProperty(kListedTitle, text);
        ShowTitle(w);
    });
}

void QtUiServices::setLargeIconMode(bool large) {
    OnWindow([large](MainWindow* w) { w->SetLargeIconMode(large); });
}

void QtUiServices::formatDate(int year, int month, int day, char16_t* output, size_t size) {
    QDate date(year, month, day);
    // A date that does not exist is still written out, as month/day/year: 2023, 2, 30 gives
    // "2/30/2023".
    QString text = date.isValid() ? QLocale::system().toString(date, QLocale::ShortFormat)
                                  : QStringLiteral("%1/%2/%3").arg(month).arg(day).arg(year);
    TextToUnits(text, output, int(size));
}

int QtUiServices::chooseDeviceFile(const char16_t* title, char16_t* buffer, int capacity) {
    QString caption = Text(title);
    auto chosen = std::make_shared<std::u16string>();
    bool picked = CallOnWindowThread<bool>(
        [this, chosen, caption] {
            QString root = QFile::decodeName(DeviceRoot().c_str());
            QString path = QFileDialog::getOpenFileName(Window(), caption, root);
            // A cancelled dialog gives an empty path. It ends in the answer 0, as does a path that
            // HostToDevicePath refuses or one too long for the buffer.
            if (path.isEmpty()) return false;
            return HostToDevicePath(QFile::encodeName(path).toStdString(), chosen.get());
        },
        false);
    if (!picked) return 0;
    return CopyOut(QString::fromStdU16String(*chosen), buffer, capacity) ? 1 : 0;
}

// False means the caller did not see the work finish: it may never have started, or may still be
// running when shutdown releases the wait. Copying the function copies its captures, so whatever
// it captured by reference must still outlive it.
bool QtUiServices::runOnWindowThread(const std::function<void()>& work) {
    // The work is copied: a caller released at shutdown must not leave it dangling.
    return CallOnWindowThread<bool>(
        [work] {
            work();
            return true;
        },
        false);
}

int QtUiServices::askCertificateTrust(const CertificateQuestion& q) {
    // Owned copies: a caller released at shutdown must not leave the page reading its texts.
    struct Copy {
        std::u16string placeName, hostName;
        std::string subject, issuer, notBefore, notAfter, fingerprint, problem;
    };
    // Null texts become empty ones here, as a standard string cannot be built from a null pointer.
    auto copy = std::make_shared<Copy>(Copy{
        q.placeName ? q.placeName : u"", q.hostName ? q.hostName : u"", q.subject ? q.subject : "",
        q.issuer ? q.issuer : "", q.notBefore ? q.notBefore : "", q.notAfter ? q.notAfter : "",
        q.fingerprint ? q.fingerprint : "", q.problem ? q.problem : ""});
    return CallOnWindowThread<int>(
        [this, copy] {
            const Copy& c = *copy;
            // These pointers lead into the shared copy, which the lambda keeps alive while the
            // page is open. The values are matched by position, so they must follow the field
            // order of CertificateQuestion.
            CertificateQuestion owned{
                c.placeName.c_str(), c.hostName.c_str(), c.subject.c_str(),     c.issuer.c_str(),
                c.notBefore.c_str(), c.notAfter.c_str(), c.fingerprint.c_str(), c.problem.c_str()};
            RefreshTitleMark();
            return AskCertificateTrust(owned);
        },
        int{kTrustCancel});
}

bool QtUiServices::askPassword(const PasswordQuestion& q, PasswordAnswer* answer) {
    struct Copy {
        std::u16string placeName, hostName, userName;
        PasswordAnswer answer;
    };
    auto copy = std::make_shared<Copy>(Copy{q.placeName ? q.placeName : u"",
                                            q.hostName ? q.hostName : u"",
                                            q.userName ? q.userName : u"",
                                            {}});
    const bool given = CallOnWindowThread<bool>(
        [copy] {
            PasswordQuestion owned{copy->placeName.c_str(), copy->hostName.c_str(),
                                   copy->userName.c_str()};
            // The page writes to the shared copy, not through the caller's pointer, which may be
            // gone after an early release.
            return AskPassword(owned, &copy->answer);
        },
        false);
    // The caller's answer is written only when the page gave one, and otherwise stays as it was.
    // This must come before the wipe below, or the caller would receive a password of zeros.
    if (given) *answer = copy->answer;
    // The copy may outlive this call (a window going away): its password goes now.
    std::fill(copy->answer.password.begin(), copy->answer.password.end(), u'\0');
    return given;
}
