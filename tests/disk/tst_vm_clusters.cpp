// streamOptimized VMDK, QCOW2 and fixed VHD images written by qemu-img
// (tests/fixtures/make_vm_clusters.sh) read through the sector dispatcher
// in virtual-machine mode: the whole disk equals qemu-img's raw conversion
// and its size qemu-img info's (and vhdiinfo's for the VHD), backing files
// and snapshots are what qemu-img says, and refused or damaged files give a
// sentence or failed sectors, never a crash.
#include "FixtureRun.h"
#include "ProgramOutput.h"
#include "core/GlobalApp.h"
#include "disk/SectorAccess.h"
#include "disk/VirtualMachineDisk.h"
#include "disk/VmClusterImages.h"
#include "fs/common/ScanInfoSource.h"
#include "saving/ThreadForSavingScanInfo.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The open disk through the dispatcher in 64 KiB requests; false when a
// request failed.
bool HashVirtualDisk(qint64 bytes, QByteArray *digest)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray chunk(65536, '\0');
    bool allRead = true;
    for (qint64 at = 0; at < bytes; at += chunk.size()) {
        const quint32 length = quint32(qMin<qint64>(chunk.size(), bytes - at));
        allRead = ReadWriteSectors512(0x80, at / 512, chunk.data(), length, {}, 0) != 0 && allRead;
        hash.addData(chunk.constData(), int(length));
    }
    *digest = hash.result().toHex();
    return allRead;
}

QByteArray Sha256Sum(const QString &path)
{
    return RunProgram(QStringLiteral("sha256sum"), {path}).section(QLatin1Char(' '), 0, 0).toLatin1();
}

QByteArray Sector(qint64 lba, quint32 *result = nullptr)
{
    QByteArray s(512, '\x5a');
    const quint32 r = ReadWriteSectors512(0x80, lba, s.data(), 512, {}, 0);
    if (result)
        *result = r;
    return s;
}

qint64 QemuVirtualSize(const QString &format, const QString &path)
{
    const QString info = RunProgram(QStringLiteral("qemu-img"), {QStringLiteral("info"), QStringLiteral("-f"), format,
                                                                 QStringLiteral("--output=json"), path});
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\"virtual-size\": (\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

QByteArray FileBytes(const QString &path, qint64 at, qint64 length)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(at))
        return {};
    return f.read(length);
}

} // namespace

