#include "app/single_instance.h"

#include <unistd.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include "platform/app_paths.h"
#include "platform/diagnostics.h"

namespace {

constexpr char kActivate[] = "activate\n";
constexpr char kActivated[] = "activated\n";
constexpr int kWaitMilliseconds = 1000;

}  // namespace

QString SingleInstanceName() {
    // The runtime folder is the user's own; a socket in a shared folder could be taken by
    // another user before us.
    return QString::fromStdString(RuntimeFolder()) + QStringLiteral("/FTP_BRISVANE") +
           QString::number(getuid());
}

SingleInstance::SingleInstance(const QString& name, QObject* parent)
    : QObject(parent), name_(name) {}

bool SingleInstance::AskRunningInstance() {
    // Only a socket of this user can be the running instance.
    QFileInfo file(name_);
    if (file.exists() && file.ownerId() != getuid()) return false;
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(kWaitMilliseconds)) return false;
    socket.write(kActivate);
    // The kernel takes the connection and the message even for a process that no longer
    // runs its event loop: only its answer shows that a window will come up. Without one
    // within the wait, this start takes over.
    QElapsedTimer clock;
    clock.start();
    QByteArray answer;
    while (!answer.contains(kActivated) && clock.elapsed() < kWaitMilliseconds) {
        if (!socket.waitForReadyRead(int(kWaitMilliseconds - clock.elapsed()))) break;
        answer += socket.readAll();
    }
    socket.abort();
    if (!answer.contains(kActivated)) {
        ConsolePrintf("single instance: the running instance does not answer; taking over\n");
        return false;
    }
    return true;
}

bool SingleInstance::Listen(QString* error) {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name_)) {
        // Nobody answered on it, so the socket is stale.
        QLocalServer::removeServer(name_);
        if (!server_->listen(name_)) {
            if (error) *error = server_->errorString();
            return false;
        }
    }
    ConsolePrintf("single instance: listening\n");
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                QByteArray message = socket->readAll();
                if (message.contains("activate")) {
                    ConsolePrintf("single instance: activate\n");
                    socket->write(kActivated);
                    emit activateRequested();
                }
            });
        }
    });
    return true;
}
