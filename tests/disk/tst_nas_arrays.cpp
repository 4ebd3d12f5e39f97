// The MD RAID arrays of NAS disks made by tests/fixtures/make_nas_raid.py
// (sfdisk, sgdisk, mkfs.ext4 -d, mkfs.btrfs --rootdir; superblocks with md's
// checksum): what the finders store against mdadm --examine and mmls; the
// arrays read back through the sector dispatcher in NAS mode against the
// volumes striped over them (sha256, fsck.ext4 -n, btrfs check --readonly)
// with members missing; the block maps against md's left-symmetric rows; the
// mapping on members whose sectors carry their own position; damaged
// superblocks skipped; list_drives --disk against the subvolumes and the
// ext volume of make_nas_lvm.sh's physical volume.
#include "FakePlatform.h"
#include "ProgramOutput.h"
#include "TestPaths.h"
#include "core/GlobalApp.h"
#include "disk/DriveList.h"
#include "disk/GptGuids.h"
#include "disk/NasArrays.h"
#include "disk/NasSegment.h"
#include "disk/SectorAccess.h"
#include "disk/VirtualRaid.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <cstring>

namespace {

// Label is a fixed-size wide array that a long label may fill without a terminator, so the length
// stops at the first NUL or at the end of the array, whichever comes first.
QString LabelText(const RaidLayoutEntry &e)
{
    const int length = int(std::find(std::begin(e.Label), std::end(e.Label), L'\0') - std::begin(e.Label));
    return QString::fromWCharArray(e.Label, length);
}

// The pointers come in list order and stay owned by the list, so they dangle once Reset has run.
// Stopping at 64 turns a list linked into a ring into a wrong count that the size checks report,
// where the loop would otherwise run forever.
std::vector<const NasSegment *> Arrays(quint8 kind)
{
    std::vector<const NasSegment *> list;
    for (const NasSegment *s = *NasSegmentListOf(kind); s && list.size() < 64; s = s->Next)
        list.push_back(s);
    return list;
}

// The caller hangs the result on one of the gApp segment lists, and Reset then frees it from
// there. Zeroing the struct leaves Next null, ArrayIndex and MissingMembers at 0, and each member
// slot with Disk, Start and Length 0 until the test fills it in.
NasSegment *NewSegment(int level, int members, quint32 chunkSectors, quint8 kind)
{
    auto *s = new NasSegment;
    std::memset(static_cast<void *>(s), 0, sizeof *s);
    s->RaidLevel = quint8(level);
    s->MemberCount = quint32(members);
    s->NasKind = kind;
    s->SectorUnits = 1;
    s->ChunkSectors = chunkSectors;
    s->ChunkBytes = qint64(chunkSectors) * 512;
    s->HasParity = level == 5 || level == 6;
    // Number of data chunks after which the placement of data and parity repeats: four members
    // give 3 * 4 = 12 at level 5 and 2 * 4 = 8 at level 6. The second formula also runs for level
    // 1, where it does not fit, so layoutRows sets that case itself.
    s->LayoutCycleChunks = quint32(level == 5 ? (members - 1) * members : (members - 2) * members);
    return s;
}

// Puts the global state the tests touch back to empty: segment lists and parity maps of the three
// kinds (1 Synology, 2 QNAP, 3 Asustor), the current segment with its missing count, and the mode
// flags. CurrentSegment has to go together with the lists, since it could otherwise point at a
// freed segment. PartitionWalk is not covered; the test that uses it clears it.
void Reset()
{
    for (quint8 kind = 1; kind <= 3; ++kind) {
        FreeNasSegmentList(*NasSegmentListOf(kind));
        ClearNasParityLayout(kind);
    }
    gApp.CurrentSegment = nullptr;
    gApp.CurrentStripeMissing = 0;
    gApp.SynologyVolumeMode = gApp.QnapVolumeMode = gApp.AsustorVolumeMode = 0;
    gApp.RaidDiskOrderText.clear();
    ReleaseRaidMembers();
}

// Writes `value` (`width` bytes, little-endian) at byte `offset` of a file.
bool Patch(const QString &path, qint64 offset, quint64 value, int width)
{
    // ReadWrite without Truncate keeps the rest of the file, so a patch changes nothing but its
    // own bytes.
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || !f.seek(offset))
        return false;
    // The value is laid out as eight little-endian bytes and the first `width` of them are
    // written, which are the low ones: 256 with width 4 becomes 00 01 00 00.
    uchar bytes[8];
    qToLittleEndian<quint64>(value, bytes);
    return f.write(reinterpret_cast<const char *>(bytes), width) == width;
}

bool WriteBytes(const QString &path, qint64 offset, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.seek(offset) && f.write(bytes) == bytes.size();
}

// The stamp of sector s of disk d in the stamped member files.
QByteArray Stamp(int disk, qint64 sector)
{
    // The padding makes each stamp 32 bytes, so stamps compare whole. For a one-digit disk the
    // first seven characters, such as "disk 3 ", name the disk alone; mappingOnStampedMembers
    // relies on that to see where one member's run ends.
    return QStringLiteral("disk %1 sector %2.").arg(disk).arg(sector).toLatin1().leftJustified(32, ' ');
}

} // namespace

