// The NTFS deep scan on real images (mkntfs + ntfs-3g) and copies of them
// with parts of the metadata zeroed, against The Sleuth Kit's view of the
// healthy image: the listing (paths, deleted marks, sizes, times), each
// record's location and parent, the $MFT run list from the mirror, the
// cluster size voted by the records, and the records a quick scan kept.
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/ntfs/NTFileSys.h"
#include "fs/ntfs/QNTFSThread.h"
#include "model/FileTypeView.h"
#include "model/FoundModel.h"

#include "FixtureRun.h"
#include "ListingOracle.h"
#include "NtfsExtents.h"
#include "NtfsImage.h"
#include "NtfsScanRun.h"
#include "ProgramOutput.h"

#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

// The deep scan of scan_image over `image`, with times.
QString ScanImage(const QString &mode, const QString &image, QString *errors = nullptr)
{
    int code = -1;
    const QString out = RunProgram(qEnvironmentVariable("SX_SCAN_IMAGE"),
                                   {"--fs", "ntfs", "--mode", mode, "--times", image}, &code, errors);
    return code == 0 ? out : QString();
}

// The record numbers fls gives the paths of the image.
QMap<QString, quint32> FlsRecords(const QString &image)
{
    QMap<QString, quint32> out;
    static const QRegularExpression line(QStringLiteral("^\\S+ (?:\\* )?(\\d+)-\\d+-\\d+:\\t(.*)$"));
    for (const QString &text : RunProgram(QStringLiteral("fls"), {"-r", "-p", image}).split(QLatin1Char('\n'))) {
        const auto m = line.match(text);
        if (m.hasMatch())
            out.insert(m.captured(2), m.captured(1).toUInt());
    }
    return out;
}

} // namespace

class TstNtfsDeepScan : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void listingMatchesFls_data();
    void listingMatchesFls();
    void deepEqualsQuick();
    void clusterSizeVoted_data();
    void clusterSizeVoted();
    void locationsMatchIstat();
    void runListFromMirror();
    void keptRecordTable_data();
    void keptRecordTable();

private:
    // The damaged set of one builder, made once (folder under m_dir).
    QString DamagedSet(const QString &name, const QStringList &builder);

    QTemporaryDir m_dir;
    QString m_fixture; // the set of make_ntfs_fixture.sh
    QMap<QString, QString> m_sets;
};

QString TstNtfsDeepScan::DamagedSet(const QString &name, const QStringList &builder)
{
    if (m_sets.contains(name))
        return m_sets.value(name);
    const QString folder = m_dir.filePath(name);
    QString error;
    const bool made = RunFixtureScript(QStringLiteral("make_ntfs_damaged.sh"), QStringList{folder} + builder, 600000, &error);
    m_sets.insert(name, made ? folder : QString());
    if (!made)
        qWarning("%s", qPrintable(error));
    return m_sets.value(name);
}

void TstNtfsDeepScan::initTestCase()
{
    QVERIFY(m_dir.isValid());
    if (QStandardPaths::findExecutable(QStringLiteral("fls")).isEmpty())
        return;
    m_fixture = DamagedSet(QStringLiteral("fixture"), {QStringLiteral("make_ntfs_fixture.sh")});
}

void TstNtfsDeepScan::cleanup()
{
    ClearFoundModel();
    DeleteNtfsReader();
    FreeDrive(gApp.SelectedDrive);
    gApp.SelectedDrive = nullptr;
}

namespace {

const QStringList kFixture{QStringLiteral("make_ntfs_fixture.sh")};
// $MFT in many runs; the fill folder's $FILE_NAME in an extension record.
const QStringList kFragmented{QStringLiteral("make_ntfs_fragmented.sh"), QStringLiteral("48"), QStringLiteral("4"),
                              QStringLiteral("12000")};
// One MFT record a cluster.
const QStringList kSmallClusters{QStringLiteral("make_ntfs_fragmented.sh"), QStringLiteral("24"), QStringLiteral("1"),
                                 QStringLiteral("100"), QStringLiteral("1024")};
// 4096-byte sectors, 4096-byte records.
const QStringList kLargeSectors{QStringLiteral("make_ntfs_content.sh"), QStringLiteral("4096")};

} // namespace

