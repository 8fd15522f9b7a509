#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

namespace quenra {

// One running app per data folder: two would each keep their own copy of the document. The
// first start holds a lock file in the folder and listens on a local socket named after the
// folder; a later start finds the lock taken, asks the running one to come to the front and
// ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString &dataDir, QObject *parent = nullptr);

    // True when this process may run. False when another one holds the folder; it has been
    // asked to show itself.
    bool claim();

signals:
    // Another start asked this one to come to the front.
    void activationRequested();

private:
    QString m_dataDir;
    QString m_serverName;
    QLockFile m_lock;
    QLocalServer m_server;
};

} // namespace quenra
