#include "app/dialogs/place_editor.h"

#include <QHBoxLayout>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <iterator>

#include "app/dialogs/dialog_owner.h"
#include "app/screen_routines.h"
#include "platform/ui_services.h"
#include "remote/ftp_options.h"
#include "remote/place_record.h"
#include "resources/resource_tables.h"
#include "shared/help.h"

namespace {

constexpr int kHostUnits = 260;
constexpr int kSpinnerLow = 1;
constexpr int kSpinnerHigh = 32767;

// No connection name contains this text, so the first editor run changes no name.
QString rememberedHost = QStringLiteral("~!@^&*(#$");

QLineEdit* AddField(DialogPage* page, const QString& label, int id, int maxLength) {
    page->AddLabel(label);
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::number(id));
    edit->setMaxLength(maxLength);
    page->Body()->addWidget(edit);
    return edit;
}

QCheckBox* AddBox(DialogPage* page, const QString& text, int id) {
    auto* box = new QCheckBox(text);
    box->setObjectName(QString::number(id));
    page->Body()->addWidget(box);
    return box;
}

void ShowNoKeyBar() {
    Ui().messageBox(u"Unable to create Keybar.", u"Edit Ftp Place", kBoxIconError);
}

// Selects the part of the host a user most likely changes: from its first "." (its start
// when it has none) to the first "." at or after length - 7 (its end when there is none, or
// when the host has at most 7 characters).
void SelectHostPart(QLineEdit* host) {
    QString text = host->text();
    int length = int(text.size());
    int start = std::max<int>(0, int(text.indexOf(u'.')));
    int end = length;
    if (length > 7) {
        int dot = int(text.indexOf(u'.', length - 7));
        if (dot >= 0) end = dot;
    }
    if (end < start) end = start;
    host->setSelection(start, end - start);
}

}  // namespace

QString RememberedHost() {
    return rememberedHost;
}

void SetRememberedHost(const QString& host) {
    rememberedHost = host.left(kHostUnits - 1);
}

NumberSpinner::NumberSpinner(QLineEdit* buddy, int lower, int upper, QWidget* parent)
    : QWidget(parent), buddy_(buddy), lower_(lower), upper_(upper) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    auto* down = new QToolButton(this);
    auto* up = new QToolButton(this);
    down->setArrowType(Qt::LeftArrow);
    up->setArrowType(Qt::RightArrow);
    for (QToolButton* b : {down, up}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRepeat(true);
        layout->addWidget(b);
    }
    down->setObjectName(QStringLiteral("down"));
    up->setObjectName(QStringLiteral("up"));
    connect(up, &QToolButton::clicked, this, &NumberSpinner::StepUp);
    connect(down, &QToolButton::clicked, this, &NumberSpinner::StepDown);
}

void NumberSpinner::StepUp() {
    Step(1);
}

void NumberSpinner::StepDown() {
    Step(-1);
}

void NumberSpinner::Step(int towardsUpper) {
    int low = std::min(lower_, upper_);
    int high = std::max(lower_, upper_);
    bool ok = false;
    qlonglong value = buddy_->text().toLongLong(&ok);
    if (!ok) value = lower_;
    value = std::clamp<qlonglong>(value, low, high);
    int direction = upper_ >= lower_ ? towardsUpper : -towardsUpper;
    value = std::clamp<qlonglong>(value + direction, low, high);
    buddy_->setText(QString::number(value));
}

