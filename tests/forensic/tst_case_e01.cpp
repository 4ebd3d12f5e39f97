// Forensic cases as E01 images, checked by libewf's own tools: ewfverify
// (stored MD5 against md5sum of the range), ewfinfo (case fields and
// geometry), ewfexport to raw against the dd copy of the range, The Sleuth
// Kit through its ewf image type against the source; the descriptor chain
// walked for the table and segment rules. Sources from
// make_case_sources.sh; the PDF case report of each through poppler.
#include "core/GlobalApp.h"
#include "core/ZlibInflate.h"
#include "forensic/engine/ForensicCreateCase.h"
#include "forensic/casepdf/CasePdfReport.h"
#include "forensic/image/ForensicImageParser.h"

#include "CaseTestRun.h"
#include "FakeDesktop.h"
#include "FakePlatform.h"
#include "FileBytes.h"
#include "FixtureRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <stdexcept>

namespace {

// One section of a segment file, as its descriptor says.
struct Section
{
    // Name from the descriptor's first 16 bytes, cut at its first NUL, so it can be compared with
    // plain strings such as "table2".
    QByteArray type;
    // Offset of the descriptor in its own file, not in the whole chain; the section's data starts
    // 76 bytes later.
    qint64 at = 0;
    // Absolute offset in the same file. An end section points at itself.
    qint64 next = 0;
    // Counts the 76-byte descriptor too, so an end section without data has size 76.
    qint64 size = 0;
};

// What the walk of the segment files found.
struct Chain
{
    // Outer index is the file, inner lists are the section names in file order. The lists are
    // complete only when error is empty, so check that first.
    QList<QByteArrayList> types; // per file
    // table2 copies are not counted here. Counts from all files go into this one list.
    QList<int> tableEntries;     // entry count of each table, in order
    // Lets a caller prove that the relative form was used, or that it was not.
    int relativeTables = 0;      // tables with a base offset
    QString error;               // the first rule broken
};

// Neither reader checks bounds: the caller must know that 4 or 8 bytes exist at the offset.
quint32 Le32(const QByteArray &b, qint64 at) { return qFromLittleEndian<quint32>(b.constData() + at); }
quint64 Le64(const QByteArray &b, qint64 at) { return qFromLittleEndian<quint64>(b.constData() + at); }

// Walks every file's descriptors from offset 13, checking each checksum,
// each table against its sectors section and its table2, and the ends.
Chain WalkChain(const QStringList &files, quint8 level)
{
    // The walk ends at the first file with an error, so later files then have no entry in types.
    Chain chain;
    for (int f = 0; f < files.size() && chain.error.isEmpty(); ++f) {
        QFile file(files.at(f));
        if (!file.open(QIODevice::ReadOnly)) {
            chain.error = QStringLiteral("cannot open ") + files.at(f);
            break;
        }
        const QByteArray b = file.readAll();
        QByteArrayList types;
        // Records the reason, the offset and the file number counted from 1. It does not leave the
        // loop itself; the loop conditions on chain.error do that.
        const auto fail = [&](const QString &why, qint64 at) {
            chain.error = QStringLiteral("%1 at %2 of file %3").arg(why).arg(at).arg(f + 1);
        };
        // The signature holds a NUL, so the length 9 is given explicitly. The 32-bit read covers
        // the two-byte segment number and the two zero bytes after it: the second file must hold
        // 02 00 00 00.
        if (b.left(9) != QByteArray("EVF\x09\x0D\x0A\xFF\x00\x01", 9) || Le32(b, 9) != quint32(f + 1))
            fail(QStringLiteral("file header"), 0);
        // Declared per file, so a table can only be matched with a sectors section of the same
        // file.
        Section sectors;
        // The file header is 13 bytes: 9 of signature and 4 checked as the segment number.
        qint64 at = 13;
        while (chain.error.isEmpty()) {
            // Must come before the reads below, which take 76 bytes unchecked: name 16, next 8,
            // size 8, padding 40, checksum 4.
            if (at + 76 > b.size()) {
                fail(QStringLiteral("descriptor past the end"), at);
                break;
            }
            Section s{b.mid(int(at), 16), at, qint64(Le64(b, at + 16)), qint64(Le64(b, at + 24))};
            s.type = s.type.left(s.type.indexOf('\0'));
            types << s.type;
            // The checksum is the last 4 bytes of the descriptor and covers the 72 before it.
            if (Le32(b, at + 72) != ZlibAdler32(b.constData() + at, 72))
                fail(QStringLiteral("descriptor checksum"), at);
            // Both kinds end a file: the section links to itself, carries no data, and its 76
            // bytes must be the file's last. Trailing bytes after it count as an error.
            if (s.type == "next" || s.type == "done") {
                if (s.next != at || s.size != 76 || at + 76 != b.size())
                    fail(QStringLiteral("end section"), at);
                break;
            }
            // Sections must lie back to back: a gap or an overlap between two sections breaks the
            // equality.
            if (s.next != at + s.size || s.next > b.size())
                fail(QStringLiteral("section size"), at);
            // Kept for the table that follows; a later sectors section replaces it.
            if (s.type == "sectors")
                sectors = s;
            if (s.type == "table" || s.type == "table2") {
                // After the descriptor comes a 24-byte table header: entry count at 76, base
                // offset at 84, its checksum at 96. The entries start at 100.
                const qint64 n = Le32(b, at + 76), base = qint64(Le64(b, at + 84));
                // Size is 76 + 24 + 4 per entry + 4 for the entries' checksum, so 15 entries make
                // 104 + 60 = 164. The header checksum covers 20 bytes, the other one only the
                // entries.
                if (s.size != 104 + 4 * n || Le32(b, at + 96) != ZlibAdler32(b.constData() + at + 76, 20)
                    || Le32(b, at + 100 + 4 * n) != ZlibAdler32(b.constData() + at + 100, size_t(4 * n)))
                    fail(QStringLiteral("table checksums"), at);
                if (s.type == "table2") {
                    // The copy follows its table directly and has the same size, so the table
                    // starts s.size bytes earlier. The descriptors are left out of the comparison
                    // because their names and links differ.
                    if (b.mid(int(at + 76), int(s.size - 76)) != b.mid(int(at - s.size + 76), int(s.size - 76)))
                        fail(QStringLiteral("table2 differs from table"), at);
                } else {
                    // Counted for the first copy only, so a caller sees 15 once and not twice.
                    chain.tableEntries << int(n);
                    // The table must start exactly where the remembered sectors section ends; this
                    // also makes `at` the end of the chunk data for the entry check below.
                    if (sectors.type != "sectors" || sectors.next != at)
                        fail(QStringLiteral("table without its sectors"), at);
                    // Base 0 means the entries are offsets from the start of the file. Otherwise
                    // they count from the first data byte of the sectors section, and no other
                    // base is accepted.
                    if (base != 0 && base != sectors.at + 76)
                        fail(QStringLiteral("base offset"), at);
                    chain.relativeTables += base != 0 ? 1 : 0;
                    // Entries: the section's chunks back to back from its data.
                    qint64 expect = sectors.at + 76;
                    for (qint64 i = 0; i < n && chain.error.isEmpty(); ++i) {
                        // An entry is 32 bits: the top bit marks a compressed chunk, the lower 31
                        // hold the offset.
                        const quint32 e = Le32(b, at + 100 + 4 * i);
                        // The bit has to agree with the level for the whole table: set on each
                        // entry at levels 1 to 9, on none at level 0.
                        if (((e & 0x80000000u) != 0) != (level != 0))
                            fail(QStringLiteral("compression bit"), at);
                        // 31 bits reach just under 2 GiB, which is why larger files need the base
                        // added here.
                        const qint64 offset = qint64(e & 0x7FFFFFFFu) + base;
                        // The first chunk must start at the data's first byte, later ones strictly
                        // after the chunk before, and none at or behind the table. Chunk lengths
                        // are not checked here, only their order.
                        if ((i == 0 && offset != expect) || (i > 0 && offset <= expect) || offset >= at)
                            fail(QStringLiteral("entry %1").arg(i), at);
                        expect = offset;
                    }
                }
            }
            // Reached only for sections that are not an end; the check above has tied next to this
            // section's size.
            at = s.next;
        }
        // Also runs after a broken rule, so the list of the failing file holds the names read up
        // to that point.
        chain.types << types;
    }
    return chain;
}

// The case field ewfinfo shows under `label`.
QString InfoValue(const QString &info, const QString &label)
{
    // The colon is part of the match, so a label that is only the beginning of a longer one does
    // not hit. The first matching line wins; a missing label gives a null string, which fails a
    // comparison with any non-empty value.
    for (const QString &line : info.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (t.startsWith(label + QLatin1Char(':')))
            return t.mid(label.size() + 1).trimmed();
    }
    return {};
}

} // namespace

