#pragma once
// Keeps the Queue view current while it is shown: its lists and the running transfer's
// progress change without the user doing anything.
class QObject;

// Starts a small timer owned by owner. Each tick refreshes the list only while the Queue view
// is the current view, nothing else has the user's attention (a box, a menu, a rename), and
// the queue changed since the last refresh or a transfer runs.
void StartQueueViewRefresh(QObject* owner);