AdvancedPlacePage::AdvancedPlacePage(QWidget* owner, PlaceEditorRecord* record)
    : DialogPage(owner, QStringLiteral("Ftp Connection"), kBarDoneCancel, kHelpTopicAdvancedPlace,
                 Back::ToControl),
      record_(record) {
    QLineEdit* folder =
        AddField(this, QStringLiteral("Startup Folder:"), 1801, int(kPlaceEditorFolderLimit));
    folder->setText(QString::fromStdU16String(record->startFolder));

    // Spinners run from 1 to 32767, with the bounds reversed in the keypad form.
    int lower = isPocketPC ? kSpinnerLow : kSpinnerHigh;
    int upper = isPocketPC ? kSpinnerHigh : kSpinnerLow;
    auto number = [&](const QString& label, int id, int spinnerId, uint32_t value) {
        AddLabel(label);
        auto* row = new QHBoxLayout;
        auto* edit = new QLineEdit;
        edit->setObjectName(QString::number(id));
        // Digits only; any unsigned 32-bit number.
        edit->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9]{0,10}")), edit));
        edit->setInputMethodHints(Qt::ImhDigitsOnly);
        edit->setText(QString::number(value));
        auto* spinner = new NumberSpinner(edit, lower, upper);
        spinner->setObjectName(QString::number(spinnerId));
        row->addWidget(edit, 1);
        row->addWidget(spinner);
        Body()->addLayout(row);
    };
    number(QStringLiteral("Port:"), 1006, 1007, record->port);
    number(QStringLiteral("Timeout:"), 1008, 1009, record->timeout);
    AddBox(this, QStringLiteral("Enable Passive Mode"), 1004)->setChecked(record->passiveMode);
    AddBox(this, QStringLiteral("Remember Current Folder"), 1010)
        ->setChecked(record->rememberFolder);
    AddBox(this, QStringLiteral("Automatically Reconnect"), 152)->setChecked(record->autoReconnect);
    Body()->addStretch(1);
    folder->setFocus();
}

bool AdvancedPlacePage::OnDone() {
    record_->startFolder = TextToString(Field(1801)->text(), kPlaceEditorFolderLimit);
    record_->passiveMode = Box(1004)->isChecked() ? 1 : 0;
    record_->rememberFolder = Box(1010)->isChecked() ? 1 : 0;
    record_->autoReconnect = Box(152)->isChecked() ? 1 : 0;
    // The numbers as typed, not clamped to the spinners' range; a number past 32 bits keeps
    // the value the record had.
    auto take = [](QLineEdit* edit, uint32_t* field) {
        bool ok = false;
        qulonglong value = edit->text().toULongLong(&ok);
        if (edit->text().isEmpty()) {
            *field = 0;
        } else if (ok && value <= 0xFFFFFFFFull) {
            *field = uint32_t(value);
        }
    };
    take(Field(1006), &record_->port);
    take(Field(1008), &record_->timeout);
    return true;
}

int AdvancedPlaceEditor(PlaceEditorRecord* record) {
    if (!record) return 0;
    // The page edits a copy, so Cancel leaves the record as it was. The password, which the
    // page does not show, stays out of the copy.
    std::u16string password = std::move(record->password);
    PlaceEditorRecord edited = *record;
    int result;
    {
        AdvancedPlacePage page(DialogOwner(), &edited);
        result = page.Run();
    }
    if (result == kNoKeyBar) ShowNoKeyBar();
    if (result == kCommandDone) *record = std::move(edited);
    record->password = std::move(password);
    return result == kCommandDone ? 1 : 0;
}

PlaceEditorPage::PlaceEditorPage(QWidget* owner, PlaceEditorRecord* record)
    : DialogPage(owner, QStringLiteral("Ftp Connection"), kBarPlaceEditor, kHelpTopicPlaceEditor,
                 Back::ToControl),
      record_(record) {
    name_ = AddField(this, QStringLiteral("Connection Name:"), 1216, int(kPlaceEditorNameLimit));
    host_ = AddField(this, QStringLiteral("Host Name:"), 1001, int(kPlaceEditorHostLimit));
    anonymous_ = AddBox(this, QStringLiteral("Anonymous"), 150);
    user_ = AddField(this, QStringLiteral("User Name:"), 1002, int(kPlaceEditorLoginLimit));
    password_ = AddField(this, QStringLiteral("Password:"), 1003, int(kPlaceEditorLoginLimit));
    password_->setEchoMode(QLineEdit::Password);
    AddLabel(QString::fromUtf16(LoadResourceString(kStringSecurityLabel)));
    security_ = new SpinnerList;
    security_->setObjectName(QStringLiteral("1011"));
    for (int id : {kStringSecurityTlsIfOffered, kStringSecurityRequireTls, kStringSecurityPlainFtp})
        security_->addItem(QString::fromUtf16(LoadResourceString(id)));
    const int security = record->security;
    security_->setCurrentIndex(security < kPlaceSecurityChoices ? security
                                                                : int{kSecurityTlsIfOffered});
    Body()->addWidget(security_);
    Body()->addStretch(1);
    if (Keys()) Keys()->AddHelpItem(Keys()->RightCommand());

    name_->setText(QString::fromStdU16String(record->connectionName));
    // Filling the host is no edit: a name is changed only by the user's typing, never by
    // opening the editor after another place's host was remembered.
    host_->setText(QString::fromStdU16String(record->hostName));
    SetRememberedHost(host_->text());
    FollowHostIfDerived();
    connect(host_, &QLineEdit::textEdited, this, &PlaceEditorPage::HostEdited);
    // A name typed by hand is the user's own from then on.
    connect(name_, &QLineEdit::textEdited, this, [this] { nameFollowsHost_ = false; });
    SelectHostPart(host_);
    host_->setFocus();
    user_->setText(QString::fromStdU16String(record->userName));
    password_->setText(QString::fromStdU16String(record->password));
    if (user_->text() == QLatin1String("anonymous")) {
        anonymous_->setChecked(true);
        AnonymousClicked();
    }
    connect(anonymous_, &QCheckBox::clicked, this, &PlaceEditorPage::AnonymousClicked);
}