// Runs whole imaging cases through the program's thread and judges the files with outside tools.
// The cases share gApp, the current imaging options and the case creator, so init() and cleanup()
// put part of that state back around each test and each data row. Tests that need the generated
// sources skip when those could not be made.
class TestCaseE01 : public QObject
{
    Q_OBJECT

private:
    // Holds sources, references and images of all tests; the folder is removed with this object.
    QTemporaryDir m_work;
    // Empty means that the fixture script failed, and tests needing it skip with m_fixtureError as
    // the reason.
    QString m_sources;
    QString m_fixtureError;
    fakes::MemorySettingsProvider m_settings;
    fakes::FakeSystemInfo m_system;
    // Both guards are given pointers to the fakes above, so the fakes are declared first and
    // destroyed last.
    std::unique_ptr<platform::ScopedSettings> m_useSettings;
    std::unique_ptr<platform::ScopedSystem> m_useSystem;
    // Gives each data row its own destination folder, since the image is called Case in all of
    // them.
    int m_caseNumber = 0;

    QString Source(const QString &name) const { return m_sources + QLatin1Char('/') + name; }

private slots:
    void initTestCase()
    {
        QVERIFY(m_work.isValid());
        m_useSettings = std::make_unique<platform::ScopedSettings>(&m_settings);
        // A fixed system name makes the OS text in the image predictable on whatever machine runs
        // the test.
        m_system.name = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
        m_system.version = QStringLiteral("12");
        m_useSystem = std::make_unique<platform::ScopedSystem>(&m_system);
        InstallCasePdfReport();
        m_sources = m_work.filePath(QStringLiteral("sources"));
        // A failed script is not a test failure: the path is cleared, and the tests that work
        // without the sources still run.
        if (!RunFixtureScript(QStringLiteral("make_case_sources.sh"), {m_sources}, 300000, &m_fixtureError))
            m_sources.clear();
    }
    void cleanupTestCase()
    {
        // Undone in the reverse order of initTestCase().
        m_useSystem.reset();
        m_useSettings.reset();
    }
    void init()
    {
        gApp.Product = ProductDataRecovery;
        gApp.EditionCode = 4;
        // One row of images_read_by_libewf raises this flag to stop its case; left set, it would
        // carry over into the next.
        gApp.ScanStopRequested = 0;
        // full_destination() expects this to become 1, so it has to start from 0.
        gApp.ImagingWriteFailed = 0;
        gApp.DriveList = nullptr;
    }
    void cleanup()
    {
        // The drive belongs to a local of the test function, which is gone by now, so the pointer
        // must not stay.
        gApp.SelectedDrive = nullptr;
        // Drops the lowered offset limit and the stop hook, which would otherwise act on the next
        // case.
        CaseCreator()->SetE01TestParameters({});
    }

