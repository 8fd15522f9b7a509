#include "platform/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace quenra {

namespace {

QString serverNameFor(const QString &dataDir) {
    const QByteArray key = QDir::cleanPath(QDir(dataDir).absolutePath()).toUtf8();
    return QStringLiteral("quenra-") +
           QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
}

} // namespace

SingleInstance::SingleInstance(const QString &dataDir, QObject *parent)
    : QObject(parent), m_dataDir(dataDir), m_serverName(serverNameFor(dataDir)),
      m_lock(QDir(dataDir).filePath(QStringLiteral("instance.lock"))) {
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *caller = m_server.nextPendingConnection()) {
            connect(caller, &QLocalSocket::disconnected, caller, &QObject::deleteLater);
            emit activationRequested();
        }
    });
}

SingleInstance::~SingleInstance() {
#ifdef Q_OS_WIN
    if (m_runningMark)
        CloseHandle(m_runningMark);
#endif
}

bool SingleInstance::anyRunning() {
#ifdef Q_OS_WIN
    HANDLE h = OpenMutexW(SYNCHRONIZE, FALSE, runningMutexName);
    if (!h)
        return false;
    CloseHandle(h);
    return true;
#else
    return false;
#endif
}

void SingleInstance::holdRunningMark() {
#ifdef Q_OS_WIN
    // Not owned, only held open: the name exists as long as any running app keeps a handle.
    if (!m_runningMark)
        m_runningMark = CreateMutexW(nullptr, FALSE, runningMutexName);
#endif
}

bool SingleInstance::claim() {
    QDir().mkpath(m_dataDir);
    // A lock left by a run that was killed is taken over: its process is gone.
    if (!m_lock.tryLock(0)) {
        // A folder where no lock can be made at all is for the data store to report.
        if (m_lock.error() != QLockFile::LockFailedError) {
            holdRunningMark();
            return true;
        }
        QLocalSocket running;
        running.connectToServer(m_serverName);
        if (running.waitForConnected(2000)) {
            running.write("show\n");
            running.waitForBytesWritten(1000);
            running.disconnectFromServer();
        }
        return false;
    }
    // A socket left by a killed run would stop the listen.
    QLocalServer::removeServer(m_serverName);
    m_server.listen(m_serverName);
    holdRunningMark();
    return true;
}

} // namespace quenra

#include "moc_single_instance.cpp" // here, not in the shared moc unit: see src/core/CMakeLists.txt
