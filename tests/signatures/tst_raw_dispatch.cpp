// The type dispatch with stand-in size finders over a signature list made in
// memory and sectors served from memory: header matching through the reader,
// candidate order, category choice, the ids without a finder, the size
// checks, user-defined types sized forward, extensions, per-reader policies.
#include "signatures/engine/RawTypeDispatch.h"
#include "signatures/engine/SourceWindow.h"

#include "SignatureTestSupport.h"
#include "model/FoundEntry.h"

#include <QtTest>

#include <map>

namespace {

// Takes the length explicitly because several signatures hold zero bytes: built from a plain C
// string, "II*\0" would lose its fourth byte. n has to stay within the literal.
QByteArray B(const char *bytes, int n) { return QByteArray(bytes, n); }
const QByteArray kJpeg = B("\xFF\xD8\xFF", 3);
const QByteArray kTiff = B("II*\0", 4);

std::vector<FileHeaderRecord> DispatchList()
{
    return {
        SigRecord(3, kTiff, 0, GroupPhotos, 50000, "CR2"),
        SigRecord(14, kJpeg, 0, GroupPhotos, 20000, "JPEG, JPG"),
        SigRecord(15, kTiff, 0, GroupPhotos, 50000, "TIFF, TIF"),
        SigRecord(20, "gimp xcf", 0, GroupPhotos, 3, "XCF"),
        SigRecord(29, "RIFA", 0, GroupAudio, 100, "WAV"),
        SigRecord(47, "RIFV", 0, GroupVideo, 100, "AVI"),
        SigRecord(50, "moov", 4, GroupVideo, 100, "MOV"),
        SigRecord(72, B("PK\3\4", 4), 0, GroupArchive, 100, "ZIP"),
        SigRecord(74, "%PDF", 0, GroupDocument, 100, "PDF"),
        SigRecord(83, "Z83Z", 0, GroupApplication, 7, "SWF"),
        SigRecord(83, "SWF8", 0, GroupApplication, 7, "SWF", 0),
        SigRecord(84, "SWF8", 0, GroupApplication, 100, "FLV"),
        SigRecord(85, "#inc", 0, GroupText, 100, "C"),
        SigRecord(92, "OOXM", 0, GroupDocument, 100, "Office"),
        SigRecord(100, "NBPX", 0, GroupApplication, 100, "NBP"),
        SigRecord(130, "EMLX", 0, GroupApplication, 100, "EMLX"),
        SigRecord(199, "EMF!", 0, GroupPhotos, 2, "EMF"),
        SigRecord(250, "NOFN", 0, GroupPhotos, 100, "BAY"),
        SigRecord(252, "NOFN", 0, GroupVideo, 100, "SFD"),
        SigRecord(300, "USER", 0, GroupMiscellaneous, 10, "USR"),
    };
}

// Overwrites as many bytes as head has, so the sector keeps its size as long as offset plus head
// fits in it. The rest stays zero.
QByteArray SectorWith(const QByteArray &head, int offset = 0, int size = 512)
{
    QByteArray s(size, '\0');
    s.replace(offset, head.size(), head);
    return s;
}

// Reads up to the first zero unit, so the buffer passed in has to be terminated.
QString Ext(const char16_t *units) { return QString::fromUtf16(units); }

} // namespace

// Each test builds its own engine and dispatch, while the source, the finder registry and the
// stubs' records are members shared by all of them. QtTest calls init() before every data row,
// which puts the list, the flags, the image, calls_ and verdicts_ back; finders_, extent_ and the
// read counter of source_ are not reset there. A test sets its verdicts and image first, then
// builds the dispatch, calls Run and compares the result with calls_ and entry_.
class TestRawDispatch : public QObject
{
    Q_OBJECT

    MemorySectorSource source_;
    // Created in initTestCase and kept for the whole run. Declared after source_, whose address it
    // is given, so it is destroyed before it.
    std::unique_ptr<ScopedSectorEngines> scoped_;
    QMutex mutex_;
    // Filled once for the whole run; a test that swaps a finder has to put the stub back itself.
    SizeFinderRegistry finders_;
    // Ids in the order their stubs were asked, refusals included. Comparing the whole list shows
    // both the candidate order and that no finder was asked after an acceptance.
    std::vector<quint16> calls_;
    // Stand-in finders: a size to accept with, or -1 to reject.
    std::map<quint16, qint64> verdicts_;
    // Not cleared between runs: after a refused file it may still hold the values of an earlier
    // one.
    FoundEntryExtent extent_{};
    // A member so that tests can look at what was left in the entry after Run has returned, also
    // when the file was refused.
    FoundEntry entry_{};

    // The stubs look their verdict up when they are called, not when they are registered, so a
    // test may fill verdicts_ at any time before Run. Without a verdict a stub accepts with 1000
    // bytes.
    void RegisterStubs()
    {
        for (quint16 id : {3, 14, 15, 29, 47, 50, 72, 74, 84, 92, 100, 130, 199, 252}) {
            // id is captured by value because the loop variable is gone by the time the stub runs.
            finders_.Register(id, [this, id](const SizeFinderCall &c) {
                // Noted before the verdict is looked at, so that a rejecting finder shows up in
                // calls_ too.
                calls_.push_back(id);
                const auto it = verdicts_.find(id);
                const qint64 size = it == verdicts_.end() ? 1000 : it->second;
                // A refusal leaves the entry's size as the dispatch handed it over.
                if (size < 0)
                    return false;
                if (size > 0) // 0: accept without storing a size
                    c.entry->size = quint64(size);
                // Id 92 reports an XML package on acceptance, but its text kind just for the
                // default size of 1000. A verdict of 999 therefore gives an accepted file whose
                // kind is unknown, which perFileStateStartsClear needs.
                if (id == 92) {
                    c.engine.Flags.RawOoxmlFlag = 1;
                    c.engine.Flags.RawDocFlag = quint8(size == 1000 ? 1 : 0);
                }
                return true;
            });
        }
    }

    // size is the entry's size whatever ok says: for "Z83Z" the result is ok == false with size
    // 7168.
    struct Result
    {
        bool ok;
        quint64 size;
        quint8 skip;
        QString extension;
    };

    // The whole byte array counts as available bytes, so a caller that wants a short read shortens
    // the array. With probe set, both mode and the entry are passed as null, which asks only
    // whether the header is known; size is then 0, because entry_ was just reset and is not handed
    // over.
    Result Run(RawTypeDispatch &d, const QByteArray &sector, qint64 startSector = 0,
               bool probe = false)
    {
        char16_t extension[33] = {};
        quint8 skip = 0;
        quint8 mode[kFileHeaderRecordSize] = {};
        // Starts from an empty entry, so a size seen afterwards was stored by this run. Tests that
        // need a used entry cannot go through Run for that reason.
        entry_ = FoundEntry{};
        entry_.extent = &extent_;
        const bool ok = d.IdentifyRawFile(reinterpret_cast<const quint8 *>(sector.constData()),
                                          sector.size(), extension, nullptr,
                                          probe ? nullptr : mode, probe ? nullptr : &entry_,
                                          startSector, 0, 1, &skip);
        return {ok, entry_.size, skip, Ext(extension)};
    }

    // The sector count is taken from the image at this moment, 64 for the image init() makes. A
    // test that replaces the image or the sector size has to do so before calling this, or set
    // SourceSectorCount itself.
    RawTypeDispatch Fat(RawFileSys &engine)
    {
        RawTypeDispatch d(RawDispatchPolicyFor(RawReaderKind::Fat), engine, mutex_, finders_);
        d.SourceSectorCount = source_.image.size() / source_.sectorBytes;
        return d;
    }

private slots:
    // Runs once. The stubs capture this and refer to members of the test object, so they stay
    // valid for every later test.
    void initTestCase()
    {
        scoped_ = std::make_unique<ScopedSectorEngines>(&source_);
        RegisterStubs();
    }

    // Called before each data row, not just each test function, so rows of one table do not see
    // each other's verdicts or calls.
    void init()
    {
        // Some tests load a list of their own; this brings the common one back for the next.
        LoadSigList(DispatchList());
        // The first flag alone already lets every group through, so tests that do not set flags
        // are not affected by the category choice.
        gApp.ScanCategoryFlags = {1, 1, 1, 1, 1, 1, 0, 0};
        gApp.ScanStopRequested = 0;
        gApp.ReadErrorCount = 0;
        source_.sectorBytes = 512;
        // 64 sectors of zeros, 32768 bytes: the volume size the limit rows count with. Zeros match
        // no signature, so a forward scan finds a next file only where a test has put one.
        source_.image = QByteArray(64 * 512, '\0');
        calls_.clear();
        verdicts_.clear();
    }

