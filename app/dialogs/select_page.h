#pragma once
// The open-file dialogs: ShowOpenFileDialog and the built-in "Select" chooser of device files.
#include <QLineEdit>
#include <QListWidget>
#include <cstdint>
#include <string>

#include "app/dialogs/dialog_page.h"

// The platform's open-file record, as far as the program fills it.
struct OpenFileRecord {
    uint32_t structSize;            // 76
    void* owner;                    // unused on the host: the active window owns the dialog
    void* instance;                 // 0: the program's own
    const char16_t* filter;         // pairs of description and pattern, each ended by a zero,
                                    // the list ended by an empty text
    uint32_t filterIndex;           // 1-based; 0 for the first pair
    char16_t* file;                 // in: a path to start from; out: the chosen full path
    uint32_t maxFile;               // capacity of file in units, terminator included
    const char16_t* initialFolder;  // used when file is empty
    const char16_t* title;
    uint32_t flags;
};

// Answers 1 when a file was chosen (its full device path is in record->file), else 0. On the
// host the platform's own dialogs do not exist, so the built-in "Select" dialog serves.
int ShowOpenFileDialog(OpenFileRecord* record);

// The description and pattern the dialog uses: the pair numbered filterIndex, the first pair
// for 0 or a number past the last. Empty texts when the list is empty.
void SelectedFilter(const char16_t* filter, uint32_t filterIndex, std::u16string* description,
                    std::u16string* pattern);

class SelectPage : public DialogPage {
    Q_OBJECT
public:
    SelectPage(QWidget* owner, OpenFileRecord* record);

    QListWidget* List() const { return list_; }
    QLineEdit* NameEdit() const { return name_; }
    // The device folder shown, ending in "\".
    const std::u16string& Folder() const { return folder_; }
    // Lists folder (a device path); false when it cannot be read (the list stays as it was).
    bool ShowFolder(const std::u16string& folder);
    void UpFolder();

    void Command(int command) override;

protected:
    bool OnDone() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RowChanged();
    void ShowLeftKey(int stringNumber);
    // Left key and 45001: expand a folder, select a file, or go up.
    void Act(bool selectOnly);

    OpenFileRecord* record_;
    QListWidget* list_;
    QLineEdit* name_;
    std::u16string folder_;
    std::u16string pattern_;
    bool upFolderMode_ = true;
};

// The browser's open-file hook: filter is the description of a filter that shows every file
// ("Any File"); flags are the caller's. Writes the chosen device path into buffer (capacity
// units) and answers 1, else 0. Window thread.
int ChooseDeviceFileForBrowser(const char16_t* title, const char16_t* filter, uint32_t flags,
                               char16_t* buffer, int capacity);

// A chooser of device files in the UiServices form: writes the chosen device path into buffer
// (capacity units) and answers 1, else 0. Runs on the window thread.
int ChooseDeviceFileBySelect(const char16_t* title, char16_t* buffer, int capacity);
