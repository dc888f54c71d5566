#include "app/dialogs/dialog_install.h"

#include <QDate>
#include <QLocale>

#include "app/dialogs/about_page.h"
#include "app/dialogs/dialog_owner.h"
#include "app/dialogs/help_viewer.h"
#include "app/dialogs/properties_page.h"
#include "browser/file_source.h"
#include "browser/listing_model.h"
#include "shared/help.h"
#include "shared/properties.h"

namespace {

// The system locale's short date, the form every file date takes in the program.
void LocaleDate(int year, int month, int day, char16_t* output, size_t size) {
    QDate date(year, month, day);
    QString text = date.isValid() ? QLocale::system().toString(date, QLocale::ShortFormat)
                                  : QStringLiteral("%1/%2/%3").arg(month).arg(day).arg(year);
    TextToUnits(text, output, int(size));
}

}  // namespace

void InstallDialogs() {
    InstallHelpOpener();
    SetDateFormatter(LocaleDate);
}

int ShowPropertiesForRow(const RowRecord* row) {
    if (!row) return 0;
    DialogRequest request{16, DialogOwner(), nullptr, const_cast<RowRecord*>(row)};
    return ShowProperties(&request);
}

int ShowSettings() {
    FileSource* source = currentSource.load();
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
