// The drive list built over disks made by sfdisk, sgdisk, mkfs.vfat, mkntfs,
// mkfs.exfat and mkfs.ext4, presented through the fake enumerators as the
// system would report them (partitions from mmls, file systems and labels
// from blkid), plus small hand-made disks for the edge cases.
#include "FakeOpticalDrives.h"
#include "disk/DriveList.h"
#include "disk/DriveListThread.h"
#include "disk/NasSegment.h"
#include "disk/OpticalDriveInfo.h"
#include "disk/PartitionTables.h"

#include "FakePlatform.h"
#include "TestPaths.h"
#include "VolumeSystemOracles.h"
#include "core/GlobalApp.h"

#include <QAtomicInt>
#include <QElapsedTimer>
#include <QMutex>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QtTest>

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

// Waits without a time limit and returns the standard output only. A tool that is not installed
// looks like one that printed nothing, so callers get an empty result and the comparison against
// it has to notice.
QByteArray Run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(-1);
    return p.readAllStandardOutput();
}

// GPT type GUID of partition n (sgdisk), upper case; empty for MBR.
QString GptType(const QString &image, int n)
{
    const QString out = QString::fromUtf8(Run(QStringLiteral("sgdisk"), {QStringLiteral("-i"), QString::number(n), image}));
    const auto m = QRegularExpression(QStringLiteral("Partition GUID code: (\\S+)")).match(out);
    // Without a match the result is a null string. Present relies on that: startsWith is then
    // false for each GUID it looks for, and an MBR partition is never taken for an EFI or recovery
    // one.
    return m.hasMatch() ? m.captured(1).toUpper() : QString();
}

// Writes every field the expected lists compare into one line. A drive is either a disk or a
// volume, and Volume() is used unchecked once Disk() gave null. Drive number and partition type
// are two hex digits, so the first disk reads "80" and a Linux partition "83"; all other numbers
// are decimal.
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

// The order of the lines is the order of the linked list, and the tests compare it too. An empty
// list gives no lines.
QStringList DescribeList()
{
    QStringList lines;
    for (const Drive *d = gApp.DriveList; d; d = d->Next)
        lines << Describe(d);
    return lines;
}

// Disks, volumes and regions are numbered in ranges of their own, so kind and id are asked for
// together. The pointer belongs to the list in gApp and is worthless after the next build; null
// means no such drive.
const Drive *FindById(quint16 id, quint8 kind)
{
    for (const Drive *d = gApp.DriveList; d; d = d->Next) {
        if (d->Id == id && d->Kind == kind)
            return d;
    }
    return nullptr;
}

// The result stays in gApp after the builder is gone, which is where the tests read it. Creating a
// builder already drops the old list, and the tests use a bare one in a block of its own to clear
// everything.
void BuildList()
{
    CCreateDiskDriveList builder;
    builder.CreateDriveList();
}

// Counts the calls the build makes into the NAS engines.
class CountingServices : public DriveListServices
{
public:
    int synology = 0, qnap = 0, asustor = 0, mac = 0;
    // The calls are kept in order and not just counted, so nasKinds can check the sequence in
    // which layouts are cleared and volumes asked for.
    QList<quint8> clearedLayouts;
    QList<int> layoutModes;
    QList<quint8> volumeQueries;
    std::vector<NasVolumeEntry> synologyVolumes;

