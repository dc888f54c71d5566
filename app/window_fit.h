#pragma once
// Fitting the main window and its list to the room they have: the window to the screen it
// opens on (a small screen of 240 x 320 included), the large-icon grid to the list's
// width.
#include <QRect>
#include <QSize>

class QListView;
class QWidget;

// The window's start size: the preferred size, but never larger than the screen's free area.
QSize FittedWindowSize(QSize preferred, const QRect& available);
// Sizes the window to the screen it is on and keeps it inside that screen's free area.
void FitWindowToScreen(QWidget* window, QSize preferred);

// The large-icon grid for a list this wide: as many columns of at least kMinIconCell pixels as
// fit, sharing the whole width, so that names get all the room there is.
constexpr int kMinIconCell = 96;
constexpr int kIconCellHeight = 72;
QSize IconGridSize(int listWidth);
// Keeps the list's large-icon grid fitted to its width whenever the list is resized or its
// view mode changes to icons.
void KeepIconGridFitted(QListView* list);
