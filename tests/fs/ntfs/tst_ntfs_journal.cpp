// The $LogFile walk and the rebuilding of runs and sizes, over journals
// written in memory (LogFilePages.h, the layout make_logfile.py writes into
// images): where the walk starts, joined and wrapped records, restarts after
// a page's last record, the ways images complete and size each other, and
// damaged pages.
#include "core/GlobalApp.h"
#include "fs/ntfs/LogFileParser.h"
#include "fs/ntfs/NTFileSys.h"

#include "LogFilePages.h"
#include "NtfsExtents.h"

#include <QtTest>

#include <cstring>
#include <functional>
#include <memory>

namespace {

using Runs = QList<QPair<qint64, quint32>>;

// Puts the journal at sector 100 * 8 = 800 and not at 0, so mixing up volume and journal offsets
// leads to reads outside the file, which fail.
constexpr quint32 kLogCluster = 100;   // where the journal lies on the volume
constexpr quint16 kClusterSectors = 8; // 4 KiB clusters of 512-byte sectors
constexpr quint64 kClusterBytes = 4096;

// Mapping pairs of `runs` (absolute first clusters), without the end byte.
QByteArray Pairs(const Runs &runs)
{
    // Each run is a header byte, the length and the signed distance from the previous run's first
    // cluster, both little-endian. {900, 4}, {2000, 3}, {1500, 6} gives 21 04 84 03, then +1100 as
    // 21 03 4C 04, then -500 as 21 06 0C FE.
    QByteArray out;
    qint64 previous = 0;
    for (const auto &run : runs) {
        QByteArray length, offset;
        // The test for an empty length makes a count of 0 write one byte as well.
        for (quint32 v = run.second; v || length.isEmpty(); v >>= 8)
            length.append(char(v & 0xFF));
        qint64 delta = run.first - previous;
        previous = run.first;
        // Goes on until the rest is nothing but the sign of the last byte written. 128 becomes 80
        // 00, since 80 alone would read as -128; -500 ends after 0C FE, where the rest is -1 and
        // FE has its top bit set.
        do {
            offset.append(char(delta & 0xFF));
            delta >>= 8;
        } while (!((delta == 0 && !(offset.back() & 0x80)) || (delta == -1 && (offset.back() & 0x80))));
        // The high half of the header is the size of the offset, the low half that of the length:
        // two offset bytes and one length byte give 0x21.
        out.append(char((offset.size() << 4) | length.size()));
        out += length + offset;
    }
    return out;
}

quint64 Clusters(const Runs &runs)
{
    quint64 total = 0;
    for (const auto &run : runs)
        total += run.second;
    return total;
}

// One empty deleted file and where the journal names its record.
struct Target
{
    // The place fields have to agree with this number. With 1024-byte records four fit into a
    // cluster, so record 64 starts at vcn 16, block 0, and record 65 lies 1024 bytes further, at
    // block 2 of the same cluster.
    quint32 record;
    quint16 attribute = 0x158;
    // Counted from the start of the attribute, while attribute itself counts from the start of the
    // record.
    quint16 runList = 0x40;
    quint32 lcn = 20;
    quint32 vcn = 16;
    quint16 block = 0;
};

const Target kPhoto{64, 0x158, 0x40, 20, 16, 0};
// Shares the cluster with kPhoto and differs in the block alone, so a parser that ignored the
// block would mix up the two files.
const Target kOther{65, 0x158, 0x40, 20, 16, 2};

// Writes a change of the run list with the bytes before it (undo) and after it (redo). shift moves
// the image away from the list's start: 1 means it begins at 0x41 and lacks the header byte.
// filler makes the record longer.
LogFilePages::Record Mapping(const Target &t, const QByteArray &undo, const QByteArray &redo, int shift = 0,
                             int filler = 0)
{
    LogFilePages::Record r;
    r.operation = 9;
    r.undo = undo;
    r.redo = redo;
    r.recordOffset = t.attribute;
    r.attributeOffset = quint16(t.runList + shift);
    r.block = t.block;
    r.vcn = t.vcn;
    r.lcn = t.lcn;
    r.filler = filler;
    return r;
}

// The undo image holds three 64-bit numbers, the allocated size and then the file size twice; the
// redo image is all zeros, as for a file that was emptied. Thirteen clusters are 53248 allocated
// bytes.
LogFilePages::Record Sizes(const Target &t, quint64 allocated, quint64 size)
{
    LogFilePages::Record r;
    r.operation = 11;
    r.redo = QByteArray(24, '\0');
    r.undo = QByteArray(24, '\0');
    std::memcpy(r.undo.data(), &allocated, 8);
    std::memcpy(r.undo.data() + 8, &size, 8);
    std::memcpy(r.undo.data() + 16, &size, 8);
    r.recordOffset = t.attribute;
    r.block = t.block;
    r.vcn = t.vcn;
    r.lcn = t.lcn;
    return r;
}

const Runs kPhotoRuns{{3584, 13}};
// Also 13 clusters in total, as kPhotoRuns. The last run lies before the second, so its offset is
// negative.
const Runs kScattered{{900, 4}, {2000, 3}, {1500, 6}};
// Its pair starts with 0x21, and so do those of kPhotoRuns and kScattered. The variants that
// borrow this header byte for an image starting one byte later depend on that; a first cluster
// above 32767 would need another header.
const Runs kSmall{{500, 3}};
const Runs kOtherRuns{{3000, 10}};

// What one file is expected to get: its runs and size, or nothing.
struct Expect
{
    // Just the record number is used, to find the file in the list after the walk, so the order of
    // the expectations is free.
    Target target;
    Runs runs; // empty: no run records
    quint64 size = 0;
};

struct Case
{
    std::unique_ptr<LogFilePages> log;
    // The order is kept in the list of files that the parser gets.
    std::vector<Target> targets;
    std::vector<Expect> expect;
    bool starts = true;
    int wrapStart = -1;     // the start page a wrapped log must give
    int stopAfterPages = 0; // a stop request after this many page reads
    QByteArray file;        // the log's bytes when patched after writing
};

using Build = std::function<void(Case &)>;

// Sizes go from 88 to 88 + 8 * 39 = 400 bytes and then repeat, so records start at varying places
// in their pages.
void Fill(LogFilePages &log, int records)
{
    for (int i = 0; i < records; ++i)
        log.Filler(88 + 8 * (i % 40));
}

// The builders run inside the test row, not when the table is made. A QCOMPARE that fails in a
// builder leaves just the builder, which is why variants() asks for a failure afterwards.
const std::vector<std::pair<const char *, Build>> &Variants()
{
    static const std::vector<std::pair<const char *, Build>> variants = {
        {"undo image and size image", [](Case &c) {
             c.log.reset(new LogFilePages(8));
             Fill(*c.log, 10);
             // The single zero byte as redo image is an empty run list, so the runs survive in the
             // undo image alone.
             c.log->Add(Mapping(kPhoto, Pairs(kScattered) + '\0', QByteArray(1, '\0')));
             // The allocated size must equal the clusters of the runs, here 13 * 4096 = 53248, for
             // the size 50796 to be taken.
             c.log->Add(Sizes(kPhoto, Clusters(kScattered) * kClusterBytes, 50796));
             Fill(*c.log, 5);
             c.targets = {kPhoto};
             c.expect = {{kPhoto, kScattered, 50796}};
         }},
        {"record across three pages", [](Case &c) {
             c.log.reset(new LogFilePages(8));
             Fill(*c.log, 3);
             const int first = c.log->CurrentPage();
             // 9000 bytes of filler are more than two pages of 4096, so the record ends two pages
             // after the one it began in. The check below makes sure of that.
             c.log->Add(Mapping(kPhoto, Pairs(kPhotoRuns), QByteArray(1, '\0'), 0, 9000));
             QCOMPARE(c.log->CurrentPage(), first + 2);
             c.log->Add(Sizes(kPhoto, 13 * kClusterBytes, 50000));
             Fill(*c.log, 3);
             c.targets = {kPhoto};
             c.expect = {{kPhoto, kPhotoRuns, 50000}};
         }},
        {"wrapped log", [](Case &c) {
             // Oldest records from page 3 on; across the end into page 0;
             // the newest up to page 2.
             c.log.reset(new LogFilePages(6, 3));
             Fill(*c.log, 4);
             c.log->Add(Mapping(kPhoto, Pairs(kPhotoRuns), QByteArray(1, '\0')));
             c.log->FillPage();
             // Stops in the last of the six pages with fewer than 200 bytes left, so the 2000
             // bytes that follow can't fit and have to go on in page 0.
             while (c.log->CurrentPage() != 5 || c.log->Offset() < 3900)
                 c.log->Filler(120);
             c.log->Filler(2000); // runs over the end of the log
             QCOMPARE(c.log->CurrentPage(), 0);
             c.log->Add(Sizes(kPhoto, 13 * kClusterBytes, 52000));
             c.log->Add(Mapping(kOther, Pairs(kOtherRuns), QByteArray(1, '\0')));
             // Fills up to page 2, the one just before the oldest, so the newest and the oldest
             // records meet there and the start must be found at page 3.
             while (c.log->CurrentPage() != 2 || c.log->Offset() < 3000)
                 c.log->Filler(200);
             c.targets = {kPhoto, kOther};
             // kOther has no size image, so its size is that of its clusters: 10 * 4096 = 40960.
             c.expect = {{kPhoto, kPhotoRuns, 52000}, {kOther, kOtherRuns, 10 * kClusterBytes}};
             c.wrapStart = 3;
         }},
        {"pages ended early", [](Case &c) {
             // Each page ends before it is full: the walk starts again on
             // the next page every time.
             c.log.reset(new LogFilePages(8));
             Fill(*c.log, 3);
             c.log->PadPage();
             Fill(*c.log, 2);
             c.log->PadPage();
             // No end byte follows the pairs here, so the list ends with the image itself.
             c.log->Add(Mapping(kPhoto, Pairs(kScattered), QByteArray(1, '\0')));
             c.log->Add(Sizes(kPhoto, Clusters(kScattered) * kClusterBytes, 40000));
             c.log->PadPage();
             Fill(*c.log, 2);
             c.targets = {kPhoto};
             c.expect = {{kPhoto, kScattered, 40000}};
         }},
        {"undo image one byte later", [](Case &c) {
             // The later image lacks the header byte of the run list; the
             // image at the run list's start gives it.
             c.log.reset(new LogFilePages(8));
             Fill(*c.log, 4);
             c.log->Add(Mapping(kPhoto, Pairs(kSmall) + '\0', QByteArray(1, '\0')));
             // Begins with the length byte 0D. With the 21 of the older image in front it reads 21
             // 0D 00 0E, which is 13 clusters at 3584.
             c.log->Add(Mapping(kPhoto, Pairs(kPhotoRuns).mid(1) + '\0', QByteArray(1, '\0'), 1));
             c.log->Add(Sizes(kPhoto, 13 * kClusterBytes, 49999));
             c.targets = {kPhoto};
             c.expect = {{kPhoto, kPhotoRuns, 49999}};
         }},
        {"one undo image, longer redo a byte later", [](Case &c) {
             c.log.reset(new LogFilePages(8));
             Fill(*c.log, 4);
             c.log->Add(Mapping(kPhoto, Pairs(kSmall) + '\0', QByteArray(1, '\0')));
             // The redo image has 12 bytes against the 5 of the undo image. Its runs are the ones
             // expected, with the missing first byte taken from the undo image.
             c.log->Add(Mapping(kPhoto, QByteArray(1, '\0'), Pairs(kScattered).mid(1) + '\0', 1));
             c.targets = {kPhoto};
             c.expect = {{kPhoto, kScattered, Clusters(kScattered) * kClusterBytes}};
         }},
        {"redo images only", [](Case &c) {
             // Without undo images the newest redo image of the record holds.
             c.log.reset(new LogFilePages(8));
             Fill(*c.log, 4);
             // The older of two redo images for the same record: its 3 clusters must give way to
             // the 13 of the next one.
             c.log->Add(Mapping(kPhoto, QByteArray(1, '\0'), Pairs(kSmall) + '\0'));
             c.log->Add(Mapping(kPhoto, QByteArray(1, '\0'), Pairs(kScattered) + '\0'));
             c.log->Add(Mapping(kOther, QByteArray(1, '\0'), Pairs(kOtherRuns) + '\0'));
             c.targets = {kPhoto, kOther};
             c.expect = {{kPhoto, kScattered, Clusters(kScattered) * kClusterBytes},
                         {kOther, kOtherRuns, 10 * kClusterBytes}};
         }},
        {"two identical images last in the list", [](Case &c) {
             // Counted once, the single undo image is completed by the
             // longer redo image; counted twice it would stand alone.
             c.log.reset(new LogFilePages(8));
             Fill(*c.log, 4);
             c.log->Add(Mapping(kPhoto, QByteArray(1, '\0'), Pairs(kScattered).mid(1) + '\0', 1));
             c.log->Add(Mapping(kOther, Pairs(kOtherRuns) + '\0', QByteArray(1, '\0')));
             c.log->Add(Mapping(kPhoto, Pairs(kSmall) + '\0', QByteArray(1, '\0')));
             c.log->Add(Mapping(kPhoto, Pairs(kSmall) + '\0', QByteArray(1, '\0')));
             // Puts kPhoto last in the list of files, behind another one that also gets runs.
             c.targets = {kOther, kPhoto};
             c.expect = {{kPhoto, kScattered, Clusters(kScattered) * kClusterBytes},
                         {kOther, kOtherRuns, 10 * kClusterBytes}};
         }},
        {"no size image agrees", [](Case &c) {
             c.log.reset(new LogFilePages(8));
             c.log->Add(Mapping(kPhoto, Pairs(kPhotoRuns) + '\0', QByteArray(1, '\0')));
             // Fourteen clusters are 57344 bytes, but the runs cover 53248, so 1234 is refused and
             // the size comes from the clusters.
             c.log->Add(Sizes(kPhoto, 14 * kClusterBytes, 1234));
             c.targets = {kPhoto};
             c.expect = {{kPhoto, kPhotoRuns, 13 * kClusterBytes}};
         }},
        {"size image of another record", [](Case &c) {
             c.log.reset(new LogFilePages(8));
             c.log->Add(Mapping(kPhoto, Pairs(kPhotoRuns) + '\0', QByteArray(1, '\0')));
             // The allocated size would fit the runs of kPhoto, but the record is another one. It
             // must neither size kPhoto nor give kOther anything, as a size without runs counts
             // for nothing.
             c.log->Add(Sizes(kOther, 13 * kClusterBytes, 777));
             c.targets = {kPhoto, kOther};
             c.expect = {{kPhoto, kPhotoRuns, 13 * kClusterBytes}, {kOther, {}, 0}};
         }},
        {"operations that differ or another place", [](Case &c) {
             c.log.reset(new LogFilePages(8));
             LogFilePages::Record r = Mapping(kPhoto, Pairs(kPhotoRuns) + '\0', QByteArray(1, '\0'));
             // Undo and redo operation no longer match, so the record is left out although its
             // runs are sound.
             r.undoOperation = 0x0A;
             c.log->Add(r);
             // Starts two bytes into the run list, and no image at the list's start is there to
             // complete it.
             c.log->Add(Mapping(kPhoto, Pairs(kPhotoRuns) + '\0', QByteArray(1, '\0'), 2));
             Target elsewhere = kPhoto;
             // Same cluster and block as kPhoto but another vcn; all parts of the place have to
             // match.
             elsewhere.vcn = 17;
             c.log->Add(Mapping(elsewhere, Pairs(kPhotoRuns) + '\0', QByteArray(1, '\0')));
             c.targets = {kPhoto};
             c.expect = {{kPhoto, {}, 0}};
         }},
        {"client length beyond the limit", [](Case &c) {
             // The walk ends at the broken record; what came before counts.
             c.log.reset(new LogFilePages(8));
             c.log->Add(Mapping(kPhoto, Pairs(kPhotoRuns) + '\0', QByteArray(1, '\0')));
             // Page and offset are noted before Add, which moves them on; they tell where the next
             // record begins.
             const int page = c.log->CurrentPage();
             const int at = c.log->Offset();
             c.log->Add(Mapping(kOther, Pairs(kOtherRuns) + '\0', QByteArray(1, '\0')));
             c.file = c.log->File();
             const quint32 huge = 500000;
             // Overwrites the client length, 24 bytes into the record. The patched copy goes into
             // c.file, which variants() prefers to the log's own bytes.
             std::memcpy(c.file.data() + LogFilePages::kRecordArea + page * LogFilePages::kPage + at + 24, &huge, 4);
             c.targets = {kPhoto, kOther};
             c.expect = {{kPhoto, kPhotoRuns, 13 * kClusterBytes}, {kOther, {}, 0}};
         }},
        {"stop during the walk", [](Case &c) {
             c.log.reset(new LogFilePages(12));
             // The fillers add up to 29280 bytes, more than seven pages, so the record for kPhoto
             // lies well behind the point of the stop.
             Fill(*c.log, 120);
             c.log->Add(Mapping(kPhoto, Pairs(kPhotoRuns) + '\0', QByteArray(1, '\0')));
             c.targets = {kPhoto};
             c.expect = {{kPhoto, {}, 0}};
             // The start search reads the written pages and one more; the
             // stop comes two pages into the walk.
             c.stopAfterPages = c.log->CurrentPage() + 1 + 2;
         }},
    };
    return variants;
}

// Brings the expected runs into the form that ExtentsFromRuns returns, so both can be compared in
// one step.
Extents ToExtents(const Runs &runs)
{
    Extents out;
    for (const auto &run : runs)
        AddExtent(out, run.first, run.second);
    return out;
}

} // namespace

