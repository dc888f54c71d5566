/*
 * Shows the options of one file source as four lists and three check boxes and writes them back on
 * Done. The constructor first creates the controls in the platform's layout, then fills them from
 * the source; OnDone reads them in turn. Controls are found again by their number, kept as the
 * object name, so both layouts have to use the same numbers. A list's selected position is itself
 * the stored value, which ties the order of the text tables to saved settings.
 */
#include "app/dialogs/options_page.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

#include "app/dialogs/dialog_owner.h"
#include "app/screen_routines.h"
#include "shared/help.h"

namespace {

// The position works as a sum of bits: 1 Standard, 2 Hidden, 4 System, 8 ROM, with 0 for any file.
// For example 13 is 1 + 4 + 8, "Standard, System, ROM". The sum 15 has no item, so it shows no
// selection.
const char* const kFileTypes[] = {
    "Any File",     "Standard Files",        "Hidden Files",        "Standard, Hidden",
    "System Files", "Standard, System",      "Hidden, System",      "Standard, Hidden, System",
    "ROM Files",    "Standard, ROM",         "Hidden, ROM",         "Standard, Hidden, ROM",
    "System, ROM",  "Standard, System, ROM", "Hidden, System, ROM",
};
const char* const kTitleInfo[] = {"Path", "Path and Filter", "Path and Count",
                                  "Path, Filter, and Count"};
// A stored 3 shows "Overwrite". A new choice belongs at the end, since inserting one earlier would
// give stored numbers another meaning.
const char* const kConfirm[] = {"Never (Automatic)",     "Any Overwrite & Delete",
                                "Delete Files & Folder", "Overwrite",
                                "Delete File",           "Delete Folder"};
const char* const kNetworkPrompt[] = {
    "Never (Automatic)", "Never (Don't Connect)", "Any Connection",  "Network Connection",
    "Server Connection", "Server Re-Connect",     "Network & Server"};

// N comes from the table itself, so the range check follows when items are added: with the four
// title items, 3 is selected and 4 is not.
template <size_t N>
void Fill(SpinnerList* list, const char* const (&items)[N], long long value) {
    list->clear();
    for (const char* item : items) list->addItem(QString::fromUtf8(item));
    // A stored value with no item leaves the list without a selection.
    list->setCurrentIndex(value >= 0 && value < static_cast<long long>(N) ? int(value) : -1);
}

// A selection goes into its field; no selection keeps the field as it was.
template <typename T>
void Store(const SpinnerList* list, std::atomic<T>& field) {
    // An empty list or an unknown stored value reports index -1, which must not reach the field.
    if (list->currentIndex() >= 0) field = static_cast<T>(list->currentIndex());
}

}  // namespace

OptionsPage::OptionsPage(QWidget* owner, FileSource* source, bool withNetworkList)
    : DialogPage(owner, QStringLiteral("Ftp Options"), kBarDoneCancel, kHelpTopicOptions,
                 Back::ToPlatform),
      source_(source),
      withNetworkList_(withNetworkList) {
    auto list = [this](int id) {
        auto* l = new SpinnerList;
        l->setObjectName(QString::number(id));
        Body()->addWidget(l);
        return l;
    };
    auto box = [this](int id, const char* text) {
        auto* b = new QCheckBox(QString::fromUtf8(text));
        b->setObjectName(QString::number(id));
        Body()->addWidget(b);
        return b;
    };
    // Both branches have to create lists 5001 to 5004, because the code below and OnDone use them
    // without a null check.
    if (isPocketPC) {
        // Template 142.
        AddLabel(QStringLiteral("Dislpay Options:"));
        AddLabel(QStringLiteral("File Types:"));
        list(5001);
        AddLabel(QStringLiteral("In Title:"));
        list(5002);
        AddLabel(QStringLiteral("Confirmation Promts:"));
        AddLabel(QStringLiteral("General:"));
        list(5003);
        AddLabel(QStringLiteral("Network:"));
        list(5004);
    } else {
        // Template 106.
        AddLabel(QStringLiteral("Dislpay File Types:"));
        list(5001);
        AddLabel(QStringLiteral("Dislpay in Title:"));
        list(5002);
        AddLabel(QStringLiteral("Prompt for Confirmation:"));
        list(5003);
        AddLabel(QStringLiteral("Network Connection Prompt:"));
        list(5004);
        AddLabel(QStringLiteral("User Interface Options:"));
    }
    box(5005, "Start from Last Folder");
    box(5006, "Show Parent Folder");
    box(5007, "Show File Extentions");
    Body()->addStretch(1);

    Fill(List(5001), kFileTypes, source_->showFiles.load());
    Fill(List(5003), kConfirm, source_->confirmMode.load());
    Fill(List(5002), kTitleInfo, source_->titleInfo.load());
    // Without the network list, 5004 stays on the page but empty, and OnDone leaves its field
    // alone.
    if (withNetworkList_) Fill(List(5004), kNetworkPrompt, source_->networkPrompt.load());
    Box(5005)->setChecked(source_->saveFolder.load() != 0);
    Box(5006)->setChecked(source_->showParent.load() != 0);
    Box(5007)->setChecked(source_->showExtensions.load() != 0);
    List(5001)->setFocus();
}

// Answers null when no list has this number; a check box with the same number would not match, as
// the type counts too.
SpinnerList* OptionsPage::List(int id) const {
    return findChild<SpinnerList*>(QString::number(id));
}

QCheckBox* OptionsPage::Box(int id) const {
    return findChild<QCheckBox*>(QString::number(id));
}

bool OptionsPage::OnDone() {
    Store(List(5001), source_->showFiles);
    Store(List(5003), source_->confirmMode);
    Store(List(5002), source_->titleInfo);
    if (withNetworkList_) Store(List(5004), source_->networkPrompt);
    source_->saveFolder = Box(5005)->isChecked() ? 1 : 0;
    source_->showParent = Box(5006)->isChecked() ? 1 : 0;
    source_->showExtensions = Box(5007)->isChecked() ? 1 : 0;
    return true;
}

// Puts the focus back on the first list whenever the page becomes active, not just when it is
// built.
void OptionsPage::OnActivated() {
    List(5001)->setFocus();
}

int RunOptionsPage(FileSource* source, bool withNetworkList) {
    if (!source) return 0;
    OptionsPage page(DialogOwner(), source, withNetworkList);
    return page.Run();
}
