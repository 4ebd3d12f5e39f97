// File data of real NTFS images (mkntfs + ntfs-3g): every file's content, run
// list, names, parent and times against the Sleuth Kit (icat, istat, fls) on
// the same image, with 512- and 4096-byte sectors.
#include "core/GlobalApp.h"
#include "fs/ntfs/NTFileSys.h"
#include "model/FoundEntry.h"

#include "NtfsExtents.h"
#include "NtfsImage.h"
#include "TestPaths.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <vector>

namespace {

// What the Sleuth Kit reports about one file. The tests get their expected values from here, so
// the reader under test must not fill any of it.
struct OracleFile
{
    quint32 inode = 0;
    QString path;
    bool deleted = false;
    quint64 size = 0;
    QByteArray sha; // of icat's output
    // Raw text of "istat -r"; each test parses the part it needs: runs, parent or times.
    QString istat;
};

// Runs a tool to its end, without a timeout, and returns its standard output. A tool that cannot
// start or crashes gives an empty array; the exit code is not looked at, so callers check the
// output itself where empty would be wrong.
QByteArray RunTool(const QString &tool, const QStringList &args)
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit)
        return {};
    return p.readAllStandardOutput();
}

// Turns the two halves of a FILETIME into the text istat prints, with nine decimals. QDateTime
// keeps only milliseconds, so the decimals come from the 100 ns ticks: 116444736000000001 gives
// msecs 0 and the remainder 1, hence "1970-01-01 00:00:00." + "0000001" + "00". The text is UTC,
// so istat has to print UTC as well.
QString FileTimeText(quint32 high, quint32 low)
{
    const quint64 ticks = (quint64(high) << 32) | low;
    const qint64 msecs = qint64(ticks / 10000) - 11644473600000LL;
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.")) + QStringLiteral("%1").arg(ticks % 10000000, 7, 10, QLatin1Char('0'))
        + QStringLiteral("00");
}

} // namespace

class TstNtfsContent : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void contentMatchesIcat_data();
    void contentMatchesIcat();
    void runListMatchesIstat_data();
    void runListMatchesIstat();
    void namesParentAndTimesMatchIstat_data();
    void namesParentAndTimesMatchIstat();
    void folderIndexMatchesIcat_data();
    void folderIndexMatchesIcat();

private:
    void addRows(bool withEmpty);
    QTemporaryDir m_dir;
    // One image per sector size: 512 and 4096.
    QMap<int, QString> m_images;
    // In the order of the fls output. Data rows hold only an index into these lists, so they must
    // not change after initTestCase.
    QMap<int, QVector<OracleFile>> m_files;
    QMap<int, QMap<QString, QByteArray>> m_written; // sha256 taken before deletion
};

void TstNtfsContent::initTestCase()
{
    // A skip here skips the whole class, as there is nothing to compare with.
    if (QStandardPaths::findExecutable(QStringLiteral("icat")).isEmpty())
        QSKIP("icat (sleuthkit) missing");
    for (int sector : {512, 4096}) {
        const QString folder = m_dir.filePath(QString::number(sector));
        QDir().mkpath(folder);
        QProcess make;
        make.start(QStringLiteral("bash"), {FixtureScript(QStringLiteral("make_ntfs_content.sh")), folder,
                                            QString::number(sector)});
        QVERIFY(make.waitForFinished(-1));
        // The script exits with 77 when the image cannot be made on this machine, which is a skip;
        // any other non-zero code fails the run.
        if (make.exitCode() == 77)
            QSKIP(qPrintable(QStringLiteral("fixture not buildable here: ") + make.readAllStandardError()));
        QVERIFY2(make.exitCode() == 0, make.readAllStandardError().constData());
        const QString image = folder + QStringLiteral("/ntfs.img");
        m_images[sector] = image;

        QFile list(folder + QStringLiteral("/files.txt"));
        QVERIFY(list.open(QIODevice::ReadOnly));
        for (const QByteArray &line : list.readAll().split('\n')) {
            // A line is 64 hex digits, two separator characters and the path from offset 66. The
            // length test also drops the empty piece after the last newline.
            if (line.size() > 66)
                m_written[sector][QString::fromUtf8(line.mid(66))] = line.left(64);
        }

        // Captures the deletion mark, the record number and the path, for entries with a $DATA
        // attribute (type 128) only: "-/r * 70-128-1:", a tab and "gone.txt" give "* ", 70 and
        // "gone.txt". For a live file the first capture is empty.
        static const QRegularExpression entry(QStringLiteral("^(?:r/r|-/r) (\\*? ?)(\\d+)-128-\\d+:\\t(.*)$"));
        // Takes the size of the unnamed $DATA stream. The lazy match stops at the first "size:" of
        // the line, ahead of the "init_size:" that non-resident streams also show.
        static const QRegularExpression size(
            QStringLiteral("Type: \\$DATA \\(128-\\d+\\)\\s+Name: N/A\\s+(?:Non-)?Resident[^\\n]*?size: (\\d+)"));
        const QString fls = QString::fromUtf8(RunTool(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), image}));
        for (const QString &line : fls.split('\n')) {
            const auto m = entry.match(line);
            // Leaves out named streams, which fls lists as "file:stream", and everything under a
            // root name that starts with '$', such as the volume's metadata files.
            if (!m.hasMatch() || m.captured(3).contains(':') || m.captured(3).startsWith('$'))
                continue;
            OracleFile f;
            f.deleted = !m.captured(1).isEmpty();
            f.inode = m.captured(2).toUInt();
            f.path = m.captured(3);
            f.istat = QString::fromUtf8(RunTool(QStringLiteral("istat"), {QStringLiteral("-r"), image, QString::number(f.inode)}));
            const auto s = size.match(f.istat);
            QVERIFY2(s.hasMatch(), qPrintable(f.path));
            f.size = s.captured(1).toULongLong();
            f.sha = QCryptographicHash::hash(RunTool(QStringLiteral("icat"), {image, QString::number(f.inode)}),
                                             QCryptographicHash::Sha256)
                        .toHex();
            m_files[sector].append(f);
        }
        // Without a lower bound, an fls output that no longer fits the pattern would leave the
        // tables empty and the tests would compare nothing.
        QVERIFY(m_files[sector].size() >= 9);
    }
}

