/*
 * Reads, writes and deletes keys through QtKeychain jobs. QtKeychainStore starts one job per call
 * and turns its result into the callback's arguments; KeychainSecretStore reaches it through a
 * NamedSecretStore, which supplies the entry names. The answer comes from the job's finished
 * signal, not from the call itself.
 */
#include "settings/keychain_secret_store.h"

#include <qt6keychain/keychain.h>

namespace quenra {

namespace {
// The store's own text names the cause; "Unknown error" alone does not tell the user that
// there is no credential store to keep the key in.
QString describe(const QKeychain::Job *job) {
    const QString detail = job->errorString().isEmpty() ? QStringLiteral("no details") : job->errorString();
    // OtherError with an empty errorString gives "no credential store is available (no details)";
    // an error such as AccessDenied passes its own text through.
    if (job->error() == QKeychain::NoBackendAvailable || job->error() == QKeychain::OtherError)
        return QStringLiteral("no credential store is available (%1)").arg(detail);
    return detail;
}

// The credential store itself, entries under exactly the names given.
class QtKeychainStore : public SecretStore {
public:
    explicit QtKeychainStore(const QString &service) : m_service(service) {}
    void readSecret(const QString &name, QObject *context, ReadDone done) override;
    void writeSecret(const QString &name, const QString &value, QObject *context, WriteDone done) override;

private:
    QString m_service;
};

void QtKeychainStore::readSecret(const QString &name, QObject *context, ReadDone done) {
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    // The job deletes itself once finished, so nothing here owns it and the pointer must not be
    // kept.
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(name);
    // Passing context ties the connection to its lifetime: once it is destroyed, done is not
    // called. A missing entry is a normal answer, nullopt without an error text.
    QObject::connect(job, &QKeychain::Job::finished, context, [done = std::move(done)](QKeychain::Job *j) {
        auto *read = static_cast<QKeychain::ReadPasswordJob *>(j);
        if (j->error() == QKeychain::NoError)
            done(read->textData(), QString());
        else if (j->error() == QKeychain::EntryNotFound)
            done(std::nullopt, QString());
        else
            done(std::nullopt, describe(j));
    });
    job->start();
}

void QtKeychainStore::writeSecret(const QString &name, const QString &value, QObject *context,
                                      WriteDone done) {
    QKeychain::Job *job;
    // Deleting takes a job type of its own, so an empty value is never stored as an empty
    // password.
    if (value.isEmpty()) {
        job = new QKeychain::DeletePasswordJob(m_service);
    } else {
        auto *write = new QKeychain::WritePasswordJob(m_service);
        write->setTextData(value);
        job = write;
    }
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(name);
    const bool removing = value.isEmpty();
    QObject::connect(
        job, &QKeychain::Job::finished, context, [done = std::move(done), removing](QKeychain::Job *j) {
            // Removing what is not there leaves the store as asked.
            if (j->error() == QKeychain::NoError || (removing && j->error() == QKeychain::EntryNotFound))
                done(QString());
            else
                done(describe(j));
        });
    job->start();
}

} // namespace

// The service name serves twice, as QtKeychain's service and as the entry prefix: aiApiKey is kept
// in service Quenra as Quenra/aiApiKey.
KeychainSecretStore::KeychainSecretStore(const QString &service)
    : m_named(std::make_shared<QtKeychainStore>(service), service) {}

} // namespace quenra
