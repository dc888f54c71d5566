#include "app/icon_list.h"

#include <QApplication>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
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
    std::lock_guard<std::mutex> lock(iconMutex);
    auto found = IndexByName().constFind(name);
    if (found != IndexByName().constEnd()) return found.value();
    int index = static_cast<int>(Entries().size());
    Entries().push_back({name, type.genericIconName(), QStyle::SP_FileIcon, {}, false});
    IndexByName().insert(name, index);
    return index;
}

}  // namespace

int IconIndexForHostPath(const QString& hostPath, uint32_t attributes, bool useGivenAttributes,
                         QString* typeName) {
    QMimeDatabase database;  // thread-safe
    bool folder =
        useGivenAttributes ? (attributes & kAttrFolder) != 0 : QFileInfo(hostPath).isDir();
    if (folder) {
        if (typeName)
            *typeName = database.mimeTypeForName(QStringLiteral("inode/directory")).comment();
        return kIconFolder;
    }
    // By name only: opening every file of a listing to sniff its content would be slow.
    QMimeType type = database.mimeTypeForFile(hostPath, QMimeDatabase::MatchExtension);
    if (typeName) *typeName = type.comment();
    if (!type.isValid() || type.isDefault()) return kIconFile;
    return IndexFor(type);
}

QIcon IconAt(int index) {
    IconEntry entry;
    {
        std::lock_guard<std::mutex> lock(iconMutex);
        if (index < 0 || index >= static_cast<int>(Entries().size())) return QIcon();
        if (Entries()[index].resolved) return Entries()[index].icon;
        entry = Entries()[index];
    }
    QIcon icon = QIcon::fromTheme(entry.themeName);
    if (icon.isNull() && !entry.genericName.isEmpty()) icon = QIcon::fromTheme(entry.genericName);
    if (icon.isNull()) icon = QApplication::style()->standardIcon(entry.fallback);
    std::lock_guard<std::mutex> lock(iconMutex);
    Entries()[index].icon = icon;
    Entries()[index].resolved = true;
    return icon;
}