    void FindSynologyArrays(quint8, quint32, quint32) override { ++synology; }
    void ProbeQnapArray(quint8, quint32) override { ++qnap; }
    void ProbeAsustorArray(quint8, quint32) override { ++asustor; }
    void ClearParityLayout(quint8 kind) override { clearedLayouts << kind; }
    void BuildNasParityLayout(NasSegment &, int mode) override { layoutModes << mode; }
    // Answers with volumes for kind 1 only, the Synology kind. The probes above leave gApp
    // untouched, so a build finds no arrays unless a derived class, such as the one in nasKinds,
    // puts segments there.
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

// A sector that is empty except for the OEM name at offset 3 and the 55 AA signature at its end.
// The field is eight characters wide, so shorter names are passed padded, as in "NTFS    ". The
// terminator is not copied.
QByteArray BootSector(const char *oem)
{
    QByteArray s(512, '\0');
    std::memcpy(s.data() + 3, oem, std::strlen(oem));
    s[510] = char(0x55);
    s[511] = char(0xAA);
    return s;
}

// Lowest byte first, as the on-disk tables want it: Le(2048, 4) gives 00 08 00 00. Higher bytes
// that do not fit are dropped. More than eight bytes must not be asked for, since the shift would
// reach the width of the value.
QByteArray Le(quint64 value, int bytes)
{
    QByteArray b(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        b[i] = char(value >> (8 * i));
    return b;
}

// A sparse file of `bytes` with the given pieces written in.
QString MakeFile(const QString &path, qint64 bytes, const QList<QPair<qint64, QByteArray>> &pieces = {})
{
    QFile file(path);
    // Resizing the emptied file makes all of it read as zeros without taking up the space, so
    // disks of 256 MiB cost next to nothing. When the file cannot be made the path comes back
    // empty.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate) || !file.resize(bytes))
        return {};
    // Pieces are written in the order given, so a later one wins where two overlap.
    for (const auto &piece : pieces)
        WriteAt(file, piece.first, piece.second);
    return path;
}

platform::VolumeInfo Volume(const QString &node, const QString &fs, platform::VolumeDriveType type,
                            qint64 totalBytes, std::vector<platform::VolumeExtent> extents = {})
{
    platform::VolumeInfo v;
    v.node = node;
    v.token = QFileInfo(node).fileName();
    v.fsName = fs;
    v.type = type;
    v.totalBytes = totalBytes;
    v.bytesPerSector = 512;
    // Has to be worked out before the next line moves the vector away, or the flag would be taken
    // from an emptied list.
    v.extentsKnown = !extents.empty();
    v.extents = std::move(extents);
    return v;
}

// A refresh whose build step reports when it runs and waits for the test.
class GatedLoad final : public QThreadLoad
{
public:
    // Everything but the name is held by reference, so the event list, its lock and both
    // semaphores must outlive the object. The tests declare them first for that reason.
    GatedLoad(QString name, QStringList &events, QMutex &eventsLock, QSemaphore &entered, QSemaphore &gate)
        : m_name(std::move(name)), m_events(events), m_eventsLock(eventsLock), m_entered(entered), m_gate(gate)
    {
        SetSettleMs(0);
        // A direct connection runs the lambda at once in the thread that emits. A queued one would
        // wait for the event loop of the test's thread, and the order in the event list would no
        // longer be the order of events.
        connect(this, &QThreadLoad::OnRefreshing, this, [this] { Log("refreshing"); }, Qt::DirectConnection);
        connect(this, &QThreadLoad::OnLoading, this, [this] { Log("loading"); }, Qt::DirectConnection);
    }
    // Shared by all objects: the number of builds running at this moment, and below it the highest
    // number ever seen. Static members outlive a test, so a test that reads them sets them to zero
    // first.
    static QAtomicInt inside;
    static QAtomicInt mostInside;

protected:
    void Rebuild() override
    {
        // fetchAndAddOrdered returns the value before the addition, so one is added to count this
        // build as well.
        const int now = inside.fetchAndAddOrdered(1) + 1;
        int most = mostInside.loadAcquire();
        // Raises the maximum without a lock. When another thread changed it between the load and
        // the swap, the swap fails, the value is read again and the loop ends as soon as it is no
        // longer below this build's count. Two builds at once would leave 2 here.
        while (now > most && !mostInside.testAndSetOrdered(most, now))
            most = mostInside.loadAcquire();
        Log("build start");
        // First tells the test that the build has begun, then blocks until the test lets it go on.
        // Each release of the gate lets one build finish.
        m_entered.release();
        m_gate.acquire();
        Log("build end");
        inside.fetchAndAddOrdered(-1);
    }

private:
    void Log(const char *what)
    {
        // Both refresh threads and the test touch the list, and QStringList has no locking of its
        // own.
        QMutexLocker lock(&m_eventsLock);
        m_events << m_name + QLatin1Char(' ') + QLatin1String(what);
    }
    QString m_name;
    QStringList &m_events;
    QMutex &m_eventsLock;
    QSemaphore &m_entered;
    QSemaphore &m_gate;
};
QAtomicInt GatedLoad::inside;
QAtomicInt GatedLoad::mostInside;

} // namespace

class TestDriveList : public QObject
{
    Q_OBJECT

private:
    // Holds the images of the fixture script and everything the tests make by hand. One test
    // object runs all slots, so files and fakes carry over from one test to the next.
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
        // All four containers are emptied, the geometry too, so nothing of the previous test shows
        // through. Tests with hand-made disks call Present({}) just for this and then fill in
        // their own nodes.
        m_disks.nodes.clear();
        m_disks.geometry.clear();
        m_volumes.volumes.clear();
        m_volumes.nodes.clear();
        for (int i = 0; i < images.size(); ++i) {
            const QString image = Path(images[i]);
            m_disks.nodes.insert(i, image);
            // Only removable disks get a geometry entry; for the others the fake has nothing but
            // the node.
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
            // An image without partitions is treated as one stretch from sector 0 to its end, so a
            // file system over the whole disk goes through the same steps as a partition.
            const bool wholeDisk = parts.empty();
            if (wholeDisk)
                parts.push_back({true, 0, QFileInfo(image).size() / 512, {}});
            for (size_t n = 0; n < parts.size(); ++n) {
                // blkid wants the offset in bytes while mmls counts sectors of 512.
                const QMap<QString, QString> fs = Blkid(image, parts[n].start * 512);
                const QString name = platform::WindowsFsName(fs.value(QStringLiteral("TYPE")),
                                                             fs.value(QStringLiteral("VERSION")));
                const QString gpt = GptType(image, int(n + 1));
                // A null name means Windows would not show the file system, as with ext4. An
                // unformatted partition does get a name, RAW, and stays in; an unformatted whole
                // disk would pass the same way and is therefore turned down by the second
                // condition. The last one leaves out the labels a test wants without a letter.
                if (name.isNull() || (wholeDisk && fs.isEmpty())
                    || gpt.startsWith(QLatin1String("C12A7328")) || gpt.startsWith(QLatin1String("DE94BBA4"))
                    || fs.value(QStringLiteral("LABEL")).compare(QLatin1String("System Reserved"), Qt::CaseInsensitive) == 0
                    || unlettered.contains(fs.value(QStringLiteral("LABEL"))))
                    continue;
                platform::VolumeInfo v;
                // The script leaves each partition as a file of its own beside the image, .p1 for
                // the first and .p0 for a file system over the whole disk. A volume is read
                // through that file, so it has to exist.
                v.node = image + (wholeDisk ? QStringLiteral(".p0") : QStringLiteral(".p%1").arg(n + 1));
                QVERIFY2(QFileInfo::exists(v.node), qPrintable(v.node));
                // Letters go out from E: in the order the volumes are found, over all disks
                // together. A partition that is skipped uses none, so the three volumes of
                // dl_mbr.img are E:, F: and G:.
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
    // QtTest runs this once before all other slots. The images are made first and the fakes
    // installed after that; a failure here ends the run, as every later test depends on both.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QProcess script;
        script.start(QStringLiteral("bash"), {FixtureScript(QStringLiteral("make_partition_images.sh")),
                                              QStringLiteral("drivelist"), m_dir.path()});
        QVERIFY2(script.waitForFinished(-1), "fixture script did not finish");
        QVERIFY2(script.exitCode() == 0, script.readAllStandardError().constData());
        platform::SetDisks(&m_disks);
        platform::SetVolumes(&m_volumes);
        SetDriveListServices(&m_services);
    }

    // The list is dropped while fakes and services are still in place. After that the global
    // pointers are set to null, because they lead to members that end with this object.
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
        // The first number is how many 512-byte units make a sector. Here 1024 sectors of one unit
        // are 524288 bytes, or 512 KB; the row with 8 units has 393216 * 4096 bytes, which is 1.5
        // GB.
        QTest::newRow("512 KiB") << 1u << qint64(1024) << "512.00 KB";
        QTest::newRow("just below 1 MiB") << 1u << qint64(2047) << "1023.50 KB";
        QTest::newRow("1 MiB") << 1u << qint64(2048) << "1.00 MB";
        QTest::newRow("256 MiB") << 1u << qint64(524288) << "256.00 MB";
        QTest::newRow("4 KiB sectors, 1.5 GiB") << 8u << qint64(393216) << "1.50 GB";
        // GB is the largest unit, so 2^41 bytes are printed as 2048.00 GB and not in TB. The rows
        // after it show that zero and negative counts both give "0.00 KB".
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
        // The overload that fills a UTF-16 field has to give the same text as the one that returns
        // a string.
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

        // Ids show where an entry comes from: 128 and up are disks, 257 and up volumes, and 1 and
        // up the "Lost Drive" regions. In the first volume the end is start plus count, 2048 +
        // 131072 = 133120, the sector after the last one. The region at 264192 reaches from the
        // end of the ext volume to the next partition at 471040, which is 206848 sectors or 101
        // MB.
        QTest::newRow("mbr") << "dl_mbr.img" << false << QStringList{} << QStringList{
            "disk kind=0 id=128 units=1 count=524288 size=256.00 MB letters=[Drive: E: F: G: ]",
            "kind=1 id=257 start=2048 count=131072 end=133120 fs=FAT32 code=2 fsk=2 size=64.00 MB label=FATONE drive=80 type=FIXED ptype=00",
            "kind=1 id=258 start=133120 count=65536 end=198656 fs=NTFS code=7 fsk=4 size=32.00 MB label=NTFSTWO drive=80 type=FIXED ptype=00",
            // Unformatted: the system says RAW; nothing at its start, so FAT32 is assumed.
            "kind=15 id=259 start=471040 count=16384 end=487424 fs=FAT32 code=4 fsk=2 size=8.00 MB label=Local Disk drive=80 type=FIXED ptype=00",
            // The ext volume under its name, not again as a "Lost Drive".
            "kind=24 id=260 start=198656 count=65536 end=264192 fs=ext4 code=131 fsk=6 size=32.00 MB label=extthree drive=80 type=FIXED ptype=00",
            "kind=1 id=1 start=264192 count=206848 end=471040 fs=FAT32 code=2 fsk=2 size=101.00 MB label=Lost Drive drive=80 type= ptype=83",
            "kind=1 id=2 start=471040 count=16384 end=487424 fs=FAT32 code=2 fsk=2 size=8.00 MB label=Lost Drive drive=80 type= ptype=00",
        };
        // EFI, recovery and "System Reserved" have no letter and are not
        // offered; the ext volume's end is its last LBA, as GPT gives it.
        QTest::newRow("gpt") << "dl_gpt.img" << false << QStringList{} << QStringList{
            "disk kind=0 id=128 units=1 count=524288 size=256.00 MB letters=[Drive: E: F: ]",
            "kind=1 id=257 start=34816 count=65536 end=100352 fs=NTFS code=7 fsk=4 size=32.00 MB label=GPTNTFS drive=80 type=FIXED ptype=00",
            "kind=1 id=258 start=100352 count=65536 end=165888 fs=exFAT code=3 fsk=3 size=32.00 MB label=gptexfat drive=80 type=FIXED ptype=00",
            "kind=24 id=259 start=165888 count=32768 end=198655 fs=ext4 code=131 fsk=6 size=16.00 MB label=ext4 16.00 MB drive=80 type=FIXED ptype=00",
            "kind=1 id=1 start=264192 count=260096 end=524288 fs=FAT32 code=2 fsk=2 size=127.00 MB label=Lost Drive drive=80 type= ptype=00",
        };
        // Partitions the system gave no letter come after the regions, each
        // once: no "Lost Drive" copy beside them.
        QTest::newRow("gpt, NTFS and exFAT without letters") << "dl_gpt.img" << false
                                                             << QStringList{"GPTNTFS", "gptexfat"} << QStringList{
            "disk kind=0 id=128 units=1 count=524288 size=256.00 MB letters=[Drive: ]",
            "kind=24 id=257 start=165888 count=32768 end=198655 fs=ext4 code=131 fsk=6 size=16.00 MB label=ext4 16.00 MB drive=80 type=FIXED ptype=00",
            "kind=1 id=1 start=264192 count=260096 end=524288 fs=FAT32 code=2 fsk=2 size=127.00 MB label=Lost Drive drive=80 type= ptype=00",
            "kind=1 id=258 start=34816 count=65536 end=100351 fs=NTFS code=7 fsk=4 size=32.00 MB label=Local Disk drive=80 type=FIXED ptype=00",
            "kind=1 id=259 start=100352 count=65536 end=165887 fs=exFAT code=3 fsk=3 size=32.00 MB label=Local Disk drive=80 type=FIXED ptype=00",
        };
        // With neither partitions nor volumes one region stands for the disk. It begins at sector
        // 32 and runs to the end: 262144 - 32 = 262112 sectors, which are 127.98 MB.
        QTest::newRow("no table, fixed") << "dl_bare.img" << false << QStringList{} << QStringList{
            "disk kind=0 id=128 units=1 count=262144 size=128.00 MB letters=[Drive: ]",
            "kind=1 id=1 start=32 count=262112 end=262144 fs=FAT32 code=2 fsk=2 size=127.98 MB label=Lost Drive drive=80 type= ptype=00",
        };
        // One file system over the whole fixed disk (a loop device without
        // a table): the volume alone, no "Lost Drive" beside it.
        QTest::newRow("no table, fixed, one volume") << "dl_stick.img" << false << QStringList{} << QStringList{
            "disk kind=0 id=128 units=1 count=131072 size=64.00 MB letters=[Drive: E: ]",
            "kind=1 id=257 start=0 count=131072 end=131072 fs=FAT32 code=2 fsk=2 size=64.00 MB label=STICK drive=80 type=FIXED ptype=00",
        };
        // The same image as in the row above, only reported as removable. That changes the disk's
        // kind from 0 to 4 and the volume's type text, while the numbers stay the same.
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
        // QCOMPARE names only the first line that differs, so the whole list is printed before it.
        if (got != expected)
            qWarning().noquote() << "\n" + got.join(QLatin1Char('\n'));
        QCOMPARE(got, expected);
    }

    // A first partition at 204800 or later leaves a region from sector 0
    // up to it; the region after the last one runs to the disk's end.
    void regionBeforeFirstPartition()
    {
        Present({});
        QByteArray mbr(512, '\0');
        // The first MBR entry begins at byte 446, with the type at offset 4, the start at 8 and
        // the count at 12. Head and cylinder values stay zero.
        mbr[446 + 4] = char(0x83);
        mbr.replace(446 + 8, 4, Le(206848, 4));
        mbr.replace(446 + 12, 4, Le(8192, 4));
        mbr[510] = char(0x55);
        mbr[511] = char(0xAA);
        // 256 MiB are 524288 sectors. The partition ends at 206848 + 8192 = 215040, which leaves
        // 524288 - 215040 = 309248 for the region behind it.
        m_disks.nodes.insert(0, MakeFile(Path(QStringLiteral("late.img")), 256 << 20, {{0, mbr}}));
        BuildList();
        QStringList got;
        for (const Drive *d = gApp.DriveList; d; d = d->Next) {
            if (const VolumeRecord *v = d->Volume())
                got << QStringLiteral("%1:%2+%3=%4 type %5").arg(d->Id).arg(v->StartSector).arg(v->SectorCount)
                           .arg(v->EndSector).arg(v->PartitionType, 0, 16);
        }
        // The Linux walk lists the 0x83 partition too (by its type).
        QCOMPARE(got, (QStringList{"257:206848+8192=215040 type 0", "1:0+206848=206848 type 83",
                                   "2:215040+309248=524288 type 83", "3:206848+8192=215040 type 83"}));
    }