class TstVmClusters : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    VirtualMachineZozozudi m_vm;

    QString Path(const QString &name) const { return m_dir.filePath(name); }
    bool Open(const QString &name) { return OpenVmImageFile(m_vm, VmImageKindOf(Path(name)), Path(name)); }

    // qemu-img's raw conversion of an image in the fixture folder.
    QString QemuRaw(const QString &format, const QString &image)
    {
        const QString out = Path(QStringLiteral("qemu.raw"));
        QFile::remove(out);
        int code = -1;
        RunProgram(QStringLiteral("qemu-img"),
                   {QStringLiteral("convert"), QStringLiteral("-f"), format, QStringLiteral("-O"), QStringLiteral("raw"),
                    Path(image), out},
                   &code);
        return code == 0 ? out : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        for (const char *tool : {"qemu-img", "qemu-io", "vhdiinfo", "sha256sum"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 (qemu-utils, libvhdi-utils) is needed as the oracle").arg(QLatin1String(tool))));
        QString error;
        if (!RunFixtureScript(QStringLiteral("make_vm_clusters.sh"), {m_dir.path()}, 60000, &error)) {
            if (error.contains(QLatin1String("missing")))
                QSKIP(qPrintable(error));
            QFAIL(qPrintable(error));
        }
        gApp.VmImageMode = 1;
    }

    void cleanupTestCase()
    {
        gApp.VmImageMode = 0;
        gApp.VmImageType = 0;
        DropVmReadCache();
    }

    void wholeDiskEqualsQemuImg_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("format"); // qemu-img's name of it
        QTest::addColumn<QString>("kind");   // what the open calls it
        QTest::addColumn<QString>("source"); // the raw disk it was made from
        QTest::newRow("streamOptimized") << "stream/disk.vmdk" << "vmdk" << "streamOptimized" << "disk.raw";
        QTest::newRow("streamOptimized, directory in the footer") << "stream/footer.vmdk" << "vmdk" << "streamOptimized" << "disk.raw";
        QTest::newRow("QCOW2 v3") << "qcow2/v3.qcow2" << "qcow2" << "QCOW2 v3" << "disk.raw";
        QTest::newRow("QCOW2 v2") << "qcow2/v2.qcow2" << "qcow2" << "QCOW2 v2" << "disk.raw";
        QTest::newRow("QCOW2 zlib") << "qcow2/zlib.qcow2" << "qcow2" << "QCOW2 v3" << "disk.raw";
        QTest::newRow("QCOW2 zstd") << "qcow2/zstd.qcow2" << "qcow2" << "QCOW2 v3 zstd" << "disk.raw";
        QTest::newRow("QCOW2 v2, 4 KiB compressed clusters") << "qcow2/small.qcow2" << "qcow2" << "QCOW2 v2" << "disk.raw";
        QTest::newRow("QCOW2 with subclusters") << "qcow2/subclusters.qcow2" << "qcow2" << "QCOW2 v3 subclusters" << "disk.raw";
        QTest::newRow("QCOW2 with subclusters, compressed")
            << "qcow2/subclusters-zlib.qcow2" << "qcow2" << "QCOW2 v3 subclusters" << "disk.raw";
        QTest::newRow("QCOW2 subclusters over a backing file")
            << "chain/subtop.qcow2" << "qcow2" << "QCOW2 v3 subclusters" << "";
        QTest::newRow("QCOW2 over a QCOW2 backing file") << "chain/top.qcow2" << "qcow2" << "QCOW2 v3" << "disk2.raw";
        QTest::newRow("QCOW2 over a raw backing file") << "chain/rawtop.qcow2" << "qcow2" << "QCOW2 v3" << "disk2.raw";
        QTest::newRow("QCOW2 with snapshots, active state") << "snap/snap.qcow2" << "qcow2" << "QCOW2 v3" << "";
        QTest::newRow("fixed VHD") << "vhd/fixed.vhd" << "vpc" << "" << "";
    }

    void wholeDiskEqualsQemuImg()
    {
        QFETCH(QString, image);
        QFETCH(QString, format);
        QFETCH(QString, kind);
        QFETCH(QString, source);
        QVERIFY2(Open(image), qPrintable(VmImageOpenProblem()));
        QCOMPARE(VmClusterImageKind(), kind);
        QCOMPARE(VmDiskSizeBytes(), QemuVirtualSize(format, Path(image)));
        QCOMPARE(VmDiskMissingBytes(), 0);
        const QString reference = QemuRaw(format, image);
        QVERIFY(!reference.isEmpty());
        QCOMPARE(QFileInfo(reference).size(), VmDiskSizeBytes());
        QByteArray digest;
        QVERIFY(HashVirtualDisk(VmDiskSizeBytes(), &digest));
        QCOMPARE(digest, Sha256Sum(reference));
        if (!source.isEmpty())
            QCOMPARE(digest, Sha256Sum(Path(source)));
        // The sector behind the disk fails: for the fixed VHD that is its footer.
        quint32 result = 1;
        QCOMPARE(Sector(VmDiskSizeBytes() / 512, &result), QByteArray(512, '\0'));
        QCOMPARE(result, 0u);
    }

    // The fixed VHD's size is its footer's current size, as vhdiinfo reads
    // it: the file less its 512-byte footer, not the file.
    void fixedVhdSize()
    {
        QVERIFY(Open(QStringLiteral("vhd/fixed.vhd")));
        const QString info = RunProgram(QStringLiteral("vhdiinfo"), {Path(QStringLiteral("vhd/fixed.vhd"))});
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Media size.*\\((\\d+) bytes\\)")).match(info);
        QVERIFY2(m.hasMatch(), qPrintable(info));
        QCOMPARE(VmDiskSizeBytes(), m.captured(1).toLongLong());
        QCOMPARE(VmDiskSizeBytes(), QFileInfo(Path(QStringLiteral("vhd/fixed.vhd"))).size() - 512);
        QCOMPARE(VmDiskMissingBytes(), 0);
    }

    // Backing files by name and snapshots as qemu-img lists them; the reads
    // give the active state, which differs from both snapshots at 1 MiB.
    void backingFilesAndSnapshots()
    {
        QVERIFY(Open(QStringLiteral("chain/top.qcow2")));
        QCOMPARE(VmImageBackingFiles(), QStringList{QStringLiteral("base.qcow2")});
        QVERIFY(VmImageSnapshots().isEmpty());

        QVERIFY(Open(QStringLiteral("snap/snap.qcow2")));
        QStringList listed;
        for (const VmImageSnapshot &s : VmImageSnapshots()) {
            listed << s.Id + QLatin1Char(' ') + s.Name;
            QCOMPARE(s.DiskBytes, 8 * 1024 * 1024LL);
            QVERIFY(s.DateSeconds > 1600000000);
        }
        QStringList expected;
        const QRegularExpression row(QStringLiteral("^(\\d+)\\s+(\\S+)\\s"));
        for (const QString &line :
             RunProgram(QStringLiteral("qemu-img"), {QStringLiteral("snapshot"), QStringLiteral("-l"), Path(QStringLiteral("snap/snap.qcow2"))})
                 .split(QLatin1Char('\n')))
            if (const QRegularExpressionMatch m = row.match(line); m.hasMatch())
                expected << m.captured(1) + QLatin1Char(' ') + m.captured(2);
        QCOMPARE(expected.size(), 2);
        QCOMPARE(listed, expected);
        QCOMPARE(Sector(2048), QByteArray(512, '\x5a'));
        QCOMPARE(Sector(2048 + 127), QByteArray(512, '\x5a'));
        QCOMPARE(Sector(2048 + 128), FileBytes(Path(QStringLiteral("disk.raw")), (2048 + 128) * 512, 512));
    }

    // A saved scan of a QCOW2 image keeps its kind and opens it again.
    void savedScanReopens()
    {
        SavedScanSource source;
        source.vmImageType = quint8(kVmImageQcow2);
        QVERIFY(CheckSavedScanSourceKinds(source, 0, nullptr));
        source.vmImageType = quint8(kVmImageQcow2 + 1);
        QVERIFY(!CheckSavedScanSourceKinds(source, 0, nullptr));
        QVERIFY(ThreadForSavingScanInfo::VmImageReopener(quint8(kVmImageQcow2), Path(QStringLiteral("qcow2/zstd.qcow2"))));
        QCOMPARE(Sector(2048), FileBytes(Path(QStringLiteral("disk.raw")), 2048 * 512, 512));
        QVERIFY(!ThreadForSavingScanInfo::VmImageReopener(quint8(kVmImageQcow2), Path(QStringLiteral("bad/encrypted.qcow2"))));
    }

    // Files that are refused, each with its sentence; nothing reads after.
    void refusals_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("encrypted") << "bad/encrypted.qcow2" << "is encrypted (LUKS); encrypted images are not read.";
        QTest::newRow("unknown incompatible feature") << "bad/feature.qcow2" << "(incompatible feature bits 0x10000000000)";
        QTest::newRow("L1 table of 2^32-1 entries") << "bad/l1huge.qcow2" << "L1 table claims 4294967295 entries";
        QTest::newRow("backing files in a loop") << "bad/loop-a.qcow2" << "form a loop";
        QTest::newRow("backing file outside the folder") << "bad/outside.qcow2" << "lies outside the image's folder";
        QTest::newRow("footer missing") << "bad/nofooter.vmdk" << "footer";
        QTest::newRow("no such file") << "bad/gone.qcow2" << "";
    }

    void refusals()
    {
        QFETCH(QString, image);
        QFETCH(QString, sentence);
        QVERIFY(!Open(image));
        if (!sentence.isEmpty())
            QVERIFY2(VmImageOpenProblem().contains(sentence), qPrintable(VmImageOpenProblem()));
        quint32 result = 1;
        QCOMPARE(Sector(0, &result), QByteArray(512, '\0'));
        QCOMPARE(result, 0u);
    }

    // Damage inside images that open: the clusters it reaches fail (zeros),
    // every other one reads as the disk they were made from.
    void damagedClusters_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("clusterFile"); // the damaged cluster's number, or empty: the file is cut
        QTest::addColumn<int>("clusterSectors");
        QTest::addColumn<bool>("pastFile"); // the damage lies past the end of the file
        QTest::newRow("compressed cluster inflating past its size") << "bad/inflate.qcow2" << "bad/inflate.cluster" << 128 << false;
        QTest::newRow("grain past the end of the file") << "bad/grain-past.vmdk" << "bad/grain-past.grain" << 128 << true;
        QTest::newRow("QCOW2 cut in half") << "bad/cut.qcow2" << "" << 128 << true;
    }

    void damagedClusters()
    {
        QFETCH(QString, image);
        QFETCH(QString, clusterFile);
        QFETCH(int, clusterSectors);
        QFETCH(bool, pastFile);
        QVERIFY2(Open(image), qPrintable(VmImageOpenProblem()));
        const qint64 sectors = VmDiskSizeBytes() / 512;
        QCOMPARE(sectors, 16384);
        // What lies past the end of the file is counted for the page's notice.
        const qint64 missing = VmDiskMissingBytes();
        if (!pastFile)
            QCOMPARE(missing, 0);
        else if (clusterFile.isEmpty())
            QVERIFY2(missing > 0 && missing < sectors * 512, qPrintable(QString::number(missing)));
        else
            QCOMPARE(missing, clusterSectors * 512LL);
        QByteArray digest;
        QVERIFY(!HashVirtualDisk(sectors * 512, &digest));
        if (clusterFile.isEmpty()) {
            // What lies before the cut reads; the boot sector is there.
            QCOMPARE(Sector(2048), FileBytes(Path(QStringLiteral("disk.raw")), 2048 * 512, 512));
            return;
        }
        bool number = false;
        const qint64 damaged = FileBytes(Path(clusterFile), 0, 64).trimmed().toLongLong(&number) * clusterSectors;
        QVERIFY(number);
        int failed = 0;
        for (qint64 s = 0; s < sectors; s += clusterSectors) {
            quint32 result = 0;
            const QByteArray got = Sector(s, &result);
            if (s == damaged) {
                QCOMPARE(result, 0u);
                QCOMPARE(got, QByteArray(512, '\0'));
                ++failed;
            } else {
                QVERIFY(result != 0);
                QCOMPARE(got, FileBytes(Path(QStringLiteral("disk.raw")), s * 512, 512));
            }
        }
        QCOMPARE(failed, 1);
    }
};

QTEST_GUILESS_MAIN(TstVmClusters)
#include "tst_vm_clusters.moc"