    // Header matching through the reader's candidate set (the probe order
    // itself is the tables' lookup, tested with the signature list).
    void matchFileHeader_data()
    {
        QTest::addColumn<QByteArray>("sector");
        QTest::addColumn<int>("available");
        QTest::addColumn<QList<int>>("candidates");
        // The sector starts FF D8 FF E0 and then "moov": the JPEG record matches at offset 0 and
        // the QuickTime record at offset 4, so one sector gives two candidates.
        QTest::newRow("JPEG at 0 and an offset-4 record together")
            << SectorWith(kJpeg + B("\xE0moov", 5)) << 512 << QList<int>{14, 50};
        QTest::newRow("shared TIFF signature: every id, ascending")
            << SectorWith(kTiff) << 512 << QList<int>{3, 15};
        // Id 83 has two records, "Z83Z" and "SWF8", of which this sector holds the second; it must
        // be listed once, next to id 84, which has the same signature.
        QTest::newRow("one id reached by two records")
            << SectorWith("SWF8") << 512 << QList<int>{83, 84};
        // All four bytes are in the buffer, but only three are declared as available. Matching has
        // to go by the length passed and not by what lies behind it.
        QTest::newRow("signature cut by the available bytes")
            << SectorWith("%PDF") << 3 << QList<int>{};
        QTest::newRow("zero sector") << SectorWith({}) << 512 << QList<int>{};
    }
    void matchFileHeader()
    {
        QFETCH(QByteArray, sector);
        QFETCH(int, available);
        QFETCH(QList<int>, candidates);
        RawFileSys engine;
        RawTypeDispatch d = Fat(engine);
        // A stale set from an earlier sector must not survive.
        d.MatchFileHeader(reinterpret_cast<const quint8 *>(SectorWith("RIFA").constData()), 512);
        // The set is rebuilt by every call: the call above left id 29 in it, and a candidate list
        // that still held 29 would fail the comparison below.
        const bool any = d.MatchFileHeader(reinterpret_cast<const quint8 *>(sector.constData()),
                                           available);
        QList<int> got;
        for (quint16 id : d.HeaderCandidates())
            got << id;
        QCOMPARE(got, candidates);
        // The returned value and the candidate set have to agree: true exactly when the set is not
        // empty.
        QCOMPARE(any, !candidates.isEmpty());
    }

    // The sector holds the record's seven bytes exactly and still must not match, as the signature
    // begins with three zeros. Signatures in the list need a non-zero byte early on to be found at
    // all through this lookup.
    void zeroPrefixRecordNeverMatches()
    {
        LoadSigList({SigRecord(5, B("\0\0\0ZERO", 7), 0, GroupPhotos, 1, "Z")});
        RawFileSys engine;
        RawTypeDispatch d = Fat(engine);
        const QByteArray s = SectorWith(B("\0\0\0ZERO", 7));
        QVERIFY(!d.MatchFileHeader(reinterpret_cast<const quint8 *>(s.constData()), s.size()));
    }

    // Both rows use the signature shared by ids 3 and 15. With 3 accepting, 15 is not asked; with
    // 3 refusing, the calls are 3 then 15 and the extension comes from the record of 15.
    void lowerRejectedHigherDecides_data()
    {
        QTest::addColumn<qint64>("verdict3");
        QTest::addColumn<QList<int>>("calls");
        QTest::addColumn<QString>("extension");
        QTest::newRow("first acceptance wins") << qint64(1000) << QList<int>{3} << "CR2";
        QTest::newRow("lower rejected") << qint64(-1) << QList<int>{3, 15} << "TIFF";
    }
    void lowerRejectedHigherDecides()
    {
        QFETCH(qint64, verdict3);
        QFETCH(QList<int>, calls);
        QFETCH(QString, extension);
        verdicts_[3] = verdict3;
        RawFileSys engine;
        RawTypeDispatch d = Fat(engine);
        const Result r = Run(d, SectorWith(kTiff));
        QVERIFY(r.ok);
        QCOMPARE(r.extension, extension);
        QCOMPARE(QList<int>(calls_.begin(), calls_.end()), calls);
        // 1 is the code of the photo group, which categoryCodes expects for group 6. FAT is used
        // here because it is the one reader whose policy sets this field.
        QCOMPARE(d.LastRawCategory, quint8(1));
    }

    void categories_data()
    {
        // The order matters: the test copies the six values by position into the first six scan
        // flags. The remaining two stay 0 from init().
        QTest::addColumn<QList<int>>("flags"); // all, documents, e-mails, photos, videos, audio
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<bool>("sized");
        QTest::newRow("all flag: everything") << QList<int>{1, 0, 0, 0, 0, 0} << QByteArray("NBPX") << true;
        // With nothing chosen the dispatch behaves as if everything were, so an empty choice does
        // not mean an empty result.
        QTest::newRow("no category flag: everything") << QList<int>{0, 0, 0, 0, 0, 0} << QByteArray("RIFV") << true;
        QTest::newRow("documents: group 2") << QList<int>{0, 1, 0, 0, 0, 0} << QByteArray("%PDF") << true;
        QTest::newRow("documents: photo skipped") << QList<int>{0, 1, 0, 0, 0, 0} << kJpeg << false;
        QTest::newRow("photos: group 6") << QList<int>{0, 0, 0, 1, 0, 0} << kJpeg << true;
        QTest::newRow("photos: audio skipped") << QList<int>{0, 0, 0, 1, 0, 0} << QByteArray("RIFA") << false;
        QTest::newRow("audio: group 5") << QList<int>{0, 0, 0, 0, 0, 1} << QByteArray("RIFA") << true;
        QTest::newRow("video: group 3") << QList<int>{0, 0, 0, 0, 1, 0} << QByteArray("RIFV") << true;
        QTest::newRow("video: archive skipped") << QList<int>{0, 0, 0, 0, 1, 0} << B("PK\3\4", 4) << false;
        // Ids 130 and 100 are both in the application group, yet the e-mail flag admits the first
        // and skips the second. The e-mail choice therefore goes by type id; testing the group
        // would let "NBPX" through as well.
        QTest::newRow("e-mails: EMLX sized") << QList<int>{0, 0, 1, 0, 0, 0} << QByteArray("EMLX") << true;
        QTest::newRow("e-mails: PDF skipped") << QList<int>{0, 0, 1, 0, 0, 0} << QByteArray("%PDF") << false;
        QTest::newRow("e-mails: other application type skipped")
            << QList<int>{0, 0, 1, 0, 0, 0} << QByteArray("NBPX") << false;
    }
    void categories()
    {
        QFETCH(QList<int>, flags);
        QFETCH(QByteArray, head);
        QFETCH(bool, sized);
        for (int i = 0; i < 6; ++i)
            gApp.ScanCategoryFlags[size_t(i)] = quint8(flags[i]);
        RawFileSys engine;
        RawTypeDispatch d = Fat(engine);
        QCOMPARE(Run(d, SectorWith(head)).ok, sized);
        // A type outside the choice has to be dropped before its finder is asked, since sizing may
        // read from the source; hence 0 calls and not merely a refusal.
        QCOMPARE(calls_.size(), size_t(sized ? 1 : 0));
        // The probe form answers for any known header, chosen or not.
        QVERIFY(Run(d, SectorWith(head), 0, true).ok);
    }

