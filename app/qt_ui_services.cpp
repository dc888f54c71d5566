#include "app/qt_ui_services.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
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
#include "app/dialogs/password_page.h"
#include "app/icon_list.h"
#include "app/main_window.h"
#include "browser/file_source.h"
#include "platform/device_files.h"
#include "remote/remote_connections.h"
#include "resources/resource_tables.h"

namespace {

std::mutex waitMutex;
std::condition_variable waitDone;
bool shuttingDown = false;  // guarded by waitMutex

bool OnWindowThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void Post(std::function<void()> work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

// Runs work on the window thread and waits for its answer; fallback when the window thread
// is gone or shutting down.
template <class Result>
Result CallOnWindowThread(std::function<Result()> work, Result fallback) {
    if (!QCoreApplication::instance()) return fallback;
    {
        // Once the window goes, nothing new is shown: the asker gets the default answer.
        std::lock_guard<std::mutex> lock(waitMutex);
        if (shuttingDown) return fallback;
    }
    if (OnWindowThread()) return work();
    struct Call {
        Result result;
        bool done = false;
    };
    auto call = std::make_shared<Call>();
    call->result = fallback;
    Post([call, work = std::move(work)] {
        {
            std::lock_guard<std::mutex> lock(waitMutex);
            if (shuttingDown) return;
        }
        Result result = work();
        {
            std::lock_guard<std::mutex> lock(waitMutex);
            call->result = result;
            call->done = true;
        }
        waitDone.notify_all();
    });
    std::unique_lock<std::mutex> lock(waitMutex);
    waitDone.wait(lock, [&] { return call->done || shuttingDown; });
    return call->result;
}

template <class Work>
void OnWindow(Work work) {
    Post([work] {
        if (MainWindow* window = MainWindow::Instance()) work(window);
    });
}

QString Text(const char16_t* text) {
    return text ? QString::fromUtf16(text) : QString();
}

bool CopyOut(const QString& text, char16_t* buffer, int capacity) {
    if (!buffer || capacity <= 0 || text.size() + 1 > capacity) return false;
    std::copy(text.utf16(), text.utf16() + text.size(), buffer);
    buffer[text.size()] = 0;
    return true;
}

// The Remote view's title begins with a lock while the current place's connection is
// encrypted, and with an "insecure" mark while it is plain FTP.
QString ConnectionMark() {
    MainWindow* window = MainWindow::Instance();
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

// The window keeps the title the listing set last, without the mark: the mark is put in
// front again whenever the connection may have changed.
constexpr char kListedTitle[] = "listedTitle";

void ShowTitle(MainWindow* window) {
    const QString listed = window->property(kListedTitle).toString();
    if (!listed.isEmpty()) window->setWindowTitle(ConnectionMark() + listed);
}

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

int ShowBox(const QString& text, const QString& caption, uint32_t type) {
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
    QWidget* owner = QApplication::activeWindow();
    if (!owner) owner = MainWindow::Instance();
    QMessageBox box(icon, caption, text, buttons, owner);
    box.setObjectName(QStringLiteral("messageBox"));
    // Box texts carry server replies, file names and paths: never read them as markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    if ((type & 0xF) == kBoxReplaceCancel)
        box.button(QMessageBox::Yes)->setText(QStringLiteral("Replace"));
    // The second or third button is the default when the type asks for it.
    int defaultIndex = (type >> 8) & 0xF;
    QList<QAbstractButton*> order;
    for (QMessageBox::StandardButton b :
         {QMessageBox::Ok, QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore,
          QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
        if (QAbstractButton* button = box.button(b)) order.append(button);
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

int MessageBoxService(const char16_t* text, const char16_t* caption, uint32_t type) {
    QString boxText = Text(text), boxCaption = Text(caption);
    return CallOnWindowThread<int>([=] { return ShowBox(boxText, boxCaption, type); },
                                   DefaultAnswer(type));
}

void Beep(uint32_t) {
    Post([] { QApplication::beep(); });
}

bool SetClipboardText(const char16_t* text) {
    QString value = Text(text);
    return CallOnWindowThread<bool>(
        [value] {
            QApplication::clipboard()->setText(value);
            return true;
        },
        false);
}

bool GetClipboardText(char16_t* buffer, int capacity) {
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
    return found && CopyOut(*value, buffer, capacity);
}

bool ClearClipboard() {
    return CallOnWindowThread<bool>(
        [] {
            QApplication::clipboard()->clear();
            return true;
        },
        false);
}

bool OpenWithAssociatedProgram(const char* hostPath) {
    if (!hostPath) return false;
    QUrl url = QUrl::fromLocalFile(QFile::decodeName(hostPath));
    return CallOnWindowThread<bool>([url] { return QDesktopServices::openUrl(url); }, false);
}

int SystemIconIndex(const char* hostPath, uint32_t attributes, bool useGivenAttributes, bool,
                    char16_t* typeName, int typeNameCapacity) {
    if (!hostPath) return -1;
    QString type;
    int index =
        IconIndexForHostPath(hostPath, attributes, useGivenAttributes, typeName ? &type : nullptr);
    if (typeName && typeNameCapacity > 0 &&
        !CopyOut(type.left(typeNameCapacity - 1), typeName, typeNameCapacity))
        typeName[0] = 0;
    return index;
}

// The listing's wait, and the end of any wait before a question.
void SetWaitCursor(bool on) {
    Post([on] {
        static int depth = 0;  // window thread only
        if (on) {
            if (depth++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
        } else if (depth > 0 && --depth == 0) {
            QApplication::restoreOverrideCursor();
        }
        if (MainWindow* window = MainWindow::Instance()) window->ListingWaitChanged(on);
    });
}

void PostCommandService(int command) {
    MainWindow::PostCommand(command);
}

// The list view is always driven through the queue, even from the window thread: a caller
// may hold the rows lock, which the view takes to paint.
void SetItemCountService(int count, bool noInvalidateAll) {
    OnWindow([=](MainWindow* w) { w->SetItemCount(count, noInvalidateAll); });
}

void SelectRowService(int index) {
    OnWindow([=](MainWindow* w) { w->SelectRow(index); });
}

int RowsPerPageService() {
    MainWindow* window = MainWindow::Instance();
    return window ? window->CachedRowsPerPage() : 1;
}

void FocusPlaceListService() {
    OnWindow([](MainWindow* w) { w->FocusPlaceList(); });
}

void FocusListViewService() {
    OnWindow([](MainWindow* w) { w->FocusListView(); });
}

bool PlaceListHasFocusService() {
    MainWindow* window = MainWindow::Instance();
    return window && window->CachedPlaceListFocus();
}

void SetTitleService(const char16_t* title) {
    QString text = Text(title);
    OnWindow([text](MainWindow* w) {
        w->setProperty(kListedTitle, text);
        ShowTitle(w);
    });
}

void SetLargeIconModeService(bool large) {
    OnWindow([large](MainWindow* w) { w->SetLargeIconMode(large); });
}

int ChooseDeviceFile(const char16_t* title, char16_t* buffer, int capacity) {
    QString caption = Text(title);
    auto chosen = std::make_shared<std::u16string>();
    bool picked = CallOnWindowThread<bool>(
        [chosen, caption] {
            QString root = QFile::decodeName(DeviceRoot().c_str());
            QString path = QFileDialog::getOpenFileName(MainWindow::Instance(), caption, root);
            if (path.isEmpty()) return false;
            return HostToDevicePath(QFile::encodeName(path).toStdString(), chosen.get());
        },
        false);
    if (!picked) return 0;
    return CopyOut(QString::fromStdU16String(*chosen), buffer, capacity) ? 1 : 0;
}

bool RunOnWindowThreadService(const std::function<void()>& work) {
    // The work is copied: a caller released at shutdown must not leave it dangling.
    return CallOnWindowThread<bool>(
        [work] {
            work();
            return true;
        },
        false);
}

int AskCertificateTrustService(const CertificateQuestion& q) {
    // Owned copies: a caller released at shutdown must not leave the page reading its texts.
    struct Copy {
        std::u16string placeName, hostName;
        std::string subject, issuer, notBefore, notAfter, fingerprint, problem;
    };
    auto copy = std::make_shared<Copy>(Copy{
        q.placeName ? q.placeName : u"", q.hostName ? q.hostName : u"", q.subject ? q.subject : "",
        q.issuer ? q.issuer : "", q.notBefore ? q.notBefore : "", q.notAfter ? q.notAfter : "",
        q.fingerprint ? q.fingerprint : "", q.problem ? q.problem : ""});
    return CallOnWindowThread<int>(
        [copy] {
            const Copy& c = *copy;
            CertificateQuestion owned{
                c.placeName.c_str(), c.hostName.c_str(), c.subject.c_str(),     c.issuer.c_str(),
                c.notBefore.c_str(), c.notAfter.c_str(), c.fingerprint.c_str(), c.problem.c_str()};
            RefreshTitleMark();
            return AskCertificateTrust(owned);
        },
        int{kTrustCancel});
}

bool AskPasswordService(const PasswordQuestion& q, PasswordAnswer* answer) {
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
            return AskPassword(owned, &copy->answer);
        },
        false);
    if (given) *answer = copy->answer;
    // The copy may outlive this call (a window going away): its password goes now.
    std::fill(copy->answer.password.begin(), copy->answer.password.end(), u'\0');
    return given;
}

const UiServices qtServices = {
    MessageBoxService,        Beep,
    SetClipboardText,         GetClipboardText,
    ClearClipboard,           OpenWithAssociatedProgram,
    SystemIconIndex,          SetWaitCursor,
    PostCommandService,       SetItemCountService,
    SelectRowService,         RowsPerPageService,
    FocusPlaceListService,    FocusListViewService,
    PlaceListHasFocusService, SetTitleService,
    SetLargeIconModeService,  ChooseDeviceFile,
    RunOnWindowThreadService, AskCertificateTrustService,
    AskPasswordService,
};

}  // namespace

void RefreshTitleMark() {
    if (MainWindow* window = MainWindow::Instance()) ShowTitle(window);
}

const UiServices* QtUiServices() {
    return &qtServices;
}

void SetUiShuttingDown(bool value) {
    {
        std::lock_guard<std::mutex> lock(waitMutex);
        shuttingDown = value;
    }
    waitDone.notify_all();
}
