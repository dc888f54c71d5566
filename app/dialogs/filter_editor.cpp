/*
 * Edits one filter record in a modal page. The constructor builds the controls and copies the
 * record into them, and OnDone copies them back, so the record changes only on Done and Cancel
 * leaves it as it was. The page keeps just a pointer, so the record has to outlive the run.
 */
#include "app/dialogs/filter_editor.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/dialogs/dialog_owner.h"
#include "device/filter_record.h"
#include "shared/help.h"

FilterEditorPage::FilterEditorPage(QWidget* owner, FilterEditorRecord* record)
    : DialogPage(owner, QStringLiteral("File Filter"), kBarDoneCancel, kHelpTopicFilterEditor,
                 Back::ToPlatform),
      record_(record) {
    AddLabel(QStringLiteral("Filter Name:"));
    name_ = new QLineEdit;
    name_->setObjectName(QStringLiteral("1216"));
    name_->setMaxLength(int(kFilterEditorNameLimit));
    Body()->addWidget(name_);
    AddLabel(QStringLiteral("Show the following files:"));
    pattern_ = new QLineEdit;
    pattern_->setObjectName(QStringLiteral("1603"));
    pattern_->setMaxLength(int(kFilterEditorPatternLimit));
    Body()->addWidget(pattern_);
    isolated_ = new QCheckBox(QStringLiteral("Isolated File System"));
    isolated_->setObjectName(QStringLiteral("1000"));
    Body()->addWidget(isolated_);
    track_ = new QCheckBox(QStringLiteral("Track Last Folder"));
    track_->setObjectName(QStringLiteral("1010"));
    Body()->addWidget(track_);
    QLabel* note = AddLabel(QStringLiteral(
        "Filter's can have any name and multiple file match types. To add more than one type, "
        "use a semi-colon."));
    note->setFont(font());  // a note, not a caption
    Body()->addStretch(1);

    // The length limits are already set here, so a stored text longer than its limit is shown cut,
    // and Done then writes the shortened text back.
    name_->setText(QString::fromStdU16String(record_->name));
    pattern_->setText(QString::fromStdU16String(record_->pattern));
    // Any nonzero value shows as checked, and Done writes it back as exactly 1.
    isolated_->setChecked(record_->isolatedFileSystem != 0);
    track_->setChecked(record_->trackLastFolder != 0);
    name_->setFocus();
}

bool FilterEditorPage::OnDone() {
    record_->name = TextToString(name_->text(), kFilterEditorNameLimit);
    record_->pattern = TextToString(pattern_->text(), kFilterEditorPatternLimit);
    record_->isolatedFileSystem = isolated_->isChecked() ? 1 : 0;
    record_->trackLastFolder = track_->isChecked() ? 1 : 0;
    return true;
}

int RunFilterEditor(FilterEditorRecord* record) {
    // A null record answers 0, the same as a page that was closed, and no page is made.
    if (!record) return 0;
    FilterEditorPage page(DialogOwner(), record);
    return page.Run();
}
