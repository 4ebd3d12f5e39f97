// A fragmented NTFS volume (filled with 4 KiB files, every other deleted, a
// 12 MB file written into the holes): about a thousand runs spread over
// extension records behind a non-resident $ATTRIBUTE_LIST, and a $MFT of
// well over a hundred runs. Checked against icat and istat.
#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "fs/ntfs/NTFileSys.h"
#include "model/FoundEntry.h"

#include "NtfsImage.h"
#include "TestPaths.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <vector>

namespace {

// Waits without a time limit and returns standard output only. A tool that cannot start or that
// crashes gives an empty array; a nonzero exit code is not looked at, so callers check the text
// they get.
QByteArray RunTool(const QString &tool, const QStringList &args)
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit)
        return {};
    return p.readAllStandardOutput();
}

} // namespace

// One image, built in initTestCase, serves all tests, with m_inode and m_istat as the reference
// data for its large file. Each test opens the image with readers of its own, so reader state does
// not carry over; the read buffer in gApp does, which is why cleanup frees it.
class TstNtfsFragmented : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void contentMatchesIcat();
    void runsMatchIstat();
    void extensionRecordsFollowTheList();
    void everyMftRecordIsLocated();

private:
    // Loads the first 1024 bytes of the large file's MFT record into a zeroed buffer; false if it
    // is not located or not readable.
    bool readBaseRecord(NTFileSys &reader, std::vector<quint8> &record);
    QTemporaryDir m_dir;
    QString m_image;
    quint32 m_inode = 0;
    QByteArray m_istat;
};

void TstNtfsFragmented::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("icat")).isEmpty())
        QSKIP("icat (sleuthkit) missing");
    QProcess make;
    make.start(QStringLiteral("bash"), {FixtureScript(QStringLiteral("make_ntfs_fragmented.sh")), m_dir.path(),
                                        QStringLiteral("48"), QStringLiteral("4"), QStringLiteral("12000")});
    QVERIFY(make.waitForFinished(-1));
    // Exit code 77 means the fixture cannot be built on this machine, which skips the whole class.
    // Any other nonzero code is a failure.
    if (make.exitCode() == 77)
        QSKIP(qPrintable(QStringLiteral("fixture not buildable here: ") + make.readAllStandardError()));
    QVERIFY2(make.exitCode() == 0, make.readAllStandardError().constData());
    m_image = m_dir.filePath(QStringLiteral("ntfs.img"));
    m_inode = RunTool(QStringLiteral("ifind"), {QStringLiteral("-n"), QStringLiteral("/large.bin"), m_image})
                  .trimmed()
                  .toUInt();
    // toUInt gives 0 for empty or non-numeric text, so this also catches an ifind that is missing
    // or did not find the file.
    QVERIFY(m_inode != 0);
    m_istat = RunTool(QStringLiteral("istat"), {QStringLiteral("-r"), m_image, QString::number(m_inode)});
    // The shape this test is about.
    QVERIFY(m_istat.contains("$ATTRIBUTE_LIST (32-"));
    QVERIFY(m_istat.contains("Non-Resident"));
    // Guards the fixture: with few runs the tests below could pass without ever leaving the base
    // record.
    QVERIFY(m_istat.count("Starting address") > 300);
    const QByteArray mft = RunTool(QStringLiteral("istat"), {QStringLiteral("-r"), m_image, QStringLiteral("0")});
    QVERIFY(mft.count("Starting address") > 100);
}

void TstNtfsFragmented::cleanup()
{
    gApp.FreeReadBuffer();
}

bool TstNtfsFragmented::readBaseRecord(NTFileSys &reader, std::vector<quint8> &record)
{
    quint64 second = 0;
    const quint64 sector = reader.GetMftRecordSector(m_inode, &second, false);
    record.assign(8192, 0);
    // Sector 0 stands for "not located", so no read is tried then.
    return sector && reader.ReadVolumeSectors(sector, record.data(), 1024);
}

