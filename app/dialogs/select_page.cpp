/*
 * Browses device folders in a list and writes the chosen file's path into the caller's record.
 * ShowFolder fills the list and selects its first row; the row change runs RowChanged, which
 * updates the path field and the left key's text. The left key, Return and item activation all end
 * in Act, which goes up, opens a folder or finishes with a file, depending on upFolderMode_ and
 * the current row. The record is held by pointer, so it and the texts it points to must stay alive
 * while the page runs.
 */
#include "app/dialogs/select_page.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "app/dialogs/dialog_owner.h"
#include "app/screen_routines.h"
#include "browser/filter_match.h"
#include "browser/split_path.h"
#include "device/documents_folder.h"
#include "platform/device_files.h"
#include "platform/wide_text.h"
#include "resources/resource_tables.h"
#include "shared/help.h"

namespace {

constexpr int kRoleFolder = Qt::UserRole;
constexpr int kRoleName = Qt::UserRole + 1;

// Runs while the base class is being constructed, so it works from the record alone and touches no
// member of the page. With the description "Any File" and no string resource the caption is
// "Select [Any File]".
QString SelectCaption(const OpenFileRecord* record) {
    const char16_t* select = LoadResourceString(kStringSelect);
    std::u16string description;
    SelectedFilter(record->filter, record->filterIndex, &description, nullptr);
    return QStringLiteral("%1 [%2]").arg(QString::fromUtf16(select ? select : u"Select"),
                                         QString::fromStdU16String(description));
}

// Whether a file name is listed: the listing filter's matcher over the case-folded pattern
// (open-file patterns take names without regard to case: "*.HTM" takes "a.htm"). An empty
// pattern (no filter list) takes every file.
bool PatternMatches(const std::u16string& foldedPattern, const QString& name) {
    // The pattern must arrive in lower case already, since only the name is folded here; the
    // constructor does that once for all listings.
    return foldedPattern.empty() ||
           FilterMatches(foldedPattern.c_str(), name.toLower().toStdU16String().c_str());
}

struct Entry {
    QString name;
    bool folder;
};

}  // namespace

void SelectedFilter(const char16_t* filter, uint32_t filterIndex, std::u16string* description,
                    std::u16string* pattern) {
    std::vector<std::pair<std::u16string, std::u16string>> pairs;
    // Walks the zero-separated texts two at a time: "Web\0*.htm\0All\0*.*\0\0" gives (Web, *.htm)
    // and (All, *.*), and filterIndex 2 then picks the second. The empty text after the last pair
    // ends the loop.
    for (const char16_t* p = filter; p && *p;) {
        std::u16string first = p;
        p += first.size() + 1;
        std::u16string second = p;
        pairs.emplace_back(first, second);
        // A description with no pattern after it is kept with an empty pattern, and the walk stops
        // here, because stepping on would pass the list's final zero.
        if (!*p) break;
        p += second.size() + 1;
    }
    size_t index = filterIndex >= 1 && filterIndex <= pairs.size() ? filterIndex - 1 : 0;
    if (description) *description = pairs.empty() ? u"" : pairs[index].first;
    if (pattern) *pattern = pairs.empty() ? u"" : pairs[index].second;
}

SelectPage::SelectPage(QWidget* owner, OpenFileRecord* record)
    : DialogPage(owner, SelectCaption(record), kBarSelect, kHelpTopicMain, Back::ToPlatform),
      record_(record) {
    SelectedFilter(record->filter, record->filterIndex, nullptr, &pattern_);
    pattern_ = QString::fromStdU16String(pattern_).toLower().toStdU16String();
    name_ = new QLineEdit;
    name_->setObjectName(QStringLiteral("1801"));
    name_->setReadOnly(true);
    name_->setFocusPolicy(Qt::NoFocus);
    Body()->addWidget(name_);
    list_ = new QListWidget;
    list_->setObjectName(QStringLiteral("1601"));
    list_->setUniformItemSizes(true);
    Body()->addWidget(list_, 1);
    list_->installEventFilter(this);
    connect(list_, &QListWidget::currentRowChanged, this, &SelectPage::RowChanged);
    connect(list_, &QListWidget::itemActivated, this, [this] { Act(false); });

    // Start from the caller's file, else its initial folder.
    const char16_t* start = record->file && record->file[0] ? record->file : record->initialFolder;
    std::u16string path = start ? start : u"";
    // No part can be longer than the whole path, so buffers of the path's length plus a terminator
    // are enough. The resize calls below then cut each string at its first zero, so that empty()
    // and the joins see the real text.
    std::u16string folder(path.size() + 1, u'\0'), name(path.size() + 1, u'\0'),
        extension(path.size() + 1, u'\0');
    SplitPath(path.c_str(), nullptr, folder.data(), name.data(), extension.data());
    folder.resize(WideLength(folder.c_str()));
    name.resize(WideLength(name.c_str()));
    extension.resize(WideLength(extension.c_str()));
    // A start without a file name is a folder ("\Documents" names the folder itself).
    if (record->file && record->file[0]) {
        name_->setText(
            QString::fromStdU16String(extension.empty() ? name : name + u"." + extension));
    } else if (!path.empty() && path.back() != u'\\' && path.back() != u'/') {
        folder = path;
    }
    // An unreadable or missing start folder falls back to the root.
    if (folder.empty() || !ShowFolder(folder)) ShowFolder(u"\\");
    list_->setFocus();
}