    void idsWithoutOwnFinder_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<quint64>("size");
        QTest::addColumn<QList<int>>("calls");
        // Id 83 stores its maximum, 7 * 1024 = 7168 bytes, in the entry but does not count as an
        // acceptance. With no further candidate the sector is refused and the 7168 stays behind.
        QTest::newRow("id 83 alone: sized by maximum, not accepted")
            << QByteArray("Z83Z") << false << quint64(7 * 1024) << QList<int>{};
        // The same id 83 is passed over first; id 84 is then asked and its 1000 bytes replace the
        // 7168.
        QTest::newRow("id 83 then 84: the finder decides")
            << QByteArray("SWF8") << true << quint64(1000) << QList<int>{84};
        // Id 20 has a maximum of 3 KiB and no finder: accepted with 3 * 1024 = 3072 bytes, as
        // nothing follows it in the zeroed image.
        QTest::newRow("id without a finder: its maximum")
            << QByteArray("gimp xcf") << true << quint64(3 * 1024) << QList<int>{};
        // Id 250 is expected to have a finder but none is registered. It is skipped instead of
        // being sized by its maximum of 100 KiB, and id 252 decides.
        QTest::newRow("finder not built yet: next candidate")
            << QByteArray("NOFN") << true << quint64(1000) << QList<int>{252};
        // The size tells the two ways apart: the stub gives 1000 bytes, the record's maximum of 2
        // KiB would give 2048.
        QTest::newRow("EMF on FAT: its finder") << QByteArray("EMF!") << true << quint64(1000) << QList<int>{199};
    }
    void idsWithoutOwnFinder()
    {
        QFETCH(QByteArray, head);
        QFETCH(bool, ok);
        QFETCH(quint64, size);
        QFETCH(QList<int>, calls);
        RawFileSys engine;
        RawTypeDispatch d = Fat(engine);
        const Result r = Run(d, SectorWith(head));
        QCOMPARE(r.ok, ok);
        // Compared for refused files too, which is how the size left by id 83 is seen.
        QCOMPARE(r.size, size);
        QCOMPARE(QList<int>(calls_.begin(), calls_.end()), calls);
    }

    void staleSizeIsNotTakenForAFinderThatStoresNone()
    {
        // Id 83 leaves its maximum in the entry; id 84 then accepts without
        // storing a size: judged on its own (empty) size, the file is refused.
        verdicts_[84] = 0;
        RawFileSys engine;
        RawTypeDispatch d = Fat(engine);
        QVERIFY(!Run(d, SectorWith("SWF8")).ok);
        // The 7168 bytes of id 83 must have been removed before id 84 was asked. Otherwise id 84's
        // acceptance would be taken together with a size it never gave.
        QCOMPARE(entry_.size, quint64(0));
    }

    void sizeChecks_data()
    {
        QTest::addColumn<int>("reader");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("ok");
        const int fat = int(RawReaderKind::Fat), btrfs = int(RawReaderKind::Btrfs);
        QTest::newRow("size 0") << fat << qint64(0) << false;
        QTest::newRow("size 1") << fat << qint64(1) << true;
        QTest::newRow("exactly the source") << fat << qint64(64 * 512) << true;
        // The bound is inclusive: 64 * 512 = 32768 bytes pass in the row above, 32769 do not.
        QTest::newRow("larger than the source on FAT") << fat << qint64(64 * 512 + 1) << false;
        // BTRFS has no upper bound in its policy, so the same 32769 bytes are accepted; the
        // refusal of size 0 holds there as well.
        QTest::newRow("larger than the source on BTRFS") << btrfs << qint64(64 * 512 + 1) << true;
        QTest::newRow("size 0 on BTRFS") << btrfs << qint64(0) << false;
    }
    void sizeChecks()
    {
        QFETCH(int, reader);
        QFETCH(qint64, size);
        QFETCH(bool, ok);
        // A verdict of 0 makes the stub accept without storing a size, so the zero that is judged
        // is the entry's own.
        verdicts_[14] = size == 0 ? 0 : size;
        RawFileSys engine;
        RawTypeDispatch d(RawDispatchPolicyFor(RawReaderKind(reader)), engine, mutex_, finders_);
        // Set for BTRFS too: the larger file is accepted there because of the policy and not
        // because the source's size is unknown.
        d.SourceSectorCount = 64;
        const Result r = Run(d, SectorWith(kJpeg));
        QCOMPARE(r.ok, ok);
        // No extension is named for a refused file.
        QCOMPARE(r.extension.isEmpty(), !ok);
    }

    void userTypes_data()
    {
        QTest::addColumn<int>("units");     // sector size in 512-byte units
        QTest::addColumn<int>("jpegAt");    // sector of a JPEG header after the start, or -1
        QTest::addColumn<int>("reader");
        QTest::addColumn<quint64>("size");
        QTest::addColumn<int>("skip");
        const int fat = int(RawReaderKind::Fat);
        // The forward scan counts whole sectors. 10 KiB is 10240 bytes, which needs three sectors
        // of 4096, so the size becomes 12288; on 512-byte sectors it is exactly 20 sectors and
        // stays 10240.
        QTest::newRow("maximum 10 KB on 4096-byte sectors") << 8 << -1 << fat << quint64(12288) << 1;
        QTest::newRow("maximum 10 KB on 512-byte sectors") << 1 << -1 << fat << quint64(10240) << 1;
        // The file ends where the next known header begins: one sector on, so 4096 bytes.
        QTest::newRow("next sector starts a JPEG") << 8 << 1 << fat << quint64(4096) << 1;
        QTest::newRow("JPEG two sectors on") << 1 << 2 << fat << quint64(1024) << 1;
        // A JPEG lies in the very next sector, yet the size is the full 10240 and skip stays 0: on
        // APFS user types take their maximum without the following sectors being examined.
        QTest::newRow("APFS: its maximum") << 1 << 1 << int(RawReaderKind::Apfs) << quint64(10240) << 0;
    }
    void userTypes()
    {
        QFETCH(int, units);
        QFETCH(int, jpegAt);
        QFETCH(int, reader);
        QFETCH(quint64, size);
        QFETCH(int, skip);
        const int sectorBytes = 512 * units;
        // Not 0, so that a scan which took sector numbers as relative to the file instead of the
        // source would look in the wrong place and miss the JPEG.
        const qint64 start = 3;
        source_.sectorBytes = quint32(sectorBytes);
        source_.image = QByteArray(32 * sectorBytes, '\0');
        if (jpegAt >= 0)
            source_.image.replace(int(start + jpegAt) * sectorBytes, 3, kJpeg);
        RawFileSys engine;
        // The engine's sector size has to agree with source_.sectorBytes; otherwise sector numbers
        // would point to other bytes than the ones written above.
        engine.SetClusterSectors(quint32(units), 0);
        RawTypeDispatch d(RawDispatchPolicyFor(RawReaderKind(reader)), engine, mutex_, finders_);
        d.SourceSectorCount = 32;
        const Result r = Run(d, SectorWith("USER", 0, sectorBytes), start);
        QVERIFY(r.ok);
        QCOMPARE(r.size, size);
        QCOMPARE(int(r.skip), skip);
        QCOMPARE(r.extension, QStringLiteral("USR"));
        // The size is also written to the entry's extent, as its low 32 bits in the second value.
        QCOMPARE(extent_.values[1], quint32(size));
        QCOMPARE(gApp.ReadErrorCount.load(), 0u);
    }

    void userTypeStopsAtTheSourceEnd()
    {
        // Maximum 10 KB from the last sector but one: two sectors exist, the
        // rest is not read (and not counted as bad sectors).
        RawFileSys engine;
        RawTypeDispatch d(RawDispatchPolicyFor(RawReaderKind::Ext), engine, mutex_, finders_);
        d.SourceSectorCount = 64;
        // The read counter runs on through all tests, so the difference is what counts.
        const int before = source_.reads;
        const Result r = Run(d, SectorWith("USER"), 62);
        QVERIFY(r.ok);
        // The full 10 KiB would be 20 sectors, 62 to 81. Of these 62 and 63 exist, which gives 2 *
        // 512 = 1024.
        QCOMPARE(r.size, quint64(1024));
        QCOMPARE(source_.reads - before, 1);
        QCOMPARE(gApp.ReadErrorCount.load(), 0u);
    }

    void userTypeReadFailureIsCounted()
    {
        // A source that refuses every read: the buffer is examined as zeros.
        RawFileSys engine;
        RawTypeDispatch d = Fat(engine);
        // Stands in for the source and fails each time. It also fills the buffer with 0xFF first,
        // so whatever a failed read leaves behind is not zero by itself.
        d.AlternateRead = [](qint64, void *buffer, quint32 bytes) {
            std::memset(buffer, 0xFF, bytes);
            return false;
        };
        const Result r = Run(d, SectorWith("USER"));
        QVERIFY(r.ok);
        // Unreadable sectors do not end the file: with no header found in them it runs to its
        // maximum.
        QCOMPARE(r.size, quint64(10240));
        // 10 KiB is 20 sectors. The count is one less, since the first sector was handed in by the
        // caller.
        QCOMPARE(gApp.ReadErrorCount.load(), 19u);
    }

    // The ext reader's form: the active list in its order, no category
    // choice, sizing by the reader; the first candidate it sizes decides.
    void extListOrder_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<int>("available");
        // The nth value is the answer to the nth call, not tied to a type id.
        QTest::addColumn<QList<int>>("readerSizes"); // per candidate in list order; 0 refuses
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QList<int>>("asked");
        QTest::addColumn<QString>("extension");
        // Id 47 stands before 29 in the list loaded below and both match "RIFF". By ascending id
        // 29 would be asked first and the extension would be WAV.
        QTest::newRow("two records: the first in list order, not the lower id")
            << QByteArray("RIFF") << 512 << QList<int>{700, 900} << true << QList<int>{47} << "AVI";
        QTest::newRow("the first refused: the next one")
            << QByteArray("RIFF") << 512 << QList<int>{0, 900} << true << QList<int>{47, 29} << "WAV";
        QTest::newRow("every one refused") << QByteArray("RIFF") << 512 << QList<int>{0, 0} << false
                                           << QList<int>{47, 29} << "";
        // Other readers skip a document when only photos are chosen; here the choice is not
        // consulted, so id 74 is sized.
        QTest::newRow("a document under a photo-only choice")
            << QByteArray("%PDF") << 512 << QList<int>{800} << true << QList<int>{74} << "PDF";
        // 64 * 512 + 1 = 32769 bytes against a volume of 32768: the reader is asked and its size
        // is then refused by the bound.
        QTest::newRow("larger than the volume") << QByteArray("%PDF") << 512 << QList<int>{64 * 512 + 1} << false
                                                << QList<int>{74} << "";
        QTest::newRow("signature past the tested bytes")
            << QByteArray("%PDF") << 3 << QList<int>{800} << false << QList<int>{} << "";
        // The list also holds id 90 with an empty signature. It must not match here, although an
        // empty signature could be said to fit any sector.
        QTest::newRow("zero sector") << QByteArray() << 512 << QList<int>{} << false << QList<int>{} << "";
    }
    void extListOrder()
    {
        QFETCH(QByteArray, head);
        QFETCH(int, available);
        QFETCH(QList<int>, readerSizes);
        QFETCH(bool, ok);
        QFETCH(QList<int>, asked);
        QFETCH(QString, extension);
        LoadSigList({
            SigRecord(47, "RIFF", 0, GroupVideo, 100, "AVI"),
            SigRecord(29, "RIFF", 0, GroupAudio, 200, "WAV"),
            SigRecord(74, "%PDF", 0, GroupDocument, 300, "PDF"),
            SigRecord(90, QByteArray(), 0, GroupDocument, 300, "NIL"),
        });
        // The photo flag alone, in the order given in categories_data. It makes the document row
        // meaningful.
        gApp.ScanCategoryFlags = {0, 0, 0, 1, 0, 0, 0, 0};
        RawFileSys engine;
        RawTypeDispatch d(RawDispatchPolicyFor(RawReaderKind::Ext), engine, mutex_, finders_);
        d.SourceSectorCount = 64;
        QList<int> seen;
        // This callback returns nothing: a reader refuses a record by leaving a size of 0 in the
        // entry.
        d.SizeByReader = [&](const FileHeaderRecord &record, FoundEntry *entry, qint64 start, quint8 *skip) {
            QCOMPARE(start, qint64(5));
            // Each record carries its own maximum, so this shows that the record passed is the
            // matching one from the list and not just its id.
            QCOMPARE(record.maxSizeKiB, record.typeId == 47 ? 100u : record.typeId == 29 ? 200u : 300u);
            // The number of calls so far is the index, so the size has to be taken before the id
            // is appended. Past the end of the list value() gives 0, a refusal.
            entry->size = quint64(readerSizes.value(seen.size()));
            seen << record.typeId;
            *skip = 1;
        };
        QByteArray sector = SectorWith(head);
        char16_t ext[33] = {};
        quint8 skip = 0, mode[kFileHeaderRecordSize] = {};
        entry_ = FoundEntry{};
        entry_.extent = &extent_;
        // available is passed apart from the array, which stays a full sector. In the row with 3
        // available bytes the whole "%PDF" is in memory but must not be matched.
        const bool got = d.IdentifyRawFile(reinterpret_cast<const quint8 *>(sector.constData()), available, ext,
                                           nullptr, mode, &entry_, 5, 0, 0, &skip);
        QCOMPARE(got, ok);
        QCOMPARE(seen, asked);
        QCOMPARE(Ext(ext), extension);
        // The registry holds stubs for ids 29, 47 and 74, and none of them may be used while the
        // reader sizes by itself.
        QVERIFY(calls_.empty());
        // The probe form answers for the first match without sizing.
        seen.clear();
        // Run takes the length of the array as the available bytes, so the sector is cut first.
        // The answer differs from got in rows where a record matched but was refused: known
        // header, no file.
        QCOMPARE(Run(d, sector.left(available), 5, true).ok, !asked.isEmpty());
        QVERIFY(seen.isEmpty());
    }

    void extIdsWithoutFinderScannedForward()
    {
        source_.image.replace(2 * 512, 3, kJpeg);
        RawFileSys engine;
        RawTypeDispatch d(RawDispatchPolicyFor(RawReaderKind::Ext), engine, mutex_, finders_);
        d.SourceSectorCount = 64;
        // Its maximum of 3 KiB is six sectors; the JPEG in sector 2 cuts it to 2 * 512 = 1024
        // bytes.
        const Result xcf = Run(d, SectorWith("gimp xcf"), 0);
        QVERIFY(xcf.ok);
        QCOMPARE(xcf.size, quint64(1024));
        QCOMPARE(int(xcf.skip), 1);
        // id 199 on ext is one of those too
        const Result emf = Run(d, SectorWith("EMF!"), 0);
        QCOMPARE(emf.size, quint64(1024));
        // Covers both runs above: the ext reader ends the file at the JPEG header without asking
        // the JPEG finder and does not use the stub of id 199. It is checked before the NTFS run,
        // to which it does not apply.
        QVERIFY(calls_.empty());
        // and on NTFS id 199 runs up to the JPEG that follows it
        RawTypeDispatch ntfs(RawDispatchPolicyFor(RawReaderKind::Ntfs), engine, mutex_, finders_);
        ntfs.SourceSectorCount = 64;
        QCOMPARE(Run(ntfs, SectorWith("EMF!")).size, quint64(1024));
    }

    // A type without a finder, on the readers that know their source's end:
    // its maximum (100 KB here), cut where the next file begins or the
    // source ends; a header whose finder refuses it is no file.
    void idsWithoutFinderRunUpToTheNextFile_data()
    {
        QTest::addColumn<int>("units");
        QTest::addColumn<int>("sectors");
        QTest::addColumn<QByteArray>("next");
        QTest::addColumn<int>("nextAt");
        QTest::addColumn<qint64>("verdict");
        QTest::addColumn<quint64>("size");
        const QByteArray none;
        // The file is everything before the JPEG: sectors 0 to 2, 1536 bytes.
        QTest::newRow("a JPEG three sectors on") << 1 << 64 << kJpeg << 3 << qint64(1000) << quint64(3 * 512);
        // The JPEG finder refuses the header in sector 3, so it does not end the file. The maximum
        // of 102400 bytes lies beyond the source, which makes the source's end, 32768, the size.
        QTest::newRow("a header its finder refuses") << 1 << 64 << kJpeg << 3 << qint64(-1) << quint64(64 * 512);
        // Id 300 has no finder that could refuse it, so its header alone ends the file, at 5 * 512
        // = 2560 bytes.
        QTest::newRow("a user type's header") << 1 << 64 << QByteArray("USER") << 5 << qint64(0) << quint64(5 * 512);
        QTest::newRow("the source's end") << 1 << 64 << none << 0 << qint64(0) << quint64(64 * 512);
        // 400 sectors are 204800 bytes, more than the maximum, so the 102400 of the record
        // decides. In the row before, the source is the smaller of the two.
        QTest::newRow("the maximum") << 1 << 400 << none << 0 << qint64(0) << quint64(100 * 1024);
        QTest::newRow("4096-byte sectors") << 8 << 64 << kJpeg << 2 << qint64(1000) << quint64(2 * 4096);
    }
    void idsWithoutFinderRunUpToTheNextFile()
    {
        QFETCH(int, units);
        QFETCH(int, sectors);
        QFETCH(QByteArray, next);
        QFETCH(int, nextAt);
        QFETCH(qint64, verdict);
        QFETCH(quint64, size);
        const int sectorBytes = 512 * units;
        source_.sectorBytes = quint32(sectorBytes);
        source_.image = QByteArray(sectors * sectorBytes, '\0');
        // The image itself starts with the header, and the first sector of it is what Run gets, as
        // a reader would have it.
        source_.image.replace(0, 4, "#inc");
        if (!next.isEmpty())
            source_.image.replace(nextAt * sectorBytes, next.size(), next);
        // Matters only in rows that place a JPEG; elsewhere the JPEG finder has nothing to judge.
        verdicts_[14] = verdict;
        RawFileSys engine;
        engine.SetClusterSectors(quint32(units), 0);
        RawTypeDispatch d(RawDispatchPolicyFor(RawReaderKind::ExFat), engine, mutex_, finders_);
        d.SourceSectorCount = sectors;
        const Result r = Run(d, source_.image.left(sectorBytes));
        QVERIFY(r.ok);
        QCOMPARE(r.size, size);
        // Set however the end was found: by a next file, the source's end or the maximum.
        QCOMPARE(int(r.skip), 1);
        QCOMPARE(r.extension, QStringLiteral("C"));
    }

    void orphanAtoms_data()
    {
        QTest::addColumn<int>("reader");
        QTest::addColumn<bool>("removable");
        QTest::addColumn<QByteArray>("sector");
        QTest::addColumn<int>("noted");
        const QByteArray none = SectorWith("nothing known");
        const QByteArray mov = SectorWith("moov", 4);
        const int fat = int(RawReaderKind::Fat);
        // Three things have to come together for a sector to be noted: a reader whose policy
        // records atoms, removable media, and no file identified. The next two rows each take away
        // one of them.
        QTest::newRow("no match, FAT removable") << fat << true << none << 1;
        QTest::newRow("no match, FAT fixed") << fat << false << none << 0;
        QTest::newRow("no match, HFS+ removable") << int(RawReaderKind::HfsPlus) << true << none << 0;
        // Here the header is known, but its finder refuses it. The sector is then treated like one
        // without a match and noted.
        QTest::newRow("QuickTime rejects id 50") << fat << true << mov << 1;
        QTest::newRow("QuickTime rejects id 50, exFAT") << int(RawReaderKind::ExFat) << true << mov << 1;
    }
    void orphanAtoms()
    {
        QFETCH(int, reader);
        QFETCH(bool, removable);
        QFETCH(QByteArray, sector);
        QFETCH(int, noted);
        // Set for all rows; in those without a "moov" header id 50 is no candidate and the verdict
        // has no effect.
        verdicts_[50] = -1;
        RawFileSys engine;
        RawTypeDispatch d(RawDispatchPolicyFor(RawReaderKind(reader)), engine, mutex_, finders_);
        d.SourceSectorCount = 64;
        d.RemovableMedia = removable;
        int count = 0;
        qint64 at = -1;
        // at keeps the sector number, so the check below shows that the source's sector 9 is
        // reported and not an offset in the buffer.
        d.RecordVideoAtom = [&](const quint8 *, quint8, qint64 sectorNumber) {
            ++count;
            at = sectorNumber;
        };
        QVERIFY(!Run(d, sector, 9).ok);
        QCOMPARE(count, noted);
        if (noted)
            QCOMPARE(at, qint64(9));
    }

    void emptyListIdentifiesNothing()
    {
        LoadSigList({});
        RawFileSys engine;
        RawTypeDispatch d = Fat(engine);
        QVERIFY(!Run(d, SectorWith(kJpeg)).ok);
        // The probe form depends on the list in the same way; without records no header is known.
        QVERIFY(!Run(d, SectorWith(kJpeg), 0, true).ok);
    }

    void perFileStateStartsClear()
    {
        RawFileSys engine;
        RawTypeDispatch d = Fat(engine);
        // First an office-XML text document, then one whose finder leaves no
        // kind flag: the second must not be named after the first.
        QCOMPARE(Run(d, SectorWith("OOXM")).extension, QStringLiteral("DOCX"));
        // Plants what an earlier file could have left in the engine. The same dispatch and engine
        // serve both runs, because a new pair would start clear anyway.
        engine.Flags.RawOleOfficeFlag = 1;
        engine.RawFileDetailText = QStringLiteral("640x480-3");
        // Accepted like before, but with a size other than 1000 the stub leaves the text kind
        // unset. The package flag alone names no extension, so the result is an empty one.
        verdicts_[92] = 999;
        entry_.createdTimeLow = 5;
        const Result r = Run(d, SectorWith("OOXM"));
        QVERIFY(r.ok);
        QCOMPARE(r.extension, QString());
        QVERIFY(d.DetailText().isEmpty());
        QCOMPARE(d.Flags().RawOleOfficeFlag, quint8(0));
    }

    // The entry is filled with a content time and a camera model before the call. IdentifyRawFile
    // is called directly because Run would replace the entry with an empty one and there would be
    // nothing to clear.
    void entryDatesClearedBeforeSizing()
    {
        // The check is made inside the finder, since that is the moment that counts: it accepts
        // only if date and camera details are already gone. If they were cleared later or not at
        // all, the file would be refused and the QVERIFY below would fail.
        finders_.Register(29, [](const SizeFinderCall &c) {
            c.entry->size = 10;
            return ContentTime(*c.entry) == 0 && c.entry->rawDetail == 0
                && (c.entry->detailFlags & kDetailRawValid) == 0;
        });
        RawFileSys engine;
        RawTypeDispatch d = Fat(engine);
        char16_t extension[33] = {};
        quint8 skip = 0, mode[kFileHeaderRecordSize] = {};
        FoundEntry e{};
        SetContentTime(e, 0x1122334455667788ull);
        SetCameraModel(e, 3);
        const QByteArray s = SectorWith("RIFA");
        QVERIFY(d.IdentifyRawFile(reinterpret_cast<const quint8 *>(s.constData()), s.size(),
                                  extension, nullptr, mode, &e, 0, 0, 0, &skip));
        QCOMPARE(Ext(extension), QStringLiteral("WAV"));
        // finders_ lives for the whole run, so the special finder of id 29 is taken out and the
        // usual stubs are registered again for the tests that follow.
        finders_.Unregister(29);
        RegisterStubs();
    }

    void extensions_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("flags"); // names of the set flags
        QTest::addColumn<QString>("expected");
        // Five two-name lists are shortened to their first name. Others, such as "MP3, MP2" below,
        // are written whole, so this is not a general cut at the comma.
        QTest::newRow("JPEG list") << QByteArray("JPEG, JPG") << QByteArray() << "JPEG";
        QTest::newRow("MPEG list") << QByteArray("MPEG, MPG") << QByteArray() << "MPEG";
        QTest::newRow("AIFF list") << QByteArray("AIFF, AIF") << QByteArray() << "AIFF";
        QTest::newRow("MIDI list") << QByteArray("MIDI, MID") << QByteArray() << "MIDI";
        QTest::newRow("TIFF list") << QByteArray("TIFF, TIF") << QByteArray() << "TIFF";
        QTest::newRow("other list kept whole") << QByteArray("MP3, MP2") << QByteArray() << "MP3, MP2";
        // With several iWork flags set the order is Pages, Numbers, Key; the next rows drop one
        // flag at a time to show it.
        QTest::newRow("iWork Pages first") << QByteArray("iWork") << QByteArray("pages numbers key") << "Pages";
        QTest::newRow("iWork Numbers") << QByteArray("iWork") << QByteArray("numbers key") << "Numbers";
        QTest::newRow("iWork Key") << QByteArray("iWork") << QByteArray("key") << "Key";
        QTest::newRow("iWork none") << QByteArray("iWork") << QByteArray() << "";
        // Once the OpenDocument flag is set, the kind found in the file outranks the record's own
        // text: "ODT" becomes ODS.
        QTest::newRow("ODT text, ODS kind") << QByteArray("ODT") << QByteArray("odf ods") << "ODS";
        QTest::newRow("ODS text, order ODT before ODB")
            << QByteArray("ODS") << QByteArray("odf odb odt") << "ODT";
        QTest::newRow("ODB text, ODP kind") << QByteArray("ODB") << QByteArray("odf odp otp") << "ODP";
        // The OpenDocument flag without a kind gives an empty extension, not the record's text.
        // Without that flag, as in the row below, the text stays even though a kind flag is set.
        QTest::newRow("ODT text, no kind") << QByteArray("ODT") << QByteArray("odf") << "";
        QTest::newRow("ODT text, no OpenDocument flag") << QByteArray("ODT") << QByteArray("ods") << "ODT";
        // "ODP" is not among the texts that are replaced, unlike ODT, ODS and ODB.
        QTest::newRow("ODP text keeps ODP") << QByteArray("ODP") << QByteArray("odf odt") << "ODP";
        // The office kinds may be set together. PPT goes before XLS and XLS before DOC, the same
        // in the XML form.
        QTest::newRow("Office compound, all kinds: PPT")
            << QByteArray("Office") << QByteArray("ole doc xls ppt") << "PPT";
        QTest::newRow("Office compound, text and workbook: XLS")
            << QByteArray("Office") << QByteArray("ole doc xls") << "XLS";
        QTest::newRow("Office compound wins over XML")
            << QByteArray("Office") << QByteArray("ole ooxml doc") << "DOC";
        QTest::newRow("Office XML text") << QByteArray("Office") << QByteArray("ooxml doc") << "DOCX";
        QTest::newRow("Office XML presentation") << QByteArray("Office") << QByteArray("ooxml ppt doc") << "PPTX";
        QTest::newRow("Office without a package flag") << QByteArray("Office") << QByteArray("doc") << "";
        // The text fills 16 bytes without a terminator, so the length has to bound the copy. The
        // result is 16 units followed by a zero in a buffer of 33.
        QTest::newRow("16 bytes, no NUL") << QByteArray("ABCDEFGHIJKLMNOP") << QByteArray() << "ABCDEFGHIJKLMNOP";
        QTest::newRow("Latin-1 byte") << QByteArray("\xC9T") << QByteArray() << QStringLiteral("\u00C9T");
    }
    void extensions()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, flags);
        QFETCH(QString, expected);
        // Splitting gives whole names, so contains() compares complete words. For an empty text
        // the list holds one empty name, which sets no flag.
        const QList<QByteArray> names = flags.split(' ');
        auto on = [&](const char *n) { return quint8(names.contains(n) ? 1 : 0); };
        RawFileFlags f;
        f.RawPagesFlag = on("pages"); f.RawNumbersFlag = on("numbers"); f.RawKeyFlag = on("key");
        f.RawOdfFlag = on("odf"); f.RawOdtFlag = on("odt"); f.RawOttFlag = on("ott");
        f.RawOdsFlag = on("ods"); f.RawOdbFlag = on("odb"); f.RawOtsFlag = on("ots");
        f.RawOdmFlag = on("odm"); f.RawOdpFlag = on("odp"); f.RawOtpFlag = on("otp");
        f.RawOleOfficeFlag = on("ole"); f.RawOoxmlFlag = on("ooxml");
        f.RawDocFlag = on("doc"); f.RawXlsFlag = on("xls"); f.RawPptFlag = on("ppt");
        char16_t out[33];
        // Filled with 'x' and not zeros, so the text ends in the right place only if
        // WriteFoundExtension writes the terminating zero itself.
        std::fill(std::begin(out), std::end(out), u'x');
        WriteFoundExtension(text, f, out);
        QCOMPARE(Ext(out), expected);
        QCOMPARE(out[32] == u'x' || out[expected.size()] == 0, true);
    }

    void engineBasics()
    {
        RawFileSys engine;
        QCOMPARE(engine.UnitBytes, 512u);
        QCOMPARE(engine.UnitsPerSector, 1u);
        engine.NextVideoKey = 9;
        engine.OrphanListPruned = 1;
        // A count of 0 is taken as 1, which keeps the sector size from becoming zero. The call
        // also starts the per-source state afresh: the video key goes back to 1 and the pruned
        // mark to 0. The second argument ends up in EncryptedSource.
        engine.SetClusterSectors(0, 1);
        QCOMPARE(engine.UnitsPerSector, 1u);
        QCOMPARE(engine.NextVideoKey, 1u);
        QCOMPARE(engine.OrphanListPruned, quint8(0));
        QCOMPARE(engine.EncryptedSource, quint8(1));
        engine.SetClusterSectors(8, 0);
        QCOMPARE(engine.SectorBytes(), 4096u);

        // The mode is needed only while the engine is constructed. It is switched back before the
        // comparison, so the 2048 bytes must have been fixed at construction, and a failing check
        // does not leave the mode set for later tests.
        gApp.OpticalSectorMode = 1;
        RawFileSys optical;
        gApp.OpticalSectorMode = 0;
        QCOMPARE(optical.SectorBytes(), 2048u);

        FoundEntry e{};
        FoundEntryExtent x{};
        e.extent = &x;
        // The largest possible maximum: 0xFFFFFFFF KiB are 4398046510080 bytes. Multiplied in 32
        // bits the size would come out as 0xFFFFFC00; the entry must hold all of it, while the
        // extent's second value holds just those low 32 bits.
        QVERIFY(RawFileSys::SetSizeFromMaximum(&e, 0xFFFFFFFFu));
        QCOMPARE(e.size, quint64(0xFFFFFFFFu) * 1024);
        QCOMPARE(x.values[0], 0u);
        QCOMPARE(x.values[1], quint32(e.size));

        const quint8 bytes[4] = {0x12, 0x34, 0x56, 0x78};
        // Order 1 reads the high byte first. The other values tried, 0, 2 and 77, read the low
        // byte first, so only the exact value 1 selects big-endian.
        QCOMPARE(ReadDwordInOrder(bytes, 1), 0x12345678u);
        QCOMPARE(ReadDwordInOrder(bytes, 0), 0x78563412u);
        QCOMPARE(ReadDwordInOrder(bytes, 2), 0x78563412u);
        QCOMPARE(ReadWordInOrder(bytes, 1), quint16(0x1234));
        QCOMPARE(ReadWordInOrder(bytes, 77), quint16(0x3412));
    }

    // The differences between the readers' dispatches.
    void policies_data()
    {
        QTest::addColumn<int>("reader");
        QTest::addColumn<bool>("emf");
        QTest::addColumn<bool>("noFinderForward");
        QTest::addColumn<bool>("userForward");
        QTest::addColumn<bool>("atoms");
        QTest::addColumn<bool>("bound");
        QTest::addColumn<bool>("category");
        // The sizing tests above rest on this table: the row of a reader says which of them apply
        // to it. FAT alone has the finder for id 199 and sets the last category, ext alone scans
        // forward for ids without a finder by policy, and APFS and BTRFS have every column false.
        QTest::newRow("FAT") << int(RawReaderKind::Fat) << true << false << true << true << true << true;
        QTest::newRow("NTFS") << int(RawReaderKind::Ntfs) << false << false << true << true << true << false;
        QTest::newRow("exFAT") << int(RawReaderKind::ExFat) << false << false << true << true << true << false;
        QTest::newRow("HFS+") << int(RawReaderKind::HfsPlus) << false << false << true << false << true << false;
        QTest::newRow("APFS") << int(RawReaderKind::Apfs) << false << false << false << false << false << false;
        QTest::newRow("BTRFS") << int(RawReaderKind::Btrfs) << false << false << false << false << false << false;
        QTest::newRow("ext") << int(RawReaderKind::Ext) << false << true << true << false << true << false;
    }
    void policies()
    {
        QFETCH(int, reader);
        QFETCH(bool, emf);
        QFETCH(bool, noFinderForward);
        QFETCH(bool, userForward);
        QFETCH(bool, atoms);
        QFETCH(bool, bound);
        QFETCH(bool, category);
        const RawDispatchPolicy p = RawDispatchPolicyFor(RawReaderKind(reader));
        QCOMPARE(p.emfFinder, emf);
        // Each sizing mode is reduced to "scanned forward or not"; a false says nothing about
        // which other mode the policy names.
        QCOMPARE(p.idsWithoutFinder == RawFallbackSizing::ScannedForward, noFinderForward);
        QCOMPARE(p.userTypes == RawFallbackSizing::ScannedForward, userForward);
        QCOMPARE(p.recordsOrphanAtoms, atoms);
        QCOMPARE(p.upperSizeBound, bound);
        QCOMPARE(p.setsLastRawCategory, category);
    }

    void categoryCodes()
    {
        // Indexed by the group number. Groups 0, 6 and 9 share the code 1, so the group cannot be
        // worked out from the code.
        const quint8 expected[10] = {1, 6, 4, 3, 7, 2, 1, 5, 8, 1};
        for (quint8 g = 0; g < 10; ++g)
            QCOMPARE(RawCategoryCodeOf(g), expected[g]);
    }

    void registryReportsMissingFinders()
    {
        SizeFinderRegistry registry;
        std::vector<quint16> missing = registry.MissingFinderIds();
        // Captures the vector by reference, so after the reassignment further down the same lambda
        // looks at the new list.
        auto has = [&](quint16 id) { return std::find(missing.begin(), missing.end(), id) != missing.end(); };
        QVERIFY(has(14) && has(199) && has(271) && has(130));
        // An id that is meant to have no finder is not reported as missing, which keeps the list
        // to finders that really have to be registered.
        QVERIFY(!has(20) && !has(83) && !has(235));
        // 56 ids without a finder of their own, and id 83.
        QCOMPARE(missing.size(), size_t(272 - 57));
        registry.Register(14, [](const SizeFinderCall &) { return true; });
        missing = registry.MissingFinderIds();
        QVERIFY(!has(14) && has(199));
    }

    // A window's buffer goes back to the engine with what it read still in
    // it: the next window, smaller or bigger, loaded short (the source's
    // end) or not at all (a failed read), holds zeros past what it read.
    void reusedWindowsHoldZerosPastTheirEnd_data()
    {
        QTest::addColumn<quint64>("capacity");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<int>("sectorsRead");
        // The image has 64 sectors, so sectorsRead is the smaller of the capacity and what is left
        // after start: 8 of 8 here, 4 from sector 60, 14 from 50, 24 from 40, none from 64.
        QTest::newRow("smaller, whole") << quint64(8 * 512) << qint64(4) << 8;
        QTest::newRow("smaller, short") << quint64(8 * 512) << qint64(60) << 4;
        QTest::newRow("same, short") << quint64(32 * 512) << qint64(50) << 14;
        QTest::newRow("bigger, short") << quint64(48 * 512) << qint64(40) << 24;
        QTest::newRow("failed read") << quint64(16 * 512) << qint64(64) << 0;
    }
    void reusedWindowsHoldZerosPastTheirEnd()
    {
        QFETCH(quint64, capacity);
        QFETCH(qint64, start);
        QFETCH(int, sectorsRead);
        // Every byte is 0xA5, so a byte left over from the first window cannot be mistaken for a
        // zero.
        const QByteArray image(64 * 512, char(0xA5));
        RawFileSys engine;
        // Refuses a read that crosses the end as a whole, without filling any part of it. A window
        // that ends short therefore has to get its last sectors with smaller reads.
        engine.SourceRead = [&image](qint64 sector, void *buffer, quint32 bytes) {
            if (sector < 0 || sector * 512 + qint64(bytes) > image.size())
                return false;
            std::memcpy(buffer, image.constData() + sector * 512, bytes);
            return true;
        };
        {
            // The inner scope is needed: the window has to be destroyed to give its full buffer
            // back before the next one is built.
            SourceWindow full(engine, 0, 0, 32 * 512);
            QVERIFY(full.LoadAt(0));
            QCOMPARE(full.End(), quint64(32 * 512));
        }
        SourceWindow next(engine, 0, start, capacity);
        QCOMPARE(next.LoadAt(0), sectorsRead > 0);
        const quint64 read = quint64(sectorsRead) * 512;
        QCOMPARE(next.End(), read);
        // Looks at the whole capacity and not just at the part read, because finders may look at
        // bytes past End().
        for (quint64 i = 0; i < next.Capacity(); ++i)
            QCOMPARE(int(next.Data()[i]), i < read ? 0xA5 : 0);
        // The needle is the last byte read and the zero after it. With 2048 of 4096 bytes read it
        // is found at 2047; with a window read whole or not at all there is no such edge and the
        // search gives -1.
        const bool edge = read > 0 && read < next.Capacity();
        QCOMPARE(next.FindInBuffer(0, next.Capacity(), "\xA5\0", 2), edge ? qint64(read) - 1 : qint64(-1));
    }

    // A window read in steps answers every question as a whole read of its
    // capacity does, wherever the source ends or fails, with a buffer that
    // an earlier window left full.
    void steppedWindowsAnswerAsWholeOnes_data()
    {
        QTest::addColumn<int>("sectors");    // the source's size
        QTest::addColumn<int>("badSector");  // -1: none
        QTest::addColumn<bool>("zeroFills"); // a read that starts inside and runs past the end is filled
        QTest::addColumn<int>("query");
        const struct
        {
            const char *name;
            int sectors, bad;
            bool zeroFills;
        } sources[] = {
            {"longer than the window", 8192, -1, false},
            {"ends inside", 2048 + 3, -1, false},
            {"ends inside, reads past its end filled", 2048 + 3, -1, true},
            {"ends in the first step", 300, -1, false},
            {"bad sector", 8192, 1400, false},
            {"bad sector in the first step", 8192, 7, false},
        };
        // The position in this array is the number the switch in ask() goes by; a new name needs
        // its case at the same position. "End" has none, because End() is added to every answer.
        const char *queries[] = {"Holds", "Need", "Find", "FindInBuffer", "InBuffer", "ReadMore", "End"};
        for (const auto &source : sources) {
            for (int q = 0; q < int(std::size(queries)); ++q)
                QTest::addRow("%s, %s", source.name, queries[q]) << source.sectors << source.bad << source.zeroFills << q;
        }
    }
    void steppedWindowsAnswerAsWholeOnes()
    {
        QFETCH(int, sectors);
        QFETCH(int, badSector);
        QFETCH(bool, zeroFills);
        QFETCH(int, query);
        QByteArray image(sectors * 512, Qt::Uninitialized);
        // A fixed seed gives the same bytes in every run, so a failure can be repeated.
        quint32 x = 12345;
        for (char &c : image) {
            x = x * 1103515245u + 12345u;
            c = char(x >> 24 | 1); // no zeros: a needle never matches the zeros past the end
        }
        // Markers: one across the first step's end, one far out, one that
        // ends with a zero byte.
        auto mark = [&](qint64 at, const char *text) {
            // A marker that would not fit is left out. The source of 300 sectors has 153600 bytes
            // and so gets none, and the searches there have to report no match.
            if (at + qint64(std::strlen(text)) <= image.size())
                std::memcpy(image.data() + at, text, std::strlen(text));
        };
        mark(256 * 1024 - 3, "%%EOF");
        mark(1536 * 1024 + 11, "%%EOF");
        mark(900 * 1024, "PK\x05\x06");
        RawFileSys engine;
        // While set, each read succeeds and is filled with 0x5A, wherever it lies.
        bool priming = true;
        engine.SourceRead = [&](qint64 sector, void *buffer, quint32 bytes) {
            if (priming) {
                std::memset(buffer, 0x5A, bytes);
                return true;
            }
            const qint64 first = sector;
            const qint64 last = sector + qint64(bytes / 512) - 1;
            // A read fails as a whole if it starts outside the source, touches the bad sector, or
            // runs past the end, the last one only when zeroFills is off. Nothing is copied in
            // these cases.
            if (first < 0 || first >= sectors || (!zeroFills && last >= sectors)
                || (badSector >= 0 && first <= badSector && badSector <= last))
                return false;
            const qint64 have = qMin<qint64>(bytes, image.size() - first * 512);
            std::memcpy(buffer, image.constData() + first * 512, size_t(have));
            // Has an effect just for a read past the end with zeroFills on; otherwise have equals
            // bytes.
            std::memset(static_cast<char *>(buffer) + have, 0, size_t(bytes - have));
            return true;
        };
        constexpr quint64 kCapacity = 2 * 1024 * 1024;
        // Two full windows first: the spare buffers hold bytes that are not zero.
        {
            // Both windows are alive at once, so two used buffers go back to the engine: one for
            // each of the windows compared below.
            SourceWindow a(engine, 0, 0, kCapacity), b(engine, 0, 0, kCapacity);
            QVERIFY(a.LoadAt(0) && b.LoadAt(0));
        }
        // Has to come after the two windows are gone and before the compared ones load, or they
        // would be filled with 0x5A as well.
        priming = false;
        SourceWindow whole(engine, 0, 0, kCapacity);
        SourceWindow steps(engine, 0, 0, kCapacity, SourceWindow::Fill::InSteps);
        QCOMPARE(steps.LoadAt(0), whole.LoadAt(0));
        // Each row asks one kind of question, on windows that have done nothing but load. An
        // earlier query might otherwise have made the stepped window read on and hidden a
        // difference.
        auto ask = [&](SourceWindow &w) {
            QList<qint64> answers;
            switch (query) {
            case 0:
                // The offsets sit on edges: before the end of the first step, at the bad sector,
                // at the last bytes of the capacity and just past it. 1024 * 1024 + 1535 = 1050111
                // is the last byte of the source with 2051 sectors, so there one byte exists and
                // eight do not.
                for (quint64 at : {quint64(0), quint64(100 * 1024), quint64(256 * 1024 - 2), quint64(700 * 1024),
                                   quint64(1024 * 1024 + 1535), kCapacity - 8, kCapacity - 1, kCapacity})
                    for (quint64 n : {quint64(1), quint64(8), quint64(4096)})
                        answers << w.Holds(at, n);
                break;
            case 1:
                // Goes forward, back and forward again, since Need may move the window; Begin() is
                // compared too, so both have to end up at the same place.
                for (quint64 at : {quint64(3000 * 512), quint64(700 * 1024), quint64(5), quint64(1040 * 1024)})
                    answers << w.Need(at, 64) << qint64(w.Begin());
                break;
            case 2:
                // The limits of 4 and 8 MiB lie beyond the capacity of 2 MiB, so these searches
                // have to continue past what one window holds.
                answers << w.Find(10, 4 * 1024 * 1024, "%%EOF", 5) << w.Find(256 * 1024, 4 * 1024 * 1024, "%%EOF", 5)
                        << w.Find(0, 8 * 1024 * 1024, "no such text", 12);
                break;
            case 3:
                answers << w.FindInBuffer(0, kCapacity, "%%EOF", 5) << w.FindInBuffer(256 * 1024, kCapacity, "%%EOF", 5) << w.FindInBuffer(0, kCapacity, "PK\x05\x06", 4)
                        << w.FindInBuffer(0, kCapacity, "\x01\0", 2) << w.FindInBuffer(0, kCapacity, "absent", 6);
                break;
            case 4:
                // The first two places are where the markers lie, one of them across a step. The
                // last two ask for two zeros that just fit in the capacity and for two that run
                // one byte over it.
                answers << w.InBuffer(256 * 1024 - 3, "%%EOF", 5) << w.InBuffer(1536 * 1024 + 11, "%%EOF", 5)
                        << w.InBuffer(kCapacity - 2, "\0\0", 2) << w.InBuffer(kCapacity - 1, "\0\0", 2);
                break;
            case 5:
                // Reads on until the window says there is no more, then compares how much each
                // kind holds in memory.
                while (w.ReadMore()) {
                }
                answers << qint64(w.InMemory());
                break;
            default:
                break;
            }
            answers << qint64(w.End());
            return answers;
        };
        QCOMPARE(ask(steps), ask(whole));
        // By now End() has been asked in each row, and the stepped window has to count as read
        // through.
        QVERIFY(steps.Whole());
        // Compares the full capacity, so the zeros past the source's end have to be in place for
        // the stepped window too.
        QVERIFY(std::memcmp(steps.Data(), whole.Data(), kCapacity) == 0);
    }

    // The window's searches find the first place of a needle, whichever way
    // it is looked for: near misses before it, at the buffer's start, and
    // across the end of one read of Find.
    void windowSearchesFindTheFirstPlace_data()
    {
        QTest::addColumn<QByteArray>("needle");
        QTest::addColumn<int>("at");
        QTest::newRow("start code") << QByteArray("\0\0\1\xB7", 4) << 70001;
        // With the needle at 0 the loop below places no near misses, as its limit is negative.
        QTest::newRow("start code at 0") << QByteArray("\0\0\1\xB7", 4) << 0;
        // The second window holds 64 KiB. Two bytes of the needle lie before that border and two
        // after it, so neither read contains it whole.
        QTest::newRow("across a read's end") << QByteArray("\0\0\1\xB7", 4) << 64 * 1024 - 2;
        QTest::newRow("text") << QByteArray("%%EOF") << 99999;
        QTest::newRow("one high byte") << QByteArray("\x85") << 4097;
        QTest::newRow("ends with 0xFF") << QByteArray("\x12\xFF") << 5000;
    }
    void windowSearchesFindTheFirstPlace()
    {
        QFETCH(QByteArray, needle);
        QFETCH(int, at);
        QByteArray image(256 * 512, Qt::Uninitialized);
        quint32 x = 777;
        for (char &c : image) {
            x = x * 1664525u + 1013904223u;
            c = char(x >> 24);
        }
        // Near misses: the needle with its first byte changed, and its last byte alone.
        for (int miss = 100; miss < at - needle.size() * 2; miss += 997) {
            QByteArray near = needle;
            near[0] = char(near[0] ^ 0x40);
            image.replace(miss, near.size(), near);
        }
        image.replace(at, needle.size(), needle);
        // Taken from the image and not from at: the bytes are pseudo-random, and a short needle
        // such as the single 0x85 may well occur earlier by chance.
        const qint64 expected = image.indexOf(needle);
        RawFileSys engine;
        engine.SourceRead = [&](qint64 sector, void *buffer, quint32 bytes) {
            if (sector < 0 || sector * 512 + qint64(bytes) > image.size())
                return false;
            std::memcpy(buffer, image.constData() + sector * 512, bytes);
            return true;
        };
        SourceWindow whole(engine, 0, 0, quint64(image.size()));
        QVERIFY(whole.LoadAt(0));
        QCOMPARE(whole.FindInBuffer(0, quint64(image.size()), needle.constData(), quint32(needle.size())), expected);
        // Half the size of the image, so Find has to load more than once to cover the range that
        // the first window searches in memory.
        SourceWindow reads(engine, 0, 0, 64 * 1024);
        QCOMPARE(reads.Find(0, quint64(image.size()), needle.constData(), quint32(needle.size())), expected);
    }

    // A search of a window read in steps over sectors a parallel scan holds
    // in memory (in spans, as its runs) finds what a search of the window
    // read whole finds: in the first step, across its end, inside and across
    // held spans, past them (read from the source), not past the window's
    // capacity, and where the source ends inside the window. Where it finds
    // the needle past the first step, the window has not read on.
    void searchesOverHeldSectorsFindTheFirstPlace_data()
    {
        QTest::addColumn<QList<int>>("places");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("imageKiB");
        constexpr int kStep = 256 * 1024;
        // Held spans end at absolute sectors divisible by 128; the window
        // starts at sector 3.
        constexpr int kSpanEnd = (6 * 128 - 3) * 512;
        constexpr int kHeldEnd = (64 * 128 - 3) * 512; // 4 MiB from sector 0
        QTest::newRow("in the first step") << QList<int>{1000} << 0 << 8192;
        QTest::newRow("across the first step's end") << QList<int>{kStep - 2} << 0 << 8192;
        QTest::newRow("in a held span") << QList<int>{kStep + 3 * 512 + 77} << 0 << 8192;
        QTest::newRow("across two held spans") << QList<int>{kSpanEnd - 3} << 0 << 8192;
        QTest::newRow("the first of two") << QList<int>{kSpanEnd + 9, 2 * 1024 * 1024} << 0 << 8192;
        // The first place begins at 1000, one byte before the start asked, so it must not be found
        // and the second one is the answer.
        QTest::newRow("after the start asked") << QList<int>{1000, 2 * 1024 * 1024 + 1} << 1001 << 8192;
        QTest::newRow("across the held sectors' end") << QList<int>{kHeldEnd - 1} << 0 << 8192;
        QTest::newRow("past the held sectors") << QList<int>{kHeldEnd + 4096 + 5} << 0 << 8192;
        // Two of the needle's four bytes lie inside the 6 MiB capacity and two outside, so the
        // expected answer is -1 although the source holds it whole.
        QTest::newRow("across the capacity's end") << QList<int>{6 * 1024 * 1024 - 2} << 0 << 8192;
        QTest::newRow("none") << QList<int>{} << 0 << 8192;
        // 5220 KiB is less than the window's 6 MiB. The needle lies past the held sectors, so it
        // has to come from the source, close to its end.
        QTest::newRow("source ends in the window") << QList<int>{4 * 1024 * 1024 + 100 * 1024} << 0 << 5220;
        QTest::newRow("none, source ends in the window") << QList<int>{} << 0 << 5220;
    }
    void searchesOverHeldSectorsFindTheFirstPlace()
    {
        QFETCH(QList<int>, places);
        QFETCH(int, from);
        QFETCH(int, imageKiB);
        constexpr quint64 kCapacity = 6 * 1024 * 1024;
        constexpr qint64 kStart = 3;
        // The window starts at sector 3, so sector 515 is its byte 512 * 512 = 262144: the held
        // sectors begin where the first step ends.
        constexpr qint64 kHeldFrom = 512 + kStart, kHeldTo = 64 * 128;
        const QByteArray needle("\0\0\1\xB7", 4);
        QByteArray image(imageKiB * 1024, Qt::Uninitialized);
        quint32 x = 4242;
        for (char &c : image) {
            x = x * 1664525u + 1013904223u;
            c = char(x >> 24);
        }
        // Removes needles that occur by chance, so that the places of the row are the only ones.
        // The search starts over each time because the new zero could complete another needle; it
        // ends, since each pass takes one 0xB7 away.
        for (int i; (i = image.indexOf(needle)) >= 0;)
            image[i + 3] = 0;
        // The places count from the window's start, which is 3 * 512 = 1536 bytes into the image.
        for (int at : places)
            image.replace(int(kStart * 512) + at, needle.size(), needle);

        // Serves sectors as a scan's memory would: in runs that end at multiples of 128, with
        // nothing before or after the held range.
        struct Runs : RawFileSys::HeldSectors
        {
            const QByteArray &image;
            mutable quint64 copied = 0;
            explicit Runs(const QByteArray &i) : image(i) {}
            // How many sectors can be had in one piece from here, 0 outside the held range. For
            // sector 515, 515 % 128 is 3, so at most 125 are given, up to sector 640. The range
            // ends at a multiple of 128, so no run reaches past it.
            quint32 Held(qint64 sector, quint32 most) const
            {
                if (sector < kHeldFrom || sector >= kHeldTo)
                    return 0;
                return quint32(qMin<qint64>(most, 128 - sector % 128)); // up to the run's end
            }
            quint32 Copy(qint64 sector, void *buffer, quint32 count) const override
            {
                quint32 done = 0;
                while (done < count) {
                    const quint32 n = Held(sector + done, count - done);
                    // The held range has ended: without this the loop would not advance any more.
                    // The caller gets the number of sectors copied, which may be less than it
                    // asked for.
                    if (n == 0)
                        break;
                    std::memcpy(static_cast<char *>(buffer) + done * 512, image.constData() + (sector + done) * 512,
                                n * 512);
                    done += n;
                }
                copied += done * 512ull;
                return done;
            }
            // Hands out a pointer into the image without copying, so the image has to stay
            // unchanged while it is in use. A span stops at its run's end; a needle across two
            // runs is in neither of them whole.
            const quint8 *Span(qint64 sector, quint32 most, quint32 *count) const override
            {
                *count = Held(sector, most);
                return *count ? reinterpret_cast<const quint8 *>(image.constData()) + sector * 512 : nullptr;
            }
        } runs(image);
        RawFileSys engine;
        engine.SourceRead = [&](qint64 sector, void *buffer, quint32 bytes) {
            if (sector < 0 || sector * 512 + qint64(bytes) > image.size())
                return false;
            std::memcpy(buffer, image.constData() + sector * 512, bytes);
            return true;
        };
        // Built and loaded before engine.Held is set, so the expected answer comes from the source
        // alone.
        SourceWindow whole(engine, 0, kStart, kCapacity);
        QVERIFY(whole.LoadAt(0));
        const qint64 expected = whole.FindInBuffer(quint64(from), kCapacity, needle.constData(), 4);
        // Turned into an offset from the window's start. With no match indexOf gives -1 and the
        // result is negative as well, which the next check relies on.
        const int first = image.indexOf(needle, int(kStart * 512) + from) - int(kStart * 512);
        // Checks the reference itself: a match counts only if all four bytes lie within the
        // capacity.
        QCOMPARE(expected, first >= 0 && quint64(first) + 4 <= kCapacity ? qint64(first) : qint64(-1));

        engine.Held = &runs;
        SourceWindow ahead(engine, 0, kStart, kCapacity, SourceWindow::Fill::InSteps);
        QVERIFY(ahead.LoadAt(0));
        // Noted before the search, to tell afterwards whether the window has read on.
        const quint64 step = ahead.InMemory();
        QCOMPARE(ahead.FindAhead(quint64(from), kCapacity, needle.constData(), 4), expected);
        if (expected >= qint64(step))
            QCOMPARE(ahead.InMemory(), step); // found without reading on
        // The place was found without loading it, so the window has to be able to fetch and
        // compare the bytes there when it is asked.
        if (expected >= 0)
            QVERIFY(ahead.InBuffer(quint64(expected), needle.constData(), 4));
        engine.Held = nullptr;
    }
};

// Starts a core application without a GUI, so the test runs where there is no display.
QTEST_GUILESS_MAIN(TestRawDispatch)
#include "tst_raw_dispatch.moc"
