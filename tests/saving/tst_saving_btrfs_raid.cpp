// BTRFS volumes over several devices as the kernel writes them
// (tests/fixtures/make_btrfs_raid.sh: single, RAID0, RAID1, RAID1C3,
// RAID10, RAID5 and RAID6 data over 2 to 4 member images): the members are
// found among the drive list by fsid and device id, the quick scan lists
// every file, and the saving run writes each one with the bytes btrfs
// restore extracts; with a member left out, every file of the mirrored and
// parity profiles still (RAID6 also with two left out), and of a RAID0 set
// a sentence, what lies on the members present and no file saved wrong.
// Damaged data chunk items give a sentence and no wrong file; a kept scan
// reads through the set again; the deep scan over a degraded set finds
// every file, and a removed JPEG by its content, with their bytes.
#include "SavingSupport.h"

#include "BtrfsEntries.h"
#include "FixtureRun.h"
#include "HashOracle.h"
#include "core/ByteOrder.h"
#include "fs/ext_btrfs/BTRFS.h"
#include "fs/ext_btrfs/BtrfsDeviceSet.h"
#include "saving/ThreadForSavingScanInfo.h"

#include <QTemporaryDir>

#include <functional>

using namespace savetest;

namespace {

QMap<QString, QByteArray> Sums(const QString &path)
{
    return Sha256SumLines(path);
}

// Every copy of every chunk-tree leaf in the member image at `path`: each
// data chunk item handed to `patch` (item bytes, its logical start), the
// leaf's checksum set again. The number of items patched.
int PatchDataChunks(const QString &path, const std::function<void(quint8 *, quint32, quint64)> &patch)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || !f.seek(65536))
        return 0;
    const QByteArray super = f.read(4096);
    if (super.size() != 4096)
        return 0;
    const quint32 nodeSize = btrfs::Le32(reinterpret_cast<const quint8 *>(super.constData()) + 0x94);
    const QByteArray fsid = super.mid(0x20, 16);
    int patched = 0;
    // Nodes lie at multiples of the node size on the members (chunks start
    // at multiples of 1 MiB there).
    const qint64 block = 4 << 20;
    for (qint64 base = 0; base < f.size(); base += block) {
        if (!f.seek(base))
            return 0;
        QByteArray bytes = f.read(block);
        for (qint64 at = 0; at + nodeSize <= bytes.size(); at += nodeSize) {
            auto *node = reinterpret_cast<quint8 *>(bytes.data()) + at;
            if (bytes.mid(int(at) + 0x20, 16) != fsid || btrfs::Le64(node + 0x58) != 3 || node[0x64] != 0
                || !btrfs::NodeChecksumMatches(node, nodeSize))
                continue;
            const quint32 items = btrfs::Le32(node + 0x60);
            bool changed = false;
            for (quint32 i = 0; i < items && 101 + (i + 1) * 25 <= nodeSize; ++i) {
                const quint8 *item = node + 101 + i * 25;
                const quint32 offset = btrfs::Le32(item + 17), size = btrfs::Le32(item + 21);
                if (item[8] != btrfs::KeyChunkItem || 101ULL + offset + size > nodeSize || size < 0x30
                    || !(btrfs::Le64(node + 101 + offset + 0x18) & btrfs::kProfileData))
                    continue;
                patch(node + 101 + offset, size, btrfs::Le64(item + 9));
                changed = true;
                ++patched;
            }
            if (!changed)
                continue;
            const quint32 crc = btrfs::Crc32c(node + 32, nodeSize - 32);
            std::memset(node, 0, 32);
            for (int k = 0; k < 4; ++k)
                node[k] = quint8(crc >> (8 * k));
            if (!f.seek(base + at) || f.write(reinterpret_cast<const char *>(node), nodeSize) != qint64(nodeSize))
                return 0;
        }
    }
    return patched;
}

} // namespace

