// The disk clone between loop devices over the images of
// tests/fixtures/make_clone_disks.sh, and over FUSE files whose chosen
// sectors fail (make_faulty_disk.sh). Oracles: cmp, partx, blkid, fsck.ext4,
// sgdisk, and ddrescue for the unreadable source. Every loop device the test
// attaches is detached again, also when a check fails. Needs root; skips
// otherwise.
#include "CloneLoopDevices.h"
#include "FakePlatform.h"
#include "FileBytes.h"
#include "FaultyDisk.h"
#include "ProgramOutput.h"
#include "TestPaths.h"

#include "core/GlobalApp.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "drive_monitor/tasks/CloneDiskChecks.h"
#include "drive_monitor/tasks/ThreadDriveClone.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

QByteArray FileBytes(const QString &path, qint64 offset = 0, qint64 bytes = -1)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
        return {};
    return bytes < 0 ? file.readAll() : file.read(bytes);
}

QString Run(const QString &program, const QStringList &arguments, int *code = nullptr)
{
    int exit = -1;
    const QString out = RunProgram(program, arguments, &exit);
    if (code)
        *code = exit;
    return out;
}

// The kernel's partitions of a disk: "start size" of each, from sysfs.
QStringList KernelPartitions(const QString &node)
{
    const QString name = QFileInfo(node).fileName();
    const QString dir = QStringLiteral("/sys/block/") + name;
    QStringList out;
    for (const QString &entry : QDir(dir).entryList({name + QStringLiteral("p*")}, QDir::Dirs, QDir::Name)) {
        out << QString::fromLatin1(FileBytes(dir + QLatin1Char('/') + entry + QStringLiteral("/start")).trimmed())
                   + QLatin1Char(' ')
                   + QString::fromLatin1(FileBytes(dir + QLatin1Char('/') + entry + QStringLiteral("/size")).trimmed());
    }
    return out;
}

// partx's table without the disk's name.
QString PartxTable(const QString &node)
{
    return Run(QStringLiteral("partx"), {QStringLiteral("-s"), QStringLiteral("-o"),
                                         QStringLiteral("NR,START,END,SECTORS,TYPE,UUID,NAME"), node});
}

QList<QByteArray> Sha256Of(const QStringList &files)
{
    QList<QByteArray> hashes;
    for (const QString &file : files)
        hashes << FileSha256Hex(file);
    return hashes;
}

// What the thread reported, in order.
struct CloneRecord
{
    QStringList events;
    QVector<qint64> positions, remaining;
    bool finished = false;
    void Connect(ThreadDriveClone &thread, QObject *context)
    {
        QObject::connect(&thread, &ThreadDriveClone::SetProgressValue, context, [this](qint64 p, qint64 r) {
            positions << p;
            remaining << r;
        });
        QObject::connect(&thread, &ThreadDriveClone::CloningFailed, context, [this] { events << "failed"; });
        QObject::connect(&thread, &ThreadDriveClone::CloningAbort, context, [this] { events << "abort"; });
        QObject::connect(&thread, &ThreadDriveClone::OnCloningFinish, context, [this] {
            events << "finish";
            finished = true;
        });
    }
};

} // namespace

class TestDiskClone : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void copy_data();
    void copy();
    void stops_data();
    void stops();
    void refusals_data();
    void refusals();
    void faultyDisks_data();
    void faultyDisks();
    void changedAfterTheCheck_data();
    void changedAfterTheCheck();
    void replacedAfterTheChoice_data();
    void replacedAfterTheChoice();

private:
    // Sets the program's drives, checks them as the page does and runs one
    // clone of the checked disks; `beforeCheck` runs once the drives are
    // made, `afterCheck` between the check and the start.
    void RunClone(const QString &sourceNode, const QString &targetNode, CloneRecord &record,
                  const std::function<void()> &whileRunning = {}, const std::function<void()> &afterCheck = {},
                  const std::function<void()> &beforeCheck = {});
    QString Fixture(const QString &name) const { return m_fixtures.filePath(name); }
    // A fixture image's SHA-256, hashed once: no row writes a fixture (each
    // checks that), and a fresh copy of one holds its bytes.
    QByteArray FixtureSha(const QString &name);
    // A fresh copy of a fixture image in the test's own folder.
    QString CopyOf(const QString &name, QTemporaryDir &dir) const;

    QTemporaryDir m_fixtures;
    QHash<QString, QByteArray> m_fixtureShas;
    fakes::FakeDiskEnumerator m_disks;
    std::unique_ptr<platform::ScopedDisks> m_scopedDisks;
    DriveHolder m_source, m_target;
    std::unique_ptr<ThreadDriveClone> m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stop{false};
};

