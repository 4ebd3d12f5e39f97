// The program-wide byte-count text: every row of its table (number part,
// blanks before the unit, unit), with and without a loaded translation and
// under a locale whose decimal separator is a comma.
#include "core/SizeOfDrive.h"

#include <QLocale>
#include <QTest>
#include <QTranslator>

#include <limits>

class TestSizeOfDrive : public QObject
{
    Q_OBJECT

    static void AddRows()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("blanks");
        QTest::addColumn<QString>("unit");
        const qint64 k = 1024, m = k * k, g = m * k, t = g * k;
        QTest::newRow("0") << qint64(0) << "0" << 2 << "KB";
        QTest::newRow("1") << qint64(1) << "0.00" << 1 << "KB";
        QTest::newRow("100") << qint64(100) << "0.09" << 1 << "KB";
        QTest::newRow("512") << qint64(512) << "0.5" << 2 << "KB";
        QTest::newRow("2^10-1") << k - 1 << "0.99" << 1 << "KB";
        QTest::newRow("2^10") << k << "1" << 2 << "KB";
        QTest::newRow("2^10+2^9") << k + k / 2 << "1.5" << 2 << "KB";
        QTest::newRow("2^20-1") << m - 1 << "1023.99" << 1 << "KB";
        QTest::newRow("2^20") << m << "1" << 2 << "MB";
        QTest::newRow("2^20+2^19") << m + m / 2 << "1.5" << 2 << "MB";
        QTest::newRow("2^30-1") << g - 1 << "1024" << 2 << "MB";
        QTest::newRow("2^30") << g << "1" << 2 << "GB";
        QTest::newRow("2^40-1") << t - 1 << "1024" << 2 << "GB";
        QTest::newRow("2^40") << t << "1" << 2 << "TB";
        QTest::newRow("5*2^40+100") << 5 * t + 100 << "5" << 2 << "TB";
        QTest::newRow("2^63-1") << std::numeric_limits<qint64>::max() << "8388608" << 2 << "TB";
        QTest::newRow("-1") << qint64(-1) << "-0.00" << 1 << "KB";
        QTest::newRow("-2048") << qint64(-2048) << "-2" << 2 << "KB";
    }

    static void Check(const QString &unitText)
    {
        QFETCH(qint64, size);
        QFETCH(QString, number);
        QFETCH(int, blanks);
        QCOMPARE(SizeOfDrive(size), number + QString(blanks, QLatin1Char(' ')) + unitText);
    }

private slots:
    void table_data() { AddRows(); }
    void table()
    {
        QFETCH(QString, unit);
        Check(unit);
    }

    // Only the unit follows the translation; the number keeps "." whatever
    // the locale says.
    void translated_data() { AddRows(); }
    void translated()
    {
        QFETCH(QString, unit);
        QTranslator french;
        QVERIFY(french.load(QStringLiteral(SX_SIZE_UNITS_QM)));
        QCoreApplication::installTranslator(&french);
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        const QString translatedUnit = QString(unit).replace(QLatin1Char('B'), QLatin1Char('o'));
        Check(translatedUnit);
        QLocale::setDefault(QLocale::c());
        QCoreApplication::removeTranslator(&french);
    }
};

QTEST_MAIN(TestSizeOfDrive)
#include "tst_size_of_drive.moc"
