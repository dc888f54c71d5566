/*
 * Gives each icon name a small stable number that any thread can obtain, and turns the number into
 * a QIcon later on the window thread. IconIndexForHostPath classifies a path and, through
 * IndexFor, appends names not met before; IconAt resolves an entry on first use and stores the
 * result. The entry table and the name lookup are shared under iconMutex. Entries are appended and
 * never removed, so an index stays valid for the life of the process.
 */
#include "app/icon_list.h"

#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QStyle>
#include <mutex>
#include <vector>

#include "browser/find_data.h"

namespace {

struct IconEntry {
    QString themeName;
    QString genericName;
    QStyle::StandardPixmap fallback;
    QIcon icon;  // resolved on the window thread when first shown
    bool resolved = false;
};

std::mutex iconMutex;
// Callers must hold iconMutex, also while they use the returned reference, since an append may
// move the entries. The order of the first two must match kIconFile and kIconFolder.
std::vector<IconEntry>& Entries() {
    static std::vector<IconEntry> entries = {
        {QStringLiteral("text-x-generic"), QString(), QStyle::SP_FileIcon, {}, false},
        {QStringLiteral("folder"), QString(), QStyle::SP_DirIcon, {}, false},
    };
    return entries;
}
QHash<QString, int>& IndexByName() {
    static QHash<QString, int> byName = {{QStringLiteral("text-x-generic"), kIconFile},
                                         {QStringLiteral("folder"), kIconFolder}};
    return byName;
}

int IndexFor(const QMimeType& type) {
    QString name = type.iconName();
    // One lock covers both the search and the append, so two threads meeting the same name cannot
    // add it twice. The first new name gets index 2, and other types with that icon name share it.
    std::lock_guard<std::mutex> lock(iconMutex);
    auto found = IndexByName().constFind(name);
    if (found != IndexByName().constEnd()) return found.value();
    int index = static_cast<int>(Entries().size());
    Entries().push_back({name, type.genericIconName(), QStyle::SP_FileIcon, {}, false});
    IndexByName().insert(name, index);
    return index;
}

// A theme counts as installed when a search folder holds its index file, for example
// "Adwaita/index.theme".
bool ThemeInstalled(const QString& name) {
    for (const QString& folder : QIcon::themeSearchPaths())
        if (QFile::exists(QDir(folder).filePath(name + QStringLiteral("/index.theme"))))
            return true;
    return false;
}

}  // namespace

void SelectIconTheme() {
    static bool selected = false;  // window thread only
    if (selected) return;
    selected = true;
    // Some platforms (offscreen, a bare X server) name no icon folders: the XDG data folders
    // hold the installed themes.
    QStringList paths = QIcon::themeSearchPaths();
    QStringList folders = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                    QStringLiteral("icons"),
                                                    QStandardPaths::LocateDirectory);
    folders.prepend(QDir::homePath() + QStringLiteral("/.icons"));
    for (const QString& folder : folders)
        if (!paths.contains(folder) && QDir(folder).exists()) paths << folder;
    // The search paths have to be in place before the checks below, because ThemeInstalled looks
    // through them.
    if (paths != QIcon::themeSearchPaths()) QIcon::setThemeSearchPaths(paths);

    const QString fallback = QString::fromLatin1(kFallbackIconTheme);
    if (!ThemeInstalled(fallback)) return;  // the style's own icons remain
    // "hicolor" is only the base every theme inherits: it has next to no file type icons.
    const QString current = QIcon::themeName();
    if (current.isEmpty() || current == QStringLiteral("hicolor") || !ThemeInstalled(current))
        QIcon::setThemeName(fallback);
    // Even when the desktop's own theme is kept, icons it lacks can then come from the fallback
    // theme.
    const QString fallbackNow = QIcon::fallbackThemeName();
    if (fallbackNow.isEmpty() || fallbackNow == QStringLiteral("hicolor"))
        QIcon::setFallbackThemeName(fallback);
}

int IconIndexForHostPath(const char* hostPath, uint32_t attributes, bool useGivenAttributes,
                         QString* typeName) {
    QMimeDatabase database;  // thread-safe
    bool folder = (attributes & kAttrFolder) != 0;
    if (!folder && !useGivenAttributes && hostPath) {
        // The bytes themselves: a name that is not UTF-8 would not survive a QString.
        struct stat st;
        // stat follows links, so a link to a folder gets the folder icon; a path that cannot be
        // read is treated as a file.
        folder = stat(hostPath, &st) == 0 && S_ISDIR(st.st_mode);
    }
    if (folder) {
        if (typeName)
            *typeName = database.mimeTypeForName(QStringLiteral("inode/directory")).comment();
        return kIconFolder;
    }
    // By name only: opening every file of a listing to sniff its content would be slow.
    QMimeType type = database.mimeTypeForFile(QFile::decodeName(hostPath ? hostPath : ""),
                                              QMimeDatabase::MatchExtension);
    if (typeName) *typeName = type.comment();
    // An unrecognised name gets the generic file icon and adds no entry, though typeName has
    // already received the default type's description.
    if (!type.isValid() || type.isDefault()) return kIconFile;
    return IndexFor(type);
}

QIcon IconAt(int index) {
    SelectIconTheme();
    IconEntry entry;
    {
        std::lock_guard<std::mutex> lock(iconMutex);
        if (index < 0 || index >= static_cast<int>(Entries().size())) return QIcon();
        if (Entries()[index].resolved) return Entries()[index].icon;
        // Works on a copy, so the theme lookup runs without the lock and threads that are adding
        // types need not wait for it.
        entry = Entries()[index];
    }
    // Tries the exact name, then the broader generic name, then the style's standard icon.
    QIcon icon = QIcon::fromTheme(entry.themeName);
    if (icon.isNull() && !entry.genericName.isEmpty()) icon = QIcon::fromTheme(entry.genericName);
    if (icon.isNull()) icon = QApplication::style()->standardIcon(entry.fallback);
    std::lock_guard<std::mutex> lock(iconMutex);
    // Looked up again by index, as the table may have grown and moved while the lock was released.
    Entries()[index].icon = icon;
    Entries()[index].resolved = true;
    return icon;
}