void TstNtfsContent::cleanup()
{
    // File content is handed over in the global read buffer, not in the reader. QtTest calls this
    // after every row, failed ones included, so no row sees the bytes of the one before.
    gApp.FreeReadBuffer();
}

// Adds one row for each file of each image. With withEmpty false, files of size 0 are left out, as
// they have no runs to compare.
void TstNtfsContent::addRows(bool withEmpty)
{
    QTest::addColumn<int>("sector");
    QTest::addColumn<int>("index");
    for (auto it = m_files.cbegin(); it != m_files.cend(); ++it) {
        for (int i = 0; i < it.value().size(); ++i) {
            if (withEmpty || it.value()[i].size)
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(it.key()).arg(it.value()[i].path)))
                    << it.key() << i;
        }
    }
}

void TstNtfsContent::contentMatchesIcat_data()
{
    addRows(true);
}

// Reads each file twice: first by record number through the $MFT run list, then from a stored
// location as after a deep scan. Both must give icat's hash.
void TstNtfsContent::contentMatchesIcat()
{
    QFETCH(int, sector);
    QFETCH(int, index);
    const OracleFile &f = m_files[sector][index];
    // The image keeps what was written, also for the deleted file.
    QCOMPARE(f.sha, m_written[sector].value(f.path));

    NTFileSys reader;
    QVERIFY(OpenNtfsImage(reader, m_images[sector]));
    // SectorUnits counts 512-byte units in a sector: 1 for 512, 8 for 4096.
    QCOMPARE(reader.SectorUnits, quint32(sector / 512));
    FoundEntry entry{};
    entry.id = f.inode;
    entry.size = f.size;
    entry.attributes = kAttrFile;
    std::vector<quint8> recordCopy(kRecordCopyBytes, 0);
    quint32 length = 0, clusters = 0;
    quint8 resident = 0;
    const bool read = reader.ReadFileContent(entry, f.size, &length, &clusters, &resident, recordCopy.data());
    // For an empty file the reader is expected to return false, and there are no bytes to compare.
    if (f.size == 0) {
        QVERIFY(!read);
        return;
    }
    QVERIFY(read);
    QVERIFY(gApp.ReadBuffer);
    const QByteArray content(reinterpret_cast<const char *>(gApp.ReadBuffer), int(f.size));
    QCOMPARE(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex(), f.sha);
    // Only these two fixture files keep their data inside the $MFT record; all others must be
    // reported as non-resident.
    QCOMPARE(resident == 1, f.path.endsWith(QLatin1String("report.txt")) || f.path.endsWith(QLatin1String("withads.txt")));
    // The entry started zeroed, so the flag can only come from ReadFileContent, which gets the
    // entry by reference.
    QCOMPARE(bool(entry.entryFlags & kEntryCompressedOrFatChain), f.path.startsWith(QLatin1String("comp/")));
    // Optional, as the ntfs-3g tools may not be installed. They look a file up by path, which a
    // deleted file no longer has.
    if (!f.deleted && !QStandardPaths::findExecutable(QStringLiteral("ntfscat")).isEmpty()) {
        // ntfs-3g's own tools agree on the compressed flag and the content.
        const QString path = QLatin1Char('/') + f.path;
        const QByteArray info = RunTool(QStringLiteral("ntfsinfo"), {QStringLiteral("-F"), path, m_images[sector]});
        QCOMPARE(info.contains("COMPRESSED"), bool(entry.entryFlags & kEntryCompressedOrFatChain));
        QCOMPARE(QCryptographicHash::hash(RunTool(QStringLiteral("ntfscat"), {m_images[sector], path}),
                                          QCryptographicHash::Sha256)
                     .toHex(),
                 f.sha);
    }
    if (entry.entryFlags & kEntryCompressedOrFatChain)
        QVERIFY(length >= f.size); // the bytes the units gave, up to the last one's output

    // After a deep scan the record is found by its stored location instead
    // of the $MFT run list (here: a reader that has none).
    quint64 second = 0;
    quint16 slot = 0;
    // With at most one record per read the address is just a sector and slot stays 0. With
    // several, slot is the byte offset of the record within the data read there.
    const quint64 at = reader.RecordsPerRead <= 1 ? reader.GetMftRecordSector(f.inode, &second, false)
                                                  : reader.GetMftRecordPosition(f.inode, &slot, false);
    NTFileSys deep;
    QVERIFY(OpenNtfsImage(deep, m_images[sector]));
    // With the run list and its count gone, the second read can succeed only through the location
    // maps.
    deep.MftRunList.clear();
    deep.MftRunCount = 0;
    // One object goes into both maps, by id and by record number. The two keys are equal here,
    // while a real deep scan hands out ids of its own.
    auto *location = new NtfsRecordLocation{at, slot, f.inode, 0, f.inode, 1, 0};
    deep.LocationById.insert(f.inode, location);
    deep.LocationByRecord.insert(f.inode, location);
    FoundEntry found{};
    found.id = f.inode;
    found.location = at;
    // The entry holds the slot as an index, the location as a byte offset: 2048 becomes 2.
    found.recordSlot = quint8(slot / 1024);
    found.attributes = kAttrFile;
    QVERIFY(deep.ReadFileContent(found, f.size, &length, &clusters, &resident, recordCopy.data()));
    QCOMPARE(QCryptographicHash::hash(QByteArray::fromRawData(reinterpret_cast<const char *>(gApp.ReadBuffer), int(f.size)),
                                      QCryptographicHash::Sha256)
                 .toHex(),
             f.sha);
}