void TestDiskClone::initTestCase()
{
    if (::geteuid() != 0)
        QSKIP("needs root for loop devices");
    for (const char *tool : {"losetup", "partx", "blkid", "fsck.ext4", "cmp", "sgdisk", "ddrescue", "ddrescuelog"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool))));
    }
    QVERIFY(m_fixtures.isValid());
    int code = -1;
    QString error;
    RunProgram(QStringLiteral("bash"), {FixtureScript(QStringLiteral("make_clone_disks.sh")), m_fixtures.path()},
               &code, &error);
    if (code == 77)
        QSKIP(qPrintable(error.trimmed()));
    QVERIFY2(code == 0, qPrintable(error));
    m_scopedDisks = std::make_unique<platform::ScopedDisks>(&m_disks);
}

void TestDiskClone::cleanup()
{
    m_thread.reset();
    gApp.SelectedDrive = nullptr;
    m_source.reset();
    m_target.reset();
    m_disks.nodes.clear();
    if (m_scopedDisks)
        EnumeratePhysicalDrives(); // no disk is left listed
    m_stop = false;
    m_running = false;
}

QByteArray TestDiskClone::FixtureSha(const QString &name)
{
    if (!m_fixtureShas.contains(name))
        m_fixtureShas.insert(name, FileSha256Hex(Fixture(name)));
    return m_fixtureShas.value(name);
}

QString TestDiskClone::CopyOf(const QString &name, QTemporaryDir &dir) const
{
    const QString path = dir.filePath(name);
    QFile::remove(path);
    return QFile::copy(Fixture(name), path) ? path : QString();
}

void TestDiskClone::RunClone(const QString &sourceNode, const QString &targetNode, CloneRecord &record,
                             const std::function<void()> &whileRunning, const std::function<void()> &afterCheck,
                             const std::function<void()> &beforeCheck)
{
    m_disks.nodes[0] = sourceNode;
    m_disks.nodes[1] = targetNode;
    m_source = NewDiskDrive(1, 1);
    m_target = NewDiskDrive(1, 1);
    m_target->Disk()->DriveNumber = 0x81;
    gApp.SelectedDrive = m_source.get();
    m_thread = std::make_unique<ThreadDriveClone>(m_running, m_stop);
    record.Connect(*m_thread, this);
    if (beforeCheck)
        beforeCheck();
    // The thread asks again on its own handles, also what a refusal of the
    // page's check is about.
    CheckedCloneDisks checked;
    CheckCloneDisks(m_source.get(), m_target.get(), CloneSystemFacts{}, &checked);
    if (afterCheck)
        afterCheck();
    m_thread->SetCloneTarget(m_target.get(), checked);
    QVERIFY(m_thread->StartClone());
    if (whileRunning)
        whileRunning();
    QTRY_VERIFY_WITH_TIMEOUT(record.finished, 600000);
    QVERIFY(m_thread->wait());
    QVERIFY(!m_running);
}

void TestDiskClone::copy_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QVector<qint64>>("positions"); // of the progress signals

    // Four chunks: the first signal follows the fourth transfer.
    QTest::newRow("MBR and ext4 onto a larger disk with an old GPT")
        << "mbr.img" << "old96.img" << QVector<qint64>{3 * 32768};
    QTest::newRow("GPT with an EFI partition, not a whole number of chunks")
        << "gpt.img" << "blank64.img" << QVector<qint64>{3 * 32768};
    QTest::newRow("less than one chunk") << "small.img" << "blank32.img" << QVector<qint64>{};
}

