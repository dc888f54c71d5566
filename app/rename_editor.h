#pragma once
// Rename in place: the list view's label editor. It holds the row's full path with the name
// part selected, spans the list's width (a path is longer than a label), and keeps its text
// when a listing repaints the rows under it.
#include <QPointer>
#include <QStyledItemDelegate>

class QLineEdit;

class RenameDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // What the next editor starts with: text, and the selection [start, end) in UTF-16 units.
    void Prepare(int row, const QString& text, int selectionStart, int selectionEnd);
    // The open editor, or null.
    QLineEdit* Editor() const { return editor_; }
    int Row() const { return row_; }
    // Selects the name part again (the view selects the whole text when it opens an editor).
    void SelectName();
    // Forgets the editor (the edit has ended).
    void Release();
    // The editor's next close discards the typed name (the row under it went away).
    void DiscardOnClose() { discard_ = true; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    // The browser renames; the model is never written.
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    // Every way the view closes an editor ends here: the delegate's own close, a move of the
    // current row, a model reset, the rows under it removed. Reports editorEnded.
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

signals:
    // The rename editor went: the text it held, and whether that text is to be discarded.
    void editorEnded(const QString& text, bool discard);

private:
    int row_ = -1;
    QString text_;
    int selectionStart_ = 0;
    int selectionEnd_ = 0;
    mutable QPointer<QLineEdit> editor_;
    mutable bool filled_ = false;
    mutable bool discard_ = false;
};
