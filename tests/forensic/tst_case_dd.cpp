// Forensic cases as raw images: images of sources made by mkfs.ext4,
// mkfs.vfat + mcopy and sfdisk (make_case_sources.sh) against dd and
// sha256sum, their report hashes against md5sum, sha1sum and openssl, their
// file systems against fls; unreadable sectors against ddrescue's test
// mode on the same map; the case text report through iconv; the ends a
// case can have (stop, evidence that cannot be read, no image file, a full
// destination); the PDF case report through pdfinfo, pdffonts and
// pdftotext -layout.
#include "core/FileHashing.h"
#include "core/GlobalApp.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "forensic/engine/ForensicCreateCase.h"
#include "forensic/engine/ThreadForensicCreateCase.h"
#include "forensic/casepdf/CasePdfReport.h"
#include "platform/TargetFiles.h"

#include "CaseTestRun.h"
#include "FakePlatform.h"
#include "FileBytes.h"
#include "FaultyDisk.h"
#include "FixtureRun.h"
#include "HashOracle.h"
#include "ProgramOutput.h"
#include "ReplacedDisk.h"
#include "TestPaths.h"
#include "platform/SuiteBuild.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

// The bytes a size text such as "21.87 GB" stands for (powers of 1024); -1
// when it is no such text.
double SizeTextBytes(const QString &text)
{
    // Exactly two parts are accepted, a number and a unit. With any other count ok stays false,
    // which also keeps parts[1] below from being read when there is no second part.
    const QStringList parts = text.split(QLatin1Char(' '));
    bool ok = false;
    const double number = parts.size() == 2 ? parts[0].toDouble(&ok) : 0;
    // The place in this list is the power of 1024: "Bytes" is 0, "KB" is 1, "TB" is 4. The order
    // therefore carries meaning, and a unit put in the wrong place would change every size after
    // it.
    const QStringList units = {QStringLiteral("Bytes"), QStringLiteral("KB"), QStringLiteral("MB"),
                               QStringLiteral("GB"), QStringLiteral("TB")};
    // indexOf gives -1 for an unknown unit, the same value a bad number gives, so one test below
    // handles both failures.
    const int power = ok ? int(units.indexOf(parts[1])) : -1;
    if (power < 0)
        return -1;
    double bytes = number;
    // "500.00 KB" has power 1, runs once through the loop and gives 512000. A size in "Bytes"
    // skips the loop and comes back as typed.
    for (int k = 0; k < power; ++k)
        bytes *= 1024;
    return bytes;
}

} // namespace

// Each test puts fake devices in place, builds a drive record, calls NewCase for a folder and
// options, runs the job with RunCase and then looks at the writer from CaseCreator(), the CaseLog
// and the files. The selected drive, the stop flag and the imaging options are process-wide, so
// the tests depend on init() and cleanup() to keep one row's state from reaching the next. A slot
// ending in _data supplies the rows for the slot of the same name.
class TestCaseDd : public QObject
{
    Q_OBJECT

private:
    // Holds the sources and the case folders. The folders are kept until this object is destroyed,
    // so the images of earlier rows add up on the disk during a run.
    QTemporaryDir m_work;
    // Empty when the fixture script failed. Tests that need its files check this first and skip;
    // those that make their own evidence run regardless.
    QString m_sources;
    // What the fixture script reported on failure, shown as the reason of the skipped tests.
    QString m_fixtureError;
    // Declared before m_useSettings, which holds a pointer to it: members are destroyed in reverse
    // order, so the settings object outlives its user.
    fakes::MemorySettingsProvider m_settings;
    std::unique_ptr<platform::ScopedSettings> m_useSettings;
    // Raised by NewCase for each case, giving the folders case1, case2 and so on. A Case.001 or
    // Case.txt found in a folder can then only come from that case.
    int m_caseNumber = 0;

    // A fresh destination folder and the case options of a DD case.
    QString NewCase(quint8 code, bool verify, qint64 fragmentBytes, qint64 first, qint64 last)
    {
        // The counter is raised before use, so no two cases in a run share a destination.
        const QString dest = m_work.filePath(QStringLiteral("case%1").arg(++m_caseNumber));
        QDir().mkpath(dest);
        // Has to come before the reference below is taken. A test that needs other values changes
        // CurrentImagingOptions() after NewCase returns, since a later NewCase would set them
        // again.
        CreateForensicImagingOptions();
        ForensicImagingOptions &o = CurrentImagingOptions();
        o.OutputFormat = ForensicImageDd;
        // Zero bytes asks for one single image file; a positive size asks for fragments no larger
        // than that.
        o.SplitMode = fragmentBytes > 0 ? ForensicSplitFragments : ForensicSplitNone;
        o.FragmentSizeBytes = fragmentBytes;
        o.HashCode = code;
        o.VerifyAfterCreation = verify ? 1 : 0;
        o.CaseName = QStringLiteral("Case");
        o.DestinationFolder = dest;
        o.CaseNumber = QStringLiteral("C-262");
        o.EvidenceNumber = QStringLiteral("E-1");
        o.ExaminerName = QStringLiteral("Examiner");
        o.UniqueDescription = QStringLiteral("a test case");
        // The outer blanks and the inner ": " are deliberate test data: report_rows expects the
        // blanks trimmed and the inner colon kept.
        o.CaseNotes = QStringLiteral("  note: with a colon  ");
        // The range is half open: the last sector is not imaged. 0 to 1000 gives 1000 sectors, 10
        // to 1000 gives 990, and 100 to 100 is a valid empty range.
        o.FirstSector = first;
        o.LastSector = last;
        return dest;
    }

    // Does not check that the file exists or that m_sources is set; with an empty m_sources the
    // result would be a path at the root, so the callers skip before they get here.
    QString Source(const QString &name) const { return m_sources + QLatin1Char('/') + name; }

    // Writes to the in-memory store only. It has to be called before the case runs to have an
    // effect on it, and init() switches it off again for the next row.
    void SetSkipBadSectors(bool on)
    {
        m_settings.stores[QStringLiteral("Vorlith|DiroRavoreroZuzi")][QStringLiteral("SkipBadSectorsInImaging")] = on;
    }

private slots:
    void initTestCase()
    {
        // Without a work folder no path below would be usable, so a failure here ends the whole
        // run.
        QVERIFY(m_work.isValid());
        m_useSettings = std::make_unique<platform::ScopedSettings>(&m_settings);
        // Done once, ahead of the first case: later tests expect "Case Report.pdf" to be written
        // by the job itself, beside the text report.
        InstallCasePdfReport();
        m_sources = m_work.filePath(QStringLiteral("sources"));
        // A failed script is not a failed test. The path is cleared instead, and the tests that
        // need the sources skip with the script's message.
        if (!RunFixtureScript(QStringLiteral("make_case_sources.sh"), {m_sources}, 300000, &m_fixtureError))
            m_sources.clear();
    }
    // Puts the settings back while m_settings still exists.
    void cleanupTestCase() { m_useSettings.reset(); }
    // Qt Test calls this before every row, not just once per test function, so each row starts
    // from the same global state.
    void init()
    {
        gApp.Product = ProductDataRecovery;
        gApp.EditionCode = 4;
        // A stop left over from an earlier row would end the next case before it writes anything,
        // as the "stop pending" row of cases_without_an_image shows.
        gApp.ScanStopRequested = 0;
        gApp.ImagingStepReadFailed = 0;
        // full_destination leaves this at 1, so it has to be cleared before another case is
        // judged.
        gApp.ImagingWriteFailed = 0;
        gApp.DriveList = nullptr;
        SetSkipBadSectors(false);
    }
    void cleanup()
    {
        // The drives are locals of the test that has just returned, so both pointers would
        // otherwise lead to destroyed objects.
        gApp.SelectedDrive = nullptr;
        gApp.DriveList = nullptr;
    }

    // Fragment names and the elapsed-time text.
    void fragment_extensions_and_elapsed_text()
    {
        // Fragments count from 1 and 0 means no extension. The number is padded to three digits
        // but never cut: 1000 becomes ".1000".
        QCOMPARE(ForensicCreateCase::FragmentExtension(0), QString());
        QCOMPARE(ForensicCreateCase::FragmentExtension(1), QStringLiteral(".001"));
        QCOMPARE(ForensicCreateCase::FragmentExtension(9), QStringLiteral(".009"));
        QCOMPARE(ForensicCreateCase::FragmentExtension(10), QStringLiteral(".010"));
        QCOMPARE(ForensicCreateCase::FragmentExtension(99), QStringLiteral(".099"));
        QCOMPARE(ForensicCreateCase::FragmentExtension(100), QStringLiteral(".100"));
        QCOMPARE(ForensicCreateCase::FragmentExtension(1000), QStringLiteral(".1000"));
        QCOMPARE(ForensicCreateCase::ElapsedText(1), QStringLiteral("00:00:01 time elapsed"));
        // 3723 seconds are 1 * 3600 + 2 * 60 + 3, hence 01:02:03.
        QCOMPARE(ForensicCreateCase::ElapsedText(3723), QStringLiteral("01:02:03 time elapsed"));
        // Hours are not turned into days and not held to two digits, so 100 hours and 59 seconds
        // show as 100:00:59.
        QCOMPARE(ForensicCreateCase::ElapsedText(100 * 3600 + 59), QStringLiteral("100:00:59 time elapsed"));
    }