    // mkudffs on a partition of Linux type (fdisk's default): the system's
    // UDF volume alone, no ext volume for the partition beside it; an ext
    // volume of the same type keeps its own, named as blkid names it.
    void udfInALinuxPartition()
    {
        Present({});
        QByteArray mbr(512, '\0');
        // Two entries of 16 bytes each: the first partition starts at 2048, the second right
        // behind it at 2048 + 8192 = 10240.
        for (int slot = 0; slot < 2; ++slot) {
            mbr[446 + 16 * slot + 4] = char(0x83);
            mbr.replace(446 + 16 * slot + 8, 4, Le(2048 + 8192 * quint64(slot), 4));
            mbr.replace(446 + 16 * slot + 12, 4, Le(8192, 4));
        }
        mbr[510] = char(0x55);
        mbr[511] = char(0xAA);
        // UDF announces itself 32 KiB into the volume, in descriptors 2048 bytes apart. This is
        // the place of the first one, counted from the start of the disk.
        const qint64 udf = 2048 * 512 + 32768;
        QByteArray superblock(1024, '\0');
        // The ext magic 0xEF53 is at offset 56 of the superblock, which itself begins 1024 bytes
        // into the partition. With the journal bit and no other feature the file system is named
        // ext3.
        superblock.replace(56, 2, Le(0xEF53, 2));
        superblock.replace(0x5C, 4, Le(0x0004, 4)); // a journal, nothing of ext4
        m_disks.nodes.insert(0, MakeFile(Path(QStringLiteral("udf_linux.img")), 16 << 20,
                                         {{0, mbr}, {udf, QByteArray("\0BEA01", 6)}, {udf + 2048, QByteArray("\0NSR03", 6)},
                                          {(2048 + 8192) * 512 + 1024, superblock}}));
        // The system reports the UDF partition only. The other one can enter the list solely
        // through the build's own look at the partition table.
        m_volumes.volumes.push_back(Volume(Path(QStringLiteral("udf_linux.img")), QStringLiteral("UDF"),
                                           platform::VolumeDriveType::Removable, 8192 * 512,
                                           {{0, 2048 * 512, 8192 * 512}}));
        BuildList();
        QStringList got;
        // Regions, marked by a RawRegion of 16, are left out, because this test is about which
        // volumes stand for the two partitions.
        for (const Drive *d = gApp.DriveList; d; d = d->Next)
            if (const VolumeRecord *v = d->Volume(); v && v->RawRegion != 16)
                got << QStringLiteral("%1 %2+%3 %4/%5").arg(d->Kind).arg(v->StartSector).arg(v->SectorCount)
                           .arg(v->GetFsName()).arg(v->FileSysKind);
        QCOMPARE(got, (QStringList{"1 2048+8192 UDF/12", "24 10240+8192 ext3/6"}));
    }

    // A GPT entry with 64-bit numbers far past the disk: the build ends,
    // the regions stay on the disk, and the entry's own numbers are kept
    // within the record's signed range.
    void damagedGptEntry()
    {
        Present({});
        QByteArray pmbr(512, '\0');
        // Type 0xEE in the first sector sends the reader on to the GPT, whose header follows in
        // sector 1 and whose entries begin in sector 2.
        pmbr[446 + 4] = char(0xEE);
        pmbr[510] = char(0x55);
        pmbr[511] = char(0xAA);
        const quint8 linux[16] = {0xAF, 0x3D, 0xC6, 0x0F, 0x83, 0x84, 0x72, 0x47,
                                  0x8E, 0x79, 0x3D, 0x69, 0xD8, 0x47, 0x7D, 0xE4};
        QByteArray entries(512, '\0');
        entries.replace(0, 16, QByteArray(reinterpret_cast<const char *>(linux), 16));
        // A sound entry comes first, so the damaged one is not the only thing found. The last
        // sector is inclusive in GPT: 2048 to 10239 are 8192 sectors.
        entries.replace(32, 8, Le(2048, 8));
        entries.replace(40, 8, Le(10239, 8));
        entries.replace(128, 16, QByteArray(reinterpret_cast<const char *>(linux), 16));
        // Entries are 128 bytes apart. Both numbers have the top bit set, so they would turn
        // negative if they were simply stored in a qint64.
        entries.replace(128 + 32, 8, Le(0x8000000000000005ULL, 8));
        entries.replace(128 + 40, 8, Le(0xFFFFFFFFFFFFFFFEULL, 8));
        m_disks.nodes.insert(0, MakeFile(Path(QStringLiteral("damaged.img")), 256 << 20,
                                         {{0, pmbr}, {512, QByteArray("EFI PART")}, {1024, entries}}));
        BuildList();
        for (const Drive *d = gApp.DriveList; d; d = d->Next) {
            const VolumeRecord *v = d->Volume();
            if (!v)
                continue;
            // Three checks instead of one, as each number may overflow by itself: a start and a
            // count that are both positive can still add up to a negative end.
            QVERIFY(v->StartSector >= 0 && v->SectorCount >= 0 && v->EndSector >= 0);
            // The disk has 524288 sectors. Regions that begin on it must end on it, while an entry
            // whose own start lies past the end is not measured against the disk.
            if (v->RawRegion == 16 && v->StartSector < 524288) // an unallocated region
                QVERIFY2(v->StartSector + v->SectorCount <= 524288, qPrintable(Describe(d)));
        }
    }

    // The regions offered are exactly the unallocated stretches of at least
    // 204800 sectors that mmls reports behind a partition, start for start
    // and length for length (nothing overlaps a partition or the disk end).
    void lostRegionsMatchMmls_data()
    {
        QTest::addColumn<QString>("image");
        QTest::newRow("mbr") << "dl_mbr.img";
        QTest::newRow("gpt") << "dl_gpt.img";
    }
    void lostRegionsMatchMmls()
    {
        QFETCH(QString, image);
        Present({image});
        BuildList();
        QStringList expected, got;
        bool seenPartition = false;
        for (const MmlsRow &row : Mmls(Path(image))) {
            // Updated before the test below, and never reset. The free space in front of the first
            // partition is therefore not expected, and any gap after it is if it is long enough.
            seenPartition = seenPartition || row.partition;
            if (!row.partition && seenPartition && row.length >= CCreateDiskDriveList::kMinLostRegion)
                expected << QStringLiteral("%1+%2").arg(row.start).arg(row.length);
        }
        // Guards against a pass with two empty lists, which is what a missing mmls would lead to.
        QVERIFY(!expected.isEmpty());
        // Some entries marked as regions stand for a partition that is listed by its type. They
        // begin where the partition begins, and that is how they are told from unallocated space.
        QSet<qint64> partitionStarts;
        for (const MmlsRow &row : Mmls(Path(image))) {
            if (row.partition)
                partitionStarts.insert(row.start);
        }
        for (const Drive *d = gApp.DriveList; d; d = d->Next) {
            const VolumeRecord *v = d->Volume();
            if (v && v->RawRegion == 16 && !partitionStarts.contains(v->StartSector)) {
                got << QStringLiteral("%1+%2").arg(v->StartSector).arg(v->SectorCount);
                // A region is made up without reading a file system, so its numbers have to agree
                // with one another: the end and the bytes follow from start and count, and the FAT
                // values are the same for every region. It has no name either, so its id serves as
                // the short name.
                QCOMPARE(v->EndSector, v->StartSector + v->SectorCount);
                QCOMPARE(v->TotalBytes, v->SectorCount * 512);
                QCOMPARE(v->FatSectors, 1u);
                QCOMPARE(v->ReservedSectors, 1u);
                QCOMPARE(v->RootEntries, quint16(0));
                QCOMPARE(v->ClusterSectors, quint8(1));
                QCOMPARE(v->RootCluster, 1u);
                QCOMPARE(v->GetShortName(), QString::number(d->Id));
            }
        }
        QCOMPARE(got, expected);
    }

    // Free bytes of the ext volumes against dumpe2fs; the name is the
    // last-mounted path, else "Volume n".
    void linuxVolumes_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<qint64>("start");
        // Named by the volume name field, never the last-mounted path.
        QTest::addColumn<QString>("label");
        QTest::newRow("mbr, mounted at /srv/data") << "dl_mbr.img" << qint64(198656) << "extthree";
        QTest::newRow("gpt, no name") << "dl_gpt.img" << qint64(165888) << "ext4 16.00 MB";
    }
    void linuxVolumes()
    {
        QFETCH(QString, image);
        QFETCH(qint64, start);
        QFETCH(QString, label);
        Present({image});
        BuildList();
        const VolumeRecord *ext = nullptr;
        // Keeps the last Linux volume it meets. That is enough here, because each of the two
        // images has just one.
        for (const Drive *d = gApp.DriveList; d; d = d->Next) {
            if (d->Kind == DriveKindLinuxVolume)
                ext = d->Volume();
        }
        QVERIFY(ext);
        QCOMPARE(ext->StartSector, start);
        QCOMPARE(ext->GetLabel(), label);
        QCOMPARE(ext->GetShortName(), QStringLiteral("Volume 1"));
        // The volume is cut out into a file of its own, so that dumpe2fs finds the file system at
        // the start of what it opens.
        const QString cut = Path(QStringLiteral("ext.part"));
        QProcess::execute(QStringLiteral("dd"), {QStringLiteral("if=") + Path(image), QStringLiteral("of=") + cut,
                                                 QStringLiteral("bs=512"), QStringLiteral("skip=%1").arg(start),
                                                 QStringLiteral("count=%1").arg(ext->SectorCount),
                                                 QStringLiteral("status=none")});
        const QString header = QString::fromUtf8(Run(QStringLiteral("dumpe2fs"), {QStringLiteral("-h"), cut}));
        // Removed before the comparisons, since a failed one returns at once and would leave the
        // file behind.
        QFile::remove(cut);
        // With the multiline option ^ matches at the start of every line, so "Free blocks" is
        // found as a field name and not inside other text. A field that is not there gives -1.
        const auto field = [&](const char *name) {
            const auto m = QRegularExpression(QStringLiteral("^%1:\\s+(\\d+)").arg(QLatin1String(name)),
                                              QRegularExpression::MultilineOption)
                               .match(header);
            return m.hasMatch() ? m.captured(1).toLongLong() : -1;
        };
        // Must come first: a header without the field gives -1 for it, and a product of such
        // values would say nothing.
        QVERIFY(field("Free blocks") > 0);
        QCOMPARE(ext->FreeBytes, field("Free blocks") * field("Block size"));
    }

