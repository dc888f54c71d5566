#pragma once
// Keeps the Queue view current while it is shown: its lists and the running transfer's
// progress change without the user doing anything.
class MainWindow;

// Starts a small timer owned by the window. Each tick refreshes the list only while the Queue view
// is the current view, nothing else has the user's attention (a box, a menu, a rename), and
// the queue changed since the last refresh or a transfer runs.
// A second, quicker timer keeps the Device and Remote views current as the queue works: when
// a queued copy has made an entry in the shown folder, or the delete that ends a queued move
// has removed one from it, the view is listed again (under the same conditions).
void StartQueueViewRefresh(MainWindow& window);
