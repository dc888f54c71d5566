#pragma once
// The list view's model: it holds no rows, only the item count the listing sets; every text
// and icon is read from the browser's rows when the view asks.
#include <QAbstractListModel>

// The details of a row as texts, for the details columns: empty for the ".." row, placeholder
// rows and what a row does not have (a folder's size, a time the source did not give).
constexpr int kRowSizeTextRole = Qt::UserRole + 1;
constexpr int kRowTypeTextRole = Qt::UserRole + 2;
constexpr int kRowDateTextRole = Qt::UserRole + 3;

class RowModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The listing's item count; noInvalidateAll: do not repaint the rows already there.
    void SetItemCount(int count, bool noInvalidateAll);

private:
    QString DetailText(int index, int role) const;

    int count_ = 0;
};
