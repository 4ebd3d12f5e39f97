// The virtual RAID set: the member images of tests/fixtures/make_raid.py read
// back through the sector dispatcher against the source disk they were
// striped from (sha256, mmls, fls and icat), with every member present, each
// one missing and, for RAID 6, every pair missing; the layout maps against
// their worked rows; the mapping on members whose sectors carry their own
// position; the dynamic-disk RAID volumes of make_ldm.py against ldmtool and
// fsstat; damaged state that must fail a read, not crash.
#include "FakePlatform.h"
#include "ProgramOutput.h"
#include "TestPaths.h"
#include "VolumeSystemOracles.h"
#include "cli/engine/RaidMembers.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "disk/DynamicDisk.h"
#include "disk/SectorAccess.h"
#include "disk/VirtualRaid.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <cstring>

namespace {

// One entry of the manifest's "sets" list. initTestCase() fills it by position, so the order of
// the fields must match the braces there.
struct RaidSet
{
    QString name;
    int level = 0;
    int members = 0;
    // 0 left synchronous, 1 left asynchronous, 2 right synchronous, 3 right asynchronous, as the
    // rows of layouts_data() show.
    int order = 0;
    // Number of consecutive rows in which the parity stays on the same member before it moves on.
    int delay = 1;
    // In units of 1024 bytes; UseSet() doubles it to get 512-byte sectors.
    int blockKb = 0;
    // File names by member position, relative to the temporary directory.
    QStringList files;
};

// Stops at the first NUL or at the end of the array, so a label that fills the array without a
// terminator is still read within its bounds.
QString LabelText(const RaidLayoutEntry &e)
{
    const int length = int(std::find(std::begin(e.Label), std::end(e.Label), L'\0') - std::begin(e.Label));
    return QString::fromWCharArray(e.Label, length);
}

// The map as rows of labels by member position: "1, 2, 3, P / 5, 6, P, 4".
QString LayoutText(int members)
{
    QStringList rows;
    QStringList row;
    for (const RaidLayoutEntry &e : gApp.RaidLayout) {
        row << LabelText(e);
        // Only full rows are written out, so entries left over at the end do not show in the text.
        // layouts() compares the entry count separately for that reason.
        if (row.size() == members) {
            rows << row.join(QLatin1String(", "));
            row.clear();
        }
    }
    return rows.join(QLatin1String(" / "));
}

// The RAID code works on the global gApp, so whatever one test leaves there would steer the next
// one's reads: LdmRaidMode, for example, switches on the shifts of the dynamic volumes. cleanup()
// calls this after each test row.
void ClearRaidState()
{
    gApp.VirtualRaidMode = 0;
    gApp.RaidLevel = 0;
    gApp.RaidMemberCount = 0;
    gApp.RaidParityDelay = 0;
    gApp.RaidStripeSectors = 0;
    gApp.RaidStripeBytes = 0;
    gApp.RaidLayoutPeriod = 0;
    gApp.RaidLayoutEntryCount = 0;
    gApp.RaidMembers = {};
    gApp.RaidLayout.clear();
    gApp.CurrentStripeMissing = 0;
    gApp.LdmRaidMode = 0;
    gApp.LdmRaidVolumes.clear();
    gApp.RaidPartitions.clear();
    gApp.CurrentLdmRaidVolume = 0;
    gApp.CurrentLdmRaidVolumeStart = 0;
    gApp.LdmHeaders.clear();
    gApp.LdmDisks.clear();
    gApp.LdmPartitions.clear();
    gApp.LdmComponents.clear();
    gApp.LdmVolumes.clear();
    ReleaseRaidMembers();
}

// `sectors` of the virtual disk through the dispatcher in requests of
// `chunk` sectors; empty when a read fails.
QByteArray ReadVirtual(qint64 first, qint64 sectors, qint64 chunk)
{
    QByteArray all;
    QByteArray piece;
    for (qint64 at = first; at < first + sectors; at += chunk) {
        // The last request shrinks to what is left: 1000 sectors in chunks of 397 are read as 397,
        // 397 and 206.
        const qint64 n = std::min(chunk, first + sectors - at);
        // Sets the size and overwrites the data of the previous request, so sectors that the read
        // does not fill show up as 0x5A and not as old content.
        piece.fill('\x5A', int(n * 512));
        // The last argument selects the direction, 0 for a read and 1 for a write. One failed
        // request discards everything read so far, which lets callers take an empty array as
        // failure.
        if (!ReadWriteSectors(1, 0x80, at, piece.data(), quint32(piece.size()), nullptr, 0))
            return QByteArray();
        all += piece;
    }
    return all;
}

// Lower-case hex, the form that sha256sum prints and the manifest is compared in.
QString Sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Makes the data tags of one set distinct: an empty list becomes "all present", members 0 and 1
// become "missing 0,1".
QString MissingText(const QList<int> &missing)
{
    QStringList parts;
    for (int m : missing)
        parts << QString::number(m);
    return parts.isEmpty() ? QStringLiteral("all present") : QStringLiteral("missing ") + parts.join(',');
}

// A member whose sector s holds "m:s" (then zeros).
QByteArray TaggedMember(int member, qint64 sectors)
{
    QByteArray bytes(int(sectors * 512), '\0');
    for (qint64 s = 0; s < sectors; ++s) {
        // Sector 316 of member 2 starts with "2:316". The zeros after it end the tag, which lets
        // TagRuns() read it as a C string.
        const QByteArray tag = QByteArray::number(member) + ':' + QByteArray::number(s);
        std::memcpy(bytes.data() + s * 512, tag.constData(), size_t(tag.size()));
    }
    return bytes;
}

// The tags of a read, runs collapsed: "0:64+64 1:0+128".
QString TagRuns(const QByteArray &bytes)
{
    QStringList runs;
    // No member has number -1, so the first sector always opens a new run.
    int member = -1;
    qint64 first = 0, length = 0;
    for (int at = 0; at + 512 <= bytes.size(); at += 512) {
        // Takes the bytes up to the first NUL of the sector. A sector of zeros has no tag and
        // comes out as 0:0, which the mapping rows cannot mistake for data because their members
        // start at sector 100 or later.
        const QList<QByteArray> parts = QByteArray(bytes.constData() + at).split(':');
        const int m = parts.value(0).toInt();
        const qint64 s = parts.value(1).toLongLong();
        // A run goes on only on the same member and at the very next sector: after 0:104 to 0:107,
        // a sector 1:200 closes the run as "0:104+4".
        if (m == member && s == first + length) {
            ++length;
            continue;
        }
        if (length)
            runs << QStringLiteral("%1:%2+%3").arg(member).arg(first).arg(length);
        member = m;
        first = s;
        length = 1;
    }
    // The loop writes a run only when the next one begins, so the last run is still open here.
    if (length)
        runs << QStringLiteral("%1:%2+%3").arg(member).arg(first).arg(length);
    return runs.join(' ');
}

// Replaces an existing file; a short write counts as failure.
bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

// initTestCase() builds the images once. A test then chooses member files through UseSet() or
// UseTaggedMembers(), which changes the disks in m_disks, while FillRaidState() puts the layout
// into gApp. Reads through the sector dispatcher depend on both, and cleanup() resets both after
// each row.
class TestVirtualRaid : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Content of raid.json, written by the generator script: the sets, partitions and files with
    // the sizes and hashes the tests expect.
    QJsonObject m_manifest;
    QList<RaidSet> m_sets;
    // Installed by pointer for the whole run. Tests edit its nodes, a map from disk number to file
    // path, in place.
    fakes::FakeDiskEnumerator m_disks;