    void segment_extensions()
    {
        QFETCH(quint32, n);
        QFETCH(QString, extension);
        QCOMPARE(ForensicCreateCase::SegmentExtension(n), extension);
    }
    void segment_extensions_data()
    {
        QTest::addColumn<quint32>("n");
        QTest::addColumn<QString>("extension");
        // The rows sit on the edges of the scheme. Numbers run to 99, then letters: 100 is EAA,
        // and each first letter covers 26 * 26 = 676 names, so E ends at 99 + 676 = 775. The 22
        // letters E to Z end at 99 + 22 * 676 = 14971; after that the plain number is used.
        const QList<QPair<quint32, const char *>> rows{{0, ""},        {1, ".E01"},     {9, ".E09"},   {10, ".E10"},
                                                       {99, ".E99"},    {100, ".EAA"},   {125, ".EAZ"}, {126, ".EBA"},
                                                       {775, ".EZZ"},   {776, ".FAA"},   {14971, ".ZZZ"},
                                                       {14972, ".E14972"}};
        for (const auto &r : rows)
            QTest::newRow(qPrintable(QString::number(r.first))) << r.first << QString::fromLatin1(r.second);
    }

    // The fixed pieces: file header, header text, volume data, deflate.
    void layout_pieces()
    {
        QCOMPARE(ForensicCreateCase::E01FileHeader(1).toHex(), QByteArray("455646090d0aff00010100 0000").replace(' ', ""));
        // 65536 does not fit the two-byte number field; the header is expected to hold 2 there,
        // not the 0 that plain truncation would give.
        QCOMPARE(ForensicCreateCase::E01FileHeader(65536).mid(9, 2), QByteArray("\x02\x00", 2));

        QCOMPARE(ForensicCreateCase::OsVersionText(), QStringLiteral("Debian GNU/Linux 12 (bookworm) 12"));
        ForensicImagingOptions o;
        o.ExaminerName = QStringLiteral("Jörg Łukasz");
        // Tab and newline separate fields and lines in the header text, so inside a value each
        // must turn into a space; the expected text ends in "two lines " for that reason.
        o.CaseNotes = QStringLiteral("two\tlines\n");
        // Hour, minute and second have one digit, to show that they are padded to two.
        const QDateTime when(QDate(2026, 12, 31), QTime(7, 5, 9));
        const QByteArray text = ForensicCreateCase::E01HeaderText(o, when);
        const QByteArray av = ForensicCreateCase::ProductVersionText().toUtf8();
        QCOMPARE(text, "1\nmain\nm\tov\tav\te\tt\n2026 12 31 07 05 09\tDebian GNU/Linux 12 (bookworm) 12\t" + av
                           + "\tJörg Łukasz\ttwo lines \n");
        // Sizes are in UTF-8 bytes: 7 for the first two lines, 12 for the column line, then each
        // value plus one separator. The date and time take 19, the notes 10.
        const QByteArray os = ForensicCreateCase::OsVersionText().toUtf8();
        // The examiner: 11 characters, 13 bytes.
        QCOMPARE(text.size(), 7 + (2 + 3 + 3 + 2 + 2) + (19 + 1) + (os.size() + 1) + (av.size() + 1) + (13 + 1) + (10 + 1));

        // 1000 sectors: 15 full chunks and a partial one, all counted.
        const QByteArray v = ForensicCreateCase::E01VolumeData(1000, 512, 32768, true, 9);
        QCOMPARE(v.size(), 1052);
        // 1000 sectors at 64 per chunk are 15 * 64 = 960 and 40 left over, which still need a
        // chunk: 16.
        QCOMPARE(Le32(v, 4), 16u);
        QCOMPARE(Le32(v, 8), 64u);
        QCOMPARE(Le32(v, 12), 512u);
        QCOMPARE(Le64(v, 16), 1000ull);
        // The fourth argument sets this byte: 3 when it is true, 1 when it is false.
        QCOMPARE(int(v.at(36)), 3);
        // Depends on the level: 2 for level 9 here, 1 for level 5 below.
        QCOMPARE(int(v.at(52)), 2);
        // The last 4 bytes are the checksum over everything before them.
        QCOMPARE(Le32(v, 1048), ZlibAdler32(v.constData(), 1048));
        QCOMPARE(int(ForensicCreateCase::E01VolumeData(8, 4096, 32768, false, 5).at(52)), 1);
        QCOMPARE(int(ForensicCreateCase::E01VolumeData(8, 4096, 32768, false, 0).at(36)), 1);

        // Larger than one 32768-byte chunk. The pattern takes 251 different values before it
        // repeats, so a shifted or cut result would not compare equal.
        QByteArray block(40000, '\0');
        for (int i = 0; i < block.size(); ++i)
            block[i] = char((i * 7) % 251);
        for (int level : {0, 1, 9}) {
            // The result is a complete zlib stream followed by 4 extra bytes, the little-endian
            // Adler-32 of the uncompressed data. The stream is therefore unpacked without the last
            // 4 bytes, and those are compared on their own.
            const QByteArray d = ForensicCreateCase::DeflateBlock(block.constData(), block.size(), level);
            QByteArray out;
            QCOMPARE(int(ZlibDecompress(d.constData(), size_t(d.size() - 4), 1 << 20, out)), int(ZlibOutcome::Complete));
            QCOMPARE(out, block);
            QCOMPARE(Le32(d, d.size() - 4), ZlibAdler32(block.constData(), size_t(block.size())));
        }
        // zlib accepts levels only up to 9. compression_failure() uses the same value to reach
        // this error through a whole case.
        QVERIFY_EXCEPTION_THROWN(ForensicCreateCase::DeflateBlock(block.constData(), block.size(), 42), std::runtime_error);
    }

