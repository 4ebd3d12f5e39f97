// The sector dispatcher over images made by sfdisk, mkfs.vfat, mkntfs and
// mkfs.ext4 (tests/fixtures/make_sector_images.sh), checked against dd and
// sha256sum; the precedence of the source modes with engines that tag what
// they deliver; the NAS walk; failures and refused writes.
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "disk/NasSegment.h"
#include "disk/SectorAccess.h"
#include "disk/SectorEngines.h"

#include "FakePlatform.h"
#include "TestPaths.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

using platform::RawDevice;

namespace {

// Engines that deliver a tag byte and remember how they were called.
class TagEngines final : public SectorEngines
{
public:
    // Stands for a forensic image opened in the engine. SetModes drives it from the Forensic bit,
    // because this mode is asked of the engine through IsImageLoaded and has no flag of its own in
    // gApp.
    bool forensicLoaded = false;
    // Empty means no reader was called. The refusal tests clear or check it to prove that a
    // request was turned down before it reached an engine, which a zero result alone would not
    // show.
    QByteArray lastCall;
    qint64 lastLba = -1;
    // Starts at a value no test requests, so a recorded 0 proves that a zero-byte request really
    // arrived; bitLockerOffsets depends on this.
    quint32 lastBytes = 0xFFFFFFFF;
    qint64 lastOffset = -1;
    quint32 lastUnits = 0;
    // Borrowed pointer into the fixture's m_segments. It is compared by address to tell which
    // array of which NAS list the dispatcher settled on.
    NasSegment *lastSegment = nullptr;
    QString lastPath;
    platform::StorageIdentity lastDevice;
    qint64 decryptSector = -1;
    int decryptCalls = 0;

    // Fills the buffer with the first letter of the name, so the delivered bytes themselves say
    // which reader ran: r, n, v, b or f. It reports success even for zero bytes, where memset
    // touches nothing.
    quint32 Tag(const char *name, void *buffer, quint32 bytes)
    {
        lastCall = name;
        lastBytes = bytes;
        std::memset(buffer, name[0], bytes);
        return 1;
    }
    quint32 RaidRead(qint64 lba, void *buffer, quint32 bytes) override
    {
        lastLba = lba;
        return Tag("raid", buffer, bytes);
    }
    quint32 NasVolumeRead(qint64 lba, void *buffer, quint32 bytes, NasSegment *segment) override
    {
        lastLba = lba;
        lastSegment = segment;
        return Tag("nas", buffer, bytes);
    }
    quint32 VmReadSectors(qint64 lba, void *buffer, quint32 bytes, int) override
    {
        lastLba = lba;
        return Tag("vm", buffer, bytes);
    }
    // Records the byte offset and the identity of the device rather than an lba, since the
    // dispatcher has already turned the sector into an offset inside the volume by the time it
    // calls here.
    quint32 BitLockerReadSectors(quint32 units, void *scratch, void *buffer, quint32 bytes, qint64 offset,
                                 int, const RawDevice &device) override
    {
        // The scratch buffer has to arrive zeroed over the whole request. One leftover byte makes
        // the read fail, so a dispatcher that reuses scratch memory without clearing it breaks
        // every BitLocker test that expects success.
        for (quint32 i = 0; i < bytes; ++i) {
            if (static_cast<char *>(scratch)[i])
                return 0;
        }
        lastUnits = units;
        lastOffset = offset;
        lastDevice = device.Identity();
        return Tag("bitlocker", buffer, bytes);
    }
    bool IsImageLoaded() override { return forensicLoaded; }
    quint32 ForensicReadSectors(const QString &path, qint64 lba, void *buffer, quint32 bytes) override
    {
        lastPath = path;
        lastLba = lba;
        return Tag("forensic", buffer, bytes);
    }
    // XOR with a constant is its own inverse and changes every byte, so a test can compute the
    // expected result from the plain sector, and a second decryption of the same buffer would show
    // up as plain data again. The call counter catches that case too.
    void ApfsDecryptSectors(void *buffer, qint64 bytes, qint64 sector) override
    {
        ++decryptCalls;
        decryptSector = sector;
        for (qint64 i = 0; i < bytes; ++i)
            static_cast<char *>(buffer)[i] ^= 0x5A;
    }
};

// Bits that can be combined in one int column of a data table and unpacked by SetModes. All eight
// together are 0xFF, which the row "RAID over all" uses.
enum ModeBit {
    Raid = 1,
    Synology = 2,
    Qnap = 4,
    Asustor = 8,
    Vm = 16,
    Image = 32,
    Forensic = 64,
    BitLocker = 128,
};

QByteArray Filled(char c, int size) { return QByteArray(size, c); }

// Output of a program; with `sha` its standard output is piped into
// sha256sum and the digest returned instead.
QByteArray Run(const QString &program, const QStringList &args, bool sha = false)
{
    QProcess p;
    QProcess sink;
    if (sha) {
        // The pipe has to be set up before either process starts; QProcess does not redirect the
        // output of one that is already running.
        p.setStandardOutputProcess(&sink);
        sink.start(QStringLiteral("sha256sum"), QStringList());
    }
    p.start(program, args);
    p.waitForFinished(-1);
    if (sha) {
        sink.waitForFinished(-1);
        // sha256sum prints 64 hex digits, then spaces and a file name; the cut leaves the digest
        // alone, in the same lower-case form that Sha gives.
        return sink.readAllStandardOutput().left(64);
    }
    return p.readAllStandardOutput();
}

// sha256sum of `count` 512-byte sectors of `path` from sector `skip`, as dd reads them.
QByteArray DdSha(const QString &path, qint64 skip, qint64 count)
{
    return Run(QStringLiteral("dd"),
               {QStringLiteral("if=") + path, QStringLiteral("bs=512"), QStringLiteral("skip=%1").arg(skip),
                QStringLiteral("count=%1").arg(count), QStringLiteral("status=none")},
               true);
}

QByteArray FileSha(const QString &path)
{
    return Run(QStringLiteral("sha256sum"), {path}).left(64);
}

QByteArray Sha(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// A short write counts as a failure, so a full disk stops the test at the fixture instead of
// giving a wrong comparison later.
bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Sector i of a data disk: its number in the first 8 bytes, then i % 251.
QByteArray DataSector(qint64 i)
{
    // The number identifies the sector and the fill shows whether the rest came along with it.
    // Sector 69 is filled with 69 and sector 645 with 645 - 2 * 251 = 143, so neighbours and
    // mirror copies cannot be confused.
    QByteArray s(512, char(i % 251));
    qToLittleEndian<quint64>(quint64(i), s.data());
    return s;
}

} // namespace

// QtTest runs the private slots in order, calls init and cleanup around each data row, and feeds a
// test from the slot of the same name ending in _data. The dispatcher reads its source from the
// global gApp and from engines and enumerators registered as plain pointers, so tests set these
// up, call the dispatcher, and rely on cleanup to put everything back.
class TestSectorAccess : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Maps a disk index to the path of its node: drive number 0x80 looks up index 0, 0x82 index 2.
    // An index without an entry behaves as a drive that does not exist.
    fakes::FakeDiskEnumerator m_disks;
    // Maps a volume number to its node in the same way, but for drive numbers below 0x80; 2 is
    // volume C and 4 is volume E.
    fakes::FakeVolumeEnumerator m_volumes;
    TagEngines m_engines;
    // Owns the segments that gApp and the Next links refer to by plain pointer. Each sits in its
    // own allocation, so adding another to the vector does not move the earlier ones.
    std::vector<std::unique_ptr<NasSegment>> m_segments;