class TstNtfsJournal : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void variants_data();
    void variants();
    void damagedStartPage_data();
    void damagedStartPage();
    void mappingPairs_data();
    void mappingPairs();

private:
    // Walks `file` (the $LogFile's bytes at kLogCluster) for `targets`.
    void Walk(const QByteArray &file, const std::vector<Target> &targets, int stopAfterPages, bool *started,
              LogFileParser **out = nullptr);
    NTFileSys reader;
    // Head of a linked list that the test owns: Walk appends the nodes, the parser fills in their
    // runs and sizes, and cleanup frees them.
    NtfsEmptyDeletedFile *files = nullptr;
    // Kept as a member so that StartPage and Wrapped can still be asked after Walk has returned.
    // Declared after reader, it is destroyed before it.
    std::unique_ptr<LogFileParser> parser;
};

void TstNtfsJournal::init()
{
    gApp.ScanStopRequested = 0;
    reader.InitScanState();
    reader.SectorsPerCluster = kClusterSectors;
    reader.SectorUnits = 1;
    // Record numbers and vcns of the targets rest on this size: 64 * 1024 / 4096 = 16.
    reader.MftRecordBytes = 1024;
}

void TstNtfsJournal::cleanup()
{
    // The parser goes first because it was set up with the list that is freed next.
    parser.reset();
    while (files) {
        // next is read before its node is deleted. Files that got no runs have a null block, which
        // delete[] accepts.
        NtfsEmptyDeletedFile *next = files->next;
        delete[] files->runRecords;
        delete files;
        files = next;
    }
    gApp.ScanStopRequested = 0;
    gApp.FreeRunListBuffer();
}

