#pragma once
// Details where there is room: in the one-line-per-row view of the Device and Remote lists,
// once the list is at least kDetailsMinWidth wide, each row shows Size, Type and Date
// beside its name under a header whose sections sort the list. A narrower list keeps its
// single column.
#include <QLineEdit>
#include <QObject>

#include "app/rename_editor.h"

class QHeaderView;
class QListView;
class QStandardItemModel;

// Narrower lists (small screens of 176, 240 and 320 pixels) keep the single column: the name
// needs all of their width.
constexpr int kDetailsMinWidth = 400;

// The columns, in order, and the sort command of each.
enum DetailsColumn { kColumnName, kColumnSize, kColumnType, kColumnDate, kColumnCount };

class DetailsColumns : public QObject {
    Q_OBJECT
public:
    // Puts the header above list in its parent's box layout.
    explicit DetailsColumns(QListView* list);

    // Whether the rows show their details now.
    bool Active() const;
    QHeaderView* Header() const { return header_; }
    // Left edge and width of a column, in the list's viewport.
    int ColumnLeft(int column) const;
    int ColumnWidth(int column) const;
    // Shows or hides the header and marks the sort column (the list's size, view mode or
    // source may have changed).
    void Update();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SectionClicked(int column);

    QListView* list_;
    QHeaderView* header_;
    int laidOutWidth_ = -1;  // the row width the list was laid out for
    QStandardItemModel* labels_;
};

// The list's delegate: the rename editor's, drawing the details columns while they are active.
class DetailsDelegate : public RenameDelegate {
    Q_OBJECT
public:
    using RenameDelegate::RenameDelegate;
    // The columns whose cells the rows paint; plain rows until they are set.
    void SetColumns(const DetailsColumns* columns) { columns_ = columns; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // While the details show, a row is as wide as the list, so that its columns fit in it.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const DetailsColumns* columns_ = nullptr;
};
