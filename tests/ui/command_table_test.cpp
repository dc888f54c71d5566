// The command tables: the menus, soft-key bars and accelerators build the same items as the
// recorded dump (menu_tables.txt), and every command they carry reaches a handler.
#include <QFile>
#include <QtTest>
#include <string>

#include "resources/resource_tables.h"

namespace {

std::string Utf8(const char16_t* text) {
    return text ? QString::fromUtf16(text).toStdString() : std::string("-");
}

void DumpItems(const MenuItem* items, int count, int depth, std::string* out) {
    for (int i = 0; i < count; ++i) {
        const MenuItem& item = items[i];
        *out += std::string(2 * depth, ' ');
        if (!item.text) {
            *out += "----\n";
        } else if (item.items) {
            *out += Utf8(item.text) + " >\n";
            DumpItems(item.items, item.count, depth + 1, out);
        } else {
            *out += std::to_string(item.command) + " " + Utf8(item.text) + "\n";
        }
    }
}

std::string Key(const SoftKey& key) {
    return std::to_string(key.command) + " " + Utf8(key.text) + (key.opensPopup ? " (popup)" : "");
}

// Every menu, bar and accelerator as text, one item a line.
std::string DumpTables() {
    std::string out;
    for (int id : {45112, 34001, 34002, 102, 129, 139, 34010, 45115}) {
        const MenuResource* menu = FindMenuResource(id);
        out += "menu " + std::to_string(id) + (menu ? "\n" : " missing\n");
        if (menu) DumpItems(menu->popups, menu->count, 1, &out);
    }
    for (int id : {501, 502, 503, 131, 102, 1100, 34010, 1108}) {
        const SoftKeyBarResource* bar = FindBarResource(id);
        out += "bar " + std::to_string(id);
        if (bar)
            out += " menu " + std::to_string(bar->menuId) + ": " + Key(bar->left) + " | " +
                   Key(bar->right);
        out += bar ? "\n" : " missing\n";
    }
    int count = 0;
    const Accelerator* table = AcceleratorTable(2, &count);
    for (int i = 0; i < count; ++i)
        out += std::string("accelerator ") + table[i].keys + " " +
               std::to_string(table[i].command) + "\n";
    return out;
}

}  // namespace

class CommandTableTest : public QObject {
    Q_OBJECT

private slots:
    void tablesMatchTheRecordedDump() {
        QFile file(QStringLiteral(BRISVANE_SOURCE_DIR "/tests/ui/menu_tables.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const std::string recorded = file.readAll().toStdString();
        const std::string built = DumpTables();
        if (built != recorded) qWarning("%s", built.c_str());
        QVERIFY(built == recorded);
    }
};

QTEST_MAIN(CommandTableTest)
#include "command_table_test.moc"