    // ext and BTRFS volumes on a whole device (no table) and in MBR
    // partitions: one volume each, at mmls's start (0 without a table),
    // with blkid's kind and label, free bytes as the superblock tells, and
    // no "Lost Drive" for the same sectors; only the free region after the
    // partitions is one.
    void linuxVolumesAgreeWithBlkid_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<int>("lostRegions");
        // The number is how many "Lost Drive" regions may be listed. A volume over the whole
        // device leaves no room for one; behind the partitions there is free space for one.
        QTest::newRow("ext4, whole device") << "dl_ext_whole.img" << 0;
        QTest::newRow("BTRFS, whole device") << "dl_btrfs_whole.img" << 0;
        QTest::newRow("ext4 and BTRFS partitions") << "dl_linux.img" << 1;
    }
    void linuxVolumesAgreeWithBlkid()
    {
        QFETCH(QString, image);
        QFETCH(int, lostRegions);
        Present({image});
        BuildList();
        std::vector<qint64> starts;
        for (const MmlsRow &row : Mmls(Path(image))) {
            if (row.partition)
                starts.push_back(row.start);
        }
        // mmls shows no partition on an image without a table, so the one volume is expected at
        // sector 0.
        if (starts.empty())
            starts.push_back(0);
        QStringList got, expected;
        int lost = 0;
        for (const Drive *d = gApp.DriveList; d; d = d->Next) {
            const VolumeRecord *v = d->Volume();
            if (v && v->RawRegion == 16) {
                ++lost;
                // A region that starts where a partition starts would be the same sectors listed
                // twice.
                QVERIFY(std::find(starts.begin(), starts.end(), v->StartSector) == starts.end());
            } else if (v) {
                // The list writes "BTRFS" where blkid writes "btrfs", so the name is lowered
                // before the two are compared.
                got << QStringLiteral("%1 %2 %3 %4").arg(d->Kind).arg(v->StartSector).arg(v->GetFsName().toLower(),
                                                                                        v->GetLabel());
                QVERIFY(v->FreeBytes > 0 && v->FreeBytes < v->TotalBytes);
                QCOMPARE(v->FileSysKind, quint8(v->GetFsName() == QLatin1String("BTRFS") ? FileSysBtrfs : FileSysExt));
            }
        }
        // Expected lines follow the order of the partitions on the disk, so the list has to bring
        // its Linux volumes in that order as well.
        for (qint64 start : starts) {
            const QMap<QString, QString> fs = Blkid(Path(image), start * 512);
            expected << QStringLiteral("24 %1 %2 %3").arg(start).arg(fs.value(QStringLiteral("TYPE")),
                                                                    fs.value(QStringLiteral("LABEL")));
        }
        QCOMPARE(got, expected);
        QCOMPARE(lost, lostRegions);
    }

    // 1000 free blocks of 4 KiB are 4096000 bytes, the high word counting too.
    void extFreeBytes_data()
    {
        QTest::addColumn<quint32>("low");
        QTest::addColumn<quint32>("high");
        QTest::addColumn<qint64>("bytes");
        QTest::newRow("1000 blocks") << 1000u << 0u << qint64(4096000);
        // One in the high word stands for 2^32 blocks, so 4096 * 2^32 bytes are expected. A reader
        // that took the low word alone would report zero.
        QTest::newRow("high word") << 0u << 1u << qint64(4096) * (qint64(1) << 32);
    }
    void extFreeBytes()
    {
        QFETCH(quint32, low);
        QFETCH(quint32, high);
        QFETCH(qint64, bytes);
        const QString image = Path(QStringLiteral("ext_free.img"));
        // The test patches the superblock and must not do that in the shared fixture. The copy is
        // removed first because QFile::copy does not overwrite.
        QFile::remove(image);
        QVERIFY(QFile::copy(Path(QStringLiteral("dl_mbr.img")), image));
        QFile file(image);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The ext partition of this image starts at sector 198656, and its superblock 1024 bytes
        // further on.
        const qint64 sb = 198656LL * 512 + 1024;
        file.seek(sb + 24);
        // The field holds a power: 1024 << 2 is 4096. The expected byte counts are right only for
        // this block size, so it is checked before anything is written.
        QCOMPARE(file.read(4), Le(2, 4)); // the fixture's blocks are 4 KiB
        // The count of free blocks is stored in two halves, the low one at offset 12 and the high
        // one at 344 of the superblock.
        WriteAt(file, sb + 12, Le(low, 4));
        WriteAt(file, sb + 344, Le(high, 4));
        file.close();
        // Presents the untouched image first, so the volumes are those of the fixture, and then
        // puts the patched copy in as disk 0. The file was closed before, so the build sees all
        // that was written.
        Present({QStringLiteral("dl_mbr.img")});
        m_disks.nodes.insert(0, image);
        BuildList();
        QFile::remove(image);
        // The three volumes with letters take 257 to 259, and the ext volume comes next.
        const Drive *ext = FindById(260, DriveKindLinuxVolume);
        QVERIFY(ext);
        QCOMPARE(ext->Volume()->FreeBytes, bytes);
    }

    // A volume the system names "FAT": FAT12 or FAT16 by the BPB's
    // sectors per FAT, and named so; other names map to their codes (UDF
    // to the disc reading of the optical scan).
    void volumeCodes_data()
    {
        QTest::addColumn<QString>("fs");
        QTest::addColumn<int>("sectorsPerFat");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("fsKind");
        QTest::addColumn<QString>("listedAs");
        QTest::newRow("FAT, 9 sectors per FAT") << "FAT" << 9 << 1 << 0 << 2 << "FAT12";
        // Twelve sectors are the most a FAT12 table can need: 4086 entries of 12 bits are 6129
        // bytes, and 12 sectors hold 6144. The row with 200 is far beyond that and has to be
        // FAT16.
        QTest::newRow("FAT, 12 sectors per FAT") << "FAT" << 12 << 1 << 0 << 2 << "FAT12";
        QTest::newRow("FAT, 200 sectors per FAT") << "FAT" << 200 << 1 << 1 << 2 << "FAT16";
        QTest::newRow("RAW") << "RAW" << 0 << 15 << 4 << 2 << "FAT32";
        QTest::newRow("exFAT") << "exFAT" << 0 << 1 << 3 << 3 << "exFAT";
        QTest::newRow("NTFS") << "NTFS" << 0 << 1 << 7 << 4 << "NTFS";
        QTest::newRow("FAT32") << "FAT32" << 0 << 1 << 2 << 2 << "FAT32";
        QTest::newRow("UDF") << "UDF" << 0 << 1 << 0 << int(FileSysUdf) << "UDF";
    }
    void volumeCodes()
    {
        QFETCH(QString, fs);
        QFETCH(int, sectorsPerFat);
        QFETCH(int, kind);
        QFETCH(int, code);
        QFETCH(int, fsKind);
        QFETCH(QString, listedAs);
        Present({});
        QByteArray boot = BootSector("MSWIN4.1");
        // Offset 22 is the 16-bit count of sectors per FAT in the boot sector, stored low byte
        // first.
        boot.replace(22, 2, Le(quint64(sectorsPerFat), 2));
        const QString node = MakeFile(Path(QStringLiteral("codes.vol")), 1 << 20, {{0, boot}});
        // No extents are given and no disk is presented. The volume is read through its own node
        // and is the first and only entry of the list, which is why the test looks at the head.
        m_volumes.volumes.push_back(Volume(node, fs, platform::VolumeDriveType::Fixed, 1 << 20));
        BuildList();
        const Drive *d = gApp.DriveList;
        QVERIFY(d);
        QCOMPARE(int(d->Kind), kind);
        QCOMPARE(d->Id, quint16(257));
        QCOMPARE(int(d->Volume()->FsCode), code);
        QCOMPARE(int(d->Volume()->FileSysKind), fsKind);
        QCOMPARE(d->Volume()->GetFsName(), listedAs);
        QCOMPARE(d->Volume()->GetSizeText(), QStringLiteral("1.00 MB"));
        QCOMPARE(d->Volume()->GetLabel(), QStringLiteral("Local Disk"));
    }

    // Which volumes the system reports are listed, and with which type.
    void volumeTypes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("usb");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<bool>("extent");
        QTest::addColumn<QString>("typeText"); // empty: left out
        using T = platform::VolumeDriveType;
        QTest::newRow("fixed") << int(T::Fixed) << false << qint64(1 << 20) << true << "FIXED";
        QTest::newRow("USB disk the system calls fixed") << int(T::Fixed) << true << qint64(1 << 20) << true << "REMOVABLE";
        QTest::newRow("removable") << int(T::Removable) << false << qint64(1 << 20) << true << "REMOVABLE";
        QTest::newRow("RAM disk") << int(T::RamDisk) << false << qint64(1 << 20) << false << "RAMDISK";
        QTest::newRow("CD-ROM") << int(T::CdRom) << false << qint64(1 << 20) << true << "";
        QTest::newRow("network") << int(T::Remote) << false << qint64(1 << 20) << true << "";
        QTest::newRow("unknown") << int(T::Unknown) << false << qint64(1 << 20) << true << "";
        // The system gives no size here, so the length of the extent, 2 MiB, takes its place. In
        // the row after it there is no extent either, and a volume of unknown size is not listed.
        QTest::newRow("no sizes: extent length") << int(T::Fixed) << false << qint64(0) << true << "FIXED";
        QTest::newRow("no sizes, no extents") << int(T::Fixed) << false << qint64(0) << false << "";
    }
    void volumeTypes()
    {
        QFETCH(int, type);
        QFETCH(bool, usb);
        QFETCH(qint64, total);
        QFETCH(bool, extent);
        QFETCH(QString, typeText);
        Present({});
        const QString disk = MakeFile(Path(QStringLiteral("types.img")), 8 << 20);
        m_disks.nodes.insert(0, disk);
        const QString node = MakeFile(Path(QStringLiteral("types.vol")), 2 << 20, {{0, BootSector("NTFS    ")}});
        auto v = Volume(node, QStringLiteral("NTFS"), platform::VolumeDriveType(type), total);
        v.usbBus = usb;
        // Volume() was called without extents and has set extentsKnown to false, so both members
        // are filled in here together.
        if (extent) {
            // Offsets are in bytes: the extent begins at sector 2048 and is 2 MiB or 4096 sectors
            // long, so it ends at 6144. That is more than the total of most rows, and the end is
            // expected to follow the extent.
            v.extents.push_back({0, 2048 * 512, 2 << 20});
            v.extentsKnown = true;
        }
        m_volumes.volumes.push_back(v);
        BuildList();
        const Drive *vol = nullptr; // the volume, not the disk's "Lost Drive"
        for (const Drive *d = gApp.DriveList; d; d = d->Next) {
            if (d->Volume() && d->Volume()->RawRegion != 16)
                vol = d;
        }
        // An empty text in the table means that the volume must be missing. The disk may still
        // bring a region of its own, which the loop above has passed over.
        if (typeText.isEmpty()) {
            QVERIFY(!vol);
            return;
        }
        QVERIFY(vol);
        QCOMPARE(vol->Volume()->GetTypeText(), typeText);
        QCOMPARE(vol->Volume()->TotalBytes, total ? total : qint64(2 << 20));
        if (extent) {
            QCOMPARE(vol->Volume()->StartSector, qint64(2048));
            QCOMPARE(vol->Volume()->EndSector, qint64(2048 + 4096));
            QCOMPARE(vol->Volume()->DriveNumber, quint8(0x80));
        }
    }

    // BitLocker by its own OEM name, or by a "MSWIN4.1" stub whose copy 6
    // sectors on differs; several extents read through the volume itself.
    void extentsAndBitLocker_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("sixth");
        QTest::addColumn<int>("extents");
        QTest::addColumn<int>("bitLocker");
        QByteArray stub = BootSector("MSWIN4.1");
        QByteArray other = stub;
        // A single byte differs, away from the OEM name and the signature, so the two sectors have
        // to be compared in full and not just by their names.
        other[100] = 1;
        QTest::newRow("-FVE-FS-") << BootSector("-FVE-FS-") << QByteArray() << 1 << 1;
        QTest::newRow("MSWIN4.1, backup differs") << stub << other << 1 << 1;
        QTest::newRow("MSWIN4.1, same backup") << stub << stub << 1 << 0;
        QTest::newRow("MSWIN4.1, no backup") << stub << QByteArray() << 1 << 0;
        // The piece is shorter than a sector, so the 55 AA at the end is missing. The OEM name
        // does not count without it.
        QTest::newRow("no signature") << QByteArray("\0\0\0-FVE-FS-", 11) << QByteArray() << 1 << 0;
        QTest::newRow("two extents") << BootSector("NTFS    ") << QByteArray() << 2 << 0;
    }
    void extentsAndBitLocker()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, sixth);
        QFETCH(int, extents);
        QFETCH(int, bitLocker);
        Present({});
        m_disks.nodes.insert(0, MakeFile(Path(QStringLiteral("bl0.img")), 8 << 20));
        m_disks.nodes.insert(1, MakeFile(Path(QStringLiteral("bl1.img")), 8 << 20));
        QList<QPair<qint64, QByteArray>> pieces{{0, first}};
        if (!sixth.isEmpty())
            pieces.append({6 * 512, sixth});
        const QString node = MakeFile(Path(QStringLiteral("bl.vol")), 2 << 20, pieces);
        // In sectors: 2048 of them from 4096 on disk 0, and in the row with two extents another
        // 2048 from 2048 on disk 1. Together they are the 4096 sectors of the volume's total.
        std::vector<platform::VolumeExtent> list{{0, 4096 * 512, 1 << 20}};
        if (extents == 2)
            list.push_back({1, 2048 * 512, 1 << 20});
        m_volumes.volumes.push_back(Volume(node, QStringLiteral("NTFS"), platform::VolumeDriveType::Fixed, 2 << 20, list));
        BuildList();
        // The two disks come first, so the volume is the third entry.
        const VolumeRecord *v = gApp.DriveList->Next->Next->Volume();
        QVERIFY(v);
        QCOMPARE(int(v->BitLocker), bitLocker);
        QCOMPARE(int(v->Spanned), extents == 2 ? 1 : 0);
        // A volume over two disks has no single place on either. It gets drive number 0, start 0
        // and its own length of 4096 sectors as end. With one extent it is read through disk 0x80,
        // and the end is that of the extent: 4096 + 2048 = 6144.
        QCOMPARE(v->DriveNumber, quint8(extents == 2 ? 0 : 0x80));
        QCOMPARE(v->StartSector, qint64(extents == 2 ? 0 : 4096));
        QCOMPARE(v->EndSector, qint64(extents == 2 ? 4096 : 4096 + 2048));
        // A BitLocker volume counts the sectors of its extent.
        QCOMPARE(v->SectorCount, qint64(bitLocker ? 2048 : 4096));
    }

    // A removable volume without a named file system, nothing at its start,
    // a FAT32 boot sector at 63 and none at 69: the volume starts at 63 and
    // a copy, under its own id, at 57.
    void untitledFat()
    {
        Present({});
        // Sector 63 is byte 32256. The rest of the file is zeros, so sector 0 and sector 69, six
        // after the boot sector, hold nothing.
        const QString disk = MakeFile(Path(QStringLiteral("untitled.img")), 16 << 20, {{63 * 512, BootSector("MSDOS5.0")}});
        m_disks.nodes.insert(0, disk);
        platform::DiskGeometry g;
        g.valid = true;
        g.sizeBytes = 16 << 20;
        g.mediaType = platform::MediaTypeRemovable;
        m_disks.geometry.insert(0, g);
        m_volumes.volumes.push_back(Volume(disk, QString(), platform::VolumeDriveType::Removable, 16 << 20,
                                           {{0, 0, 16 << 20}}));
        BuildList();
        QStringList got;
        for (const Drive *d = gApp.DriveList; d; d = d->Next) {
            if (const VolumeRecord *v = d->Volume())
                got << QStringLiteral("%1 %2 %3 %4").arg(d->Id).arg(v->GetLabel()).arg(v->StartSector).arg(v->GetFsName());
        }
        // FAT32 keeps a copy of its boot sector six sectors further on, so the sector found at 63
        // could itself be such a copy. The second entry covers that case: 63 - 6 = 57.
        QCOMPARE(got, (QStringList{"257 Local Disk 63 FAT32", "258 Untitled FAT 57 FAT32"}));
    }

    // A removable disk without a table: the space its volumes leave.
    void removableWithoutTable_data()
    {
        QTest::addColumn<qint64>("volumeBytes");
        QTest::addColumn<QString>("region"); // start+count, empty for none
        QTest::newRow("volume fills it") << qint64(256) * 1024 * 1024 << "";
        // The disk has 524288 sectors and the volume takes the first 131072, so 393216 are left.
        // With 160 MiB the volume takes 327680 and leaves 196608, fewer than the 204800 a region
        // needs.
        QTest::newRow("volume of 64 MiB") << qint64(64) * 1024 * 1024 << "131072+393216";
        QTest::newRow("volume of 160 MiB: rest too small") << qint64(160) * 1024 * 1024 << "";
    }
    void removableWithoutTable()
    {
        QFETCH(qint64, volumeBytes);
        QFETCH(QString, region);
        Present({});
        // The first factor is made 64 bits wide, so the whole product is worked out in that type.
        const qint64 size = qint64(256) * 1024 * 1024;
        const QString disk = MakeFile(Path(QStringLiteral("stick.img")), size);
        m_disks.nodes.insert(0, disk);
        platform::DiskGeometry g;
        g.valid = true;
        g.sizeBytes = size;
        g.mediaType = platform::MediaTypeRemovable;
        m_disks.geometry.insert(0, g);
        m_volumes.volumes.push_back(Volume(disk, QStringLiteral("FAT32"), platform::VolumeDriveType::Removable,
                                           volumeBytes, {{0, 0, volumeBytes}}));
        BuildList();
        QStringList got;
        for (const Drive *d = gApp.DriveList; d; d = d->Next) {
            if (d->Volume() && d->Volume()->RawRegion == 16)
                got << QStringLiteral("%1+%2").arg(d->Volume()->StartSector).arg(d->Volume()->SectorCount);
        }
        QCOMPARE(got, region.isEmpty() ? QStringList{} : QStringList{region});
    }

    // Two NAS kinds: both are probed, only Synology (first in the order)
    // gets its missing members marked and its layouts built; its volumes
    // are listed and the volumes on the member disks are not.
    void nasKinds()
    {
        Present({});
        // Disk 0: Synology, told by the super block at 512-byte sector 1000.
        QByteArray magic("SYNOLOGY_SUPER_BLOCK", 21);
        // An extended partition at sector 4096. The build has to find it and pass its start on to
        // the Synology search, which the check of extendedStart looks for.
        QByteArray mbr(512, '\0');
        mbr[446 + 4] = 0x05;
        mbr.replace(446 + 8, 4, Le(4096, 4));
        m_disks.nodes.insert(0, MakeFile(Path(QStringLiteral("syno.img")), 8 << 20, {{0, mbr}, {1000 * 512, magic}}));
        // Disk 1: QNAP, GPT with basic data as third entry ending at L,
        // an MD superblock at L - 15.
        const quint64 last = 8000;
        QByteArray qmbr(512, '\0');
        qmbr[450] = char(0xEE);
        // Entries are 128 bytes long, so the third begins at 256 and its last sector is at 256 +
        // 40 = 296. The MD superblock is written at 8000 - 15 = 7985.
        QByteArray entries(512, '\0');
        const quint8 basic[16] = {0xA2, 0xA0, 0xD0, 0xEB, 0xE5, 0xB9, 0x33, 0x44,
                                  0x87, 0xC0, 0x68, 0xB6, 0xB7, 0x26, 0x99, 0xC7};
        entries.replace(256, 16, QByteArray(reinterpret_cast<const char *>(basic), 16));
        entries.replace(296, 8, Le(last, 8));
        QByteArray md(512, '\0');
        md.replace(0, 4, QByteArray("\xFC\x4E\x2B\xA9", 4));
        md[4] = 1;
        m_disks.nodes.insert(1, MakeFile(Path(QStringLiteral("qnap.img")), 8 << 20,
                                         {{0, qmbr}, {512, QByteArray("EFI PART")}, {1024, entries},
                                          {qint64(last - 15) * 512, md}}));
        m_volumes.volumes.push_back(Volume(Path(QStringLiteral("syno.img")), QStringLiteral("NTFS"),
                                           platform::VolumeDriveType::Fixed, 1 << 20, {{0, 0, 1 << 20}}));

        // Counts through the base class and then leaves one segment in gApp, as an engine that
        // found an array would. The segments are handed over to gApp and not deleted here.
        struct Stand : CountingServices
        {
            void FindSynologyArrays(quint8 disk, quint32 units, quint32 start) override
            {
                CountingServices::FindSynologyArrays(disk, units, start);
                extendedStart = start;
                auto *segment = new NasSegment{};
                segment->RaidLevel = 5;
                segment->MemberCount = 3;
                segment->SectorUnits = 1;
                // Member 1 is left out on purpose. Its zeros look like disk 0, so only a mark set
                // by the build can show that the member is missing.
                segment->Members[0] = {0, 2048, 4096};
                segment->Members[2] = {2, 2048, 4096};
                gApp.SynologySegments = segment;
            }
            void ProbeQnapArray(quint8 disk, quint32 units) override
            {
                CountingServices::ProbeQnapArray(disk, units);
                auto *segment = new NasSegment{};
                segment->RaidLevel = 6;
                segment->MemberCount = 2;
                segment->Members[0] = {1, 2048, 4096};
                gApp.QnapSegments = segment;
            }
            quint32 extendedStart = 0;
        } stand;
        NasVolumeEntry volume;
        volume.name = QStringLiteral("volume1");
        volume.kind = DriveKindNasBtrfsVolume;
        // Chosen so that every derived value can be told apart: 64 MiB are 131072 sectors, 64 - 16
        // leaves 48 MiB free, and the volume number is wider than 32 bits, of which the record
        // keeps the low part, 5.
        volume.totalBytes = 64 << 20;
        volume.usedBytes = 16 << 20;
        volume.startSector = 4096;
        volume.treeRoot = 0x1D000;
        volume.lvNumber = 2;
        volume.volumeNumber = 0x100000005ULL;
        volume.physicalVolume = QStringLiteral("pv3");
        stand.synologyVolumes = {volume};
        SetDriveListServices(&stand);
        BuildList();
        // The usual services go back in before the first comparison. A failed one returns at once,
        // and gApp's services would then point at an object that no longer exists.
        SetDriveListServices(&m_services);

        QCOMPARE(stand.synology, 1);
        QCOMPARE(stand.qnap, 1);
        QCOMPARE(stand.asustor, 0);
        QCOMPARE(stand.extendedStart, 4096u);
        // All three kinds are cleared in order, and then kind 1 once more. Only one layout is
        // built after that, although volumes are asked for from both kinds that were found.
        QCOMPARE(stand.clearedLayouts, (QList<quint8>{1, 2, 3, 1}));
        QCOMPARE(stand.layoutModes, QList<int>{0});
        QCOMPARE(stand.volumeQueries, (QList<quint8>{1, 2}));
        const NasSegment *syno = gApp.SynologySegments;
        // The missing member is marked with disk -1 and takes its start from its neighbours. The
        // QNAP segment below keeps its zeros, since only the first kind found is completed.
        QCOMPARE(syno->Members[1].Disk, -1);
        QCOMPARE(syno->Members[1].Start, qint64(2048));
        QCOMPARE(syno->MissingMembers, -1);
        const NasSegment *qnap = gApp.QnapSegments;
        QCOMPARE(qnap->Members[1].Disk, 0);
        QCOMPARE(qnap->MissingMembers, 0);

        QStringList kinds;
        for (const Drive *d = gApp.DriveList; d; d = d->Next)
            kinds << QStringLiteral("%1:%2").arg(d->Kind).arg(d->Id);
        // Disks, no volume of the NAS disk, the Synology volume, then the
        // disks' own regions.
        QCOMPARE(kinds, (QStringList{"0:128", "0:129", "27:257", "1:1", "1:2"}));
        QCOMPARE(gApp.DriveList->Disk()->NasLayout, quint8(1));
        QCOMPARE(gApp.DriveList->Next->Disk()->NasLayout, quint8(2));
        const VolumeRecord *v = FindById(257, DriveKindNasBtrfsVolume)->Volume();
        QCOMPARE(v->GetLabel(), QStringLiteral("Synology Disk"));
        QCOMPARE(v->GetShortName(), QStringLiteral("volume1"));
        QCOMPARE(v->GetFsName(), QStringLiteral("BTRFS"));
        QCOMPARE(v->SectorCount, qint64(131072));
        QCOMPARE(v->EndSector, qint64(4096 + 131072));
        QCOMPARE(v->FreeBytes, qint64(48 << 20));
        QCOMPARE(v->NasFields[0], qint64(4096));
        QCOMPARE(v->NasFields[1], qint64(0x1D000));
        QCOMPARE(v->NasLvNumber, quint8(2));
        QCOMPARE(v->ApfsVolumeOid, 5u);
        QCOMPARE(v->DriveNumber, quint8(3));
        QCOMPARE(int(v->NasKind), 1);
        { CCreateDiskDriveList clear; }
        // A bare builder has just run, so the segments must be gone along with the list that
        // referred to them.
        QVERIFY(!gApp.SynologySegments && !gApp.QnapSegments);
    }

    // Every build starts the ids again: volumes at 257, "Lost Drive"s at 1,
    // and the old list is gone (the selected drive with it).
    void refreshRestartsIds()
    {
        Present({QStringLiteral("dl_mbr.img")});
        BuildList();
        const QStringList first = DescribeList();
        // Leaves a selection and an id counter behind that the next build must not take over. The
        // selected drive would otherwise point into the list that has been dropped.
        gApp.SelectedDrive = gApp.DriveListTail;
        gApp.NextDriveId = 999;
        BuildList();
        QVERIFY(!gApp.SelectedDrive);
        QCOMPARE(DescribeList(), first);
        QVERIFY(FindById(257, DriveKindVolume));
        QVERIFY(FindById(1, DriveKindVolume));
    }

    // Every drive of a build keeps the device it is read through: a disk
    // its own, a volume its disk's (or its node's, read by its letter). A
    // drive is found again by that device after another build, and not
    // when another file of the same size took the disk's place.
    void devicesKeptByTheBuild()
    {
        Present({QStringLiteral("dl_mbr.img"), QStringLiteral("dl_stick.img")});
        BuildList();
        int disks = 0, volumes = 0;
        for (const Drive *d = gApp.DriveList; d; d = d->Next) {
            const platform::DeviceIdentity device = DeviceOfDrive(d);
            if (const DiskRecord *disk = d->Disk()) {
                ++disks;
                // Disk numbers begin at 0x80, so subtracting that gives the index under which the
                // node was presented.
                QCOMPARE(device.node, m_disks.nodes.value(disk->DriveNumber - 0x80));
                QVERIFY(device.IsKnown());
                QCOMPARE(FindListedDisk(device), d);
            } else if (const VolumeRecord *v = d->Volume(); v && v->DriveNumber < 0x80) {
                QCOMPARE(device.node, m_volumes.VolumeNode(v->DriveNumber));
                QVERIFY(device.IsKnown());
            } else if (v && v->DriveNumber >= 0x80) {
                // Read through its disk: the disk's device, not its own node's.
                ++volumes;
                QCOMPARE(device, BuiltDeviceOfDriveNumber(v->DriveNumber));
                QVERIFY(device.IsKnown());
            }
        }
        QCOMPARE(disks, 2);
        // The branch for volumes read through their disk is checked by count, so the loop cannot
        // pass without having entered it.
        QVERIFY(volumes > 0);

        // The identity is kept as a value, so it can be used after the list it came from is gone.
        // The build that follows changes nothing on the disks and has to find the same one again.
        const platform::DeviceIdentity stick = BuiltDeviceOfDriveNumber(0x81);
        BuildList();
        QVERIFY(FindListedDisk(stick));
        QCOMPARE(FindListedDisk(stick)->Disk()->DriveNumber, quint8(0x81));
        // The same bytes in another file under the same name.
        const QString image = Path(QStringLiteral("dl_stick.img"));
        // A copy has the same name, size and bytes in the end but is another file, so only the
        // file's own identity tells the two apart. The original is removed before renaming because
        // QFile::rename does not overwrite. Later tests find the stick image unchanged in content.
        QVERIFY(QFile::copy(image, image + QStringLiteral(".new")));
        QVERIFY(QFile::remove(image) && QFile::rename(image + QStringLiteral(".new"), image));
        BuildList();
        QVERIFY(!FindListedDisk(stick));
        QVERIFY(FindListedDisk(BuiltDeviceOfDriveNumber(0x81)));
    }

    // A disk whose node does not open is left out.
    void unopenedDiskLeftOut()
    {
        Present({QStringLiteral("dl_bare.img")});
        // The disk that does not open stands between two that do. Its number stays unused, so the
        // third disk keeps id 130 and does not move up to 129.
        m_disks.nodes.insert(1, Path(QStringLiteral("missing.img")));
        m_disks.nodes.insert(2, Path(QStringLiteral("dl_stick.img")));
        BuildList();
        QStringList ids;
        // The disks are at the front of the list, so the loop may stop at the first entry that is
        // none.
        for (const Drive *d = gApp.DriveList; d && d->Disk(); d = d->Next)
            ids << QString::number(d->Id);
        QCOMPARE(ids, (QStringList{"128", "130"}));
    }

    // Two pages refresh at once: the second build waits for the first
    // instead of freeing the list under it. The build steps block on a
    // semaphore, so the overlap is tested deterministically.
    void buildLockSerialisesRefreshes()
    {
        QStringList events;
        QMutex eventsLock;
        // Both semaphores start at zero: the test has to wait for a build to begin, and a build
        // for the test to let it end.
        QSemaphore entered, gate;
        GatedLoad::inside = 0;
        GatedLoad::mostInside = 0;
        GatedLoad a(QStringLiteral("a"), events, eventsLock, entered, gate);
        GatedLoad b(QStringLiteral("b"), events, eventsLock, entered, gate);
        a.start();
        QVERIFY(entered.tryAcquire(1, 5000)); // a builds
        b.start();
        // Waits until b has announced its refresh. Without that the next check would also pass if
        // b's thread had simply not started yet.
        QTRY_VERIFY_WITH_TIMEOUT(([&] { QMutexLocker l(&eventsLock); return events.contains("b refreshing"); })(), 5000);
        // Checks that something does not happen, so it has to spend its whole 300 ms when all is
        // well.
        QVERIFY(!entered.tryAcquire(1, 300)); // b waits for the lock
        // One permit lets exactly one build end. Only a can take it, as b has not entered its
        // build step.
        gate.release();
        QVERIFY(entered.tryAcquire(1, 5000)); // now b builds
        gate.release();
        QVERIFY(a.wait(5000));
        QVERIFY(b.wait(5000));
        QCOMPARE(GatedLoad::mostInside.loadAcquire(), 1);
        QMutexLocker l(&eventsLock);
        QVERIFY(events.indexOf("a build end") < events.indexOf("b build start"));
        QVERIFY(events.indexOf("a build end") < events.indexOf("a loading"));
        QVERIFY(events.indexOf("b build end") < events.indexOf("b loading"));
        // Four for each refresh: refreshing, build start, build end and loading. A higher number
        // would mean that a build ran twice.
        QCOMPARE(events.size(), 8);
    }

    // Two real refreshes started together end with one whole list, built
    // as a single build builds it, in plain device mode.
    void concurrentRefreshes()
    {
        Present({QStringLiteral("dl_mbr.img")});
        BuildList();
        const QStringList expected = DescribeList();
        // The services are shared by all tests of the class, so the counter is compared with its
        // value from before and not with a fixed number.
        const int macBefore = m_services.mac;
        // Both modes are switched on so the test can see that a refresh turns them off again.
        gApp.ImageFileMode = 1;
        gApp.VmImageMode = 1;
        fakes::FakeOpticalDrives opticalDrives;
        opticalDrives.Deny(QStringLiteral("sr0"));
        QThreadLoad a, b;
        a.SetSettleMs(0);
        b.SetSettleMs(0);
        // The spies have to be connected before the threads start, or the first signals could be
        // missed.
        QSignalSpy aRefreshing(&a, &QThreadLoad::OnRefreshing), aLoading(&a, &QThreadLoad::OnLoading);
        QSignalSpy bRefreshing(&b, &QThreadLoad::OnRefreshing), bLoading(&b, &QThreadLoad::OnLoading);
        a.start();
        b.start();
        QVERIFY(a.wait(60000));
        QVERIFY(b.wait(60000));
        QCOMPARE(aRefreshing.count() + aLoading.count() + bRefreshing.count() + bLoading.count(), 4);
        QCOMPARE(DescribeList(), expected);
        // One call for each of the two refreshes, so neither may be dropped in favour of the
        // other.
        QCOMPARE(m_services.mac, macBefore + 2);
        QVERIFY(gApp.OpticalDriveInfo);
        // Rebuilt from the drives of the moment: the one drive listed.
        const OpticalDriveRecord *optical = gApp.OpticalDriveInfo->DriveListHead;
        QVERIFY(optical && !optical->Next);
        QCOMPARE(optical->DeviceName, QString("sr0"));
        QCOMPARE(int(gApp.ImageFileMode) + int(gApp.VmImageMode), 0);
    }

    // Destroying a refresh during its settle wait wakes it.
    void destructionWakesTheWait()
    {
        QStringList events;
        QMutex eventsLock;
        // The gate starts with one permit, so a build step, should it be reached, does not block
        // and hold up the destructor.
        QSemaphore entered, gate(1);
        QElapsedTimer timer;
        {
            GatedLoad load(QStringLiteral("c"), events, eventsLock, entered, gate);
            // The wait is set to a minute and the limit below to five seconds, so the test can
            // pass only if the destructor cuts the wait short.
            load.SetSettleMs(60000);
            load.start();
            // Any event shows that the thread is running. Destroying it earlier would test a
            // thread that had not begun to wait.
            QTRY_VERIFY_WITH_TIMEOUT(([&] { QMutexLocker l(&eventsLock); return !events.isEmpty(); })(), 5000);
            timer.start();
        }
        QVERIFY(timer.elapsed() < 5000);
        // The closing signal comes even when the refresh is cut short, so whoever reacts to the
        // first signal also gets the second.
        QCOMPARE(events.last(), QStringLiteral("c loading"));
    }

    // The volume enumerator over a made-up sysfs whose device nodes are the
    // fixture's partitions: FAT32, NTFS and the unformatted partition get
    // letters in partition order, the ext4 and the 1 KiB extended stub do
    // not, and a device-mapper device over two partitions is a disk of its
    // own whose file system is a whole-disk volume.
    void linuxVolumeEnumeratorOverMadeUpSysfs()
    {
        const QString sys = Path(QStringLiteral("sys"));
        const QString dev = Path(QStringLiteral("dev"));
        // Links and files left by an earlier run in the same folder would make QFile::link fail
        // further down.
        QDir(sys).removeRecursively();
        QDir(dev).removeRecursively();
        QVERIFY(QDir().mkpath(dev));
        const auto write = [](const QString &path, const QByteArray &text) {
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
        };
        // sysfs gives sizes in sectors of 512 bytes, so this disk has 256 MiB, like the image
        // behind it.
        QVERIFY(write(sys + "/block/sdc/size", "524288"));
        QVERIFY(write(sys + "/block/sdc/removable", "0"));
        QVERIFY(write(sys + "/block/sdc/queue/logical_block_size", "512"));
        // Start and length are those of the fixture's partitions, and each node links to the file
        // with that partition's content. The last has no file and becomes 1 KiB of zeros.
        const struct { const char *name; qint64 start, size; const char *file; } parts[] = {
            {"sdc1", 2048, 131072, "dl_mbr.img.p1"}, {"sdc2", 133120, 65536, "dl_mbr.img.p2"},
            {"sdc3", 198656, 65536, "dl_mbr.img.p3"}, {"sdc4", 471040, 16384, "dl_mbr.img.p4"},
            {"sdc5", 264192, 2, nullptr}};
        int minor = 1;
        for (const auto &p : parts) {
            const QString dir = sys + "/block/sdc/" + p.name;
            QVERIFY(write(dir + "/partition", QByteArray::number(minor)));
            QVERIFY(write(dir + "/start", QByteArray::number(p.start)));
            QVERIFY(write(dir + "/size", QByteArray::number(p.size)));
            // The counter moves on here, after the partition number was written from it, so
            // partition 1 gets 259:901 and partition 2 gets 259:902.
            QVERIFY(write(dir + "/dev", "259:" + QByteArray::number(900 + minor++)));
            if (p.file)
                QVERIFY(QFile::link(Path(p.file), dev + "/" + p.name));
            else
                QVERIFY(write(dev + "/" + p.name, QByteArray(1024, '\0')));
        }
        // 131072 + 65536 sectors, the two partitions the device lies on. Its node shows the NTFS
        // partition's content, so the label NTFSTWO appears twice in the result: once with
        // 33554432 bytes and once with the 196608 sectors given here, 100663296 bytes.
        QVERIFY(write(sys + "/block/dm-0/size", "196608"));
        QVERIFY(write(sys + "/block/dm-0/dev", "253:99"));
        // The file "x" has no meaning. Writing it creates the folder named after the partition,
        // and that is the entry sysfs would have.
        QVERIFY(write(sys + "/block/dm-0/slaves/sdc1/x", ""));
        QVERIFY(write(sys + "/block/dm-0/slaves/sdc2/x", ""));
        QVERIFY(QFile::link(Path("dl_mbr.img.p2"), dev + "/dm-0"));
        QVERIFY(QFile::link(Path("dl_mbr.img"), dev + "/sdc"));
        QVERIFY(write(sys + "/block/md0/size", "0")); // an array not started

        platform::LinuxDiskEnumerator disks(sys, dev);
        platform::ScopedDisks useDisks(&disks);
        disks.Refresh();
        // The device-mapper device is a disk after the physical one.
        QCOMPARE(disks.DiskNode(0), dev + "/sdc");
        QCOMPARE(disks.DiskNode(1), dev + "/dm-0");
        // The md device has size 0 and must not become a third disk.
        QCOMPARE(disks.DiskNode(2), QString());
        platform::LinuxVolumeEnumerator volumes(sys, dev);
        volumes.Refresh();
        QStringList got;
        for (const platform::VolumeInfo &v : volumes.ListVolumes()) {
            QString extents;
            for (const platform::VolumeExtent &e : v.extents)
                extents += QStringLiteral(" %1:%2+%3").arg(e.diskIndex).arg(e.startOffset / 512).arg(e.length / 512);
            got << QStringLiteral("%1 %2 '%3' total=%4 free=%5%6")
                       .arg(v.token, v.fsName, v.label).arg(v.totalBytes).arg(v.freeBytes).arg(extents);
        }
        QCOMPARE(got, (QStringList{"sdc1 FAT32 'FATONE' total=67108864 free=0 0:2048+131072",
                                   "sdc2 NTFS 'NTFSTWO' total=33554432 free=0 0:133120+65536",
                                   "sdc4 RAW '' total=8388608 free=0 0:471040+16384",
                                   "dm-0 NTFS 'NTFSTWO' total=100663296 free=0 1:0+196608"}));
        // Volumes are counted from 0 in the order listed, so 1 is sdc2. There are four, and the
        // number 4 is past the end and gives an empty node.
        QCOMPARE(volumes.VolumeNode(1), dev + "/sdc2");
        QCOMPARE(volumes.VolumeNode(4), QString());
    }

