// The drive list built over disks made by sfdisk, sgdisk, mkfs.vfat, mkntfs,
// mkfs.exfat and mkfs.ext4, presented through the fake enumerators as the
// system would report them (partitions from mmls, file systems and labels
// from blkid), plus small hand-made disks for the edge cases.
#include "disk/DriveList.h"
#include "disk/DriveListThread.h"
#include "disk/NasSegment.h"
#include "disk/OpticalDriveInfo.h"
#include "disk/PartitionTables.h"

#include "FakePlatform.h"
#include "TestPaths.h"
#include "core/GlobalApp.h"

#include <QAtomicInt>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

namespace {

QByteArray Run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return p.readAllStandardOutput();
}

struct MmlsRow
{
    bool partition = false; // else unallocated
    qint64 start = 0, length = 0;
};

std::vector<MmlsRow> Mmls(const QString &image)
{
    std::vector<MmlsRow> rows;
    static const QRegularExpression line(QStringLiteral("^\\d+:\\s+(\\S+)\\s+(\\d+)\\s+(\\d+)\\s+(\\d+)"));
    for (const QString &text : QString::fromUtf8(Run(QStringLiteral("mmls"), {image})).split(QLatin1Char('\n'))) {
        const auto m = line.match(text);
        if (!m.hasMatch() || m.captured(1) == QLatin1String("Meta"))
            continue;
        rows.push_back({m.captured(1) != QLatin1String("-------"), m.captured(2).toLongLong(),
                        m.captured(4).toLongLong()});
    }
    return rows;
}

QMap<QString, QString> Blkid(const QString &image, qint64 offsetBytes)
{
    QMap<QString, QString> values;
    const QByteArray out = Run(QStringLiteral("blkid"), {QStringLiteral("-p"), QStringLiteral("-O"),
                                                          QString::number(offsetBytes), QStringLiteral("-o"),
                                                          QStringLiteral("export"), image});
    for (const QByteArray &l : out.split('\n')) {
        const int eq = l.indexOf('=');
        if (eq > 0) // export format escapes blanks and the like with a backslash
            values.insert(QString::fromUtf8(l.left(eq)),
                          QString::fromUtf8(l.mid(eq + 1)).replace(QRegularExpression(QStringLiteral("\\\\(.)")),
                                                                   QStringLiteral("\\1")));
    }
    return values;
}

// GPT type GUID of partition n (sgdisk), upper case; empty for MBR.
QString GptType(const QString &image, int n)
{
    const QString out = QString::fromUtf8(Run(QStringLiteral("sgdisk"), {QStringLiteral("-i"), QString::number(n), image}));
    const auto m = QRegularExpression(QStringLiteral("Partition GUID code: (\\S+)")).match(out);
    return m.hasMatch() ? m.captured(1).toUpper() : QString();
}

QString Describe(const Drive *d)
{
    if (const DiskRecord *disk = d->Disk()) {
        return QStringLiteral("disk kind=%1 id=%2 units=%3 count=%4 size=%5 letters=[%6]")
            .arg(d->Kind)
            .arg(d->Id)
            .arg(disk->SectorUnits)
            .arg(disk->SectorCount)
            .arg(disk->GetSizeText(), disk->GetVolumeLetters());
    }
    const VolumeRecord *v = d->Volume();
    return QStringLiteral("kind=%1 id=%2 start=%3 count=%4 end=%5 fs=%6 code=%7 fsk=%8 size=%9 label=%10 "
                          "drive=%11 type=%12 ptype=%13")
        .arg(d->Kind)
        .arg(d->Id)
        .arg(v->StartSector)
        .arg(v->SectorCount)
        .arg(v->EndSector)
        .arg(v->GetFsName())
        .arg(v->FsCode)
        .arg(v->FileSysKind)
        .arg(v->GetSizeText())
        .arg(v->GetLabel())
        .arg(v->DriveNumber, 2, 16, QLatin1Char('0'))
        .arg(v->GetTypeText())
        .arg(v->PartitionType, 2, 16, QLatin1Char('0'));
}

QStringList DescribeList()
{
    QStringList lines;
    for (const Drive *d = gApp.DriveList; d; d = d->Next)
        lines << Describe(d);
    return lines;
}

