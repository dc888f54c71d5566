// The command line: options over the environment over the defaults.
#include "app/command_line.h"

#include <QtTest>
#include <cstdlib>
#include <vector>

// Checks how ParseCommandLine fills a StartOptions from defaults, environment variables and
// arguments, each layer winning over the one before. The tests go through Parse, which puts the
// program's name in front as a real argv has it, and compare the fields or the error text. Parsing
// reads the process environment, so QtTest's call of init before each test function and data row
// sets a known state.
class CommandLineTest : public QObject {
    Q_OBJECT

    static bool Parse(std::vector<const char*> args, StartOptions* options, std::string* error) {
        args.insert(args.begin(), "brisvane");
        return ParseCommandLine(static_cast<int>(args.size()), args.data(), options, error);
    }

private slots:
    // environmentThenOptions leaves its three variables set; without this clearing they would leak
    // into the badArguments rows.
    void init() {
        unsetenv("BRISVANE_DEVICE_ROOT");
        unsetenv("BRISVANE_CONFIG_DIR");
        unsetenv("BRISVANE_PLATFORM_TYPE");
        // A fixed base folder makes the expected default, /home/u/.config/brisvane, the same for
        // whoever runs the test.
        setenv("XDG_CONFIG_HOME", "/home/u/.config", 1);
    }

    void defaults() {
        StartOptions options;
        std::string error;
        QVERIFY(Parse({}, &options, &error));
        QCOMPARE(options.deviceRoot, std::string("/"));
        QCOMPARE(options.configDir, std::string("/home/u/.config/brisvane"));
        QCOMPARE(options.platformType, std::string("Smartphone"));
        QVERIFY(!options.help && !options.version);
    }

    void environmentThenOptions() {
        setenv("BRISVANE_DEVICE_ROOT", "/srv/env-root", 1);
        setenv("BRISVANE_CONFIG_DIR", "/srv/env-config", 1);
        setenv("BRISVANE_PLATFORM_TYPE", "PocketPC", 1);
        StartOptions fromEnvironment;
        std::string error;
        QVERIFY(Parse({}, &fromEnvironment, &error));
        QCOMPARE(fromEnvironment.deviceRoot, std::string("/srv/env-root"));
        QCOMPARE(fromEnvironment.configDir, std::string("/srv/env-config"));
        QCOMPARE(fromEnvironment.platformType, std::string("PocketPC"));

        StartOptions given;
        // The variables are still set, so an ignored option would show: Smartphone is also the
        // default, but PocketPC would come back. Both spellings are covered, a separate value and
        // one after "=".
        QVERIFY(Parse({"--device-root", "/data", "--config-dir=/cfg", "--platform-type",
                       "Smartphone", "-platform", "offscreen"},
                      &given, &error));
        QCOMPARE(given.deviceRoot, std::string("/data"));
        QCOMPARE(given.configDir, std::string("/cfg"));
        QCOMPARE(given.platformType, std::string("Smartphone"));
        // Qt's own options are left for Qt, after the program's name.
        QCOMPARE(given.rest, (std::vector<std::string>{"brisvane", "-platform", "offscreen"}));
    }

    void badArguments_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("value missing") << QStringList{"--device-root"} << "needs a value";
        QTest::newRow("empty value") << QStringList{"--config-dir="} << "needs a value";
        QTest::newRow("unknown") << QStringList{"--colour"} << "unknown option --colour";
        // Begins with the whole of --device-root, so matching by prefix alone would take it for
        // that option.
        QTest::newRow("prefix of an option") << QStringList{"--device-rootx"} << "unknown option";
    }

    void badArguments() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        std::vector<std::string> storage;
        for (const QString& arg : args) storage.push_back(arg.toStdString());
        std::vector<const char*> argv;
        // Pointers are taken only once storage is complete: a push_back that reallocates moves the
        // strings and can leave earlier c_str() results dangling.
        for (const std::string& arg : storage) argv.push_back(arg.c_str());
        StartOptions options;
        std::string error;
        QVERIFY(!Parse(argv, &options, &error));
        QVERIFY2(QString::fromStdString(error).contains(message), error.c_str());
    }
};

QTEST_APPLESS_MAIN(CommandLineTest)
#include "command_line_test.moc"