void PlaceEditorPage::FollowHostIfDerived() {
    // The name a new place gets around its host ("My HOST Connection"), or the host alone.
    PlaceEditorRecord fresh{};
    FillNewPlaceDefaults(&fresh);
    const QString freshName = QString::fromStdU16String(fresh.connectionName);
    const QString freshHost = QString::fromStdU16String(fresh.hostName);
    const qsizetype at = freshHost.isEmpty() ? -1 : freshName.indexOf(freshHost);
    const QString name = name_->text(), host = host_->text();
    if (at >= 0) {
        const QString before = freshName.left(at), after = freshName.mid(at + freshHost.size());
        if (name == before + host + after) {
            namePrefix_ = before;
            nameSuffix_ = after;
            nameFollowsHost_ = true;
            return;
        }
    }
    // A name that is the host itself follows it; any other name is the place's own.
    namePrefix_.clear();
    nameSuffix_.clear();
    nameFollowsHost_ = name == host;
}

void PlaceEditorPage::HostEdited(const QString& host) {
    // The whole name is made again around the host: never a search for the old host's text
    // inside it, which could match any part of a name.
    if (nameFollowsHost_) name_->setText(namePrefix_ + host.left(259) + nameSuffix_);
    SetRememberedHost(host);
}

void PlaceEditorPage::AnonymousClicked() {
    bool locked = anonymous_->isChecked();
    user_->setReadOnly(locked);
    password_->setReadOnly(locked);
}

void PlaceEditorPage::Command(int command) {
    if (command == kCommandAdvanced) {
        AdvancedPlaceEditor(record_);
        return;
    }
    if (command == kCommandForgetCertificate) {
        // Takes effect with Done, like every other change on this page.
        record_->forgetCertificate = 1;
        Ui().messageBox(
            u"The certificate trusted for this place is forgotten when you choose "
            u"Done. The next connection shows the server's certificate and asks "
            u"again.",
            u"Edit Ftp Place", kBoxOk | kBoxIconInformation);
        return;
    }
    DialogPage::Command(command);
}

bool PlaceEditorPage::OnDone() {
    if (security_->currentIndex() >= 0)
        record_->security = static_cast<uint8_t>(security_->currentIndex());
    record_->connectionName = TextToString(name_->text(), kPlaceEditorNameLimit);
    record_->hostName = TextToString(host_->text(), kPlaceEditorHostLimit);
    // The old password is wiped before its buffer is given up.
    WipeEditorPassword(record_);
    if (anonymous_->isChecked()) {
        record_->userName = u"anonymous";
        record_->password =
            TextToString(QString::fromUtf16(AnonymousPassword()), kPlaceEditorLoginLimit);
    } else {
        record_->userName = TextToString(user_->text(), kPlaceEditorLoginLimit);
        record_->password = TextToString(password_->text(), kPlaceEditorLoginLimit);
    }
    return true;
}

int PlaceEditor(PlaceEditorRecord* record, int) {
    if (!record) return 0;
    int result;
    {
        PlaceEditorPage page(DialogOwner(), record);
        result = page.Run();
    }
    if (result == kNoKeyBar) {
        ShowNoKeyBar();
        return 0;
    }
    return result == kCommandDone ? 1 : 0;
}
