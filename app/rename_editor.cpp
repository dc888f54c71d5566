/*
 * Supplies the line edit used to rename a list row in place. Prepare stores the row, text and
 * selection before the view opens an editor; createEditor and setEditorData then build and fill it
 * from those values, not from the model. destroyEditor reports the final text through editorEnded
 * before the base class disposes of the widget.
 */
#include "app/rename_editor.h"

#include <QAbstractItemView>
#include <QLineEdit>

void RenameDelegate::Prepare(int row, const QString& text, int selectionStart, int selectionEnd) {
    row_ = row;
    text_ = text;
    discard_ = false;
    selectionStart_ = selectionStart;
    selectionEnd_ = selectionEnd;
    filled_ = false;
}

void RenameDelegate::SelectName() {
    // setSelection takes a start and a length, so the range [5, 9) is passed as 5 and 4.
    if (editor_) editor_->setSelection(selectionStart_, selectionEnd_ - selectionStart_);
}

void RenameDelegate::Release() {
    editor_ = nullptr;
    row_ = -1;
    text_.clear();
}

QWidget* RenameDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                      const QModelIndex&) const {
    auto* editor = new QLineEdit(parent);
    editor->setObjectName(QStringLiteral("renameEdit"));
    editor->setFrame(true);
    editor_ = editor;
    filled_ = false;
    return editor;
}

void RenameDelegate::setEditorData(QWidget* widget, const QModelIndex&) const {
    // Only once: a listing that repaints the rows must not undo what the user typed.
    auto* editor = qobject_cast<QLineEdit*>(widget);
    if (!editor || filled_) return;
    filled_ = true;
    editor->setText(text_);
    editor->setSelection(selectionStart_, selectionEnd_ - selectionStart_);
}

void RenameDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                          const QModelIndex&) const {
    QRect area = option.rect;
    if (auto* view = qobject_cast<QAbstractItemView*>(editor->parentWidget()->parentWidget()))
        area.setRight(view->viewport()->width() - 1);
    area.setLeft(0);
    // One line of text, centred on the row (an icon cell is taller than a line).
    const int height = editor->sizeHint().height();
    // A 60-pixel cell with a 24-pixel editor moves the top down by 18; an editor taller than the
    // row stays at the row's top.
    area.setTop(area.top() + qMax(0, (area.height() - height) / 2));
    area.setHeight(height);
    editor->setGeometry(area);
}

void RenameDelegate::destroyEditor(QWidget* widget, const QModelIndex& index) const {
    auto* editor = qobject_cast<QLineEdit*>(widget);
    if (editor && editor == editor_) {
        // Cleared before the signal, so one DiscardOnClose covers one close and a slot may set it
        // again.
        const bool discard = discard_;
        discard_ = false;
        emit const_cast<RenameDelegate*>(this)->editorEnded(editor->text(), discard);
    }
    QStyledItemDelegate::destroyEditor(widget, index);
}