    QString Path(const QString &name) const { return m_dir.filePath(name); }
    QString Mbr() const { return Path(QStringLiteral("mbr.img")); }

    // Adds one array to the fixture's store and returns a borrowed pointer, valid until cleanup.
    // The caller links it into a list through Next.
    NasSegment *Segment(qint64 size, int level, qint32 missing = 0)
    {
        m_segments.push_back(std::make_unique<NasSegment>());
        NasSegment *s = m_segments.back().get();
        // Zeroing gives a null Next, which ends the list, and members that all name disk 0 at
        // start 0. Tests rely on these defaults when they set only the fields they care about.
        std::memset(s, 0, sizeof *s);
        s->SizeSectors = size;
        s->RaidLevel = quint8(level);
        s->MissingMembers = missing;
        return s;
    }

    // Makes a volume the selected source. Ownership passes to gApp.SelectedDrive and cleanup frees
    // it; calling this twice in one test would lose the first drive.
    Drive *SelectVolume(quint8 driveNumber, qint64 start, quint32 units)
    {
        Drive *drive = NewDrive(DriveKindVolume);
        drive->Volume()->DriveNumber = driveNumber;
        drive->Volume()->StartSector = start;
        drive->Volume()->SectorUnits = units;
        gApp.SelectedDrive = drive;
        return drive;
    }

