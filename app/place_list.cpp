/*
 * Paints one item of a string list and steps through the items with two arrow buttons or the Left
 * and Right keys. Both ways end in Select, which stores the index, repaints and emits
 * selectionChanged, while Clear and SetCurrentIndex change the index silently. current_ is either
 * -1 or a valid index into items_, and painting relies on that.
 */
#include "app/place_list.h"

#include <QKeyEvent>
#include <QPainter>
#include <QToolButton>

#include "resources/resource_tables.h"

namespace {

QToolButton* MakeArrow(Qt::ArrowType arrow, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setArrowType(arrow);
    button->setAutoRaise(true);
    // Clicking an arrow leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

PlaceList::PlaceList(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("placeList"));
    setFocusPolicy(Qt::StrongFocus);
    // Promises Qt that paintEvent covers the whole widget, so nothing is erased beforehand and the
    // full fill there must stay.
    setAttribute(Qt::WA_OpaquePaintEvent);
    previous_ = MakeArrow(Qt::LeftArrow, this);
    next_ = MakeArrow(Qt::RightArrow, this);
    const char16_t* title = LoadResourceString(kStringPlaceSpinner);
    QString name = title ? QString::fromUtf16(title) : QString();
    previous_->setAccessibleName(name);
    next_->setAccessibleName(name);
    connect(previous_, &QToolButton::clicked, this, [this] { Step(-1); });
    connect(next_, &QToolButton::clicked, this, [this] { Step(1); });
}

void PlaceList::Clear() {
    items_.clear();
    current_ = -1;
    update();
}

void PlaceList::AddItem(const QString& text) {
    items_.append(text);
    update();
}

void PlaceList::SetCurrentIndex(int index) {
    // An index out of range, such as 0 in an empty list, becomes -1: nothing selected.
    current_ = index >= 0 && index < Count() ? index : -1;
    update();
}

bool PlaceList::Select(int index) {
    if (index < 0 || index >= Count()) return false;
    current_ = index;
    update();
    emit selectionChanged(index);
    return true;
}

void PlaceList::Step(int delta) {
    if (Count() == 0) return;
    // Adding Count() keeps the dividend from going negative: with 5 items, left from 0 gives (0 -
    // 1 + 5) % 5 = 4, and right from 4 gives 10 % 5 = 0. With nothing selected, either direction
    // goes to the first item.
    int index = current_ < 0 ? 0 : (current_ + delta + Count()) % Count();
    Select(index);
}

QSize PlaceList::sizeHint() const {
    // One line: the small-icon height or the text, whichever is taller, and a border.
    int line = qMax(16, fontMetrics().height());
    return QSize(160, line + 6);
}

QSize PlaceList::minimumSizeHint() const {
    return QSize(60, sizeHint().height());
}

void PlaceList::resizeEvent(QResizeEvent*) {
    int side = height();
    next_->setGeometry(width() - side, 0, side, side);
    previous_->setGeometry(width() - 2 * side, 0, side, side);
}

void PlaceList::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The background is the 3D face colour over the whole list, not the default erase.
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::Button));
    painter.drawRect(rect());
    if (current_ < 0) return;
    // Leaves room for the two square arrows that resizeEvent puts on the right. At 160 by 22 they
    // start at 116 and 138, and the text runs from 3 up to 114.
    QRect textArea = rect().adjusted(3, 2, -2 * height() - 2, -2);
    QString text = fontMetrics().elidedText(items_[current_], Qt::ElideRight, textArea.width());
    if (hasFocus()) {
        QRect mark = fontMetrics().boundingRect(textArea, Qt::AlignLeft | Qt::AlignVCenter, text);
        mark = mark.adjusted(-2, 0, 2, 0).intersected(rect());
        painter.fillRect(mark, palette().color(QPalette::Highlight));
        painter.setPen(palette().color(QPalette::HighlightedText));
    } else {
        painter.setPen(palette().color(QPalette::ButtonText));
    }
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter, text);
}

void PlaceList::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Up:
            event->accept();  // swallowed
            return;
        case Qt::Key_Down:
            event->accept();
            emit downPressed();
            return;
        case Qt::Key_Left:
            event->accept();
            Step(-1);
            return;
        case Qt::Key_Right:
            event->accept();
            Step(1);
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

void PlaceList::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    event->accept();
}
