#pragma once
// The options page that the Device and the Remote source share (templates 106 and 142): the
// option lists with spinners and the three check boxes, read from and written into the state
// fields of one FileSource.
#include "app/dialogs/dialog_page.h"
#include "browser/file_source.h"

class QCheckBox;

class OptionsPage : public DialogPage {
    Q_OBJECT
public:
    // withNetworkList: fill list 5004 ("Network Connection Prompt:") and store it; the Device
    // source leaves it empty.
    OptionsPage(QWidget* owner, FileSource* source, bool withNetworkList);

    SpinnerList* List(int id) const;
    QCheckBox* Box(int id) const;

protected:
    bool OnDone() override;
    void OnActivated() override;

private:
    FileSource* source_;
    bool withNetworkList_;
};

// Runs the options page over source; answers 1 (Done, the fields are written), 2 (Cancel),
// 0 (closed) or kNoKeyBar.
int RunOptionsPage(FileSource* source, bool withNetworkList);