void TstNtfsDeepScan::listingMatchesFls_data()
{
    QTest::addColumn<QString>("set");
    QTest::addColumn<QStringList>("builder");
    QTest::addColumn<QString>("copy");
    QTest::newRow("healthy volume") << "fixture" << kFixture << "healthy";
    // The $MFT's run list comes from its mirror.
    QTest::newRow("$MFT record 0 zeroed") << "fixture" << kFixture << "mft0";
    // fls loses the live folder's subtree; the deep scan files it under
    // "Lost Folders/Folder <record>".
    QTest::newRow("folder record zeroed") << "fixture" << kFixture << "folder";
    // No $MFT to go by (fls: "Cannot determine file system type"): every
    // cluster is searched for the records.
    QTest::newRow("boot sectors zeroed") << "fixture" << kFixture << "boots";
    QTest::newRow("record 0 and its mirror zeroed") << "fixture" << kFixture << "nomft";
    QTest::newRow("fragmented $MFT") << "frag" << kFragmented << "healthy";
    QTest::newRow("1 KiB clusters") << "frag1k" << kSmallClusters << "healthy";
    QTest::newRow("1 KiB clusters, boot sectors zeroed") << "frag1k" << kSmallClusters << "boots";
    QTest::newRow("4096-byte sectors") << "content4k" << kLargeSectors << "healthy";
    QTest::newRow("4096-byte sectors, boot sectors zeroed") << "content4k" << kLargeSectors << "boots";
}

// Every file and folder fls lists on the healthy image, with its path,
// deleted mark, size, modification and creation time (the volume's own
// files, named streams and fls's nameless orphans left out), except what a
// zeroed record took away; nothing else but the "Raw Data" branch.
void TstNtfsDeepScan::listingMatchesFls()
{
    QFETCH(QString, set);
    QFETCH(QStringList, builder);
    QFETCH(QString, copy);
    if (m_fixture.isEmpty())
        QSKIP("root, FUSE, ntfs-3g and sleuthkit are needed for the NTFS fixtures");
    const QString folder = DamagedSet(set, builder);
    QVERIFY(!folder.isEmpty());
    QFile body(folder + QStringLiteral("/healthy.fls"));
    QVERIFY(body.open(QIODevice::ReadOnly));
    QString folderRecord;
    if (QFile f(folder + QStringLiteral("/folder.record")); f.open(QIODevice::ReadOnly))
        folderRecord = QString::fromLatin1(f.readAll()).trimmed();
    const QString lost = QStringLiteral("Lost Folders/Folder ") + folderRecord;
    Listing expected = FlsBodyListing(QString::fromUtf8(body.readAll()), true, [&](const QString &path) {
        if (copy != QLatin1String("folder"))
            return path;
        if (path == QLatin1String("Documents"))
            return QString();
        return path.startsWith(QLatin1String("Documents/")) ? lost + path.mid(9) : path;
    });
    if (copy == QLatin1String("folder")) {
        QVERIFY(folderRecord.toUInt() >= 16);
        expected.insert(QStringLiteral("Lost Folders"), QStringLiteral("0\t-\t0\t0"));
        expected.insert(lost, QStringLiteral("0\t-\t0\t0"));
    }
    QVERIFY(expected.size() > 5);
    // What the records give; files found by their content are another test's.
    Listing listed = ScanImageListing(ScanImage(QStringLiteral("deep"), folder + QLatin1Char('/') + copy + QStringLiteral(".img")), true);
    for (auto it = listed.begin(); it != listed.end();)
        it = it.key().startsWith(QLatin1String("Raw Data")) ? listed.erase(it) : std::next(it);
    QVERIFY2(listed == expected, qPrintable(ListingDifferences(listed, expected)));
}

void TstNtfsDeepScan::deepEqualsQuick()
{
    if (m_fixture.isEmpty())
        QSKIP("root, FUSE, ntfs-3g and sleuthkit are needed for the NTFS fixtures");
    const QString image = m_fixture + QStringLiteral("/healthy.img");
    const Listing quick = ScanImageListing(ScanImage(QStringLiteral("quick"), image), true);
    const Listing deep = ScanImageListing(ScanImage(QStringLiteral("deep"), image), true);
    QVERIFY(quick.size() > 30);
    QVERIFY2(deep == quick, qPrintable(ListingDifferences(deep, quick)));
}