void TstNtfsJournal::Walk(const QByteArray &file, const std::vector<Target> &targets, int stopAfterPages,
                          bool *started, LogFileParser **out)
{
    // tail points at the link to fill next, so the nodes keep the order of targets without a
    // special case for the first one.
    NtfsEmptyDeletedFile **tail = &files;
    for (const Target &t : targets) {
        auto *f = new NtfsEmptyDeletedFile;
        f->id = t.record;
        f->record = t.record;
        f->recordCluster = t.lcn;
        f->recordVcn = t.vcn;
        f->clusterBlockOffset = t.block;
        f->dataAttributeOffset = t.attribute;
        f->runListOffset = t.runList;
        *tail = f;
        tail = &f->next;
    }
    LogFileRun run;
    run.firstCluster = kLogCluster;
    // Index of the last cluster, counted from 0: a journal of ten clusters gives 9.
    run.lastOffset = quint32(file.size() / kClusterBytes - 1);
    int reads = 0;
    parser.reset(new LogFileParser(reader));
    // The callback refers to locals of Walk, so the parser must not read any more once Walk has
    // returned; the tests then just ask it for its start page and its wrapped state.
    const auto read = [&](quint64 sector, quint8 *buffer, quint32 bytes) {
        // Counts just when a limit is set. The read that passes the limit still delivers its
        // bytes, so the stop is seen through the flag and not as a read error.
        if (stopAfterPages && ++reads > stopAfterPages)
            gApp.ScanStopRequested = 1;
        // Turns a volume sector into an offset in the journal: 800 gives 0 and 808 gives 4096. A
        // sector before the journal gives a negative value and is refused like one behind its end.
        const qint64 at = qint64(sector - quint64(kLogCluster) * kClusterSectors) * 512;
        if (at < 0 || at + bytes > file.size())
            return false;
        std::memcpy(buffer, file.constData() + at, bytes);
        return true;
    };
    QVERIFY(parser->Setup(&run, kClusterSectors, 512, quint64(1) << 30, files, read));
    *started = parser->FindStartPage();
    // Results are built just for a collection that returns 1. The row with the broken client
    // length expects runs, so ending at such a record must still count as success.
    if (*started && parser->CollectRecords() == 1)
        parser->BuildResults();
    if (out)
        *out = parser.get();
}