void TestDiskClone::copy()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(QVector<qint64>, positions);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString sourceImage = Fixture(source);
    const QString targetImage = CopyOf(target, dir);
    QVERIFY(!targetImage.isEmpty());
    const QByteArray sourceHash = FixtureSha(source);
    const qint64 sourceBytes = QFileInfo(sourceImage).size();
    const qint64 targetBytes = QFileInfo(targetImage).size();

    LoopDevices loops;
    const QString in = loops.Attach(sourceImage);
    const QString out = loops.Attach(targetImage);
    QVERIFY(!in.isEmpty() && !out.isEmpty());

    CloneRecord record;
    RunClone(in, out, record);
    QCOMPARE(record.events, QStringList{"finish"});
    QVERIFY2(!m_thread->CloneFailed(), qPrintable(m_thread->FailureReason()));
    QCOMPARE(m_thread->CopiedSectors(), sourceBytes / 512);
    QCOMPARE(m_thread->UnreadableSectors(), qint64(0));
    QCOMPARE(m_thread->UnwritableSectors(), qint64(0));
    QCOMPARE(record.positions, positions);

    // The source is unchanged, the copy equal to it.
    QCOMPARE(FileSha256Hex(sourceImage), sourceHash);
    int code = -1;
    Run(QStringLiteral("cmp"), {QStringLiteral("-n"), QString::number(sourceBytes), sourceImage, targetImage}, &code);
    QCOMPARE(code, 0);
    // The old backup GPT at the end of a larger disk is gone.
    if (targetBytes - sourceBytes >= 1024 * 1024)
        QCOMPARE(FileBytes(targetImage, targetBytes - 1024 * 1024), QByteArray(1024 * 1024, '\0'));

    const QString table = PartxTable(in);
    QCOMPARE(PartxTable(out), table);
    if (table.trimmed().isEmpty())
        return; // a disk of bytes has no partitions
    // The kernel shows the copied partitions, whether it read the table
    // itself or was told of them.
    Run(QStringLiteral("partx"), {QStringLiteral("-a"), in});
    QVERIFY(!KernelPartitions(in).isEmpty());
    QCOMPARE(KernelPartitions(out), KernelPartitions(in));
    for (int i = 1; i <= KernelPartitions(in).size(); ++i) {
        const QString sourcePart = in + QStringLiteral("p%1").arg(i);
        const QString targetPart = out + QStringLiteral("p%1").arg(i);
        QCOMPARE(BlkidOf(targetPart), BlkidOf(sourcePart));
        if (BlkidOf(targetPart).contains(QLatin1String("TYPE=ext4"))) {
            Run(QStringLiteral("fsck.ext4"), {QStringLiteral("-fn"), targetPart}, &code);
            QCOMPARE(code, 0);
        }
    }
    if (table.contains(QLatin1String("EFI System"))) {
        const QString verified = Run(QStringLiteral("sgdisk"), {QStringLiteral("-v"), out});
        // A larger disk keeps the backup GPT where the source had it; that
        // is the only problem allowed.
        QVERIFY2(verified.contains(QLatin1String("Identified 1 problems"))
                     && verified.contains(QLatin1String("secondary header's self-pointer")),
                 qPrintable(verified));
    }
}

void TestDiskClone::stops_data()
{
    QTest::addColumn<bool>("beforeRun");
    QTest::newRow("stop while the second chunk is read") << false;
    QTest::newRow("stop asked for before the run") << true;
}

void TestDiskClone::stops()
{
    QFETCH(bool, beforeRun);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The source's read of sector 40000 (second chunk) waits for the test.
    FaultyLoop source(dir.filePath(QStringLiteral("source")), {QStringLiteral("--hold"), QStringLiteral("40000")});
    if (source.code == 77)
        QSKIP(qPrintable(QStringLiteral("no faulty disk here: ") + source.error.trimmed()));
    QVERIFY2(source.code == 0, qPrintable(source.error));
    const QString targetImage = CopyOf(QStringLiteral("old96.img"), dir);
    LoopDevices loops;
    const QString out = loops.Attach(targetImage);
    QVERIFY(!out.isEmpty());
    // The old GPT's partition, as the kernel was told of it.
    Run(QStringLiteral("partx"), {QStringLiteral("-a"), out});
    const QStringList oldPartitions = KernelPartitions(out);
    QCOMPARE(oldPartitions.size(), 1);
    const QByteArray targetBefore = FileBytes(targetImage);

    CloneRecord record;
    if (beforeRun) {
        m_stop = true;
        RunClone(source.node, out, record);
        QCOMPARE(record.events, QStringList{"finish"});
        QCOMPARE(FileBytes(targetImage), targetBefore);
        QCOMPARE(KernelPartitions(out), oldPartitions);
        return;
    }
    const QString held = source.Image() + QStringLiteral(".held");
    RunClone(source.node, out, record, [&] {
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(held), 120000);
        m_stop = true;
        QFile release(source.Image() + QStringLiteral(".release"));
        QVERIFY(release.open(QIODevice::WriteOnly));
    });
    QCOMPARE(record.events, (QStringList{"abort", "finish"}));
    QVERIFY(!m_thread->CloneFailed());
    const qint64 chunk = 16 * 1024 * 1024;
    // The first chunk was copied, nothing of the second was written, the
    // rest is as it was but for the wiped last MiB.
    const qint64 mib = 1024 * 1024;
    const QByteArray after = FileBytes(targetImage);
    QCOMPARE(after.left(int(chunk)), FileBytes(source.Image(), 0, chunk));
    const int middle = int(after.size() - chunk - mib);
    QVERIFY(after.mid(int(chunk), middle) == targetBefore.mid(int(chunk), middle));
    QCOMPARE(after.right(int(mib)), QByteArray(int(mib), '\0'));
    // The destination was rescanned: the kernel shows the copied table's
    // partition instead of the old one.
    QCOMPARE(KernelPartitions(out), QStringList{"2048 129024"});
}

