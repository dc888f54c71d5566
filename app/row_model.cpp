#include "app/row_model.h"

#include <QMimeDatabase>
#include <mutex>
#include <string_view>

#include "app/icon_list.h"
#include "browser/listing_model.h"
#include "shared/properties.h"

namespace {

bool IsSeparator(char16_t c) {
    return c == u'\\' || c == u'/';
}

}  // namespace

QString RowModel::DetailText(int index, int role) const {
    RowRecord row;
    bool folder;
    {
        std::lock_guard<std::mutex> lock(RowsLock());
        const RowRecord* found = RowAt(index);
        if (!found) return {};
        row = *found;
        folder = index < FolderCount() || (row.attributes & kAttrFolder);
    }
    // The ".." row and the placeholder rows (".. (No Files)", a failure's reason) name no
    // entry; a placeholder has no path.
    const std::u16string_view text(row.text);
    if (!row.path[0] || text == u".." || text.substr(0, 3) == u".. ") return {};
    char16_t buffer[64];
    switch (role) {
        case kRowSizeTextRole:
            if (folder) return {};
            FormatSize(row.size, row.sizeHigh, buffer, 64);
            return QString::fromUtf16(buffer);
        case kRowDateTextRole:
            if (row.time == 0) return {};
            FormatFileDate(row.time, buffer, 64);
            return QString::fromUtf16(buffer);
        default: {
            QMimeDatabase database;
            if (folder)
                return database.mimeTypeForName(QStringLiteral("inode/directory")).comment();
            // By the name alone: a server entry has nothing here to look into.
            std::u16string_view path(row.path);
            size_t cut = path.size();
            while (cut > 0 && !IsSeparator(path[cut - 1])) --cut;
            const QString name =
                QString::fromUtf16(path.substr(cut).data(), qsizetype(path.size() - cut));
            return database.mimeTypeForFile(name, QMimeDatabase::MatchExtension).comment();
        }
    }
}

int RowModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count_;
}

QVariant RowModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count_) return {};
    if (role == kRowSizeTextRole || role == kRowTypeTextRole || role == kRowDateTextRole)
        return DetailText(index.row(), role);
    if (role != Qt::DisplayRole && role != Qt::DecorationRole && role != Qt::ToolTipRole) return {};
    std::lock_guard<std::mutex> lock(RowsLock());
    const RowRecord* row = RowAt(index.row());
    if (!row) return {};
    if (role == Qt::DecorationRole) {
        // Icon indexes are 2 x the icon list's index (+1 for the selected variant, which the
        // view draws itself from the same icon).
        return row->icon >= 0 ? QVariant(IconAt(row->icon / 2)) : QVariant();
    }
    return QString::fromStdU16String(row->text);
}

Qt::ItemFlags RowModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Editable only on request: the view has no edit triggers, Rename opens the editor.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemNeverHasChildren;
}

void RowModel::SetItemCount(int count, bool noInvalidateAll) {
    if (count < 0) count = 0;
    if (count == 0 && count_ != 0) {
        beginResetModel();
        count_ = 0;
        endResetModel();
        return;
    }
    if (count > count_) {
        beginInsertRows(QModelIndex(), count_, count - 1);
        count_ = count;
        endInsertRows();
    } else if (count < count_) {
        beginRemoveRows(QModelIndex(), count, count_ - 1);
        count_ = count;
        endRemoveRows();
    }
    // Sorted file rows move while they arrive: the rows already shown may hold new texts.
    if (!noInvalidateAll && count_ > 0) emit dataChanged(index(0), index(count_ - 1));
}