void TstNtfsJournal::variants_data()
{
    QTest::addColumn<int>("variant");
    for (size_t i = 0; i < Variants().size(); ++i)
        QTest::newRow(Variants()[i].first) << int(i);
}

void TstNtfsJournal::variants()
{
    QFETCH(int, variant);
    Case c;
    Variants()[size_t(variant)].second(c);
    // Without this a log with the wrong layout would be walked and give misleading failures.
    if (QTest::currentTestFailed())
        return;
    const QByteArray file = c.file.isEmpty() ? c.log->File() : c.file;
    bool started = false;
    LogFileParser *p = nullptr;
    Walk(file, c.targets, c.stopAfterPages, &started, &p);
    QCOMPARE(started, c.starts);
    if (c.wrapStart >= 0) {
        QCOMPARE(int(p->StartPage()), c.wrapStart);
        QVERIFY(p->Wrapped());
    }
    for (const Expect &e : c.expect) {
        // Searched by record number, because the list follows targets and the expectations may
        // have another order.
        const NtfsEmptyDeletedFile *f = files;
        while (f && f->record != e.target.record)
            f = f->next;
        QVERIFY(f);
        if (e.runs.isEmpty()) {
            QCOMPARE(f->runRecordCount, 0u);
            QCOMPARE(f->size, quint64(0));
            continue;
        }
        // The block must hold the counted records exactly, since its whole length is turned into
        // extents next.
        QCOMPARE(f->runRecordBlockSize, f->runRecordCount * quint32(kRunRecordBytes));
        const QByteArray block(reinterpret_cast<const char *>(f->runRecords), int(f->runRecordBlockSize));
        QCOMPARE(ExtentsFromRuns(block, false), ToExtents(e.runs));
        QCOMPARE(f->size, e.size);
    }
    // The decoder's buffer is not left behind.
    QVERIFY(!gApp.RunListBuffer);
}