void TestDiskClone::refusals_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // %1: the destination node

    QTest::newRow("mounted ext4 partition")
        << "mounted"
        << "The destination disk %1 is in use: one of its partitions is mounted or held by another program. "
           "Unmount it and try again.";
    QTest::newRow("same node") << "same" << "Source and destination disks are same.";
    QTest::newRow("a partition of the source") << "partition" << "The destination %1 lies on the source disk.";
    QTest::newRow("smaller") << "smaller" << "Destination disk size is smaller than source disk.";
    QTest::newRow("4096 against 512 bytes")
        << "sectors"
        << "The destination's sectors are 4096 bytes and the source's 512 bytes; a copy sector by sector needs "
           "sectors of one size.";
    QTest::newRow("disk of the running system") << "root" << "The destination %1 holds the running system.";
    QTest::newRow("active swap") << "swap" << "The destination %1 holds active swap space.";
}

void TestDiskClone::refusals()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    LoopDevices loops;
    const QString sourceImage = Fixture(QStringLiteral("mbr.img"));
    const QByteArray sourceHash = FixtureSha(QStringLiteral("mbr.img"));
    const QString in = loops.Attach(sourceImage);
    QVERIFY(!in.isEmpty());
    QString targetFixture = kind == QLatin1String("smaller")   ? QStringLiteral("blank32.img")
                            : kind == QLatin1String("mounted") ? QStringLiteral("mbr.img")
                                                               : QStringLiteral("blank64.img");
    QString targetImage = CopyOf(targetFixture, dir);
    QString out;
    if (kind == QLatin1String("same")) {
        out = in;
        targetImage = sourceImage;
        targetFixture = QStringLiteral("mbr.img");
    } else if (kind == QLatin1String("partition")) {
        Run(QStringLiteral("partx"), {QStringLiteral("-a"), in});
        out = in + QStringLiteral("p1");
        targetImage = sourceImage;
        targetFixture = QStringLiteral("mbr.img");
    } else {
        out = loops.Attach(targetImage, kind == QLatin1String("sectors") ? 4096 : 512);
    }
    QVERIFY(!out.isEmpty() && QFileInfo::exists(out));

    FirstPartitionMount mounted;
    if (kind == QLatin1String("mounted") && !mounted.Mount(out, dir.filePath(QStringLiteral("mnt"))))
        QSKIP("ext4 cannot be mounted here");
    // A mount may write to the volume: its copy is hashed as it is now.
    const QByteArray targetHash = kind == QLatin1String("mounted") ? FileSha256Hex(targetImage) : FixtureSha(targetFixture);

    m_disks.nodes[0] = in;
    m_disks.nodes[1] = out;
    DriveHolder source = NewDiskDrive(1, 1);
    DriveHolder target = NewDiskDrive(1, 1);
    target->Disk()->DriveNumber = 0x81;
    CloneSystemFacts facts;
    if (kind == QLatin1String("root"))
        facts.rootDisks << QFileInfo(out).fileName();
    if (kind == QLatin1String("swap"))
        facts.swaps = QStringLiteral("Filename\tType\tSize\tUsed\tPriority\n%1 partition\t65532\t0\t-2\n")
                          .arg(out)
                          .toUtf8();
    const QString expected = reason.contains(QLatin1String("%1")) ? reason.arg(out) : reason;
    QCOMPARE(CheckCloneDisks(source.get(), target.get(), facts), expected);

    // The thread asks again before it writes; it reads the running
    // system's facts itself, so the two rows made up of them end here.
    if (kind != QLatin1String("root") && kind != QLatin1String("swap")) {
        CloneRecord record;
        RunClone(in, out, record);
        QCOMPARE(record.events, (QStringList{"failed", "finish"}));
        QVERIFY(m_thread->CloneFailed());
        QCOMPARE(m_thread->FailureReason(), expected);
    }
    QCOMPARE(FileSha256Hex(targetImage), targetHash);
    QCOMPARE(FileSha256Hex(sourceImage), sourceHash);
}