    // One case per row: the image (all fragments in order) is the dd copy
    // of the range, the report's hashes are the tools' over that copy, the
    // fragments are as large as allowed and none is empty, and The Sleuth
    // Kit lists the image as it lists the source.
    void images_match_the_tools()
    {
        QFETCH(QString, evidence);
        QFETCH(qint64, first);
        QFETCH(qint64, last);
        QFETCH(qint64, fragmentMiB);
        QFETCH(quint8, code);
        QFETCH(bool, verify);
        QFETCH(QString, flsSource);
        if (m_sources.isEmpty())
            QSKIP(qPrintable(m_fixtureError));

        // The names below are references into nodes, so a loop device or node set in a branch is
        // stored in nodes itself and lasts as long as it does.
        EvidenceNodes nodes;
        fakes::FakeDiskEnumerator &disks = nodes.disks;
        fakes::FakeVolumeEnumerator &volumes = nodes.volumes;
        QString &loop = nodes.loop;

        // The sector size counted in units of 512 bytes: 1 for 512-byte sectors, 8 for 4096-byte
        // ones.
        quint32 units = 1;
        QString source; // the bytes the sectors are read from
        DriveHolder drive;
        // The loop device starts 2048 * 512 bytes into disk.img and is limited to 16384 * 512
        // bytes, which is 8 MiB. What it should read is taken from fat.img, so the row relies on
        // the partition holding the same bytes as that file.
        if (evidence == QLatin1String("volume")) {
            // The partition of the sfdisk disk, as its own read-only node.
            loop = AttachReadOnlyLoop(Source(QStringLiteral("disk.img")),
                                      {QStringLiteral("-o"), QString::number(2048 * 512), QStringLiteral("--sizelimit"),
                                       QString::number(16384 * 512)});
            // Attaching needs root, so an empty name skips the row and does not fail it.
            if (loop.isEmpty())
                QSKIP("no loop device (root is needed)");
            // Volumes are found by number in their own table, separate from the disks: key 3 here
            // matches the 3 given to MakeVolume.
            volumes.nodes[3] = loop;
            source = Source(QStringLiteral("fat.img"));
            drive = MakeVolume(DriveKindVolume, 3, 16384, loop);
        } else if (evidence == QLatin1String("ext4 4096")) {
            // The same file system as in the 512-byte rows, but behind a device that reports
            // 4096-byte sectors, so sector numbers and byte offsets are related by 8 units.
            loop = AttachReadOnlyLoop(Source(QStringLiteral("ext4.img")), {QStringLiteral("--sector-size"), QStringLiteral("4096")});
            if (loop.isEmpty())
                QSKIP("no loop device with 4096-byte sectors (root is needed)");
            disks.nodes[0] = loop;
            units = 8;
            source = Source(QStringLiteral("ext4.img"));
            // 16384 sectors of 4096 bytes are 64 MiB. The sector count is in the disk's own
            // sectors, not in 512-byte units.
            drive = MakeDisk(DriveKindFixedDisk, 0x80, units, 16384);
        } else {
            source = Source(evidence);
            disks.nodes[0] = source;
            // A plain file stands in for the disk, with its size in 512-byte sectors as the disk's
            // capacity.
            drive = MakeDisk(DriveKindFixedDisk, 0x80, 1, QFileInfo(source).size() / 512);
        }
        const qint64 sectorBytes = qint64(units) * 512;
        // Turns the rows' -1 into the end of the source. For 64 MiB with 4096-byte sectors that is
        // 16384; with 512-byte sectors it would be 131072.
        if (last < 0)
            last = QFileInfo(source).size() / sectorBytes;
        // Taken before the case runs and compared again at the end, to prove that imaging left the
        // evidence unchanged.
        const QByteArray sourceSha = FileSha256(source);

        const QString dest = NewCase(code, verify, fragmentMiB * 1024 * 1024, first, last);
        // Only a raw pointer is handed over; drive has to stay alive until the job has ended.
        gApp.SelectedDrive = drive.get();
        ThreadForensicCreateCase thread;
        CaseLog log(thread);
        RunCase(thread, log);
        ForensicCreateCase *writer = CaseCreator();
        QCOMPARE(int(writer->Outcome()), int(CaseOutcome::Completed));
        QVERIFY(!log.stopFlag);
        QCOMPARE(writer->SectorUnits(), units);
        // Counted in the evidence's own sectors, so a 4096-byte sector counts as one and not as
        // eight.
        QCOMPARE(writer->SectorsWritten(), last - first);
        QCOMPARE(log.label, (QList<long long>{first, last}));
        // The first value is 0 and the last 32767, and this holds for the empty range too, which
        // has no sector to make progress on.
        QCOMPARE(log.progress.first(), 0ul);
        QCOMPARE(log.progress.last(), 32767ul);
        QCOMPARE(log.Count("bad"), 0);

        // The image files: exactly those listed, each full but the last,
        // the last not empty.
        QStringList files;
        if (fragmentMiB > 0) {
            files = writer->FragmentPaths();
            // The sizes are worked out from the range alone, independent of what the writer
            // reports, so a wrong count and a wrong list cannot confirm each other.
            const qint64 bytes = (last - first) * sectorBytes;
            const qint64 fragment = fragmentMiB * 1024 * 1024;
            // Rounds up, with at least one file. 64 MiB in 7 MiB pieces gives 10 files, the last
            // of 1 MiB; in 16 MiB pieces it gives exactly 4, the last one full.
            QCOMPARE(qint64(files.size()), qMax<qint64>((bytes + fragment - 1) / fragment, 1));
            for (int i = 0; i < files.size(); ++i) {
                // The index counts from 0 but the extension from 1, so the first file has to be
                // Case.001.
                QCOMPARE(files.at(i), dest + QStringLiteral("/Case") + ForensicCreateCase::FragmentExtension(quint32(i + 1)));
                const qint64 size = QFileInfo(files.at(i)).size();
                // The last file holds the remainder. For 40001 sectors in 3 MiB fragments the
                // image has 20480512 bytes: six full files and a seventh of 1606144.
                QCOMPARE(size, i + 1 < files.size() ? fragment : bytes - fragment * (files.size() - 1));
            }
            // Catches a file opened too early: when the image is an exact multiple of the fragment
            // size, an empty next fragment would show up here.
            QVERIFY(!QFileInfo::exists(dest + QStringLiteral("/Case") + ForensicCreateCase::FragmentExtension(quint32(files.size() + 1))));
        } else {
            // An unsplit image also has the extension .001, but the writer lists no fragments for
            // it.
            files << dest + QStringLiteral("/Case.001");
            QVERIFY(writer->FragmentPaths().isEmpty());
        }
        // The reference copy is made by dd from the source itself. With the block size equal to
        // the sector size, skip and count are the first sector and the number of sectors; a count
        // of 0 makes an empty file for the empty range.
        const QString ref = dest + QStringLiteral("/ref.bin");
        Bash(QStringLiteral("dd if=\"$1\" of=\"$2\" bs=$3 skip=$4 count=$5 status=none"),
             {source, ref, QString::number(sectorBytes), QString::number(first), QString::number(last - first)});
        int rc = 0;
        // cat joins the files in the order of the list, so a wrong fragment order changes the
        // digest. Only the first 64 characters are kept because sha256sum prints a name after the
        // digest.
        const QString imageSha = Bash(QStringLiteral("cat \"$@\" | sha256sum"), files, &rc).left(64);
        QCOMPARE(rc, 0);
        QCOMPARE(imageSha, RunProgram(QStringLiteral("sha256sum"), {ref}).left(64));

        // The report's hashes are the tools' digests of the dd copy.
        const QStringList lines = ReportTextLines(dest + QStringLiteral("/Case.txt"));
        // MD5 and SHA1 are made in every case and come first; the chosen hash follows as a third
        // only when it is neither of them. SHA256 gives three results, MD5 just two.
        QList<quint8> codes{HashMd5, HashSha1};
        if (code != HashMd5 && code != HashSha1)
            codes << code;
        QCOMPARE(writer->HashCodes(), codes);
        QCOMPARE(int(writer->HashResults().size()), codes.size());
        for (int i = 0; i < codes.size(); ++i) {
            const QString name = ForensicCreateCase::HashReportName(codes.at(i));
            const QByteArray expect = ToolDigest(codes.at(i), ref);
            // Without this an absent tool would give an empty text, and an empty result of the
            // writer would then pass as equal.
            QVERIFY(!expect.isEmpty());
            // The same digest is checked twice, in the writer's results and in the text report, so
            // a fault in writing the report shows separately from one in hashing.
            QCOMPARE(writer->HashResults().at(size_t(i)).acquisition, expect);
            QCOMPARE(ReportValue(lines, QStringLiteral("Acquisition ") + name + QStringLiteral(" Hash")).toLatin1(), expect);
            if (verify) {
                QCOMPARE(ReportValue(lines, QStringLiteral("Verification ") + name + QStringLiteral(" Hash")).toLatin1(), expect);
                QCOMPARE(ReportValue(lines, name + QStringLiteral(" Verification Result")), QStringLiteral("Match"));
            } else {
                // Without verification the word must not occur anywhere in the report, so that a
                // reader cannot take the image for a verified one.
                QVERIFY(!lines.join('\n').contains(QStringLiteral("Verification")));
            }
        }
        QCOMPARE(lines.contains(QStringLiteral("Hash Verification Completed")), verify);
        QCOMPARE(ReportValue(lines, QStringLiteral("Acquisition Status")), QStringLiteral("Completed"));
        if (fragmentMiB > 0) {
            QCOMPARE(ReportValue(lines, QStringLiteral("No of Fragments")), QString::number(files.size()));
            const int at = lines.indexOf(QStringLiteral("Fragments List"));
            QVERIFY(at > 0);
            // The paths follow the heading directly, one to a line and in fragment order.
            QCOMPARE(lines.mid(at + 1, files.size()), files);
        } else {
            QVERIFY(!lines.contains(QStringLiteral("Fragments List")));
        }

        // Rows with no file system at the start of their image leave this name empty and skip the
        // listing.
        if (!flsSource.isEmpty()) {
            QStringList args{QStringLiteral("-r")};
            // The whole disk needs the partition's start, 2048 sectors, to find the file system.
            // The image holds the partition alone, so fls reads it below without an offset.
            if (flsSource == QLatin1String("disk.img"))
                args << QStringLiteral("-o") << QStringLiteral("2048");
            const QString expected = RunProgram(QStringLiteral("fls"), args + QStringList{Source(flsSource)});
            // Makes sure the listing of the source has found something: two empty outputs would
            // compare equal and prove nothing.
            QVERIFY(expected.contains(QLatin1String("note.txt")));
            // Only the first file is named. For a split image fls has to find the others by their
            // numbering, so this also tests that the fragment names form a series it understands.
            QCOMPARE(RunProgram(QStringLiteral("fls"), {QStringLiteral("-r"), files.first()}), expected);
        }
        QCOMPARE(FileSha256(source), sourceSha);
        // The PDF check is left out when the poppler tools are missing, so the checks on the image
        // still count.
        if (PopplerFound())
            VerifyCasePdf(*writer, {});
    }
    void images_match_the_tools_data()
    {
        // The column types have to match the values streamed in below exactly, which is why the
        // numbers are wrapped in qint64 and quint8.
        QTest::addColumn<QString>("evidence");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("last"); // -1: the whole source
        QTest::addColumn<qint64>("fragmentMiB");
        QTest::addColumn<quint8>("code");
        QTest::addColumn<bool>("verify");
        QTest::addColumn<QString>("flsSource");
        QTest::newRow("ext4 single SHA256 verified") << "ext4.img" << qint64(0) << qint64(-1) << qint64(0)
                                                     << quint8(HashSha256) << true << "ext4.img";
        QTest::newRow("ext4 in 7 MiB fragments SHA3_384 verified")
            << "ext4.img" << qint64(0) << qint64(-1) << qint64(7) << quint8(HashSha3_384) << true << "ext4.img";
        QTest::newRow("FAT MD5 verified: two hashes") << "fat.img" << qint64(0) << qint64(-1) << qint64(0)
                                                      << quint8(HashMd5) << true << "fat.img";
        // 990 sectors starting at sector 10: a start other than 0 shows whether the offset is
        // applied, and the chosen SHA1 adds no third hash.
        QTest::newRow("range below one chunk") << "slice.bin" << qint64(10) << qint64(1000) << qint64(0)
                                               << quint8(HashSha1) << false << QString();
        // first equals last, so the image has no bytes, yet the case completes, verifies and
        // reports the digests of empty data.
        QTest::newRow("empty range") << "slice.bin" << qint64(100) << qint64(100) << qint64(0) << quint8(HashSha224)
                                     << true << QString();
        // The start at 12345 lies on no chunk boundary, and neither the length nor the end falls
        // on a fragment boundary.
        QTest::newRow("range across chunks in 3 MiB fragments SHA384")
            << "ext4.img" << qint64(12345) << qint64(12345 + 40001) << qint64(3) << quint8(HashSha384) << true << QString();
        // The partition is read as a volume through its own device, while the listing is compared
        // with the one from the whole disk.
        QTest::newRow("partition of an sfdisk disk SHA512") << "volume" << qint64(0) << qint64(-1) << qint64(0)
                                                            << quint8(HashSha512) << false << "disk.img";
        // 16384 sectors of 4096 bytes: an exact multiple of the fragment
        // size, and a sector count that is a multiple of the sector units.
        QTest::newRow("4096-byte sectors in 16 MiB fragments") << "ext4 4096" << qint64(0) << qint64(-1) << qint64(16)
                                                               << quint8(HashSha3_256) << true << "ext4.img";
    }

