/*
 * Gives the window's commands plain functions that open dialogs. They take the owner from
 * DialogOwner at the moment of the call and pass the work on to the page, the shared code or the
 * current source.
 */
#include "app/dialogs/dialog_install.h"

#include "app/dialogs/about_page.h"
#include "app/dialogs/dialog_owner.h"
#include "app/dialogs/help_viewer.h"
#include "app/dialogs/properties_page.h"
#include "browser/file_source.h"
#include "browser/listing_model.h"
#include "shared/help.h"
#include "shared/properties.h"

namespace {}  // namespace

void InstallDialogs() {
    InstallHelpOpener();
}

int ShowPropertiesForRow(const RowRecord* row) {
    if (!row) return 0;
    DialogRequest request{16, DialogOwner(), nullptr, const_cast<RowRecord*>(row)};
    return ShowProperties(&request);
}

int ShowSettings() {
    FileSource* source = currentSource.load();
    // Without a current source the answer is the same as for options not accepted.
    if (!source) return 0;
    DialogRequest request{16, DialogOwner(), nullptr, nullptr};
    return source->ShowOptions(&request);
}

void ShowAboutBox() {
    AboutPage page(DialogOwner());
    page.Run();
}

void ShowHelpTopic(int topic) {
    ShowHelp(DialogOwner(), topic);
}
