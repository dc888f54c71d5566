#pragma once
// One running program per user: a local socket named after the window class and the user.
// A second start tells the first to come to the front and ends.
#include <QObject>
#include <QString>

class QLocalServer;

// "FTP_BRISVANE" and the user id, in the user's runtime folder.
QString SingleInstanceName();

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& name, QObject* parent = nullptr);

    // True when a running instance answered; it has been asked to come to the front.
    bool AskRunningInstance();
    // Listens for later starts. A socket left by a killed instance is removed first.
    bool Listen(QString* error);

signals:
    void activateRequested();

private:
    QString name_;
    QLocalServer* server_ = nullptr;
};