    // The signals of a range below one chunk, in order; every shown report
    // line reaches the page once, with ": " before a value.
    void signals_of_a_small_range()
    {
        if (m_sources.isEmpty())
            QSKIP(qPrintable(m_fixtureError));
        fakes::FakeDiskEnumerator disks;
        disks.nodes[0] = Source(QStringLiteral("slice.bin"));
        // The fake list of devices is in use only while this object lives, so the case has to run
        // within the same scope.
        platform::ScopedDisks useDisks(&disks);
        // 1000 sectors fit in one 8192-sector step, so there is a single progress text and the
        // order of signals is easy to state in full.
        const DriveHolder drive = MakeDisk(DriveKindFixedDisk, 0x80, 1, 1000);
        gApp.SelectedDrive = drive.get();
        const QString dest = NewCase(HashSha256, false, 0, 0, 1000);
        ThreadForensicCreateCase thread;
        CaseLog log(thread);
        RunCase(thread, log);
        // Only the signals recorded as events appear here; the progress values and sector texts
        // are kept in lists of their own.
        QCOMPARE(log.events, (QStringList{"reset", "max:32768", "label", "finish"}));
        // 0 at the start, 32768 when the only step has reached the end of the range, then 32767 as
        // the closing value. The last number is lower than the one before it, so code that waits
        // for the end must not look for the maximum.
        QCOMPARE(log.progress, (QList<unsigned long>{0, 32768, 32767}));
        QCOMPARE(log.sectorTexts, QStringList{QStringLiteral("Reading Sector  0 of  1000")});

        const QStringList lines = ReportTextLines(dest + QStringLiteral("/Case.txt"));
        const auto &kept = CaseCreator()->ReportLines();
        // The page, the writer's kept rows and the file have to agree in number before they are
        // compared row by row, or the indexes below could run past an end.
        QCOMPARE(log.shown.size(), lines.size());
        QCOMPARE(kept.size(), lines.size());
        for (int i = 0; i < lines.size(); ++i) {
            const auto &s = log.shown.at(i);
            // The page receives a label and a value that already begins with ": ", so joining them
            // gives the line of the file. The kept rows hold the value without these two
            // characters, hence mid(2).
            QCOMPARE(s.first + s.second, lines.at(i));
            QVERIFY(s.second.isEmpty() || s.second.startsWith(QStringLiteral(": ")));
            QCOMPARE(kept.at(i).first, s.first);
            QCOMPARE(kept.at(i).second, s.second.mid(2));
        }
        // Two cases on one thread object: no connection doubles.
        CaseLog again(thread);
        // The first log is still connected and hears the second run too. It is emptied so that
        // both logs count the second run alone.
        log.shown.clear();
        log.finished = false;
        RunCase(thread, again);
        // Had the second run connected the signals again, the lines would arrive twice and the
        // counts would be double.
        QCOMPARE(again.shown.size(), lines.size());
        QCOMPARE(log.shown.size(), lines.size());
    }