// The image files and m_sets are built once in initTestCase and shared by the tests, so a test
// that needs a damaged disk patches a copy and leaves the original as it was. Each data row starts
// from empty global state because cleanup runs after the one before it.
class TestNasArrays : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Contents of nas.json, keyed by set name. A set gives its disk file names relative to m_dir,
    // its arrays keyed by position as text, and for the read-back sets the index of the data array
    // and the length, hash and level to expect.
    QJsonObject m_sets;
    // Standard error of make_nas_lvm.sh when it exits with 77. Non-empty makes listDrivesEndToEnd
    // skip with this text; the other tests run regardless.
    QString m_lvmSkip;
    QStringList m_refNames; // the subvolumes of make_nas_lvm.sh's volume_1
    QString m_extMount;
    // Maps disk numbers to image files. The platform layer holds a pointer to it from initTestCase
    // to cleanupTestCase, and a number without a node stands for a disk that is not there.
    fakes::FakeDiskEnumerator m_disks;

    QString Path(const QString &name) const { return m_dir.filePath(name); }

    // The set's disks as disks 0, 1, ... (those in `missing` left out) and
    // the finder of `kind` over each, then the builder's completion.
    void FindArrays(const QString &set, quint8 kind, const QList<int> &missing = {},
                    const QStringList &replaced = {})
    {
        // Nodes left by an earlier test would otherwise still be found as disks.
        m_disks.nodes.clear();
        const QJsonArray disks = m_sets.value(set).toObject().value("disks").toArray();
        for (int k = 0; k < disks.size(); ++k) {
            if (missing.contains(k))
                continue;
            // Disks keep their number when others are left out: with 1 missing, the set's third
            // disk is still disk 2. QStringList::value gives an empty string past the end, so a
            // short `replaced` list leaves the later disks on their own files.
            m_disks.nodes[k] = replaced.value(k).isEmpty() ? Path(disks[k].toString()) : replaced.value(k);
        }
        // A second loop, so that all nodes are in place before the first finder reads a disk.
        for (int k = 0; k < disks.size(); ++k) {
            if (missing.contains(k))
                continue;
            if (kind == 1)
                FindSynologyArrays(quint8(k), 1, 0);
            else if (kind == 2)
                ProbeQnapArray(quint8(k), 1);
            else
                ProbeAsustorArray(quint8(k), 1);
        }
        // Has to come after the last disk: which slots stayed empty, and so how many members are
        // missing, is known only when each present disk has been walked.
        CompleteNasArrays(kind);
    }

    // Reads the set's data array (in NAS mode) over the source's length.
    QByteArray ReadDataArray(const QString &set, quint8 kind, bool *ok)
    {
        // Returns the buffer even when a read fails, with the part not reached still zero, so the
        // caller has to test `ok` before using the bytes. The size is cast to int, which keeps a
        // source volume below 2 GiB.
        const QJsonObject o = m_sets.value(set).toObject();
        const int dataArray = o.value("data_array").toInt();
        const qint64 sectors = o.value("source").toObject().value("sectors").toInt();
        // In NAS mode the dispatcher sees the arrays of a kind laid end to end, so the data array
        // begins at the summed sizes of those before it. With data_array 2 that is the size of
        // array 0 plus that of array 1.
        qint64 first = 0;
        const auto list = Arrays(kind);
        for (int i = 0; i < dataArray && i < int(list.size()); ++i)
            first += list[size_t(i)]->SizeSectors;
        // A reference to the flag of this kind, so the same name switches the mode on for the
        // reads and off again below.
        quint8 &mode = kind == 1 ? gApp.SynologyVolumeMode : kind == 2 ? gApp.QnapVolumeMode : gApp.AsustorVolumeMode;
        mode = 1;
        QByteArray data(int(sectors * 512), '\0');
        *ok = true;
        // 2048 sectors are 1 MiB per request. The last request is cut to what is left, so a source
        // of 5000 sectors is read as 2048, 2048 and 904.
        constexpr qint64 kRequest = 2048;
        for (qint64 at = 0; at < sectors && *ok; at += kRequest) {
            const qint64 n = std::min(kRequest, sectors - at);
            *ok = ReadWriteSectors(1, 0x80, first + at, data.data() + at * 512, quint32(n * 512)) != 0;
        }
        mode = 0;
        return data;
    }

