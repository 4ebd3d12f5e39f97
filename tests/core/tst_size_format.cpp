#include "core/GlobalApp.h"

#include <QtTest>

class TestSizeFormat : public QObject
{
    Q_OBJECT
private slots:
    void sizes_data();
    void sizes();
    void totalFoundText_data();
    void totalFoundText();
};

void TestSizeFormat::sizes_data()
{
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("withTerabytes");

    const quint64 kib = 1024, mib = kib * 1024, gib = mib * 1024, tib = gib * 1024;
    QTest::newRow("zero") << quint64(0) << "0 KB" << "0 KB";
    QTest::newRow("one byte") << quint64(1) << "0.00 KB" << "0.00 KB";
    QTest::newRow("500 bytes") << quint64(500) << "0.48 KB" << "0.48 KB";
    QTest::newRow("1023 bytes cut, not rounded") << quint64(1023) << "0.99 KB" << "0.99 KB";
    QTest::newRow("1 KiB") << kib << "1 KB" << "1 KB";
    QTest::newRow("1.5 KiB") << quint64(1536) << "1.5 KB" << "1.5 KB";
    QTest::newRow("just below 1 MiB") << mib - 1 << "1023.99 KB" << "1023.99 KB";
    QTest::newRow("1 MiB") << mib << "1 MB" << "1 MB";
    QTest::newRow("binary units") << quint64(123456789) << "117.73 MB" << "117.73 MB";
    QTest::newRow("10^9 bytes") << quint64(1000000000) << "953.67 MB" << "953.67 MB";
    // Eight significant digits round first, so the boundary shows in the smaller unit.
    QTest::newRow("just below 1 GiB") << gib - 1 << "1024 MB" << "1024 MB";
    QTest::newRow("1 GiB") << gib << "1 GB" << "1 GB";
    QTest::newRow("1.5 GiB") << quint64(1610612736) << "1.5 GB" << "1.5 GB";
    QTest::newRow("just below 1 TiB") << tib - 1 << "1024 GB" << "1024 GB";
    QTest::newRow("1 TiB") << tib << "1024 GB" << "1 TB";
    QTest::newRow("1.5 TiB") << tib + tib / 2 << "1536 GB" << "1.5 TB";
    // Damaged size fields: no exponent, whole gigabytes.
    QTest::newRow("10^8 GiB") << quint64(100000000) * gib << "100000000 GB" << "97656.25 TB";
    QTest::newRow("rounds up to 10^8 GiB") << quint64(99999999) * gib + gib / 4 * 3
                                           << "99999999 GB" << "97656.25 TB";
    QTest::newRow("largest count") << ~quint64(0) << "17179869184 GB" << QString();
}

void TestSizeFormat::sizes()
{
    QFETCH(quint64, bytes);
    QFETCH(QString, plain);
    QFETCH(QString, withTerabytes);
    QCOMPARE(GlobalApp::FormatSize(bytes), plain);
    // The terabyte variant takes a signed count, which real sizes never overflow.
    if (!withTerabytes.isNull())
        QCOMPARE(GlobalApp::FormatSizeWithTerabytes(qint64(bytes)), withTerabytes);
}

void TestSizeFormat::totalFoundText_data()
{
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<quint32>("files");
    QTest::addColumn<quint32>("folders");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty scan") << quint64(0) << 0u << 0u << "Total 0 KB in 0 Files in 0 Folders";
    QTest::newRow("1.5 GiB") << quint64(1610612736) << 12u << 3u
                             << "Total 1.5 GB in 12 Files in 3 Folders";
    QTest::newRow("no terabytes") << (quint64(3) << 40) << 4294967295u << 1u
                                  << "Total 3072 GB in 4294967295 Files in 1 Folders";
}

void TestSizeFormat::totalFoundText()
{
    QFETCH(quint64, bytes);
    QFETCH(quint32, files);
    QFETCH(quint32, folders);
    QFETCH(QString, expected);
    QCOMPARE(GlobalApp::FormatTotalFoundText(bytes, files, folders), expected);
}

QTEST_GUILESS_MAIN(TestSizeFormat)
#include "tst_size_format.moc"
