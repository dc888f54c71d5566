#pragma once
// The list's status line for background transfers: a brief note when Copy To, Move To or Put
// From Device has queued its copy, and a busy mark in the list's corner while the queue has
// work (pending or running). Neither takes the focus nor asks anything.
#include <QLabel>
#include <QTimer>

class QAbstractScrollArea;

class TransferStatus : public QObject {
    Q_OBJECT
public:
    // Lays both over the bottom of list.
    explicit TransferStatus(QAbstractScrollArea* list);
    ~TransferStatus() override;

    void ShowNote(const QString& text);

    QLabel* Note() const { return note_; }
    QLabel* BusyMark() const { return busy_; }
    // Checks the queue now (the timer does so every few hundred milliseconds).
    void Update();

    static constexpr int kNoteMilliseconds = 3000;
    static constexpr int kPollMilliseconds = 250;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Place();

    QAbstractScrollArea* list_;
    QLabel* note_;
    QLabel* busy_;
    QTimer noteTimer_;
    QTimer poll_;
    int frame_ = 0;
};