void TstNtfsContent::runListMatchesIstat_data()
{
    addRows(false);
}

void TstNtfsContent::runListMatchesIstat()
{
    QFETCH(int, sector);
    QFETCH(int, index);
    const OracleFile &f = m_files[sector][index];
    // Empty for a resident file, whose data has no clusters.
    const Extents expected = ExtentsFromIstat(f.istat);
    NTFileSys reader;
    QVERIFY(OpenNtfsImage(reader, m_images[sector]));
    FoundEntry entry{};
    entry.id = f.inode;
    quint32 bytes = 0, clusters = 0;
    std::vector<quint8> recordCopy(kRecordCopyBytes, 0);
    const QByteArray runs = reader.GetDataRunList(entry, &bytes, &clusters, recordCopy.data());
    if (expected.isEmpty()) {
        QVERIFY(runs.isEmpty()); // resident
        // For a resident file bytes is still set, while for any other it is the length of the run
        // list, as checked below.
        QVERIFY(bytes != 0);
        return;
    }
    // Valid only after GetDataRunList, which sets the flag in the zeroed entry.
    const bool compressed = entry.entryFlags & kEntryCompressedOrFatChain;
    QCOMPARE(quint32(runs.size()), bytes);
    Extents got = ExtentsFromRuns(runs, compressed);
    quint64 decoded = 0;
    for (const auto &e : got)
        decoded += e.second;
    QCOMPARE(quint64(clusters), decoded);
    // istat stops a compressed list at the allocated size; the mapping
    // pairs go on to the end of the last compression unit with a hole.
    quint64 total = 0;
    for (const auto &e : expected)
        total += e.second;
    if (compressed) {
        QVERIFY(decoded >= total && decoded - total < 16);
        // Cuts the decoded runs to istat's total. With a total of 8 and runs of 5 clusters and an
        // 11-cluster hole, 16 are decoded; the first run stays 5, the hole becomes 3 and left ends
        // at 0.
        quint64 left = total;
        Extents clipped;
        for (const auto &e : got) {
            AddExtent(clipped, e.first, qMin(e.second, left));
            left -= qMin(e.second, left);
        }
        got = clipped;
    } else {
        QCOMPARE(decoded, total);
    }
    QCOMPARE(got, expected);

}

void TstNtfsContent::namesParentAndTimesMatchIstat_data()
{
    addRows(true);
}