    QString Path(const QString &name) const { return m_dir.filePath(name); }

    // The pointer goes into m_sets, which does not change after initTestCase(). Callers use it
    // without a null check, so a set name in a test row must exist in the manifest.
    const RaidSet *Set(const QString &name) const
    {
        for (const RaidSet &s : m_sets)
            if (s.name == name)
                return &s;
        return nullptr;
    }

    // The set's members as disks 0, 1, ... and its state in GlobalApp.
    void UseSet(const RaidSet &set, const QList<int> &missing)
    {
        // A missing member gets no disk, yet the others keep their numbers: without member 1 the
        // disks are 0 and 2. The same list goes to FillRaidState(), so the layout knows the gap
        // too.
        m_disks.nodes.clear();
        for (int m = 0; m < set.files.size(); ++m)
            if (!missing.contains(m))
                m_disks.nodes.insert(m, Path(set.files[m]));
        // One KB is two sectors: a block of 32 KB makes a stripe unit of 64 sectors.
        FillRaidState(set.level, set.members, set.order, set.delay, quint32(set.blockKb * 2), missing);
    }

    // Provides only the disks; the caller sets the layout with FillRaidState() afterwards. The
    // files stay in the temporary directory and are used again by later rows, so the name carries
    // both values that determine the content.
    void UseTaggedMembers(int members, qint64 sectors)
    {
        m_disks.nodes.clear();
        for (int m = 0; m < members; ++m) {
            const QString path = Path(QStringLiteral("tagged_%1_%2.img").arg(m).arg(sectors));
            if (!QFile::exists(path))
                QVERIFY(WriteFile(path, TaggedMember(m, sectors)));
            m_disks.nodes.insert(m, path);
        }
    }

private slots:
    // Runs before any _data function, which matters because sourceDisk_data() builds its rows from
    // m_sets. If a check here fails, no test runs.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QProcess p;
        p.start(QStringLiteral("python3"), {FixtureScript(QStringLiteral("make_raid.py")), m_dir.path()});
        // -1 waits without a limit; the default of 30 seconds could cut off the generator.
        QVERIFY(p.waitForFinished(-1));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        QFile f(Path(QStringLiteral("raid.json")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        m_manifest = QJsonDocument::fromJson(f.readAll()).object();
        for (const QJsonValue &v : m_manifest.value("sets").toArray()) {
            const QJsonObject o = v.toObject();
            RaidSet s{o.value("name").toString(), o.value("level").toInt(), o.value("members").toInt(),
                      o.value("order").toInt(), o.value("delay").toInt(), o.value("block_kb").toInt(), {}};
            for (const QJsonValue &file : o.value("member_files").toArray())
                s.files << file.toString();
            m_sets << s;
        }
        // sourceDisk_data() makes its rows from this list, so a shorter manifest would otherwise
        // just test less without a failure.
        QCOMPARE(m_sets.size(), 14);
        // Confirms with a separate program that the source image has the hash that sourceDisk()
        // later uses as its expected value.
        QCOMPARE(Sha256RunOf(Path(QStringLiteral("source.img"))), m_manifest.value("sha256").toString());
        platform::SetDisks(&m_disks);
    }

    // Takes the pointer to m_disks out of the platform layer before this object and its member go
    // away.
    void cleanupTestCase() { platform::SetDisks(nullptr); }

    // Qt Test calls this after each data row, also when the row failed or was skipped.
    void cleanup()
    {
        ClearRaidState();
        m_disks.nodes.clear();
        // dynamicVolumesEndToEnd() leaves a drive here. Setting the pointer to null afterwards
        // keeps the next cleanup() from freeing it twice.
        FreeDrive(gApp.SelectedDrive);
        gApp.SelectedDrive = nullptr;
    }

    // The maps of one layout period, by member position.
    void layouts_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("members");
        QTest::addColumn<int>("order");
        QTest::addColumn<int>("delay");
        QTest::addColumn<QString>("rows");
        // The parity moves from the last member to the left. Synchronous means that the data goes
        // on right after the parity and wraps: in row 1 P is at position 2, so block 4 is at
        // position 3 and blocks 5 and 6 follow from position 0.
        QTest::newRow("RAID 5 n=4 left synchronous")
            << 5 << 4 << 0 << 1 << "1, 2, 3, P / 5, 6, P, 4 / 9, P, 7, 8 / P, 10, 11, 12";
        // Asynchronous rows fill from position 0 and step over the parity, so row 1 reads 4, 5, P,
        // 6.
        QTest::newRow("RAID 5 n=4 left asynchronous")
            << 5 << 4 << 1 << 1 << "1, 2, 3, P / 4, 5, P, 6 / 7, P, 8, 9 / P, 10, 11, 12";
        // In the right-hand orders the parity starts on member 0 and moves to the right.
        QTest::newRow("RAID 5 n=4 right synchronous")
            << 5 << 4 << 2 << 1 << "P, 1, 2, 3 / 6, P, 4, 5 / 8, 9, P, 7 / 10, 11, 12, P";
        QTest::newRow("RAID 5 n=4 right asynchronous")
            << 5 << 4 << 3 << 1 << "P, 1, 2, 3 / 4, P, 5, 6 / 7, 8, P, 9 / 10, 11, 12, P";
        // P stays on each of the three members for two rows, so the map repeats after 6 rows and
        // 12 data blocks.
        QTest::newRow("RAID 5 n=3 delay 2")
            << 5 << 3 << 0 << 2 << "1, 2, P / 3, 4, P / 6, P, 5 / 8, P, 7 / P, 9, 10 / P, 11, 12";
        QTest::newRow("RAID 5 n=5 delay 2")
            << 5 << 5 << 0 << 2
            << "1, 2, 3, 4, P / 5, 6, 7, 8, P / 10, 11, 12, P, 9 / 14, 15, 16, P, 13 / 19, 20, P, 17, 18 / "
               "23, 24, P, 21, 22 / 28, P, 25, 26, 27 / 32, P, 29, 30, 31 / P, 33, 34, 35, 36 / P, 37, 38, 39, 40";
        QTest::newRow("RAID 0 n=3") << 0 << 3 << 0 << 1 << "1, 2, 3 / 4, 5, 6 / 7, 8, 9";
        // RS follows P one position to the right and wraps: in the last row P is at position 3 and
        // RS at position 0.
        QTest::newRow("RAID 6 n=4 left synchronous")
            << 6 << 4 << 0 << 1 << "1, 2, P, RS / 4, P, RS, 3 / P, RS, 5, 6 / RS, 7, 8, P";
        QTest::newRow("RAID 6 n=4 left asynchronous")
            << 6 << 4 << 1 << 1 << "1, 2, P, RS / 3, P, RS, 4 / P, RS, 5, 6 / RS, 7, 8, P";
        QTest::newRow("RAID 6 n=4 right synchronous")
            << 6 << 4 << 2 << 1 << "RS, 1, 2, P / P, RS, 3, 4 / 6, P, RS, 5 / 7, 8, P, RS";
        QTest::newRow("RAID 6 n=4 right asynchronous")
            << 6 << 4 << 3 << 1 << "RS, 1, 2, P / P, RS, 3, 4 / 5, P, RS, 6 / 7, 8, P, RS";
    }
    void layouts()
    {
        QFETCH(int, level);
        QFETCH(int, members);
        QFETCH(int, order);
        QFETCH(int, delay);
        QFETCH(QString, rows);
        FillRaidState(level, members, order, delay, 8);
        QCOMPARE(LayoutText(members), rows);
        // Data blocks in a row: with 4 members, 4 for RAID 0, 3 for RAID 5 and 2 for RAID 6.
        const int perRow = level == 0 ? members : members - (level == 5 ? 1 : 2);
        // The period counts data blocks only, while the map checked below also holds the parity
        // entries: RAID 5 with 5 members and delay 2 has a period of 4 x 2 x 5 = 40 but 5 x 2 x 5
        // = 50 entries.
        const quint32 period = level == 0 ? quint32(members * members) : quint32(perRow * delay * members);
        QCOMPARE(gApp.RaidLayoutPeriod, period);
        QCOMPARE(int(gApp.RaidLayout.size()), level == 0 ? members * members : members * delay * members);
        for (size_t i = 0; i < gApp.RaidLayout.size(); ++i) {
            // Entries are stored row by row, so the remainder of the index gives the member
            // position.
            QCOMPARE(gApp.RaidLayout[i].MemberDisk, gApp.RaidMembers[i % size_t(members)].Disk);
            // The row number is expected for RAID 6 only, where entry 5 of a 4-member map is in
            // row 1; for the other levels the field stays 0.
            QCOMPARE(gApp.RaidLayout[i].Row, level == 6 ? int(i) / members : 0);
        }
        if (level == 6)
            QCOMPARE(gApp.RaidLayoutEntryCount, members * delay * members);
    }

