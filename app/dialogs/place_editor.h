#pragma once
// The place editor "Ftp Connection" and its "Advanced" page.
#include <QCheckBox>
#include <QLineEdit>
#include <QToolButton>

#include "app/dialogs/dialog_page.h"
#include "remote/place_editor_hook.h"

// A number field's spinner. It steps from lower towards upper with its "up" button; the
// bounds may be given reversed (lower above upper), as the keypad's spinners have them.
// Typing is not limited to the range: the field keeps what was typed.
class NumberSpinner : public QWidget {
    Q_OBJECT
public:
    NumberSpinner(QLineEdit* buddy, int lower, int upper, QWidget* parent = nullptr);
    int Lower() const { return lower_; }
    int Upper() const { return upper_; }
    void StepUp();
    void StepDown();

private:
    void Step(int towardsUpper);

    QLineEdit* buddy_;
    int lower_;
    int upper_;
};

class AdvancedPlacePage : public DialogPage {
    Q_OBJECT
public:
    AdvancedPlacePage(QWidget* owner, PlaceEditorRecord* record);

    QLineEdit* Field(int id) const { return findChild<QLineEdit*>(QString::number(id)); }
    QCheckBox* Box(int id) const { return findChild<QCheckBox*>(QString::number(id)); }
    NumberSpinner* Spinner(int id) const { return findChild<NumberSpinner*>(QString::number(id)); }

protected:
    bool OnDone() override;

private:
    PlaceEditorRecord* record_;
};

class PlaceEditorPage : public DialogPage {
    Q_OBJECT
public:
    PlaceEditorPage(QWidget* owner, PlaceEditorRecord* record);

    QLineEdit* Field(int id) const { return findChild<QLineEdit*>(QString::number(id)); }
    QCheckBox* AnonymousBox() const { return anonymous_; }
    // "Security:" (control 1011): the place's PlaceSecurity, item by item.
    SpinnerList* SecurityList() const { return security_; }

    void Command(int command) override;

protected:
    bool OnDone() override;

private:
    // The connection name follows the host while it is derived from it: the host alone, or
    // the new place's name around it. Typing in the name ends that.
    void FollowHostIfDerived();
    void HostEdited(const QString& host);
    void AnonymousClicked();

    PlaceEditorRecord* record_;
    bool nameFollowsHost_ = false;
    QString namePrefix_;
    QString nameSuffix_;
    QLineEdit* name_;
    QLineEdit* host_;
    QLineEdit* user_;
    QLineEdit* password_;
    QCheckBox* anonymous_;
    SpinnerList* security_;
};

// Runs the place editor over record (the core has filled a new one with the defaults):
// 1 Done, 0 otherwise. Without a soft-key bar it shows "Unable to create Keybar." and
// answers 0. AppDialogs::EditPlace runs it.
int PlaceEditor(PlaceEditorRecord* record, int isNew);
// Runs the "Advanced" page over record: 1 Done, 0 otherwise (the record is then unchanged).
int AdvancedPlaceEditor(PlaceEditorRecord* record);

// The host text the name rule follows, kept from one editor run to the next.
QString RememberedHost();
void SetRememberedHost(const QString& host);
