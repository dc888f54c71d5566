#pragma once
// The properties page "File Properties": the icon and the text lines of one entry of the
// current source, with folder totals.
#include <QLabel>

#include "app/dialogs/dialog_page.h"
#include "browser/file_source.h"
#include "shared/properties.h"

class PropertiesPage : public DialogPage {
    Q_OBJECT
public:
    // listed: what the row's listing said of the entry (see BuildPropertiesContent).
    PropertiesPage(QWidget* owner, const char16_t* path, FileSource* source,
                   const ListedEntry* listed = nullptr);

    // The text as shown (lines joined by "\n").
    QString Text() const { return text_->text(); }
    // Builds the content again; a folder is counted again (the page shows "Determining Folder
    // Size" while the count runs).
    void Refresh();

protected:
    void showEvent(QShowEvent* event) override;
    // Coming back after another window covered it repaints the page, counting again.
    void changeEvent(QEvent* event) override;

private:
    std::u16string path_;
    FileSource* source_;
    bool hasListed_ = false;
    ListedEntry listed_;
    QLabel* icon_;
    QLabel* text_;
    bool refreshing_ = false;
    bool covered_ = false;
};

// Runs the page for request->item (a row record, which holds the path) over the current
// source: 1 when it ended with Done, else 0 (also without a soft-key bar).
int ShowProperties(DialogRequest* request);