void TestDiskClone::faultyDisks_data()
{
    QTest::addColumn<bool>("faultySource");
    QTest::addColumn<QStringList>("bad");

    // Sector 100 makes the first chunk unreadable as a whole: no estimate.
    QTest::newRow("unreadable source sectors, the first chunk among them")
        << true << QStringList{"100", "40000", "40001", "131071"};
    // A loop device takes a short write of its file for a whole one, and
    // the FUSE server writes up to a failing sector: only a sector at the
    // start of the loop device's request fails it, so the chunk's first
    // sectors are the unwritable ones.
    QTest::newRow("unwritable destination sectors") << false << QStringList{"65536", "65537", "65540"};
}

void TestDiskClone::faultyDisks()
{
    QFETCH(bool, faultySource);
    QFETCH(QStringList, bad);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FaultyLoop faulty(dir.filePath(QStringLiteral("faulty")), bad);
    if (faulty.code == 77)
        QSKIP(qPrintable(QStringLiteral("no faulty disk here: ") + faulty.error.trimmed()));
    QVERIFY2(faulty.code == 0, qPrintable(faulty.error));
    LoopDevices loops;
    const QString otherImage = faultySource ? CopyOf(QStringLiteral("blank64.img"), dir)
                                            : Fixture(QStringLiteral("mbr.img"));
    const QString other = loops.Attach(otherImage);
    QVERIFY(!other.isEmpty());
    const QString sourceImage = faultySource ? faulty.Image() : otherImage;
    const QString targetImage = faultySource ? otherImage : faulty.Image();
    const QByteArray sourceHash = faultySource ? FileSha256Hex(sourceImage) : FixtureSha(QStringLiteral("mbr.img"));
    const QByteArray targetBefore = FileBytes(targetImage);

    CloneRecord record;
    RunClone(faultySource ? faulty.node : other, faultySource ? other : faulty.node, record);
    QCOMPARE(record.events, QStringList{"finish"});
    QVERIFY2(!m_thread->CloneFailed(), qPrintable(m_thread->FailureReason()));
    QCOMPARE(FileSha256Hex(sourceImage), sourceHash);

    if (faultySource) {
        // What ddrescue makes of the same device, in a fresh file.
        const QString expected = dir.filePath(QStringLiteral("expected.img"));
        const QString map = dir.filePath(QStringLiteral("expected.map"));
        int code = -1;
        Run(QStringLiteral("truncate"),
            {QStringLiteral("-s"), QString::number(QFileInfo(sourceImage).size()), expected});
        Run(QStringLiteral("ddrescue"),
            {QStringLiteral("-d"), QStringLiteral("-b512"), QStringLiteral("-f"), faulty.node, expected, map}, &code);
        QCOMPARE(code, 0);
        const QStringList unreadable =
            Run(QStringLiteral("ddrescuelog"), {QStringLiteral("-l-"), QStringLiteral("-b512"), map})
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(m_thread->UnreadableSectors(), qint64(unreadable.size()));
        QCOMPARE(unreadable, bad);
        Run(QStringLiteral("cmp"), {expected, targetImage}, &code);
        QCOMPARE(code, 0);
        QCOMPARE(m_thread->UnwritableSectors(), qint64(0));
        // No estimate was ever made.
        QVERIFY(!record.remaining.isEmpty());
        QCOMPARE(record.remaining, QVector<qint64>(record.remaining.size(), 0));
        return;
    }

    QCOMPARE(m_thread->UnwritableSectors(), qint64(bad.size()));
    QCOMPARE(m_thread->UnreadableSectors(), qint64(0));
    // Every other sector holds the source's bytes; the unwritable ones keep
    // what the disk held.
    QByteArray expected = FileBytes(sourceImage);
    for (const QString &s : bad) {
        const int at = s.toInt() * 512;
        expected.replace(at, 512, targetBefore.mid(at, 512));
    }
    QVERIFY(FileBytes(targetImage) == expected);
}