private slots:
    // The order matters: the LVM script runs first because its image is passed to the RAID script,
    // and the fake disks are installed last, after the fixtures are known to be complete.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QStringList args{FixtureScript(QStringLiteral("make_nas_raid.py")), m_dir.path()};
        // The end-to-end sets hold the physical volume make_nas_lvm.sh makes
        // (root, loop devices and the kernel's btrfs).
        const QString lvmDir = Path(QStringLiteral("lvm"));
        QProcess lvm;
        lvm.start(QStringLiteral("bash"), {FixtureScript(QStringLiteral("make_nas_lvm.sh")), lvmDir});
        // -1 waits without limit. QProcess's default of 30 seconds could end the wait while the
        // images are still being made.
        QVERIFY(lvm.waitForFinished(-1));
        // Exit code 77 means the script could not run here. The RAID script is then started
        // without --pv, and the reason is kept for the end-to-end test.
        if (lvm.exitCode() == 77) {
            m_lvmSkip = QString::fromLocal8Bit(lvm.readAllStandardError()).trimmed();
        } else {
            QVERIFY2(lvm.exitCode() == 0, lvm.readAllStandardError().constData());
            args << QStringLiteral("--pv") << lvmDir + QStringLiteral("/syno.img");
            QFile expected(lvmDir + QStringLiteral("/expected.txt"));
            QVERIFY(expected.open(QIODevice::ReadOnly));
            for (const QByteArray &line : expected.readAll().split('\n')) {
                const QStringList w = QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
                // Exactly five words are asked of a "ref" line, the fifth being the name; a name
                // containing a space would split into more words and be left out. For "ext" lines
                // the last one read wins.
                if (w.size() == 5 && w[0] == QLatin1String("ref") && w[1] == QLatin1String("syno"))
                    m_refNames << w[4];
                if (w.size() >= 5 && w[0] == QLatin1String("ext"))
                    m_extMount = w[4];
            }
            // Guards against an expected.txt that was read but not understood: without names the
            // end-to-end test would have nothing to compare against.
            QVERIFY(!m_refNames.isEmpty() && !m_extMount.isEmpty());
        }
        QProcess p;
        p.start(QStringLiteral("python3"), args);
        QVERIFY(p.waitForFinished(-1));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        // The RAID script has finished with these images and no test opens them, so their space is
        // given back early.
        QFile::remove(lvmDir + QStringLiteral("/syno.img"));
        QFile::remove(lvmDir + QStringLiteral("/asus.img"));
        QFile f(Path(QStringLiteral("nas.json")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        m_sets = QJsonDocument::fromJson(f.readAll()).object();
        QVERIFY(m_sets.contains("syno_mbr") && m_sets.contains("qnap") && m_sets.contains("asus"));
        platform::SetDisks(&m_disks);
    }

    void cleanupTestCase()
    {
        Reset();
        // The platform layer must not keep the pointer to m_disks, which is destroyed with this
        // object.
        platform::SetDisks(nullptr);
    }

    // Qt Test calls this after each data row, failed ones included, so segments a test has hung on
    // a gApp list are freed even when a check left it halfway.
    void cleanup() { Reset(); }

    // Every array of every set against mdadm --examine of its member
    // partitions and mmls's starts and lengths.
    void arraysAgainstMdadm_data()
    {
        QTest::addColumn<QString>("set");
        QTest::addColumn<int>("kind");
        QTest::newRow("Synology MBR: four two-member mirrors") << "syno_mbr" << 1;
        QTest::newRow("Synology GPT: two mirrors and RAID 5") << "syno_gpt" << 1;
        QTest::newRow("Synology GPT: RAID 6") << "syno_r6" << 1;
        QTest::newRow("QNAP: RAID 5, superblock 1.0") << "qnap" << 2;
        QTest::newRow("Asustor: mirror at 0x880000") << "asus" << 3;
    }
    // Arrays are matched by position: the n-th in the segment list against key n of the set. The
    // superblock of the first member supplies the fields common to the array, and each member's
    // own superblock its slot, start and length.
    void arraysAgainstMdadm()
    {
        QFETCH(QString, set);
        QFETCH(int, kind);
        FindArrays(set, quint8(kind));
        const QJsonObject arrays = m_sets.value(set).toObject().value("arrays").toObject();
        const auto list = Arrays(quint8(kind));
        QCOMPARE(int(list.size()), arrays.size());
        QStringList keys = arrays.keys();
        // QJsonObject returns keys in text order, which would put "10" before "2"; the finders'
        // order is numeric.
        std::sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
        const QRegularExpression number(QStringLiteral("^(\\d+)"));
        for (int i = 0; i < keys.size(); ++i) {
            const NasSegment &s = *list[size_t(i)];
            const QJsonArray members = arrays.value(keys[i]).toArray();
            const QJsonObject first = members[0].toObject().value("examine").toObject();
            const auto field = [&](const char *name) { return first.value(QLatin1String(name)).toString(); };
            // Takes the digits at the start of a field, so "64K" gives 64. A field that is absent
            // or has no leading digits gives 0, which is then what the segment must hold as well.
            const auto value = [&](const char *name) { return number.match(field(name)).captured(1).toLongLong(); };
            QCOMPARE(int(s.NasKind), kind);
            QCOMPARE(s.ArrayIndex, quint32(i));
            QCOMPARE(QStringLiteral("raid%1").arg(s.RaidLevel), field("Raid Level"));
            QCOMPARE(qint64(s.MemberCount), value("Raid Devices"));
            // mdadm gives chunk and array sizes in KiB, hence the doubling to 512-byte sectors:
            // 64K is 128 sectors.
            QCOMPARE(qint64(s.ChunkSectors), value("Chunk Size") * 2);
            QCOMPARE(s.ChunkBytes, qint64(s.ChunkSectors) * 512);
            QCOMPARE(s.SizeSectors, value("Array Size") * 2);
            QCOMPARE(s.MissingMembers, 0);
            const int n = int(s.MemberCount);
            // Data chunks per layout cycle: 6 for RAID 5 on three members, 8 for RAID 6 on four, 1
            // for a two-member mirror.
            QCOMPARE(s.LayoutCycleChunks, quint32(s.RaidLevel == 5 ? (n - 1) * n : s.RaidLevel == 6 ? (n - 2) * n : n - 1));
            if (s.RaidLevel != 1)
                QCOMPARE(field("Layout"), QStringLiteral("left-symmetric"));
            const size_t entries = NasParityLayoutOf(quint8(kind))->value(s.ArrayIndex).size();
            // A parity map has one entry per member for each of n rows, 9 for three members; a
            // mirror's map has n - 1 entries.
            QCOMPARE(entries, size_t(s.RaidLevel == 1 ? n - 1 : n * n));
            QCOMPARE(members.size(), n);
            for (int disk = 0; disk < members.size(); ++disk) {
                const QJsonObject m = members[disk].toObject();
                const QJsonObject examine = m.value("examine").toObject();
                // A superblock whose checksum mdadm rejects would make the comparison worthless,
                // so the fixture itself is checked here.
                QVERIFY2(examine.value("Checksum").toString().endsWith(QLatin1String("- correct")),
                         qPrintable(examine.value("Checksum").toString()));
                // The role is the last word of the field, as in "Active device 2", and it picks
                // the slot. A disk's place in the set need not equal its role, so the slot is
                // looked up by role and then checked to hold this disk.
                const int role = number.match(examine.value("Device Role").toString().section(' ', -1)).captured(1).toInt();
                const qint64 offset = number.match(examine.value("Data Offset").toString()).captured(1).toLongLong();
                const NasMember &slot = s.Members[role];
                QCOMPARE(slot.Disk, disk);
                QCOMPARE(slot.Start, qint64(m.value("start").toDouble()) + offset);
                QCOMPARE(slot.Length, qint64(m.value("sectors").toDouble()) - (kind == 2 ? 1 : 0));
            }
        }
    }

    // The data array read back through the dispatcher equals the volume
    // striped over it, with members gone; the file-system checkers pass on
    // the bytes read.
    void stripedReadsEqualSource_data()
    {
        QTest::addColumn<QString>("set");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<int>>("missing");
        QTest::addColumn<bool>("check");
        const struct
        {
            const char *set;
            int kind;
            int members;
            bool pairs;
        } sets[] = {{"syno_mbr", 1, 2, false}, {"syno_gpt", 1, 3, false}, {"syno_r6", 1, 4, true},
                    {"qnap", 2, 3, false}, {"asus", 3, 2, false}};
        // Each set gets a row with all disks and one per missing disk; the RAID 6 set also gets
        // its six pairs, 11 rows in all. The slow file-system check is limited to four rows:
        // member 1 missing in the three sets with more than two members, and members 0 and 2
        // missing of RAID 6.
        for (const auto &s : sets) {
            QTest::addRow("%s all present", s.set) << s.set << s.kind << QList<int>{} << false;
            for (int a = 0; a < s.members; ++a) {
                QTest::addRow("%s member %d missing", s.set, a)
                    << s.set << s.kind << QList<int>{a} << (a == 1 && s.members > 2);
                for (int b = a + 1; s.pairs && b < s.members; ++b)
                    QTest::addRow("%s members %d, %d missing", s.set, a, b)
                        << s.set << s.kind << QList<int>{a, b} << (a == 0 && b == 2);
            }
        }
    }
    void stripedReadsEqualSource()
    {
        QFETCH(QString, set);
        QFETCH(int, kind);
        QFETCH(QList<int>, missing);
        QFETCH(bool, check);
        FindArrays(set, quint8(kind), missing);
        const QJsonObject o = m_sets.value(set).toObject();
        const auto list = Arrays(quint8(kind));
        QVERIFY(size_t(o.value("data_array").toInt()) < list.size());
        const NasSegment *data = list[size_t(o.value("data_array").toInt())];
        // Missing members are counted downwards: one gone is -1, two gone are -2.
        QCOMPARE(data->MissingMembers, -int(missing.size()));
        if (missing.size() == 2)
            QCOMPARE(gApp.CurrentStripeMissing, -2);
        bool ok = false;
        const QByteArray bytes = ReadDataArray(set, quint8(kind), &ok);
        QVERIFY(ok);
        QCOMPARE(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()),
                 o.value("source").toObject().value("sha256").toString());
        if (!check)
            return;
        const QString back = Path(QStringLiteral("read_back.img"));
        QFile f(back);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(bytes), qint64(bytes.size()));
        // Closing flushes QFile's buffer; the checker is another process and would otherwise see a
        // file without its tail.
        f.close();
        int code = -1;
        QString err;
        // The level 6 set carries a btrfs volume and the others ext4, so the level selects the
        // checker. Both run in their read-only mode.
        const QString out = o.value("level").toInt() == 6
            ? RunProgram(QStringLiteral("btrfs"), {QStringLiteral("check"), QStringLiteral("--readonly"), back}, &code, &err)
            : RunProgram(QStringLiteral("fsck.ext4"), {QStringLiteral("-n"), QStringLiteral("-f"), back}, &code, &err);
        QVERIFY2(code == 0, qPrintable(out + err));
        QFile::remove(back);
    }

    // The maps by member position, row by row, for members on disks 10, 11 ...
    void layoutRows_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("members");
        QTest::addColumn<QString>("rows");
        // One group per row of chunks, one column per member; numbers are data chunks counted from
        // 1, and P and RS are parity. With three members, row 0 has chunks 1 and 2 on members 0
        // and 1 and P on member 2. In row 1 P moves to member 1, chunk 3 follows it on member 2,
        // and chunk 4 wraps round to member 0.
        QTest::newRow("level 5, 3 members: 9 entries") << 5 << 3 << "1, 2, P / 4, P, 3 / P, 5, 6";
        QTest::newRow("level 5, 4 members") << 5 << 4 << "1, 2, 3, P / 5, 6, P, 4 / 9, P, 7, 8 / P, 10, 11, 12";
        QTest::newRow("level 6, 4 members: 16 entries")
            << 6 << 4 << "RS, 1, 2, P / 3, 4, P, RS / 6, P, RS, 5 / P, RS, 7, 8";
        QTest::newRow("level 1, 3 members: on member 0") << 1 << 3 << "1 / 2";
    }
    // Rebuilds the table as text from the entries' MemberDisk and Label. Entries may come in any
    // order within a row, since each is placed by its disk; a member without an entry leaves an
    // empty column that fails the comparison.
    void layoutRows()
    {
        QFETCH(int, level);
        QFETCH(int, members);
        QFETCH(QString, rows);
        NasSegment *s = NewSegment(level, members, 128, 3);
        // The map is stored under ArrayIndex, so a position other than 0 shows that the builder
        // uses it and not a fixed key.
        s->ArrayIndex = 7;
        if (level == 1)
            s->LayoutCycleChunks = quint32(members - 1);
        // Disk numbers starting at 10 differ from the slot numbers, so a map that stored the slot
        // in place of the disk would be noticed.
        for (int i = 0; i < members; ++i)
            s->Members[i] = {10 + i, 2048, 1 << 20};
        gApp.AsustorSegments = s;
        gApp.RaidDiskOrderText = QStringLiteral("0, 1, 2");
        // The first argument selects the layout: 0 for level 5, 100 for level 6, 1 for a mirror.
        // Building also empties RaidDiskOrderText, which was filled above to show it, and must
        // leave the other kinds' tables alone.
        QVERIFY(BuildNasParityLayout(level == 5 ? 0 : level == 6 ? 100 : 1, *s));
        QVERIFY(gApp.RaidDiskOrderText.isEmpty());
        QVERIFY(gApp.SynologyParityLayout.isEmpty() && gApp.QnapParityLayout.isEmpty());
        const std::vector<RaidLayoutEntry> entries = gApp.AsustorParityLayout.value(7);
        const int width = level == 1 ? 1 : members;
        QStringList text;
        for (size_t r = 0; r * size_t(width) < entries.size(); ++r) {
            QStringList row;
            for (int c = 0; c < width; ++c)
                row << QString();
            for (int c = 0; c < width; ++c) {
                const RaidLayoutEntry &e = entries[r * size_t(width) + size_t(c)];
                // Row counts up for level 6 alone; in level 5 and mirror maps it stays 0, and the
                // row follows from the position of the entry.
                QCOMPARE(e.Row, level == 6 ? int(r) : 0);
                row[level == 1 ? 0 : e.MemberDisk - 10] = LabelText(e);
                if (level == 1)
                    QCOMPARE(e.MemberDisk, 10);
            }
            text << row.join(QLatin1String(", "));
        }
        QCOMPARE(text.join(QLatin1String(" / ")), rows);
    }

    // A RAID 6 array missing two members leaves the dispatcher's count at -2.
    void raid6TwoMissingSetsTheCount()
    {
        // Slots 1 and 2 keep the zeros from NewSegment, as if no finder had filled them.
        // Completion marks them with Disk -1 and gives them the Start of the members present,
        // 2048.
        NasSegment *s = NewSegment(6, 4, 128, 1);
        s->Members[0] = {0, 2048, 100000};
        s->Members[3] = {3, 2048, 100000};
        gApp.SynologySegments = s;
        CompleteNasArrays(1);
        QCOMPARE(s->MissingMembers, -2);
        QCOMPARE(s->Members[1].Disk, -1);
        QCOMPARE(s->Members[2].Start, qint64(2048));
        QCOMPARE(gApp.CurrentStripeMissing, -2);
        // The two missing slots stay apart in the map.
        QStringList members;
        // In the map the missing members get different numbers, -1 and -2, although slot 1 of the
        // segment holds plain -1. With one shared number the two could not be told apart when both
        // have to be rebuilt.
        for (const RaidLayoutEntry &e : gApp.SynologyParityLayout.value(0))
            if (e.Row == 0)
                members << QString::number(e.MemberDisk);
        QCOMPARE(members.join(QLatin1Char(',')), QStringLiteral("0,-1,-2,3"));
    }

    // Members whose sectors carry their own disk and sector: sector 1,500 of
    // a level-5 array of four members with 128-sector chunks is chunk 12, on
    // member 3 at its Start + 384; a read 92 sectors into a chunk, 300 long,
    // takes 36, 128, 128 and 8 sectors of four chunks.
    void mappingOnStampedMembers()
    {
        constexpr int n = 4;
        constexpr qint64 sectors = 4096;
        for (int d = 0; d < n; ++d) {
            const QString path = Path(QStringLiteral("stamped%1.img").arg(d));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QByteArray all;
            for (qint64 s = 0; s < sectors; ++s)
                all += Stamp(d, s).leftJustified(512, '\0');
            QCOMPARE(f.write(all), qint64(all.size()));
            m_disks.nodes[d] = path;
        }
        NasSegment *s = NewSegment(5, n, 128, 1);
        // Each member starts elsewhere, so using one member's Start for another yields a stamp
        // that does not match.
        const qint64 start[n] = {64, 72, 80, 88};
        for (int d = 0; d < n; ++d)
            s->Members[d] = {d, start[d], sectors - start[d]};
        // The shortest member has 4096 - 88 = 4008 sectors, which is 31 whole chunks or 3968
        // sectors, the same as 4096 - 128. Three data members' worth makes 11904.
        s->SizeSectors = (sectors - 128) * (n - 1);
        gApp.SynologySegments = s;
        QVERIFY(BuildNasParityLayout(0, *s));

        QByteArray unit(int(s->ChunkBytes), '\0');
        // The read returns the whole chunk around the sector, not data from sector 1500 on. The
        // buffer therefore begins with sector 88 + 384 = 472 of disk 3 and ends with sector 599.
        QVERIFY(NasReadStripe(1500, reinterpret_cast<quint8 *>(unit.data()), s));
        QCOMPARE(unit.left(32), Stamp(3, start[3] + 384));
        QCOMPARE(unit.mid(127 * 512, 32), Stamp(3, start[3] + 384 + 127));

        // md's left-symmetric order, worked out on its own.
        const auto where = [&](qint64 sector) {
            // For sector 384: b = 3, row = 1, k = 0, so parity is on member 2 and the data on
            // member 3, at 88 + 128 = sector 216 of that disk. Being computed apart from the map,
            // it can catch a mistake in the map as well as in the read.
            const qint64 b = sector / 128, row = b / (n - 1), k = b % (n - 1);
            const int parity = n - 1 - int(row % n);
            const int disk = (parity + 1 + int(k)) % n;
            return Stamp(disk, start[disk] + row * 128 + sector % 128);
        };
        QByteArray range(300 * 512, '\x55');
        QVERIFY(NasVolumeRead(92, range.data(), range.size(), s));
        QList<int> runs;
        QByteArray last;
        for (int i = 0; i < 300; ++i) {
            const QByteArray got = range.mid(i * 512, 32);
            QCOMPARE(got, where(92 + i));
            // Neighbouring chunks lie on different members, so a change of disk marks a chunk
            // boundary and the run lengths show how the request was split.
            if (i == 0 || got.left(7) != last.left(7))
                runs << 1;
            else
                ++runs.last();
            last = got;
        }
        QCOMPARE(runs, (QList<int>{36, 128, 128, 8}));

        // Through the dispatcher in Synology mode: the same bytes.
        gApp.SynologyVolumeMode = 1;
        QByteArray viaDispatcher(300 * 512, '\0');
        // This array is the first of its kind, so dispatcher sector 92 is also sector 92 of the
        // array. The mode flag is left set; cleanup clears it.
        QVERIFY(ReadWriteSectors(1, 0x80, 92, viaDispatcher.data(), quint32(viaDispatcher.size())));
        QCOMPARE(viaDispatcher, range);
    }

    // Reads that must fail, leaving the buffer zero.
    void failedReads_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("no array") << "none";
        QTest::newRow("map only in another kind's table") << "other table";
        QTest::newRow("kind of no box") << "kind";
        QTest::newRow("member disk gone, none marked missing") << "disk gone";
        QTest::newRow("chunk size 0") << "chunk";
        QTest::newRow("level 0 array") << "level";
        QTest::newRow("three members missing of RAID 6") << "three missing";
    }
    // Apart from the case of three missing members, a complete array is built first and then
    // spoiled in one respect, so the failure can be put down to that one change.
    void failedReads()
    {
        QFETCH(QString, damage);
        const QString path = Path(QStringLiteral("plain.img"));
        {
            // The inner block closes the file before it is read. One zero-filled file of 1 MiB
            // serves as all four disks, and 2048 sectors per member cover it exactly.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QVERIFY(f.resize(1 << 20));
        }
        const int level = damage == QLatin1String("three missing") ? 6 : 5;
        NasSegment *s = NewSegment(level, 4, 128, 1);
        for (int d = 0; d < 4; ++d) {
            m_disks.nodes[d] = path;
            s->Members[d] = {d, 0, 2048};
        }
        gApp.SynologySegments = s;
        // Done before the map is built, because the map takes its disk numbers from the member
        // slots.
        if (damage == QLatin1String("three missing")) {
            for (int d = 0; d < 3; ++d)
                s->Members[d].Disk = -1;
            s->MissingMembers = -3;
        }
        BuildNasParityLayout(level == 6 ? 100 : 0, *s);
        if (damage == QLatin1String("other table")) {
            // take() removes the map from the Synology table, so it exists solely under QNAP while
            // the segment is still of kind 1. The read must not fall back on it.
            gApp.QnapParityLayout.insert(0, gApp.SynologyParityLayout.take(0));
        } else if (damage == QLatin1String("kind")) {
            s->NasKind = 7;
        } else if (damage == QLatin1String("disk gone")) {
            // The slot still names disk 0 and MissingMembers stays 0, so nothing tells the read to
            // rebuild this member from parity.
            m_disks.nodes.remove(0);
        } else if (damage == QLatin1String("chunk")) {
            s->ChunkSectors = 0;
            s->ChunkBytes = 0;
        } else if (damage == QLatin1String("level")) {
            s->RaidLevel = 0;
        }
        // The non-zero fill shows that the failing read itself cleared the buffer. Without a
        // segment just the result is checked.
        QByteArray buffer(64 * 1024, '\x77');
        QVERIFY(!NasVolumeRead(0, buffer.data(), buffer.size(), damage == QLatin1String("none") ? nullptr : s));
        if (damage != QLatin1String("none"))
            QCOMPARE(buffer.count('\0'), buffer.size());
    }

    // A damaged superblock skips its partition, which takes no position:
    // the arrays after it move up. One disk of the GPT Synology set
    // (mirror, mirror, RAID 5).
    void damagedSuperblocksAreSkipped_data()
    {
        // `partition` is the array's position on the disk and `offset` a byte offset within its
        // superblock. The last row writes a value that does no damage and must leave all three
        // arrays, which shows that copying and patching do not disturb the walk.
        QTest::addColumn<int>("partition");
        QTest::addColumn<int>("offset");
        QTest::addColumn<quint64>("value");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("levels");
        QTest::newRow("wrong magic") << 0 << 0 << quint64(0xA92B4EFD) << 4 << "1, 5";
        QTest::newRow("device number 256") << 1 << 160 << quint64(256) << 4 << "1, 5";
        QTest::newRow("member count 0") << 0 << 92 << quint64(0) << 4 << "1, 5";
        QTest::newRow("member count 255") << 2 << 92 << quint64(255) << 4 << "1, 1";
        QTest::newRow("chunk size 0 at level 5") << 2 << 88 << quint64(0) << 4 << "1, 1";
        QTest::newRow("data offset past the partition") << 2 << 128 << quint64(1) << 8 << "1, 1";
        QTest::newRow("nothing damaged") << 0 << 4 << quint64(1) << 4 << "1, 1, 5";
    }
    void damagedSuperblocksAreSkipped()
    {
        QFETCH(int, partition);
        QFETCH(int, offset);
        QFETCH(quint64, value);
        QFETCH(int, width);
        QFETCH(QString, levels);
        const QJsonObject set = m_sets.value("syno_gpt").toObject();
        const QString copy = Path(QStringLiteral("damaged.img"));
        // QFile::copy refuses to overwrite, so a copy left by a row that failed has to go first.
        QFile::remove(copy);
        QVERIFY(QFile::copy(Path(set.value("disks").toArray()[0].toString()), copy));
        const QJsonObject member = set.value("arrays").toObject().value(QString::number(partition)).toArray()[0].toObject();
        const qint64 start = qint64(member.value("start").toDouble());
        // "past the partition": the partition's length as data offset.
        if (offset == 128)
            value = quint64(member.value("sectors").toDouble());
        // The superblock sits 8 sectors, or 4096 bytes, into the partition.
        QVERIFY(Patch(copy, (start + 8) * 512 + offset, value, width));
        FindArrays(QStringLiteral("syno_gpt"), 1, {1, 2}, {copy});
        QStringList got;
        quint32 index = 0;
        for (const NasSegment *s : Arrays(1)) {
            got << QString::number(s->RaidLevel);
            // Positions have to stay without gaps: with the first mirror skipped, the second
            // becomes array 0 and the RAID 5 array 1.
            QCOMPARE(s->ArrayIndex, index++);
        }
        QCOMPARE(got.join(QLatin1String(", ")), levels);
        QFile::remove(copy);
    }

    // A disk whose MBR begins with its extended slot: the drive list hands
    // the walk the extended start, from which the logical partitions count.
    void synologyWalkFromTheExtendedStart_data()
    {
        QTest::addColumn<bool>("fromExtendedStart");
        QTest::newRow("from the extended start") << true;
        QTest::newRow("from the MBR") << false;
    }
    void synologyWalkFromTheExtendedStart()
    {
        QFETCH(bool, fromExtendedStart);
        const QJsonObject set = m_sets.value("syno_ext").toObject();
        m_disks.nodes.clear();
        m_disks.nodes[0] = Path(set.value("disks").toArray()[0].toString());
        const quint32 extended = quint32(set.value("extended_start").toInt());
        // A start of 0 makes the walk begin at the MBR and find the extended partition there. Both
        // ways must record the same ExtendedStart and give the same arrays.
        FindSynologyArrays(0, 1, fromExtendedStart ? extended : 0);
        QCOMPARE(gApp.PartitionWalk.ExtendedStart, extended);
        CompleteNasArrays(1);
        const QJsonObject arrays = set.value("arrays").toObject();
        const auto list = Arrays(1);
        QCOMPARE(int(list.size()), arrays.size());
        for (int i = 0; i < arrays.size(); ++i) {
            const QJsonObject m = arrays.value(QString::number(i)).toArray()[0].toObject();
            QCOMPARE(list[size_t(i)]->ArrayIndex, quint32(i));
            // 1024 is the data offset of these members. The set is walked with one disk, so slot 1
            // of each mirror has to come out as missing.
            QCOMPARE(list[size_t(i)]->Members[0].Start, qint64(m.value("start").toDouble()) + 1024);
            QCOMPARE(list[size_t(i)]->Members[0].Length, qint64(m.value("sectors").toDouble()));
            QCOMPARE(list[size_t(i)]->MissingMembers, -1);
            QCOMPARE(list[size_t(i)]->Members[1].Disk, -1);
        }
        // Reset does not touch the walk state, so it is cleared here to keep the extended start
        // from reaching later tests.
        gApp.PartitionWalk = PartitionWalkState{};
    }

    // QNAP: every member disk gives the array its fields again, so those of
    // the last disk walked stay.
    void qnapFieldsFromTheLastDisk_data()
    {
        QTest::addColumn<int>("patchedDisk");
        QTest::addColumn<int>("chunkSectors");
        QTest::newRow("last disk has 256-sector chunks") << 2 << 256;
        QTest::newRow("first disk has them") << 0 << 128;
    }
    // A changed chunk size on disk 2 is written last and stays at 256. On disk 0 it is overwritten
    // by disks 1 and 2, and the result is their 128. That the disks disagree does not split the
    // array: it stays one, with no member missing.
    void qnapFieldsFromTheLastDisk()
    {
        QFETCH(int, patchedDisk);
        QFETCH(int, chunkSectors);
        const QJsonObject set = m_sets.value("qnap").toObject();
        const QString copy = Path(QStringLiteral("qnap_patched.img"));
        QFile::remove(copy);
        QVERIFY(QFile::copy(Path(set.value("disks").toArray()[patchedDisk].toString()), copy));
        const QJsonObject member = set.value("arrays").toObject().value("2").toArray()[patchedDisk].toObject();
        // Last sector of the partition. The superblock starts 16 sectors before the partition's
        // end, at last - 15, and byte 88 in it is the chunk size.
        const qint64 last = qint64(member.value("start").toDouble() + member.value("sectors").toDouble()) - 1;
        QVERIFY(Patch(copy, (last - 15) * 512 + 88, 256, 4));
        // Empty strings leave a disk on its own file, so just the patched one is swapped.
        QStringList replaced{QString(), QString(), QString()};
        replaced[patchedDisk] = copy;
        FindArrays(QStringLiteral("qnap"), 2, {}, replaced);
        const auto list = Arrays(2);
        QCOMPARE(int(list.size()), 1);
        QCOMPARE(list[0]->ChunkSectors, quint32(chunkSectors));
        QCOMPARE(list[0]->ChunkBytes, qint64(chunkSectors) * 512);
        QCOMPARE(list[0]->MissingMembers, 0);
        QFile::remove(copy);
    }

    // QNAP's and Asustor's layouts on disks of 4096-byte sectors: the GPT
    // counts those sectors, md its 512-byte ones; the superblocks lie at
    // the same bytes as on a 512-byte disk, and the members' starts and
    // lengths come out in 512-byte sectors.
    void vendorDisksOnLargeSectors_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("QNAP: third partition, superblock 1.0 at its end") << 2;
        QTest::newRow("Asustor: fourth partition at 512-byte sector 0x880000") << 3;
    }
    void vendorDisksOnLargeSectors()
    {
        QFETCH(int, kind);
        constexpr qint64 kSector = 4096;
        // Given in 4096-byte sectors, as the GPT counts them: 0x880000 sectors of 512 bytes are
        // 0x110000 of these.
        const qint64 first = kind == 2 ? 2048 : 0x880000 / 8;
        const qint64 last = first + (kind == 2 ? 4095 : 32767); // 16 MiB; 128 MiB past Asustor's data offset
        const qint64 dataOffset = kind == 2 ? 0 : 0x20800;
        const QString path = Path(QStringLiteral("large%1.img").arg(kind));
        QFile::remove(path);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // For the Asustor case the file is over 4 GiB long, but few bytes of it are written;
            // where the file system supports sparse files it takes little space.
            QVERIFY(f.resize((last + 64) * kSector));
        }
        QByteArray mbr(512, '\0');
        // The type byte of an MBR slot, at 446 + slot * 16 + 4. 0xEE marks a disk as GPT; it goes
        // in the first slot for QNAP and the fourth for Asustor.
        mbr[446 + (kind == 2 ? 0 : 3) * 16 + 4] = char(0xEE);
        mbr[510] = char(0x55);
        mbr[511] = char(0xAA);
        QByteArray entry(128, '\0');
        const Guid type = kind == 2 ? kBasicDataGuid : kLinuxRaidGuid;
        entry.replace(0, 16, QByteArray(reinterpret_cast<const char *>(type.data()), 16));
        QByteArray sb(512, '\0');
        qToLittleEndian<quint32>(0xA92B4EFC, sb.data());
        qToLittleEndian<quint32>(1, sb.data() + 4);
        qToLittleEndian<quint32>(1, sb.data() + 72);            // mirror
        qToLittleEndian<quint64>(8192, sb.data() + 80);         // member sectors
        qToLittleEndian<quint32>(2, sb.data() + 92);            // members
        qToLittleEndian<quint64>(quint64(dataOffset), sb.data() + 128);
        qToLittleEndian<quint32>(1, sb.data() + 160);           // device number
        // Superblock 1.0 lies 8 KiB before the partition's end: (6144 * 8 - 16) * 512 = byte
        // 25157632. On Asustor it lies 4096 bytes after the partition's start. Both distances are
        // in bytes and do not grow with the sector size.
        const qint64 sbByte = kind == 2 ? ((last + 1) * 8 - 16) * 512 : first * kSector + 4096;
        // The GPT header is in sector 1 and the entries start in sector 2, so here at bytes 4096
        // and 8192. The third entry is at 8192 + 2 * 128 = 8448, the fourth at 8576.
        QVERIFY(WriteBytes(path, 0, mbr) && WriteBytes(path, kSector, QByteArray("EFI PART"))
                && WriteBytes(path, 2 * kSector + (kind == 2 ? 2 : 3) * 128, entry) && WriteBytes(path, sbByte, sb));
        // First and last sector of the entry, at bytes 32 and 40. The last one is inclusive and
        // both count 4096-byte sectors.
        QVERIFY(Patch(path, 2 * kSector + (kind == 2 ? 2 : 3) * 128 + 32, quint64(first), 8)
                && Patch(path, 2 * kSector + (kind == 2 ? 2 : 3) * 128 + 40, quint64(last), 8));

        m_disks.nodes.clear();
        m_disks.nodes[0] = path;
        PhysicalDisk disk;
        disk.BytesPerSector = quint32(kSector);
        disk.SizeSectors = last + 64;
        QVERIFY(kind == 2 ? IsQnapDisk(disk) : IsAsustorDisk(disk));
        // The second argument is the number of 512-byte sectors in one sector of the disk, 8 here
        // and 1 in the other tests.
        if (kind == 2)
            ProbeQnapArray(0, 8);
        else
            ProbeAsustorArray(0, 8);
        const auto list = Arrays(quint8(kind));
        QCOMPARE(int(list.size()), 1);
        // Device number 1 in the superblock puts the disk in slot 1.
        const NasMember &m = list[0]->Members[1];
        QCOMPARE(m.Disk, 0);
        QCOMPARE(m.Start, first * 8 + dataOffset);
        // QNAP's length is one disk sector short, as on 512-byte disks, but here that sector
        // counts eight: 4095 * 8 = 32760. Asustor's is the full 32768 * 8 = 262144.
        QCOMPARE(m.Length, (last - first + (kind == 2 ? 0 : 1)) * 8);
        QCOMPARE(int(list[0]->SectorUnits), 8);
        // The same disk seen with 512-byte sectors is no such disk.
        disk.BytesPerSector = 512;
        disk.SizeSectors = (last + 64) * 8;
        QVERIFY(!(kind == 2 ? IsQnapDisk(disk) : IsAsustorDisk(disk)));
        QFile::remove(path);
    }

    // An Asustor disk whose RAID partition starts elsewhere than 0x880000
    // gives no array and is no Asustor disk.
    void asustorOnlyAt0x880000()
    {
        m_disks.nodes.clear();
        m_disks.nodes[0] = Path(QStringLiteral("asus_off_d0.img"));
        m_disks.nodes[1] = Path(QStringLiteral("asus_d0.img"));
        // Disk 0 is probed alone first, so an array from disk 1 cannot hide one wrongly made from
        // it. Disk 1, with its partition at the right place, then shows that the probe does find
        // such arrays.
        ProbeAsustorArray(0, 1);
        QVERIFY(Arrays(3).empty());
        PhysicalDisk disk;
        disk.Index = 0;
        disk.SizeSectors = QFileInfo(m_disks.nodes[0]).size() / 512;
        QVERIFY(!IsAsustorDisk(disk));
        disk.Index = 1;
        QVERIFY(IsAsustorDisk(disk));
        ProbeAsustorArray(1, 1);
        QCOMPARE(int(Arrays(3).size()), 1);
    }

    // list_drives --disk runs the normal build over the files: the two-disk
    // mirror and the three-disk RAID 5 holding LVM2 with a BTRFS and an ext
    // volume list the subvolumes dump-tree names and the ext volume's last
    // mount point, as Synology volumes.
    void listDrivesEndToEnd_data()
    {
        QTest::addColumn<QString>("set");
        QTest::newRow("two-disk mirror") << "e2e_mirror";
        QTest::newRow("three-disk RAID 5") << "e2e_r5";
    }
    void listDrivesEndToEnd()
    {
        QFETCH(QString, set);
        // Two separate reasons to skip: the LVM images could not be made, or SX_LIST_DRIVES does
        // not name the tool.
        if (!m_lvmSkip.isEmpty())
            QSKIP(qPrintable(m_lvmSkip));
        const QString tool = qEnvironmentVariable("SX_LIST_DRIVES");
        if (tool.isEmpty())
            QSKIP("list_drives is not built (SX_BENCH off)");
        QStringList args;
        const QJsonArray disks = m_sets.value(set).toObject().value("disks").toArray();
        for (const QJsonValue &d : disks)
            args << QStringLiteral("--disk") << Path(d.toString());
        int code = -1;
        QString err;
        const QString out = RunProgram(tool, args, &code, &err);
        QVERIFY2(code == 0, qPrintable(err));
        int diskLines = 0;
        QStringList names;
        for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // Output lines are split at tabs. "disk" in the third column marks a disk, "Synology
            // Disk" in the fourth a volume whose name is in the third. value() returns an empty
            // string for a line with fewer columns.
            const QStringList f = line.split(QLatin1Char('\t'));
            if (f.value(2) == QLatin1String("disk"))
                ++diskLines;
            else if (f.value(3) == QLatin1String("Synology Disk"))
                names << f.value(2);
        }
        QCOMPARE(diskLines, disks.size());
        QStringList expected = m_refNames;
        expected << m_extMount;
        // The order of listing is not under test, so both lists are sorted. Duplicates are kept,
        // so a volume listed twice fails the comparison.
        std::sort(names.begin(), names.end());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(names, expected);
    }
};

QTEST_GUILESS_MAIN(TestNasArrays)
#include "tst_nas_arrays.moc"
