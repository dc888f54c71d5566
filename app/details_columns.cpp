/*
 * Shows a sortable header above a list and paints size, type and date beside the name while there
 * is room. DetailsColumns decides from the current source, view mode and list width whether the
 * details are active; model changes, resizes and show events lead to Update, which brings the
 * header, row layout and sort arrow into line. DetailsDelegate asks the same object for its state
 * and column edges while painting, so the cells follow the header. A header click becomes a window
 * command, and the sort state itself stays in the source.
 */
#include "app/details_columns.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QStandardItemModel>

#include "app/main_window.h"
#include "app/row_model.h"
#include "browser/browser_commands.h"
#include "browser/file_source.h"

namespace {

// Indexed by DetailsColumn, like the two tables below, so all three must keep the enum's order.
// The keys do not follow that order: the Size column is 1 but its key is 3.
constexpr int kSortKeys[kColumnCount] = {1, 3, 2, 4};  // name, size, type, date
constexpr int kSortCommands[kColumnCount] = {kCmdSortName, kCmdSortSize, kCmdSortType,
                                             kCmdSortDate};
constexpr int kRoles[kColumnCount] = {Qt::DisplayRole, kRowSizeTextRole, kRowTypeTextRole,
                                      kRowDateTextRole};

}  // namespace

// The list must already have a parent widget, whose layout takes the header, and should have its
// model set: without one the reset and insert signals are not connected.
DetailsColumns::DetailsColumns(QListView* list)
    : QObject(list),
      list_(list),
      header_(new QHeaderView(Qt::Horizontal)),
      labels_(new QStandardItemModel(0, kColumnCount, this)) {
    // This model has no rows; it is there to give the header its four titles.
    labels_->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size"),
                                        QStringLiteral("Type"), QStringLiteral("Date")});
    header_->setObjectName(QStringLiteral("detailsHeader"));
    header_->setModel(labels_);
    header_->setFocusPolicy(Qt::NoFocus);  // the keys stay with the list
    header_->setSectionsClickable(true);
    header_->setHighlightSections(false);
    header_->setStretchLastSection(false);
    header_->setSectionResizeMode(kColumnName, QHeaderView::Stretch);
    header_->resizeSection(kColumnSize, 80);
    header_->resizeSection(kColumnType, 140);
    header_->resizeSection(kColumnDate, 100);
    header_->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header_->hide();
    // The header takes the list's index in the layout, which moves the list one place on and so
    // leaves the header directly before it.
    if (auto* box = qobject_cast<QBoxLayout*>(list->parentWidget()->layout()))
        box->insertWidget(box->indexOf(list), header_);
    else
        header_->setParent(list->parentWidget());
    connect(header_, &QHeaderView::sectionClicked, this, &DetailsColumns::SectionClicked);
    // The cells take their edges from the header's sections, so a moved edge means the rows must
    // be painted again.
    connect(header_, &QHeaderView::sectionResized, list_->viewport(),
            [this] { list_->viewport()->update(); });
    // Every view change (source, sort, size) is followed by a listing, which resets the rows.
    if (QAbstractItemModel* model = list->model()) {
        connect(model, &QAbstractItemModel::modelReset, this, &DetailsColumns::Update);
        connect(model, &QAbstractItemModel::rowsInserted, this, &DetailsColumns::Update);
    }
    // Both are watched because their widths are used separately: the list's width decides whether
    // the details show, the viewport's sets the row width.
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
    Update();
}

bool DetailsColumns::Active() const {
    FileSource* source = currentSource.load();
    // The list's own width includes a vertical scroll bar, so one that appears does not switch the
    // details off.
    return SourceCan(source, kSourceDetailsColumns) && list_->viewMode() == QListView::ListMode &&
           list_->width() >= kDetailsMinWidth;
}

int DetailsColumns::ColumnLeft(int column) const {
    return header_->sectionViewportPosition(column);
}

int DetailsColumns::ColumnWidth(int column) const {
    return header_->sectionSize(column);
}