class TstSavingBtrfsRaid : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QStringList m_profiles;

    QString Path(const QString &name) const { return m_dir.filePath(name); }

    // The members of `name` but those in `leftOut` (1-based) as volume
    // images of the drive list, the first present one selected (or the
    // last); scanned.
    BTRFS &Scan(const QString &name, const QList<int> &leftOut, bool deep = false, bool selectLast = false)
    {
        FreeGlobalDriveList();
        ClearFoundModel();
        Drive *last = nullptr;
        const QString prefix = QFileInfo(name).isAbsolute() ? name : Path(name);
        for (int i = 1; QFileInfo::exists(QStringLiteral("%1.%2.img").arg(prefix).arg(i)); ++i) {
            if (leftOut.contains(i))
                continue;
            const QString image = QStringLiteral("%1.%2.img").arg(prefix).arg(i);
            Drive *d = NewDrive(DriveKindVolumeImage);
            VolumeRecord *v = d->Volume();
            v->SectorUnits = 1;
            v->SectorCount = QFileInfo(image).size() / 512;
            v->EndSector = v->SectorCount - 1;
            v->DriveNumber = 255;
            v->FileSysKind = FileSysBtrfs;
            v->FsCode = 1;
            d->SetImagePath(image);
            (last ? last->Next : gApp.DriveList) = d;
            last = d;
        }
        gApp.DriveListTail = last;
        gApp.SelectedDrive = selectLast ? last : gApp.DriveList;
        gApp.ImageFilePath = gApp.SelectedDrive->GetImagePath();
        gApp.ImageFileMode = 1;
        BTRFS &r = *EnsureBtrfsReader();
        ScanSelectedDrive(r, r.TreeFeed(), deep);
        return r;
    }

    // The members of `name` copied (sparse) to `copy`.1.img, ...; the copies' paths.
    QStringList CopyMembers(const QString &name, const QString &copy) const
    {
        QStringList out;
        for (int i = 1; QFileInfo::exists(Path(QStringLiteral("%1.%2.img").arg(name).arg(i))); ++i) {
            const QString member = QStringLiteral("%1.%2.img").arg(copy).arg(i);
            if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("--sparse=always"),
                                                         Path(QStringLiteral("%1.%2.img").arg(name).arg(i)), member})
                != 0)
                return {};
            out << member;
        }
        return out;
    }

    // Every file marked and saved; the run, and what it wrote ("/path" -> sha256).
    static RunResult SaveAll(QMap<QString, QByteArray> &saved)
    {
        MarkAll();
        QSavingFilesThread t;
        Receiver answers(t);
        QTemporaryDir dest;
        const RunResult run = RunSave(t, dest.path());
        saved = SavedTree(dest.path(), QString());
        return run;
    }

    // The oracle's files as the run writes them.
    static QMap<QString, QByteArray> Saved(const QMap<QString, QByteArray> &expected)
    {
        QMap<QString, QByteArray> out;
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            out.insert(QLatin1Char('/') + CleanedPath(it.key()), it.value());
        return out;
    }

    // The saved files whose bytes are not the oracle's.
    static QStringList Wrong(const QMap<QString, QByteArray> &saved, const QMap<QString, QByteArray> &expected)
    {
        const QMap<QString, QByteArray> want = Saved(expected);
        QStringList out;
        for (auto it = saved.cbegin(); it != saved.cend(); ++it)
            if (want.value(it.key()) != it.value())
                out << it.key();
        return out;
    }

    // path -> sha256 of every tree file through the content walk.
    static QMap<QString, QByteArray> WalkedFiles(BTRFS &r)
    {
        QMap<QString, QByteArray> out;
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
            if (IsFolderEntry(*e) || !e->name || e->typeState == kTypeLevelCategory
                || e->typeState == kTypeLevelExtension || BtrfsEntryPath(e, true).isEmpty())
                continue;
            QCryptographicHash h(QCryptographicHash::Sha256);
            const ContentFeedResult f = r.FeedBtrfsFileContent(*e, [&h](const quint8 *d, quint32 n) {
                h.addData(reinterpret_cast<const char *>(d), int(n));
                return true;
            });
            out.insert(BtrfsEntryPath(e, true), f.broken ? QByteArray("broken") : h.result().toHex());
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString error;
        if (!RunFixtureScript(QStringLiteral("make_btrfs_raid.sh"), {m_dir.path()}, 300000, &error)) {
            if (error.contains(QLatin1String("missing")))
                QSKIP(qPrintable(error));
            QFAIL(qPrintable(error));
        }
        const QString made = QString::fromUtf8(ReadBytes(Path(QStringLiteral("profiles.txt"))));
        if (made.startsWith(QLatin1String("skipped")))
            QSKIP(qPrintable(made));
        m_profiles = made.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The edition of the kept scans and the signature records.
        gApp.Product = ProductDataRecovery;
        QCOMPARE(m_profiles.size(), 7);
    }

    void cleanupTestCase()
    {
        ClearFoundModel();
        FreeGlobalDriveList();
        DeleteBtrfsReader();
        gApp.ImageFileMode = 0;
    }

    void savesEveryFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<int>>("leftOut");
        QTest::addColumn<QString>("profile");
        QTest::newRow("single data over 2") << "single" << QList<int>{} << "";
        QTest::newRow("RAID0 over 2") << "raid0" << QList<int>{} << "";
        QTest::newRow("RAID1 over 2") << "raid1" << QList<int>{} << "";
        QTest::newRow("RAID1C3 over 3") << "raid1c3" << QList<int>{} << "";
        QTest::newRow("RAID10 over 4") << "raid10" << QList<int>{} << "";
        QTest::newRow("RAID5 over 3") << "raid5" << QList<int>{} << "";
        QTest::newRow("RAID6 over 4") << "raid6" << QList<int>{} << "";
        QTest::newRow("RAID1, the first member missing") << "raid1" << QList<int>{1} << "RAID1";
        QTest::newRow("RAID1C3, two members missing") << "raid1c3" << QList<int>{1, 3} << "RAID1C3";
        QTest::newRow("RAID10, one member missing") << "raid10" << QList<int>{2} << "RAID10";
        QTest::newRow("RAID5, the first member missing") << "raid5" << QList<int>{1} << "RAID5";
        QTest::newRow("RAID5, the last member missing") << "raid5" << QList<int>{3} << "RAID5";
        QTest::newRow("RAID6, one member missing") << "raid6" << QList<int>{2} << "RAID6";
        // As this kernel lays out the data chunks, devices 1 and 4 never
        // hold both data strips of a row (P or Q rebuilds each), 2 and 4
        // do (both rebuilt from P and Q together).
        QTest::newRow("RAID6, members 1 and 4 missing") << "raid6" << QList<int>{1, 4} << "RAID6";
        QTest::newRow("RAID6, members 2 and 4 missing") << "raid6" << QList<int>{2, 4} << "RAID6";
    }

    // Every file saved whole at its path with restore's bytes; a missing
    // member is told in a sentence, and the set still reads degraded.
    void savesEveryFile()
    {
        QFETCH(QString, name);
        QFETCH(QList<int>, leftOut);
        QFETCH(QString, profile);
        const QMap<QString, QByteArray> expected = Sums(Path(name + QStringLiteral(".sums")));
        QVERIFY(expected.size() >= 7);
        BTRFS &r = Scan(name, leftOut);
        QVERIFY(r.Devices());
        const QString notes = r.VolumeNotes().join(QLatin1Char('\n'));
        if (profile.isEmpty()) {
            QVERIFY2(notes.isEmpty(), qPrintable(notes));
        } else {
            QVERIFY2(notes.contains(QStringLiteral("chunk(s) are read from the other members (degraded)")),
                     qPrintable(notes));
            QVERIFY2(!notes.contains(QLatin1String("lose what lies on it")), qPrintable(notes));
        }
        QMap<QString, QByteArray> saved;
        const RunResult run = SaveAll(saved);
        QVERIFY(run.finished);
        QVERIFY2(run.failures.isEmpty(), qPrintable(run.failures.join(QLatin1Char('\n'))));
        QCOMPARE(saved, Saved(expected));
        QCOMPARE(run.saved, static_cast<unsigned long>(expected.size()));
    }

    // RAID0 data (RAID1 metadata) with a member gone: the tree is listed,
    // a sentence tells what is lost, files whose data lie on the member
    // present (inline ones) are saved, the others fail, none is wrong.
    void raid0MemberMissing()
    {
        const QMap<QString, QByteArray> expected = Sums(Path(QStringLiteral("raid0.sums")));
        BTRFS &r = Scan(QStringLiteral("raid0"), {2});
        const QString notes = r.VolumeNotes().join(QLatin1Char('\n'));
        QVERIFY2(notes.contains(QStringLiteral("Device id 2 of the volume is missing"))
                     && notes.contains(QStringLiteral("RAID0 chunk(s)")) && notes.contains(QLatin1String("lose what")),
                 qPrintable(notes));
        QStringList listed;
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
            if (IsBtrfsTreeFile(*e))
                listed << BtrfsEntryPath(e, true);
        listed.sort();
        QCOMPARE(listed, QStringList(expected.keys()));
        QMap<QString, QByteArray> saved;
        const RunResult run = SaveAll(saved);
        QVERIFY(run.finished);
        QVERIFY(!run.failures.isEmpty());
        for (const QString &inlineFile : {QStringLiteral("docs/note.txt"), QStringLiteral("docs/a/inline900.txt")})
            QCOMPARE(saved.value(QLatin1Char('/') + inlineFile), expected.value(inlineFile));
        QCOMPARE(Wrong(saved, expected), QStringList());
        QVERIFY(saved.size() < expected.size());
    }

    void damagedChunks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("allSaved");
        QTest::newRow("RAID1: first stripe past its member") << "raid1" << "past" << "past the end of device id" << true;
        QTest::newRow("RAID1: no stripes") << "raid1" << "none" << "a chunk item has no stripes" << false;
        QTest::newRow("RAID1: 65,535 stripes") << "raid1" << "many" << "more stripes than any volume" << false;
        QTest::newRow("RAID0: a stripe past its member") << "raid0" << "past" << "past the end of device id" << false;
        QTest::newRow("RAID5: stripe length 0") << "raid5" << "length" << "stripe length is 0" << false;
    }

    // The data chunk items damaged in every copy of the chunk tree (their
    // checksums set again): a sentence, the tree still listed, and no file
    // saved with bytes other than restore's; RAID1 reads the other copy.
    void damagedChunks()
    {
        QFETCH(QString, name);
        QFETCH(QString, damage);
        QFETCH(QString, note);
        QFETCH(bool, allSaved);
        const QMap<QString, QByteArray> expected = Sums(Path(name + QStringLiteral(".sums")));
        QTemporaryDir work;
        const QString copy = work.filePath(name);
        int patched = 0;
        const QStringList members = CopyMembers(name, copy);
        QVERIFY(!members.isEmpty());
        for (const QString &member : members) {
            patched += PatchDataChunks(member, [&damage](quint8 *item, quint32, quint64) {
                if (damage == QLatin1String("past"))
                    WriteLittleEndian64(item + 0x30 + 8, 1ULL << 40);
                else if (damage == QLatin1String("none"))
                    WriteLittleEndian16(item + 0x2C, 0);
                else if (damage == QLatin1String("many"))
                    WriteLittleEndian16(item + 0x2C, 0xFFFF);
                else
                    WriteLittleEndian64(item + 0x10, 0);
            });
        }
        QVERIFY(patched >= 2);
        // The members' sizes and times: a write would change them.
        const auto stamps = [&copy] {
            QStringList out;
            for (int i = 1; QFileInfo::exists(QStringLiteral("%1.%2.img").arg(copy).arg(i)); ++i) {
                const QFileInfo member(QStringLiteral("%1.%2.img").arg(copy).arg(i));
                out << QStringLiteral("%1 %2").arg(member.size()).arg(member.lastModified().toMSecsSinceEpoch());
            }
            return out;
        };
        const QStringList before = stamps();
        BTRFS &r = Scan(copy, {});
        const QString notes = r.VolumeNotes().join(QLatin1Char('\n'));
        QVERIFY2(notes.contains(note), qPrintable(notes));
        int listed = 0;
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
            listed += IsBtrfsTreeFile(*e) ? 1 : 0;
        QCOMPARE(listed, expected.size());
        QMap<QString, QByteArray> saved;
        const RunResult run = SaveAll(saved);
        QVERIFY(run.finished);
        QCOMPARE(run.failures.isEmpty(), allSaved);
        QCOMPARE(Wrong(saved, expected), QStringList());
        QCOMPARE(saved.size() == expected.size(), allSaved);
        QVERIFY(saved.contains(QStringLiteral("/docs/note.txt")));
        QCOMPARE(stamps(), before);
    }

    void damagedDataCopy_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("keep"); // the copy left whole: 0 the first member holding it, 1 the last
        QTest::newRow("RAID1: the first member's copy kept") << "raid1" << 0;
        QTest::newRow("RAID1: the last member's copy kept") << "raid1" << 1;
        QTest::newRow("RAID10: the first member's copy kept") << "raid10" << 0;
        QTest::newRow("RAID10: the last member's copy kept") << "raid10" << 1;
        QTest::newRow("RAID5: its one data strip") << "raid5" << -1;
    }

    // A 4 KiB sector of media/big.bin overwritten on the members that hold
    // it (found by its bytes) but one: its checksum in the csum tree sends
    // the read to the whole copy, or (RAID5) to the parity, and every file
    // is saved with restore's bytes.
    void damagedDataCopy()
    {
        QFETCH(QString, name);
        QFETCH(int, keep);
        const QByteArray sector = ReadBytes(Path(QStringLiteral("src/media/big.bin"))).mid(3 * 65536 + 8192, 4096);
        QCOMPARE(sector.size(), 4096);
        QTemporaryDir work;
        const QString copy = work.filePath(name);
        QList<QPair<QString, qint64>> holders;
        for (const QString &member : CopyMembers(name, copy)) {
            const qint64 at = ReadBytes(member).indexOf(sector);
            if (at >= 0)
                holders << qMakePair(member, at);
        }
        QVERIFY(!holders.isEmpty());
        QCOMPARE(holders.size() > 1, keep >= 0);
        if (keep >= 0)
            holders.removeAt(keep == 0 ? 0 : holders.size() - 1);
        for (const auto &h : holders) {
            QFile f(h.first);
            QVERIFY(f.open(QIODevice::ReadWrite) && f.seek(h.second) && f.write(QByteArray(4096, '\x5a')) == 4096);
        }
        Scan(copy, {});
        QMap<QString, QByteArray> saved;
        const RunResult run = SaveAll(saved);
        QVERIFY(run.finished);
        QVERIFY2(run.failures.isEmpty(), qPrintable(run.failures.join(QLatin1Char('\n'))));
        QCOMPARE(saved, Saved(Sums(Path(name + QStringLiteral(".sums")))));
    }

    // A RAID1 member whose superblock is of an older generation (as one
    // that missed the writes since): told and left out, the files read
    // from the current member.
    void outOfDateMember()
    {
        QTemporaryDir work;
        const QString copy = work.filePath(QStringLiteral("raid1"));
        QCOMPARE(CopyMembers(QStringLiteral("raid1"), copy).size(), 2);
        QFile member(copy + QStringLiteral(".2.img"));
        QVERIFY(member.open(QIODevice::ReadWrite) && member.seek(65536 + 0x48));
        QByteArray generation = member.read(8);
        WriteLittleEndian64(generation.data(), ReadLittleEndian64(generation.constData()) - 1);
        QVERIFY(member.seek(65536 + 0x48) && member.write(generation) == 8);
        member.close();
        BTRFS &r = Scan(copy, {});
        const QString notes = r.VolumeNotes().join(QLatin1Char('\n'));
        QVERIFY2(notes.contains(QStringLiteral("Device id 2 of the volume was last written at generation"))
                     && notes.contains(QLatin1String("read from the other members (degraded)")),
                 qPrintable(notes));
        QCOMPARE(r.Devices()->MemberCount(), size_t(1));
        QCOMPARE(WalkedFiles(r), Sums(Path(QStringLiteral("raid1.sums"))));
        // The older member selected: the newer one is named, not mixed in.
        BTRFS &older = Scan(copy, {}, false, true);
        QVERIFY2(older.VolumeNotes().join(QLatin1Char('\n')).contains(QStringLiteral("select device id 1")),
                 qPrintable(older.VolumeNotes().join(QLatin1Char('\n'))));
        QCOMPARE(older.Devices()->MemberCount(), size_t(1));
    }

    // A kept scan of a degraded RAID5 set, loaded again: the members come
    // back with the drive list it keeps, and every file reads as restore's.
    void keptScanReadsTheSet()
    {
        const QMap<QString, QByteArray> expected = Sums(Path(QStringLiteral("raid5.sums")));
        Scan(QStringLiteral("raid5"), {3});
        const QString dat = m_dir.filePath(QStringLiteral("raid5.dat"));
        {
            ThreadForSavingScanInfo thread;
            gApp.ScanInfoStored = 0;
            gApp.QuickScanFlag = 1;
            thread.SetSaveParams(reinterpret_cast<const char16_t *>(dat.utf16()), 1, 1);
            QVERIFY(QTest::qWaitFor([&thread] { return thread.isFinished(); }, 60000));
            QVERIFY(gApp.ScanInfoStored);
            gApp.QuickScanFlag = 0;
        }
        ClearFoundModel();
        FreeGlobalDriveList();
        EnsureBtrfsReader()->ResetScanData();
        {
            ThreadForSavingScanInfo thread;
            QStringList status;
            connect(&thread, &ThreadForSavingScanInfo::ScanFileStatus, [&status](const QString &s) { status << s; });
            thread.SetLoadParams(reinterpret_cast<const char16_t *>(dat.utf16()), 0, QString(), 0, 0);
            QVERIFY(QTest::qWaitFor([&thread] { return thread.isFinished(); }, 60000));
            QCOMPARE(status, QStringList());
        }
        BTRFS &r = *gApp.BtrfsReader;
        QCOMPARE(WalkedFiles(r), expected);
        QVERIFY(r.Devices());
        QCOMPARE(r.Devices()->MemberCount(), size_t(2));
    }

    // The deep scan's search of the free space of a degraded RAID5 set: the
    // removed JPEG is found by its content with its bytes (read through
    // the set, its strip on the missing member rebuilt).
    void removedPhotoByContent()
    {
        gApp.HeaderFilePath = qEnvironmentVariable("SX_HEADER_FILE");
        gApp.LoadFileHeaderRecords();
        if (gApp.ActiveHeaderList.empty())
            QSKIP("no signature records (SX_HEADER_FILE)");
        const QByteArray jpeg = FileSha256Hex(Path(QStringLiteral("removed.jpg")));
        QVERIFY(!jpeg.isEmpty());
        BTRFS &r = Scan(QStringLiteral("raid5"), {1}, true);
        QStringList found;
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
            if (IsFolderEntry(*e) || !(e->entryFlags & kEntryRemnantOrSignature))
                continue;
            QCryptographicHash h(QCryptographicHash::Sha256);
            r.FeedBtrfsFileContent(*e, [&h](const quint8 *d, quint32 n) {
                h.addData(reinterpret_cast<const char *>(d), int(n));
                return true;
            });
            found << QString::fromLatin1(h.result().toHex());
        }
        QVERIFY2(found.contains(QString::fromLatin1(jpeg)), qPrintable(found.join(QLatin1Char(' '))));
    }

    void deepScanDegraded_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<int>>("leftOut");
        QTest::newRow("RAID10 whole") << "raid10" << QList<int>{};
        QTest::newRow("RAID5, a member missing") << "raid5" << QList<int>{2};
    }

    // The deep scan reads the set's logical space chunk by chunk: every
    // file with its bytes.
    void deepScanDegraded()
    {
        QFETCH(QString, name);
        QFETCH(QList<int>, leftOut);
        const QMap<QString, QByteArray> expected = Sums(Path(name + QStringLiteral(".sums")));
        BTRFS &r = Scan(name, leftOut, true);
        QVERIFY(r.DeepLeavesParsed > 0);
        const QMap<QString, QByteArray> walked = WalkedFiles(r);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QVERIFY2(walked.value(it.key()) == it.value(), qPrintable(it.key()));
    }
};

QTEST_MAIN(TstSavingBtrfsRaid)
#include "tst_saving_btrfs_raid.moc"