    // The text report's opening rows by the evidence's kind, through iconv;
    // the file is UTF-8 without a byte-order mark and with bare line feeds.
    void report_rows()
    {
        QFETCH(quint8, kind);
        QFETCH(QString, root);
        QFETCH(QString, typeText);
        QFETCH(QStringList, evidenceRows);
        if (m_sources.isEmpty())
            QSKIP(qPrintable(m_fixtureError));
        fakes::FakeDiskEnumerator disks;
        fakes::FakeVolumeEnumerator volumes;
        // Disk number 0 and volume number 3 both read the same small file, because this test is
        // about the report's rows and not about the data.
        disks.nodes[0] = Source(QStringLiteral("slice.bin"));
        volumes.nodes[3] = Source(QStringLiteral("slice.bin"));
        platform::ScopedDisks useDisks(&disks);
        platform::ScopedVolumes useVolumes(&volumes);
        // The drive list: the disk, then its volume.
        DriveHolder disk = MakeDisk(kind == DriveKindRemovableDisk ? DriveKindRemovableDisk : DriveKindFixedDisk, 0x80, 1, 1000);
        // A disk row still needs a volume behind the disk in the list, so it gets an ordinary one;
        // a volume row uses its own kind.
        const quint8 volumeKind = IsDiskKind(kind) ? quint8(DriveKindVolume) : kind;
        DriveHolder volume = MakeVolume(volumeKind, 3, 1000, root);
        // Sets the type as the row spells it, such as "FIXED" or "ReMovable"; the expected rows
        // show it as "Fixed" and "Removable".
        volume->Volume()->SetTypeText(typeText);
        // The link ties the two together: a disk's report names the partition that follows it, and
        // a volume's report takes the "Partition Of" rows from the disk ahead of it.
        disk->Next = volume.get();
        gApp.DriveList = disk.get();
        // Declared after both holders, so it runs before either is destroyed, and neither goes
        // away with the link still in place.
        auto unlink = qScopeGuard([&] { disk->Next = nullptr; });
        gApp.SelectedDrive = IsDiskKind(kind) ? disk.get() : volume.get();

        const QString dest = NewCase(HashSha256, true, 0, 0, 1000);
        bool known = false;
        // One measurement before the case and one after it, to bracket the figure the report takes
        // in between. They are used only by the row with "Free Space: *".
        const QString freeBefore = GlobalApp::FormatSize(platform::FreeBytesAt(root, &known));
        ThreadForensicCreateCase thread;
        CaseLog log(thread);
        RunCase(thread, log);
        const QString freeAfter = GlobalApp::FormatSize(platform::FreeBytesAt(root, &known));

        QByteArray raw;
        QStringList lines = ReportTextLines(dest + QStringLiteral("/Case.txt"), &raw);
        // Guards the checks that follow: an empty file would pass the tests for the absence of a
        // mark, a carriage return and a null byte.
        QVERIFY(raw.size() > 4);
        // These three bytes are the UTF-8 byte-order mark.
        QVERIFY(!raw.startsWith("\xef\xbb\xbf"));
        QVERIFY(!raw.contains('\r') && !raw.contains('\0'));
        QVERIFY(raw.endsWith('\n'));
        const QString separator(91, QLatin1Char('-'));
        // Taken by reference because the "*" row is replaced in place by the value read from the
        // report, once that has passed its range check. The comparison of all rows below can then
        // be exact.
        for (QString &row : evidenceRows) {
            if (row == QLatin1String("Free Space: *")) {
                const QString value = ReportValue(lines, QStringLiteral("Free Space"));
                // The volume is shared with whatever else runs on the machine:
                // its free space may move while the case is made. The report's
                // figure lies between the two taken around it, give or take
                // 5 % of what others write or delete meanwhile.
                const double reported = SizeTextBytes(value);
                const double before = SizeTextBytes(freeBefore);
                const double after = SizeTextBytes(freeAfter);
                // The larger of 5 % and 64 MiB. At 100 GB free the margin is 5 GB; at 1 GB free 5
                // % would be about 51 MiB, so 64 MiB applies.
                const double margin = qMax(0.05 * qMax(before, after), 64.0 * 1024 * 1024);
                // The first condition rejects the -1 that SizeTextBytes gives for a text that is
                // no size; on a nearly full disk the margin alone might let it pass.
                QVERIFY2(reported >= 0 && reported >= qMin(before, after) - margin
                             && reported <= qMax(before, after) + margin,
                         qPrintable(value + QStringLiteral(" (before ") + freeBefore + QStringLiteral(", after ")
                                    + freeAfter + QLatin1Char(')')));
                row = QStringLiteral("Free Space: ") + value;
            }
        }
        // The opening is compared as a whole and in order, separators included, so a row added,
        // dropped or moved in the report has to be changed here too.
        const QStringList expected = QStringList{QStringLiteral("Salvorix for Linux v") + QLatin1String(platform::SuiteVersion()), separator,
                                                 QStringLiteral("Case Information: "),
                                                 QStringLiteral("Created Using: Salvorix for Linux"),
                                                 QStringLiteral("Case Number: C-262"), QStringLiteral("Evidence Number: E-1"),
                                                 QStringLiteral("Examiner Name: Examiner"),
                                                 QStringLiteral("Unique Description: a test case"),
                                                 QStringLiteral("Notes: note: with a colon"), separator,
                                                 QStringLiteral("Acquisition Details: ")}
                                     + evidenceRows
                                     + QStringList{separator, QStringLiteral("Acquisition Format: DD (.001)"),
                                                   QStringLiteral("Acquisition Type: Single File"),
                                                   QStringLiteral("Image Hash: SHA256"), QStringLiteral("Case Name: Case"),
                                                   QStringLiteral("Destination Path: ") + dest, separator};
        // Only as many lines as expected are taken; the rows that depend on the time and the
        // hashes come after them and are checked one by one.
        QCOMPARE(lines.mid(0, expected.size()), expected);
        // Two words, a day number, a four-digit year and a time of day. The anchors make it cover
        // the whole value, also where contains() is used below.
        const QRegularExpression when(QStringLiteral("^\\S+ \\S+ \\d+ \\d{4} \\d\\d:\\d\\d:\\d\\d$"));
        QCOMPARE(lines.at(expected.size()).section(QStringLiteral(": "), 0, 0), QStringLiteral("Acquisition Started"));
        // section(..., 1) keeps everything after the first ": ". The colons within the time have
        // no blank after them and so do not split it.
        QVERIFY2(when.match(lines.at(expected.size()).section(QStringLiteral(": "), 1)).hasMatch(),
                 qPrintable(lines.at(expected.size())));
        QVERIFY(ReportValue(lines, QStringLiteral("Acquisition Finished")).contains(when));
        QCOMPARE(ReportValue(lines, QStringLiteral("Acquisition Status")), QStringLiteral("Completed"));
        QCOMPARE(ReportValue(lines, QStringLiteral("Unreadable Sectors")), QStringLiteral("0"));
        const int verified = lines.indexOf(QStringLiteral("Hash Verification Completed"));
        // Position 0 would mean the line opens the report, and -1 that it is missing; both are
        // wrong, and the lines below are addressed relative to it.
        QVERIFY(verified > 0);
        // Read back from the disk, not from the cache that holds what was
        // written (the test's folder is on a disk's file system).
        const QString method = ReportValue(lines, QStringLiteral("Verification Method"));
        // Either method is accepted, since direct reads depend on the file system under the test
        // folder. What the test insists on is that the report names a read from the disk.
        QVERIFY2(method == QLatin1String("the image read back from the disk with direct reads, past the system's cache")
                     || method.startsWith(QLatin1String("the image read back from the disk after it was synced")),
                 qPrintable(method));
        QCOMPARE(lines.at(verified + 1), QStringLiteral("Verification Method: ") + method);
        QStringList hashRows;
        // Nine rows after the method line: three hashes with an acquisition, a verification and a
        // result row each. Only the labels are compared, as the digests are checked in
        // images_match_the_tools.
        for (const QString &line : lines.mid(verified + 2, 9))
            hashRows << line.section(QStringLiteral(": "), 0, 0);
        QCOMPARE(hashRows, (QStringList{"Acquisition MD5 Hash", "Verification MD5 Hash", "MD5 Verification Result",
                                        "Acquisition SHA1 Hash", "Verification SHA1 Hash", "SHA1 Verification Result",
                                        "Acquisition SHA256 Hash", "Verification SHA256 Hash",
                                        "SHA256 Verification Result"}));
        QCOMPARE(lines.last(), separator);
        // The notes keep their ": " in the file, on the page and in the
        // PDF report's pair: only the label's own goes.
        bool notes = false;
        // The flag makes the test fail when there is no "Notes" row at all, which the loop alone
        // would let through.
        for (const auto &pair : CaseCreator()->ReportLines()) {
            if (pair.first == QLatin1String("Notes")) {
                QCOMPARE(pair.second, QStringLiteral("note: with a colon"));
                notes = true;
            }
        }
        QVERIFY(notes);
    }
    void report_rows_data()
    {
        QTest::addColumn<quint8>("kind");
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("typeText");
        QTest::addColumn<QStringList>("evidenceRows");
        // 1000 sectors of 512 bytes are 512000 bytes, or 500.00 KB. The partition row ends in a
        // blank, which is part of the expected text.
        const QStringList diskRows{"Model Number: Case Test Disk", "Serial Number: SN-262", "Capacity: 500.00 KB",
                                   "Partition: /media/casefat ", "Total Sectors: 1000"};
        QTest::newRow("fixed disk") << quint8(DriveKindFixedDisk) << "/media/casefat" << "Fixed"
                                    << QStringList{"Evidence: Physical Disk", "Type: Fixed"} + diskRows;
        QTest::newRow("removable disk") << quint8(DriveKindRemovableDisk) << "/media/casefat" << "Removable"
                                        << QStringList{"Evidence: Removable Disk", "Type: Removable"} + diskRows;
        // Appended to a volume's own rows to describe the disk it lies on. A disk's own report has
        // no such rows.
        const QStringList parentRows{"Partition Of: Physical Disk", "Disk Model Number: Case Test Disk",
                                     "Serial Number: SN-262", "Capacity: 500.00 KB"};
        // The root is a device name and not a mounted folder, so the free space is expected as the
        // text for 0 bytes.
        QTest::newRow("unmounted volume") << quint8(DriveKindVolume) << "/dev/sdz1" << "FIXED"
                                          << QStringList{"Evidence: Local Disk", "Drive Letter: /dev/sdz1", "Type: Fixed",
                                                         "Partition Label: CASEFAT", "File System: FAT16",
                                                         "Capacity: 8.00 MB", "Free Space: " + GlobalApp::FormatSize(0),
                                                         "Total Sectors: 1000"}
                                                 + parentRows;
        // The temporary folder is a real mounted place whose free space nobody can know ahead,
        // hence the "*", which the test resolves against its own measurements.
        QTest::newRow("mounted Linux volume, removable in mixed case")
            << quint8(DriveKindLinuxVolume) << QDir::tempPath() << "ReMovable"
            << QStringList{"Evidence: Local Disk", "Drive Letter: " + QDir::tempPath(), "Type: Removable",
                           "Partition Label: CASEFAT", "File System: FAT16", "Capacity: 8.00 MB", "Free Space: *",
                           "Total Sectors: 1000"}
                   + parentRows;
    }

