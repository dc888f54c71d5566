#pragma once
// Qt menus from the resource tables. Every action carries its command number as data.
#include <QMenu>

#include "resources/resource_tables.h"

QMenu* BuildMenu(const MenuItem* items, int count, const QString& title, QWidget* parent);
// The first popup of menu resource id (what a soft key or the context menu shows); null when
// the resource does not exist.
QMenu* BuildFirstPopup(int menuId, QWidget* parent);
// The command number an action carries (0 for none).
int CommandOf(const QAction* action);