void TstNtfsFragmented::contentMatchesIcat()
{
    QFile list(m_dir.filePath(QStringLiteral("files.txt")));
    QVERIFY(list.open(QIODevice::ReadOnly));
    // The list starts with the SHA-256 of the large file as 64 hex digits. Checking icat against
    // it first makes icat's output a sound reference for the reader.
    const QByteArray written = list.readAll().left(64);
    const QByteArray icat = RunTool(QStringLiteral("icat"), {m_image, QString::number(m_inode)});
    QCOMPARE(QCryptographicHash::hash(icat, QCryptographicHash::Sha256).toHex(), written);

    NTFileSys reader;
    QVERIFY(OpenNtfsImage(reader, m_image));
    FoundEntry entry{};
    entry.id = m_inode;
    entry.size = quint64(icat.size());
    entry.attributes = kAttrFile;
    quint32 length = 0, clusters = 0;
    quint8 resident = 0;
    QVERIFY(reader.ReadFileContent(entry, entry.size, &length, &clusters, &resident, nullptr));
    // The cluster count must cover the size rounded up to whole 4096-byte clusters: 5000 bytes
    // would give (5000 + 4095) / 4096 = 2 clusters, or 8192 bytes.
    QCOMPARE(quint64(clusters) * 4096, (entry.size + 4095) / 4096 * 4096);
    QCOMPARE(QByteArray::fromRawData(reinterpret_cast<const char *>(gApp.ReadBuffer), icat.size()), icat);

    // After a deep scan: no $MFT run list, every record known by the
    // location where the scan met it, filed under the id the scan gave it
    // (record number - base number); one is filed under a foreign id and is
    // found by its record number.
    NTFileSys deep;
    QVERIFY(OpenNtfsImage(deep, m_image));
    const quint32 base = 1000;
    // The first reader, which still has its run list, supplies the sectors for the second. With
    // inode 5000 the ids would be 4000, 4001, 7, 4003 and so on, while LocationByRecord keeps the
    // real record numbers as keys.
    for (quint32 n = m_inode; n < m_inode + 8; ++n) {
        quint64 second = 0;
        const quint64 at = reader.GetMftRecordSector(n, &second, false);
        QVERIFY(at && !second);
        const quint32 id = n == m_inode + 2 ? 7 : n - base;
        auto *location = new NtfsRecordLocation{at, 0, id, 0, n, 1, 0};
        deep.LocationById.insert(id, location);
        deep.LocationByRecord.insert(n, location);
    }
    // Opening the image filled the run list; emptying it leaves the two location maps as the way
    // to find records.
    deep.MftRunList.clear();
    deep.MftRunCount = 0;
    deep.BaseRecordNumber = base;
    FoundEntry found{};
    found.id = m_inode - base;
    found.location = deep.LocationByRecord.value(m_inode)->sector;
    found.attributes = kAttrFile;
    // Dropped so that the comparison below cannot succeed on bytes left from the first read.
    gApp.FreeReadBuffer();
    QVERIFY(deep.ReadFileContent(found, entry.size, &length, &clusters, &resident, nullptr));
    QCOMPARE(QByteArray::fromRawData(reinterpret_cast<const char *>(gApp.ReadBuffer), icat.size()), icat);
}

void TstNtfsFragmented::runsMatchIstat()
{
    NTFileSys reader;
    QVERIFY(OpenNtfsImage(reader, m_image));
    FoundEntry entry{};
    entry.id = m_inode;
    quint32 bytes = 0, clusters = 0;
    // Both ways of collecting the runs, GetDataRunList and LoadAttrListRunList, must give the same
    // list.
    for (int shared = 0; shared < 2; ++shared) {
        const QByteArray runs = shared ? reader.LoadAttrListRunList(entry, &bytes, &clusters, nullptr)
                                       : reader.GetDataRunList(entry, &bytes, &clusters, nullptr);
        QCOMPARE(quint32(runs.size()), bytes);
        QVERIFY(!gApp.RunListBuffer); // the shared buffer is released again
        QStringList got;
        qint64 cluster = 0;
        for (int i = 0; i + kRunRecordBytes <= runs.size(); i += kRunRecordBytes) {
            RunRecord r;
            std::memcpy(&r, runs.constData() + i, sizeof r);
            // A run's position builds on the one before it, so cluster is carried through the loop
            // and starts at 0 in each pass.
            cluster = ApplyRunPosition(cluster, r.tag, r.offsetField, r.offsetSize);
            got << QStringLiteral("%1,%2").arg(cluster).arg(r.length);
        }
        QStringList expected;
        static const QRegularExpression run(QStringLiteral("Starting address: (\\d+), length: (\\d+)"));
        // The $DATA attribute's runs (the list attribute has runs too).
        const QString text = QString::fromUtf8(m_istat);
        auto it = run.globalMatch(text.mid(text.indexOf(QLatin1String("Type: $DATA (128-"))));
        while (it.hasNext()) {
            const auto m = it.next();
            // "Starting address: 500, length: 3" becomes "500,3", the same form as the entries of
            // got.
            expected << m.captured(1) + QLatin1Char(',') + m.captured(2);
        }
        QCOMPARE(got, expected);
    }

    // The size over all extension records.
    std::vector<quint8> record;
    QVERIFY(readBaseRecord(reader, record));
    FileRecordInfo info{};
    QCOMPARE(reader.ParseFileRecord(record.data(), &info), 1);
    QVERIFY(reader.HasAttributeList);
    quint64 size = 0;
    reader.GetFileSizeWithAttrList(record.data(), &size);
    // The size is the allocated one, in whole clusters, not the file's byte length; clusters still
    // holds the value from the second pass above.
    QCOMPARE(size, quint64(clusters) * 4096);
}

