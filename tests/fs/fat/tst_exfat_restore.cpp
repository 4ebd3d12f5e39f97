// Restore of the exFAT reader from a scan-information header: the fields
// round-trip through the writer, damaged headers are refused without
// changing the reader, the source must be present again, and a FAT copy
// handed over by the loader serves the chain walks.
#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/fat/CexFAT.h"
#include "fs/fat/ExFatScanInfo.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

ExFatScanInfoHeader GoodFields(const QString &path)
{
    ExFatScanInfoHeader h;
    h.driveNumber = 255;
    h.fatLength = 128;
    h.rootCluster = 5;
    h.heapStart = 4096;
    h.sectorUnits = 1;
    h.volumeFormat = 3;
    h.fatOffset = 2048;
    h.sectorsPerCluster = 8;
    h.imageMode = 1;
    h.volumeStart = 0;
    h.volumeEnd = 131071;
    h.volumeLength = 131072;
    h.clusterCount = 15872;
    h.ntfsRemnantCluster = 8;
    SetUtf16FieldText(h.source.sourcePath, 255, path);
    h.source.driveKind = DriveKindVolumeImage;
    return h;
}

QByteArray Header(const ExFatScanInfoHeader &h)
{
    QByteArray bytes;
    StoreExFatScanInfoHeader(bytes, h);
    return bytes;
}

} // namespace

class TstExFatRestore : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip();
    void damaged_data();
    void damaged();
    void sourcePresence();
    void adoptedFatCopy();
};

void TstExFatRestore::roundTrip()
{
    const ExFatScanInfoHeader h = GoodFields(QStringLiteral("/images/card.img"));
    ExFatScanInfoHeader back;
    QString error;
    QVERIFY2(ParseExFatScanInfoHeader(Header(h).constData(), kScanInfoHeaderBytes, back, &error), qPrintable(error));
    QCOMPARE(back.heapStart, h.heapStart);
    QCOMPARE(back.clusterCount, h.clusterCount);
    QCOMPARE(back.sectorsPerCluster, h.sectorsPerCluster);
    QCOMPARE(back.volumeEnd, h.volumeEnd);
    QCOMPARE(back.ntfsRemnantCluster, h.ntfsRemnantCluster);
    QCOMPARE(Utf16FieldText(back.source.sourcePath, 260), QStringLiteral("/images/card.img"));
}

void TstExFatRestore::damaged_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<int>("size");
    const ExFatScanInfoHeader good = GoodFields(QStringLiteral("/x.img"));
    auto row = [&](const char *name, const std::function<void(ExFatScanInfoHeader &)> &change) {
        ExFatScanInfoHeader h = good;
        change(h);
        QTest::newRow(name) << Header(h) << kScanInfoHeaderBytes;
    };
    QTest::newRow("short") << Header(good) << 2000;
    row("sector units 3", [](ExFatScanInfoHeader &h) { h.sectorUnits = 3; });
    row("sectors per cluster 0", [](ExFatScanInfoHeader &h) { h.sectorsPerCluster = 0; });
    row("sectors per cluster 12", [](ExFatScanInfoHeader &h) { h.sectorsPerCluster = 12; });
    row("cluster over 32 MiB", [](ExFatScanInfoHeader &h) { h.sectorsPerCluster = 32768; h.sectorUnits = 8; });
    row("FAT state 1", [](ExFatScanInfoHeader &h) { h.fatState = 1; });
    row("image mode 2", [](ExFatScanInfoHeader &h) { h.imageMode = 2; });
    row("negative start", [](ExFatScanInfoHeader &h) { h.volumeStart = -1; });
    row("end before start", [](ExFatScanInfoHeader &h) { h.volumeStart = 10; h.volumeEnd = 5; });
    row("heap past the volume", [](ExFatScanInfoHeader &h) { h.clusterCount = 0xFFFFFFFF; });
    row("FAT past the volume", [](ExFatScanInfoHeader &h) { h.fatLength = 0xFFFFFFF0; });
    row("unknown drive kind", [](ExFatScanInfoHeader &h) { h.source.driveKind = 11; });
    row("source path not terminated", [](ExFatScanInfoHeader &h) {
        for (char16_t &c : h.source.sourcePath)
            c = u'a';
    });
}

void TstExFatRestore::damaged()
{
    QFETCH(QByteArray, header);
    QFETCH(int, size);
    CexFAT reader;
    reader.HeapStart = 77;
    QString hint;
    gApp.SendHintOfDrive = [&hint](const QString &text) { hint = text; };
    QVERIFY(!reader.RestoreFromScanInfo(header.constData(), size));
    gApp.SendHintOfDrive = nullptr;
    QCOMPARE(reader.HeapStart, 77u);
    QVERIFY(!hint.isEmpty());
}

void TstExFatRestore::sourcePresence()
{
    QTemporaryDir dir;
    const QString present = dir.filePath(QStringLiteral("card.img"));
    QFile f(present);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    QString hint;
    gApp.SendHintOfDrive = [&hint](const QString &text) { hint = text; };

    CexFAT reader;
    QByteArray header = Header(GoodFields(present));
    QVERIFY(reader.RestoreFromScanInfo(header.constData(), header.size()));
    QCOMPARE(reader.HeapStart, 4096u);
    QCOMPARE(reader.SectorsPerCluster, 8u);
    QCOMPARE(reader.ImagePathText(), present);
    QVERIFY(hint.isEmpty());

    const QString missing = dir.filePath(QStringLiteral("gone.img"));
    header = Header(GoodFields(missing));
    QVERIFY(!reader.RestoreFromScanInfo(header.constData(), header.size()));
    QCOMPARE(hint, missing);
    gApp.SendHintOfDrive = nullptr;
}

void TstExFatRestore::adoptedFatCopy()
{
    CexFAT reader;
    reader.ClusterCount = 100;
    reader.SectorsPerCluster = 8;
    char entries[512] = {};
    WriteLittleEndian32(entries + 4 * 10, 12);
    WriteLittleEndian32(entries + 4 * 12, 0xFFFFFFFF);
    const QByteArray fat(entries, sizeof entries);
    QVERIFY(reader.AdoptFatCopy(fat));
    const auto chain = reader.GetClusterChain(10);
    QCOMPARE(QVector<quint32>(chain.begin(), chain.end()), (QVector<quint32>{10, 12}));
    QCOMPARE(reader.FatCopyBytes(), fat);
    reader.ResetScanData();
    QCOMPARE(int(reader.GetClusterChain(10).size()), 1); // no copy: the first cluster only
}

QTEST_GUILESS_MAIN(TstExFatRestore)
#include "tst_exfat_restore.moc"