void TestDiskClone::changedAfterTheCheck_data()
{
    QTest::addColumn<bool>("listed"); // the drive list was built before, and the change follows the build
    QTest::addColumn<QString>("change");
    // The disk list built again: a number leads to another disk.
    QTest::newRow("the destination's number leads to another disk") << false << "target number";
    QTest::newRow("the source's number leads to another disk") << false << "source number";
    // The same node now names another device.
    QTest::newRow("another disk under the destination's node") << false << "target node";
    QTest::newRow("another disk under the source's node") << false << "source node";
    // The same after the list was built, before the page's check.
    QTest::newRow("listed, then another disk under the destination's node") << true << "target node";
    QTest::newRow("listed, then another disk under the source's node") << true << "source node";
}

// Between the page's check (or the list's build) and the start the disks
// change: the clone writes to none of them.
void TestDiskClone::changedAfterTheCheck()
{
    QFETCH(bool, listed);
    QFETCH(QString, change);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString sourceImage = Fixture(QStringLiteral("gpt.img"));
    const QString targetImage = CopyOf(QStringLiteral("blank64.img"), dir);
    const QString otherImage = CopyOf(QStringLiteral("mbr.img"), dir);
    QVERIFY(!targetImage.isEmpty() && !otherImage.isEmpty());
    const QStringList images{sourceImage, targetImage, otherImage};
    const QList<QByteArray> hashes{FixtureSha(QStringLiteral("gpt.img")), FixtureSha(QStringLiteral("blank64.img")),
                                   FixtureSha(QStringLiteral("mbr.img"))};
    LoopDevices loops;
    const QString in = loops.Attach(sourceImage);
    const QString out = loops.Attach(targetImage);
    const QString other = loops.Attach(otherImage);
    QVERIFY(!in.isEmpty() && !out.isEmpty() && !other.isEmpty());
    // The list names the disks by links, so that a node can come to name
    // another device.
    const QString sourceLink = dir.filePath(QStringLiteral("source-disk"));
    const QString targetLink = dir.filePath(QStringLiteral("target-disk"));
    QVERIFY(QFile::link(in, sourceLink) && QFile::link(out, targetLink));

    const auto changeDisks = [&] {
        const bool source = change.startsWith(QLatin1String("source"));
        if (change.endsWith(QLatin1String("number"))) {
            m_disks.nodes[source ? 0 : 1] = other;
        } else {
            const QString link = source ? sourceLink : targetLink;
            QVERIFY(QFile::remove(link) && QFile::link(other, link));
        }
    };
    // The disk is named as it was, and what its place holds now (the file
    // behind the other loop device).
    const QString chosen = change.startsWith(QLatin1String("source")) ? sourceLink : targetLink;
    const auto named = [&](const QString &reason) {
        return reason.startsWith(QStringLiteral("The disk chosen, %1 (").arg(chosen))
               && reason.contains(QStringLiteral("is no longer there: ")) && reason.contains(otherImage)
               && reason.endsWith(QLatin1String("Nothing was written."));
    };
    CloneRecord record;
    if (listed) {
        m_disks.nodes[0] = sourceLink;
        m_disks.nodes[1] = targetLink;
        EnumeratePhysicalDrives();
        QCOMPARE(int(PhysicalDiskList().size()), 2);
        changeDisks();
        const DriveHolder source = NewDiskDrive(1, 1);
        const DriveHolder target = NewDiskDrive(1, 1);
        target->Disk()->DriveNumber = 0x81;
        const QString refusal = CheckCloneDisks(source.get(), target.get(), CloneSystemFacts{});
        QVERIFY2(named(refusal), qPrintable(refusal));
        // The thread asks again for itself.
        RunClone(sourceLink, targetLink, record);
    } else {
        RunClone(sourceLink, targetLink, record, {}, changeDisks);
    }
    QCOMPARE(record.events, (QStringList{"failed", "finish"}));
    QVERIFY(m_thread->CloneFailed());
    QVERIFY2(named(m_thread->FailureReason()), qPrintable(m_thread->FailureReason()));
    QCOMPARE(Sha256Of(images), hashes);
}

