/*
 * Lays two labels over a list and drives them with two timers: a repeating poll counts the queue's
 * active and pending operations and turns the busy mark, a single-shot one hides the note. Place
 * positions only labels that are visible, so visibility has to be set before it is called.
 */
#include "app/transfer_status.h"

#include <QAbstractScrollArea>
#include <QEvent>

#include "browser/browser_commands.h"
#include "queue/operation_queue.h"

namespace {

int CountList(int list) {
    int count = 0;
    // The lambda captures nothing; the count travels through the context pointer.
    VisitQueueList(
        list, [](const QueueOperation&, void* context) { ++*static_cast<int*>(context); }, &count);
    return count;
}

// A turning quarter circle: the mark moves, so the user sees that work goes on.
const char16_t kFrames[] = u"\u25D0\u25D3\u25D1\u25D2";

}  // namespace

// The list is parent to this object and both labels, so it deletes them.
TransferStatus::TransferStatus(QAbstractScrollArea* list)
    : QObject(list), list_(list), note_(new QLabel(list)), busy_(new QLabel(list)) {
    note_->setObjectName(QStringLiteral("queuedNote"));
    busy_->setObjectName(QStringLiteral("busyMark"));
    for (QLabel* label : {note_, busy_}) {
        label->setTextFormat(Qt::PlainText);  // file names are never markup
        // Without a filled background the list's rows would show through the text.
        label->setAutoFillBackground(true);
        label->setBackgroundRole(QPalette::ToolTipBase);
        label->setForegroundRole(QPalette::ToolTipText);
        label->setFocusPolicy(Qt::NoFocus);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setContentsMargins(4, 1, 4, 1);
        label->hide();
    }
    busy_->setAlignment(Qt::AlignCenter);
    busy_->setToolTip(QStringLiteral("Transfers are running"));
    noteTimer_.setSingleShot(true);
    noteTimer_.setInterval(kNoteMilliseconds);
    connect(&noteTimer_, &QTimer::timeout, this, [this] {
        note_->hide();
        Place();
    });
    poll_.setInterval(kPollMilliseconds);
    connect(&poll_, &QTimer::timeout, this, &TransferStatus::Update);
    poll_.start();
    list->installEventFilter(this);
}

TransferStatus::~TransferStatus() {}

void TransferStatus::ShowNote(const QString& text) {
    note_->setText(text);
    note_->show();
    // Restarts a running timer, so a note that replaces another still gets its full time.
    noteTimer_.start();
    Update();
}

void TransferStatus::Update() {
    const bool busy = CountList(kListActive) + CountList(kListPending) > 0;
    if (busy) {
        // Steps on each call while busy, those from ShowNote included; the first mark shown is
        // kFrames[1].
        frame_ = (frame_ + 1) % 4;
        busy_->setText(QString(QChar(kFrames[frame_])));
    }
    if (busy != busy_->isVisible()) busy_->setVisible(busy);
    Place();
}

bool TransferStatus::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::Resize) Place();
    return false;
}

void TransferStatus::Place() {
    // Over the bottom of the list's viewport, clear of the scroll bars.
    const QRect area = list_->viewport()->geometry();
    const int line = note_->fontMetrics().height() + 2;
    const int side = line + 2;
    // QRect::right() is the last pixel inside, so the edge lies one further.
    int right = area.right() + 1;
    if (busy_->isVisible()) {
        busy_->setGeometry(right - side, area.bottom() + 1 - side, side, side);
        busy_->raise();
        right -= side;
    }
    if (note_->isVisible()) {
        // The note gets the width the mark leaves: 200 pixels less a mark of 20 allow at most 180.
        const int width =
            qMin(area.width() - (area.right() + 1 - right), note_->sizeHint().width());
        note_->setGeometry(right - width, area.bottom() + 1 - side, width, side);
        note_->raise();
    }
}
