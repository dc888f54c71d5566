// File types and icons from the shared MIME database and the icon theme, without a desktop
// (no XDG_CURRENT_DESKTOP): the program's own theme choice must still tell types apart.
#include "app/icon_list.h"

#include <QtTest>
#include <cstdlib>
#include <string>

#include "browser/find_data.h"
#include "tests/support/temp_folder.h"

class IconListTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qunsetenv("XDG_CURRENT_DESKTOP"); }

    void typesHaveTheirOwnIconsAndNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::newRow("photo") << "holiday.jpg"
                               << "JPEG image";
        QTest::newRow("page") << "index.html"
                              << "HTML document";
        QTest::newRow("program") << "setup.exe"
                                 << "DOS/Windows executable";
        QTest::newRow("text") << "notes.txt"
                              << "plain text document";
    }

    void typesHaveTheirOwnIconsAndNames() {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QString typeName;
        const int index = IconIndexForHostPath(name.toUtf8().constData(), 0, true, &typeName);
        QCOMPARE(typeName, type);
        QVERIFY(index >= 0);
        QVERIFY(!IconAt(index).isNull());
    }

    void photoPageAndProgramLookDifferent() {
        QStringList iconNames;
        for (const char* name : {"a.jpg", "a.html", "a.exe", "a.txt"}) {
            const QIcon icon = IconAt(IconIndexForHostPath(name, 0, true, nullptr));
            QVERIFY2(!icon.name().isEmpty(), name);  // a theme icon, not the style's blank page
            iconNames << icon.name();
        }
        iconNames.removeDuplicates();
        QCOMPARE(iconNames.size(), 4);
        QVERIFY(!QIcon::themeName().isEmpty());
    }

    void foldersOfAnyNameAreFolders() {
        TempFolder root;
        const std::string odd = root.MakeFolder("caf\xe9 \xff");  // Latin-1 bytes, not UTF-8
        const std::string dotted = root.MakeFolder("notes.txt");
        QString typeName;
        QCOMPARE(IconIndexForHostPath(odd.c_str(), 0, false, &typeName), kIconFolder);
        QCOMPARE(typeName, QStringLiteral("folder"));
        QCOMPARE(IconIndexForHostPath(dotted.c_str(), 0, false, nullptr), kIconFolder);
        // A server folder (nothing on disk) by its attributes alone, whatever its name says.
        QCOMPARE(IconIndexForHostPath("/nowhere/notes.txt", kAttrFolder, true, nullptr),
                 kIconFolder);
        QCOMPARE(IconAt(kIconFolder).name(), QStringLiteral("folder"));
        // A local file of the same name never makes a folder row a file.
        root.WriteFile("same.txt", "x");
        QCOMPARE(
            IconIndexForHostPath((root.path() + "/same.txt").c_str(), kAttrFolder, true, nullptr),
            kIconFolder);
    }
};

QTEST_MAIN(IconListTest)
#include "icon_list_test.moc"