private:
    // A fixture image on a loop device (root only), detached again on any
    // way out of the test. Empty when none could be attached.
    struct Loop
    {
        QString device;
        QString mountPoint;
        // Unmounts first, since a mounted file system keeps the device in use. Each member is
        // empty until its step has worked, so nothing is undone that was not done.
        ~Loop()
        {
            if (!mountPoint.isEmpty())
                QProcess::execute(QStringLiteral("umount"), {mountPoint});
            if (!device.isEmpty())
                QProcess::execute(QStringLiteral("losetup"), {"-d", device});
        }
    };
    bool Attach(Loop &loop, const QString &fixture, bool partitions, bool readOnly = false)
    {
        if (::geteuid() != 0)
            return false;
        // The device is set up over a copy, so nothing written through it reaches the fixture the
        // other tests use.
        const QString image = Path(QStringLiteral("loop_") + fixture);
        QFile::remove(image);
        if (QProcess::execute(QStringLiteral("cp"), {"--sparse=always", Path(fixture), image}) != 0)
            return false;
        QProcess attach;
        // -f picks the first free loop device and --show prints its name, which is the only way to
        // learn which one it was.
        QStringList args{"--show", "-f"};
        if (partitions)
            args << "-P";
        if (readOnly)
            args << "-r";
        attach.start(QStringLiteral("losetup"), args << image);
        attach.waitForFinished(30000);
        const QString device = QString::fromUtf8(attach.readAllStandardOutput()).trimmed();
        if (attach.exitCode() != 0 || !device.startsWith(QLatin1String("/dev/loop")))
            return false;
        // Stored only after the exit code and the name have been checked, because the destructor
        // runs losetup on whatever stands here.
        loop.device = device;
        return true;
    }
    bool Mount(Loop &loop, const QString &node)
    {
        const QString dir = Path(QStringLiteral("mnt_") + QFileInfo(node).fileName());
        QDir().mkpath(dir);
        // Mounted read-only, so the file system's free space and content stay as the script made
        // them.
        if (QProcess::execute(QStringLiteral("mount"), {"-o", "ro", node, dir}) != 0)
            return false;
        loop.mountPoint = dir;
        return true;
    }
    // df's size and available bytes of a mounted file system.
    QStringList Df(const QString &mountPoint)
    {
        // The first line of df is its heading and the second holds the numbers. Runs of blanks are
        // reduced to one before splitting, and -B1 makes both numbers bytes.
        return QString::fromUtf8(Run(QStringLiteral("df"), {"-B1", "--output=size,avail", mountPoint}))
            .split(QLatin1Char('\n')).value(1).simplified().split(QLatin1Char(' '));
    }
    int IndexOf(const platform::DiskEnumerator &disks, const QString &node)
    {
        for (int i = 0; i < 128; ++i) {
            if (disks.DiskNode(i) == node)
                return i;
        }
        return -1;
    }