bool SelectPage::ShowFolder(const std::u16string& folder) {
    std::u16string base = folder;
    // From here on the folder uses backslashes and ends in one, which is what UpFolder and the
    // joins with folder_ rely on: "/Temp" becomes "\Temp\".
    for (char16_t& c : base)
        if (c == u'/') c = u'\\';
    if (base.empty() || base.back() != u'\\') base += u'\\';
    // The search text is the base plus "*" and a terminator, so base.size() + 2 units must fit in
    // kPathLimitUnits.
    if (base.size() + 1 >= kPathLimitUnits) return false;
    std::u16string search = base + u"*";
    FindData data{};
    intptr_t handle = -1;
    const FileResult first = DeviceFindFirst(search.c_str(), &data, &handle);
    std::vector<Entry> entries;
    if (!first) {
        // An empty folder ends its enumeration at once; anything else cannot be read.
        FindData probe{};
        // The attributes are asked for without the trailing backslash, "\Temp" for "\Temp\". The
        // root is exempt from the check and is shown as an empty list when it yields nothing.
        std::u16string bare = base.size() > 1 ? base.substr(0, base.size() - 1) : base;
        if (base != u"\\" &&
            (!DeviceGetAttributes(bare.c_str(), &probe) || !(probe.attributes & kAttrFolder)))
            return false;
    } else {
        do {
            QString name = QString::fromStdU16String(data.name);
            bool isFolder = data.attributes & kAttrFolder;
            // Folders bypass the pattern, otherwise a filter such as "*.htm" would leave no way
            // down into them.
            if (!isFolder && !PatternMatches(pattern_, name)) continue;
            entries.push_back({name, isFolder});
        } while (DeviceFindNext(handle, &data));
        (void)DeviceFindClose(handle);
    }
    // Folders come first, then files, each group by name without regard to case.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.folder != b.folder) return a.folder;
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });

    // Must be set before a row is selected: setCurrentRow below triggers RowChanged, which builds
    // the full path from folder_. Nothing was changed before this point, so the failure returns
    // above leave the old listing intact.
    folder_ = base;
    list_->clear();
    QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    QIcon fileIcon = style()->standardIcon(QStyle::SP_FileIcon);
    for (const Entry& entry : entries) {
        auto* item = new QListWidgetItem(entry.folder ? folderIcon : fileIcon, entry.name, list_);
        item->setData(kRoleFolder, entry.folder);
        item->setData(kRoleName, entry.name);
    }
    if (list_->count() > 0) {
        list_->setCurrentRow(0);
    } else {
        // With no rows there is no current row to trigger RowChanged, so the up state is set by
        // hand and the left key leads back out of the empty folder.
        upFolderMode_ = true;
        ShowLeftKey(kStringUpFolder);
    }
    return true;
}

void SelectPage::ShowLeftKey(int stringNumber) {
    // The left key always sends Done; its text says what Done does on the current row.
    if (!Keys()) return;
    const char16_t* text = LoadResourceString(stringNumber);
    Keys()->SetButton(Keys()->LeftCommand(), kCommandDone,
                      text ? QString::fromUtf16(text) : QString());
}

void SelectPage::UpFolder() {
    if (folder_.size() <= 1) return;  // the root has nothing above it
    std::u16string parent = folder_.substr(0, folder_.size() - 1);
    // For "\A\B\" the trailing backslash is already gone, so the last one is at 2: left becomes
    // "B" and parent "\A\". For "\A\" it is at 0 and parent becomes the root. The name has to be
    // taken before parent is overwritten.
    size_t slash = parent.find_last_of(u'\\');
    std::u16string left = parent.substr(slash + 1);
    parent = slash == std::u16string::npos ? u"\\" : parent.substr(0, slash + 1);
    if (!ShowFolder(parent)) return;
    // The folder just left is the row to come back to.
    QList<QListWidgetItem*> found =
        list_->findItems(QString::fromStdU16String(left), Qt::MatchExactly);
    if (!found.isEmpty()) list_->setCurrentItem(found.first());
}

