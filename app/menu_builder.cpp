/*
 * Turns a resource table of MenuItem rows into a tree of QMenu objects, where a row's fields
 * decide between separator, submenu and command, and reads the command number back from an action.
 */
#include "app/menu_builder.h"

QMenu* BuildMenu(const MenuItem* items, int count, const QString& title, QWidget* parent) {
    auto* menu = new QMenu(title, parent);
    for (int i = 0; i < count; ++i) {
        const MenuItem& item = items[i];
        if (!item.text) {
            menu->addSeparator();
        } else if (item.items) {
            QString text = QString::fromUtf16(item.text);
            // The submenu's parent is this menu, so deleting the outermost menu deletes the whole
            // tree.
            menu->addMenu(BuildMenu(item.items, item.count, text, menu));
        } else {
            QAction* action = menu->addAction(QString::fromUtf16(item.text));
            action->setData(item.command);
        }
    }
    return menu;
}

QMenu* BuildFirstPopup(int menuId, QWidget* parent) {
    const MenuResource* resource = FindMenuResource(menuId);
    if (!resource || resource->count == 0 || !resource->popups[0].items) return nullptr;
    const MenuItem& popup = resource->popups[0];
    return BuildMenu(popup.items, popup.count, QString::fromUtf16(popup.text), parent);
}

int CommandOf(const QAction* action) {
    return action ? action->data().toInt() : 0;
}
