/*
 * Checks that secrets are stored under "Quenra/" plus their name and that an entry left under the
 * bare name is moved there. Most tests put a NamedSecretStore on a MemorySecretStore they also
 * hold themselves, so they can plant and inspect entries under exact names. readNow and writeNow
 * turn the callback interface into plain calls by running the event loop until the answer comes.
 * The Credential Manager test does the same against the real store, with rawRead and rawWrite as
 * the outside view.
 */
#include "settings/keychain_secret_store.h"
#include "settings/memory_secret_store.h"
#include "settings/named_secret_store.h"

#include <qt6keychain/keychain.h>

#include <QObject>
#include <QTest>

using namespace quenra;

namespace {

// answered tells an empty answer from no answer at all: in both cases value and error are empty.
struct Read {
    bool answered = false;
    std::optional<QString> value;
    QString error;
};

Read readNow(SecretStore &store, const QString &name) {
    QObject context;
    Read r;
    store.readSecret(name, &context, [&r](std::optional<QString> value, const QString &error) {
        r = {true, value, error};
    });
    if (!QTest::qWaitFor([&r] { return r.answered; }, 2000))
        return r; // not answered: every check of the value fails
    // Later steps of a move (removing the bare entry) may still be queued after the answer.
    QTest::qWait(20);
    return r;
}

// Returns the error the store reported, empty for success. A timeout gives a text of its own, so
// it can't pass as success.
QString writeNow(SecretStore &store, const QString &name, const QString &value) {
    QObject context;
    bool answered = false;
    QString result;
    store.writeSecret(name, value, &context, [&](const QString &error) {
        answered = true;
        result = error;
    });
    if (!QTest::qWaitFor([&answered] { return answered; }, 2000))
        return QStringLiteral("(no answer)");
    QTest::qWait(20);
    return result;
}

// The credential store itself, under exactly the name given, as another program would see it.
std::optional<QString> rawRead(const QString &name) {
    QKeychain::ReadPasswordJob job(QStringLiteral("Quenra"));
    // The job lives on the stack, so it must not delete itself when it finishes.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(name);
    bool done = false;
    QObject::connect(&job, &QKeychain::Job::finished, [&done] { done = true; });
    job.start();
    // A timeout returns a text and not nullopt, or a check that an entry is gone would pass
    // without an answer.
    if (!QTest::qWaitFor([&done] { return done; }, 5000))
        return QStringLiteral("(no answer)");
    return job.error() == QKeychain::NoError ? std::optional<QString>(job.textData()) : std::nullopt;
}

// An empty value removes the entry. Only the end of the job is checked, not its error, so removing
// an entry that does not exist passes; a test can use this to clear leftovers.
void rawWrite(const QString &name, const QString &value) {
    QKeychain::Job *job = nullptr;
    if (value.isEmpty()) {
        job = new QKeychain::DeletePasswordJob(QStringLiteral("Quenra"));
    } else {
        auto *write = new QKeychain::WritePasswordJob(QStringLiteral("Quenra"));
        write->setTextData(value);
        job = write;
    }
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(name);
    bool done = false;
    QObject::connect(job, &QKeychain::Job::finished, [&done] { done = true; });
    job->start();
    QVERIFY(QTest::qWaitFor([&done] { return done; }, 5000));
    delete job;
}

} // namespace

class TestSecretNames : public QObject {
    Q_OBJECT
private slots:
    void keyFromBeforeIsMovedOnFirstRead() {
        auto backing = std::make_shared<MemorySecretStore>();
        QCOMPARE(writeNow(*backing, "aiApiKey", "sk-old"), QString());
        NamedSecretStore store(backing, "Quenra");

        const Read first = readNow(store, "aiApiKey");
        QCOMPARE(first.value, std::optional<QString>("sk-old"));
        QCOMPARE(first.error, QString());
        // The value has to be under the new name and gone from the old one: a copy left behind
        // would still be readable by its bare name.
        QCOMPARE(backing->stored("Quenra/aiApiKey"), std::optional<QString>("sk-old"));
        QCOMPARE(backing->stored("aiApiKey"), std::nullopt);
        // A later run finds it under the new name only.
        NamedSecretStore later(backing, "Quenra");
        QCOMPARE(readNow(later, "aiApiKey").value, std::optional<QString>("sk-old"));
    }

    // Both names hold a value, and the prefixed one is the answer; the bare one may belong to
    // another program.
    void ownEntryWinsOverBareOne() {
        auto backing = std::make_shared<MemorySecretStore>();
        writeNow(*backing, "accountKey", "other-program");
        writeNow(*backing, "Quenra/accountKey", "ours");
        NamedSecretStore store(backing, "Quenra");
        QCOMPARE(readNow(store, "accountKey").value, std::optional<QString>("ours"));
    }