void TstNtfsDeepScan::clusterSizeVoted_data()
{
    QTest::addColumn<QString>("set");
    QTest::addColumn<QStringList>("builder");
    QTest::addColumn<int>("sectorSize"); // as the drive gives it
    QTest::addColumn<int>("voted");
    QTest::newRow("4 KiB clusters") << "fixture" << kFixture << 512 << 8;
    QTest::newRow("1 KiB clusters") << "frag1k" << kSmallClusters << 512 << 2;
    QTest::newRow("4096-byte sectors") << "content4k" << kLargeSectors << 4096 << 1;
    // The same volume read in 512-byte units: eight of them a cluster.
    QTest::newRow("4096-byte sectors read as 512") << "content4k" << kLargeSectors << 512 << 8;
}

// With both boot sectors zeroed, the records of the volume's first quarter
// vote for the cluster size: allocated size = clusters x sector x 2^k.
void TstNtfsDeepScan::clusterSizeVoted()
{
    QFETCH(QString, set);
    QFETCH(QStringList, builder);
    QFETCH(int, sectorSize);
    QFETCH(int, voted);
    if (m_fixture.isEmpty())
        QSKIP("root, FUSE, ntfs-3g and sleuthkit are needed for the NTFS fixtures");
    const QString folder = DamagedSet(set, builder);
    QVERIFY(!folder.isEmpty());
    NTFileSys *reader = PrepareNtfsReader(folder + QStringLiteral("/boots.img"), quint32(sectorSize));
    QCOMPARE(reader->ReadBootSector(), 0);
    QSignalSpy texts(reader, &NTFileSys::ProcessInfo);
    QCOMPARE(int(reader->SearchCriticalInfo(32)), voted);
    QVERIFY(!texts.isEmpty());
    QCOMPARE(texts.first().first().toString(), QStringLiteral("Searching Critical Information"));
    QVERIFY(texts.at(1).first().toString().startsWith(QLatin1String("Reading Sector ")));
}

// Each listed record's location: a FILE record of fls's number for that
// path at the stored sector and slot, with istat's parent.
void TstNtfsDeepScan::locationsMatchIstat()
{
    if (m_fixture.isEmpty())
        QSKIP("root, FUSE, ntfs-3g and sleuthkit are needed for the NTFS fixtures");
    const QString image = m_fixture + QStringLiteral("/healthy.img");
    const QMap<QString, quint32> records = FlsRecords(image);
    ScanNtfsThroughThread(image, true);
    NTFileSys *reader = gApp.NtfsReader;
    QFile file(image);
    QVERIFY(file.open(QIODevice::ReadOnly));
    int checked = 0;
    ModelListing([&](FoundEntry *e, const QString &path) {
        const NtfsRecordLocation *l = reader->LocationById.value(e->id, nullptr);
        QVERIFY2(l, qPrintable(path));
        QVERIFY2(records.contains(path), qPrintable(path));
        QCOMPARE(l->recordNumber, records.value(path));
        QCOMPARE(l->isFile, IsFolderEntry(*e) ? 0u : 1u);
        QVERIFY(file.seek(qint64(l->sector) * 512 + l->slotOffset));
        const QByteArray record = file.read(48);
        QVERIFY(record.startsWith("FILE"));
        QCOMPARE(ReadLittleEndian32(reinterpret_cast<const quint8 *>(record.constData()) + 44), l->recordNumber);
        const QString istat = RunProgram(QStringLiteral("istat"), {image, QString::number(l->recordNumber)});
        const auto m = QRegularExpression(QStringLiteral("Parent MFT Entry: (\\d+)")).match(istat);
        QVERIFY(m.hasMatch());
        QCOMPARE(l->parentRecord, m.captured(1).toUInt());
        ++checked;
    });
    QVERIFY(checked > 30);
}