void TestDiskClone::replacedAfterTheChoice_data()
{
    QTest::addColumn<QString>("replaced"); // "source" or "target"
    QTest::addColumn<bool>("rebuilt");     // the list built again, another disk beside the new one
    QTest::newRow("the destination replaced by a disk of its size") << "target" << false;
    QTest::newRow("the destination replaced, another disk beside, the list built again") << "target" << true;
    QTest::newRow("the source replaced by a disk of its size") << "source" << false;
}

// The disks chosen from the list (their devices noted as the build notes
// them); between the choice and the start one is detached and a disk of the
// same size attached in its place. Neither the page's check nor the thread
// writes anything, and both name the disk chosen.
void TestDiskClone::replacedAfterTheChoice()
{
    QFETCH(QString, replaced);
    QFETCH(bool, rebuilt);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString sourceImage = CopyOf(QStringLiteral("gpt.img"), dir);
    const QString targetImage = CopyOf(QStringLiteral("blank64.img"), dir);
    const QString standIn = dir.filePath(QStringLiteral("stand-in.img"));
    const QString beside = dir.filePath(QStringLiteral("beside.img"));
    QVERIFY(!sourceImage.isEmpty() && !targetImage.isEmpty());
    const QString alike = replaced == QLatin1String("source") ? sourceImage : targetImage;
    QVERIFY(QFile::copy(alike, standIn) && QFile::copy(Fixture(QStringLiteral("mbr.img")), beside));
    const QStringList images{sourceImage, targetImage, standIn, beside};
    const QList<QByteArray> hashes = Sha256Of(images);
    LoopDevices loops;
    const QString in = loops.Attach(sourceImage);
    const QString out = loops.Attach(targetImage);
    QVERIFY(!in.isEmpty() && !out.isEmpty());
    const QString chosen = replaced == QLatin1String("source") ? in : out;

    // The list the user chose from: each drive keeps the device its number
    // led to, as the build notes it.
    const auto choose = [this] {
        EnumeratePhysicalDrives();
        QCOMPARE(int(PhysicalDiskList().size()), 2);
        SetDeviceOfDrive(m_source.get(), BuiltDeviceOfDriveNumber(0x80));
        SetDeviceOfDrive(m_target.get(), BuiltDeviceOfDriveNumber(0x81));
        QVERIFY(DeviceOfDrive(m_target.get()).IsKnown());
        QVERIFY(CheckCloneDisks(m_source.get(), m_target.get(), CloneSystemFacts{}).isEmpty());
    };
    CloneRecord record;
    RunClone(in, out, record,
             {},
             [&] {
                 const QString landed = loops.Replace(chosen, standIn);
                 QVERIFY(!landed.isEmpty());
                 if (rebuilt) {
                     const QString next = loops.Attach(beside);
                     QVERIFY(!next.isEmpty());
                     // The new disk comes first: the numbers move.
                     m_disks.nodes[1] = next;
                     m_disks.nodes[2] = landed;
                     EnumeratePhysicalDrives();
                 }
                 // The page asks again at the start: refused, named.
                 const QString refusal = CheckCloneDisks(m_source.get(), m_target.get(), CloneSystemFacts{});
                 QVERIFY2(refusal.startsWith(QStringLiteral("The disk chosen, %1 (").arg(chosen))
                              && refusal.contains(QLatin1String("is no longer there")),
                          qPrintable(refusal));
             },
             choose);
    QCOMPARE(record.events, (QStringList{"failed", "finish"}));
    QVERIFY(m_thread->CloneFailed());
    const QString reason = m_thread->FailureReason();
    QVERIFY2(reason.startsWith(QStringLiteral("The disk chosen, %1 (").arg(chosen))
                 && reason.endsWith(QLatin1String("Nothing was written.")),
             qPrintable(reason));
    QCOMPARE(Sha256Of(images), hashes);
}

QTEST_MAIN(TestDiskClone)
#include "tst_disk_clone.moc"
