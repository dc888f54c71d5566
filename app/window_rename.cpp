// Rename in place: the row's label is edited in the list, the rename bar ("Rename" /
// "Discard") replaces the view's soft keys, and the browser decides what the edit holds and
// what its end does.
#include <QLineEdit>
#include <QListView>

#include "app/input_filter.h"
#include "app/main_window.h"
#include "app/rename_editor.h"
#include "app/row_model.h"
#include "browser/browser_commands.h"
#include "browser/file_source.h"
#include "platform/find_data.h"
#include "resources/command_ids.h"

namespace {

// The edit holds the entry's whole path: room for any path the host can name.
constexpr int kRenameCapacity = static_cast<int>(kPathLimitUnits) + 1;

}  // namespace

bool MainWindow::Renaming() const {
    return renaming.load();
}

void MainWindow::StartRename(int row) {
    if (Renaming() || !model_ || row < 0 || row >= model_->rowCount()) return;
    std::u16string text(kRenameCapacity, u'\0');
    int start = 0, end = 0;
    if (!BeginRenameEdit(currentSource.load(), row, text.data(), kRenameCapacity, &start, &end))
        return;
    // The rename bar takes Back (it edits the text) and leaves the left key to itself.
    if (!SwitchBar(kBarRename, true, false)) {
        EndRenameEdit(currentSource.load(), row, nullptr);
        return;
    }
    input_->ForgetLeftKey();
    renamer_->Prepare(row, QString::fromUtf16(text.c_str()), start, end);
    QModelIndex index = model_->index(row);
    listView_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    listView_->scrollTo(index);
    listView_->edit(index);
    QLineEdit* editor = renamer_->Editor();
    if (!editor) {
        renamer_->Release();
        EndRenameEdit(currentSource.load(), row, nullptr);
        MakeViewBar();
        return;
    }
    editor->setFocus(Qt::OtherFocusReason);
    renamer_->SelectName();
}

void MainWindow::FinishRename(bool keepText) {
    QLineEdit* editor = renamer_ ? renamer_->Editor() : nullptr;
    if (!editor) return;
    if (!keepText) renamer_->DiscardOnClose();
    emit renamer_->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void MainWindow::RenameEditorClosed(const QString& typed, bool discard) {
    if (!Renaming()) return;
    const QString text = discard ? QString() : typed;
    const int row = renamer_->Row();
    renamer_->Release();
    if (model_->rowCount() > 0)
        FocusListView();
    else
        FocusPlaceList();
    MakeViewBar();
    EndRenameEdit(currentSource.load(), row, reinterpret_cast<const char16_t*>(text.utf16()));
}