// Record 0 zeroed: the $MFT's runs from the record in $MFTMirr, the runs of
// record 0 on the healthy image (istat -r shows them up to the data size);
// both copies zeroed: none.
void TstNtfsDeepScan::runListFromMirror()
{
    if (m_fixture.isEmpty())
        QSKIP("root, FUSE, ntfs-3g and sleuthkit are needed for the NTFS fixtures");
    const Extents shown = ExtentsFromIstat(RunProgram(QStringLiteral("istat"), {"-r", m_fixture + QStringLiteral("/healthy.img"), "0"}));
    QVERIFY(!shown.isEmpty());
    QMap<QString, Extents> loaded;
    for (const QString &copy : {QStringLiteral("healthy"), QStringLiteral("mft0"), QStringLiteral("nomft")}) {
        NTFileSys *reader = PrepareNtfsReader(m_fixture + QLatin1Char('/') + copy + QStringLiteral(".img"));
        QCOMPARE(reader->ReadBootSector(), 1);
        QCOMPARE(reader->LoadMftRunList(), copy == QLatin1String("nomft") ? 0 : 1);
        QCOMPARE(reader->MftRunListLength, reader->MftRunCount * 18);
        loaded.insert(copy, ExtentsFromRuns(reader->MftRunList, false));
        cleanup();
    }
    QCOMPARE(loaded.value(QStringLiteral("mft0")), loaded.value(QStringLiteral("healthy")));
    QVERIFY(loaded.value(QStringLiteral("nomft")).isEmpty());
    // The allocated runs, cut where istat stops showing them.
    quint64 left = 0;
    for (const auto &e : shown)
        left += e.second;
    Extents cut;
    for (const auto &e : loaded.value(QStringLiteral("mft0"))) {
        const quint64 take = qMin<quint64>(e.second, left);
        AddExtent(cut, e.first, take);
        left -= take;
    }
    QCOMPARE(cut, shown);
}

void TstNtfsDeepScan::keptRecordTable_data()
{
    QTest::addColumn<bool>("sameSource");
    QTest::newRow("quick scan of the same volume") << true;
    QTest::newRow("quick scan of another volume") << false;
}

// The records a quick scan kept stand in for the $MFT of the same volume
// (its user records zeroed after the quick scan, the deep scan still lists
// them all); another volume's records are dropped, never listed.
void TstNtfsDeepScan::keptRecordTable()
{
    QFETCH(bool, sameSource);
    if (m_fixture.isEmpty())
        QSKIP("root, FUSE, ntfs-3g and sleuthkit are needed for the NTFS fixtures");
    const QString quickImage = m_dir.filePath(QStringLiteral("kept.img"));
    const QString deepImage = sameSource ? quickImage : m_dir.filePath(QStringLiteral("other.img"));
    for (const QString &path : {quickImage, deepImage}) {
        QFile::remove(path);
        QVERIFY(QFile::copy(m_fixture + QStringLiteral("/healthy.img"), path));
    }
    // The times of every entry as well: the table keeps them apart from
    // the model.
    Listing quickTimes, deepTimes;
    auto timesInto = [](Listing &times) {
        return [&times](FoundEntry *e, const QString &path) {
            times.insert(path, QStringLiteral("%1:%2 %3:%4")
                                   .arg(e->createdTimeHigh)
                                   .arg(e->createdTimeLow)
                                   .arg(e->modifiedTimeHigh)
                                   .arg(e->modifiedTimeLow));
        };
    };
    ScanNtfsThroughThread(quickImage, false);
    const Listing quick = ModelListing(timesInto(quickTimes));
    NTFileSys *reader = gApp.NtfsReader;
    QVERIFY(!reader->MftRecordTable.empty());
    QVERIFY(quick.size() > 30);
    // Records 16 and up of the $MFT (one run here, at cluster 4).
    QCOMPARE(reader->MftFirstSector, quint64(32));
    QCOMPARE(reader->MftRunCount, 1u);
    {
        QFile f(deepImage);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const int bytes = int(reader->MftRunCovered * 512 - 16 * 1024);
        QVERIFY(f.seek(32 * 512 + 16 * 1024));
        QVERIFY(f.write(QByteArray(bytes, '\0')) == bytes);
    }
    ClearFoundModel();
    ScanNtfsThroughThread(deepImage, true);
    QVERIFY(reader->MftRecordTable.empty());
    const Listing deep = ModelListing(timesInto(deepTimes));
    if (sameSource) {
        QVERIFY2(deep == quick, qPrintable(ListingDifferences(deep, quick)));
        QVERIFY2(deepTimes == quickTimes, qPrintable(ListingDifferences(deepTimes, quickTimes)));
    } else {
        QVERIFY2(deep.isEmpty(), qPrintable(deep.keys().join(QLatin1Char(','))));
    }
}

QTEST_GUILESS_MAIN(TstNtfsDeepScan)
#include "tst_ntfs_deep_scan.moc"
