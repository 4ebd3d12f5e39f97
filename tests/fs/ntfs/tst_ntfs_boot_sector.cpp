// The boot-sector check on images made by mkntfs, against what ntfsinfo and
// fsstat read from the same images, and on damaged copies that send it to
// the copy in the last sector, the sector before it, or to failure.
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/ntfs/NTFileSys.h"

#include "NtfsImage.h"
#include "TestPaths.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// What an outside tool reports about one image: sizes in bytes, MFT and mirror positions as
// cluster numbers. The test has to multiply the positions by sectors per cluster before comparing
// them with the reader's sector numbers.
struct Geometry
{
    quint32 sectorSize = 0;
    quint32 clusterSize = 0;
    quint64 mftCluster = 0;
    quint64 mirrCluster = 0;
};

// Blocks without a time limit until the program ends and returns its standard output only. A crash
// is reported through exitCode as -1, so it can't pass for a script's own exit code.
QString Run(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(-1);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Takes the decimal number after the first "label:" in the text, so "Sector Size: 512" gives 512.
// The label is escaped and matched case-sensitively. A missing label gives the largest 64-bit
// value, because 0 could be a real reading.
quint64 Field(const QString &text, const QString &label)
{
    const QRegularExpression re(QRegularExpression::escape(label) + QStringLiteral(R"(:\s*(\d+))"));
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.captured(1).toULongLong() : ~quint64(0);
}

Geometry NtfsInfo(const QString &image)
{
    const QString text = Run(QStringLiteral("ntfsinfo"), {QStringLiteral("-m"), image});
    Geometry g;
    g.sectorSize = quint32(Field(text, QStringLiteral("Sector Size")));
    g.clusterSize = quint32(Field(text, QStringLiteral("Cluster Size")));
    // The two labels differ in case (FILE_MFT, File_MFTMirr) and must stay exactly so, or Field
    // finds no match.
    g.mftCluster = Field(text, QStringLiteral("LCN of Data Attribute for FILE_MFT"));
    g.mirrCluster = Field(text, QStringLiteral("LCN of Data Attribute for File_MFTMirr"));
    return g;
}

Geometry FsStat(const QString &image)
{
    const QString text = Run(QStringLiteral("fsstat"), {image});
    Geometry g;
    g.sectorSize = quint32(Field(text, QStringLiteral("Sector Size")));
    g.clusterSize = quint32(Field(text, QStringLiteral("Cluster Size")));
    g.mftCluster = Field(text, QStringLiteral("First Cluster of MFT"));
    g.mirrCluster = Field(text, QStringLiteral("First Cluster of MFT Mirror"));
    return g;
}

} // namespace

class TstNtfsBootSector : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void readBootSector_data();
    void readBootSector();

private:
    QTemporaryDir m_dir;
    // Stays false when the tools are missing, which makes each row skip instead of fail.
    bool m_haveImages = false;
};

void TstNtfsBootSector::initTestCase()
{
    QVERIFY(m_dir.isValid());
    if (QStandardPaths::findExecutable(QStringLiteral("ntfsinfo")).isEmpty())
        return;
    int code = 0;
    Run(QStringLiteral("bash"), {FixtureScript(QStringLiteral("make_ntfs_boot_variants.sh")), m_dir.path()}, &code);
    // Exit code 77 is accepted as "cannot build the images here"; any other nonzero code fails the
    // whole test.
    QVERIFY(code == 0 || code == 77);
    m_haveImages = code == 0;
}

// Runs after every row, also a failed or skipped one, so the next row starts with its own reader
// and drive. The reader goes before the drive it was set up on.
void TstNtfsBootSector::cleanup()
{
    delete gApp.NtfsReader;
    gApp.NtfsReader = nullptr;
    FreeDrive(gApp.SelectedDrive);
}