void SelectPage::RowChanged() {
    QListWidgetItem* item = list_->currentItem();
    // Clearing the list can leave no current item; the key text and path field are then left alone
    // until ShowFolder has chosen the new state.
    if (!item) return;
    upFolderMode_ = false;
    bool folder = item->data(kRoleFolder).toBool();
    ShowLeftKey(folder ? kStringExpand : kStringSelect);
    name_->setText(QString::fromStdU16String(folder_) + item->data(kRoleName).toString());
}

void SelectPage::Act(bool selectOnly) {
    QListWidgetItem* item = list_->currentItem();
    // The up state counts for the left key only. With selectOnly the current row is used even
    // while the left key offers to go up, and a folder row is ignored.
    if (!selectOnly && (upFolderMode_ || !item)) {
        UpFolder();
        return;
    }
    if (!item) return;
    if (item->data(kRoleFolder).toBool()) {
        if (selectOnly) return;
        ShowFolder(folder_ + item->data(kRoleName).toString().toStdU16String());
        return;
    }
    std::u16string path = folder_ + item->data(kRoleName).toString().toStdU16String();
    // The chosen path goes to the caller only when it fits its buffer whole.
    if (!record_->file || path.size() + 1 > record_->maxFile) {
        QApplication::beep();
        return;
    }
    WideCopy(record_->file, path.c_str(), record_->maxFile);
    done(kCommandDone);
}

void SelectPage::Command(int command) {
    switch (command) {
        case kCommandDone:
            Act(false);
            return;
        case kCommandSelect:
            Act(true);
            return;
        case kCommandUpFolder:
            UpFolder();
            return;
        default:
            DialogPage::Command(command);
    }
}

bool SelectPage::OnDone() {
    return false;  // Done is the left key's action, handled by Command
}

bool SelectPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Up on the first row, or with no row at all, moves to a virtual place above the list: the
        // selection stays, but the left key now goes up a folder.
        if (key->key() == Qt::Key_Up && list_->currentRow() <= 0) {
            upFolderMode_ = true;
            ShowLeftKey(kStringUpFolder);
            return true;
        }
        // Row 0 is still the current row, so the list would report no change; RowChanged is called
        // directly to leave the up state. Consuming the key keeps the selection from moving on to
        // row 1.
        if (key->key() == Qt::Key_Down && upFolderMode_ && list_->currentRow() == 0) {
            RowChanged();  // back on the first row
            return true;
        }
        // Consumed here so that the list does not also activate the item, which would run Act a
        // second time.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            Act(false);
            return true;
        }
    }
    return DialogPage::eventFilter(watched, event);
}

int ShowOpenFileDialog(OpenFileRecord* record) {
    if (!record) return 0;
    DetectPlatform();
    // The program has one open-file dialog: this page.
    SelectPage page(DialogOwner(), record);
    return page.Run() == kCommandDone ? 1 : 0;
}

int ChooseDeviceFileForBrowser(const char16_t* title, const char16_t* filter, uint32_t flags,
                               char16_t* buffer, int capacity) {
    if (!buffer || capacity <= 0) return 0;
    // The caller names the filter; its pattern takes every file.
    std::u16string list = filter && filter[0] ? filter : u"Any File";
    // The zeros are appended one by one because a literal with zeros inside would be cut at the
    // first. The result is "Any File\0*.*\0\0", one pair and the end mark.
    list += u'\0';
    list += u"*.*";
    list += u'\0';
    list += u'\0';
    OpenFileRecord record{};
    record.structSize = 76;
    record.filter = list.c_str();
    record.filterIndex = 1;
    // An empty file text makes the page start in the documents folder, and leaves the caller with
    // an empty path if the dialog is cancelled.
    buffer[0] = 0;
    record.file = buffer;
    record.maxFile = uint32_t(capacity);
    const std::u16string documents = GetDocumentsFolder();
    // The record takes bare pointers into list and documents; both are locals that last until the
    // dialog has returned.
    record.initialFolder = documents.c_str();
    record.title = title;
    record.flags = flags;
    return ShowOpenFileDialog(&record);
}
