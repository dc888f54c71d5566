#include "app/dialogs/certificate_page.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/dialogs/dialog_owner.h"
#include "app/text_breaks.h"
#include "resources/resource_tables.h"
#include "shared/help.h"

namespace {

// The page's own commands, beside Done and Cancel of the dialog bar.
constexpr int kCommandTrustOnce = kCommandDone;

QString Text(int id) {
    const char16_t* text = LoadResourceString(id);
    return text ? QString::fromUtf16(text) : QString();
}

QString Narrow(const char* text) {
    return QString::fromUtf8(text ? text : "");
}

QString Wide(const char16_t* text) {
    return text ? QString::fromUtf16(text) : QString();
}

// "AB:CD:...": a space after every eighth byte's colon, so that the 95 characters of a SHA-256
// fingerprint wrap on a narrow screen instead of widening the page.
QString GroupedFingerprint(const QString& fingerprint) {
    const QStringList bytes = fingerprint.split(QLatin1Char(':'));
    QStringList groups;
    for (qsizetype i = 0; i < bytes.size(); i += 8)
        groups << bytes.mid(i, 8).join(QLatin1Char(':'));
    return groups.join(QStringLiteral(": "));
}

}  // namespace

CertificatePage::CertificatePage(QWidget* owner, const CertificateQuestion& q)
    : DialogPage(owner, Text(kStringCertificateCaption), kBarDoneCancel, kHelpTopicPlaceEditor,
                 Back::ToPlatform) {
    if (Keys()) {
        Keys()->SetButton(kCommandDone, kCommandTrustOnce, Text(kStringTrustOnce));
        Keys()->SetButton(kCommandCancel, kCommandCancel, Text(kStringTrustCancel));
    }
    auto* intro = new QLabel(WithBreaks(
        Text(kStringCertificateIntro).arg(Wide(q.placeName), Wide(q.hostName), Narrow(q.problem))));
    intro->setObjectName(QStringLiteral("certificateIntro"));
    intro->setWordWrap(true);
    // Server texts are never read as markup.
    intro->setTextFormat(Qt::PlainText);
    Body()->addWidget(intro);
    auto field = [this](int label, const QString& value, const char* name) {
        AddLabel(Text(label));
        auto* text = new QLabel(value);
        text->setObjectName(QLatin1String(name));
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        Body()->addWidget(text);
    };
    // The fingerprint first, as the intro asks: on a small screen it is on the first page.
    field(kStringCertificateFingerprint, GroupedFingerprint(Narrow(q.fingerprint)), "fingerprint");
    // Names without spaces ("CN=host,O=...") may break at their punctuation.
    field(kStringCertificateSubject, WithBreaks(Narrow(q.subject)), "subject");
    field(kStringCertificateIssuer, WithBreaks(Narrow(q.issuer)), "issuer");
    field(kStringCertificateValidFrom, Narrow(q.notBefore), "notBefore");
    field(kStringCertificateValidUntil, Narrow(q.notAfter), "notAfter");

    const struct {
        int answer;
        int text;
        const char* name;
    } buttons[] = {{kTrustOnce, kStringTrustOnce, "trustOnce"},
                   {kTrustAlways, kStringTrustAlways, "trustAlways"},
                   {kTrustCancel, kStringTrustCancel, "trustCancel"}};
    for (const auto& b : buttons) {
        auto* button = new QPushButton(Text(b.text));
        button->setObjectName(QLatin1String(b.name));
        button->setAutoDefault(true);
        const int answer = b.answer;
        connect(button, &QPushButton::clicked, this, [this, answer] { Finish(answer); });
        Body()->addWidget(button);
    }
    Body()->addStretch(1);
    // Nothing is trusted by a stray Enter: the safe answer has the focus.
    AnswerButton(kTrustCancel)->setFocus();
    AnswerButton(kTrustCancel)->setDefault(true);
}

QPushButton* CertificatePage::AnswerButton(int answer) const {
    const char* name = answer == kTrustOnce     ? "trustOnce"
                       : answer == kTrustAlways ? "trustAlways"
                                                : "trustCancel";
    return findChild<QPushButton*>(QLatin1String(name));
}

void CertificatePage::Finish(int answer) {
    answer_ = answer;
    done(answer == kTrustCancel ? kCommandCancel : kCommandDone);
}

void CertificatePage::Command(int command) {
    if (command == kCommandTrustOnce) {
        Finish(kTrustOnce);
        return;
    }
    if (command == kCommandCancel) {
        Finish(kTrustCancel);
        return;
    }
    DialogPage::Command(command);
}

int AskCertificateTrust(const CertificateQuestion& question) {
    CertificatePage page(DialogOwner(), question);
    if (page.Run() == kNoKeyBar) return kTrustCancel;
    return page.Answer();
}