    // One case per row, read by libewf's tools and walked descriptor by
    // descriptor.
    void images_read_by_libewf()
    {
        // Either a file name in the sources folder or one of three special words: "volume", "ext4
        // 4096" and "zeros".
        QFETCH(QString, evidence);
        QFETCH(qint64, first);
        // Exclusive: 0 to 1000 images 1000 sectors, and first equal to last images none.
        QFETCH(qint64, last);
        QFETCH(int, level);
        // 0 writes a single unsplit file.
        QFETCH(qint64, segmentMiB);
        // In chunks of 32768 bytes; 0 lets the case run to its end.
        QFETCH(int, stopAfter);
        QFETCH(qint64, relativeLimit);
        // An empty list means that the entry counts are not compared for this row.
        QFETCH(QList<int>, tables);
        QFETCH(QString, flsSource);
        if (m_sources.isEmpty())
            QSKIP(qPrintable(m_fixtureError));

        // Holds the fake enumerators and the loop device for the whole test; the names below are
        // references into it.
        EvidenceNodes nodes;
        fakes::FakeDiskEnumerator &disks = nodes.disks;
        fakes::FakeVolumeEnumerator &volumes = nodes.volumes;
        QString &loop = nodes.loop;
        quint32 units = 1;
        QString source;
        DriveHolder drive;
        bool physical = true;
        if (evidence == QLatin1String("volume")) {
            source = Source(QStringLiteral("fat.img"));
            // Key 3 is the same number that MakeVolume gets, which is how the drive finds its
            // file.
            volumes.nodes[3] = source;
            drive = MakeVolume(DriveKindVolume, 3, 16384, source);
            physical = false;
        } else if (evidence == QLatin1String("ext4 4096")) {
            // Presents the same image file with 4096-byte sectors, so that the sector arithmetic
            // is tested with a size other than 512.
            loop = AttachReadOnlyLoop(Source(QStringLiteral("ext4.img")), {QStringLiteral("--sector-size"), QStringLiteral("4096")});
            if (loop.isEmpty())
                QSKIP("no loop device with 4096-byte sectors (root is needed)");
            disks.nodes[0] = loop;
            // Sector size in units of 512 bytes: 8 * 512 = 4096.
            units = 8;
            // dd and the comparison read the image file itself, while the case reads through the
            // loop device.
            source = Source(QStringLiteral("ext4.img"));
            drive = MakeDisk(DriveKindFixedDisk, 0x80, units, 16384);
        } else {
            source = evidence == QLatin1String("zeros") ? m_work.filePath(QStringLiteral("zeros.bin")) : Source(evidence);
            if (evidence == QLatin1String("zeros")) {
                QFile z(source);
                // Growing the file gives zeros without writing them: 16376 * 64 sectors are
                // 536608768 bytes.
                QVERIFY(z.open(QIODevice::WriteOnly | QIODevice::Truncate) && z.resize(last * 512));
            }
            disks.nodes[0] = source;
            drive = MakeDisk(DriveKindFixedDisk, 0x80, 1, QFileInfo(source).size() / 512);
        }
        const qint64 sectorBytes = qint64(units) * 512;

        const QString dest = m_work.filePath(QStringLiteral("case%1").arg(++m_caseNumber));
        QDir().mkpath(dest);
        CreateForensicImagingOptions();
        // The options are created first and then changed through this reference, which is read
        // again after the run to compare the case fields.
        ForensicImagingOptions &o = CurrentImagingOptions();
        o.OutputFormat = ForensicImageE01;
        o.CompressionLevel = quint8(level);
        o.SplitMode = segmentMiB > 0 ? ForensicSplitFragments : ForensicSplitNone;
        // From MiB to bytes; 4 becomes 4194304.
        o.FragmentSizeBytes = segmentMiB << 20;
        o.HashCode = HashSha256;
        o.VerifyAfterCreation = 1;
        o.CaseName = QStringLiteral("Case");
        o.DestinationFolder = dest;
        o.CaseNumber = QStringLiteral("C-263");
        o.EvidenceNumber = QStringLiteral("E-7");
        o.ExaminerName = QStringLiteral("Examiner Name");
        o.UniqueDescription = QStringLiteral("a test case");
        o.CaseNotes = QStringLiteral("case notes");
        o.FirstSector = first;
        o.LastSector = last;
        gApp.SelectedDrive = drive.get();

        E01TestParameters test;
        // Lowering the limit brings out the relative form in a 64 MiB image; otherwise the default
        // of the test parameters stays.
        if (relativeLimit > 0)
            test.relativeOffsetLimit = relativeLimit;
        // Raises the same stop flag that init() clears, at an exact chunk count. stopAfter is
        // captured by value, so the hook does not depend on this function's locals.
        if (stopAfter > 0)
            test.chunkStored = [stopAfter](quint64 chunks) {
                if (chunks == quint64(stopAfter))
                    gApp.ScanStopRequested = 1;
            };
        // Has to be set before the thread runs.
        CaseCreator()->SetE01TestParameters(test);
        ThreadForensicCreateCase thread;
        CaseLog log(thread);
        RunCase(thread, log);
        ForensicCreateCase *writer = CaseCreator();
        QCOMPARE(int(writer->Outcome()), int(stopAfter > 0 ? CaseOutcome::Stopped : CaseOutcome::Completed));
        QCOMPARE(log.stopFlag, stopAfter > 0);
        // A stopped case still keeps whole chunks: 20 * 32768 = 655360 bytes, or 1280 sectors of
        // 512.
        const qint64 bytes = stopAfter > 0 ? qint64(stopAfter) * 32768 : (last - first) * sectorBytes;
        QCOMPARE(writer->SectorsWritten(), bytes / sectorBytes);
        QVERIFY(log.events.contains(QStringLiteral("max:100")));
        // An empty range reads no block and reports nothing, so first() and last() below would
        // have no element.
        if (last > first) {
            // One progress value and sector text per 4 MiB block read.
            const qint64 blockSectors = (4 << 20) / sectorBytes;
            // Rounded up: 100001 sectors in blocks of 8192 make 13. A stop after 20 chunks falls
            // inside the first block, which holds 128.
            const qint64 blocks = stopAfter > 0 ? 1 : (last - first + blockSectors - 1) / blockSectors;
            QCOMPARE(qint64(log.progress.size()), blocks);
            QCOMPARE(qint64(log.sectorTexts.size()), blocks);
            QCOMPARE(log.progress.first(), 0ul);
            // Progress is reported for the start of a block, so it does not reach 100 here: for
            // 131072 sectors the last of 16 blocks gives 15 * 8192 * 100 / 131072 = 93.
            QCOMPARE(log.progress.last(), (unsigned long)((blocks - 1) * blockSectors * 100 / (last - first)));
        }

        QStringList files;
        if (segmentMiB > 0) {
            // Filled only for split images, even when one segment was enough; an unsplit image
            // leaves it empty.
            files = writer->FragmentPaths();
            QVERIFY(files.size() >= 1);
            for (int i = 0; i < files.size(); ++i) {
                QCOMPARE(files.at(i), dest + QStringLiteral("/Case") + ForensicCreateCase::SegmentExtension(quint32(i + 1)));
                // The limit applies to the whole file, with headers, descriptors and tables.
                QVERIFY(QFileInfo(files.at(i)).size() <= o.FragmentSizeBytes);
            }
        } else {
            files << dest + QStringLiteral("/Case.E01");
            QVERIFY(writer->FragmentPaths().isEmpty());
        }
        QCOMPARE(writer->ImagePath(), files.first());
        const QStringList lines = ReportTextLines(dest + QStringLiteral("/Case.txt"));
        QCOMPARE(ReportValue(lines, QStringLiteral("Acquisition Status")), ForensicCreateCase::OutcomeText(writer->Outcome()));
        QCOMPARE(ReportValue(lines, QStringLiteral("Acquisition Format")), QStringLiteral("Encase (.E01)"));
        if (segmentMiB > 0) {
            QCOMPARE(ReportValue(lines, QStringLiteral("No of Fragments")), QString::number(files.size()));
            const int at = lines.indexOf(QStringLiteral("Fragments List"));
            QVERIFY(at > 0);
            // The report lists one path per line directly below the heading, in segment order.
            QCOMPARE(lines.mid(at + 1, files.size()), files);
        }
        // Without poppler only this check is left out; the image checks go on.
        if (PopplerFound())
            VerifyCasePdf(*writer, {});

        // The descriptor chain.
        const Chain chain = WalkChain(files, quint8(level));
        // Must pass before the loop below, which indexes types by file and could otherwise run
        // past its end.
        QVERIFY2(chain.error.isEmpty(), qPrintable(chain.error));
        if (!tables.isEmpty())
            QCOMPARE(chain.tableEntries, tables);
        // Works in both directions: a base offset must appear when the limit was lowered, and must
        // not appear in any other row.
        QCOMPARE(chain.relativeTables > 0, relativeLimit > 0);
        for (int f = 0; f < files.size(); ++f) {
            const QByteArrayList &t = chain.types.at(f);
            const bool firstFile = f == 0, lastFile = f + 1 == files.size();
            QCOMPARE(t.first(), firstFile ? QByteArray("header") : QByteArray("data"));
            // The header section is written twice, followed by the geometry under a name that
            // depends on the kind of evidence.
            if (firstFile)
                QCOMPARE(t.mid(1, 2), (QByteArrayList{"header", physical ? "disk" : "volume"}));
            QByteArrayList end{"next"};
            // Only the last file carries the hashes and "done"; the others close with "next". An
            // unsplit image has its data section just before "done".
            if (lastFile)
                end = segmentMiB > 0 ? QByteArrayList{"digest", "hash", "done"} : QByteArrayList{"digest", "hash", "data", "done"};
            QCOMPARE(t.mid(t.size() - end.size()), end);
            // A single file ends with its data section; a chain's later
            // files start with one; the first file of a chain has none.
            QCOMPARE(t.count("data"), firstFile && segmentMiB > 0 ? 0 : 1);
        }

        // The dd copy of what the image should hold.
        const QString ref = dest + QStringLiteral("/ref.bin");
        // bs is the sector size, so skip counts sectors, while count_bytes makes count a number of
        // bytes. That lets the same command cover a stopped case, where bytes is less than the
        // requested range.
        Bash(QStringLiteral("dd if=\"$1\" of=\"$2\" bs=$3 skip=$4 count=$5 status=none iflag=count_bytes"),
             {source, ref, QString::number(sectorBytes), QString::number(first), QString::number(bytes)});
        QCOMPARE(QFileInfo(ref).size(), bytes);
        const QByteArray md5 = ToolDigest(HashMd5, ref);
        // Results 0 and 1 are MD5 and SHA-1, although the options select SHA-256.
        QCOMPARE(writer->HashResults().at(0).acquisition, md5);
        QCOMPARE(writer->HashResults().at(0).verification, md5);
        QCOMPARE(writer->HashResults().at(1).acquisition, ToolDigest(HashSha1, ref));

        int rc = 0;
        QString err;
        // Gets the whole list of segments, not just the first.
        const QString verified = RunProgram(QStringLiteral("ewfverify"), QStringList{QStringLiteral("-q")} + files, &rc, &err);
        QVERIFY2(rc == 0 && verified.contains(QLatin1String("ewfverify: SUCCESS")), qPrintable(verified + err));
        // Upper-cased because ToolDigest's digits are compared as upper case.
        QCOMPARE(InfoValue(verified, QStringLiteral("MD5 hash stored in file")).toUpper().toLatin1(), md5);

        const QString info = RunProgram(QStringLiteral("ewfinfo"), files.mid(0, 1), &rc, &err);
        QVERIFY2(rc == 0, qPrintable(info + err));
        QCOMPARE(InfoValue(info, QStringLiteral("Case number")), o.CaseNumber);
        QCOMPARE(InfoValue(info, QStringLiteral("Evidence number")), o.EvidenceNumber);
        QCOMPARE(InfoValue(info, QStringLiteral("Examiner name")), o.ExaminerName);
        QCOMPARE(InfoValue(info, QStringLiteral("Description")), o.UniqueDescription);
        QCOMPARE(InfoValue(info, QStringLiteral("Notes")), o.CaseNotes);
        QCOMPARE(InfoValue(info, QStringLiteral("Operating system used")), QStringLiteral("Debian GNU/Linux 12 (bookworm) 12"));
        QCOMPARE(InfoValue(info, QStringLiteral("Number of sectors")), QString::number(bytes / sectorBytes));
        QCOMPARE(InfoValue(info, QStringLiteral("Bytes per sector")), QString::number(sectorBytes));
        // 64 for 512-byte sectors, 8 for 4096-byte ones: a chunk stays 32768 bytes.
        QCOMPARE(InfoValue(info, QStringLiteral("Sectors per chunk")), QString::number(32768 / sectorBytes));
        // The tool shows three classes only, so levels 1 and 5 give the same text.
        QCOMPARE(InfoValue(info, QStringLiteral("Compression level")),
                 QString::fromLatin1(level == 0 ? "no compression" : level == 9 ? "best compression" : "good (fast) compression"));
        QCOMPARE(InfoValue(info, QStringLiteral("Is physical")), QString::fromLatin1(physical ? "yes" : "no"));

        // The row with 0 sectors ends its image checks here, as there are no bytes to export or
        // read back.
        if (bytes > 0) {
            const QString target = dest + QStringLiteral("/export");
            RunProgram(QStringLiteral("ewfexport"),
                       QStringList{QStringLiteral("-u"), QStringLiteral("-q"), QStringLiteral("-f"), QStringLiteral("raw"),
                                   QStringLiteral("-t"), target} + files,
                       &rc, &err);
            QVERIFY2(rc == 0, qPrintable(err));
            // ewfexport adds the .raw suffix to the target name itself.
            RunProgram(QStringLiteral("cmp"), {target + QStringLiteral(".raw"), ref}, &rc);
            QCOMPARE(rc, 0);
            // The program's own reader reads the image it wrote: whole, no
            // member or size it would name, the bytes dd copied.
            InstallProgramImageParser();
            // Only the first file is named; for a split image the parser has to find the rest of
            // the chain.
            QVERIFY(OpenProgramImage(files.first()));
            ForensicImageParser &parser = ProgramImageParser();
            QCOMPARE(parser.OpenNotices(), QStringList());
            QCOMPARE(parser.MediaSize, bytes);
            QCOMPARE(int(parser.ImageSectorBytes()), int(sectorBytes));
            // The sizes passed as int and quint32 set a ceiling for new rows; the largest present
            // one, 536608768 bytes, fits both.
            QByteArray image(int(bytes), '\0');
            QVERIFY(parser.ReadSectors(parser.ImagePath, 0, image.data(), quint32(bytes)));
            QCOMPARE(image, ReadFileBytes(ref));
            // The parser is shared between rows, so its tables and state are cleared before the
            // next image is opened.
            parser.FreeReadTables();
            parser.Reset();
            // The verification read the image from the disk, not the cache.
            QVERIFY2(writer->ReadBackMethod() == ImageReadBack::Method::Direct
                         || writer->ReadBackMethod() == ImageReadBack::Method::Dropped,
                     qPrintable(ReportValue(lines, QStringLiteral("Verification Method"))));
        }
        if (!flsSource.isEmpty()) {
            const QString expected = RunProgram(QStringLiteral("fls"), {QStringLiteral("-r"), Source(flsSource)});
            // Guards the comparison below: if fls failed in both runs, two empty outputs would
            // compare equal.
            QVERIFY(expected.contains(QLatin1String("note.txt")));
            QCOMPARE(RunProgram(QStringLiteral("fls"), QStringList{QStringLiteral("-i"), QStringLiteral("ewf"), QStringLiteral("-r")}
                                                         + files.mid(0, 1)),
                     expected);
        }
    }
    void images_read_by_libewf_data()
    {
        // The columns must keep the order of the values in the rows, and the qint64 casts are
        // needed because Qt Test checks each value's type against its column.
        QTest::addColumn<QString>("evidence");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("last");
        QTest::addColumn<int>("level");
        QTest::addColumn<qint64>("segmentMiB");
        QTest::addColumn<int>("stopAfter");
        QTest::addColumn<qint64>("relativeLimit");
        QTest::addColumn<QList<int>>("tables");
        QTest::addColumn<QString>("flsSource");
        const QString ext4 = QStringLiteral("ext4.img");
        // 15 * 64 = 960 sectors fill whole chunks. The remaining 40 sectors, 20480 bytes, form a
        // short chunk with a table of its own, hence 15 and 1.
        QTest::newRow("1000 sectors, level 0: 15 chunks + 20480 bytes")
            << "slice.bin" << qint64(0) << qint64(1000) << 0 << qint64(0) << 0 << qint64(0) << QList<int>{15, 1} << "";
        // 8192 / 64 = 128 chunks, exactly one 4 MiB read.
        QTest::newRow("8192 sectors: one block, one section")
            << "fat.img" << qint64(0) << qint64(8192) << 0 << qint64(0) << 0 << qint64(0) << QList<int>{128} << "";
        // 131072 / 64 = 2048 chunks from 16 blocks share one table. The file listing is compared
        // at levels 1 and 9 only.
        for (int level : {0, 1, 5, 9})
            QTest::newRow(qPrintable(QStringLiteral("ext4, 131072 sectors, level %1").arg(level)))
                << ext4 << qint64(0) << qint64(131072) << level << qint64(0) << 0 << qint64(0) << QList<int>{2048}
                << (level == 1 || level == 9 ? ext4 : QString());
        // About 48.8 MiB stored uncompressed, so at least 13 files, the end being a chunk of 33
        // sectors. The entry counts depend on where files are cut and are left open.
        QTest::newRow("100001 sectors in 4 MiB segments")
            << ext4 << qint64(0) << qint64(100001) << 0 << qint64(4) << 0 << qint64(0) << QList<int>{} << "";
        QTest::newRow("one segment holds it all: no data section")
            << "fat.img" << qint64(0) << qint64(16384) << 1 << qint64(64) << 0 << qint64(0) << QList<int>{256} << "fat.img";
        // 8 sectors per chunk: 2047 full chunks and one with 7 sectors.
        QTest::newRow("16383 sectors of 4096 bytes")
            << "ext4 4096" << qint64(0) << qint64(16383) << 1 << qint64(0) << 0 << qint64(0) << QList<int>{} << "";
        QTest::newRow("0 sectors") << "slice.bin" << qint64(5) << qint64(5) << 0 << qint64(0) << 0 << qint64(0) << QList<int>{}
                                   << "";
        // The last sector of a 1000-sector source, a single short chunk.
        QTest::newRow("1 sector") << "slice.bin" << qint64(999) << qint64(1000) << 1 << qint64(0) << 0 << qint64(0)
                                  << QList<int>{1} << "";
        QTest::newRow("stopped after 20 chunks")
            << ext4 << qint64(0) << qint64(131072) << 1 << qint64(0) << 20 << qint64(0) << QList<int>{20} << "";
        // The uncompressed data passes the lowered limit many times over, yet the 2048 entries
        // still belong in a single table.
        QTest::newRow("entries relative past 1 MiB")
            << ext4 << qint64(0) << qint64(131072) << 0 << qint64(0) << 0 << qint64(1 << 20) << QList<int>{2048} << ext4;
        // One more chunk than a table takes: 16375 entries fill the first, and the last chunk
        // opens a second. Zeros at level 1 keep the image small.
        QTest::newRow("16376 chunks: a full table, then one entry")
            << "zeros" << qint64(0) << qint64(16376 * 64) << 1 << qint64(0) << 0 << qint64(0) << QList<int>{16375, 1} << "";
        QTest::newRow("FAT volume, level 5")
            << "volume" << qint64(0) << qint64(16384) << 5 << qint64(0) << 0 << qint64(0) << QList<int>{256} << "fat.img";
    }

