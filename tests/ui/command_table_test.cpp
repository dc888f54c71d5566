// The command tables: the menus, soft-key bars and accelerators build the same items as the
// recorded dump (menu_tables.txt), and every command they carry reaches a handler.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "browser/browser_commands.h"
#include "browser/file_source.h"
#include "queue/queue_source.h"
#include "resources/resource_tables.h"
#include "tests/support/window_harness.h"

namespace {

constexpr int kMenus[] = {kMenuDevice, kMenuRemote,        kMenuQueue,
                          kMenuFull,   kMenuContextDevice, kMenuContextOther};
constexpr int kBars[] = {kBarDevice, kBarRemote, kBarQueue, kBarRename, kBarFull};
// The dialog pages' own menus and bars: their commands are the pages' (kCommandDone, ...).
constexpr int kDialogMenus[] = {kMenuPlaceEditor, kMenuSelect};
constexpr int kDialogBars[] = {kBarDoneCancel, kBarPlaceEditor, kBarSelect};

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
    std::vector<int> menus(std::begin(kMenus), std::end(kMenus));
    menus.insert(menus.end(), std::begin(kDialogMenus), std::end(kDialogMenus));
    for (int id : menus) {
        const MenuResource* menu = FindMenuResource(id);
        out += "menu " + std::to_string(id) + (menu ? "\n" : " missing\n");
        if (menu) DumpItems(menu->popups, menu->count, 1, &out);
    }
    std::vector<int> bars(std::begin(kBars), std::end(kBars));
    bars.insert(bars.end(), std::begin(kDialogBars), std::end(kDialogBars));
    for (int id : bars) {
        const SoftKeyBarResource* bar = FindBarResource(id);
        out += "bar " + std::to_string(id);
        if (bar)
            out += " menu " + std::to_string(bar->menuId) + ": " + Key(bar->left) + " | " +
                   Key(bar->right);
        out += bar ? "\n" : " missing\n";
    }
    int count = 0;
    const Accelerator* table = AcceleratorTable(kAcceleratorTable, &count);
    for (int i = 0; i < count; ++i)
        out += std::string("accelerator ") + table[i].keys + " " +
               std::to_string(table[i].command) + "\n";
    return out;
}

void CollectCommands(const MenuItem* items, int count, std::set<int>* commands) {
    for (int i = 0; i < count; ++i) {
        if (items[i].items)
            CollectCommands(items[i].items, items[i].count, commands);
        else if (items[i].text)
            commands->insert(items[i].command);
    }
}

// Every command a menu item, a soft key or an accelerator sends, once.
std::set<int> TableCommands() {
    std::set<int> commands;
    for (int id : kMenus) {
        const MenuResource* menu = FindMenuResource(id);
        if (menu) CollectCommands(menu->popups, menu->count, &commands);
    }
    for (int id : kBars) {
        const SoftKeyBarResource* bar = FindBarResource(id);
        if (!bar) continue;
        commands.insert(bar->left.command);
        commands.insert(bar->right.command);
    }
    int count = 0;
    const Accelerator* table = AcceleratorTable(kAcceleratorTable, &count);
    for (int i = 0; i < count; ++i) commands.insert(table[i].command);
    return commands;
}

// The window runs the command itself, or the browser takes it. The browser's commands run
// for real on the empty Queue view, where none of them touches a file.
bool ReachesHandler(MainWindow& window, int command) {
    if (MainWindow::HandlesCommand(command)) return true;
    const bool handled = window.FileCommands().Run(command, window.CommandDialogs());
    SettleWindow(2);
    return handled;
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

    void everyTableCommandReachesAHandler() {
        // Every bar's menu exists.
        for (int id : kBars) QVERIFY(FindMenuResource(FindBarResource(id)->menuId));

        QTemporaryDir root;
        QTemporaryDir config;
        std::string error;
        QVERIFY2(StartKeypadCore(root.path(), config.path(), &error), error.c_str());
        QtUiServices screen;
        auto window = std::make_unique<MainWindow>(screen, WindowDialogs());
        window->RunCommand(kCmdViewQueue);
        SettleWindow(5);
        QCOMPARE(currentSource.load(), queueSource);
        // Put From Device chooses nothing.
        WindowDialogs().chooseUploadFile = [](const char16_t*, const char16_t*, uint32_t, char16_t*,
                                              int) { return 0; };

        const std::set<int> commands = TableCommands();
        QVERIFY(commands.size() > 30);
        for (int command : commands)
            QVERIFY2(ReachesHandler(*window, command), qPrintable(QString::number(command)));
        // A number nobody handles is caught: the walk above can fail.
        QVERIFY(!ReachesHandler(*window, kCmdRefresh + 1));

        WindowDialogs().chooseUploadFile = nullptr;
        window.reset();
        ReleaseCore();
    }
};

QTEST_MAIN(CommandTableTest)
#include "command_table_test.moc"