// starts and found are separate: a blank or a garbage log still gives a start page, but no runs
// may come out of it.
void TstNtfsJournal::damagedStartPage_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("starts");
    QTest::addColumn<bool>("found");
    QTest::newRow("next-record offset past the page") << "offset" << false << false;
    QTest::newRow("a page that is no record page") << "signature" << true << true;
    QTest::newRow("blank log") << "blank" << true << false;
    QTest::newRow("garbage pages") << "garbage" << true << false;
}

void TstNtfsJournal::damagedStartPage()
{
    QFETCH(QString, damage);
    QFETCH(bool, starts);
    QFETCH(bool, found);
    // A wrapped log: pages 0 and 1 newer than page 2, where it starts.
    LogFilePages log(6, 2);
    log.Add(Mapping(kPhoto, Pairs(kPhotoRuns) + '\0', QByteArray(1, '\0')));
    // Writes on from page 2 over the end of the six pages until page 1 is nearly full. The mapping
    // record was added first, so it lies in page 2.
    while (log.CurrentPage() != 1 || log.Offset() < 3500)
        log.Filler(300);
    QByteArray file = log.File();
    char *page2 = file.data() + LogFilePages::kRecordArea + 2 * LogFilePages::kPage;
    if (damage == QLatin1String("offset")) {
        // More than the 4096 bytes of a page, so no record can start there, and the search for the
        // start must fail.
        const quint16 bad = 5000;
        std::memcpy(page2 + 24, &bad, 2);
    } else if (damage == QLatin1String("signature")) {
        // The page after the start is no record page: the walk steps over it.
        std::memcpy(page2 + LogFilePages::kPage, "BAAD", 4);
    } else if (damage == QLatin1String("blank")) {
        file.fill(char(0xFF));
    } else {
        // A fixed formula and not random numbers, so a failure can be repeated. The first page
        // gets a valid signature back, so checking signatures alone doesn't reject it.
        for (int i = LogFilePages::kRecordArea; i < file.size(); ++i)
            file[i] = char((i * 7919) >> 3);
        std::memcpy(file.data() + LogFilePages::kRecordArea, "RCRD", 4);
    }
    bool started = false;
    Walk(file, {kPhoto}, 0, &started);
    QCOMPARE(started, starts);
    QCOMPARE(files->runRecordCount != 0, found);
}