    // Sectors that fail, from one ddrescue map: with re-reads the image is
    // ddrescue's copy in test mode and each bad sector is counted and
    // signalled once; with "SkipBadSectorsInImaging" a failed chunk is
    // zeros and nothing is counted. The evidence is only ever read.
    void unreadable_sectors()
    {
        QFETCH(bool, skipSetting);
        if (RunProgram(QStringLiteral("ddrescue"), {QStringLiteral("--version")}).isEmpty())
            QSKIP("GNU ddrescue missing (package gddrescue)");
        const qint64 sectors = 20000;
        // Pairs of first sector and count, 12 bad sectors in all. The run of 8 covers 8188 to 8195
        // and so crosses the border between the first two 8192-sector chunks; with 5 and 19990
        // each of the three chunks has a failing sector.
        const QList<QPair<qint64, qint64>> bad = {{5, 1}, {8192 - 4, 8}, {19990, 3}};
        QString src, map;
        // Writes the source file and the map that both ddrescue and the fake disk read, so the two
        // see the same sectors fail.
        MakeFaultySource(m_work.path(), sectors, bad, &src, &map);
        const QString ref = m_work.filePath(QStringLiteral("ref.bin"));
        const QString refMap = m_work.filePath(QStringLiteral("ref.map"));
        QVERIFY(RescueCopy(src, map, sectors, ref, refMap));
        FaultyDisk refBlocks;
        // Loads the map that ddrescue wrote for its own copy. The number of bad sectors expected
        // below is thus ddrescue's finding and not the list above.
        QVERIFY(refBlocks.LoadDdrescueMap(refMap));

        FaultyDisk disk;
        QVERIFY(disk.OpenSource(src));
        QVERIFY(disk.LoadDdrescueMap(map));
        // Declared after disk, so the fake is taken out of use before the object behind it is
        // destroyed.
        ScopedFaultyDisk useDisk(&disk);
        // Has to be set before the case starts; the two rows differ in nothing but this switch.
        SetSkipBadSectors(skipSetting);
        const DriveHolder drive = MakeDisk(DriveKindFixedDisk, 0x80, 1, sectors);
        gApp.SelectedDrive = drive.get();
        const QString dest = NewCase(HashSha256, true, 0, 0, sectors);
        ThreadForensicCreateCase thread;
        CaseLog log(thread);
        RunCase(thread, log);
        ForensicCreateCase *writer = CaseCreator();
        QCOMPARE(int(writer->Outcome()), int(CaseOutcome::Completed));
        // Looks through every recorded access to the evidence and fails on the first write.
        for (const FaultyDisk::Call &call : disk.Calls())
            QCOMPARE(call.write, 0);
        QFile imageFile(dest + QStringLiteral("/Case.001"));
        QVERIFY(imageFile.open(QIODevice::ReadOnly));
        const QByteArray image = imageFile.readAll();
        const QStringList lines = ReportTextLines(dest + QStringLiteral("/Case.txt"));
        // The hash covers what was written to the image, with the zeros in place of unreadable
        // sectors. That is why verification reports a match although the source could not be read
        // in full.
        QCOMPARE(ReportValue(lines, QStringLiteral("Acquisition SHA256 Hash")).toLatin1(), QtHex(image));
        QCOMPARE(ReportValue(lines, QStringLiteral("SHA256 Verification Result")), QStringLiteral("Match"));

        if (!skipSetting) {
            QFile refFile(ref);
            QVERIFY(refFile.open(QIODevice::ReadOnly));
            // A comparison of all bytes: the good sectors next to a bad one have to be saved, and
            // the bad ones filled as ddrescue fills them.
            QVERIFY(image == refFile.readAll());
            // The counter, the signals and the report row each have to give the same number. A
            // sector counted once for the failed chunk and again for the re-read would show here.
            QCOMPARE(qint64(gApp.BadSectorCounter), qint64(refBlocks.bad.size()));
            QCOMPARE(qint64(log.Count("bad")), qint64(refBlocks.bad.size()));
            QCOMPARE(log.Count("badprogress"), log.Count("bad"));
            QCOMPARE(ReportValue(lines, QStringLiteral("Unreadable Sectors")), QString::number(refBlocks.bad.size()));
            // The first chunk failed: its steps show no progress value.
            QVERIFY(!log.progress.contains(1ul));
            QCOMPARE(log.progress.last(), 32767ul);
            return;
        }
        // With the setting on, the zeros in the image are not counted as bad sectors anywhere.
        QCOMPARE(gApp.BadSectorCounter, 0u);
        QCOMPARE(log.Count("bad"), 0);
        QFile srcFile(src);
        QVERIFY(srcFile.open(QIODevice::ReadOnly));
        const QByteArray original = srcFile.readAll();
        // Walks the image in the writer's step of 8192 sectors, since a whole step is given up
        // when one of its sectors fails.
        for (qint64 at = 0; at < sectors; at += 8192) {
            // The last step is shorter: 20000 - 16384 leaves 3616 sectors.
            const qint64 n = qMin<qint64>(8192, sectors - at);
            bool failed = false;
            // Two half-open ranges overlap when each starts before the other ends. The run 8188 to
            // 8195 meets both the chunk at 0 and the one at 8192, so both are expected as zeros.
            for (const auto &b : bad)
                failed = failed || (b.first < at + n && at < b.first + b.second);
            const QByteArray expect = failed ? QByteArray(int(n * 512), '\0') : original.mid(int(at * 512), int(n * 512));
            QVERIFY2(image.mid(int(at * 512), int(n * 512)) == expect, qPrintable(QString::number(at)));
        }
    }
    void unreadable_sectors_data()
    {
        QTest::addColumn<bool>("skipSetting");
        QTest::newRow("re-read sector by sector") << false;
        QTest::newRow("SkipBadSectorsInImaging on") << true;
    }

