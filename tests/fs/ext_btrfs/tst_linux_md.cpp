// Plain Linux RAID sets of tests/fixtures/make_linux_md.sh (sgdisk, lvm2,
// mkfs.ext4, mkfs.btrfs, files written through the kernel, md superblocks
// that mdadm --examine reads back): what the drive list finds on the member
// disks against mdadm --examine, its volumes against vgcfgbackup and
// dumpe2fs, and every file of every volume read back through the sector
// dispatcher (icat over the volume as read, and the ext reader on the
// listed drive, against the kernel's sha256; the BTRFS reader's quick scan
// of a BTRFS on an array, in a logical volume and over two logical volumes,
// against the kernel's sha256 and btrfs restore's), with
// members missing, on disks of 4096-byte sectors and with two sets of their
// own groups attached at once; the same disks marked
// as a Synology box's; damaged superblocks and metadata; the text format's
// grammar on damaged and unusual texts.
#include "BtrfsEntries.h"
#include "FakePlatform.h"
#include "NasTestDisks.h"
#include "ProgramOutput.h"
#include "core/GlobalApp.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "disk/LvmMetadata.h"
#include "disk/NasArrays.h"
#include "disk/NasSegment.h"
#include "disk/SectorAccess.h"
#include "disk/VirtualRaid.h"
#include "fs/ext_btrfs/BTRFS.h"
#include "fs/ext_btrfs/BTRFSVol.h"
#include "fs/ext_btrfs/BtrfsDeviceSet.h"
#include "fs/ext_btrfs/LinuxFileSys.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

namespace {

QString Sha(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QByteArray FileBytes(const QString &path, qint64 offset = 0, qint64 length = -1)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(offset))
        return {};
    return length < 0 ? f.readAll() : f.read(length);
}

bool WriteAt(const QString &path, qint64 offset, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.seek(offset) && f.write(bytes) == bytes.size();
}

// The content of inode `inode` (`size` bytes) as the ext reader feeds it
// for saving; empty when the feed is not whole.
QByteArray ReaderContent(LinuxFileSys &r, quint32 inode, quint64 size)
{
    FoundEntry e{};
    e.id = inode;
    e.size = size;
    e.fsKind = FsExt;
    QByteArray out;
    const ContentFeedResult result = r.FeedExtFileContent(e, [&out](const quint8 *d, quint32 n) {
        out.append(reinterpret_cast<const char *>(d), int(n));
        return true;
    });
    return result.Whole() ? out : QByteArray();
}

// The leading number of an mdadm field ("20352 KiB (...)" -> 20352).
qint64 Leading(const QString &text)
{
    return QRegularExpression(QStringLiteral("^(\\d+)")).match(text).captured(1).toLongLong();
}

std::vector<const NasSegment *> Arrays()
{
    std::vector<const NasSegment *> out;
    for (const NasSegment *s = gApp.SynologySegments; s && out.size() < 16; s = s->Next)
        out.push_back(s);
    return out;
}

} // namespace

