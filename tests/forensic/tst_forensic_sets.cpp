// Forensic images that are mixed, cut short or claim more than they hold
// (tests/fixtures/make_forensic_sets.sh: ewfacquire's and affconvert's
// images of a small disk, one member swapped for another acquisition's, one
// removed, one cut, a size field patched), against the disk they were made
// from and the tools' own verdicts: each fault is named in one sentence on
// opening, the image is read only as far as its data hold, what it lacks
// reads as failed (never as zeros or another disk's bytes), and
// salvorix-cli names it and ends with exit code 5. The 4 KiB-sector E01's
// volumes and files are mmls' and fls' (with -b 4096), a FAT12 floppy's
// files fls'.
#include "core/GlobalApp.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "disk/SectorAccess.h"
#include "disk/SectorEngines.h"
#include "forensic/image/ForensicImageParser.h"
#include "forensic/image/ForensicVolumes.h"

#include "FileBytes.h"
#include "FixtureRun.h"
#include "ProgramOutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr quint32 kPiece = 60 * 512;

// The names fls prints of a volume's files ("r/r 4:\tnotes.txt": "notes.txt"),
// sorted, folders and the tool's own entries left out.
QStringList FlsFiles(const QString &listing)
{
    QStringList files;
    for (const QString &line : listing.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("r/r ")) || line.contains(QLatin1String("(Volume Label Entry)")))
            continue;
        files << line.section(QLatin1Char('\t'), 1);
    }
    files.sort();
    return files;
}

// The present files salvorix-cli's scan table prints, sorted.
QStringList CliFiles(const QString &table)
{
    QStringList files;
    static const QRegularExpression row(QStringLiteral("^present\\s+\\d+\\s+(.*[^/])$"));
    for (const QString &line : table.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = row.match(line);
        if (m.hasMatch())
            files << m.captured(1);
    }
    files.sort();
    return files;
}

} // namespace