void TstNtfsBootSector::readBootSector_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("oracleImage"); // geometry from ntfsinfo of this image
    QTest::addColumn<bool>("withFsStat");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("clusterSectors"); // -1: the oracle's
    QTest::addColumn<int>("mftClusterSectors"); // multiplier of the oracle's LCNs; -1: the oracle's

    QTest::newRow("4 KiB clusters") << "c4k.img" << "c4k.img" << true << 1 << -1 << -1;
    QTest::newRow("4 KiB sectors") << "s4k.img" << "s4k.img" << true << 1 << -1 << -1;
    // Byte 13 can't hold 256 sectors, so large clusters are stored as a negative power of two:
    // 0xF8 is -8, and 2^8 = 256 sectors of 512 bytes make 128 KiB.
    QTest::newRow("128 KiB clusters, byte 13 = 0xF8") << "c128k.img" << "c128k.img" << false << 1 << -1 << -1;
    QTest::newRow("primary zeroed: last sector") << "c4k_noprimary.img" << "c4k.img" << false << 1 << -1 << -1;
    QTest::newRow("both zeroed: sector before the last")
        << "c4k_before_last.img" << "c4k.img" << false << 1 << -1 << -1;
    // Both factors are 0, so the reader must report failure and leave cluster size and both MFT
    // positions at 0.
    QTest::newRow("no valid copy") << "c4k_nobackups.img" << "c4k.img" << false << 0 << 0 << 0;
    QTest::newRow("byte 13 = 0: backup") << "c4k_spc0.img" << "c4k.img" << false << 1 << -1 << -1;
    // Failure here still leaves the rejected value in the reader: 3 sectors per cluster, and MFT
    // positions computed with 3.
    QTest::newRow("byte 13 = 3, backup damaged") << "c4k_spc3.img" << "c4k.img" << false << 0 << 3 << 3;
    // 128 is a valid power of two, so the primary is accepted though it disagrees with the real
    // cluster size, and the positions scale by 128.
    QTest::newRow("byte 13 = 128 passes") << "c4k_spc128.img" << "c4k.img" << false << 1 << 128 << 128;
}

void TstNtfsBootSector::readBootSector()
{
    if (!m_haveImages)
        QSKIP("mkntfs and ntfsinfo (package ntfs-3g) are needed for the NTFS images");
    QFETCH(QString, image);
    QFETCH(QString, oracleImage);
    QFETCH(bool, withFsStat);
    QFETCH(int, result);
    QFETCH(int, clusterSectors);
    QFETCH(int, mftClusterSectors);

    const Geometry oracle = NtfsInfo(m_dir.filePath(oracleImage));
    QVERIFY(oracle.sectorSize >= 512 && oracle.clusterSize >= oracle.sectorSize);
    if (withFsStat) {
        // Skipping here ends the row before the reader is tried at all.
        if (QStandardPaths::findExecutable(QStringLiteral("fsstat")).isEmpty())
            QSKIP("fsstat (package sleuthkit) is not installed");
        const Geometry tsk = FsStat(m_dir.filePath(image));
        QCOMPARE(tsk.sectorSize, oracle.sectorSize);
        QCOMPARE(tsk.clusterSize, oracle.clusterSize);
        QCOMPARE(tsk.mftCluster, oracle.mftCluster);
        QCOMPARE(tsk.mirrCluster, oracle.mirrCluster);
    }
    const quint32 oracleSpc = oracle.clusterSize / oracle.sectorSize;
    const quint32 expectedSpc = clusterSectors < 0 ? oracleSpc : quint32(clusterSectors);
    // The MFT's cluster numbers come from the undamaged image, but the reader multiplies them by
    // whatever byte 13 says. With 4096-byte clusters and 512-byte sectors the usual factor is 8,
    // so cluster 4 would be sector 32.
    const quint64 lcnFactor = mftClusterSectors < 0 ? oracleSpc : quint64(mftClusterSectors);

    gApp.SelectedDrive = NtfsVolumeImageDrive(m_dir.filePath(image), oracle.sectorSize);
    gApp.NtfsReader = new NTFileSys;
    NTFileSys &reader = *gApp.NtfsReader;
    reader.ConnectRawFileSysSignals(true);
    // Counts 512-byte units in a volume sector, 8 for 4096-byte sectors, and must already be right
    // before the boot sector is read.
    QCOMPARE(reader.SectorUnits, oracle.sectorSize / 512);

    QCOMPARE(reader.ReadBootSector(), result);
    QCOMPARE(quint32(reader.SectorsPerCluster), expectedSpc);
    // Expected in the volume's own sectors, with no SectorUnits factor, also on the image with 4
    // KiB sectors.
    QCOMPARE(reader.MftFirstSector, oracle.mftCluster * lcnFactor);
    QCOMPARE(reader.MftMirrFirstSector, oracle.mirrCluster * lcnFactor);
    // Damaged boot sectors are readable data, so even the rows that end in failure must count no
    // read error.
    QCOMPARE(gApp.ReadErrorCount.load(), 0u);
}

QTEST_GUILESS_MAIN(TstNtfsBootSector)
#include "tst_ntfs_boot_sector.moc"