    // A store that refuses the write keeps the key where it was; it is still given to the user
    // and moved once the store takes writes again.
    void failedMoveLosesNothing() {
        auto backing = std::make_shared<MemorySecretStore>();
        writeNow(*backing, "aiApiKey", "sk-old");
        NamedSecretStore store(backing, "Quenra");
        // From here the store refuses writes but still answers reads, so the move fails at its
        // write, after the old value has been read.
        backing->setFailure("locked");
        QCOMPARE(readNow(store, "aiApiKey").value, std::optional<QString>("sk-old"));
        QCOMPARE(backing->stored("aiApiKey"), std::optional<QString>("sk-old"));
        QCOMPARE(backing->stored("Quenra/aiApiKey"), std::nullopt);

        // With the failure cleared, the next read of the same store object tries the move again.
        backing->setFailure(QString());
        QCOMPARE(readNow(store, "aiApiKey").value, std::optional<QString>("sk-old"));
        QCOMPARE(backing->stored("Quenra/aiApiKey"), std::optional<QString>("sk-old"));
        QCOMPARE(backing->stored("aiApiKey"), std::nullopt);
    }

    void nothingStoredIsNoError() {
        auto backing = std::make_shared<MemorySecretStore>();
        NamedSecretStore store(backing, "Quenra");
        for (int i = 0; i < 2; ++i) {
            const Read r = readNow(store, "aiApiKey");
            QVERIFY(r.answered);
            QCOMPARE(r.value, std::nullopt);
            QCOMPARE(r.error, QString());
        }
    }

    // Writing and removing act on the program's own entry and leave no bare copy behind.
    void writesUseTheOwnName_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("replace") << "sk-new";
        QTest::newRow("remove") << "";
    }
    void writesUseTheOwnName() {
        QFETCH(QString, value);
        auto backing = std::make_shared<MemorySecretStore>();
        writeNow(*backing, "aiApiKey", "sk-old");
        NamedSecretStore store(backing, "Quenra");
        // The bare entry is there before the write and has not been read through the store, so the
        // write itself must clear it.
        QCOMPARE(writeNow(store, "aiApiKey", value), QString());
        QCOMPARE(backing->stored("aiApiKey"), std::nullopt);
        QCOMPARE(backing->stored("Quenra/aiApiKey"),
                 value.isEmpty() ? std::nullopt : std::optional<QString>(value));
        const Read r = readNow(store, "aiApiKey");
        QCOMPARE(r.value, value.isEmpty() ? std::nullopt : std::optional<QString>(value));
    }

    // The real store: Credential Manager shows the entry as "Quenra/aiApiKey", and a bare
    // "aiApiKey" left by an earlier version is moved there.
    void credentialManagerEntriesCarryTheProgramName() {
#ifndef Q_OS_WIN
        QSKIP("the Windows Credential Manager");
#endif
        const QString bare = QStringLiteral("quenraTestKey");
        const QString own = QStringLiteral("Quenra/quenraTestKey");
        // A prefixed entry left by a broken-off run would win over the bare one planted next, so
        // it goes first.
        rawWrite(own, QString());
        rawWrite(bare, QStringLiteral("sk-before"));
        QCOMPARE(rawRead(bare), std::optional<QString>("sk-before"));

        KeychainSecretStore store;
        QCOMPARE(readNow(store, bare).value, std::optional<QString>("sk-before"));
        QCOMPARE(rawRead(own), std::optional<QString>("sk-before"));
        QCOMPARE(rawRead(bare), std::nullopt);

        QCOMPARE(writeNow(store, bare, QStringLiteral("sk-after")), QString());
        QCOMPARE(rawRead(own), std::optional<QString>("sk-after"));
        // Writing an empty value removes the entry, which also leaves the user's real store
        // without the test's key.
        QCOMPARE(writeNow(store, bare, QString()), QString());
        QCOMPARE(rawRead(own), std::nullopt);
    }

    void writeFailureIsReported() {
        auto backing = std::make_shared<MemorySecretStore>();
        NamedSecretStore store(backing, "Quenra");
        backing->setFailure("no credential store is available (test)");
        // The message of the store underneath must come through unchanged.
        QCOMPARE(writeNow(store, "aiApiKey", "sk"), QString("no credential store is available (test)"));
        QCOMPARE(backing->stored("Quenra/aiApiKey"), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestSecretNames)
#include "tst_secret_names.moc"