    // Unreadable sectors: re-read one by one (each that still fails is
    // counted and stays zeros, as ddrescue leaves it on the same map), or,
    // with SkipBadSectorsInImaging, the whole block zeros and nothing
    // counted; the image libewf exports holds exactly that.
    void unreadable_sectors()
    {
        QFETCH(bool, skipSetting);
        if (RunProgram(QStringLiteral("ddrescue"), {QStringLiteral("--version")}).isEmpty())
            QSKIP("GNU ddrescue missing (package gddrescue)");
        const qint64 sectors = 20000;
        // Pairs of first sector and length. The second run, 8188 to 8195, crosses the border
        // between the first two 8192-sector blocks; the third lies in the short last block.
        const QList<QPair<qint64, qint64>> bad = {{5, 1}, {8192 - 4, 8}, {19990, 3}};
        QString src, map;
        MakeFaultySource(m_work.path(), sectors, bad, &src, &map);
        const QString ref = m_work.filePath(QStringLiteral("ref.bin"));
        int rc = 0;
        // The reference is built by the rule the setting stands for. Both files close at the end
        // of this scope, so ref is fully written before it is hashed. With these runs all three
        // blocks contain a bad sector, so it is zeros throughout.
        if (skipSetting) {
            // Whole 4 MiB blocks of zeros where any sector fails.
            QFile in(src), out(ref);
            QVERIFY(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
            for (qint64 at = 0; at < sectors; at += 8192) {
                // The last block is short: 20000 - 16384 = 3616 sectors.
                const qint64 n = qMin<qint64>(8192, sectors - at);
                bool failed = false;
                // Overlap of two half-open ranges: a run counts if it starts before the block's
                // end and ends after its start.
                for (const auto &b : bad)
                    failed = failed || (b.first < at + n && at < b.first + b.second);
                // Read even when the block is replaced by zeros, so that the file position stays
                // in step with `at`.
                const QByteArray block = in.read(n * 512);
                out.write(failed ? QByteArray(int(n * 512), '\0') : block);
            }
        } else {
            QVERIFY(RescueCopy(src, map, sectors, ref, ref + QStringLiteral(".map")));
        }
        FaultyDisk disk;
        QVERIFY(disk.OpenSource(src));
        QVERIFY(disk.LoadDdrescueMap(map));
        // Installed before the case runs and kept until the function returns.
        ScopedFaultyDisk useDisk(&disk);
        m_settings.stores[QStringLiteral("Vorlith|DiroRavoreroZuzi")][QStringLiteral("SkipBadSectorsInImaging")] = skipSetting;
        // The setting must not stay for the tests that follow, even when a check returns early.
        auto reset = qScopeGuard([&] { m_settings.stores.clear(); });
        const DriveHolder drive = MakeDisk(DriveKindFixedDisk, 0x80, 1, sectors);
        gApp.SelectedDrive = drive.get();
        const QString dest = m_work.filePath(QStringLiteral("bad%1").arg(skipSetting));
        QDir().mkpath(dest);
        CreateForensicImagingOptions();
        ForensicImagingOptions &o = CurrentImagingOptions();
        o.OutputFormat = ForensicImageE01;
        o.CompressionLevel = 1;
        o.VerifyAfterCreation = 1;
        o.CaseName = QStringLiteral("Case");
        o.DestinationFolder = dest;
        o.LastSector = sectors;
        ThreadForensicCreateCase thread;
        CaseLog log(thread);
        RunCase(thread, log);
        QCOMPARE(int(CaseCreator()->Outcome()), int(CaseOutcome::Completed));
        // The evidence must never be written to, so each recorded call has to be a read.
        for (const FaultyDisk::Call &call : disk.Calls())
            QCOMPARE(call.write, 0);
        // 1 + 8 + 3 = 12 sectors fail one by one; with the setting on, nothing is counted.
        const qint64 badCount = skipSetting ? 0 : 1 + 8 + 3;
        QCOMPARE(qint64(gApp.BadSectorCounter), badCount);
        QCOMPARE(qint64(log.Count("bad")), badCount);
        QCOMPARE(log.Count("badprogress"), log.Count("bad"));
        // The stored hash covers the data as imaged, with zeros in place of what could not be
        // read.
        QCOMPARE(CaseCreator()->HashResults().at(0).acquisition, ToolDigest(HashMd5, ref));
        const QString target = dest + QStringLiteral("/export");
        RunProgram(QStringLiteral("ewfexport"),
                   {QStringLiteral("-u"), QStringLiteral("-q"), QStringLiteral("-f"), QStringLiteral("raw"), QStringLiteral("-t"),
                    target, dest + QStringLiteral("/Case.E01")},
                   &rc);
        QCOMPARE(rc, 0);
        RunProgram(QStringLiteral("cmp"), {target + QStringLiteral(".raw"), ref}, &rc);
        QCOMPARE(rc, 0);
    }
    void unreadable_sectors_data()
    {
        QTest::addColumn<bool>("skipSetting");
        QTest::newRow("re-read sector by sector") << false;
        QTest::newRow("SkipBadSectorsInImaging on") << true;
    }

    // A destination that fills up: the case ends as WriteFailed, and the
    // chain is still closed over the chunks stored, so libewf verifies
    // exactly that part.
    void full_destination()
    {
        if (m_sources.isEmpty())
            QSKIP(qPrintable(m_fixtureError));
        const QString mnt = m_work.filePath(QStringLiteral("small"));
        if (!MountSmallDestination(mnt))
            QSKIP("cannot mount a small tmpfs (root is needed)");
        // Declared before the thread and the log, so it runs after they are destroyed and unmounts
        // on early returns too.
        auto unmount = qScopeGuard([&] { RunProgram(QStringLiteral("umount"), {mnt}); });
        fakes::FakeDiskEnumerator disks;
        disks.nodes[0] = Source(QStringLiteral("ext4.img"));
        platform::ScopedDisks useDisks(&disks);
        // 131072 sectors are 64 MiB of evidence.
        const DriveHolder drive = MakeDisk(DriveKindFixedDisk, 0x80, 1, 131072);
        gApp.SelectedDrive = drive.get();
        CreateForensicImagingOptions();
        ForensicImagingOptions &o = CurrentImagingOptions();
        o.OutputFormat = ForensicImageE01;
        o.CaseName = QStringLiteral("Case");
        o.DestinationFolder = mnt;
        o.LastSector = 131072;
        ThreadForensicCreateCase thread;
        CaseLog log(thread);
        RunCase(thread, log);
        QCOMPARE(int(CaseCreator()->Outcome()), int(CaseOutcome::WriteFailed));
        QCOMPARE(gApp.ImagingWriteFailed, quint8(1));
        const qint64 sectors = CaseCreator()->SectorsWritten();
        // Both bounds matter: with 0 sectors there would be no stored part to verify, and with all
        // of them the destination would not have filled up.
        QVERIFY(sectors > 0 && sectors < 131072);
        const QString image = mnt + QStringLiteral("/Case.E01");
        int rc = 0;
        const QString verified = RunProgram(QStringLiteral("ewfverify"), {QStringLiteral("-q"), image}, &rc);
        QVERIFY2(rc == 0 && verified.contains(QLatin1String("ewfverify: SUCCESS")), qPrintable(verified));
        // Hashes just the stored part of the source. md5sum prints 32 hex digits and then the
        // name, hence left(32); its lower-case digits match ewfverify's output without conversion.
        const QString md5 = Bash(QStringLiteral("head -c $2 \"$1\" | md5sum"),
                                 {Source(QStringLiteral("ext4.img")), QString::number(sectors * 512)})
                                .left(32);
        QCOMPARE(InfoValue(verified, QStringLiteral("MD5 hash stored in file")), md5);
    }

    // A failing compression ends the case as such, with no hashes claimed.
    void compression_failure()
    {
        if (m_sources.isEmpty())
            QSKIP(qPrintable(m_fixtureError));
        fakes::FakeDiskEnumerator disks;
        platform::ScopedDisks useDisks(&disks);
        disks.nodes[0] = Source(QStringLiteral("slice.bin"));
        DriveHolder drive = MakeDisk(DriveKindFixedDisk, 0x80, 1, 1000);
        const QString dest = m_work.filePath(QStringLiteral("failed"));
        QDir().mkpath(dest);
        CreateForensicImagingOptions();
        ForensicImagingOptions &o = CurrentImagingOptions();
        o.OutputFormat = ForensicImageE01;
        // Refused when the first block is compressed, so no chunk gets stored.
        o.CompressionLevel = 42; // zlib refuses it
        o.CaseName = QStringLiteral("Case");
        o.DestinationFolder = dest;
        o.LastSector = 1000;
        gApp.SelectedDrive = drive.get();
        ThreadForensicCreateCase thread;
        CaseLog log(thread);
        RunCase(thread, log);
        QCOMPARE(int(CaseCreator()->Outcome()), int(CaseOutcome::CompressionFailed));
        // Sectors that were read but could not be compressed must not count as written.
        QCOMPARE(CaseCreator()->SectorsWritten(), 0);
        // The text report is written for a failed case as well and names the reason.
        QCOMPARE(ReportValue(ReportTextLines(dest + QStringLiteral("/Case.txt")), QStringLiteral("Acquisition Status")),
                 QStringLiteral("Compressing the image failed"));
    }
};

QTEST_MAIN(TestCaseE01)
#include "tst_case_e01.moc"