const Drive *FindById(quint16 id, quint8 kind)
{
    for (const Drive *d = gApp.DriveList; d; d = d->Next) {
        if (d->Id == id && d->Kind == kind)
            return d;
    }
    return nullptr;
}

void BuildList()
{
    CCreateDiskDriveList builder;
    builder.CreateDriveList();
}

// Counts the calls the build makes into the NAS engines.
class CountingServices final : public DriveListServices
{
public:
    int synology = 0, qnap = 0, asustor = 0, mac = 0;
    QList<quint8> clearedLayouts;
    QList<int> layoutModes;
    QList<quint8> volumeQueries;
    std::vector<NasVolumeEntry> synologyVolumes;

    void FindSynologyArrays(quint8, quint32, quint32) override { ++synology; }
    void ProbeQnapArray(quint8, quint32) override { ++qnap; }
    void ProbeAsustorArray(quint8, quint32) override { ++asustor; }
    void ClearParityLayout(quint8 kind) override { clearedLayouts << kind; }
    void BuildNasParityLayout(NasSegment &, int mode) override { layoutModes << mode; }
    std::vector<NasVolumeEntry> FindNasVolumes(quint8 kind) override
    {
        volumeQueries << kind;
        return kind == 1 ? synologyVolumes : std::vector<NasVolumeEntry>{};
    }
    void AddMacVolumes() override { ++mac; }
};

void WriteAt(QFile &file, qint64 offset, const QByteArray &bytes)
{
    file.seek(offset);
    file.write(bytes);
}

QByteArray BootSector(const char *oem)
{
    QByteArray s(512, '\0');
    std::memcpy(s.data() + 3, oem, std::strlen(oem));
    s[510] = char(0x55);
    s[511] = char(0xAA);
    return s;
}

} // namespace