    // A stop during the single-sector re-reads ends the image after the
    // sectors re-read so far; the step is reported, no final 32767, the
    // reports are written and the job says it was stopped.
    void stop_during_rereads()
    {
        const qint64 sectors = 20000;
        QString src, map;
        // Sector 8292 is the only bad one. It makes the second chunk fail as a whole, which starts
        // the re-reads sector by sector from 8192.
        MakeFaultySource(m_work.path(), sectors, {{8192 + 100, 1}}, &src, &map);
        FaultyDisk disk;
        QVERIFY(disk.OpenSource(src));
        QVERIFY(disk.LoadDdrescueMap(map));
        // Called ahead of each read. The size of 512 bytes singles out a re-read, so the stop
        // comes in the middle of the second chunk, at sector 8242, and not at a border between
        // chunks.
        disk.beforeRead = [](qint64 lba, quint32 bytes) {
            if (bytes == 512 && lba == 8192 + 50)
                gApp.ScanStopRequested = 1;
        };
        ScopedFaultyDisk useDisk(&disk);
        const DriveHolder drive = MakeDisk(DriveKindFixedDisk, 0x80, 1, sectors);
        gApp.SelectedDrive = drive.get();
        const QString dest = NewCase(HashMd5, false, 0, 0, sectors);
        ThreadForensicCreateCase thread;
        CaseLog log(thread);
        RunCase(thread, log);
        QVERIFY(log.stopFlag);
        // The job has taken the request back, so a later case does not start with a stop pending.
        QCOMPARE(gApp.ScanStopRequested.load(), quint8(0));
        QCOMPARE(int(CaseCreator()->Outcome()), int(CaseOutcome::Stopped));
        // The stop is raised just before sector 8242 is read, and that sector is still written: 0
        // to 8242 makes 8243 sectors, or 8192 + 51.
        QCOMPARE(CaseCreator()->SectorsWritten(), qint64(8192 + 51));
        QCOMPARE(QFileInfo(dest + QStringLiteral("/Case.001")).size(), qint64(8192 + 51) * 512);
        QVERIFY(!log.progress.contains(32767ul));
        // The text belongs to the step that was cut short and gives its first sector, not the
        // sector where the stop came.
        QCOMPARE(log.sectorTexts.last(), QStringLiteral("Reading Sector  8192 of  20000"));
        const QStringList lines = ReportTextLines(dest + QStringLiteral("/Case.txt"));
        QCOMPARE(ReportValue(lines, QStringLiteral("Acquisition Status")), QStringLiteral("Stopped by the user"));
        QFile srcFile(src);
        QVERIFY(srcFile.open(QIODevice::ReadOnly));
        // The hash has to cover the shortened image only. The bad sector 8292 was not reached, so
        // the source's first 8243 sectors are exactly what was written.
        QCOMPARE(ReportValue(lines, QStringLiteral("Acquisition MD5 Hash")).toLatin1(),
                 QtHex(srcFile.read((8192 + 51) * 512), HashMd5));
        // The stopped case has its PDF report too.
        if (PopplerFound())
            VerifyCasePdf(*CaseCreator(), {});
    }

    // The ends that write no image: a stop already pending (nothing at
    // all), an evidence that cannot be opened and a destination that does
    // not exist; none of them reads as done.
    // The PDF case report of a small case, page by page: A4, Roboto
    // embedded, the title, every row in order on the page it belongs to
    // (44 a page), the notes wrapped, the fragments numbered with their
    // sizes, the edition's footer texts on every page.
    void pdf_report()
    {
        QFETCH(QString, notes);
        QFETCH(QStringList, notesLines);
        QFETCH(int, edition);
        QFETCH(qint64, fragmentBytes);
        if (m_sources.isEmpty())
            QSKIP(qPrintable(m_fixtureError));
        if (!PopplerFound())
            QSKIP("poppler-utils is needed");
        fakes::FakeDiskEnumerator disks;
        disks.nodes[0] = Source(QStringLiteral("slice.bin"));
        platform::ScopedDisks useDisks(&disks);
        const DriveHolder drive = MakeDisk(DriveKindFixedDisk, 0x80, 1, 1000);
        gApp.SelectedDrive = drive.get();
        // Replaces the 4 set by init(); the footer texts in the PDF depend on it, so it has to be
        // set before the case runs.
        gApp.EditionCode = quint8(edition);
        gApp.ForensicTitle = QStringLiteral("Corvanta");
        gApp.ForensicToolkitTitle = QStringLiteral("Tessarch");
        const QString dest = NewCase(HashSha256, true, fragmentBytes, 0, 1000);
        // NewCase fills in notes of its own, so the row's text has to be set after that call and
        // before the run.
        CurrentImagingOptions().CaseNotes = notes;
        ThreadForensicCreateCase thread;
        CaseLog log(thread);
        RunCase(thread, log);
        ForensicCreateCase *writer = CaseCreator();
        QCOMPARE(int(writer->Outcome()), int(CaseOutcome::Completed));
        const QString pdf = dest + QStringLiteral("/Case Report.pdf");
        // The writer's claim, its path and the file on the disk are checked apart, so a report
        // claimed but not written does not pass.
        QVERIFY(writer->PdfReportSaved());
        QCOMPARE(writer->PdfReportPath(), pdf);
        QVERIFY(QFileInfo(pdf).size() > 0);

        VerifyCasePdf(*writer, notesLines);
        // The text report holds the notes as typed, in UTF-8.
        QVERIFY(ReadFileBytes(dest + QStringLiteral("/Case.txt")).contains((QStringLiteral("Notes: ") + notes).toUtf8()));
    }
    void pdf_report_data()
    {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QStringList>("notesLines");
        QTest::addColumn<int>("edition");
        // The slice has 1000 * 512 = 512000 bytes. Fragments of 8192 bytes go into it 62.5 times,
        // so the last row gives 63 files, the last of them 4096 bytes long.
        QTest::addColumn<qint64>("fragmentBytes");
        // 64 characters is the widest line of notes that is not broken.
        const QString n64(64, QLatin1Char('n'));
        QTest::newRow("notes of 64 characters, edition 4") << n64 << QStringList{n64} << 4 << qint64(0);
        // One character too many: 63 stay on the first line with a hyphen as the 64th, and the
        // other 2 move to the next.
        QTest::newRow("65 characters without a blank, edition 6")
            << QString(65, QLatin1Char('x')) << QStringList{QString(63, QLatin1Char('x')) + "-", "xx"} << 6 << qint64(0);
        // The remaining 7 characters of the long word keep a line to themselves: "bbb" starts a
        // new one although it would fit beside them.
        QTest::newRow("a 70-character word and bbb, edition 7")
            << QString(70, QLatin1Char('w')) + " bbb"
            << QStringList{QString(63, QLatin1Char('w')) + "-", QString(7, QLatin1Char('w')), "bbb"} << 7 << qint64(0);
        // The first line breaks after "on", at 62 characters; the next word "the" with its blank
        // would make 66. No hyphen is added at a blank.
        const QString words = QStringLiteral("the evidence disk was taken from the office of the examiner on the second day");
        QTest::newRow("words filled below 64 characters")
            << words
            << QStringList{"the evidence disk was taken from the office of the examiner on", "the second day"} << 6
            << qint64(0);
        // The notes begin with the row's own label, so splitting the row at the wrong ": " would
        // lose part of the text.
        QTest::newRow("notes holding \": \"")
            << QStringLiteral("Notes: line one: two") << QStringList{QStringLiteral("Notes: line one: two")} << 6
            << qint64(0);
        const QString japanese = QStringLiteral("証拠ディスクの複製、会議室で受領");
        // Characters outside the Latin script have to come back from the PDF as text, unbroken and
        // on one line.
        QTest::newRow("Japanese notes") << japanese << QStringList{japanese} << 4 << qint64(0);
        // 63 fragments of 8 KiB: the table runs over two pages.
        QTest::newRow("fragments over two pages") << QStringLiteral("short notes") << QStringList{"short notes"} << 6
                                                  << qint64(8192);
    }