    // Where sectors of the virtual disk come from: members whose sectors
    // carry "member:sector", member m starting at 100 x (m + 1).
    void mapping_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("members");
        QTest::addColumn<int>("order");
        QTest::addColumn<int>("delay");
        QTest::addColumn<int>("unit");
        QTest::addColumn<qint64>("lba");
        QTest::addColumn<int>("sectors");
        QTest::addColumn<QString>("runs");
        // Block 11, label 12, row 3 of the left-synchronous map: member 3, 384 further.
        QTest::newRow("sector 1,500 of RAID 5 n=4") << 5 << 4 << 0 << 1 << 128 << qint64(1500) << 1 << "3:876+1";
        QTest::newRow("RAID 5 n=3 left asynchronous: sector 0") << 5 << 3 << 1 << 1 << 8 << qint64(0) << 1 << "0:100+1";
        // Sector 16 is the start of block 2, label 3. The map 1, 2, P / 3, P, 4 puts it in row 1
        // on member 0: 100 + 8 = 108.
        QTest::newRow("RAID 5 n=3 left asynchronous: the unit after two")
            << 5 << 3 << 1 << 1 << 8 << qint64(16) << 8 << "0:108+8";
        // Starts 4 sectors into label 1, takes all of label 2 on member 1, and ends with the first
        // 4 sectors of label 3, which is back on member 0 one row down.
        QTest::newRow("request from mid-unit over three units")
            << 5 << 3 << 1 << 1 << 8 << qint64(4) << 16 << "0:104+4 1:200+8 0:108+4";
        // Labels 3 and 4 are in row 1, where P is still on member 2. Label 5 is in row 2 on member
        // 2, so it is read at 300 + 16 = 316.
        QTest::newRow("delay 2: labels 3 and 5 of RAID 5 n=3")
            << 5 << 3 << 0 << 2 << 8 << qint64(16) << 24 << "0:108+8 1:208+8 2:316+8";
        // Sector 20 is 4 sectors into label 3, the last block of row 0; the next two units come
        // from row 1.
        QTest::newRow("RAID 0 n=3 across a row end") << 0 << 3 << 0 << 1 << 8 << qint64(20) << 16 << "2:304+4 0:108+8 1:208+4";
        // Label 2 ends row 0 and label 3 begins row 1, both on member 2, so sectors 300 to 315
        // merge into one run of 16.
        QTest::newRow("RAID 6 n=4 right synchronous, rows 0 and 1")
            << 6 << 4 << 2 << 1 << 8 << qint64(0) << 32 << "1:200+8 2:300+16 3:408+8";
    }
    void mapping()
    {
        QFETCH(int, level);
        QFETCH(int, members);
        QFETCH(int, order);
        QFETCH(int, delay);
        QFETCH(int, unit);
        QFETCH(qint64, lba);
        QFETCH(int, sectors);
        QFETCH(QString, runs);
        UseTaggedMembers(members, 2048);
        QList<qint64> starts;
        // A different start for each member, so applying one member's start to another changes the
        // expected numbers.
        for (int m = 0; m < members; ++m)
            starts << 100 * (m + 1);
        FillRaidState(level, members, order, delay, quint32(unit), {}, starts);
        // The whole range goes out as one request, so the unit and row changes happen inside a
        // single call.
        const QByteArray bytes = ReadVirtual(lba, sectors, sectors);
        QCOMPARE(TagRuns(bytes), runs);
        // Byte-sized requests copy partial first and last units as well.
        QByteArray part(700, '\x5A');
        // 700 bytes are one full sector and 188 bytes of the next. The result must match the first
        // 700 bytes of a two-sector read through the dispatcher.
        QVERIFY(RaidRead(lba, part.data(), part.size()));
        QCOMPARE(part, ReadVirtual(lba, 2, 2).left(700));
    }

    // The whole virtual disk, read in requests that start and end inside
    // units, equals the source disk; so it does with members missing.
    void sourceDisk_data()
    {
        QTest::addColumn<QString>("set");
        QTest::addColumn<QList<int>>("missing");
        for (const RaidSet &s : qAsConst(m_sets)) {
            // Begins with one empty list, the case with all members present. RAID 0 gets no other,
            // since it has no parity to rebuild from.
            QList<QList<int>> cases{{}};
            if (s.level >= 5)
                for (int a = 0; a < s.members; ++a)
                    cases << QList<int>{a};
            // b starts above a, so each pair comes up once: 4 members give 1 + 4 + 6 = 11 rows.
            if (s.level == 6)
                for (int a = 0; a < s.members; ++a)
                    for (int b = a + 1; b < s.members; ++b)
                        cases << QList<int>{a, b};
            for (const QList<int> &missing : qAsConst(cases))
                QTest::newRow(qPrintable(s.name + ' ' + MissingText(missing))) << s.name << missing;
        }
    }
    void sourceDisk()
    {
        QFETCH(QString, set);
        QFETCH(QList<int>, missing);
        UseSet(*Set(set), missing);
        const qint64 sectors = qint64(m_manifest.value("sectors").toDouble());
        // 397 is not a multiple of the unit: with 64 sectors per unit it is 6 x 64 + 13, so the
        // second request starts 13 sectors into a unit and the following ones at other offsets.
        const QByteArray disk = ReadVirtual(0, sectors, 397);
        // A failed read returns an empty array, which is reported here as a wrong size before any
        // hash is compared.
        QCOMPARE(disk.size(), int(sectors * 512));
        QCOMPARE(Sha256(disk), m_manifest.value("sha256").toString());
    }

    // What the file-system tools read from the rebuilt disk: the source's
    // partitions (mmls) and files (fls -r, icat, by sha256).
    void fileSystems_data()
    {
        QTest::addColumn<QString>("set");
        QTest::addColumn<QList<int>>("missing");
        QTest::newRow("RAID 5 right asynchronous, member 2 missing") << "raid5_n3_o3" << QList<int>{2};
        // Row 0 of this layout is 1, 2, P, RS, so without members 0 and 1 both data blocks must be
        // computed from P and RS alone.
        QTest::newRow("RAID 6 left synchronous, two data members missing") << "raid6_n4_o0" << QList<int>{0, 1};
        QTest::newRow("RAID 0") << "raid0_n3" << QList<int>{};
    }
    void fileSystems()
    {
        QFETCH(QString, set);
        QFETCH(QList<int>, missing);
        for (const char *tool : {"mmls", "fls", "icat"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                QSKIP("sleuthkit is not installed");
        UseSet(*Set(set), missing);
        const QString image = Path(set + QStringLiteral("_read.img"));
        QVERIFY(WriteFile(image, ReadVirtual(0, qint64(m_manifest.value("sectors").toDouble()), 2048)));
        // The partition table of the rebuilt image must print exactly as that of the source.
        QCOMPARE(RunProgram(QStringLiteral("mmls"), {image}),
                 RunProgram(QStringLiteral("mmls"), {Path(QStringLiteral("source.img"))}));
        for (const QJsonValue &pv : m_manifest.value("partitions").toArray()) {
            const QJsonObject part = pv.toObject();
            const QString offset = QString::number(part.value("start").toInt());
            const QString listing = RunProgram(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-o"), offset, image});
            QCOMPARE(listing, RunProgram(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-o"), offset,
                                                                 Path(QStringLiteral("source.img"))}));
            for (const QJsonValue &fv : m_manifest.value("files").toArray()) {
                const QJsonObject file = fv.toObject();
                // The manifest lists the files of all partitions together, so those of the other
                // file system are passed over.
                if (file.value("fs").toString() != part.value("fs").toString())
                    continue;
                QString inode;
                // An fls line such as "r/r 5-128-1:", a tab and the name gives "5-128-1": the text
                // before the first colon, then its last word. The tab or blank in front of the
                // name keeps a longer name with the same ending from matching.
                for (const QString &line : listing.split('\n'))
                    if (line.endsWith(QLatin1Char('\t') + file.value("name").toString()) || line.endsWith(' ' + file.value("name").toString()))
                        inode = line.section(':', 0, 0).section(' ', -1);
                QVERIFY2(!inode.isEmpty(), qPrintable(file.value("name").toString()));
                const QByteArray bytes = RunProgramBytes(QStringLiteral("icat"), {QStringLiteral("-o"), offset, image, inode});
                QCOMPARE(Sha256(bytes), file.value("sha256").toString());
            }
        }
    }

    // The developer tools over the member files: list_drives --raid finds
    // the partitions mmls finds on the source; scan_image --raid saves each
    // partition's files with the source's bytes.
    void tools_data()
    {
        QTest::addColumn<QString>("set");
        QTest::addColumn<QList<int>>("missing");
        QTest::newRow("RAID 5 left synchronous, delay 2, member 3 missing") << "raid5_n4_o0_d2" << QList<int>{3};
        // Row 0 loses only its parity, but in row 1 (P, RS, 3, 4) the same two members hold P and
        // block 4, so that block has to come from RS.
        QTest::newRow("RAID 6 right asynchronous, P and Q of row 0 missing") << "raid6_n4_o3" << QList<int>{0, 3};
    }
    void tools()
    {
        QFETCH(QString, set);
        QFETCH(QList<int>, missing);
        // The paths of the two tools come from the environment; without either of them the test is
        // skipped.
        const QString listDrives = qEnvironmentVariable("SX_LIST_DRIVES");
        const QString scanImage = qEnvironmentVariable("SX_SCAN_IMAGE");
        if (listDrives.isEmpty() || scanImage.isEmpty())
            QSKIP("the developer tools are not built");
        const RaidSet &s = *Set(set);
        // One argument holds level, block size in KB, order and delay, in that sequence. The
        // --member options after it go by position, so a missing member needs its placeholder to
        // keep the later ones in place.
        QStringList raid{QStringLiteral("--raid"),
                         QStringLiteral("%1,%2,%3,%4").arg(s.level).arg(s.blockKb).arg(s.order).arg(s.delay)};
        for (int m = 0; m < s.members; ++m)
            raid << QStringLiteral("--member") << (missing.contains(m) ? QStringLiteral("missing") : Path(s.files[m]));

        int code = -1;
        const QStringList listed = RunProgram(listDrives, raid, &code).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(code, 0);
        QStringList partitions;
        // Only lines beginning with "partition" and a tab count, and their next two fields are the
        // start and the size.
        for (const QString &line : listed)
            if (line.startsWith(QLatin1String("partition\t")))
                partitions << line.section('\t', 1, 2);
        QStringList want;
        // Matches mmls lines with a numeric slot such as 000:000, which leaves out its rows for
        // metadata and unallocated space. Start and length are captured and the end between them
        // is skipped; toLongLong() then removes the leading zeros.
        const QRegularExpression slot(QStringLiteral("^\\d+:\\s+\\d+:\\d+\\s+(\\d+)\\s+\\d+\\s+(\\d+)"));
        for (const QString &line : RunProgram(QStringLiteral("mmls"), {Path(QStringLiteral("source.img"))}).split('\n')) {
            const QRegularExpressionMatch m = slot.match(line);
            if (m.hasMatch())
                want << QStringLiteral("%1\t%2").arg(m.captured(1).toLongLong()).arg(m.captured(2).toLongLong());
        }
        // Without this count, two empty lists would compare as equal if the pattern stopped
        // matching.
        QCOMPARE(want.size(), 2);
        QCOMPARE(partitions, want);

        for (const QJsonValue &pv : m_manifest.value("partitions").toArray()) {
            const QJsonObject part = pv.toObject();
            const QString fs = part.value("fs").toString();
            // Set and file system are both in the name, so no row finds files that another one
            // saved.
            const QString saved = Path(QStringLiteral("saved_%1_%2").arg(set, fs));
            RunProgram(scanImage, QStringList{QStringLiteral("--fs"), fs, QStringLiteral("--mode"), QStringLiteral("quick")}
                                      + raid
                                      + QStringList{QStringLiteral("--start"), QString::number(part.value("start").toInt()),
                                                    QStringLiteral("--save"), saved},
                       &code);
            QCOMPARE(code, 0);
            for (const QJsonValue &fv : m_manifest.value("files").toArray()) {
                const QJsonObject file = fv.toObject();
                if (file.value("fs").toString() != fs)
                    continue;
                const QString path = saved + QStringLiteral("/#Root/") + file.value("name").toString();
                QVERIFY2(QFile::exists(path), qPrintable(path));
                QCOMPARE(Sha256RunOf(path), file.value("sha256").toString());
            }
        }
        // A set that cannot be rebuilt is refused with a reason.
        QStringList tooMany = raid;
        // Every --member is followed by its value, so i + 1 stays inside the list. With all
        // members marked missing, the tool must end with code 1 and name the reason.
        for (int i = 0; i < tooMany.size(); ++i)
            if (tooMany[i] == QLatin1String("--member"))
                tooMany[i + 1] = QStringLiteral("missing");
        QString errors;
        RunProgram(listDrives, tooMany, &code, &errors);
        QCOMPARE(code, 1);
        QVERIFY(errors.contains(QLatin1String("missing members")));
    }

    // GF(2^8) of the RAID 6 parity: 2^8 = 0x1D under 0x11D, division undoes
    // multiplication, and the two-block rebuild's algebra holds on a row.
    void galois()
    {
        // Fills the tables before the arithmetic below uses them.
        InitGaloisTables();
        // 2^8 is 0x100, which is reduced by 0x11D to 0x1D.
        QCOMPARE(GfExp(8), quint8(0x1D));
        // The powers of 2 repeat after 255 steps, so exponent 255 is back at 1.
        QCOMPARE(GfExp(255), quint8(1));
        QCOMPARE(GfMultiply(0x80, 2), quint8(0x1D));
        // The steps of 7 and 5 take a sample of the pairs. b starts at 1 because there is no
        // division by zero, while a includes 0.
        for (int a = 0; a < 256; a += 7)
            for (int b = 1; b < 256; b += 5)
                QCOMPARE(GfDivide(GfMultiply(quint8(a), quint8(b)), quint8(b)), quint8(a));
        std::vector<quint8> present, missing;
        // The coefficients follow the ascending order of the labels, not their place in the list:
        // 7, 8 and 9 get 1, 2 and 4. Each result keeps the order of the list it was asked for, so
        // {9, 7} gives {4, 1}.
        BuildRsCoefficients({9, 7, 8}, {9, 7}, {8}, present, missing);
        QCOMPARE(present, (std::vector<quint8>{4, 1}));
        QCOMPARE(missing, (std::vector<quint8>{2}));
    }

    // Two dynamic-disk RAID 5 volumes end to end: the second one's first
    // sector is read at the first one's size, from its own extents.
    void dynamicVolumesEndToEnd()
    {
        UseTaggedMembers(3, 2048);
        FillRaidState(5, 3, 1, 1, 8, {}, {10, 20, 30});
        gApp.LdmRaidMode = 1;
        for (int v = 0; v < 2; ++v) {
            LdmRaidVolume volume;
            for (int m = 0; m < 3; ++m) {
                // The four bytes are the disk id, the same little-endian number that the extent
                // below carries, so extent and member belong together by id.
                volume.Members.push_back({m, {quint8(m), 0, 0, 0}, 10 * (m + 1)});
                LdmExtent e;
                qToLittleEndian<qint32>(m, e.Disk.data());
                // Volume 2 starts at 400, 408 and 416 on its three members, so using another
                // member's extent gives a visibly different sector.
                e.Start = v == 0 ? 0 : 400 + 8 * m;
                e.Size = 200;
                volume.Extents.push_back(e);
            }
            // Each member contributes 200 sectors, and two of the three hold data in a row: 400
            // sectors in all.
            volume.SizeBytes = 200 * 2 * 512;
            volume.StripeSectors = 8;
            volume.VolumeNumber = v + 1;
            gApp.LdmRaidVolumes.push_back(volume);
        }
        // Fills gApp.RaidPartitions as well as counting, and the checks below read those entries.
        QCOMPARE(CountRaidVolumesFound(RaidLeftAsynchronous), 2);
        // The volumes are laid end to end: the first one is 400 sectors long, so the second starts
        // at 400.
        QCOMPARE(gApp.RaidPartitions[1].Start, qint64(400));
        QCOMPARE(gApp.RaidPartitions[1].Size, qint64(400));
        QCOMPARE(gApp.RaidPartitions[1].VolumeIndex, 1);
        // The last probe left volume 2 current: sector 400 is its sector 0,
        // member 0's start 10 plus its extent 400.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(gApp.RaidPartitions[1].BootSector)), QByteArray("0:410"));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(gApp.RaidPartitions[0].BootSector)), QByteArray("0:10"));
        // Sector 400 is label 1 on member 0 at 10 + 400. The next unit is label 2 on member 1, at
        // start 20 plus extent 408 = 428.
        QCOMPARE(TagRuns(ReadVirtual(400, 16, 16)), QStringLiteral("0:410+8 1:428+8"));
        // A drive the RAID pages list as their own (kinds 18 and 19) is read
        // without the shifts.
        gApp.SelectedDrive = NewDrive(18);
        // 10 is member 0's start alone; neither the volume's start of 400 nor its extent is
        // applied.
        QCOMPARE(TagRuns(ReadVirtual(0, 8, 8)), QStringLiteral("0:10+8"));
    }

    // make_ldm.py's RAID-5 and striped volumes: the volumes ldmtool lists,
    // the file systems fsstat finds in what the RAID reads of them.
    void ldmVolumes_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QStringList>("images");
        QTest::addColumn<QString>("volume");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("fsType");
        QTest::newRow("RAID-5 NTFS over three disks") << 5 << QStringList{"mbr_d1.img", "mbr_d2.img", "mbr_d3.img"}
                                                       << "Volume4" << 7 << "NTFS";
        // Disks 2 and 3 become drives 0 and 1 here, so disk number and drive number differ. Both
        // rows expect type code 7, which NTFS and exFAT share, so it takes the fsstat name to tell
        // them apart.
        QTest::newRow("striped exFAT over disks 2 and 3") << 0 << QStringList{"mbr_d2.img", "mbr_d3.img"} << "Volume3"
                                                           << 7 << "exFAT";
    }
    void ldmVolumes()
    {
        QFETCH(int, level);
        QFETCH(QStringList, images);
        QFETCH(QString, volume);
        QFETCH(int, code);
        QFETCH(QString, fsType);
        if (QStandardPaths::findExecutable(QStringLiteral("ldmtool")).isEmpty())
            QSKIP("ldmtool is not installed");
        const QString ldm = Path(QStringLiteral("ldm"));
        // Both rows use the same images, so the script runs only for the first row that gets here.
        if (!QFile::exists(ldm + QStringLiteral("/mbr_d1.img"))) {
            QProcess p;
            p.start(QStringLiteral("python3"), {FixtureScript(QStringLiteral("make_ldm.py")), ldm});
            QVERIFY(p.waitForFinished(-1));
            QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        }
        QStringList all;
        for (const char *i : {"mbr_d1.img", "mbr_d2.img", "mbr_d3.img"})
            all << ldm + '/' + i;
        // ldmtool gets all three images even when the row reads only two of them.
        const QJsonObject oracle = LdmtoolVolume(all, volume);
        QCOMPARE(oracle.value("name").toString(), volume);

        // The member disks as the pages set them up: disks 0.., their
        // databases, the disk records given drive numbers by name.
        m_disks.nodes.clear();
        for (int i = 0; i < images.size(); ++i)
            m_disks.nodes.insert(i, ldm + '/' + images[i]);
        FillRaidState(level, images.size(), RaidLeftAsynchronous, 1, 128);
        // The order matters from here on: headers, then the records, then the drive numbers given
        // to the disk records, and only then the volumes built from them.
        QVERIFY(ReadLdmPrivateHeaders());
        ReadLdmVblkRecords();
        QVERIFY(!gApp.LdmDisks.empty());
        for (LdmDiskRecord &d : gApp.LdmDisks) {
            const int at = images.indexOf(QStringLiteral("mbr_d%1.img").arg(d.DiskNumber));
            // A disk that is not among this row's images gets 99, a number that no drive has here.
            // In the striped row that is disk 1.
            d.DriveNumber = at >= 0 ? at : 99;
            d.MemberStart = at >= 0 ? gApp.RaidMembers[size_t(at)].Start : 0;
        }
        BuildLdmRaidVolumes();
        QCOMPARE(int(gApp.LdmRaidVolumes.size()), 1);
        const LdmRaidVolume &v = gApp.LdmRaidVolumes[0];
        // The digits after "Volume": "Volume4" gives 4.
        QCOMPARE(v.VolumeNumber, volume.mid(6).toInt());
        // ldmtool gives the size in sectors, while the volume keeps bytes. The chunk size below is
        // in sectors on both sides.
        QCOMPARE(v.SizeBytes, qint64(oracle.value("size").toDouble()) * 512);
        QCOMPARE(qint64(v.StripeSectors), qint64(oracle.value("chunk-size").toDouble()));
        QCOMPARE(int(v.Members.size()), oracle.value("partitions").toArray().size());
        for (size_t m = 0; m < v.Members.size(); ++m)
            QCOMPARE(v.Members[m].DriveNumber, int(m));

        // Switches the reads to the dynamic volumes, so it has to come before the probe and the
        // reads below.
        gApp.LdmRaidMode = 1;
        QCOMPARE(CountRaidVolumesFound(RaidLeftAsynchronous), 1);
        QCOMPARE(int(gApp.RaidPartitions[0].TypeCode), code);
        QCOMPARE(gApp.RaidPartitions[0].Size, v.SizeBytes / 512);
        const QString read = Path(volume + QStringLiteral(".raid.img"));
        QVERIFY(WriteFile(read, ReadVirtual(0, v.SizeBytes / 512, 2048)));
        const QString stat = RunProgram(QStringLiteral("fsstat"), {read});
        QVERIFY2(stat.contains(QStringLiteral("File System Type: ") + fsType), qPrintable(stat.left(300)));
        // The volume label is expected to be the volume's name in capitals, which shows that the
        // data comes from the right volume and not just from one of the same type.
        QVERIFY2(stat.contains(volume.toUpper()), qPrintable(stat.left(600)));
    }

    // Damaged state fails the read (zeros, result 0) and crashes nothing.
    void badState_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<qint64>("lba");
        // With units of 64 sectors, sector 4 x 64 is the first one of label 5.
        QTest::newRow("label without map entry") << "drop label 5" << qint64(4 * 64);
        QTest::newRow("member number out of range") << "member 200" << qint64(0);
        QTest::newRow("negative member number not rebuilt in RAID 0") << "raid0 missing" << qint64(64);
        QTest::newRow("stripe unit of zero sectors") << "unit 0" << qint64(0);
        QTest::newRow("stripe unit beyond the limit") << "unit huge" << qint64(0);
        QTest::newRow("period of zero") << "period 0" << qint64(0);
        QTest::newRow("member shorter than the set") << "short member" << qint64(0);
        QTest::newRow("RAID 5 with two members missing") << "raid5 two missing" << qint64(0);
        QTest::newRow("RAID 6 with three members missing") << "raid6 three missing" << qint64(0);
        QTest::newRow("RAID 6 row without RS") << "raid6 no RS" << qint64(0);
        QTest::newRow("missing member needed by the rebuild unreadable") << "rebuild unreadable" << qint64(0);
        QTest::newRow("member count beyond 260") << "members 261" << qint64(0);
    }
    void badState()
    {
        QFETCH(QString, damage);
        QFETCH(qint64, lba);
        const RaidSet *raid5 = Set(QStringLiteral("raid5_n3_o0"));
        const RaidSet *raid6 = Set(QStringLiteral("raid6_n4_o0"));
        // Every case starts from the intact three-member set, and the branch below damages it or
        // loads another set.
        UseSet(*raid5, {});
        if (damage == "drop label 5") {
            gApp.RaidLayout.erase(std::remove_if(gApp.RaidLayout.begin(), gApp.RaidLayout.end(),
                                                 [](const RaidLayoutEntry &e) { return LabelText(e) == "5"; }),
                                  gApp.RaidLayout.end());
            QVERIFY(!ReadVirtual(0, 4 * 64, 64).isEmpty()); // the labels before still read
        } else if (damage == "member 200") {
            for (RaidLayoutEntry &e : gApp.RaidLayout)
                e.MemberDisk = 200;
        } else if (damage == "raid0 missing") {
            UseSet(*Set(QStringLiteral("raid0_n3")), {0});
            // Member 0 holds label 1, so sector 0 lies on the missing disk.
            lba = 0;
        } else if (damage == "unit 0") {
            gApp.RaidStripeSectors = 0;
        } else if (damage == "unit huge") {
            // This number of sectors times 512 no longer fits in 32 bits.
            gApp.RaidStripeSectors = 0x80000000u;
        } else if (damage == "period 0") {
            gApp.RaidLayoutPeriod = 0;
        } else if (damage == "short member") {
            const QString shortened = Path(QStringLiteral("short_m1.img"));
            // QFile::copy() does not overwrite an existing file, so an earlier copy has to go
            // first.
            QFile::remove(shortened);
            QVERIFY(QFile::copy(Path(raid5->files[1]), shortened));
            QVERIFY(QFile::resize(shortened, 4096 * 512));
            m_disks.nodes[1] = shortened;
            // The period is 6 blocks over 3 rows, and 193 = 32 x 6 + 1, which is label 2 in row
            // 96. On member 1 that is sector 96 x 64 = 6144, beyond the 4096 that are left.
            lba = 193 * 64; // label 2 on member 1, row 96: past the shortened end
            // The first 4096 virtual sectors are 64 blocks in 32 rows and reach only sector 2048
            // of each member, so the part before the cut must still read.
            QVERIFY(!ReadVirtual(0, 4096, 512).isEmpty());
        } else if (damage == "raid5 two missing") {
            UseSet(*raid5, {0, 1});
        } else if (damage == "raid6 three missing") {
            UseSet(*raid6, {0, 1, 2});
        } else if (damage == "raid6 no RS") {
            // Label 1 is lost with member 0. Label 2 and P are still there, yet the read is
            // expected to fail when the row has no RS entry.
            UseSet(*raid6, {0});
            for (RaidLayoutEntry &e : gApp.RaidLayout)
                if (LabelText(e) == "RS")
                    std::fill(std::begin(e.Label), std::end(e.Label), L'\0');
        } else if (damage == "rebuild unreadable") {
            // Label 1 must be computed from label 2 and P, but the file behind member 1, which
            // holds label 2, does not exist.
            UseSet(*raid5, {0});
            m_disks.nodes[1] = Path(QStringLiteral("absent.img"));
        } else if (damage == "members 261") {
            gApp.RaidMemberCount = 261;
        }
        // Filled with 0x5A so that the zeros expected afterwards must have been written by the
        // failing read itself.
        QByteArray buffer(64 * 512, '\x5A');
        QCOMPARE(ReadWriteSectors(1, 0x80, lba, buffer.data(), quint32(buffer.size()), nullptr, 0), 0u);
        QCOMPARE(buffer, QByteArray(buffer.size(), '\0'));
        // A write to the virtual RAID is refused and touches no member.
        QCOMPARE(ReadWriteSectors(1, 0x80, 0, buffer.data(), quint32(buffer.size()), nullptr, 1), 0u);
    }

private:
    // sha256sum prints the hash, blanks and the path; the part before the first blank is the hash.
    // Being a separate program, it checks files independently of Sha256().
    static QString Sha256RunOf(const QString &path)
    {
        return RunProgram(QStringLiteral("sha256sum"), {path}).section(' ', 0, 0);
    }
};

// Creates a QCoreApplication and runs the slots without a display.
QTEST_GUILESS_MAIN(TestVirtualRaid)
#include "tst_virtual_raid.moc"
