// Ftp Brisvane: start-up, single instance, and the message loop.
#include <unistd.h>

#include <QApplication>
#include <QInputMethod>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/app_startup.h"
#include "app/command_line.h"
#include "app/dialogs/dialog_install.h"
#include "app/main_window.h"
#include "app/qt_ui_services.h"
#include "app/screen_routines.h"
#include "app/single_instance.h"
#include "core/program_core.h"
#include "remote/connection_abort.h"
#include "resources/resource_tables.h"

namespace {

constexpr int kExitUsage = 2;

void Print(FILE* stream, const std::string& text) {
    std::fputs(text.c_str(), stream);
    if (!text.empty() && text.back() != '\n') std::fputc('\n', stream);
}

}  // namespace

int main(int argc, char** argv) {
    StartOptions options;
    std::string error;
    if (!ParseCommandLine(argc, argv, &options, &error)) {
        Print(stderr, "brisvane: " + error + "\nTry 'brisvane --help'.");
        return kExitUsage;
    }
    if (options.help) {
        Print(stdout, UsageText());
        return 0;
    }
    if (options.version) {
        Print(stdout, std::string("Ftp Brisvane ") + BRISVANE_VERSION);
        return 0;
    }
    if (!PrepareDeviceRoot(options, &error)) {
        Print(stderr, error);
        return kExitUsage;
    }
    if (!DisplayAvailable()) {
        Print(stderr, NoDisplayMessage());
        return kExitUsage;
    }

    // Qt sees only the arguments that are not ours.
    std::vector<char*> qtArgs;
    for (std::string& arg : options.rest) qtArgs.push_back(arg.data());
    qtArgs.push_back(nullptr);
    int qtArgc = static_cast<int>(qtArgs.size()) - 1;
    QApplication::setApplicationName(QString::fromUtf16(LoadResourceString(kStringClassName)));
    QApplication::setApplicationVersion(QStringLiteral(BRISVANE_VERSION));
    QApplication app(qtArgc, qtArgs.data());

    SingleInstance instance(SingleInstanceName());
    if (instance.AskRunningInstance()) return 0;  // the running window comes to the front
    QString listenError;
    if (!instance.Listen(&listenError))
        Print(stderr, "brisvane: no single-instance socket: " + listenError.toStdString());

    if (!PrepareCore(options, &error)) {
        Print(stderr, error);
        return kExitUsage;
    }

    InstallDialogs();
    // The screen's services outlive the window: a thread still ending may ask them.
    QtUiServices screen;
    int code;
    {
        MainWindow window(screen);
        QObject::connect(&instance, &SingleInstance::activateRequested, &window, [&window] {
            window.showNormal();
            window.raise();
            window.activateWindow();
        });
        QObject::connect(QGuiApplication::inputMethod(), &QInputMethod::keyboardRectangleChanged,
                         &window, [&window] { FitToInputPanel(&window, kSettingInputPanel); });
        DetectPlatform();
        window.show();
        FitToInputPanel(&window, kSettingInputPanel);
        code = app.exec();
        // The program ends: no connection of the process waits any longer (the window's
        // end then finds the listing and the queue's transfer failing at once).
        AbortAllConnections();
    }
    if (!BackgroundWorkEnded()) {
        // A thread still inside a server call after its sockets were aborted would hold the
        // exit up: the process ends without waiting for it.
        std::fflush(nullptr);
        _exit(code);
    }
    ReleaseCore();
    return code;
}