private slots:
    // The stick image on a loop device, mounted: the Linux enumerators find
    // the disk and its whole-disk FAT32 with blkid's label and df's sizes
    // (when this kernel mounts FAT), and the build lists it.
    void linuxEnumeratorsOverLoopStick()
    {
        // Declared before the enumerators and so destroyed after them: the device is unmounted and
        // detached when nothing here uses it any more.
        Loop loop;
        if (!Attach(loop, QStringLiteral("dl_stick.img"), false))
            QSKIP("needs root and a free loop device");
        // Mounted when this kernel reads FAT; else the volume is named by its node.
        const bool mounted = Mount(loop, loop.device);
        platform::LinuxDiskEnumerator disks;
        platform::LinuxVolumeEnumerator volumes;
        platform::ScopedDisks useDisks(&disks);
        platform::ScopedVolumes useVolumes(&volumes);
        disks.Refresh();
        const int index = IndexOf(disks, loop.device);
        QVERIFY(index >= 0);
        const platform::DiskGeometry g = disks.Geometry(index);
        QCOMPARE(g.sizeBytes, qint64(64) << 20);
        QCOMPARE(g.bytesPerSector, 512u);
        volumes.Refresh();
        // Without a mount nobody knows the free space, so the size of the device, 64 MiB, and 0
        // are expected.
        const QStringList df = mounted ? Df(loop.mountPoint) : QStringList{QString::number(64 << 20), "0"};
        const QString token = mounted ? loop.mountPoint : QFileInfo(loop.device).fileName();
        QStringList got;
        for (const platform::VolumeInfo &v : volumes.ListVolumes()) {
            // The system's own disks are in the list too. Only volumes whose first extent is on
            // this loop device are compared.
            if (!v.extents.empty() && v.extents[0].diskIndex == index)
                got << QStringLiteral("%1 %2 %3 %4+%5 total=%6 free=%7")
                           .arg(v.token, v.fsName, v.label)
                           .arg(v.extents[0].startOffset)
                           .arg(v.extents[0].length)
                           .arg(v.totalBytes)
                           .arg(v.freeBytes);
        }
        const QMap<QString, QString> fs = Blkid(Path(QStringLiteral("dl_stick.img")), 0);
        QCOMPARE(got, QStringList{QStringLiteral("%1 FAT32 %2 0+%3 total=%4 free=%5")
                                      .arg(token, fs.value("LABEL"))
                                      .arg(qint64(64) << 20)
                                      .arg(df.value(0), df.value(1))});

        BuildList();
        // Other tests attach and detach loop devices side by side with this
        // one: the build's own refresh may number the disk differently.
        const int builtIndex = IndexOf(disks, loop.device);
        QVERIFY(builtIndex >= 0);
        QStringList built;
        for (const Drive *d = gApp.DriveList; d; d = d->Next) {
            const VolumeRecord *v = d->Volume();
            if (v && v->DriveNumber == 0x80 + builtIndex)
                built << QStringLiteral("%1 %2+%3 %4 %5").arg(d->Kind).arg(v->StartSector).arg(v->SectorCount)
                             .arg(v->GetFsName(), v->RawRegion == 16 ? v->GetLabel() : v->GetShortName());
        }
        // Only 26 volumes can have a letter. On a system with more the loop volume may go without
        // one, which says nothing about the code under test.
        if (built.isEmpty() && volumes.ListVolumes().size() > 26)
            QSKIP("this system has more than 26 volumes; the loop disk got no letter");
        // A loop device is fixed media; its one file system covers it, so
        // no whole-disk "Lost Drive" stands beside the volume.
        QCOMPARE(built, (QStringList{QStringLiteral("1 0+131072 FAT32 ") + token}));
    }

    // A whole-device ext4 or BTRFS image on a read-only loop device, over
    // this system's enumerators: the loop device is a disk and its volume
    // is listed once, with blkid's kind and label, and no "Lost Drive".
    void linuxEnumeratorsOverWholeDeviceLoop_data()
    {
        QTest::addColumn<QString>("image");
        QTest::newRow("ext4") << "dl_ext_whole.img";
        QTest::newRow("BTRFS") << "dl_btrfs_whole.img";
    }
    void linuxEnumeratorsOverWholeDeviceLoop()
    {
        QFETCH(QString, image);
        Loop loop;
        // No partition nodes are asked for, since the file system lies on the device itself, and
        // the device is attached read-only.
        if (!Attach(loop, image, false, true))
            QSKIP("needs root and a free loop device");
        platform::LinuxDiskEnumerator disks;
        platform::LinuxVolumeEnumerator volumes;
        platform::ScopedDisks useDisks(&disks);
        platform::ScopedVolumes useVolumes(&volumes);
        BuildList();
        // Looked up after the build, because the build refreshes the enumerators and the index
        // must be the one it used.
        const int index = IndexOf(disks, loop.device);
        QVERIFY(index >= 0);
        QStringList built;
        for (const Drive *d = gApp.DriveList; d; d = d->Next) {
            const VolumeRecord *v = d->Volume();
            if (v && v->DriveNumber == 0x80 + index)
                built << QStringLiteral("%1 %2 %3 %4").arg(d->Kind).arg(v->StartSector)
                             .arg(v->GetFsName().toLower(), v->GetLabel());
        }
        const QMap<QString, QString> fs = Blkid(loop.device, 0);
        QCOMPARE(built, QStringList{QStringLiteral("24 0 %1 %2").arg(fs.value("TYPE"), fs.value("LABEL"))});
    }

    // The MBR fixture on a loop device with its partitions: the lettered
    // volumes where mmls puts them, with blkid's names and labels (not the
    // ext4), the mounted FAT32 with df's sizes.
    void linuxEnumeratorsOverLoopPartitions()
    {
        Loop loop;
        if (!Attach(loop, QStringLiteral("dl_mbr.img"), true))
            QSKIP("needs root and a free loop device");
        const QString part1 = loop.device + QStringLiteral("p1");
        // The kernel makes the partition nodes some time after losetup has returned, so they are
        // given half a second before the test decides that there are none.
        QTest::qWait(500);
        if (!QFileInfo::exists(part1))
            QSKIP("the kernel shows no partitions of loop devices here");
        const bool mounted = Mount(loop, part1);
        platform::LinuxDiskEnumerator disks;
        platform::LinuxVolumeEnumerator volumes;
        platform::ScopedDisks useDisks(&disks);
        platform::ScopedVolumes useVolumes(&volumes);
        disks.Refresh();
        const int index = IndexOf(disks, loop.device);
        QVERIFY(index >= 0);
        volumes.Refresh();
        const QString image = Path(QStringLiteral("dl_mbr.img"));
        const QString loopName = QFileInfo(loop.device).fileName();
        QStringList expected;
        int n = 0;
        for (const MmlsRow &row : Mmls(image)) {
            if (!row.partition)
                continue;
            // Counts every partition, also those skipped below, because the number is part of the
            // node's name: the unformatted partition stays p4 although the ext4 before it is left
            // out.
            ++n;
            const QMap<QString, QString> fs = Blkid(image, row.start * 512);
            const QString name = platform::WindowsFsName(fs.value("TYPE"), fs.value("VERSION"));
            if (name.isNull())
                continue;
            // Only the first partition is mounted. It is named by its mount point and has df's
            // numbers; the others go by their node name, with the partition's size and 0 bytes
            // free.
            const bool first = n == 1 && mounted;
            const QStringList df = first ? Df(loop.mountPoint) : QStringList{};
            expected << QStringLiteral("%1 %2 %3 %4+%5 total=%6 free=%7")
                            .arg(first ? loop.mountPoint : loopName + QStringLiteral("p%1").arg(n), name,
                                 fs.value("LABEL"))
                            .arg(row.start * 512)
                            .arg(row.length * 512)
                            .arg(first ? df.value(0) : QString::number(row.length * 512))
                            .arg(first ? df.value(1) : QStringLiteral("0"));
        }
        QStringList got;
        for (const platform::VolumeInfo &v : volumes.ListVolumes()) {
            if (!v.extents.empty() && v.extents[0].diskIndex == index)
                got << QStringLiteral("%1 %2 %3 %4+%5 total=%6 free=%7")
                           .arg(v.token, v.fsName, v.label)
                           .arg(v.extents[0].startOffset)
                           .arg(v.extents[0].length)
                           .arg(v.totalBytes)
                           .arg(v.freeBytes);
        }
        // Pins the number apart from the comparison, so two lists that are short in the same way
        // cannot pass as equal.
        QCOMPARE(got.size(), 3); // FAT32, NTFS and the unformatted partition
        QCOMPARE(got, expected);
    }
};

// Provides main with a QCoreApplication, which the processes and threads of these tests need, and
// asks for no display.
QTEST_GUILESS_MAIN(TestDriveList)
#include "tst_drive_list.moc"
