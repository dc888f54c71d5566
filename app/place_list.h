#pragma once
// The place list at the top of the window: a one-line list of the current view's places
// (device filters, Ftp Places or the queue's folders) with a horizontal spinner that steps
// through them.
#include <QStringList>
#include <QWidget>

class QToolButton;

class PlaceList : public QWidget {
    Q_OBJECT
public:
    explicit PlaceList(QWidget* parent);

    void Clear();
    void AddItem(const QString& text);
    int Count() const { return static_cast<int>(items_.size()); }
    QString ItemText(int index) const { return items_.value(index); }
    int CurrentIndex() const { return current_; }
    // Selects an item without raising selectionChanged (as filling the list does).
    void SetCurrentIndex(int index);
    // Selects an item as the user does; false when the index does not exist.
    bool Select(int index);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The user selected another item (the list box's selection change).
    void selectionChanged(int index);
    // Down was pressed in the list.
    void downPressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The spinner wraps around at either end.
    void Step(int delta);

    QStringList items_;
    int current_ = -1;
    QToolButton* previous_;
    QToolButton* next_;
};