class TestLinuxMd : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_skip;
    QJsonObject m_facts;
    fakes::FakeDiskEnumerator m_disks;
    fakes::FakeVolumeEnumerator m_volumes;

    QString Path(const QString &name) const { return m_dir.filePath(name); }
    QJsonObject Set(const QString &name) const { return m_facts.value("sets").toObject().value(name).toObject(); }

    QJsonObject Array(const QString &set) const
    {
        return m_facts.value("arrays").toObject().value(Set(set).value("array").toString()).toObject();
    }

    // The sets' disks one after the other as disks 0, 1, ... (those in
    // `missing` left out, `replaced` by other files), each of the sector
    // size it was made with; then the drive list's build over them.
    void Build(const QStringList &sets, const QList<int> &missing = {}, const QStringList &replaced = {})
    {
        Reset();
        int k = 0;
        for (const QString &set : sets) {
            const QJsonObject o = Set(set);
            for (const QJsonValue &d : o.value("disks").toArray()) {
                const int at = k++;
                if (missing.contains(at))
                    continue;
                const QString path =
                    replaced.value(at).isEmpty() ? Path(d.toObject().value("disk").toString()) : replaced.value(at);
                m_disks.nodes[at] = path;
                platform::DiskGeometry g;
                g.valid = true;
                g.sizeBytes = QFileInfo(path).size();
                g.bytesPerSector = quint32(o.value("sector_size").toInt());
                m_disks.geometry[at] = g;
            }
        }
        QMutexLocker build(&DriveListBuildLock());
        CCreateDiskDriveList builder;
        builder.CreateDriveList();
    }

    // The array against mdadm --examine of the set's members, disks
    // `firstDisk` on.
    void CheckArray(const NasSegment &s, const QString &set, int firstDisk, const QList<int> &missing)
    {
        const QJsonObject o = Set(set);
        const int n = o.value("members").toInt();
        const qint64 units = o.value("sector_size").toInt() / 512;
        const QJsonArray disks = o.value("disks").toArray();
        int gone = 0;
        const QJsonObject first = disks[missing.contains(firstDisk) ? 1 : 0].toObject().value("examine").toObject();
        QCOMPARE(int(s.PlainLinux), 1);
        QCOMPARE(QStringLiteral("raid%1").arg(s.RaidLevel), first.value("Raid Level").toString());
        QCOMPARE(qint64(s.MemberCount), Leading(first.value("Raid Devices").toString()));
        const qint64 chunk = Leading(first.value("Chunk Size").toString()) * 2;
        QCOMPARE(qint64(s.ChunkSectors), chunk);
        // mdadm tells no array size of RAID 0: the smallest member's data
        // area in whole chunks, on every member.
        qint64 smallest = std::numeric_limits<qint64>::max();
        for (const QJsonValue &d : disks)
            smallest = qMin(smallest, Leading(d.toObject().value("examine").toObject().value("Avail Dev Size").toString()));
        if (first.contains(QLatin1String("Array Size")))
            QCOMPARE(qint64(s.SizeSectors), Leading(first.value("Array Size").toString()) * 2);
        else
            QCOMPARE(qint64(s.SizeSectors), smallest / chunk * chunk * n);
        QCOMPARE(qint64(s.SectorUnits), units);
        for (int k = 0; k < n; ++k) {
            const QJsonObject d = disks[k].toObject();
            const QJsonObject examine = d.value("examine").toObject();
            QVERIFY(examine.value("Checksum").toString().endsWith(QLatin1String("- correct")));
            // 1.x: "Active device N"; 0.90: the RaidDevice column of the
            // device's own line.
            const int role = examine.contains(QLatin1String("Device Role"))
                                 ? int(Leading(examine.value("Device Role").toString().section(' ', -1)))
                                 : examine.value("this").toString().simplified().section(' ', 3, 3).toInt();
            if (missing.contains(firstDisk + k)) {
                QCOMPARE(qint32(s.Members[role].Disk), -1);
                ++gone;
                continue;
            }
            QCOMPARE(qint32(s.Members[role].Disk), firstDisk + k);
            QCOMPARE(qint64(s.Members[role].Start),
                     qint64(d.value("start").toInt()) * units + Leading(examine.value("Data Offset").toString()));
        }
        QCOMPARE(qint32(s.MissingMembers), -gone);
    }

    // A listed volume against lvs and dumpe2fs, read back through the
    // dispatcher (the array file's bytes; every file by icat against the
    // kernel's sha256) and through the ext reader on the drive itself.
    // `base`: the array's first sector in the set's space.
    void CheckVolume(const Drive &drive, const QJsonObject &lv, const QJsonObject &array, const QString &file,
                     qint64 base, qint64 units)
    {
        const VolumeRecord &v = *drive.Volume();
        QCOMPARE(drive.Kind, quint8(DriveKindLinuxVolume));
        QCOMPARE(v.GetShortName(), lv.value("name").toString());
        QCOMPARE(v.GetLabel(), QStringLiteral("Linux RAID"));
        QCOMPARE(int(v.FileSysKind), int(FileSysExt));
        QCOMPARE(qint64(v.SectorUnits), units);
        QCOMPARE(qint64(v.TotalBytes), qint64(lv.value("blocks").toInt()) * lv.value("block_size").toInt());
        // Where lvs puts the volume on the array.
        const qint64 start512 = array.value("pe_start").toInt()
            + qint64(lv.value("first_pe").toInt()) * array.value("extent_sectors").toInt();
        QCOMPARE(v.StartSector * units, base + start512);

        const QByteArray bytes = ReadVolume(v);
        QCOMPARE(bytes.size(), int(v.TotalBytes));
        QCOMPARE(Sha(bytes), Sha(FileBytes(Path(file), start512 * 512, v.TotalBytes)));
        const QString image = Path(QStringLiteral("volume.img"));
        QVERIFY(WriteAt(image, 0, bytes));
        const QString listing = RunProgram(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"),
                                                                   QStringLiteral("-F"), image});
        const QJsonObject files = lv.value("files").toObject();
        struct Inode
        {
            quint32 inode;
            quint64 size;
            QString path;
        };
        std::vector<Inode> inodes;
        for (const QString &line : listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^r/r (\\d+):\\t(.+)$")).match(line);
            if (!m.hasMatch() || !files.contains(m.captured(2)))
                continue;
            const QByteArray content = RunProgramBytes(QStringLiteral("icat"), {image, m.captured(1)});
            QCOMPARE(Sha(content), files.value(m.captured(2)).toString());
            inodes.push_back({m.captured(1).toUInt(), quint64(content.size()), m.captured(2)});
        }
        QCOMPARE(int(inodes.size()), files.size());
        QFile::remove(image);

        // The ext reader on the drive the list offers: it sets the set's
        // read mode itself and feeds every file as the kernel wrote it.
        LinuxFileSys &r = *EnsureReader(gApp.ExtReader);
        r.ResetScanData();
        r.InitScanState();
        gApp.SelectedDrive = const_cast<Drive *>(&drive);
        r.ConnectRawFileSysSignals(false);
        const bool mode = gApp.SynologyVolumeMode;
        const bool super = r.ReadSuperblock();
        if (super) {
            r.ComputeVolumeGeometry();
            r.ReadGroupDescriptors();
        }
        QStringList got;
        for (const Inode &f : inodes)
            got << Sha(ReaderContent(r, f.inode, f.size));
        gApp.SelectedDrive = nullptr;
        gApp.SynologyVolumeMode = 0;
        r.ResetScanData();
        QVERIFY(mode);
        QVERIFY(super);
        for (size_t i = 0; i < inodes.size(); ++i)
            QCOMPARE(got[int(i)], files.value(inodes[i].path).toString());
    }

    // The BTRFS reader's quick (or deep) scan of `drive`: path -> sha256 of every
    // file of the tree as its content walk feeds it ("broken" when not
    // whole); the set's read mode must be on, and a BTRFS of several
    // devices must have found them all.
    QMap<QString, QByteArray> ScanBtrfs(const Drive &drive, bool deep)
    {
        ClearFoundModel();
        gApp.SelectedDrive = const_cast<Drive *>(&drive);
        gApp.QuickScanFlag = deep ? 0 : 1;
        gApp.DeepScanFlag = deep ? 1 : 0;
        gApp.ScanStopRequested = 0;
        gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
        BTRFS &r = *EnsureReader(gApp.BtrfsReader);
        r.ResetScanData();
        r.InitScanState();
        r.ConnectRawFileSysSignals(false);
        const bool mode = gApp.SynologyVolumeMode;
        if (deep)
            r.RunDeepScan();
        else
            r.RunQuickScan();
        QMap<QString, QByteArray> out;
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
            if (!IsBtrfsTreeFile(*e) || BtrfsEntryPath(e, true).isEmpty())
                continue;
            QCryptographicHash h(QCryptographicHash::Sha256);
            const ContentFeedResult f = r.FeedBtrfsFileContent(*e, [&h](const quint8 *d, quint32 n) {
                h.addData(reinterpret_cast<const char *>(d), int(n));
                return true;
            });
            out.insert(BtrfsEntryPath(e, true), f.Whole() ? h.result().toHex() : QByteArray("broken"));
        }
        const QStringList notes = r.VolumeNotes();
        const quint64 devices = r.Superblock ? r.Superblock->deviceCount : 0;
        const bool set = r.Devices() != nullptr;
        r.ResetScanData();
        ClearFoundModel();
        gApp.SelectedDrive = nullptr;
        gApp.QuickScanFlag = gApp.DeepScanFlag = 0;
        gApp.SynologyVolumeMode = 0;
        if (!mode)
            qWarning("the BTRFS reader did not set the set's read mode");
        if (devices > 1 && (!set || !notes.isEmpty()))
            qWarning("the device set: %s", qPrintable(notes.join(QLatin1Char(' '))));
        return mode && (devices < 2 || (set && notes.isEmpty())) ? out : QMap<QString, QByteArray>();
    }

    void Reset()
    {
        FreeDriveListState();
        ReleaseRaidMembers();
        gApp.SynologyVolumeMode = gApp.QnapVolumeMode = gApp.AsustorVolumeMode = 0;
        m_disks.nodes.clear();
        m_disks.geometry.clear();
    }

    std::vector<const Drive *> RaidVolumes() const
    {
        std::vector<const Drive *> out;
        for (const Drive *d = gApp.DriveList; d; d = d->Next) {
            const VolumeRecord *v = d->Volume();
            if (v && v->NasKind == 1)
                out.push_back(d);
        }
        return out;
    }

    int DiskLines() const
    {
        int n = 0;
        for (const Drive *d = gApp.DriveList; d; d = d->Next)
            n += d->Disk() ? 1 : 0;
        return n;
    }

    // The volume's sectors as a reader of it gets them: the set's read mode
    // as the ext reader sets it, then the dispatcher.
    QByteArray ReadVolume(const VolumeRecord &v)
    {
        gApp.SynologyVolumeMode = NasSpaceRead(gApp.SynologySegments) ? 1 : 0;
        const qint64 sectorBytes = qint64(v.SectorUnits) * 512;
        QByteArray out(int(v.SectorCount * sectorBytes), '\0');
        constexpr qint64 kRequest = 256;
        for (qint64 at = 0; at < v.SectorCount; at += kRequest) {
            const qint64 n = std::min(kRequest, v.SectorCount - at);
            if (!ReadWriteSectors(v.SectorUnits, v.DriveNumber, v.StartSector + at, out.data() + at * sectorBytes,
                                  quint32(n * sectorBytes))) {
                out.clear();
                break;
            }
        }
        gApp.SynologyVolumeMode = 0;
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString error;
        if (!RunNasFixture(QStringLiteral("make_linux_md.sh"), m_dir.path(), &m_skip, &error)) {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            return;
        }
        m_facts = QJsonDocument::fromJson(FileBytes(Path(QStringLiteral("linux_md.json")))).object();
        QCOMPARE(m_facts.value("sets").toObject().size(), 9);
        QCOMPARE(m_facts.value("arrays").toObject().size(), 4);
        platform::SetDisks(&m_disks);
        platform::SetVolumes(&m_volumes);
        InstallNasVolumeFinder();
    }

    void cleanupTestCase()
    {
        Reset();
        RemoveNasVolumeFinder();
        platform::SetVolumes(nullptr);
        platform::SetDisks(nullptr);
    }

    void init()
    {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
    }
    void cleanup() { Reset(); }

    // The arrays against mdadm --examine of their members, the volumes
    // against lvs and dumpe2fs, every file against the kernel's copy; two
    // sets at once keep their own groups.
    void setsFoundAndRead_data()
    {
        QTest::addColumn<QStringList>("sets");
        QTest::addColumn<QList<int>>("missing"); // disk numbers over all the sets
        QTest::newRow("RAID 1, two disks") << QStringList{"r1"} << QList<int>{};
        QTest::newRow("RAID 1, disk 0 gone") << QStringList{"r1"} << QList<int>{0};
        QTest::newRow("RAID 5, three disks") << QStringList{"r5"} << QList<int>{};
        QTest::newRow("RAID 5, disk 1 gone") << QStringList{"r5"} << QList<int>{1};
        QTest::newRow("RAID 6 on 4096-byte sectors") << QStringList{"r6"} << QList<int>{};
        QTest::newRow("RAID 6 on 4096-byte sectors, disks 0 and 2 gone") << QStringList{"r6"} << QList<int>{0, 2};
        QTest::newRow("RAID 1 and RAID 5 at once, RAID 5 disk 1 gone") << QStringList{"r1", "r5"} << QList<int>{3};
        QTest::newRow("RAID 0, two disks") << QStringList{"z0"} << QList<int>{};
        QTest::newRow("RAID 10 of near copies, three disks") << QStringList{"z10"} << QList<int>{};
        QTest::newRow("RAID 10 of near copies, disk 1 gone") << QStringList{"z10"} << QList<int>{1};
        QTest::newRow("superblocks 0.90, RAID 1 on MBR disks") << QStringList{"o1"} << QList<int>{};
        QTest::newRow("superblocks 0.90, RAID 1, disk 0 gone") << QStringList{"o1"} << QList<int>{0};
        QTest::newRow("superblocks 0.90, RAID 5 on MBR disks") << QStringList{"o5"} << QList<int>{};
        QTest::newRow("superblocks 0.90, RAID 5, disk 2 gone") << QStringList{"o5"} << QList<int>{2};
    }
    void setsFoundAndRead()
    {
        QFETCH(QStringList, sets);
        QFETCH(QList<int>, missing);
        Build(sets, missing);
        int disks = 0;
        int expectedVolumes = 0;
        for (const QString &set : sets) {
            disks += Set(set).value("members").toInt();
            expectedVolumes += Array(set).value("volumes").toArray().size();
        }
        QCOMPARE(DiskLines(), disks - missing.size());
        const auto arrays = Arrays();
        QCOMPARE(int(arrays.size()), sets.size());
        // lvm2's own metadata: its checksums hold, every volume is linear.
        QCOMPARE(NasFinder().Faults(), QStringList());
        const auto volumes = RaidVolumes();
        QCOMPARE(int(volumes.size()), expectedVolumes);
        int firstDisk = 0;
        qint64 base = 0;
        size_t volume = 0;
        for (int a = 0; a < sets.size(); ++a) {
            CheckArray(*arrays[size_t(a)], sets[a], firstDisk, missing);
            if (QTest::currentTestFailed())
                return;
            const QJsonObject array = Array(sets[a]);
            for (const QJsonValue &lv : array.value("volumes").toArray()) {
                CheckVolume(*volumes[volume++], lv.toObject(), array, Set(sets[a]).value("array").toString(), base,
                            Set(sets[a]).value("sector_size").toInt() / 512);
                if (QTest::currentTestFailed())
                    return;
            }
            firstDisk += Set(sets[a]).value("members").toInt();
            base += arrays[size_t(a)]->SizeSectors;
        }
    }

    // BTRFS on a plain set: on the array itself (no LVM2), in a logical
    // volume, and over two logical volumes as its two devices (data chunks
    // on both). Each device is one volume named by its logical volume (a
    // bare array's by the label) where lvs puts it; the BTRFS reader on the
    // first sets the set's read mode itself, finds the other device among
    // the listed volumes, and its quick scan (and its deep scan) lists every
    // file at its path with the kernel's bytes and btrfs restore's.
    void btrfsFoundAndRead_data()
    {
        QTest::addColumn<QString>("set");
        QTest::addColumn<QList<int>>("missing");
        QTest::addColumn<bool>("deep");
        QTest::newRow("on a RAID 1 array") << "b1" << QList<int>{} << false;
        QTest::newRow("on a RAID 1 array, disk 0 gone") << "b1" << QList<int>{0} << false;
        QTest::newRow("in LVM2 on RAID 5 of 4096-byte sectors") << "b5" << QList<int>{} << false;
        QTest::newRow("in LVM2 on RAID 5 of 4096-byte sectors, disk 2 gone") << "b5" << QList<int>{2} << false;
        QTest::newRow("in LVM2 on RAID 5, deep scan") << "b5" << QList<int>{} << true;
    }
    void btrfsFoundAndRead()
    {
        QFETCH(QString, set);
        QFETCH(QList<int>, missing);
        QFETCH(bool, deep);
        Build({set}, missing);
        const auto arrays = Arrays();
        QCOMPARE(int(arrays.size()), 1);
        CheckArray(*arrays[0], set, 0, missing);
        const QJsonObject array = Array(set);
        const qint64 units = Set(set).value("sector_size").toInt() / 512;
        std::vector<const Drive *> listed;
        for (const Drive *d : RaidVolumes())
            if (d->Kind == DriveKindNasBtrfsVolume)
                listed.push_back(d);
        size_t at = 0;
        for (const QJsonValue &value : array.value("btrfs").toArray()) {
            const QJsonObject fs = value.toObject();
            const QJsonArray devices = fs.value("devices").toArray();
            const Drive *first = at < listed.size() ? listed[at] : nullptr;
            for (int k = 0; k < qMax(1, int(devices.size())); ++k, ++at) {
                QVERIFY2(at < listed.size(), qPrintable(fs.value("name").toString()));
                const VolumeRecord &v = *listed[at]->Volume();
                QCOMPARE(int(v.FileSysKind), int(FileSysBtrfs));
                QCOMPARE(qint64(v.SectorUnits), units);
                QCOMPARE(qint64(v.NasFields[1]), qint64(0));
                if (devices.isEmpty()) {
                    QCOMPARE(v.GetShortName(), fs.value("name").toString());
                    QCOMPARE(qint64(v.StartSector), qint64(0));
                    QCOMPARE(qint64(v.TotalBytes), qint64(array.value("sectors").toInt()) * 512);
                    continue;
                }
                const QJsonObject device = devices[k].toObject();
                QCOMPARE(v.GetShortName(), device.value("name").toString());
                QCOMPARE(v.StartSector * units, array.value("pe_start").toInt()
                                                    + qint64(device.value("first_pe").toInt()) * 2048);
                QCOMPARE(qint64(v.TotalBytes), qint64(device.value("extents").toInt()) << 20);
            }
            QVERIFY(first);
            const QMap<QString, QByteArray> files = ScanBtrfs(*first, deep);
            QMap<QString, QByteArray> kernel;
            const QJsonObject written = fs.value("files").toObject();
            for (auto it = written.begin(); it != written.end(); ++it)
                kernel.insert(it.key(), it.value().toString().toLatin1());
            QCOMPARE(files, kernel);
            if (fs.value("restore").isObject())
                QCOMPARE(fs.value("restore").toObject(), written);
            if (devices.size() > 1)
                QCOMPARE(fs.value("data_devids").toArray().size(), devices.size());
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(int(listed.size()), int(at));
    }

    // RAID 0 with a member gone: the array is found with the member
    // missing; a chunk of the member present reads as written, one of the
    // missing member fails (no zeros pass for its data).
    void raid0MemberGone()
    {
        Build({QStringLiteral("z0")}, {1});
        const auto arrays = Arrays();
        QCOMPARE(int(arrays.size()), 1);
        QCOMPARE(int(arrays[0]->RaidLevel), 0);
        QCOMPARE(arrays[0]->MissingMembers, -1);
        const QString array = Path(Set(QStringLiteral("z0")).value("array").toString());
        gApp.SynologyVolumeMode = 1;
        QByteArray chunk(128 * 512, '\0');
        const bool present = ReadWriteSectors(1, 0x80, 0, chunk.data(), quint32(chunk.size()));
        const QByteArray first = chunk;
        const bool gone = ReadWriteSectors(1, 0x80, 128, chunk.data(), quint32(chunk.size()));
        gApp.SynologyVolumeMode = 0;
        QVERIFY(present);
        QCOMPARE(first, FileBytes(array, 0, first.size()));
        QVERIFY(!gone);
    }

    // md's RAID 0 and RAID 10 near layouts as md(4) draws them (RAID 10,
    // two copies over three devices: A1 A1 A2 / A2 A3 A3), and arrays
    // whose fields cannot be laid out placing nothing.
    void stripePlaces_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("members");
        QTest::addColumn<int>("copies");
        QTest::addColumn<int>("chunk");
        QTest::addColumn<qint64>("lba");
        QTest::addColumn<QString>("places"); // "slot@sector+run" per copy, "-" for none
        QTest::newRow("RAID 0, chunk 3 of three members") << 0 << 3 << 1 << 128 << qint64(3 * 128 + 5)
                                                           << "0@133+123";
        QTest::newRow("RAID 10, 2 over 3: chunk 0") << 10 << 3 << 2 << 128 << qint64(0) << "0@0+128 1@0+128";
        QTest::newRow("RAID 10, 2 over 3: chunk 1 wraps") << 10 << 3 << 2 << 128 << qint64(128 + 1)
                                                           << "2@1+127 0@129+127";
        QTest::newRow("RAID 10, 2 over 3: chunk 2") << 10 << 3 << 2 << 128 << qint64(256) << "1@128+128 2@128+128";
        QTest::newRow("RAID 10, 2 over 4: chunk 3") << 10 << 4 << 2 << 64 << qint64(3 * 64) << "2@64+64 3@64+64";
        QTest::newRow("past the array") << 0 << 2 << 1 << 128 << qint64(1 << 20) << "-";
        QTest::newRow("no chunk size") << 0 << 2 << 1 << 0 << qint64(0) << "-";
        QTest::newRow("more copies than members") << 10 << 2 << 3 << 128 << qint64(0) << "-";
        QTest::newRow("RAID 10 of no copies") << 10 << 2 << 0 << 128 << qint64(0) << "-";
        QTest::newRow("another level") << 5 << 3 << 1 << 128 << qint64(0) << "-";
    }
    void stripePlaces()
    {
        QFETCH(int, level);
        QFETCH(int, members);
        QFETCH(int, copies);
        QFETCH(int, chunk);
        QFETCH(qint64, lba);
        QFETCH(QString, places);
        NasSegment s{};
        s.RaidLevel = quint8(level);
        s.MemberCount = quint32(members);
        s.ChunkSectors = quint32(chunk);
        s.LayoutCycleChunks = quint32(copies);
        s.SizeSectors = 1 << 20;
        QStringList got;
        for (quint32 copy = 0; copy < 4; ++copy) {
            quint32 slot = 0;
            qint64 at = 0, run = 0;
            if (NasStripePlace(s, lba, copy, slot, at, run))
                got << QStringLiteral("%1@%2+%3").arg(slot).arg(at).arg(run);
        }
        QCOMPARE(got.isEmpty() ? QStringLiteral("-") : got.join(QLatin1Char(' ')), places);
    }

    // The same disks as a Synology box's (its super block at 512-byte
    // sector 1000): the box's walk finds the array on 4096-byte sectors too,
    // and its space reads as the array's data.
    void synologyMarkOnLargeSectors()
    {
        const QJsonArray disks = Set(QStringLiteral("r6")).value("disks").toArray();
        QStringList copies;
        for (int k = 0; k < disks.size(); ++k) {
            const QString copy = Path(QStringLiteral("syno%1.img").arg(k));
            QFile::remove(copy);
            QVERIFY(QFile::copy(Path(disks[k].toObject().value("disk").toString()), copy));
            QVERIFY(WriteAt(copy, 1000 * 512, QByteArray("SYNOLOGY_SUPER_BLOCK", 21)));
            copies << copy;
        }
        Build({QStringLiteral("r6")}, {1}, copies);
        const auto arrays = Arrays();
        QCOMPARE(int(arrays.size()), 1);
        QCOMPARE(int(arrays[0]->PlainLinux), 0);
        QCOMPARE(int(arrays[0]->RaidLevel), 6);
        QCOMPARE(arrays[0]->MissingMembers, -1);
        const qint64 sectors = Array(QStringLiteral("r6")).value("sectors").toInt();
        gApp.SynologyVolumeMode = 1;
        QByteArray space(int(sectors * 512), '\0');
        for (qint64 at = 0; at < sectors; at += 2048)
            QVERIFY(ReadWriteSectors(8, 0x80, at / 8, space.data() + at * 512, 2048 * 512));
        gApp.SynologyVolumeMode = 0;
        QCOMPARE(Sha(space), Array(QStringLiteral("r6")).value("sha256").toString());
        for (const QString &copy : copies)
            QFile::remove(copy);
    }

    // Damage: superblocks whose checksum fails make no array (the disks stay
    // plain disks); a metadata text whose checksum fails is said and still
    // used.
    void damage_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("set");
        QTest::newRow("superblock checksums fail") << "superblock" << "r1";
        QTest::newRow("0.90 superblock checksums fail") << "superblock" << "o1";
        QTest::newRow("metadata text checksum fails") << "text" << "r1";
    }
    void damage()
    {
        QFETCH(QString, damage);
        QFETCH(QString, set);
        const QJsonArray disks = Set(set).value("disks").toArray();
        QStringList copies;
        // The text's place in the physical volume: label, area header, text.
        const QString array = Path(Set(QStringLiteral("r1")).value("array").toString());
        const quint64 area = qFromLittleEndian<quint64>(FileBytes(array, 512 + 104, 8).constData());
        const quint64 text = area + qFromLittleEndian<quint64>(FileBytes(array, qint64(area) + 40, 8).constData());
        const qint64 device = FileBytes(array, qint64(text), 4096).indexOf("/dev/loop");
        QVERIFY(device > 0);
        for (int k = 0; k < disks.size(); ++k) {
            const QJsonObject d = disks[k].toObject();
            const QString copy = Path(QStringLiteral("damaged%1.img").arg(k));
            QFile::remove(copy);
            QVERIFY(QFile::copy(Path(d.value("disk").toString()), copy));
            const qint64 start = qint64(d.value("start").toInt()) * 512;
            // 1.2: its name, 4 KiB into the member; 0.90: its creation
            // time, in the member's last whole 64 KiB.
            const qint64 old = ((qint64(d.value("sectors").toInt()) & ~qint64(127)) - 128) * 512 + 24;
            if (damage == QLatin1String("superblock"))
                QVERIFY(WriteAt(copy, start + (set == QLatin1String("o1") ? old : 4096 + 32), QByteArray("other:name")));
            else
                QVERIFY(WriteAt(copy, start + 2048 * 512 + qint64(text) + device, QByteArray("/dev/sdz9")));
            copies << copy;
        }
        Build({set}, {}, copies);
        QCOMPARE(DiskLines(), 2);
        if (damage == QLatin1String("superblock")) {
            QVERIFY(Arrays().empty());
            QVERIFY(RaidVolumes().empty());
        } else {
            QCOMPARE(int(RaidVolumes().size()), Array(QStringLiteral("r1")).value("volumes").toArray().size());
            const QStringList faults = NasFinder().Faults();
            QCOMPARE(faults.size(), 1);
            QVERIFY2(faults[0].contains(QLatin1String("fails its checksum")), qPrintable(faults[0]));
        }
        for (const QString &copy : copies)
            QFile::remove(copy);
    }

    // The text format read by its grammar: the volumes that read as one run
    // of sectors, the others named with the reason, damage said.
    void groupText_data()
    {
        QTest::addColumn<QByteArray>("volumes");
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QString>("left");
        QTest::addColumn<bool>("damaged");
        const QByteArray linear = "a { status = [\"READ\", \"VISIBLE\"] segment_count = 1\n"
                                  "segment1 { start_extent = 0 extent_count = 4 type = \"striped\" stripe_count = 1\n"
                                  "stripes = [ \"pv0\", 10 ] } }\n";
        QTest::newRow("one linear volume") << linear << "vg/a@10+4" << "" << false;
        QTest::newRow("two segments that follow each other, in either order")
            << QByteArray("b { status = [\"VISIBLE\"]\n"
                          "segment2 { start_extent = 2 extent_count = 3 type = \"striped\" stripe_count = 1\n"
                          "stripes = [\"pv0\", 7] }\n"
                          "segment1 { start_extent = 0 extent_count = 2 type = \"striped\" stripe_count = 1\n"
                          "stripes = [\"pv0\", 5] } }\n")
            << "vg/b@5+5" << "" << false;
        QTest::newRow("segments apart, striped, hidden, of no physical volume")
            << QByteArray("c { status = [\"VISIBLE\"]\n"
                          "segment1 { start_extent = 0 extent_count = 2 type = \"striped\" stripe_count = 1\n"
                          "stripes = [\"pv0\", 0] }\n"
                          "segment2 { start_extent = 2 extent_count = 2 type = \"striped\" stripe_count = 1\n"
                          "stripes = [\"pv0\", 9] } }\n"
                          "d { status = [\"VISIBLE\"] segment1 { start_extent = 0 extent_count = 2 type = \"striped\"\n"
                          "stripe_count = 2 stripes = [\"pv0\", 0, \"pv0\", 4] } }\n"
                          "e_tmeta { status = [\"READ\"] segment1 { start_extent = 0 extent_count = 1\n"
                          "type = \"striped\" stripe_count = 1 stripes = [\"pv0\", 20] } }\n"
                          "f { status = [\"VISIBLE\"] segment1 { start_extent = 0 extent_count = 1\n"
                          "type = \"striped\" stripe_count = 1 stripes = [\"pv7\", 0] } }\n")
            << "" << "vg/c: not one run of extents|vg/d: not one run of extents|"
                     "vg/f: its physical volume is not in the group" << false;
        QTest::newRow("text cut inside a volume: those before it stay")
            << linear + "g { status = [\"VISIBLE\"] segment1 { start_extent = 0" << "vg/a@10+4"
            << "vg/g: not one run of extents" << true;
        QTest::newRow("a string never closed") << linear + "h { id = \"abc" << "vg/a@10+4" << "" << true;
    }
    void groupText()
    {
        QFETCH(QByteArray, volumes);
        QFETCH(QString, listed);
        QFETCH(QString, left);
        QFETCH(bool, damaged);
        const QByteArray text = "# a comment\nvg {\nid = \"x\"\nextent_size = 8192\n"
                                "physical_volumes { pv0 { id = \"p\" pe_start = 2048 pe_count = 100 } }\n"
                                "logical_volumes {\n" + volumes + (damaged ? "" : "}\n}\n");
        const LvmVolumeGroup group = ParseLvmVolumeGroup(text);
        QCOMPARE(group.name, QByteArray("vg"));
        QCOMPARE(group.extentSize, quint64(8192));
        QCOMPARE(!group.fault.isEmpty(), damaged);
        QStringList leftOut;
        QStringList got;
        for (const LvmVolume &v : LinearGroupVolumes(group, &leftOut)) {
            QCOMPARE(v.peStart, 2048u);
            QCOMPARE(v.extentSectors, 8192u);
            qint64 count = 0;
            for (const LvmSegment &s : v.segments)
                count += s.extentCount;
            got << QStringLiteral("%1@%2+%3").arg(QString::fromUtf8(v.name)).arg(v.segments.front().stripes.front().startExtent).arg(count);
        }
        QCOMPARE(got.join(QLatin1Char('|')), listed);
        QCOMPARE(leftOut.join(QLatin1Char('|')), left);
    }
};

QTEST_GUILESS_MAIN(TestLinuxMd)
#include "tst_linux_md.moc"
