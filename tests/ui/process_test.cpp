// The program as a process: answers without a display, refuses a bad device root, and lets
// only one instance run per user.
#include <unistd.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Each test launches the built program as a child process and judges it by exit code and output,
// in some cases also by the trace on standard error. The children share one temporary directory
// and so meet at one socket path, which is why a test that keeps an instance running stops it
// before it ends.
class ProcessTest : public QObject {
    Q_OBJECT

    QTemporaryDir work_;

    // Starts from the caller's environment and strips whatever could decide the result from
    // outside. With display false no display or platform variable is left; with display true Qt's
    // offscreen platform takes the place of a screen.
    QProcessEnvironment Environment(bool display) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM",
                                 "BRISVANE_DEVICE_ROOT", "BRISVANE_CONFIG_DIR"})
            environment.remove(QString::fromLatin1(name));
        if (display)
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The socket is looked for under this directory, so an instance the user has open in the
        // real runtime directory does not take part.
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"),
                           work_.filePath(QStringLiteral("run")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           work_.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("BRISVANE_TRACE"), QStringLiteral("1"));
        return environment;
    }

    QStringList RootArgs() const {
        return {QStringLiteral("--device-root"), work_.filePath(QStringLiteral("root")),
                QStringLiteral("--config-dir"), work_.filePath(QStringLiteral("config"))};
    }

    QString SocketPath() const {
        // For user id 1000 this gives run/FTP_BRISVANE1000 inside work_; the name has to match the
        // one the program makes.
        return work_.filePath(QStringLiteral("run")) + QStringLiteral("/FTP_BRISVANE") +
               QString::number(getuid());
    }

    // Runs the program to its end; answers the exit code.
    int Run(const QStringList& args, bool display, QByteArray* out, QByteArray* err) {
        QProcess process;
        process.setProcessEnvironment(Environment(display));
        process.start(QStringLiteral(BRISVANE_PROGRAM), args);
        // Also false when the program could not be started. The result is then -1 and out and err
        // keep their old contents.
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        if (out) *out = process.readAllStandardOutput();
        if (err) *err = process.readAllStandardError();
        // A crashed process has no meaningful exit code, so it becomes -2, which no test expects.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    }

    // Starts an instance and waits until it listens for later starts; log keeps its
    // standard error.
    void StartFirst(QProcess* process, QByteArray* log) {
        process->setProcessEnvironment(Environment(true));
        process->start(QStringLiteral(BRISVANE_PROGRAM), RootArgs());
        QVERIFY(process->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(
            (*log += process->readAllStandardError()).contains("single instance: listening"),
            30000);
    }

    void Stop(QProcess* process) {
        // On Unix this is SIGKILL: the program cannot clean up after itself, which
        // staleSocketIsTakenOver() relies on.
        process->kill();
        process->waitForFinished();
    }

private slots:
    void initTestCase() {
        QVERIFY(work_.isValid());
        QVERIFY(QDir(work_.path()).mkpath(QStringLiteral("root/folder")));
        QVERIFY(QDir(work_.path()).mkpath(QStringLiteral("run")));
        // mkpath() follows the umask, while a runtime directory has to be open to its owner alone
        // (mode 0700).
        QFile::setPermissions(work_.filePath(QStringLiteral("run")), QFileDevice::ReadOwner |
                                                                         QFileDevice::WriteOwner |
                                                                         QFileDevice::ExeOwner);
    }

    void helpAndVersionNeedNoDisplay() {
        QByteArray out, err;
        QCOMPARE(Run({QStringLiteral("--help")}, false, &out, &err), 0);
        QVERIFY(out.contains("--device-root") && out.contains("--config-dir") &&
                out.contains("--platform-type"));
        QCOMPARE(Run({QStringLiteral("--version")}, false, &out, &err), 0);
        QCOMPARE(out.trimmed(), QByteArray("Ftp Brisvane " BRISVANE_VERSION));
    }

    void unusableDeviceRootEndsWithCode2() {
        QByteArray err;
        QString missing = work_.filePath(QStringLiteral("no-such-folder"));
        // The display is present here because a missing one ends with 2 as well; the folder must
        // be the only cause.
        QCOMPARE(Run({QStringLiteral("--device-root"), missing}, true, nullptr, &err), 2);
        QVERIFY2(err.contains("device root") && err.contains(missing.toUtf8()), err.constData());
        QVERIFY(!err.contains("Segmentation"));
    }

    void noDisplayIsSaidClearly() {
        QByteArray err;
        QCOMPARE(Run(RootArgs(), false, nullptr, &err), 2);
        QVERIFY2(err.contains("needs an X11 or Wayland display"), err.constData());
    }

    void badOptionEndsWithCode2() {
        QByteArray err;
        // Without a display the code 2 alone would not tell the causes apart, so the message is
        // checked too.
        QCOMPARE(Run({QStringLiteral("--bogus")}, false, nullptr, &err), 2);
        QVERIFY(err.contains("unknown option --bogus"));
    }

    void secondStartRaisesTheFirstAndEnds() {
        QProcess first;
        QByteArray log;
        StartFirst(&first, &log);
        QCOMPARE(Run(RootArgs(), true, nullptr, nullptr), 0);
        QCOMPARE(first.state(), QProcess::Running);
        // The second process may be gone before the first has written this line, so the log is
        // gathered until it appears.
        QTRY_VERIFY_WITH_TIMEOUT(
            (log += first.readAllStandardError()).contains("single instance: activate"), 30000);
        Stop(&first);
    }

    void staleSocketIsTakenOver() {
        QProcess killed;
        QByteArray killedLog;
        StartFirst(&killed, &killedLog);
        Stop(&killed);  // leaves its socket behind
        // Confirms the starting condition: without a leftover socket file the next start would
        // have nothing to take over.
        QVERIFY(QFileInfo::exists(SocketPath()));

        QProcess next;
        QByteArray log;
        StartFirst(&next, &log);
        // A further start that ends with 0 and is reported in the log of next shows that next
        // really listens on the path.
        QCOMPARE(Run(RootArgs(), true, nullptr, nullptr), 0);
        QTRY_VERIFY_WITH_TIMEOUT(
            (log += next.readAllStandardError()).contains("single instance: activate"), 30000);
        QCOMPARE(next.state(), QProcess::Running);
        Stop(&next);
    }
};

QTEST_GUILESS_MAIN(ProcessTest)
#include "process_test.moc"