    // Sets each mode from its bit and clears those whose bit is absent, so a call replaces the
    // former combination instead of adding to it. SetModes(0) therefore returns to plain device
    // reading.
    void SetModes(int bits)
    {
        gApp.VirtualRaidMode = (bits & Raid) ? 1 : 0;
        gApp.SynologyVolumeMode = (bits & Synology) ? 1 : 0;
        gApp.QnapVolumeMode = (bits & Qnap) ? 1 : 0;
        gApp.AsustorVolumeMode = (bits & Asustor) ? 1 : 0;
        gApp.VmImageMode = (bits & Vm) ? 1 : 0;
        gApp.ImageFileMode = (bits & Image) ? 1 : 0;
        gApp.BitLockerMode = (bits & BitLocker) ? 1 : 0;
        m_engines.forensicLoaded = (bits & Forensic) != 0;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QProcess script;
        // The script runs to its end before anything else, because the expected digests are taken
        // from the images it leaves in the temporary directory.
        script.start(QStringLiteral("bash"),
                     {FixtureScript(QStringLiteral("make_sector_images.sh")), QStringLiteral("mbr"), m_dir.path()});
        QVERIFY2(script.waitForFinished(-1), "fixture script did not finish");
        QVERIFY2(script.exitCode() == 0, script.readAllStandardError().constData());

        // 4096 sectors of 512 bytes, 2 MiB in all. The APFS tests depend on this count: sector
        // 5000 lies past the end.
        QByteArray data;
        for (int i = 0; i < 4096; ++i)
            data += DataSector(i);
        QVERIFY(WriteFile(Path(QStringLiteral("data.img")), data));
        QVERIFY(WriteFile(Path(QStringLiteral("dev.img")), Filled('D', 1 << 20)));
        QVERIFY(WriteFile(Path(QStringLiteral("image.img")), Filled('I', 1 << 20)));
        // A directory where a device or an image is expected: the path exists, yet no sectors can
        // be read from it.
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("folder")));

        // The three registrations keep plain pointers to members of this object, so
        // cleanupTestCase has to withdraw them before the object goes away.
        platform::SetDisks(&m_disks);
        platform::SetVolumes(&m_volumes);
        SetSectorEngines(&m_engines);
    }

    void cleanupTestCase()
    {
        platform::SetDisks(nullptr);
        platform::SetVolumes(nullptr);
        SetSectorEngines(nullptr);
    }

    void init()
    {
        // Assigning a fresh value resets the records while the object stays at the same address,
        // so the pointer registered in initTestCase remains valid.
        m_engines = TagEngines();
        SetModes(0);
        gApp.ImageFilePath.clear();
        // Nodes added by an earlier test would make drives exist that a later one expects to be
        // unknown, so both maps are emptied before the two standard entries go in.
        m_disks.nodes.clear();
        m_volumes.nodes.clear();
        m_disks.nodes[0] = Mbr();
        m_volumes.nodes[2] = Path(QStringLiteral("volume_c.img"));
    }

    void cleanup()
    {
        // Runs after a failed or skipped row as well, which is why tests that return early need
        // not free the drive themselves. The pointer is cleared at once so that the next row
        // cannot use or free it again.
        FreeDrive(gApp.SelectedDrive);
        gApp.SelectedDrive = nullptr;
        // The list heads and CurrentSegment point into m_segments, so they are cleared before the
        // store is emptied; the other order would leave global pointers to freed arrays.
        gApp.SynologySegments = gApp.QnapSegments = gApp.AsustorSegments = nullptr;
        gApp.CurrentSegment = nullptr;
        gApp.CurrentStripeMissing = 0;
        m_segments.clear();
        SetModes(0);
        gApp.ImageFilePath.clear();
    }

    // Bytes delivered equal dd's for the same place, by every route.
    void readsMatchDd_data()
    {
        QTest::addColumn<QString>("via");
        QTest::addColumn<int>("drive");
        QTest::addColumn<int>("units");
        QTest::addColumn<qint64>("lba");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<qint64>("ddSkip");

        struct Case
        {
            const char *name;
            int drive, units;
            qint64 lba;
            int bytes;
            qint64 skip;
            bool volume;
        };
        // For disk rows skip is lba * units, as in 16640 * 8 = 133120. Volume rows add the start
        // of the volume in the disk image: 2048 + 100 * 8 = 2848. The ext4 superblock lies 1024
        // bytes, two sectors, into its partition.
        const Case cases[] = {
            {"MBR", 0x80, 1, 0, 512, 0, false},
            {"FAT32 boot sector", 0x80, 1, 2048, 4096, 2048, false},
            {"NTFS boot sector, 4096-byte units", 0x80, 8, 16640, 4096, 133120, false},
            {"ext4 superblock", 0x80, 1, 266242, 1024, 266242, false},
            {"across partitions 1 and 2", 0x80, 1, 133112, 8192, 133112, false},
            {"64 KiB at an odd 4096-byte sector", 0x80, 8, 12345, 65536, 98760, false},
            {"FAT16 logical partition", 0x80, 1, 399360, 2048, 399360, false},
            {"last sector", 0x80, 1, 524287, 512, 524287, false},
            {"volume C boot sector", 2, 1, 0, 512, 2048, true},
            {"volume C, 4096-byte units", 2, 8, 100, 8192, 2848, true},
        };
        const char *routes[] = {"ReadWriteSectors", "ReadWriteSectors512", "held handle", "image mode",
                                "ReadWriteSectorsApfs"};
        for (const Case &c : cases) {
            for (const char *route : routes) {
                const QString via = QLatin1String(route);
                // The image route opens the whole disk image, where sector 0 is the partition
                // table and not the start of the volume, so the volume rows have no matching place
                // there.
                if (c.volume && via == QLatin1String("image mode"))
                    continue;
                // This function has no unit argument, so an lba counted in 4096-byte units would
                // name another place.
                if (via == QLatin1String("ReadWriteSectors512") && c.units != 1)
                    continue;
                // The types streamed here have to match the declared columns exactly, which is why
                // lba and skip are qint64 in the struct and the route is turned into a QString.
                QTest::newRow(qPrintable(QStringLiteral("%1 / %2").arg(QLatin1String(c.name), via)))
                    << via << c.drive << c.units << c.lba << c.bytes << c.skip;
            }
        }
    }

    void readsMatchDd()
    {
        QFETCH(QString, via);
        QFETCH(int, drive);
        QFETCH(int, units);
        QFETCH(qint64, lba);
        QFETCH(int, bytes);
        QFETCH(qint64, ddSkip);

        // Prefilled with a pattern, so bytes the read leaves untouched spoil the digest instead of
        // passing as zeros.
        QByteArray buffer(bytes, '\xAA');
        quint32 result = 0;
        if (via == QLatin1String("ReadWriteSectors")) {
            result = ReadWriteSectors(quint32(units), quint8(drive), lba, buffer.data(), quint32(bytes));
        } else if (via == QLatin1String("ReadWriteSectors512")) {
            result = ReadWriteSectors512(quint8(drive), lba, buffer.data(), quint32(bytes));
        } else if (via == QLatin1String("held handle")) {
            const RawDevice handle = OpenDrive(quint8(drive));
            QVERIFY(handle.IsOpen());
            // Drive number 0x99 means disk 25, which has no node. The read can succeed only if it
            // goes through the handle that was passed in.
            result = ReadWriteSectors(quint32(units), 0x99, lba, buffer.data(), quint32(bytes), &handle);
        } else if (via == QLatin1String("image mode")) {
            gApp.ImageFileMode = 1;
            gApp.ImageFilePath = Mbr();
            m_disks.nodes.clear(); // the drive number must not matter
            result = ReadWriteSectors(quint32(units), quint8(drive), lba, buffer.data(), quint32(bytes));
        } else {
            // The second argument leaves decryption off, so this route has to return the same
            // bytes as the others.
            result = ReadWriteSectorsApfs(quint32(units), 0, quint8(drive), lba, buffer.data(), quint32(bytes));
        }
        QVERIFY(result != 0);
        // The expected bytes always come from the whole disk image, also for volume rows, so those
        // rows check too that the volume starts at sector 2048 of it.
        QCOMPARE(Sha(buffer), DdSha(Mbr(), ddSkip, bytes / 512));
    }

    void diskOnLoopDeviceWith4096ByteSectors()
    {
        if (geteuid() != 0)
            QSKIP("attaching a loop device needs root");
        QProcess script;
        script.start(QStringLiteral("bash"), {FixtureScript(QStringLiteral("make_sector_images.sh")),
                                              QStringLiteral("gpt4k"), m_dir.path()});
        QVERIFY(script.waitForFinished(-1));
        // A non-zero exit here means that the system cannot supply such a loop device, so the test
        // is skipped, with the script's own message as the reason.
        if (script.exitCode() != 0)
            QSKIP(qPrintable(QStringLiteral("no loop device with 4096-byte sectors: ")
                             + QString::fromLocal8Bit(script.readAllStandardError())));
        const QString loop = QString::fromLocal8Bit(script.readAllStandardOutput()).trimmed();
        // Detaches the loop device on every way out, including the return hidden in a failed
        // QVERIFY. It is declared before the device objects, so those are destroyed first and the
        // detach comes last.
        auto detach = qScopeGuard([&] { QProcess::execute(QStringLiteral("losetup"), {QStringLiteral("-d"), loop}); });

        m_disks.nodes[3] = loop;
        const RawDevice device = OpenDrive(0x83);
        QVERIFY(device.IsOpen());
        QCOMPARE(device.LogicalSectorSize(), 4096u);
        QVERIFY(device.PhysicalSectorSize() >= 4096u);

        DiskRecord disk{};
        disk.DriveNumber = 0x83;
        disk.SectorUnits = 8;
        // The count is in units of SectorUnits * 512 bytes: 32 MiB / 4096 = 8192. The call also
        // stores it in the record, which the next line checks.
        QCOMPARE(GetDiskSectorCount(&disk), qint64(32 * 1024 * 1024 / 4096));
        QCOMPARE(disk.SectorCount, qint64(8192));

        QByteArray header(512, '\0');
        // The GPT header is in logical sector 1, which is byte 4096 on this disk. With 8 units per
        // sector, lba 1 gives 1 * 8 * 512 = 4096, the same place as skip 8 for dd. The 512-byte
        // request is smaller than a device sector and still succeeds through the cached route.
        QVERIFY(ReadWriteSectors(8, 0x83, 1, header.data(), 512));
        QVERIFY(header.startsWith("EFI PART"));
        QCOMPARE(Sha(header), DdSha(Path(QStringLiteral("gpt4k.img")), 8, 1));

        // Opened for direct reads, the device reads whole logical sectors
        // into an aligned buffer and refuses anything smaller; a file opened
        // the same way is read through the cache.
        const RawDevice direct = RawDevice::Open(loop, RawDevice::Access::ReadOnly, RawDevice::Caching::Direct);
        QVERIFY(direct.IsDirect());
        QVERIFY(::fcntl(direct.Descriptor(), F_GETFL) & O_DIRECT);
        // Direct reads need memory aligned to the sector size, which a QByteArray does not
        // promise. Memory from aligned_alloc has to be released with free, hence the custom
        // deleter.
        std::unique_ptr<char, decltype(&std::free)> aligned(static_cast<char *>(std::aligned_alloc(4096, 4096)),
                                                             &std::free);
        QVERIFY(ReadWriteSectors(8, 0x83, 1, aligned.get(), 4096, &direct));
        QCOMPARE(QByteArray(aligned.get(), 512), header);
        // The same place as the read above, 8 * 512 = 4096, but with a length of 512, an eighth of
        // a logical sector, so the direct handle has to refuse it.
        QVERIFY(!ReadWriteSectors(1, 0x83, 8, aligned.get(), 512, &direct));
        const RawDevice file = RawDevice::Open(Mbr(), RawDevice::Access::ReadOnly, RawDevice::Caching::Direct);
        QVERIFY(file.IsOpen());
        QVERIFY(!file.IsDirect());
        QByteArray mbr(512, '\0');
        QVERIFY(ReadWriteSectors(1, 0x80, 0, mbr.data(), 512, &file));
        QCOMPARE(Sha(mbr), DdSha(Mbr(), 0, 1));
    }

    // A write handle to a whole disk reaches a selected partition of it.
    void partitionOfSelectedDiskIsProtected()
    {
        if (geteuid() != 0)
            QSKIP("attaching a loop device needs root");
        // Works on a copy, so that the shared image stays as the reference for the final digest
        // even if a write were let through.
        const QString copy = Path(QStringLiteral("parts.img"));
        QFile::remove(copy);
        QVERIFY(QFile::copy(Mbr(), copy));
        QProcess attach;
        // With -P the kernel is asked to scan the partition table, and --show prints the name of
        // the device chosen by -f, which is read back below.
        attach.start(QStringLiteral("losetup"), {QStringLiteral("--show"), QStringLiteral("-f"),
                                                 QStringLiteral("-P"), copy});
        QVERIFY(attach.waitForFinished(-1));
        if (attach.exitCode() != 0)
            QSKIP("no loop device with partitions");
        const QString loop = QString::fromLocal8Bit(attach.readAllStandardOutput()).trimmed();
        auto detach = qScopeGuard([&] { QProcess::execute(QStringLiteral("losetup"), {QStringLiteral("-d"), loop}); });
        // Without udev the kernel lists the partitions in sysfs only (some
        // systems only after partx asks it to); make their nodes here from
        // the numbers it gives.
        const QString base = loop.mid(loop.lastIndexOf(QLatin1Char('/')) + 1);
        const QString sys = QStringLiteral("/sys/class/block/%1p%2/dev");
        // Waits up to 10 * 100 ms for the second partition to appear, since the scan may finish
        // after losetup has returned. The first arg fills in the device name and the second the
        // partition number, as in loop0p2.
        for (int i = 0; i < 10 && !QFile::exists(sys.arg(base).arg(2)); ++i)
            QThread::msleep(100);
        if (!QFile::exists(sys.arg(base).arg(2)))
            QProcess::execute(QStringLiteral("partx"), {QStringLiteral("-a"), loop});
        QStringList parts;
        for (int n : {1, 2}) {
            QFile dev(sys.arg(base).arg(n));
            if (!dev.open(QIODevice::ReadOnly))
                QSKIP("the kernel lists no partitions of the loop device");
            // The dev file holds the major and minor number as "major:minor", exactly the two
            // values mknod needs to make a block node for the same partition.
            const QList<QByteArray> numbers = dev.readAll().trimmed().split(':');
            QCOMPARE(numbers.size(), 2);
            const QString node = Path(QStringLiteral("part%1").arg(n));
            // mknod fails if the name already exists, so a node left behind has to go first.
            QFile::remove(node);
            QCOMPARE(QProcess::execute(QStringLiteral("mknod"), {node, QStringLiteral("b"),
                                        QString::fromLatin1(numbers[0]), QString::fromLatin1(numbers[1])}), 0);
            parts << node;
        }
        const QString part1 = parts[0];
        const QString part2 = parts[1];

        const platform::StorageIdentity disk = platform::IdentityOfPath(loop);
        // A disk and its partition overlap whichever of the two is asked, while two partitions of
        // one disk do not. The write guard needs the first rule to protect the source and the
        // second so as not to block a neighbouring partition.
        QVERIFY(disk.Overlaps(platform::IdentityOfPath(part1)));
        QVERIFY(platform::IdentityOfPath(part1).Overlaps(disk));
        QVERIFY(!platform::IdentityOfPath(part1).Overlaps(platform::IdentityOfPath(part2)));

        m_volumes.nodes[4] = part1;
        SelectVolume(4, 0, 1); // volume E:, the first partition
        const RawDevice out = RawDevice::Open(loop, RawDevice::Access::ReadWrite);
        QVERIFY(out.IsOpen());
        QByteArray data(512, 'W');
        // Sector 2048 of the disk is the first sector of partition 1, the selected volume. The
        // handle names the whole disk, so comparing paths or device numbers for equality would
        // miss the clash; the write has to be refused through the overlap.
        QCOMPARE(ReadWriteSectors(1, 0x80, 2048, data.data(), 512, &out, 1), 0u);
        // The copy still equals the image it was made from, so the refusal came before any byte
        // was written.
        QCOMPARE(FileSha(copy), FileSha(Mbr()));
    }

    void diskSectorCount()
    {
        DiskRecord disk{};
        disk.DriveNumber = 0x80;
        disk.SectorUnits = 1;
        // The image has 256 MiB: 524288 sectors of 512 bytes, or 524288 / 8 = 65536 of 4096.
        QCOMPARE(GetDiskSectorCount(&disk), qint64(524288));
        disk.SectorUnits = 8;
        QCOMPARE(GetDiskSectorCount(&disk), qint64(65536));
        disk.DriveNumber = 0x81; // unknown
        QCOMPARE(GetDiskSectorCount(&disk), qint64(0));
        // The record still held 65536 from the call before. A failed lookup has to overwrite it
        // with 0, or a caller would go on with the size of another disk.
        QCOMPARE(disk.SectorCount, qint64(0));
    }

    // 0x82 and 2 share the index 2 but belong to different maps: from 0x80 up the number selects a
    // disk, below it a volume. OpenDrive also has to hand out read-only handles.
    void driveNumbersPickTheirPattern()
    {
        m_disks.nodes[2] = Path(QStringLiteral("dev.img"));
        QCOMPARE(DriveNodePath(0x82), Path(QStringLiteral("dev.img")));
        QCOMPARE(DriveNodePath(2), Path(QStringLiteral("volume_c.img")));
        QVERIFY(!OpenDrive(0x84).IsOpen());
        QVERIFY(!OpenDrive(3).IsOpen());
        const RawDevice disk = OpenDrive(0x82);
        QVERIFY(disk.IsOpen() && !disk.IsWritable());
    }

    void precedence_data()
    {
        QTest::addColumn<int>("modes");
        QTest::addColumn<QByteArray>("tag");
        QTest::addColumn<int>("nasList"); // 0 Synology, 1 QNAP, 2 Asustor

        // The tag is wrapped in QByteArray because QtTest stores a bare string literal as a
        // QString, which would not match the column. In the same way a single mode is cast to int,
        // while two joined by | already are one.
        QTest::newRow("none: device") << 0 << QByteArray("D") << -1;
        QTest::newRow("BitLocker") << int(BitLocker) << QByteArray("b") << -1;
        QTest::newRow("forensic over BitLocker") << (Forensic | BitLocker) << QByteArray("f") << -1;
        QTest::newRow("forensic over image") << (Forensic | Image | BitLocker) << QByteArray("f") << -1;
        QTest::newRow("forensic alone") << int(Forensic) << QByteArray("f") << -1;
        QTest::newRow("image") << int(Image) << QByteArray("I") << -1;
        QTest::newRow("image, BitLocker inside") << (Image | BitLocker) << QByteArray("b") << -1;
        QTest::newRow("VM over image") << (Vm | Image | Forensic | BitLocker) << QByteArray("v") << -1;
        QTest::newRow("Asustor over VM") << (Asustor | Vm | Image) << QByteArray("n") << 2;
        QTest::newRow("QNAP over Asustor") << (Qnap | Asustor | Vm) << QByteArray("n") << 1;
        QTest::newRow("Synology over QNAP") << (Synology | Qnap | Asustor) << QByteArray("n") << 0;
        QTest::newRow("RAID over all") << 0xFF << QByteArray("r") << -1;
    }

    void precedence()
    {
        QFETCH(int, modes);
        QFETCH(QByteArray, tag);
        QFETCH(int, nasList);

        m_disks.nodes[0] = Path(QStringLiteral("dev.img"));
        gApp.ImageFilePath = Path(QStringLiteral("image.img"));
        SelectVolume(0x80, 10, 1);
        // Level 5 sends the read to the striped reader of the engine, which leaves the tag n; a
        // mirror would be read straight from a member disk. Each list has its own segment, so the
        // address shows which list was used.
        NasSegment *lists[] = {Segment(1000, 5), Segment(1000, 5), Segment(1000, 5)};
        gApp.SynologySegments = lists[0];
        gApp.QnapSegments = lists[1];
        gApp.AsustorSegments = lists[2];
        SetModes(modes);

        // The same setup goes through both entry points, which have to agree on the order of the
        // modes. The results match for one lba because the unit is 1 and the first member of every
        // array starts at 0.
        for (int twin = 0; twin < 2; ++twin) {
            QByteArray buffer(1024, '\0');
            // Cleared for each pass, so the second cannot succeed on the pointer recorded by the
            // first.
            m_engines.lastSegment = nullptr;
            const quint32 result = twin ? ReadWriteSectors512(0x80, 20, buffer.data(), 1024)
                                        : ReadWriteSectors(1, 0x80, 20, buffer.data(), 1024);
            QVERIFY(result != 0);
            QCOMPARE(buffer, QByteArray(1024, tag.at(0)));
            if (nasList >= 0) {
                QVERIFY(m_engines.lastSegment == lists[nasList]);
                QVERIFY(gApp.CurrentSegment == lists[nasList]);
            }
        }
        if (tag == "f")
            QCOMPARE(m_engines.lastPath, gApp.ImageFilePath);
        if (tag == "b") {
            // BitLocker combined with image mode unlocks a volume inside the image file, so the
            // reader has to receive a handle to that file; without image mode it gets the disk's
            // node.
            const QString expected = (modes & Image) ? gApp.ImageFilePath : Path(QStringLiteral("dev.img"));
            QVERIFY(m_engines.lastDevice.Overlaps(platform::IdentityOfPath(expected)));
            // The volume starts at sector 10 and sector 20 was asked for, so the offset in the
            // volume is (20 - 10) * 1 * 512 = 5120 bytes.
            QCOMPARE(m_engines.lastOffset, qint64(10 * 512));
        }
    }

    // The byte offset handed to the BitLocker reader by each route.
    void bitLockerOffsets()
    {
        m_disks.nodes[0] = Path(QStringLiteral("dev.img"));
        gApp.ImageFilePath = Path(QStringLiteral("image.img"));
        // The start of 10 is subtracted from the sector before scaling, so sector 30 is the
        // twentieth after the start. A unit of 8 makes the scaled offsets differ from the unscaled
        // ones.
        SelectVolume(0x80, 10, 8);
        QByteArray buffer(512, '\0');

        SetModes(BitLocker);
        QVERIFY(ReadWriteSectors(8, 0x80, 30, buffer.data(), 512));
        QCOMPARE(m_engines.lastOffset, qint64(8 * 20 * 512));
        QCOMPARE(m_engines.lastUnits, 8u);
        QVERIFY(ReadWriteSectors512(0x80, 30, buffer.data(), 512));
        // The caller gives no unit here, so the factor 8 comes from the selected volume: again
        // 81920 bytes.
        QCOMPARE(m_engines.lastOffset, qint64(20 * 8 * 512));
        // A zero-byte request is passed on.
        QVERIFY(ReadWriteSectors(8, 0x80, 30, buffer.data(), 0));
        QCOMPARE(m_engines.lastBytes, 0u);
        // The caller's handle is used instead of opening the drive.
        const RawDevice other = RawDevice::Open(Path(QStringLiteral("data.img")));
        QVERIFY(ReadWriteSectors(8, 0x80, 30, buffer.data(), 512, &other));
        QVERIFY(m_engines.lastDevice.Overlaps(platform::IdentityOfPath(Path(QStringLiteral("data.img")))));
        // A sector before the volume has no offset in it.
        m_engines.lastCall.clear();
        QCOMPARE(ReadWriteSectors(8, 0x80, 9, buffer.data(), 512), 0u);
        QVERIFY(m_engines.lastCall.isEmpty());

        SetModes(Image | BitLocker);
        QVERIFY(ReadImageFileSectors(4, 30, buffer.data(), 512));
        // The unit passed by the caller counts, 4 in this case, not the 8 of the selected volume:
        // 20 * 4 * 512 = 40960.
        QCOMPARE(m_engines.lastOffset, qint64(20 * 4 * 512));
        QVERIFY(ReadImageFileSectors512(30, buffer.data(), 512));
        // The image file's 512 variant counts plain 512-byte sectors: 20 * 512 = 10240, with no
        // use of the volume's 8.
        QCOMPARE(m_engines.lastOffset, qint64(20 * 512));
    }

    void nasSectorPastTheSpaceFails_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<bool>("empty");
        for (int list = 0; list < 3; ++list) {
            const char *names[] = {"Synology", "QNAP", "Asustor"};
            QTest::newRow(qPrintable(QStringLiteral("%1 empty").arg(QLatin1String(names[list])))) << list << true;
            QTest::newRow(qPrintable(QStringLiteral("%1 full").arg(QLatin1String(names[list])))) << list << false;
        }
    }

    void nasSectorPastTheSpaceFails()
    {
        QFETCH(int, list);
        QFETCH(bool, empty);
        NasSegment *head = nullptr;
        NasSegment *second = nullptr;
        if (!empty) {
            // Two arrays laid end to end: the first holds sectors 0 to 99 and the second 100 to
            // 149, so 150 is the first sector past the space.
            head = Segment(100, 5);
            second = Segment(50, 6, -1);
            head->Next = second;
        }
        // Addresses of the global list heads, so one body can test each of the three NAS modes in
        // turn.
        NasSegment **lists[] = {&gApp.SynologySegments, &gApp.QnapSegments, &gApp.AsustorSegments};
        *lists[list] = head;
        SetModes(list == 0 ? Synology : list == 1 ? Qnap : Asustor);

        QByteArray buffer(512, '\x11');
        QCOMPARE(ReadWriteSectors(1, 0x80, 150, buffer.data(), 512), 0u);
        // The buffer was filled with 0x11, so finding zeros proves that a failed read clears it
        // and leaves no stale data behind.
        QCOMPARE(buffer, QByteArray(512, '\0'));
        QVERIFY(m_engines.lastCall.isEmpty());
        if (empty)
            return;
        QVERIFY(ReadWriteSectors(1, 0x80, 149, buffer.data(), 512));
        QVERIFY(m_engines.lastSegment == second);
        // The reader gets a sector relative to its own array: 149 - 100 = 49.
        QCOMPARE(m_engines.lastLba, qint64(49));
        QVERIFY(gApp.CurrentSegment == second);
        // The missing-member value of the array found is published next to CurrentSegment. It was
        // set on the second array alone, so -1 cannot have come from the first.
        QCOMPARE(gApp.CurrentStripeMissing, -1);
        // Negative sectors and empty requests are refused before anything is read.
        m_engines.lastCall.clear();
        QCOMPARE(ReadWriteSectors(1, 0x80, -1, buffer.data(), 512), 0u);
        QCOMPARE(ReadWriteSectors(1, 0x80, 0, buffer.data(), 0), 0u);
        QVERIFY(m_engines.lastCall.isEmpty());
    }

    void raidRefusesNegativeAndEmpty()
    {
        SetModes(Raid);
        QByteArray buffer(512, '\0');
        QCOMPARE(ReadWriteSectors(1, 0x80, -5, buffer.data(), 512), 0u);
        // In RAID mode an empty request is a failure, unlike on a plain device or image, where
        // zero bytes succeed.
        QCOMPARE(ReadWriteSectors(1, 0x80, 5, buffer.data(), 0), 0u);
        QCOMPARE(ReadWriteSectors512(0x80, -5, buffer.data(), 512), 0u);
        QVERIFY(m_engines.lastCall.isEmpty());
        // A valid request afterwards shows that the mode was really active and that the refusals
        // had to do with the arguments; the RAID reader gets the sector unchanged.
        QVERIFY(ReadWriteSectors(1, 0x80, 5, buffer.data(), 512));
        QCOMPARE(m_engines.lastLba, qint64(5));
    }

    void nasMirrorReadsAPresentMember_data()
    {
        QTest::addColumn<bool>("member0Missing");
        QTest::addColumn<bool>("twin512");
        QTest::addColumn<qint64>("lba");
        QTest::addColumn<qint64>("expectedSector"); // of data.img
        // Member 0 on disk 0 (data.img) at 64, member 1 on disk 1 (data.img too) at 640.
        QTest::newRow("member 0") << false << false << qint64(5) << qint64(69);
        QTest::newRow("member 0 missing: member 1") << true << false << qint64(5) << qint64(645);
        // The 512 twin counts in member-disk sectors from member 0's start of the first array.
        QTest::newRow("512 twin, member 0") << false << true << qint64(64 + 5) << qint64(69);
        QTest::newRow("512 twin, member 0 missing") << true << true << qint64(64 + 5) << qint64(645);
    }

    void nasMirrorReadsAPresentMember()
    {
        QFETCH(bool, member0Missing);
        QFETCH(bool, twin512);
        QFETCH(qint64, lba);
        QFETCH(qint64, expectedSector);
        // Both disks are the same file, so the sector number in the data is what tells the members
        // apart: sector 5 of the array is 64 + 5 = 69 on member 0 and 640 + 5 = 645 on member 1.
        m_disks.nodes[0] = Path(QStringLiteral("data.img"));
        m_disks.nodes[1] = Path(QStringLiteral("data.img"));
        NasSegment *mirror = Segment(1000, 1, member0Missing ? -1 : 0);
        // A missing member has -1 as its disk but keeps its start of 64. The 512 variant still
        // needs that start: it turns 69 into array sector 5 before going to member 1 and reading
        // sector 645.
        mirror->Members[0] = {member0Missing ? -1 : 0, 64, 2000};
        mirror->Members[1] = {1, 640, 2000};
        gApp.QnapSegments = mirror;
        SetModes(Qnap);

        QByteArray buffer(1024, '\0');
        const quint32 result = twin512 ? ReadWriteSectors512(0x80, lba, buffer.data(), 1024)
                                       : ReadWriteSectors(1, 0x80, lba, buffer.data(), 1024);
        QVERIFY(result != 0);
        QVERIFY(m_engines.lastCall.isEmpty()); // read directly, not through the striped reader
        // Two sectors are compared, so a read that begins in the right place but does not run on
        // contiguously fails.
        QCOMPARE(buffer, DataSector(expectedSector) + DataSector(expectedSector + 1));
        QVERIFY(gApp.CurrentSegment == mirror);
        if (!twin512)
            QCOMPARE(gApp.CurrentStripeMissing, member0Missing ? -1 : 0);
    }

    void nasTwin512SubtractsFirstMemberStart()
    {
        NasSegment *a = Segment(100, 5);
        a->Members[0].Start = 2048;
        NasSegment *b = Segment(50, 5);
        a->Next = b;
        gApp.AsustorSegments = a;
        SetModes(Asustor);
        QByteArray buffer(512, '\0');
        // 2168 - 2048 = 120 in the joined space, and 120 - 100 = 20 in the second array.
        // Subtracting a start per array would give something else, since the second array's own
        // start is 0.
        QVERIFY(ReadWriteSectors512(0x80, 2048 + 120, buffer.data(), 512));
        QVERIFY(m_engines.lastSegment == b);
        QCOMPARE(m_engines.lastLba, qint64(20));
        QCOMPARE(ReadWriteSectors512(0x80, 2047, buffer.data(), 512), 0u);
        QCOMPARE(ReadWriteSectors512(0x80, 2048 + 150, buffer.data(), 512), 0u);
    }

    void forensicImageIgnoresDriveNumber()
    {
        // No such file is created. The path is merely handed to the engine, so the dispatcher must
        // not try to open it itself.
        gApp.ImageFilePath = Path(QStringLiteral("evidence.E01"));
        SetModes(Forensic);
        QByteArray buffer(512, '\0');
        // 0xF0 would be disk 112, which has no node, so success shows that the drive number is not
        // looked up in this mode.
        QVERIFY(ReadWriteSectors(1, 0xF0, 77, buffer.data(), 512));
        QCOMPARE(m_engines.lastPath, gApp.ImageFilePath);
        QCOMPARE(m_engines.lastLba, qint64(77));
        // The image-file entry point has to go to the forensic reader as well, even though
        // ImageFileMode is off.
        QVERIFY(ReadImageFileSectors512(78, buffer.data(), 512));
        QCOMPARE(m_engines.lastLba, qint64(78));
    }

    void apfsDecryption_data()
    {
        QTest::addColumn<int>("decrypt");
        QTest::addColumn<int>("fileSysKind");
        QTest::addColumn<int>("encrypted");
        QTest::addColumn<qint64>("lba");
        QTest::addColumn<bool>("decrypted");
        QTest::addColumn<bool>("imageFile");
        // Decryption needs three things together: the caller's flag, file system kind 9 and a
        // volume marked as encrypted. The rows below take away one at a time. The column decrypted
        // says what is expected, not what is set up.
        QTest::newRow("encrypted APFS") << 1 << 9 << 1 << qint64(130) << true << false;
        QTest::newRow("encrypted APFS in an image file") << 1 << 9 << 1 << qint64(130) << true << true;
        QTest::newRow("flag not set") << 0 << 9 << 1 << qint64(130) << false << false;
        QTest::newRow("image file, flag not set") << 0 << 9 << 1 << qint64(130) << false << true;
        QTest::newRow("volume not encrypted") << 1 << 9 << 0 << qint64(130) << false << false;
        QTest::newRow("not APFS") << 1 << 4 << 1 << qint64(130) << false << false;
        // Sector 5000 is past the 4096 sectors of data.img. The row uses the device route, because
        // an image file read past its end succeeds with zeros.
        QTest::newRow("failed read") << 1 << 9 << 1 << qint64(5000) << false << false;
    }

    void apfsDecryption()
    {
        QFETCH(int, decrypt);
        QFETCH(int, fileSysKind);
        QFETCH(int, encrypted);
        QFETCH(qint64, lba);
        QFETCH(bool, decrypted);
        QFETCH(bool, imageFile);
        m_disks.nodes[0] = Path(QStringLiteral("data.img"));
        if (imageFile) {
            gApp.ImageFileMode = 1;
            gApp.ImageFilePath = Path(QStringLiteral("data.img"));
        }
        Drive *drive = SelectVolume(0x80, 100, 1);
        drive->Volume()->FileSysKind = quint8(fileSysKind);
        drive->Volume()->EncryptedApfs = quint8(encrypted);

        QByteArray buffer(1024, '\0');
        const quint32 result = ReadWriteSectorsApfs(1, decrypt, 0x80, lba, buffer.data(), 1024);
        // Counting the calls shows both that a failed read is not decrypted and that a good one is
        // decrypted once, not per sector: two sectors are read here.
        QCOMPARE(m_engines.decryptCalls, decrypted ? 1 : 0);
        if (lba >= 4096) {
            QCOMPARE(result, 0u);
            return;
        }
        QVERIFY(result != 0);
        QByteArray plain = DataSector(lba) + DataSector(lba + 1);
        if (decrypted) {
            // The engine gets the sector relative to the volume, 130 - 100 = 30, while the data
            // itself is read from sector 130 of the disk.
            QCOMPARE(m_engines.decryptSector, lba - 100);
            for (char &c : plain)
                c ^= 0x5A;
        }
        QCOMPARE(buffer, plain);
    }

    // The stand-in engine hands APFS sectors to the reader's installed
    // decryption, and to nothing once it is removed.
    void installedApfsDecryption()
    {
        m_disks.nodes[0] = Path(QStringLiteral("data.img"));
        Drive *drive = SelectVolume(0x80, 100, 1);
        drive->Volume()->FileSysKind = FileSysApfs;
        drive->Volume()->EncryptedApfs = 1;
        // With no engines registered the dispatcher falls back to the default one, which is where
        // a function set by SetApfsDecryption is used.
        SetSectorEngines(nullptr);
        qint64 seen = -1;
        // The function holds a reference to the local variable seen, so it has to be removed
        // before this test returns. Its XOR value differs from that of TagEngines, so the result
        // also shows which of the two did the work.
        SetApfsDecryption([&seen](void *buffer, qint64 bytes, qint64 sector) {
            seen = sector;
            for (qint64 i = 0; i < bytes; ++i)
                static_cast<char *>(buffer)[i] ^= 0x33;
        });
        QByteArray buffer(512, '\0');
        // The outcome is kept in a variable and checked at the end. A failed QVERIFY returns at
        // once, and would here leave the installed function and the missing engines to the tests
        // that follow.
        const bool read = ReadWriteSectorsApfs(1, 1, 0x80, 140, buffer.data(), 512) != 0;
        QByteArray plain = DataSector(140);
        for (char &c : plain)
            c ^= 0x33;
        SetApfsDecryption(nullptr);
        QByteArray after(512, '\0');
        const bool readAfter = ReadWriteSectorsApfs(1, 1, 0x80, 140, after.data(), 512) != 0;
        // init does not register the engines again, so they have to be put back here, before the
        // first check that can return.
        SetSectorEngines(&m_engines);
        QVERIFY(read && readAfter);
        QCOMPARE(seen, qint64(40));
        QCOMPARE(buffer, plain);
        // Without a decryption function the read still succeeds and delivers the sector as it is
        // stored.
        QCOMPARE(after, DataSector(140));
    }

    void failures_data()
    {
        QTest::addColumn<bool>("imageMode");
        QTest::addColumn<QString>("file"); // node of disk 0 or the image file
        QTest::addColumn<int>("drive");
        QTest::addColumn<qint64>("lba");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<quint32>("result");
        QTest::addColumn<int>("validBytes"); // bytes of 'D'/'I' expected before zeros

        // A bare literal becomes a QString in a QtTest row, which is what the file column wants.
        // The numbers carry casts or suffixes so that their types match the columns too.
        QTest::newRow("unknown disk number") << false << "dev.img" << 0x85 << qint64(0) << 512 << 0u << 0;
        QTest::newRow("unknown volume letter") << false << "dev.img" << 7 << qint64(0) << 512 << 0u << 0;
        QTest::newRow("missing device") << false << "absent.img" << 0x80 << qint64(0) << 512 << 0u << 0;
        QTest::newRow("unreadable device") << false << "folder" << 0x80 << qint64(0) << 512 << 0u << 0;
        // A device has to deliver the whole request: sector 2047 exists, 2048 does not, so the
        // read fails and the good sector is not returned either.
        QTest::newRow("device past its end") << false << "dev.img" << 0x80 << qint64(2047) << 1024 << 0u << 0;
        QTest::newRow("device, zero bytes") << false << "dev.img" << 0x80 << qint64(10) << 0 << 1u << 0;
        QTest::newRow("missing image") << true << "absent.img" << 0x80 << qint64(0) << 512 << 0u << 0;
        QTest::newRow("unreadable image") << true << "folder" << 0x80 << qint64(0) << 512 << 0u << 0;
        QTest::newRow("image, across its end") << true << "image.img" << 0x80 << qint64(2047) << 1536 << 1u << 512;
        QTest::newRow("image, wholly past its end") << true << "image.img" << 0x80 << qint64(9000) << 512 << 1u << 0;
        QTest::newRow("image, zero bytes") << true << "image.img" << 0x80 << qint64(10) << 0 << 1u << 0;
        QTest::newRow("negative sector") << false << "dev.img" << 0x80 << qint64(-1) << 512 << 0u << 0;
    }

    void failures()
    {
        QFETCH(bool, imageMode);
        QFETCH(QString, file);
        QFETCH(int, drive);
        QFETCH(qint64, lba);
        QFETCH(int, bytes);
        QFETCH(quint32, result);
        QFETCH(int, validBytes);
        if (imageMode) {
            gApp.ImageFileMode = 1;
            gApp.ImageFilePath = Path(file);
        } else {
            m_disks.nodes[0] = Path(file);
        }
        // At least 16 bytes, so that a zero-byte request also has something to compare; the
        // pattern has to survive it untouched.
        QByteArray buffer(qMax(bytes, 16), '\xAA');
        QCOMPARE(ReadWriteSectors(1, quint8(drive), lba, buffer.data(), quint32(bytes)), result);
        if (bytes == 0) {
            QCOMPARE(buffer, QByteArray(16, '\xAA'));
            return;
        }
        const char valid = imageMode ? 'I' : 'D';
        // One formula covers both outcomes: a failed read expects validBytes of 0, which means a
        // buffer of zeros only.
        QCOMPARE(buffer, QByteArray(validBytes, valid) + QByteArray(bytes - validBytes, '\0'));
    }

    // No write reaches the source, in any mode; only a caller's write handle
    // to something else is written.
    void writesRefused_data()
    {
        QTest::addColumn<int>("modes");
        QTest::addColumn<QString>("handle"); // "none", "read", "write"
        for (int bit : {int(Raid), int(Synology), int(Qnap), int(Asustor), int(Vm), int(Image), int(Forensic),
                        int(BitLocker)}) {
            QTest::newRow(qPrintable(QStringLiteral("mode %1, write handle").arg(bit))) << bit << "write";
            QTest::newRow(qPrintable(QStringLiteral("mode %1, no handle").arg(bit))) << bit << "none";
        }
        QTest::newRow("device, no handle") << 0 << "none";
        QTest::newRow("device, read-only handle") << 0 << "read";
        QTest::newRow("device, write handle to the selected disk") << 0 << "write";
    }

    void writesRefused()
    {
        QFETCH(int, modes);
        QFETCH(QString, handle);
        const QString target = Path(QStringLiteral("target.img"));
        // Written anew for each row, so a write let through in one row cannot hide or cause a
        // failure in the next.
        QVERIFY(WriteFile(target, Filled('T', 1 << 20)));
        const QByteArray before = FileSha(target);

        m_disks.nodes[0] = target;
        // The target is made the selected disk as well as the node of 0x80, so the write handle
        // opened below leads back to the source, the case the guard has to recognise.
        Drive *disk = NewDrive(DriveKindFixedDisk);
        disk->Disk()->DriveNumber = 0x80;
        gApp.SelectedDrive = disk;
        if (modes & (Image | Forensic))
            gApp.ImageFilePath = target;
        // Its zeroed members name disk 0 at start 0, which is the target. A mirror is accessed on
        // the member disk directly, so a write passed down that route would really change the
        // file. One segment can serve all three lists because they only borrow it.
        NasSegment *mirror = Segment(1000, 1);
        gApp.SynologySegments = gApp.QnapSegments = gApp.AsustorSegments = mirror;
        SetModes(modes);

        RawDevice device;
        if (handle != QLatin1String("none"))
            device = RawDevice::Open(target, handle == QLatin1String("write") ? RawDevice::Access::ReadWrite
                                                                              : RawDevice::Access::ReadOnly);
        const RawDevice *h = device.IsOpen() ? &device : nullptr;
        QByteArray data(4096, 'W');
        // The last argument of 1 asks for a write. All three entry points are tried, as each takes
        // its own handle and write flag and has to refuse for itself.
        QCOMPARE(ReadWriteSectors(1, 0x80, 8, data.data(), 4096, h, 1), 0u);
        QCOMPARE(ReadWriteSectors512(0x80, 8, data.data(), 4096, h, 1), 0u);
        QCOMPARE(ReadWriteSectorsApfs(1, 0, 0x80, 8, data.data(), 4096, h, 1), 0u);
        QCOMPARE(data, QByteArray(4096, 'W')); // the caller's data is left alone
        QCOMPARE(FileSha(target), before);
    }

    void writeThroughOwnHandleToAnotherFile()
    {
        const QString target = Path(QStringLiteral("clone.img"));
        QVERIFY(WriteFile(target, Filled('T', 1 << 20)));
        m_disks.nodes[0] = Path(QStringLiteral("dev.img"));
        Drive *disk = NewDrive(DriveKindFixedDisk);
        disk->Disk()->DriveNumber = 0x80; // the source being cloned
        gApp.SelectedDrive = disk;

        const RawDevice out = RawDevice::Open(target, RawDevice::Access::ReadWrite);
        QVERIFY(out.IsOpen());
        QByteArray data(1024, 'W');
        // Drive 0x81 has no node, so the data can only go out through the handle. The selected
        // source is another file, which is why this write is allowed.
        QCOMPARE(ReadWriteSectors(8, 0x81, 2, data.data(), 1024, &out, 1), 1u);
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray written = f.readAll();
        // Sector 2 in units of 8 starts at byte 2 * 8 * 512 = 8192. The slice begins one byte
        // earlier and ends one byte later, so the two T bytes prove that nothing outside the 1024
        // bytes was changed.
        QCOMPARE(written.mid(8 * 512 * 2 - 1, 1026), "T" + QByteArray(1024, 'W') + "T");
    }

    void readFromHandleKeepsPosition()
    {
        const RawDevice device = RawDevice::Open(Path(QStringLiteral("data.img")));
        QByteArray first(512, '\0'), second(700, '\0');
        QVERIFY(ReadFromHandle(first.data(), 512, &device));
        // No position is given: the second read goes on where the first stopped. Its 700 bytes are
        // sector 1 whole and the first 188 bytes of sector 2, so a length need not be a multiple
        // of 512.
        QVERIFY(ReadFromHandle(second.data(), 700, &device));
        QCOMPARE(first, DataSector(0));
        QCOMPARE(second, DataSector(1) + DataSector(2).left(188));
        QCOMPARE(ReadFromHandle(first.data(), 512, nullptr), 0u);
    }
};

// Supplies a main function with a QCoreApplication, so no display is needed. The moc file follows
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSectorAccess)
#include "tst_sector_access.moc"
