#pragma once
// The filter editor "File Filter": name, pattern and the two folder switches of one filter.
#include <QCheckBox>
#include <QLineEdit>

#include "app/dialogs/dialog_page.h"
#include "device/device_dialog_hooks.h"

class FilterEditorPage : public DialogPage {
    Q_OBJECT
public:
    FilterEditorPage(QWidget* owner, FilterEditorRecord* record);

    QLineEdit* NameEdit() const { return name_; }
    QLineEdit* PatternEdit() const { return pattern_; }
    QCheckBox* IsolatedBox() const { return isolated_; }
    QCheckBox* TrackBox() const { return track_; }

protected:
    bool OnDone() override;

private:
    FilterEditorRecord* record_;
    QLineEdit* name_;
    QLineEdit* pattern_;
    QCheckBox* isolated_;
    QCheckBox* track_;
};

// Runs the editor over record: 1 Done (record written), 2 Cancel, 0 closed, -10 without a
// soft-key bar. AppDialogs::EditFilter runs it.
int RunFilterEditor(FilterEditorRecord* record);
