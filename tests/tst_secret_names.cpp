#include "settings/memory_secret_store.h"
#include "settings/named_secret_store.h"

#include <QObject>
#include <QTest>

using namespace quenra;

namespace {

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
    QTest::qWaitFor([&r] { return r.answered; }, 2000);
    // Later steps of a move (removing the bare entry) may still be queued after the answer.
    QTest::qWait(20);
    return r;
}

QString writeNow(SecretStore &store, const QString &name, const QString &value) {
    QObject context;
    bool answered = false;
    QString result;
    store.writeSecret(name, value, &context, [&](const QString &error) {
        answered = true;
        result = error;
    });
    QTest::qWaitFor([&answered] { return answered; }, 2000);
    QTest::qWait(20);
    return answered ? result : QStringLiteral("(no answer)");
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
        QCOMPARE(backing->stored("Quenra/aiApiKey"), std::optional<QString>("sk-old"));
        QCOMPARE(backing->stored("aiApiKey"), std::nullopt);
        // A later run finds it under the new name only.
        NamedSecretStore later(backing, "Quenra");
        QCOMPARE(readNow(later, "aiApiKey").value, std::optional<QString>("sk-old"));
    }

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
        backing->setFailure("locked");
        QCOMPARE(readNow(store, "aiApiKey").value, std::optional<QString>("sk-old"));
        QCOMPARE(backing->stored("aiApiKey"), std::optional<QString>("sk-old"));
        QCOMPARE(backing->stored("Quenra/aiApiKey"), std::nullopt);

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
        QCOMPARE(writeNow(store, "aiApiKey", value), QString());
        QCOMPARE(backing->stored("aiApiKey"), std::nullopt);
        QCOMPARE(backing->stored("Quenra/aiApiKey"),
                 value.isEmpty() ? std::nullopt : std::optional<QString>(value));
        const Read r = readNow(store, "aiApiKey");
        QCOMPARE(r.value, value.isEmpty() ? std::nullopt : std::optional<QString>(value));
    }

    void writeFailureIsReported() {
        auto backing = std::make_shared<MemorySecretStore>();
        NamedSecretStore store(backing, "Quenra");
        backing->setFailure("no credential store is available (test)");
        QCOMPARE(writeNow(store, "aiApiKey", "sk"), QString("no credential store is available (test)"));
        QCOMPARE(backing->stored("Quenra/aiApiKey"), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestSecretNames)
#include "tst_secret_names.moc"