void DetailsColumns::Update() {
    const bool active = Active();
    if (active != header_->isVisible()) {
        // One line high: the box layout would otherwise share the list's room with it.
        if (active) header_->setFixedHeight(header_->sizeHint().height());
        header_->setVisible(active);
    }
    // Rows are as wide as the list while the details show, and as their names otherwise: the
    // list lays its rows out again when that width changes.
    const int width = active ? list_->viewport()->width() : 0;
    if (width != laidOutWidth_) {
        // Stored before the layout runs: if that resizes the viewport and leads back here with the
        // same width, the nested call does not lay out again. The starting value of -1 makes the
        // first call lay out.
        laidOutWidth_ = width;
        list_->doItemsLayout();
        list_->viewport()->update();
    }
    if (!active) return;
    FileSource* source = currentSource.load();
    const int key = source->sortKey.load();
    // A sort key that is not in the table leaves -1, which hides the arrow.
    int column = -1;
    for (int i = 0; i < kColumnCount; ++i)
        if (kSortKeys[i] == key) column = i;
    header_->setSortIndicatorShown(column >= 0);
    if (column >= 0)
        header_->setSortIndicator(
            column, source->ascending.load() ? Qt::AscendingOrder : Qt::DescendingOrder);
}

bool DetailsColumns::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == list_ || watched == list_->viewport()) &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        Update();
    return false;
}

// With key 1 (name) current, a click on Size compares 1 with 3 and runs kCmdSortSize. With key 3
// already current, the same click runs kCmdDescending or kCmdAscending, whichever is not in force.
void DetailsColumns::SectionClicked(int column) {
    FileSource* source = currentSource.load();
    auto* window = qobject_cast<MainWindow*>(list_->window());
    if (!source || !window || column < 0 || column >= kColumnCount) return;
    // The sort column again turns the order round.
    if (source->sortKey.load() == kSortKeys[column])
        window->RunCommand(source->ascending.load() ? kCmdDescending : kCmdAscending);
    else
        window->RunCommand(kSortCommands[column]);
    // Takes the arrow from the source again, whatever the command did.
    Update();
}

// Paints in layers: the bare item panel across the full row, then the base class with its
// rectangle cut to the name column, then the text of the other columns.
void DetailsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    const DetailsColumns* columns = columns_;
    if (!columns || !columns->Active()) {
        RenameDelegate::paint(painter, option, index);
        return;
    }
    // The whole row takes the selection; the name keeps its icon and its own column.
    QStyleOptionViewItem row = option;
    // Loads the item's own data into the copy; text and icon are then emptied, so the style draws
    // the panel without content.
    initStyleOption(&row, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    row.text.clear();
    row.icon = QIcon();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &row, painter, widget);

    QStyleOptionViewItem name = option;
    name.state &= ~QStyle::State_HasFocus;  // the row is one item: no frame around its name
    // The right edge of a QRect is inclusive, hence the -1: with the row and column both at 0 and
    // a width of 200, the edge is 199.
    name.rect.setRight(option.rect.left() + columns->ColumnLeft(kColumnName) +
                       columns->ColumnWidth(kColumnName) - 1);
    RenameDelegate::paint(painter, name, index);

    const QPalette::ColorRole role =
        (option.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
    painter->save();
    painter->setPen(option.palette.color(role));
    for (int column = kColumnSize; column < kColumnCount; ++column) {
        const QString text = index.data(kRoles[column]).toString();
        if (text.isEmpty()) continue;
        QRect cell(option.rect.left() + columns->ColumnLeft(column), option.rect.top(),
                   columns->ColumnWidth(column), option.rect.height());
        // Leaves four pixels free at each side. An 80 pixel Size column keeps 72 for its text, and
        // the elision below uses that smaller width.
        cell.adjust(4, 0, -4, 0);
        const Qt::Alignment align =
            (column == kColumnSize ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        painter->drawText(cell, align,
                          option.fontMetrics.elidedText(text, Qt::ElideRight, cell.width()));
    }
    painter->restore();
}

QSize DetailsDelegate::sizeHint(const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    QSize size = RenameDelegate::sizeHint(option, index);
    const DetailsColumns* columns = columns_;
    // The cast below relies on this delegate being set on a QListView. qMax keeps the base class's
    // width where that is larger than the viewport.
    if (columns && columns->Active() && option.widget)
        size.setWidth(
            qMax(size.width(), static_cast<const QListView*>(option.widget)->viewport()->width()));
    return size;
}