    // Rows that end exactly at a page's last place (or are followed only by
    // blank rows) leave no empty page behind; one more row starts the next.
    void pdf_pages_end_at_the_last_row()
    {
        QFETCH(int, rows);
        QFETCH(int, separators);
        QFETCH(int, pages);
        if (!PopplerFound())
            QSKIP("poppler-utils is needed");
        // The rows are given straight to the PDF writer, with no case behind them, so their number
        // can be set exactly.
        QList<QPair<QString, QString>> lines;
        for (int i = 1; i <= rows; ++i)
            lines.append({QStringLiteral("Row %1").arg(i), QStringLiteral("value %1").arg(i)});
        // Rows of dashes, like the separators of the text report; the PDF shows them as blank
        // rows, which must not open a page of their own.
        for (int i = 0; i < separators; ++i)
            lines.append({QStringLiteral("--------"), QString()});
        const QString pdf = m_work.filePath(QStringLiteral("rows.pdf"));
        QString problem;
        QVERIFY2(WriteCasePdfReport(lines, pdf, 4, &problem), qPrintable(problem));
        const QString info = RunProgram(QStringLiteral("pdfinfo"), {pdf});
        // The line break in the pattern ends the number, so an expected 1 does not match a count
        // such as 10.
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages))), qPrintable(info));
        // Extracts only the page expected to be the last, to show where the final row really
        // landed.
        const QString last = RunProgram(QStringLiteral("pdftotext"),
                                        {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(pages),
                                         QStringLiteral("-l"), QString::number(pages), pdf, QStringLiteral("-")});
        // The blank after the number keeps a shorter number from matching the start of a longer
        // one.
        QVERIFY2(last.contains(QStringLiteral("Row %1 ").arg(rows)), qPrintable(last));
    }
    void pdf_pages_end_at_the_last_row_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("separators");
        QTest::addColumn<int>("pages");
        QTest::newRow("43 rows") << 43 << 0 << 1;
        QTest::newRow("44 rows: the first page full") << 44 << 0 << 1;
        // 46 rows in all, more than the 44 of a page, yet one page: the two blank rows at the end
        // are dropped.
        QTest::newRow("44 rows and two blank rows") << 44 << 2 << 1;
        QTest::newRow("45 rows") << 45 << 0 << 2;
        // 88 is twice 44, so both pages are full and a third would be empty.
        QTest::newRow("88 rows: two pages full") << 88 << 0 << 2;
    }

    // The drive list rebuilt while the case runs (a disk attached before
    // the evidence moves its number to another device): the image and its
    // hashes are still the evidence's, in both formats.
    void evidence_kept_when_the_list_changes()
    {
        QFETCH(bool, e01);
        const QString a = m_work.filePath(QStringLiteral("evidence-a.bin"));
        const QString b = m_work.filePath(QStringLiteral("evidence-b.bin"));
        // Both files have the same size and differ only in content, so a size check could not tell
        // them apart and only the hashes show which was read.
        QVERIFY(WriteFileBytes(a, SeededBytes(12 * 1024 * 1024, 1)));
        QVERIFY(WriteFileBytes(b, SeededBytes(12 * 1024 * 1024, 2)));
        EvidenceNodes nodes;
        // Number 0 leads to the right file when the case starts; the connection made below changes
        // that while it runs.
        nodes.disks.nodes[0] = a;
        const qint64 sectors = QFileInfo(a).size() / 512;
        const DriveHolder drive = MakeDisk(DriveKindFixedDisk, 0x80, 1, sectors);
        gApp.SelectedDrive = drive.get();
        const QString dest = NewCase(HashSha256, false, 0, 0, sectors);
        if (e01)
            CurrentImagingOptions().OutputFormat = ForensicImageE01;
        ThreadForensicCreateCase thread;
        CaseLog log(thread);
        // On the job's thread, at its first progress text: number 0 now
        // leads to the other file.
        const QMetaObject::Connection moved =
            QObject::connect(CaseCreator(), &ForensicCreateCase::CreateCaseSectorRead, &thread,
                             [&nodes, b] { nodes.disks.nodes[0] = b; }, Qt::DirectConnection);
        // The change is made on the job's own thread because of the direct connection, at the
        // first progress text. 12 MiB are 24576 sectors, or three steps of 8192, so reads are
        // still to come after it.
        RunCase(thread, log);
        // The lambda refers to the local nodes, so the connection is cut as soon as the job has
        // ended.
        QObject::disconnect(moved);
        ForensicCreateCase *writer = CaseCreator();
        QCOMPARE(int(writer->Outcome()), int(CaseOutcome::Completed));
        // Confirms that the switch took place. Without it the test would also pass when the signal
        // never came.
        QCOMPARE(nodes.disks.nodes.value(0), b);
        QCOMPARE(writer->SectorsWritten(), sectors);
        // Index 0 is MD5 and index 2 the chosen SHA256, with SHA1 between them.
        QCOMPARE(writer->HashResults().at(0).acquisition, ToolDigest(HashMd5, a));
        QCOMPARE(writer->HashResults().at(2).acquisition, ToolDigest(HashSha256, a));
        // An E01 file wraps the data in a format of its own, so its bytes cannot equal the
        // evidence's; for that row the acquisition hashes alone decide.
        if (!e01)
            QCOMPARE(FileSha256(dest + QStringLiteral("/Case.001")), FileSha256(a));
    }
    void evidence_kept_when_the_list_changes_data()
    {
        QTest::addColumn<bool>("e01");
        QTest::newRow("dd") << false;
        QTest::newRow("E01") << true;
    }

    // The disk behind the evidence's number changes between the list's
    // build and the case: the case images the listed device or nothing,
    // never the other one.
    void evidence_checked_against_the_list()
    {
        QFETCH(bool, e01);
        QFETCH(QString, change);
        const QString a = m_work.filePath(QStringLiteral("listed-a.bin"));
        const QString b = m_work.filePath(QStringLiteral("listed-b.bin"));
        QVERIFY(WriteFileBytes(a, SeededBytes(4 * 1024 * 1024, 3)));
        QVERIFY(WriteFileBytes(b, SeededBytes(4 * 1024 * 1024, 4)));
        // The list names the disk by a link, so that the node can come to
        // name another file.
        const QString link = m_work.filePath(QStringLiteral("listed-disk"));
        // The rows share the work folder and linking fails on a name already taken, so the link of
        // the row before goes first. Removing it leaves the file it leads to in place.
        QFile::remove(link);
        QVERIFY(QFile::link(a, link));
        EvidenceNodes nodes;
        nodes.disks.nodes[0] = link;
        // Undoes the drive list however the test ends, by a failed check or an early return. It is
        // declared after nodes and so runs while the fake devices are still in use.
        struct ListBuilt
        {
            fakes::FakeDiskEnumerator &disks;
            ~ListBuilt()
            {
                // The nodes have to be emptied before the list is built again, or the build would
                // find the same disk once more.
                disks.nodes.clear();
                EnumeratePhysicalDrives(); // no disk is left listed
            }
        } built{nodes.disks};
        // The build takes note of the device behind the number. It has to come before the change
        // below, as this note is what the case is checked against.
        EnumeratePhysicalDrives();
        // BIOS-style number 0x80 is the first disk, which is node 0 here.
        QVERIFY(PhysicalDiskOfDriveNumber(0x80));
        // "number" gives disk 0 another path; "node" keeps the path and puts another file behind
        // it. Comparing paths alone would catch the first but miss the second.
        if (change == QLatin1String("number")) {
            nodes.disks.nodes[0] = b;
        } else if (change == QLatin1String("node")) {
            QVERIFY(QFile::remove(link));
            QVERIFY(QFile::link(b, link));
        }
        const qint64 sectors = QFileInfo(a).size() / 512;
        const DriveHolder drive = MakeDisk(DriveKindFixedDisk, 0x80, 1, sectors);
        gApp.SelectedDrive = drive.get();
        const QString dest = NewCase(HashSha256, false, 0, 0, sectors);
        if (e01)
            CurrentImagingOptions().OutputFormat = ForensicImageE01;
        ThreadForensicCreateCase thread;
        CaseLog log(thread);
        RunCase(thread, log);
        ForensicCreateCase *writer = CaseCreator();
        // The control rows: with nothing changed the check must let the case through, and the hash
        // shows that the listed file was read.
        if (change == QLatin1String("none")) {
            QCOMPARE(int(writer->Outcome()), int(CaseOutcome::Completed));
            QCOMPARE(writer->HashResults().at(2).acquisition, ToolDigest(HashSha256, a));
            return;
        }
        QCOMPARE(int(writer->Outcome()), int(CaseOutcome::EvidenceChanged));
        QVERIFY(writer->HashResults().empty());
        // Covers both formats by name, so that not even an empty or partial image may be left.
        QCOMPARE(QDir(dest).entryList({QStringLiteral("Case.0*"), QStringLiteral("Case.E*")}, QDir::Files),
                 QStringList());
        // The refusal is still documented: the text report is written although there is no image.
        const QStringList lines = ReportTextLines(dest + QStringLiteral("/Case.txt"));
        QCOMPARE(ReportValue(lines, QStringLiteral("Acquisition Status")),
                 ForensicCreateCase::OutcomeText(CaseOutcome::EvidenceChanged));
        // The report and the page name the disk listed.
        QVERIFY2(writer->OutcomeDetail().startsWith(QStringLiteral("The disk chosen, %1 (4.00 MB)").arg(link)),
                 qPrintable(writer->OutcomeDetail()));
        // The reason appears in a row of its own beside the status, in the same words the writer
        // gives.
        QCOMPARE(ReportValue(lines, QStringLiteral("Evidence Check")), writer->OutcomeDetail());
    }

    // The evidence chosen from the list (a loop device, its device noted as
    // the build notes it) is detached and a disk of its size attached in
    // its place between the choice and the start: no image is made, and the
    // case names the disk chosen.
    void evidence_replaced_after_the_choice()
    {
        QFETCH(bool, rebuilt);
        if (::geteuid() != 0)
            QSKIP("needs root for loop devices");
        // Declared before disk, which works on its devices and has to be destroyed before them.
        EvidenceNodes nodes;
        ReplacedDisk disk(nodes.disks, m_work.path(), 4 * 1024 * 1024, 5);
        if (disk.Chosen().isEmpty())
            QSKIP("no loop device");
        // 4 MiB in 512-byte sectors, 8192 of them, the same size for the chosen disk and for the
        // one that takes its place.
        const qint64 sectors = 4 * 1024 * 2;
        const DriveHolder drive = MakeDisk(DriveKindFixedDisk, 0x80, 1, sectors);
        // The order matters: the device is noted on the drive first and replaced after that, as it
        // would be between a choice on the page and the start.
        QVERIFY(disk.Choose(drive.get()));
        gApp.SelectedDrive = drive.get();
        QVERIFY(disk.Replace(rebuilt));
        const QString dest = NewCase(HashSha256, false, 0, 0, sectors);
        ThreadForensicCreateCase thread;
        CaseLog log(thread);
        RunCase(thread, log);
        ForensicCreateCase *writer = CaseCreator();
        QCOMPARE(int(writer->Outcome()), int(CaseOutcome::EvidenceChanged));
        // The text names the device and the file behind it. The device name alone would not tell
        // the two disks apart when the new one takes the old one's place.
        QVERIFY2(writer->OutcomeDetail().startsWith(QStringLiteral("The disk chosen, %1 (4.00 MB, file %2), is no "
                                                                   "longer there: ")
                                                        .arg(disk.Chosen(), disk.ChosenFile())),
                 qPrintable(writer->OutcomeDetail()));
        // The refusal comes before the first sector is written, not after a part of the image.
        QCOMPARE(writer->SectorsWritten(), qint64(0));
        QCOMPARE(QDir(dest).entryList({QStringLiteral("Case.0*"), QStringLiteral("Case.E*")}, QDir::Files),
                 QStringList());
    }
    void evidence_replaced_after_the_choice_data()
    {
        // False leaves the old list in place after the swap; true also builds it again with
        // another disk beside, so an up-to-date list must not hide the change.
        QTest::addColumn<bool>("rebuilt");
        QTest::newRow("replaced in its place") << false;
        QTest::newRow("replaced, another disk beside, the list built again") << true;
    }
    void evidence_checked_against_the_list_data()
    {
        QTest::addColumn<bool>("e01");
        QTest::addColumn<QString>("change");
        QTest::newRow("dd, unchanged") << false << "none";
        QTest::newRow("dd, the number leads to another disk") << false << "number";
        QTest::newRow("dd, another disk under the listed node") << false << "node";
        QTest::newRow("E01, unchanged") << true << "none";
        QTest::newRow("E01, another disk under the listed node") << true << "node";
    }

    // The three ends leave different traces: a pending stop leaves the folder empty, evidence that
    // does not open still gets both reports, and a missing destination gets neither.
    void cases_without_an_image()
    {
        QFETCH(QString, how);
        fakes::FakeDiskEnumerator disks; // no disk nodes: nothing opens
        platform::ScopedDisks useDisks(&disks);
        const DriveHolder drive = MakeDisk(DriveKindFixedDisk, 0x80, 1, 1000);
        gApp.SelectedDrive = drive.get();
        QString dest = NewCase(HashSha256, true, 0, 0, 1000);
        // 5000000000 is above 2^32 = 4294967296, so a sector number squeezed into 32 bits on its
        // way to the page would come out changed.
        if (how == QLatin1String("evidence not opened")) {
            // Sector numbers past 2^32 reach the page unchanged.
            CurrentImagingOptions().FirstSector = 5000000000LL;
            CurrentImagingOptions().LastSector = 5000001000LL;
        }
        if (how == QLatin1String("stop pending"))
            gApp.ScanStopRequested = 1;
        // This row needs evidence that opens, or the case would end for that reason first. The
        // folder "missing" is named but not created.
        if (how == QLatin1String("no destination")) {
            if (m_sources.isEmpty())
                QSKIP(qPrintable(m_fixtureError));
            disks.nodes[0] = Source(QStringLiteral("slice.bin"));
            dest += QStringLiteral("/missing");
            CurrentImagingOptions().DestinationFolder = dest;
        }
        ThreadForensicCreateCase thread;
        CaseLog log(thread);
        RunCase(thread, log);
        QVERIFY(!QFileInfo::exists(dest + QStringLiteral("/Case.001")));
        if (how == QLatin1String("stop pending")) {
            QVERIFY(log.stopFlag);
            // The finish signal alone: no reset, no range label and no progress maximum come
            // before it.
            QCOMPARE(log.events, QStringList{"finish"});
            QVERIFY(QDir(dest).isEmpty());
            return;
        }
        QVERIFY(!log.stopFlag);
        ForensicCreateCase *writer = CaseCreator();
        QVERIFY(writer->HashResults().empty());
        // The closing value is sent for a failed case too, so 32767 means that the job ended and
        // not that it succeeded.
        QVERIFY(log.progress.contains(32767ul));
        QString status;
        // The status is taken from the lines shown on the page, because with no destination there
        // is no Case.txt to read it from; mid(2) drops the ": ".
        for (const auto &s : log.shown) {
            if (s.first == QLatin1String("Acquisition Status"))
                status = s.second.mid(2);
        }
        if (how == QLatin1String("evidence not opened")) {
            QCOMPARE(int(writer->Outcome()), int(CaseOutcome::EvidenceNotOpened));
            QCOMPARE(log.label, (QList<long long>{5000000000LL, 5000001000LL}));
            const QStringList lines = ReportTextLines(dest + QStringLiteral("/Case.txt"));
            QCOMPARE(ReportValue(lines, QStringLiteral("Acquisition Status")), status);
            QVERIFY(writer->ReportSaved());
            QVERIFY(writer->PdfReportSaved());
            QVERIFY(QFileInfo(dest + QStringLiteral("/Case Report.pdf")).size() > 0);
        } else {
            QCOMPARE(int(writer->Outcome()), int(CaseOutcome::ImageNotCreated));
            QVERIFY(!writer->ReportSaved());
            QVERIFY(!writer->PdfReportSaved());
        }
        // Ties the words shown to the outcome the writer holds, so the page cannot report one end
        // and the code another.
        QCOMPARE(status, ForensicCreateCase::OutcomeText(writer->Outcome()));
        QVERIFY(!lines_contain_hashes(log));
    }
    void cases_without_an_image_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("stop pending") << "stop pending";
        QTest::newRow("evidence not opened") << "evidence not opened";
        QTest::newRow("no destination") << "no destination";
    }

    // A destination that fills up: the write fails, the case ends there and
    // says so.
    void full_destination()
    {
        if (m_sources.isEmpty())
            QSKIP(qPrintable(m_fixtureError));
        const QString mnt = m_work.filePath(QStringLiteral("small"));
        if (!MountSmallDestination(mnt))
            QSKIP("cannot mount a small tmpfs (root is needed)");
        // Declared ahead of the thread and the log, so the unmount comes after both are gone, and
        // it happens on a failed check as well.
        auto unmount = qScopeGuard([&] { RunProgram(QStringLiteral("umount"), {mnt}); });
        fakes::FakeDiskEnumerator disks;
        disks.nodes[0] = Source(QStringLiteral("ext4.img"));
        platform::ScopedDisks useDisks(&disks);
        // 131072 sectors of 512 bytes are 64 MiB, the whole of ext4.img.
        const DriveHolder drive = MakeDisk(DriveKindFixedDisk, 0x80, 1, 131072);
        gApp.SelectedDrive = drive.get();
        // The folder NewCase makes is not used here; the next line points the case at the small
        // file system.
        NewCase(HashSha256, false, 0, 0, 131072);
        CurrentImagingOptions().DestinationFolder = mnt;
        ThreadForensicCreateCase thread;
        CaseLog log(thread);
        RunCase(thread, log);
        QVERIFY(!log.stopFlag);
        QCOMPARE(int(CaseCreator()->Outcome()), int(CaseOutcome::WriteFailed));
        QCOMPARE(gApp.ImagingWriteFailed, quint8(1));
        // A partial count shows that the case ended at the failed write and did not go on through
        // the rest of the evidence.
        QVERIFY(CaseCreator()->SectorsWritten() < 131072);
        bool statusShown = false;
        // Looks at the lines shown on the page and not at Case.txt, because the text report goes
        // to the same full file system.
        for (const auto &s : log.shown)
            statusShown = statusShown || (s.first == QLatin1String("Acquisition Status")
                                          && s.second == QStringLiteral(": ") + ForensicCreateCase::OutcomeText(CaseOutcome::WriteFailed));
        QVERIFY(statusShown);
        // The PDF report has no room left either: not claimed, and neither
        // an empty file nor a temporary one left behind.
        QVERIFY(!CaseCreator()->PdfReportSaved());
        // A failed PDF must leave nothing under its final name, as an empty file there would look
        // like a report.
        QVERIFY(!QFileInfo::exists(CaseCreator()->PdfReportPath()));
        // A name that goes on after "Report.pdf." would be a temporary file the writer had not
        // removed.
        for (const QString &name : QDir(mnt).entryList(QDir::Files))
            QVERIFY2(!name.contains(QLatin1String("Report.pdf.")), qPrintable(name));
    }

private:
    // Kept out of the private slots, since Qt Test would otherwise run it as a test. The two
    // conditions together match "Acquisition MD5 Hash" and its like but not "Acquisition Status".
    static bool lines_contain_hashes(const CaseLog &log)
    {
        for (const auto &s : log.shown) {
            if (s.first.startsWith(QLatin1String("Acquisition ")) && s.first.endsWith(QLatin1String(" Hash")))
                return true;
        }
        return false;
    }
};

// Supplies main() and runs the slots. The .moc include after it is needed because a class with
// Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestCaseDd)
#include "tst_case_dd.moc"