class TestForensicSets : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QByteArray m_disk;

    QString Path(const QString &name) const { return m_dir.filePath(name); }

    bool Load(const QString &path)
    {
        const bool opened = OpenProgramImage(path);
        gApp.ImageFilePath = ProgramImageParser().ImagePath;
        return opened;
    }

    static QString Cli() { return qEnvironmentVariable("SX_SALVORIX_CLI"); }
    static QString ListDrives() { return qEnvironmentVariable("SX_LIST_DRIVES"); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        InstallProgramImageParser();
        QString error;
        if (!RunFixtureScript(QStringLiteral("make_forensic_sets.sh"), {m_dir.path()}, 300000, &error)) {
            if (error.contains(QLatin1String("missing")))
                QSKIP(qPrintable(error));
            QFAIL(qPrintable(error));
        }
        m_disk = ReadFileBytes(Path(QStringLiteral("disk.raw")));
        QCOMPARE(m_disk.size(), 6 * 1024 * 1024);
        // Sets without their third member: the AFF set's file_002.aff, and
        // split's third 2 MiB fragment.
        QDir().mkpath(Path(QStringLiteral("gap.afd")));
        for (const QString &name : QDir(Path(QStringLiteral("disk.afd"))).entryList(QDir::Files))
            if (name != QLatin1String("file_002.aff"))
                QVERIFY(QFile::copy(Path(QStringLiteral("disk.afd/") + name), Path(QStringLiteral("gap.afd/") + name)));
        QDir().mkpath(Path(QStringLiteral("dd")));
        for (int n = 0; n < 3; ++n)
            if (n != 1)
                QVERIFY(WriteFileBytes(Path(QStringLiteral("dd/disk.%1").arg(n + 1, 3, 10, QLatin1Char('0'))),
                                       m_disk.mid(n * 2 * 1024 * 1024, 2 * 1024 * 1024)));
    }

    void cleanup()
    {
        FreeGlobalDriveList();
        gApp.ImageFilePath.clear();
        ProgramImageParser().FreeReadTables();
        ProgramImageParser().Reset();
    }

    void cleanupTestCase() { SetForensicImageSource(nullptr); }

    // Each image opened: its notices (patterns), its size, and every byte
    // read against the disk: outside [lostFrom, lostTo) every read holds the
    // disk's bytes, inside every read fails, and no read gives other bytes.
    // A read past the size fails for an image held to its data.
    void openingNamesTheFault_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QStringList>("notices");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("lostFrom");
        QTest::addColumn<qint64>("lostTo");
        const qint64 disk = 6 * 1024 * 1024, mib = 1024 * 1024;
        // set7: 31 chunks of 32 KiB a segment.
        const qint64 two = 2 * 31 * 32768;
        auto exactly = [](const QString &text) { return QRegularExpression::escape(text); };
        QTest::newRow("whole set of seven, from a middle member") << "set7.E04" << QStringList{} << disk << disk << disk;
        QTest::newRow("whole set of three") << "set3.E02" << QStringList{} << disk << disk << disk;
        QTest::newRow("whole SMART set") << "smart3.s03" << QStringList{} << disk << disk << disk;
        QTest::newRow("E03 of another acquisition")
            << "mixed/case.E01"
            << QStringList{exactly("case.E03 belongs to another image: its volume data (the disk's geometry and the set "
                                   "identifier) differs from case.E01's. It is not read; what it would hold counts as "
                                   "missing.")}
            << disk << two << disk;
        QTest::newRow("E03 missing")
            << "gap/case.E07"
            << QStringList{exactly("Member 3 of the image (case.E03) is missing: the data it holds cannot be read.")}
            << disk << two << disk;
        QTest::newRow("2^40 sectors claimed")
            << "big.E01"
            << QStringList{exactly("The image claims 562,949,953,421,312 bytes; its data ends at 6,291,456.")} << disk
            << disk << disk;
        QTest::newRow("2^64-1 sectors claimed")
            << "huge.E01"
            << QStringList{exactly("The image claims 9,444,732,965,739,290,426,880 bytes; its data ends at 6,291,456.")}
            << disk << disk << disk;
        QTest::newRow("S01, 2^32-1 sectors claimed")
            << "big.s01" << QStringList{exactly("The image claims 2,199,023,255,040 bytes; its data ends at 6,291,456.")}
            << disk << disk << disk;
        QTest::newRow("AFF, 2^48 bytes claimed")
            << "big.aff"
            << QStringList{exactly("The image claims 281,474,976,710,656 bytes; its data ends at 6,291,456.")} << disk
            << disk << disk;
        // half.aff: 1 MiB pages, the cut inside page 2; its size is gone
        // with its end, the image ends with its last whole page.
        const QString cut = QStringLiteral(" is truncated: its segment at byte [0-9,]+ runs past its end \\(%1 bytes\\); "
                                           "what lies past its end cannot be read\\.");
        QTest::newRow("AFF cut to half") << "half.aff" << QStringList{QStringLiteral("half\\.aff") + cut.arg("@half.aff")}
                                         << 2 * mib << 2 * mib << disk;
        // The AFD sets: one 1 MiB page a member.
        QTest::newRow("AFD, its second member cut")
            << "cut.afd/file_004.aff" << QStringList{QStringLiteral("file_001\\.aff") + cut.arg("@cut.afd/file_001.aff")}
            << disk << mib << 2 * mib;
        QTest::newRow("AFD without its third member")
            << "gap.afd/file_005.aff"
            << QStringList{exactly("Member 2 of the image (file_002.aff) is missing: the data it holds cannot be read.")}
            << disk << 2 * mib << 3 * mib;
        QTest::newRow("split DD without its second fragment")
            << "dd/disk.003"
            << QStringList{exactly("Member 2 of the image (disk.002) is missing: the data it holds cannot be read.")}
            << disk << 2 * mib << 4 * mib;
        QTest::newRow("AFD, its second member of another acquisition")
            << "mixed.afd/file_000.aff"
            << QStringList{exactly("file_001.aff belongs to another image: its bad-sector mark (a value of its "
                                   "acquisition) differs from file_000.aff's. It is not read; what it would hold counts "
                                   "as missing.")}
            << disk << mib << 2 * mib;
    }
    void openingNamesTheFault()
    {
        QFETCH(QString, image);
        QFETCH(QStringList, notices);
        QFETCH(qint64, size);
        QFETCH(qint64, lostFrom);
        QFETCH(qint64, lostTo);
        // "@file": that file's length with its thousands apart.
        for (QString &pattern : notices) {
            const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("@([^ ]+\\.aff)")).match(pattern);
            if (m.hasMatch())
                pattern.replace(m.captured(0), QLocale(QLocale::English).toString(QFileInfo(Path(m.captured(1))).size()));
        }
        QVERIFY(Load(Path(image)));
        ForensicImageParser &parser = ProgramImageParser();
        const auto matches = [&notices](const QStringList &found) {
            if (found.size() != notices.size())
                return false;
            for (int i = 0; i < found.size(); ++i)
                if (!QRegularExpression(QRegularExpression::anchoredPattern(notices.at(i))).match(found.at(i)).hasMatch())
                    return false;
            return true;
        };
        QVERIFY2(matches(parser.OpenNotices()), qPrintable(parser.OpenNotices().join(QLatin1Char('\n'))));
        QCOMPARE(parser.MediaSize, size);
        // The check the Load Case details run finds the same without the tables.
        QCOMPARE(ForensicImageParser::CheckImage(ForensicImageTypeOfFile(Path(image)), Path(image)), parser.OpenNotices());
        QByteArray buffer(int(kPiece), 0);
        int wrong = 0, failedOutside = 0, readInside = 0;
        for (qint64 at = 0; at < m_disk.size(); at += kPiece) {
            buffer.fill('\xA5');
            const quint32 want = quint32(qMin<qint64>(kPiece, m_disk.size() - at));
            const bool ok = ReadWriteSectors(1, 0x80, at / 512, buffer.data(), want) != 0;
            const QByteArray got = buffer.left(int(want));
            if (ok ? got != m_disk.mid(int(at), int(want)) : got.count('\0') != int(want))
                ++wrong;
            if (!ok && (at + want <= lostFrom || at >= lostTo))
                ++failedOutside;
            if (ok && at >= lostFrom && at + want <= lostTo)
                ++readInside;
        }
        QCOMPARE(wrong, 0);
        QCOMPARE(failedOutside, 0);
        QCOMPARE(readInside, 0);
        // Past the data: missing, not zeros.
        const QStringList found = parser.OpenNotices();
        const bool held = !found.isEmpty() && found.last().startsWith(QLatin1String("The image claims"));
        if (held || image == QLatin1String("half.aff")) {
            buffer.fill('\xA5');
            QVERIFY(!parser.ReadSectors(parser.ImagePath, quint64(size) / 512, buffer.data(), 4096));
            QCOMPARE(buffer.left(4096).count('\0'), 4096);
            QCOMPARE(parser.ClaimedBytes() > quint64(size), held);
        }
    }

    // A page that does not decode is decoded once, however often it is read.
    void damagedPageDecodedOnce()
    {
        const QString copy = Path(QStringLiteral("damaged.aff"));
        QFile::remove(copy);
        QVERIFY(QFile::copy(Path(QStringLiteral("big.aff")), copy));
        // Noise in the middle of page0's zlib stream (the page holds the
        // whole disk: 6 MiB of a 16 MiB page).
        const QByteArray file = ReadFileBytes(copy);
        const int page = file.indexOf(QByteArray("page0", 5));
        QVERIFY(page > 0);
        QFile f(copy);
        QVERIFY(f.open(QIODevice::ReadWrite) && f.seek(page + 5 + 1000000));
        QCOMPARE(f.write(QByteArray(4096, '\x5A')), qint64(4096));
        f.close();
        QVERIFY(Load(copy));
        QByteArray buffer(int(kPiece), 0);
        int failed = 0;
        for (qint64 at = 0; at < m_disk.size(); at += kPiece)
            failed += ReadWriteSectors(1, 0x80, at / 512, buffer.data(), kPiece) == 0;
        QVERIFY(failed > 100);
        QCOMPARE(ProgramImageParser().UnitsDecoded(), quint64(1));
    }

    // The E01 of a disk of 4096-byte sectors: its disk and volume in those
    // sectors where mmls -b 4096 puts them, its files those fls -b 4096 lists.
    void fourKiBSectorDisk()
    {
        if (!QFileInfo::exists(Path(QStringLiteral("p4k.E01"))))
            QSKIP("the 4 KiB-sector disk is made through a loop device: root only");
        QVERIFY(Load(Path(QStringLiteral("p4k.E01"))));
        DiscoverVolumes();
        const Drive *disk = gApp.DriveList;
        QVERIFY(disk && disk->Disk());
        QCOMPARE(int(disk->Disk()->SectorUnits), 8);
        QCOMPARE(qint64(disk->Disk()->SectorCount), qint64(6144));
        const Drive *volume = disk->Next;
        QVERIFY(volume && volume->Volume() && !volume->Next);
        const QString mmls = QString::fromUtf8(ReadFileBytes(Path(QStringLiteral("p4k.mmls"))));
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("\\n\\d+: +000 +(\\d+) +\\d+ +(\\d+)")).match(mmls);
        QVERIFY2(m.hasMatch(), qPrintable(mmls));
        QCOMPARE(qint64(volume->Volume()->StartSector), m.captured(1).toLongLong());
        QCOMPARE(qint64(volume->Volume()->SectorCount), m.captured(2).toLongLong());
        QCOMPARE(int(volume->Volume()->SectorUnits), 8);
        QCOMPARE(volume->Volume()->GetFsName(), QStringLiteral("FAT16"));
        if (Cli().isEmpty())
            QSKIP("no salvorix-cli given (SX_SALVORIX_CLI)");
        int code = -1;
        QString err;
        const QString table = RunProgram(Cli(), {QStringLiteral("scan"), Path(QStringLiteral("p4k.E01")),
                                                 QStringLiteral("--volume"), QString::number(volume->Id)},
                                         &code, &err);
        QVERIFY2(code == 0, qPrintable(err));
        QCOMPARE(CliFiles(table), FlsFiles(QString::fromUtf8(ReadFileBytes(Path(QStringLiteral("p4k.fls"))))));
    }

    // salvorix-cli on each image: the faults named on stderr and exit 5, a
    // whole image 0; what it lists of a volume image is fls'. list_drives
    // --forensic names the same fault and ends the same way.
    void cliNamesTheFault_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("named");
        QTest::newRow("whole set") << QStringList{"scan", "set7.E01", "--volume", "258"} << 0 << QString();
        QTest::newRow("missing member")
            << QStringList{"scan", "gap/case.E01", "--volume", "258"} << 5 << "Member 3 of the image (case.E03) is missing";
        QTest::newRow("member of another image")
            << QStringList{"scan", "mixed/case.E05", "--volume", "258"} << 5 << "case.E03 belongs to another image";
        QTest::newRow("size claimed, recovered")
            << QStringList{"recover", "big.E01", "--volume", "258", "--to", "@out"} << 5
            << "The image claims 562,949,953,421,312 bytes; its data ends at 6,291,456.";
        QTest::newRow("truncated AFF member")
            << QStringList{"scan", "cut.afd/file_000.aff", "--volume", "258"} << 5 << "file_001.aff is truncated";
        QTest::newRow("FAT12 floppy image") << QStringList{"scan", "fat12.E01"} << 0 << QString();
        // A volume image is read through the image, not as a system drive
        // (drive 0 would be taken for a floppy by the deep scan).
        QTest::newRow("FAT16 volume image, deep scan") << QStringList{"scan", "vol.E01", "--deep"} << 0 << QString();
    }
    void cliNamesTheFault()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, named);
        if (Cli().isEmpty())
            QSKIP("no salvorix-cli given (SX_SALVORIX_CLI)");
        QTemporaryDir out;
        for (QString &a : arguments) {
            if (a == QLatin1String("@out"))
                a = out.filePath(QStringLiteral("saved"));
            else if (a.contains(QLatin1Char('.')))
                a = Path(a);
        }
        int code = -1;
        QString err;
        const QString table = RunProgram(Cli(), arguments, &code, &err);
        QVERIFY2(code == exitCode, qPrintable(QStringLiteral("exit %1: %2").arg(code).arg(err)));
        if (!named.isEmpty())
            QVERIFY2(err.contains(named), qPrintable(err));
        if (!ListDrives().isEmpty()) {
            int listed = -1;
            const QString lines = RunProgram(ListDrives(), {QStringLiteral("--forensic"), arguments.at(1)}, &listed);
            QVERIFY2(listed == exitCode, qPrintable(QStringLiteral("list_drives exit %1: %2").arg(listed).arg(lines)));
            if (!named.isEmpty())
                QVERIFY2(lines.contains(QLatin1String("\nnotice\t")) && lines.contains(named), qPrintable(lines));
        }
        if (arguments.at(1).endsWith(QLatin1String("fat12.E01")))
            QCOMPARE(CliFiles(table), FlsFiles(QString::fromUtf8(ReadFileBytes(Path(QStringLiteral("fat12.fls"))))));
        if (arguments.at(1).endsWith(QLatin1String("vol.E01")))
            QCOMPARE(CliFiles(table), FlsFiles(QString::fromUtf8(ReadFileBytes(Path(QStringLiteral("fls.txt"))))));
        // The data the claim holds are all there: the disk's files saved whole.
        if (arguments.first() == QLatin1String("recover"))
            QCOMPARE(ReadFileBytes(out.filePath(QStringLiteral("saved/#Root/data.bin"))),
                     ReadFileBytes(Path(QStringLiteral("src/SXSETS/data.bin"))));
    }
};

QTEST_GUILESS_MAIN(TestForensicSets)
#include "tst_forensic_sets.moc"
