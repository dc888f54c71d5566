#pragma once
// The certificate trust question: a full-screen page that shows a server certificate that did
// not verify (subject, issuer, validity, SHA-256 fingerprint) and takes one of three answers.
// The left soft key accepts once, the right key cancels, Back cancels; the answer buttons in
// the page are reached with Up and Down and pressed with Enter. Cancel has the focus first.
#include <QPushButton>

#include "app/dialogs/dialog_page.h"
#include "platform/ui_services.h"

class CertificatePage : public DialogPage {
    Q_OBJECT
public:
    CertificatePage(QWidget* owner, const CertificateQuestion& question);

    // A TrustAnswer once the page has ended.
    int Answer() const { return answer_; }
    QPushButton* AnswerButton(int answer) const;

    void Command(int command) override;

private:
    void Finish(int answer);

    int answer_ = kTrustCancel;
};

// Runs the question on the window thread: a TrustAnswer (kTrustCancel when the page could not
// be shown).
int AskCertificateTrust(const CertificateQuestion& question);
