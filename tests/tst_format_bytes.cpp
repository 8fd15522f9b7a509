/*
 * Pins the exact text of formatBytes and formatCount, with rows placed around the values where the
 * unit, the number of decimals or the grouping changes.
 */
#include "fs/format_bytes.h"

#include <QTest>

using namespace quenra;

class TestFormatBytes : public QObject {
    Q_OBJECT
private slots:
    void format_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0 B";
        // A size below zero is shown as zero, whereas formatCount keeps the minus sign.
        QTest::newRow("negative") << qint64(-5) << "0 B";
        QTest::newRow("one byte") << qint64(1) << "1 B";
        QTest::newRow("below KB") << qint64(1023) << "1023 B";
        QTest::newRow("one KB") << qint64(1024) << "1.0 KB";
        QTest::newRow("KB rounds half") << qint64(1536) << "1.5 KB";
        // The unit is chosen from the byte count before rounding: 1048575 / 1024 is 1023.999,
        // which prints as 1024.0 but stays in KB.
        QTest::newRow("KB not cut over by rounding") << qint64(1048575) << "1024.0 KB";
        QTest::newRow("one MB") << qint64(1048576) << "1.0 MB";
        QTest::newRow("MB") << qint64(12897485) << "12.3 MB";
        QTest::newRow("MB not cut over") << qint64(1073741823) << "1024.0 MB";
        QTest::newRow("one GB") << qint64(1073741824) << "1.00 GB";
        QTest::newRow("GB two decimals") << qint64(2952790016) << "2.75 GB";
        // Five times 1024 GB still prints in GB, with no step up to a larger unit.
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
        // The sign does not count as a digit when the groups of three are formed.
        QTest::newRow("negative") << qint64(-45000) << "-45,000";
    }
    void counts() {
        QFETCH(qint64, count);
        QFETCH(QString, text);
        QCOMPARE(formatCount(count), text);
    }
};

QTEST_GUILESS_MAIN(TestFormatBytes)
#include "tst_format_bytes.moc"