void TstNtfsJournal::mappingPairs_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<Runs>("runs");
    QTest::addColumn<int>("consumed");
    // 21 10 E8 03 is 16 clusters at 1000; in 11 05 80 the offset byte is -128, so the second run
    // starts at 872. The end byte isn't counted: 4 + 3 = 7.
    QTest::newRow("two runs, second before the first")
        << QByteArray::fromHex("2110e803" "11058000") << Runs{{1000, 16}, {872, 5}} << 7;
    // 01 08 has no offset field, so its 8 clusters are listed at the unchanged 100, and the next
    // offset of +100 still leads to 200. Used: 4 + 2 + 3 = 9.
    QTest::newRow("sparse run keeps the cluster")
        << QByteArray::fromHex("21046400" "0108" "110264") << Runs{{100, 4}, {100, 8}, {200, 2}} << 9;
    QTest::newRow("0xFF ends the list") << QByteArray::fromHex("21046400" "ff1101") << Runs{{100, 4}} << 4;
    // The header 31 asks for three offset bytes that aren't there, so the pair is dropped and its
    // bytes aren't counted.
    QTest::newRow("pair cut by the image's end") << QByteArray::fromHex("21046400" "3104") << Runs{{100, 4}} << 4;
    // The bytes of the long offset are skipped but still counted: 4 + 1 + 1 + 8 = 14.
    QTest::newRow("offset field of eight bytes reads as 0")
        << QByteArray::fromHex("21046400" "81020102030405060708") << Runs{{100, 4}, {100, 2}} << 14;
    // 10 64 adds no run but moves the cluster to 100, which the next pair with its offset of 0
    // shows. Used: 2 + 4 = 6.
    QTest::newRow("no length field adds no run") << QByteArray::fromHex("1064" "21040000") << Runs{{100, 4}} << 6;
}

void TstNtfsJournal::mappingPairs()
{
    QFETCH(QByteArray, image);
    QFETCH(Runs, runs);
    QFETCH(int, consumed);
    std::vector<LogRunNode> nodes;
    int used = 0;
    const quint64 total = LogFileParser::DecodeMappingPairs(image, nodes, &used);
    Runs got;
    quint64 sum = 0;
    for (const LogRunNode &n : nodes) {
        got.append({n.firstCluster, n.count});
        sum += n.count;
    }
    QCOMPARE(got, runs);
    // The total includes sparse runs: the second row gives 4 + 8 + 2 = 14.
    QCOMPARE(total, sum);
    QCOMPARE(used, consumed);
}

QTEST_GUILESS_MAIN(TstNtfsJournal)
#include "tst_ntfs_journal.moc"