void TstNtfsContent::namesParentAndTimesMatchIstat()
{
    QFETCH(int, sector);
    QFETCH(int, index);
    const OracleFile &f = m_files[sector][index];
    NTFileSys reader;
    QVERIFY(OpenNtfsImage(reader, m_images[sector]));
    quint64 second = 0;
    quint16 slot = 0;
    const quint64 at = reader.RecordsPerRead <= 1 ? reader.GetMftRecordSector(f.inode, &second, false)
                                                  : reader.GetMftRecordPosition(f.inode, &slot, false);
    // Sector 0 holds the boot sector, so it can never be the place of a record.
    QVERIFY(at != 0);
    std::vector<quint8> record(16384, 0);
    // Reads at least one whole sector and at least one whole record: 4096 bytes for a 1024-byte
    // record on 4096-byte sectors. The buffer must be as large as the greater of the two.
    QVERIFY(reader.ReadVolumeSectors(at, record.data(), qMax<quint32>(quint32(sector), reader.MftRecordBytes)));
    quint8 *r = record.data() + slot;

    // The getter returns an array the caller owns, so it needs the array form of unique_ptr.
    std::unique_ptr<char16_t[]> name(reader.GetLongFileName(r));
    QVERIFY(name);
    const QString text = QString::fromUtf16(name.get(), NTFileSys::GetNameLength(name.get()));
    QCOMPARE(text, f.path.section('/', -1));
    std::unique_ptr<char16_t[]> shortName(reader.GetShortFileName(r));
    QVERIFY(shortName); // ntfs-3g writes one POSIX/Win32+DOS name: the same
    QCOMPARE(QString::fromUtf16(shortName.get()), text);

    quint32 parent = 0;
    reader.GetParentRecordNumber(r, &parent);
    const auto parentMatch = QRegularExpression(QStringLiteral("Parent MFT Entry: (\\d+)")).match(f.istat);
    // If istat's line were not found, the expected value would be 0, the record of $MFT itself,
    // and the comparison would fail.
    QCOMPARE(parent, parentMatch.captured(1).toUInt());

    quint32 ch = 0, cl = 0, mh = 0, ml = 0;
    // Starts at a value other than the expected 0, so the check below shows that the getter wrote
    // it.
    quint8 system = 9;
    reader.GetStandardInfo(r, &ch, &cl, &mh, &ml, &system);
    // istat prints times for $STANDARD_INFORMATION and again for $FILE_NAME. Cutting the text
    // before the second block keeps a match there from hiding a wrong standard time.
    const QString si = f.istat.section(QStringLiteral("$FILE_NAME Attribute Values"), 0, 0);
    QVERIFY(si.contains(QStringLiteral("Created:\t") + FileTimeText(ch, cl)));
    QVERIFY(si.contains(QStringLiteral("File Modified:\t") + FileTimeText(mh, ml)));
    QCOMPARE(system, quint8(0));

    // One parse serves all getters: running them again gives the same.
    FileRecordInfo info{};
    QCOMPARE(reader.ParseFileRecord(r, &info), 1);
    std::unique_ptr<char16_t[]> again(reader.GetLongFileName(r));
    QCOMPARE(QString::fromUtf16(again.get()), text);
}

void TstNtfsContent::folderIndexMatchesIcat_data()
{
    QTest::addColumn<int>("sector");
    QTest::newRow("512") << 512;
    QTest::newRow("4096") << 4096;
}

void TstNtfsContent::folderIndexMatchesIcat()
{
    QFETCH(int, sector);
    // The root folder's index allocation ($I30, type 160).
    const QByteArray expected = RunTool(QStringLiteral("icat"), {m_images[sector], QStringLiteral("5-160")});
    // A failed icat also gives nothing; the fixture's root must hold enough entries to need an
    // index allocation.
    QVERIFY(!expected.isEmpty());
    NTFileSys reader;
    QVERIFY(OpenNtfsImage(reader, m_images[sector]));
    FoundEntry entry{};
    entry.id = 5;
    entry.attributes = kAttrFolder;
    quint32 length = 0, clusters = 0;
    quint8 resident = 0;
    // Unlike an empty file, a folder is read with size 0: its length comes from the index, and no
    // record copy is asked for.
    QVERIFY(reader.ReadFileContent(entry, 0, &length, &clusters, &resident, nullptr));
    // SectorsPerCluster counts the volume's own sectors, so SectorUnits is needed to get bytes: 1
    // * 8 * 512 = 4096 with one 4096-byte sector a cluster.
    const quint32 clusterBytes = reader.SectorsPerCluster * reader.SectorUnits * 512;
    QCOMPARE(quint64(clusters) * clusterBytes, quint64(expected.size()));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(gApp.ReadBuffer), expected.size()), expected);
}

// Needs no display. The moc include has to follow because the Q_OBJECT class is defined in a
// source file.
QTEST_GUILESS_MAIN(TstNtfsContent)
#include "tst_ntfs_content.moc"
