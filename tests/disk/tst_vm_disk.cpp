// VMDK, VDI, VHD and VHDX images written by qemu-img
// (tests/fixtures/make_vm_images.sh) read through the sector dispatcher in
// virtual-machine mode: the whole virtual disk equals qemu-img's own raw
// conversion, the size equals vmdkinfo's, vhdiinfo's or qemu-img info's,
// split images and large VHDX images place every block, the VHDX partition
// lists equal mmls and fsstat on the raw disks, and damaged or unreadable
// files give a defined answer.
#include "FixtureRun.h"
#include "ProgramOutput.h"
#include "core/GlobalApp.h"
#include "disk/SectorAccess.h"
#include "disk/VirtualMachineDisk.h"
#include "saving/ThreadForSavingScanInfo.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr qint64 kGiBSectors = 2097152;

// Every sector of the open virtual disk through the dispatcher, in 64 KiB
// requests; false when a request failed.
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

// qemu-img's name of each kind.
QString QemuFormat(quint32 kind)
{
    static const char *const names[] = {"raw", "vmdk", "vdi", "vpc", "vhdx"};
    return QLatin1String(names[kind <= 4 ? kind : 0]);
}

// The disk size the kind's own tool reports.
qint64 OracleSize(const QString &path, quint32 kind)
{
    const auto bytesOf = [](const QString &text, const QString &pattern) {
        const QRegularExpressionMatch m = QRegularExpression(pattern).match(text);
        return m.hasMatch() ? m.captured(1).toLongLong() : -1;
    };
    if (kind == 1)
        return bytesOf(RunProgram(QStringLiteral("vmdkinfo"), {path}), QStringLiteral("Media size:.*\\((\\d+) bytes\\)"));
    if (kind == 2)
        return bytesOf(RunProgram(QStringLiteral("qemu-img"), {QStringLiteral("info"), QStringLiteral("--output=json"), path}),
                       QStringLiteral("\"virtual-size\": (\\d+)"));
    return bytesOf(RunProgram(QStringLiteral("vhdiinfo"), {path}), QStringLiteral("Media size.*\\((\\d+) bytes\\)"));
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

// The sector the fixture wrote at n GiB: "marker n", then zeros.
QByteArray Marker(int n)
{
    QByteArray m(512, '\0');
    m.replace(0, 8, QByteArray("marker ") + QByteArray::number(n));
    return m;
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

} // namespace

class TstVmDisk : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    VirtualMachineZozozudi m_vm;
    QHash<QString, QByteArray> m_rawSums; // of disk.raw and gpt.raw

    QString Path(const QString &name) const { return m_dir.filePath(name); }

    bool Open(const QString &name) { return OpenVmImageFile(m_vm, VmImageKindOf(name), Path(name)); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        for (const char *tool : {"qemu-img", "vmdkinfo", "vhdiinfo", "mmls", "fsstat", "sha256sum"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 (qemu-utils, libvmdk-utils, libvhdi-utils, sleuthkit) is needed as the oracle")
                                     .arg(QLatin1String(tool))));
        QString error;
        if (!RunFixtureScript(QStringLiteral("make_vm_images.sh"), {m_dir.path()}, 120000, &error)) {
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

    void init() { gApp.ScanStopRequested = 0; }

    // The 96 MiB disks in every layout qemu-img writes, and files edited by
    // hand (their oracle the file they were made from).
    void wholeDiskEqualsQemuImg_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("createType");
        QTest::addColumn<QString>("oracleOf"); // the image qemu-img converts for the expected bytes
        QTest::newRow("monolithicSparse, embedded descriptor")
            << "monolithicSparse/disk.vmdk" << "monolithicSparse" << "monolithicSparse/disk.vmdk";
        QTest::newRow("monolithicFlat") << "monolithicFlat/disk.vmdk" << "monolithicFlat" << "monolithicFlat/disk.vmdk";
        QTest::newRow("twoGbMaxExtentSparse")
            << "twoGbMaxExtentSparse/disk.vmdk" << "twoGbMaxExtentSparse" << "twoGbMaxExtentSparse/disk.vmdk";
        QTest::newRow("twoGbMaxExtentFlat")
            << "twoGbMaxExtentFlat/disk.vmdk" << "twoGbMaxExtentFlat" << "twoGbMaxExtentFlat/disk.vmdk";
        QTest::newRow("streamOptimized") << "streamOptimized/disk.vmdk" << "streamOptimized" << "streamOptimized/disk.vmdk";
        QTest::newRow("sparse extent chosen itself")
            << "twoGbMaxExtentSparse/disk-s001.vmdk" << "twoGbMaxExtentSparse" << "twoGbMaxExtentSparse/disk.vmdk";
        QTest::newRow("CR LF descriptor") << "crlf/disk.vmdk" << "monolithicFlat" << "monolithicFlat/disk.vmdk";
        QTest::newRow("last line without line feed") << "nolf/disk.vmdk" << "monolithicFlat" << "monolithicFlat/disk.vmdk";
        QTest::newRow("FLAT extent at offset 2048") << "offset/disk.vmdk" << "monolithicFlat" << "offset/disk.vmdk";
        QTest::newRow("VDI static") << "vdi/static.vdi" << "2" << "vdi/static.vdi";
        QTest::newRow("VDI dynamic") << "vdi/dynamic.vdi" << "1" << "vdi/dynamic.vdi";
        QTest::newRow("VDI with VirtualBox's header text") << "vdi/oracle.vdi" << "1" << "vdi/dynamic.vdi";
        QTest::newRow("VHD fixed") << "vhd/fixed.vhd" << "2" << "vhd/fixed.vhd";
        QTest::newRow("VHD dynamic, 2 MiB blocks") << "vhd/dynamic.vhd" << "3" << "vhd/dynamic.vhd";
        QTest::newRow("VHDX dynamic") << "vhdx/dynamic.vhdx" << "" << "vhdx/dynamic.vhdx";
        QTest::newRow("VHDX fixed") << "vhdx/fixed.vhdx" << "" << "vhdx/fixed.vhdx";
        QTest::newRow("VHDX 1 MiB blocks") << "vhdx/block1m.vhdx" << "" << "vhdx/block1m.vhdx";
        QTest::newRow("VHDX GPT disk") << "vhdx/gpt.vhdx" << "" << "vhdx/gpt.vhdx";
        QTest::newRow("VHDX regions swapped") << "vhdx/swapped.vhdx" << "" << "vhdx/dynamic.vhdx";
        QTest::newRow("VHDX claiming 4096-byte sectors") << "vhdx/logical4k.vhdx" << "" << "vhdx/dynamic.vhdx";
    }

    void wholeDiskEqualsQemuImg()
    {
        QFETCH(QString, image);
        QFETCH(QString, createType); // VMDK: the createType; VDI, VHD: the image or disk type
        QFETCH(QString, oracleOf);
        const quint32 kind = VmImageKindOf(image);
        QVERIFY2(Open(image), qPrintable(image));
        if (kind == 1)
            QCOMPARE(gApp.VmdkCreateType, createType);
        else if (kind == 2)
            QCOMPARE(QString::number(gApp.VdiImageType), createType);
        else if (kind == 3)
            QCOMPARE(QString::number(gApp.VhdDiskType), createType);
        QCOMPARE(VmDiskSizeBytes(), OracleSize(Path(oracleOf), kind));

        const QString reference = Path(QStringLiteral("ref.raw"));
        int code = -1;
        RunProgram(QStringLiteral("qemu-img"), {QStringLiteral("convert"), QStringLiteral("-f"), QemuFormat(kind),
                                                QStringLiteral("-O"), QStringLiteral("raw"), Path(oracleOf), reference},
                   &code);
        QCOMPARE(code, 0);
        QByteArray digest;
        QVERIFY(HashVirtualDisk(QFileInfo(reference).size(), &digest));
        const QByteArray referenceSum = Sha256Sum(reference);
        QCOMPARE(digest, referenceSum);
        // The raw disks the images were made from do not change: each is
        // summed once.
        const QString source = image.startsWith(QLatin1String("vhdx/gpt")) ? QStringLiteral("gpt.raw") : QStringLiteral("disk.raw");
        if (!m_rawSums.contains(source))
            m_rawSums.insert(source, Sha256Sum(Path(source)));
        QCOMPARE(referenceSum, m_rawSums.value(source));
        QFile::remove(reference);
    }

    // An extent line claiming 2^40 sectors over a 96 MiB file: the disk
    // ends where the file does, the rest is counted missing, and a sector
    // past the file fails instead of reading as zeros; so does a block a
    // cut image's map places past its end.
    void dataPastItsFile()
    {
        QVERIFY(Open(QStringLiteral("oversize/disk.vmdk")));
        const qint64 fileBytes = QFileInfo(Path(QStringLiteral("monolithicFlat/disk-flat.vmdk"))).size();
        QCOMPARE(VmDiskSizeBytes(), fileBytes);
        QCOMPARE(VmdkMissingBytes(), (qint64(1) << 40) * 512 - fileBytes);
        QFile raw(Path(QStringLiteral("disk.raw")));
        QVERIFY(raw.open(QIODevice::ReadOnly));
        QCOMPARE(Sector(0), raw.read(512));
        quint32 result = 0;
        QVERIFY(raw.seek(fileBytes - 512));
        QCOMPARE(Sector(fileBytes / 512 - 1, &result), raw.read(512));
        QVERIFY(result != 0);
        Sector(fileBytes / 512, &result);
        QCOMPARE(result, 0u);
        QVERIFY(Open(QStringLiteral("monolithicFlat/disk.vmdk")));
        QCOMPARE(VmdkMissingBytes(), 0);

        // A static VDI cut behind 48 MiB of its data: blocks before the cut
        // read as written, a block the map places past the end fails.
        QFile vdi(Path(QStringLiteral("vdi/static.vdi")));
        QVERIFY(vdi.open(QIODevice::ReadOnly));
        const QByteArray head = vdi.read(512);
        const qint64 dataStart = qint64(quint8(head[344])) | qint64(quint8(head[345])) << 8
                                 | qint64(quint8(head[346])) << 16 | qint64(quint8(head[347])) << 24;
        QVERIFY(vdi.seek(0));
        WriteFile(Path(QStringLiteral("cutdata.vdi")), vdi.read(dataStart + 48 * 1024 * 1024));
        QVERIFY(Open(QStringLiteral("cutdata.vdi")));
        QVERIFY(raw.seek(40 * 1024 * 1024));
        QCOMPARE(Sector(40 * 2048, &result), raw.read(512));
        QVERIFY(result != 0);
        Sector(60 * 2048, &result);
        QCOMPARE(result, 0u);
    }

    // The 5 GiB disk as three extents: the marker at every GiB is where
    // qemu-img put it, also without the descriptor (the extents' own sizes)
    // and with an extent missing (its sectors zeros, the read failed).
    void splitExtents_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QList<int>>("zeroMarkers"); // markers whose extent is missing
        QTest::newRow("sparse, descriptor") << "bigsparse/disk.vmdk" << QList<int>{};
        QTest::newRow("flat, descriptor") << "bigflat/disk.vmdk" << QList<int>{};
        QTest::newRow("sparse, no descriptor") << "nodesc/disk-s001.vmdk" << QList<int>{};
        QTest::newRow("sparse, second chosen") << "nodesc/disk-s002.vmdk" << QList<int>{};
        QTest::newRow("sparse, second extent missing") << "missing/disk.vmdk" << QList<int>{2, 3};
        // 32 MiB blocks: the marker at 4 GiB is block 128, in BAT entry 129.
        QTest::newRow("VHDX, 32 MiB blocks") << "vhdx/big.vhdx" << QList<int>{};
    }

    void splitExtents()
    {
        QFETCH(QString, image);
        QFETCH(QList<int>, zeroMarkers);
        QVERIFY(Open(image));
        QCOMPARE(VmDiskSizeBytes(), 5 * 1024LL * 1024 * 1024);
        if (VmImageKindOf(image) == 1) {
            QCOMPARE(gApp.VmdkExtents.size(), 3);
        } else {
            QCOMPARE(gApp.VhdxChunkRatio, 128u);
            QVERIFY(gApp.VhdxBat.size() > 129);
            QVERIFY(gApp.VhdxBat.at(128) < 0); // the first sector-bitmap entry
        }
        QVERIFY(EndsWith55Aa(Sector(0)));
        for (int n = 0; n <= 4; ++n) {
            quint32 result = 0;
            const QByteArray got = Sector(n * kGiBSectors + 1, &result);
            const bool gone = zeroMarkers.contains(n);
            QCOMPARE(got, gone ? QByteArray(512, '\0') : Marker(n));
            QCOMPARE(result != 0, !gone);
        }
        // The last sector of the disk, then one past it.
        quint32 result = 0;
        QCOMPARE(Sector(5 * kGiBSectors - 1, &result), QByteArray(512, '\0'));
        QVERIFY(result != 0);
        QCOMPARE(Sector(5 * kGiBSectors, &result), QByteArray(512, '\0'));
        QCOMPARE(result, 0u);
    }

    // Extent files without a descriptor: numbers 0 and 477 and another
    // image's extent are left out; a missing number gets the default size
    // and a made-up name, and reads as zeros.
    void splitWithoutDescriptor()
    {
        QVERIFY(Open(QStringLiteral("nodesc/disk-s003.vmdk")));
        QStringList names;
        for (const VmdkExtent &e : qAsConst(gApp.VmdkExtents))
            names << e.FileName;
        QCOMPARE(names, QStringList({"disk-s001.vmdk", "disk-s002.vmdk", "disk-s003.vmdk"}));
        QCOMPARE(m_vm.VmdkFileNames().size(), 6);

        QDir().mkpath(Path(QStringLiteral("gap")));
        for (const char *n : {"disk-s001.vmdk", "disk-s003.vmdk"})
            QVERIFY(QFile::link(Path(QStringLiteral("nodesc/") + QLatin1String(n)),
                                Path(QStringLiteral("gap/") + QLatin1String(n))));
        QVERIFY(Open(QStringLiteral("gap/disk-s001.vmdk")));
        QCOMPARE(gApp.VmdkExtents.size(), 3);
        QCOMPARE(gApp.VmdkExtents.at(1).FileName, QStringLiteral("disk-s002.vmdk"));
        QCOMPARE(gApp.VmdkExtents.at(1).Sectors, 4192256);
        QCOMPARE(gApp.VmdkExtents.at(2).Sectors, kGiBSectors); // its own header's capacity
        quint32 result = 1;
        QCOMPARE(Sector(2 * kGiBSectors + 1, &result), QByteArray(512, '\0'));
        QCOMPARE(result, 0u);
        QCOMPARE(Sector(1), Marker(0));
    }

    // Reads that do not fill whole sectors, grains never written, and a
    // stop during the folder walk.
    void readEdges()
    {
        QVERIFY(Open(QStringLiteral("monolithicSparse/disk.vmdk")));
        QFile raw(Path(QStringLiteral("disk.raw")));
        QVERIFY(raw.open(QIODevice::ReadOnly));
        QVERIFY(raw.seek(2048 * 512));
        const QByteArray expected = raw.read(1000);

        QByteArray got(1024, '\x77');
        QVERIFY(ReadWriteSectors512(0x80, 2048, got.data(), 1000, {}, 0) != 0);
        QCOMPARE(got.left(1000), expected);
        QCOMPARE(got.mid(1000), QByteArray(24, '\x77'));

        // The grain before the first partition holds only zeros, which
        // qemu-img does not write.
        quint32 result = 0;
        QCOMPARE(Sector(1920, &result), QByteArray(512, '\0'));
        QVERIFY(result != 0);

        gApp.ScanStopRequested = 1;
        QCOMPARE(m_vm.ListVmdkFiles(m_dir.path()), 0);
        gApp.ScanStopRequested = 0;
        QVERIFY(m_vm.ListVmdkFiles(m_dir.path()) >= 15);
    }

    // Files without a descriptor by their size: up to 2 GiB the name's
    // split number counts, above it only the content.
    void sizeRules_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("createType");
        QTest::newRow("exactly 2 GiB: split flat by its name") << 2147483648LL << "twoGbMaxExtentFlat";
        QTest::newRow("one sector more: one flat disk") << 2147484160LL << "monolithicFlat";
    }

    void sizeRules()
    {
        QFETCH(qint64, size);
        QFETCH(QString, createType);
        const QString folder = Path(QStringLiteral("size%1").arg(size));
        QDir().mkpath(folder);
        QFile f(folder + QStringLiteral("/edge-f001.vmdk"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QByteArray mbr(512, '\0');
        mbr[510] = char(0x55);
        mbr[511] = char(0xAA);
        f.write(mbr);
        QVERIFY(f.resize(size));
        f.close();
        QVERIFY(OpenVmImageFile(m_vm, 1, f.fileName()));
        QCOMPARE(gApp.VmdkCreateType, createType);
        QCOMPARE(VmdkDiskSizeBytes(), size / 512 * 512);
        QVERIFY(EndsWith55Aa(Sector(0)));
        QFile::remove(f.fileName());
    }

    // What fails to open, and damaged sparse headers that open but read
    // nothing; never a crash or a read of older bytes.
    void refusalsAndDamage()
    {
        QVERIFY(!Open(QStringLiteral("no such file.vmdk")));

        const QByteArray flat = "# Disk DescriptorFile\ncreateType=\"monolithicFlat\"\nRW 100 FLAT \"";
        WriteFile(Path(QStringLiteral("long.vmdk")), flat + QByteArray(260, 'n') + "\" 0\n");
        QVERIFY(!Open(QStringLiteral("long.vmdk")));
        WriteFile(Path(QStringLiteral("zero.vmdk")), "# Disk DescriptorFile\ncreateType=\"monolithicFlat\"\nRW 100 ZERO\n");
        QVERIFY(!Open(QStringLiteral("zero.vmdk")));
        WriteFile(Path(QStringLiteral("vmfs.vmdk")), "# Disk DescriptorFile\ncreateType=\"vmfs\"\nRW 100 VMFS \"x\"\n");
        QVERIFY(!Open(QStringLiteral("vmfs.vmdk")));

        QByteArray garbage(10 * 1024 * 1024, '\0');
        for (int i = 0; i < garbage.size(); ++i)
            garbage[i] = char((i * 2654435761u) >> 13);
        garbage.replace(0, 22, "# Disk DescriptorFile\n");
        WriteFile(Path(QStringLiteral("garbage.vmdk")), garbage);
        Open(QStringLiteral("garbage.vmdk")); // either answer; then reads stay defined
        QByteArray sector(512, '\x11');
        ReadWriteSectors512(0x80, 0, sector.data(), 512, {}, 0);

        QFile source(Path(QStringLiteral("monolithicSparse/disk.vmdk")));
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray image = source.readAll();
        struct Damage { const char *name; int at; int width; quint64 value; };
        for (const Damage &d : {Damage{"grain size 0", 20, 8, 0}, Damage{"tables per directory 0", 44, 4, 0},
                                Damage{"directory past the end", 48, 8, 1ULL << 40},
                                Damage{"directory past 64 bits", 56, 8, ~0ULL}}) {
            QByteArray bad = image;
            for (int i = 0; i < d.width; ++i)
                bad[d.at + i] = char(d.value >> (8 * i));
            if (d.at == 56)
                for (int i = 0; i < 8; ++i)
                    bad[48 + i] = 0; // no redundant directory either
            // The embedded descriptor names its own file "disk.vmdk".
            QDir().mkpath(Path(QStringLiteral("damaged")));
            const QString name = QStringLiteral("damaged/disk.vmdk");
            WriteFile(Path(name), bad);
            QVERIFY2(Open(name), d.name);
            quint32 result = 0;
            QCOMPARE(Sector(2048, &result), QByteArray(512, '\0'));
            if (d.at == 48)
                QVERIFY2(result != 0, d.name); // tables past the end: nothing allocated there
            else
                QVERIFY2(result == 0, d.name);
        }
    }

    // The partitions a VHDX open lists: starts and lengths as mmls reads the
    // raw disk, codes by the file system fsstat finds there (mkfs.fat's FAT
    // volumes, whose OEM name is not "MSDOS", by their fields).
    void vhdxPartitionLists_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<bool>("gpt");
        QTest::newRow("MBR") << "vhdx/dynamic.vhdx" << "disk.raw" << false;
        QTest::newRow("MBR with boot code") << "vhdx/bootcode.vhdx" << "disk.raw" << false;
        QTest::newRow("GPT, entry 5 in the second sector") << "vhdx/gpt.vhdx" << "gpt.raw" << true;
        QTest::newRow("boot records in a loop") << "vhdx/loop.vhdx" << "ebr.raw" << false;
    }

    void vhdxPartitionLists()
    {
        QFETCH(QString, image);
        QFETCH(QString, raw);
        QFETCH(bool, gpt);
        QVERIFY(Open(image));
        QCOMPARE(bool(gApp.VhdxGptFound), gpt);
        QStringList listed;
        for (const VhdxPartitionRecord &p : qAsConst(gpt ? gApp.VhdxGptPartitions : gApp.VhdxMbrPartitions)) {
            const quint64 start = gpt ? p.FirstLba : p.StartSector();
            const quint64 length = gpt ? p.LastLba - p.FirstLba + 1 : p.SectorCount();
            listed << QStringLiteral("%1 %2 %3").arg(start).arg(length).arg(p.FsCode);
        }
        QStringList expected;
        const QRegularExpression row(QStringLiteral("^\\d+:\\s+\\d+(:\\d+)?\\s+(\\d+)\\s+\\d+\\s+(\\d+)"));
        for (const QString &line : RunProgram(QStringLiteral("mmls"), {Path(raw)}).split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch m = row.match(line);
            if (!m.hasMatch())
                continue;
            const QString fs = RunProgram(QStringLiteral("fsstat"), {QStringLiteral("-o"), m.captured(2), Path(raw)});
            int code = 0;
            if (fs.contains(QLatin1String("File System Type: NTFS")))
                code = 7;
            else if (fs.contains(QLatin1String("File System Type: exFAT")))
                code = 3;
            else if (fs.contains(QLatin1String("File System Type: FAT32")))
                code = 2;
            else if (fs.contains(QLatin1String("File System Type: FAT")))
                code = 1;
            expected << QStringLiteral("%1 %2 %3").arg(m.captured(2).toLongLong()).arg(m.captured(3).toLongLong()).arg(code);
        }
        QVERIFY(expected.size() >= 2);
        QCOMPARE(listed, expected);
    }

    // VDI, VHD and VHDX files that are no image, or damaged ones: refused,
    // or read as zeros; never a crash.
    void imageRefusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("opens");
        QByteArray vhdx(0x40000, '\0');
        vhdx.replace(0, 8, "vhdxfile");
        QTest::newRow("empty VDI") << "e.vdi" << QByteArray() << false;
        QTest::newRow("empty VHD") << "e.vhd" << QByteArray() << false;
        QTest::newRow("empty VHDX") << "e.vhdx" << QByteArray() << false;
        QTest::newRow("VDI header cut short") << "s.vdi" << QByteArray("<<< QEMU VM Virtual Disk Image >>>\n") << false;
        QTest::newRow("VHD without footer") << "n.vhd" << QByteArray(4096, '\x01') << false;
        QTest::newRow("VHDX without region table") << "r.vhdx" << vhdx << false;
    }

    void imageRefusals()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, opens);
        WriteFile(Path(name), bytes);
        QCOMPARE(Open(name), opens);
        QCOMPARE(Sector(0), QByteArray(512, '\0'));
    }

    // Damaged tables of real images: offsets past the end and truncated
    // files read as zeros or fail the open.
    void damagedTables()
    {
        const QByteArray cut = [&] {
            QFile f(Path(QStringLiteral("vhd/dynamic.vhd")));
            return f.open(QIODevice::ReadOnly) ? f.read(1536) : QByteArray();
        }();
        // The dynamic disk header with its BAT past the end of a file that
        // holds other bytes: no block is allocated, nothing of the file is
        // read as the disk's.
        QByteArray farBat = cut + QByteArray(1024 * 1024, '\x33');
        for (int i = 0; i < 8; ++i)
            farBat[512 + 16 + i] = char(i == 5 ? 0x7f : 0);
        WriteFile(Path(QStringLiteral("far.vhd")), farBat + cut.left(512));
        QVERIFY(Open(QStringLiteral("far.vhd")));
        for (const qint64 lba : {qint64(0), qint64(2048), qint64(4095)})
            QCOMPARE(Sector(lba), QByteArray(512, '\0'));

        // A VDI whose block map lies past the end: nothing allocated.
        QFile vdi(Path(QStringLiteral("vdi/dynamic.vdi")));
        QVERIFY(vdi.open(QIODevice::ReadOnly));
        QByteArray header = vdi.read(512);
        header[343] = char(0x7f);
        WriteFile(Path(QStringLiteral("far.vdi")), header);
        QVERIFY(Open(QStringLiteral("far.vdi")));
        QCOMPARE(Sector(2048), QByteArray(512, '\0'));

        // A VHDX cut behind its metadata: BAT entries read as absent.
        QFile vhdx(Path(QStringLiteral("vhdx/dynamic.vhdx")));
        QVERIFY(vhdx.open(QIODevice::ReadOnly));
        WriteFile(Path(QStringLiteral("cut.vhdx")), vhdx.read(0x40000));
        if (Open(QStringLiteral("cut.vhdx")))
            QCOMPARE(Sector(2048), QByteArray(512, '\0'));
        QVERIFY(!Open(QStringLiteral("vhd/cut.vhd")));
    }

    // A saved scan of an image opens it again in the page's order.
    void savedScanReopens()
    {
        QVERIFY(ThreadForSavingScanInfo::VmImageReopener);
        QVERIFY(ThreadForSavingScanInfo::VmImageReopener(1, Path(QStringLiteral("monolithicFlat/disk.vmdk"))));
        QVERIFY(EndsWith55Aa(Sector(0)));
        QVERIFY(!ThreadForSavingScanInfo::VmImageReopener(1, Path(QStringLiteral("gone.vmdk"))));
        QVERIFY(!ThreadForSavingScanInfo::VmImageReopener(2, Path(QStringLiteral("monolithicFlat/disk.vmdk"))));
        QVERIFY(ThreadForSavingScanInfo::VmImageReopener(4, Path(QStringLiteral("vhdx/dynamic.vhdx"))));
        QVERIFY(EndsWith55Aa(Sector(0)));
    }

private:
    static bool EndsWith55Aa(const QByteArray &s) { return uchar(s[510]) == 0x55 && uchar(s[511]) == 0xAA; }
};

QTEST_GUILESS_MAIN(TstVmDisk)
#include "tst_vm_disk.moc"
