/*
 * Checks the argument encoding in both directions against literal expected text. roundTrip encodes
 * a text, compares the result with its written-out form, then decodes that result and expects the
 * starting text back. refusesOtherForms gives the decoder malformed input and expects an empty
 * optional. The rows share no state, so they can be added or reordered freely.
 */
#include "fs/qt_path.h"

#include <QTest>

#include <optional>

// The form in which quenra-cli hands its companion every argument: ASCII only, and every unit
// of the text back, lone surrogates (a POSIX name's bytes that are not UTF-8) included.

using namespace quenra;

class TestArgumentForm : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("form");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("ascii") << QStringLiteral("/home/ann/my apps/-x") << QStringLiteral("/home/ann/my apps/-x");
        QTest::newRow("windows path") << QStringLiteral("C:\\Users\\ann\\\"q\"") << QStringLiteral("C:\\Users\\ann\\\"q\"");
        // The percent sign itself becomes %0025 and the digits after it stay plain. Left
        // unescaped, "%0041" would decode to "A".
        QTest::newRow("percent") << QStringLiteral("100%0041") << QStringLiteral("100%00250041");
        QTest::newRow("utf-8") << QStringLiteral("/tmp/\u00e9t\u00e9") << QStringLiteral("/tmp/%00E9t%00E9");
        // U+1F600 is two UTF-16 units, D83D and DE00, and each gets its own escape.
        QTest::newRow("beyond the BMP") << QStringLiteral("a\U0001F600") << QStringLiteral("a%D83D%DE00");
        QTest::newRow("lone surrogates") << (QStringLiteral("/r") + QChar(char16_t(0xdcff)) + QChar(char16_t(0xdc80)))
                                         << QStringLiteral("/r%DCFF%DC80");
        QTest::newRow("high half alone") << QString(QChar(char16_t(0xd800))) << QStringLiteral("%D800");
        QTest::newRow("controls") << QStringLiteral("a\nb\tc\x7f") << QStringLiteral("a%000Ab%0009c%007F");
        QTest::newRow("nul unit") << QString(QChar(u'\0')) << QStringLiteral("%0000");
    }
    void roundTrip() {
        QFETCH(QString, text);
        QFETCH(QString, form);
        const QString made = fs::toArgumentForm(text);
        QCOMPARE(made, form);
        // 0x7f is ASCII but not printable, so the upper bound leaves it out.
        for (const QChar c : made)
            QVERIFY2(c.unicode() >= 0x20 && c.unicode() < 0x7f, qPrintable(made));
        const std::optional<QString> back = fs::fromArgumentForm(made);
        QVERIFY(back.has_value());
        QCOMPARE(*back, text);
        QCOMPARE(back->size(), text.size());
    }

    // A text the encoder never makes is refused, not guessed at.
    void refusesOtherForms_data() {
        QTest::addColumn<QString>("form");
        QTest::newRow("percent at the end") << QStringLiteral("abc%");
        QTest::newRow("short escape") << QStringLiteral("a%00E");
        QTest::newRow("not hex") << QStringLiteral("%00G0");
        // %00E9 is the accepted spelling; refusing %00e9 keeps one form per text.
        QTest::newRow("small letters") << QStringLiteral("%00e9");
        // A general number parser may take "+0E9" as hexadecimal, so four characters that parse
        // are not proof enough.
        QTest::newRow("sign") << QStringLiteral("%+0E9");
        QTest::newRow("raw non-ascii") << QStringLiteral("\u00e9");
        QTest::newRow("raw control") << QStringLiteral("a\nb");
    }
    void refusesOtherForms() {
        QFETCH(QString, form);
        QVERIFY(!fs::fromArgumentForm(form).has_value());
    }
};

QTEST_GUILESS_MAIN(TestArgumentForm)
#include "tst_argument_form.moc"
