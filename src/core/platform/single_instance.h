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
//
// On Windows a running app also holds a named mutex, whatever its data folder: the installer and
// the uninstaller look for it and refuse to replace files in use.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString &dataDir, QObject *parent = nullptr);
    ~SingleInstance() override;

    // The mutex's name, as the installer asks for it.
    static constexpr const wchar_t *runningMutexName = L"Local\\Quenra.Running";
    // Whether some process holds that mutex now (always false off Windows).
    static bool anyRunning();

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
    void *m_runningMark = nullptr; // the mutex's handle while this process may run

    void holdRunningMark();
};

} // namespace quenra
