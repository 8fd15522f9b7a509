#include "fs/format_bytes.h"
#include "hub/clean_tally.h"

#include <QTest>

using namespace quenra;

class TestFormatBytes : public QObject {
    Q_OBJECT
private slots:
    void format_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0 B";
        QTest::newRow("negative") << qint64(-5) << "0 B";
        QTest::newRow("one byte") << qint64(1) << "1 B";
        QTest::newRow("below KB") << qint64(1023) << "1023 B";
        QTest::newRow("one KB") << qint64(1024) << "1.0 KB";
        QTest::newRow("KB rounds half") << qint64(1536) << "1.5 KB";
        QTest::newRow("KB not cut over by rounding") << qint64(1048575) << "1024.0 KB";
        QTest::newRow("one MB") << qint64(1048576) << "1.0 MB";
        QTest::newRow("MB") << qint64(12897485) << "12.3 MB";
        QTest::newRow("MB not cut over") << qint64(1073741823) << "1024.0 MB";
        QTest::newRow("one GB") << qint64(1073741824) << "1.00 GB";
        QTest::newRow("GB two decimals") << qint64(2952790016) << "2.75 GB";
        QTest::newRow("huge") << qint64(5497558138880) << "5120.00 GB";
    }
    void format() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(formatBytes(bytes), text);
    }

    // Counts shown to the user group their thousands with commas, whatever the system's locale.
    void counts_data() {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0";
        QTest::newRow("three digits") << qint64(999) << "999";
        QTest::newRow("four digits") << qint64(1000) << "1,000";
        QTest::newRow("entries measured") << qint64(180182) << "180,182";
        QTest::newRow("seven digits") << qint64(1234567) << "1,234,567";
        QTest::newRow("negative") << qint64(-45000) << "-45,000";
    }
    void counts() {
        QFETCH(qint64, count);
        QFETCH(QString, text);
        QCOMPARE(formatCount(count), text);
    }

    // The line a clean ends with, from the outcomes one by one as they come in.
    void cleanSummary_data() {
        QTest::addColumn<QList<qint64>>("outcomes"); // bytes freed by each item; -1 for a failure
        QTest::addColumn<QString>("text");
        QTest::newRow("one item") << QList<qint64>{2048} << "Freed 2.0 KB from 1 item · 0 failed";
        QTest::newRow("several") << QList<qint64>{1048576, 1048576, 0}
                                 << "Freed 2.0 MB from 3 items · 0 failed";
        QTest::newRow("one failed among them") << QList<qint64>{512, -1, 512} << "Freed 1.0 KB from 2 items · 1 failed";
        QTest::newRow("all failed") << QList<qint64>{-1, -1} << "Freed 0 B from 0 items · 2 failed";
        QTest::newRow("sparse content frees nothing but counts") << QList<qint64>{0}
                                                                  << "Freed 0 B from 1 item · 0 failed";
    }
    void cleanSummary() {
        QFETCH(QList<qint64>, outcomes);
        QFETCH(QString, text);
        CleanTally tally;
        QVERIFY(tally.isEmpty());
        for (const qint64 freed : outcomes)
            tally.add(freed, freed >= 0);
        QVERIFY(!tally.isEmpty());
        QCOMPARE(cleanSummaryText(tally), text);
    }
};

QTEST_GUILESS_MAIN(TestFormatBytes)
#include "tst_format_bytes.moc"