class TestDriveList : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    fakes::FakeDiskEnumerator m_disks;
    fakes::FakeVolumeEnumerator m_volumes;
    CountingServices m_services;

    QString Path(const QString &name) const { return m_dir.filePath(name); }

    // Presents image files as disks 0.. and their volumes as the system
    // would: every FAT, exFAT, NTFS or unformatted partition except EFI,
    // recovery and "System Reserved", its file system named as Windows does.
    void Present(const QStringList &images, const QSet<QString> &removable = {},
                 const QStringList &unlettered = {})
    {
        m_disks.nodes.clear();
        m_disks.geometry.clear();
        m_volumes.volumes.clear();
        m_volumes.nodes.clear();
        for (int i = 0; i < images.size(); ++i) {
            const QString image = Path(images[i]);
            m_disks.nodes.insert(i, image);
            if (removable.contains(images[i])) {
                platform::DiskGeometry g;
                g.valid = true;
                g.sizeBytes = QFileInfo(image).size();
                g.mediaType = platform::MediaTypeRemovable;
                m_disks.geometry.insert(i, g);
            }
            std::vector<MmlsRow> parts;
            for (const MmlsRow &row : Mmls(image)) {
                if (row.partition)
                    parts.push_back(row);
            }
            const bool wholeDisk = parts.empty();
            if (wholeDisk)
                parts.push_back({true, 0, QFileInfo(image).size() / 512});
            for (size_t n = 0; n < parts.size(); ++n) {
                const QMap<QString, QString> fs = Blkid(image, parts[n].start * 512);
                const QString name = platform::WindowsFsName(fs.value(QStringLiteral("TYPE")),
                                                             fs.value(QStringLiteral("VERSION")));
                const QString gpt = GptType(image, int(n + 1));
                if (name.isNull() || (wholeDisk && fs.isEmpty())
                    || gpt.startsWith(QLatin1String("C12A7328")) || gpt.startsWith(QLatin1String("DE94BBA4"))
                    || fs.value(QStringLiteral("LABEL")).compare(QLatin1String("System Reserved"), Qt::CaseInsensitive) == 0
                    || unlettered.contains(fs.value(QStringLiteral("LABEL"))))
                    continue;
                platform::VolumeInfo v;
                v.node = image + (wholeDisk ? QStringLiteral(".p0") : QStringLiteral(".p%1").arg(n + 1));
                QVERIFY2(QFileInfo::exists(v.node), qPrintable(v.node));
                v.token = QStringLiteral("%1:").arg(QChar('E' + int(m_volumes.volumes.size())));
                v.label = fs.value(QStringLiteral("LABEL"));
                v.fsName = name;
                v.type = removable.contains(images[i]) ? platform::VolumeDriveType::Removable
                                                       : platform::VolumeDriveType::Fixed;
                v.totalBytes = parts[n].length * 512;
                v.bytesPerSector = 512;
                v.extentsKnown = true;
                v.extents.push_back({i, parts[n].start * 512, parts[n].length * 512});
                m_volumes.volumes.push_back(v);
            }
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QProcess script;
        script.start(QStringLiteral("bash"), {FixtureScript(QStringLiteral("make_partition_images.sh")),
                                              QStringLiteral("drivelist"), m_dir.path()});
        QVERIFY2(script.waitForFinished(180000), "fixture script did not finish");
        QVERIFY2(script.exitCode() == 0, script.readAllStandardError().constData());
        platform::SetDisks(&m_disks);
        platform::SetVolumes(&m_volumes);
        SetDriveListServices(&m_services);
    }

    void cleanupTestCase()
    {
        { CCreateDiskDriveList clear; }
        SetDriveListServices(nullptr);
        platform::SetDisks(nullptr);
        platform::SetVolumes(nullptr);
    }

    void sizeText_data()
    {
        QTest::addColumn<quint32>("units");
        QTest::addColumn<qint64>("sectors");
        QTest::addColumn<QString>("text");
        QTest::newRow("512 KiB") << 1u << qint64(1024) << "512.00 KB";
        QTest::newRow("just below 1 MiB") << 1u << qint64(2047) << "1023.50 KB";
        QTest::newRow("1 MiB") << 1u << qint64(2048) << "1.00 MB";
        QTest::newRow("256 MiB") << 1u << qint64(524288) << "256.00 MB";
        QTest::newRow("4 KiB sectors, 1.5 GiB") << 8u << qint64(393216) << "1.50 GB";
        QTest::newRow("2 TiB in GB") << 1u << qint64(4294967296) << "2048.00 GB";
        QTest::newRow("nothing") << 1u << qint64(0) << "0.00 KB";
        QTest::newRow("negative count") << 1u << qint64(-5) << "0.00 KB";
    }
    void sizeText()
    {
        QFETCH(quint32, units);
        QFETCH(qint64, sectors);
        QFETCH(QString, text);
        QCOMPARE(FormatSizeString(units, sectors), text);
        char16_t field[32];
        FormatSizeString(units, sectors, field);
        QCOMPARE(Utf16FieldText(field, 32), text);
    }

    // One expected list per fixture disk (disk 0 alone).
    void fixtureLists_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<bool>("removable");
        QTest::addColumn<QStringList>("unlettered");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("mbr") << "dl_mbr.img" << false << QStringList{} << QStringList{
            "disk kind=0 id=128 units=1 count=524288 size=256.00 MB letters=[Drive: E: F: G: ]",
            "kind=1 id=257 start=2048 count=131072 end=133120 fs=FAT32 code=2 fsk=2 size=64.00 MB label=FATONE drive=80 type=FIXED ptype=00",
            "kind=1 id=258 start=133120 count=65536 end=198656 fs=NTFS code=7 fsk=4 size=32.00 MB label=NTFSTWO drive=80 type=FIXED ptype=00",
            // Unformatted: the system says RAW; nothing at its start, so FAT32 is assumed.
            "kind=15 id=259 start=471040 count=16384 end=487424 fs=FAT32 code=4 fsk=2 size=8.00 MB label=Local Disk drive=80 type=FIXED ptype=00",
            "kind=24 id=260 start=198656 count=65536 end=264192 fs=EXTx code=131 fsk=6 size=32.00 MB label=Linux Disk drive=80 type=FIXED ptype=00",
            "kind=1 id=1 start=264192 count=206848 end=471040 fs=FAT32 code=2 fsk=2 size=101.00 MB label=Lost Drive drive=80 type= ptype=83",
            "kind=1 id=2 start=198656 count=65536 end=264192 fs=FAT32 code=2 fsk=2 size=32.00 MB label=Lost Drive drive=80 type= ptype=83",
            "kind=1 id=3 start=471040 count=16384 end=487424 fs=FAT32 code=2 fsk=2 size=8.00 MB label=Lost Drive drive=80 type= ptype=00",
        };
        // EFI, recovery and "System Reserved" have no letter and are not
        // offered; the ext volume's end is its last LBA, as GPT gives it.
        QTest::newRow("gpt") << "dl_gpt.img" << false << QStringList{} << QStringList{
            "disk kind=0 id=128 units=1 count=524288 size=256.00 MB letters=[Drive: E: F: ]",
            "kind=1 id=257 start=34816 count=65536 end=100352 fs=NTFS code=7 fsk=4 size=32.00 MB label=GPTNTFS drive=80 type=FIXED ptype=00",
            "kind=1 id=258 start=100352 count=65536 end=165888 fs=exFAT code=3 fsk=3 size=32.00 MB label=gptexfat drive=80 type=FIXED ptype=00",
            "kind=24 id=259 start=165888 count=32768 end=198655 fs=EXTx code=131 fsk=6 size=16.00 MB label=Linux Disk drive=80 type=FIXED ptype=00",
            "kind=1 id=1 start=264192 count=260096 end=524288 fs=FAT32 code=2 fsk=2 size=127.00 MB label=Lost Drive drive=80 type= ptype=00",
            "kind=1 id=2 start=165888 count=32768 end=198655 fs=FAT32 code=2 fsk=2 size=16.00 MB label=Lost Drive drive=80 type= ptype=83",
        };
        // Partitions the system gave no letter come after the regions, then
        // their own "Lost Drive" copies.
        QTest::newRow("gpt, NTFS and exFAT without letters") << "dl_gpt.img" << false
                                                             << QStringList{"GPTNTFS", "gptexfat"} << QStringList{
            "disk kind=0 id=128 units=1 count=524288 size=256.00 MB letters=[Drive: ]",
            "kind=24 id=257 start=165888 count=32768 end=198655 fs=EXTx code=131 fsk=6 size=16.00 MB label=Linux Disk drive=80 type=FIXED ptype=00",
            "kind=1 id=1 start=264192 count=260096 end=524288 fs=FAT32 code=2 fsk=2 size=127.00 MB label=Lost Drive drive=80 type= ptype=00",
            "kind=1 id=2 start=165888 count=32768 end=198655 fs=FAT32 code=2 fsk=2 size=16.00 MB label=Lost Drive drive=80 type= ptype=83",
            "kind=1 id=258 start=34816 count=65536 end=100351 fs=NTFS code=7 fsk=4 size=32.00 MB label=Local Disk drive=80 type=FIXED ptype=00",
            "kind=1 id=259 start=100352 count=65536 end=165887 fs=exFAT code=3 fsk=3 size=32.00 MB label=Local Disk drive=80 type=FIXED ptype=00",
            "kind=1 id=3 start=34816 count=65536 end=100351 fs=FAT32 code=2 fsk=2 size=32.00 MB label=Lost Drive drive=80 type= ptype=00",
            "kind=1 id=4 start=100352 count=65536 end=165887 fs=FAT32 code=2 fsk=2 size=32.00 MB label=Lost Drive drive=80 type= ptype=00",
        };
        QTest::newRow("no table, fixed") << "dl_bare.img" << false << QStringList{} << QStringList{
            "disk kind=0 id=128 units=1 count=262144 size=128.00 MB letters=[Drive: ]",
            "kind=1 id=1 start=32 count=262112 end=262144 fs=FAT32 code=2 fsk=2 size=127.98 MB label=Lost Drive drive=80 type= ptype=00",
        };
        QTest::newRow("full stick") << "dl_stick.img" << true << QStringList{} << QStringList{
            "disk kind=4 id=128 units=1 count=131072 size=64.00 MB letters=[Drive: E: ]",
            "kind=1 id=257 start=0 count=131072 end=131072 fs=FAT32 code=2 fsk=2 size=64.00 MB label=STICK drive=80 type=REMOVABLE ptype=00",
        };
    }
    void fixtureLists()
    {
        QFETCH(QString, image);
        QFETCH(bool, removable);
        QFETCH(QStringList, unlettered);
        QFETCH(QStringList, expected);
        Present({image}, removable ? QSet<QString>{image} : QSet<QString>{}, unlettered);
        BuildList();
        const QStringList got = DescribeList();
        if (got != expected)
            qWarning().noquote() << "\n" + got.join(QLatin1Char('\n'));
        QCOMPARE(got, expected);
    }
};

QTEST_GUILESS_MAIN(TestDriveList)
#include "tst_drive_list.moc"
