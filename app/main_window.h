#pragma once
// The main window "FTP_BRISVANE": the place list on top, the list view below, the soft-key
// bar at the bottom. Every user action reaches it as a command number; the commands it does
// not handle itself go to the browser.
#include <QPoint>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <functional>

class QListView;
class PlaceList;
class RowModel;
class SoftKeyBar;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    // Builds the Device, Remote and Queue sources, the soft-key bar and the controls, and
    // asks for the first listing.
    MainWindow();
    ~MainWindow() override;

    // The one main window, or null before it exists and once it is being destroyed.
    static MainWindow* Instance();

    // Runs a command now (window thread). PostCommand queues it like the platform's post.
    void RunCommand(int command);
    static void PostCommand(int command);

    // The list view as the listing drives it (window thread).
    void SetItemCount(int count, bool noInvalidateAll);
    void SelectRow(int index);
    void FocusPlaceList();
    void FocusListView();
    void SetLargeIconMode(bool large);
    void FillPlaceList();

    // Answers for other threads, kept up to date by the window thread.
    int CachedRowsPerPage() const { return rowsPerPage_.load(); }
    bool CachedPlaceListFocus() const { return placeListFocus_.load(); }
    int CachedFocusedRow() const { return focusedRow_.load(); }

    QListView* ListView() const { return listView_; }
    PlaceList* Places() const { return placeList_; }
    SoftKeyBar* SoftKeys() const { return softKeys_; }
    RowModel* Model() const { return model_; }
    // Sees every command first; answering true keeps it from running (tests watch with it).
    void SetCommandHook(std::function<bool(int)> hook) { commandHook_ = std::move(hook); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void MakeViewBar();
    bool Renaming() const;
    void OpenContextMenu(QPoint globalPoint);
    QPoint BottomCentre() const;
    void FocusByRows();
    void Layout();
    void UpdateRowsPerPage();
    void StepPlace(int delta);
    void PlaceSelected(int index);
    void BackKey();
    void LeftSoftKeyHeld();
    bool HandleKey(QWidget* target, QKeyEvent* key, bool press);

    PlaceList* placeList_ = nullptr;
    QListView* listView_ = nullptr;
    RowModel* model_ = nullptr;
    SoftKeyBar* softKeys_ = nullptr;
    QTimer holdTimer_;  // timer 112: holding the left soft key
    bool leftKeyDown_ = false;
    bool backKeyDown_ = false;
    bool swallowNextKey_ = false;
    int pendingSelection_ = -1;  // a row selected before the item count reached it
    bool focusListWhenRows_ = false;
    std::atomic<int> rowsPerPage_{1};
    std::atomic<bool> placeListFocus_{false};
    std::atomic<int> focusedRow_{-1};
    std::function<bool(int)> commandHook_;
};