void TstNtfsFragmented::extensionRecordsFollowTheList()
{
    // The list's own bytes, parsed here: the records of its $DATA entries.
    static const QRegularExpression listId(QStringLiteral("\\$ATTRIBUTE_LIST \\((32-\\d+)\\)"));
    const QString id = listId.match(QString::fromUtf8(m_istat)).captured(1);
    const QByteArray list = RunTool(QStringLiteral("icat"), {m_image, QString::number(m_inode) + QLatin1Char('-') + id});
    QVector<quint32> expected;
    for (int at = 0; at + 24 <= list.size();) {
        const auto *e = reinterpret_cast<const quint8 *>(list.constData() + at);
        // In a list entry the type is at offset 0, the entry length at 4, the name length at 6 and
        // the record reference at 16, of which the low 32 bits are read.
        if (e[0] == 0x80 && e[6] == 0) // unnamed $DATA
            expected << ReadLittleEndian32(e + 16);
        const quint16 length = ReadLittleEndian16(e + 4);
        // A zero length would leave the loop at the same entry forever.
        if (!length)
            break;
        at += length;
    }
    QVERIFY(expected.size() >= 3);

    NTFileSys reader;
    QVERIFY(OpenNtfsImage(reader, m_image));
    std::vector<quint8> record;
    QVERIFY(readBaseRecord(reader, record));
    ExtensionRecordNode *nodes = reader.GetExtensionRecords(record.data());
    QVector<quint32> got;
    for (ExtensionRecordNode *n = nodes; n; n = n->next)
        got << n->recordNumber;
    // Freed before the comparison, because a failing QCOMPARE returns from the function at once.
    FreeExtensionRecords(nodes);
    QCOMPARE(got, expected);
}

void TstNtfsFragmented::everyMftRecordIsLocated()
{
    // Every record of the fragmented $MFT, found through its run list, holds
    // the bytes that icat reads for that record.
    const QByteArray mft = RunTool(QStringLiteral("icat"), {m_image, QStringLiteral("0")});
    QVERIFY(mft.size() > 8000 * 1024);
    NTFileSys reader;
    QVERIFY(OpenNtfsImage(reader, m_image));
    QVERIFY(reader.MftRunCount > 100);
    std::vector<quint8> record(1024);
    const quint32 records = quint32(mft.size() / 1024);
    for (quint32 n = 0; n < records; ++n) {
        quint64 second = 0;
        const quint64 sector = reader.GetMftRecordSector(n, &second, false);
        QVERIFY2(sector != 0, qPrintable(QString::number(n)));
        QVERIFY(reader.ReadVolumeSectors(sector, record.data(), 1024));
        if (std::memcmp(record.data(), mft.constData() + qsizetype(n) * 1024, 1024) != 0)
            QFAIL(qPrintable(QStringLiteral("record %1 differs").arg(n)));
    }
    // Past the clusters of the run list nothing is located.
    quint64 sectors = 0;
    for (quint32 i = 0; i < reader.MftRunCount; ++i) {
        RunRecord r;
        std::memcpy(&r, reader.MftRunList.constData() + i * kRunRecordBytes, sizeof r);
        // A record takes two 512-byte sectors. Runs of 10 clusters with 8 sectors each make 80
        // sectors, thus records 0 to 39: 39 must be located, 40 must give 0.
        sectors += quint64(r.length) * reader.SectorsPerCluster;
    }
    quint64 second = 0;
    QVERIFY(reader.GetMftRecordSector(quint32(sectors / 2 - 1), &second, false) != 0);
    QCOMPARE(reader.GetMftRecordSector(quint32(sectors / 2), &second, false), 0ull);
}

QTEST_GUILESS_MAIN(TstNtfsFragmented)
#include "tst_ntfs_fragmented.moc"
