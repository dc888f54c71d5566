#pragma once
// The password question of a place that has no stored password: a page with the place's user
// and host, a password field and a "Remember" box. Done (the left soft key, or Enter in the
// field) logs in with what was typed; Cancel and Back log in with nothing.
#include <QCheckBox>
#include <QLineEdit>

#include "app/dialogs/dialog_page.h"
#include "platform/ui_services.h"

class PasswordPage : public DialogPage {
    Q_OBJECT
public:
    PasswordPage(QWidget* owner, const PasswordQuestion& question);

    QLineEdit* Field() const { return field_; }
    QCheckBox* RememberBox() const { return remember_; }

private:
    QLineEdit* field_ = nullptr;
    QCheckBox* remember_ = nullptr;
};

// Runs the question on the window thread. True with *answer filled on Done.
bool AskPassword(const PasswordQuestion& question, PasswordAnswer* answer);
