// Orphan movie atoms and the joining of movie parts, over a source image in
// memory read through the sector dispatcher: what RecordVideoAtom notes and
// the chunk offsets its walk of a "moov" collects, the sampling rules of the
// by-mdat and by-moov passes (how many chunks, how many hits), the sizes they
// give the found entries, and which pass the end of a scan runs.
#include "signatures/engine/RawFileSys.h"
#include "signatures/engine/VideoRecords.h"

#include "SignatureTestSupport.h"
#include "core/ByteOrder.h"
#include "model/FoundEntry.h"
#include "tests/support/TestPaths.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

#include <memory>
#include <vector>

namespace {

constexpr int kS = 512;

QByteArray Be32(quint32 v)
{
    QByteArray b(4, '\0');
    WriteBigEndian32(b.data(), v);
    return b;
}

QByteArray Be64(quint64 v)
{
    QByteArray b(8, '\0');
    WriteBigEndian64(b.data(), v);
    return b;
}

QByteArray Box(const char *type, const QByteArray &payload)
{
    return Be32(quint32(8 + payload.size())) + QByteArray(type, 4) + payload;
}

QByteArray Zeros(int n) { return QByteArray(n, '\0'); }

QByteArray ChunkTable(bool wide, quint32 count, const std::vector<quint64> &entries)
{
    QByteArray payload = Zeros(4) + Be32(count);
    for (quint64 e : entries)
        payload += wide ? Be64(e) : Be32(quint32(e));
    return Box(wide ? "co64" : "stco", payload);
}

// A movie header as cameras write it, down to the video track's chunk table;
// `stblExtra` goes in front of the table, `mvhdPayload` sets how far into the
// header the track begins.
QByteArray MovieHeader(const QByteArray &table, const QByteArray &stblExtra = {},
                       int mvhdPayload = 100)
{
    const QByteArray stbl = Box("stbl", Box("stsd", Zeros(8)) + Box("stts", Zeros(8))
                                            + Box("stss", Zeros(12)) + Box("stsc", Zeros(8))
                                            + Box("stsz", Zeros(12)) + stblExtra + table);
    const QByteArray minf = Box("minf", Box("vmhd", Zeros(12)) + Box("dinf", Zeros(28)) + stbl);
    const QByteArray mdia = Box("mdia", Box("mdhd", Zeros(24)) + Box("hdlr", Zeros(25)) + minf);
    const QByteArray trak = Box("trak", Box("tkhd", Zeros(84)) + Box("edts", Zeros(28)) + mdia);
    return Box("moov", Box("mvhd", Zeros(mvhdPayload)) + trak + Box("udta", Zeros(20)));
}

std::vector<quint64> Offsets(const ChunkOffsetNode *n)
{
    std::vector<quint64> v;
    for (; n; n = n->next)
        v.push_back(n->offset);
    return v;
}

std::vector<quint64> Ramp(int n, quint64 first, quint64 step)
{
    std::vector<quint64> v;
    for (int i = 0; i < n; ++i)
        v.push_back(first + quint64(i) * step);
    return v;
}

} // namespace

Q_DECLARE_METATYPE(std::vector<quint64>)
Q_DECLARE_METATYPE(std::vector<int>)

class TestVideoPost : public QObject
{
    Q_OBJECT

    MemorySectorSource source_;
    std::unique_ptr<ScopedSectorEngines> scoped_;
    std::vector<std::unique_ptr<FoundEntry>> entries_;
    std::unique_ptr<QTemporaryDir> fixtures_; // the ffmpeg movies, made once

    void Put(qint64 at, const QByteArray &bytes) { source_.image.replace(int(at), bytes.size(), bytes); }

    // A media-data unit at byte p: its four-byte length (top byte 0) and,
    // `length` bytes after it, the zero top byte of the next unit's length.
    void PlantUnit(qint64 p, quint32 length = 0x200)
    {
        Put(p, Be32(length));
        source_.image[int(p + 4 + length)] = '\0';
    }
    // Not a unit: a first byte that is not 0.
    void PlantNoise(qint64 p) { source_.image[int(p)] = char(0x7F); }

    // A found movie entry under `id`, reachable by its key.
    FoundEntry *AddMovieEntry(quint32 id, quint32 key, quint64 size)
    {
        auto e = std::make_unique<FoundEntry>();
        *e = FoundEntry{};
        e->id = id;
        e->rawKey = key;
        e->size = size;
        gApp.FoundIdIndex.insert(id, e.get());
        gApp.FoundRawKeyIndex.insert(key, id);
        entries_.push_back(std::move(e));
        return entries_.back().get();
    }

    FoundVideoRecord *AddMovie(qint64 sector, quint32 key, quint8 kind, quint32 headerLength,
                               const std::vector<quint64> &chunks)
    {
        FoundVideoRecord *r = AppendFoundVideoRecord(sector, key);
        r->kind = kind;
        r->headerLength = headerLength;
        AppendChunkOffsets(r, chunks.data(), chunks.size());
        RegisterFoundVideoRecord(r);
        return r;
    }

    OrphanAtomRecord *AddOrphanMoov(qint64 sector, quint32 size, const std::vector<quint64> &chunks)
    {
        OrphanAtomRecord *m = AppendOrphanMoov(sector, size);
        ChunkOffsetChain chain;
        for (quint64 c : chunks)
            chain.Append(c);
        m->chunkOffsets = chain.head;
        return m;
    }

    void Record(RawFileSys &raw, qint64 sector)
    {
        raw.RecordVideoAtom(reinterpret_cast<const quint8 *>(source_.image.constData()) + sector * kS, 0,
                            sector);
    }

private slots:
    void initTestCase() { scoped_ = std::make_unique<ScopedSectorEngines>(&source_); }

    void init()
    {
        source_.sectorBytes = kS;
        source_.image = Zeros(400 * kS);
        gApp.ScanStopRequested = 0;
        gApp.FoundTotalBytes = 1000;
    }

    void cleanup()
    {
        FreeVideoLists();
        gApp.FoundIdIndex.clear();
        gApp.FoundRawKeyIndex.clear();
        entries_.clear();
    }

    // --- Stored form --------------------------------------------------------------

    void storedFormHasFixedOffsets()
    {
        FoundVideoRecord r{};
        r.next = &r;
        r.recordSector = -2;
        r.headerLength = 0x11223344;
        r.mediaDataLocation = 0x0102030405060708;
        r.mediaDataOffset = 500;
        r.mediaDataSize = 0xA0B0C0D0;
        r.movieHeaderSector = 77;
        r.movieHeaderSize = 0x55;
        r.videoKey = 9;
        r.kind = 4;
        ChunkOffsetNode node{nullptr, 1};
        r.chunkOffsets = &node;

        quint8 out[kFoundVideoRecordBytes];
        std::memset(out, 0xEE, sizeof out);
        StoreFoundVideoRecord(r, out);
        QCOMPARE(ReadLittleEndian64(out), quint64(0));
        QCOMPARE(qint64(ReadLittleEndian64(out + 8)), qint64(-2));
        QCOMPARE(ReadLittleEndian32(out + 16), 0x11223344u);
        QCOMPARE(ReadLittleEndian64(out + 20), quint64(0x0102030405060708));
        QCOMPARE(ReadLittleEndian32(out + 28), 500u);
        QCOMPARE(ReadLittleEndian32(out + 32), 0xA0B0C0D0u);
        QCOMPARE(ReadLittleEndian64(out + 36), quint64(77));
        QCOMPARE(ReadLittleEndian32(out + 44), 0x55u);
        QCOMPARE(ReadLittleEndian32(out + 48), 9u);
        QCOMPARE(out[52], quint8(4));
        QCOMPARE(ReadLittleEndian64(out + 53), quint64(0));

        FoundVideoRecord back;
        LoadFoundVideoRecord(out, &back);
        quint8 again[kFoundVideoRecordBytes];
        StoreFoundVideoRecord(back, again);
        QVERIFY(std::memcmp(out, again, sizeof out) == 0);
        QVERIFY(back.next == nullptr && back.chunkOffsets == nullptr);
    }

    // --- RecordVideoAtom: which orphans a sector yields ----------------------------

    void recordsOrphans_data()
    {
        QTest::addColumn<QByteArray>("head");       // the sector's first bytes
        QTest::addColumn<int>("mdatCount");
        QTest::addColumn<quint32>("mdatSize");
        QTest::addColumn<quint32>("mdatOffset");
        QTest::addColumn<int>("mdatKind");
        QTest::addColumn<int>("moovCount");
        QTest::addColumn<quint32>("moovSize");

        const QByteArray at500 = Zeros(496) + Be32(0x9000) + "mdat";
        QTest::newRow("nothing") << Zeros(512) << 0 << 0u << 0u << 0 << 0 << 0u;
        QTest::newRow("mdat at 4") << Be32(0x123456) + "mdat" << 1 << 0x123456u << 4u << 1 << 0 << 0u;
        QTest::newRow("mdat at 500") << at500 << 1 << 0x9000u << 500u << 4 << 0 << 0u;
        QTest::newRow("mdat at 4 wins over 500")
            << (Be32(0x40) + "mdat" + Zeros(488) + Be32(0x9000) + "mdat") << 1 << 0x40u << 4u << 1 << 0
            << 0u;
        QTest::newRow("64-bit mdat at 4 keeps the low half")
            << Be32(1) + "mdat" + Be64(0x0000000712345678) << 1 << 0x12345678u << 4u << 1 << 0 << 0u;
        QTest::newRow("64-bit mdat at 500 keeps the low half")
            << Zeros(496) + Be32(1) + "mdat" + Be64(0x00000002CAFEF00D) << 1 << 0xCAFEF00Du << 500u << 4
            << 0 << 0u;
        QTest::newRow("64-bit moov records 1")
            << Be32(1) + "moov" + Be64(0x0000000712345678) << 0 << 0u << 0u << 0 << 1 << 1u;
        QTest::newRow("moov at 4 and mdat at 500")
            << (Be32(0x2000) + "moov" + Zeros(488) + Be32(0x9000) + "mdat") << 1 << 0x9000u << 500u << 4
            << 1 << 0x2000u;
        QTest::newRow("moov only at 500 is not noted")
            << Zeros(496) + Be32(0x40) + "moov" << 0 << 0u << 0u << 0 << 0 << 0u;
    }

    void recordsOrphans()
    {
        QFETCH(QByteArray, head);
        Put(7 * kS, head);
        RawFileSys raw;
        Record(raw, 7);

        QFETCH(int, mdatCount);
        QFETCH(int, moovCount);
        int mdats = 0;
        for (OrphanAtomRecord *o = gApp.OrphanMdatList; o; o = o->next)
            ++mdats;
        int moovs = 0;
        for (OrphanAtomRecord *o = gApp.OrphanMoovList; o; o = o->next)
            ++moovs;
        QCOMPARE(mdats, mdatCount);
        QCOMPARE(moovs, moovCount);
        if (mdatCount) {
            const OrphanAtomRecord *o = gApp.OrphanMdatList;
            QTEST(o->size, "mdatSize");
            QTEST(o->typeOffset, "mdatOffset");
            QTEST(int(o->kind), "mdatKind");
            QCOMPARE(o->sector, qint64(7));
            QCOMPARE(o->used, quint8(0));
        }
        if (moovCount) {
            const OrphanAtomRecord *m = gApp.OrphanMoovList;
            QTEST(m->size, "moovSize");
            QCOMPARE(m->sector, qint64(7));
            QCOMPARE(m->typeOffset, 4u);
            QCOMPARE(m->kind, quint8(1));
        }
    }

    // --- RecordVideoAtom: the walk of an orphan "moov" ------------------------------

    void walksMovieHeader_data()
    {
        QTest::addColumn<QByteArray>("moov");
        QTest::addColumn<qint64>("sector");
        QTest::addColumn<std::vector<quint64>>("expected");

        const std::vector<quint64> five = {0x30, 0x9000, 0x12345, 0x200000, 0x7FFFFFF0};
        QTest::newRow("stco") << MovieHeader(ChunkTable(false, 5, five)) << qint64(20) << five;
        const std::vector<quint64> wide = {0x100000000ull, 0x2123456789ull, 0x30};
        QTest::newRow("co64") << MovieHeader(ChunkTable(true, 3, wide)) << qint64(20) << wide;
        QTest::newRow("count below the entries")
            << MovieHeader(ChunkTable(false, 2, five)) << qint64(20) << std::vector<quint64>{0x30, 0x9000};
        // The table begins in the walk's third sector.
        QTest::newRow("table sectors away")
            << MovieHeader(ChunkTable(false, 5, five), {}, 1400) << qint64(20) << five;
        QTest::newRow("unknown box ends the walk")
            << MovieHeader(ChunkTable(false, 5, five), Box("abcd", Zeros(4))) << qint64(20)
            << std::vector<quint64>{};
        QTest::newRow("zero-sized box ends the walk")
            << MovieHeader(ChunkTable(false, 5, five), Be32(0) + "free") << qint64(20)
            << std::vector<quint64>{};
        // The second sector of the first read lies past the source's end.
        QTest::newRow("failed read") << MovieHeader(ChunkTable(false, 5, five)) << qint64(399)
                                     << std::vector<quint64>{};
    }

    void walksMovieHeader()
    {
        QFETCH(QByteArray, moov);
        QFETCH(qint64, sector);
        Put(sector * kS, moov.left(int(source_.image.size() - sector * kS)));
        RawFileSys raw;
        Record(raw, sector);
        QVERIFY(gApp.OrphanMoovList);
        QCOMPARE(gApp.OrphanMoovList->size, quint32(moov.size()));
        QTEST(Offsets(gApp.OrphanMoovList->chunkOffsets), "expected");
        QVERIFY(!gApp.OrphanMdatList);
    }

    // A count larger than the table: only whole entries inside the two
    // sectors read at the table's position are taken.
    void walkTakesEntriesInsideTheBuffer()
    {
        const QByteArray moov = MovieHeader(ChunkTable(false, 0xFFFFFFFF, {0x30, 0x40}));
        Put(20 * kS, moov);
        Put(20 * kS + moov.size(), QByteArray(1200, '\x01'));
        RawFileSys raw;
        Record(raw, 20);
        const int table = moov.indexOf("stco") - 4;
        const int inBuffer = table % kS;
        const std::vector<quint64> got = Offsets(gApp.OrphanMoovList->chunkOffsets);
        QCOMPARE(int(got.size()), (2 * kS - inBuffer - 16) / 4);
        QCOMPARE(got[0], quint64(0x30));
        QCOMPARE(got[1], quint64(0x40));
        QCOMPARE(got.back(), quint64(0x01010101));
    }

    void walkEndsOnStopRequest()
    {
        Put(20 * kS, MovieHeader(ChunkTable(false, 2, {0x30, 0x40})));
        gApp.ScanStopRequested = 1;
        RawFileSys raw;
        Record(raw, 20);
        QVERIFY(gApp.OrphanMoovList);
        QVERIFY(!gApp.OrphanMoovList->chunkOffsets);
    }

    // A real movie header, written by ffmpeg with its chunk table as stco
    // (header after the data, and header first) and as co64: the offsets the
    // walk collects are chunk starts of the video track as ffprobe lists its
    // packets: each is a packet's position, every packet that does not follow
    // on from the one before starts a chunk, and the first is the first.
    void walksRealMovieHeader_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("table");
        QTest::newRow("stco, header last") << "plain" << QByteArray("stco");
        QTest::newRow("stco, faststart") << "faststart" << QByteArray("stco");
        QTest::newRow("co64") << "wide" << QByteArray("co64");
    }

    void walksRealMovieHeader()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, table);
        if (!fixtures_) {
            fixtures_ = std::make_unique<QTemporaryDir>();
            QProcess make;
            make.start(QStringLiteral("bash"),
                       {FixtureScript(QStringLiteral("make_movie_atoms.sh")), fixtures_->path()});
            QVERIFY(make.waitForFinished(-1));
            QVERIFY2(make.exitCode() == 0, make.readAllStandardError().constData());
        }
        QFile image(fixtures_->filePath(name + ".img"));
        QVERIFY(image.open(QIODevice::ReadOnly));
        source_.image = image.readAll();
        QVERIFY(source_.image.contains(table));
        QVERIFY(!source_.image.contains(table == "co64" ? "stco" : "co64"));

        // The oracle: the video packets in file order.
        QProcess probe;
        probe.start(QStringLiteral("ffprobe"),
                    {"-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pos,size", "-of",
                     "compact=p=0", fixtures_->filePath(name + ".mp4")});
        QVERIFY(probe.waitForFinished(-1));
        QCOMPARE(probe.exitCode(), 0);
        std::vector<std::pair<quint64, quint64>> packets; // position, size
        for (const QByteArray &line : probe.readAllStandardOutput().split('\n')) {
            quint64 pos = 0, size = 0;
            for (const QByteArray &field : line.trimmed().split('|')) {
                if (field.startsWith("pos="))
                    pos = field.mid(4).toULongLong();
                else if (field.startsWith("size="))
                    size = field.mid(5).toULongLong();
            }
            if (size)
                packets.emplace_back(pos, size);
        }
        std::sort(packets.begin(), packets.end());
        QVERIFY(packets.size() > 10);

        RawFileSys raw;
        Record(raw, 2);
        QVERIFY(gApp.OrphanMoovList);
        QCOMPARE(gApp.OrphanMoovList->size,
                 ReadBigEndian32(reinterpret_cast<const quint8 *>(source_.image.constData()) + 2 * kS));
        const std::vector<quint64> walked = Offsets(gApp.OrphanMoovList->chunkOffsets);
        QVERIFY(walked.size() > 10);
        QVERIFY(std::is_sorted(walked.begin(), walked.end()));
        QCOMPARE(walked.front(), packets.front().first);
        for (quint64 c : walked) {
            const bool isPacket = std::any_of(packets.begin(), packets.end(),
                                              [c](const auto &p) { return p.first == c; });
            QVERIFY2(isPacket, qPrintable(QString::number(c)));
        }
        for (size_t i = 1; i < packets.size(); ++i) {
            if (packets[i - 1].first + packets[i - 1].second != packets[i].first)
                QVERIFY(std::binary_search(walked.begin(), walked.end(), packets[i].first));
        }
    }

    // --- By mdat ----------------------------------------------------------------------

    void joinsByMdat_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<std::vector<int>>("hits"); // chunk indexes planted as units
        QTest::addColumn<bool>("match");

        QTest::newRow("1 chunk never matches (h = 0)") << 1 << std::vector<int>{0} << false;
        QTest::newRow("3 chunks: first sampled, hit") << 3 << std::vector<int>{0} << true;
        QTest::newRow("3 chunks: only the first is sampled") << 3 << std::vector<int>{1, 2} << false;
        QTest::newRow("10 chunks: 2 of 3 sampled suffice") << 10 << std::vector<int>{0, 2} << true;
        QTest::newRow("10 chunks: 1 hit is short") << 10 << std::vector<int>{1, 3, 4, 5, 6, 7, 8, 9}
                                                 << false;
        QTest::newRow("40 chunks: 4 hits among 11 sampled") << 40 << std::vector<int>{0, 4, 7, 10} << true;
        QTest::newRow("40 chunks: 3 hits among 11 sampled")
            << 40 << std::vector<int>{0, 4, 10, 11, 12, 13, 20, 30, 39} << false;
    }

    void joinsByMdat()
    {
        QFETCH(int, n);
        QFETCH(std::vector<int>, hits);
        QFETCH(bool, match);

        // The movie's header part is 0x300 bytes; its chunks would lie from
        // there on. The orphan "mdat" sits at sector 100.
        const quint32 header = 0x300;
        const std::vector<quint64> chunks = Ramp(n, header + 8, 0x400);
        FoundVideoRecord *r = AddMovie(10, 1, VideoHeaderFirst, header, chunks);
        FoundEntry *entry = AddMovieEntry(42, 1, header);
        AppendOrphanMdat(100, 0x5000, 4, VideoMdatAttached);
        for (int i = 0; i < n; ++i)
            PlantNoise(100 * kS + qint64(chunks[size_t(i)]) - header);
        for (int i : hits)
            PlantUnit(100 * kS + qint64(chunks[size_t(i)]) - header);

        RawFileSys raw;
        raw.ProcessVideoFilesByMdat(0);

        QVERIFY(!r->chunkOffsets);
        QCOMPARE(bool(gApp.OrphanMdatList->used), match);
        if (match) {
            QCOMPARE(r->kind, quint8(VideoMdatAttached));
            QCOMPARE(qint64(r->mediaDataLocation), qint64(100));
            QCOMPARE(r->mediaDataSize, 0x5000u);
            QCOMPARE(r->mediaDataOffset, 4u);
            QCOMPARE(entry->size, quint64(header + 0x5000));
            QCOMPARE(gApp.FoundTotalBytes, quint64(1000 + 0x5000));
        } else {
            QCOMPARE(r->kind, quint8(VideoMdatAttached));
            QCOMPARE(r->mediaDataSize, 0u);
            QCOMPARE(entry->size, quint64(header));
            QCOMPARE(gApp.FoundTotalBytes, quint64(1000));
        }
    }

    // Type offset 500: the media data count from 131,072 bytes before the
    // orphan's sector, and the found size and total grow by 131,568 more.
    void joinsKind4ByMdat()
    {
        const quint32 header = 0x100;
        const std::vector<quint64> chunks = Ramp(3, header + 0x10, 0x800);
        FoundVideoRecord *r = AddMovie(5, 3, VideoHeaderFirst, header, chunks);
        FoundEntry *entry = AddMovieEntry(7, 3, header);
        AppendOrphanMdat(300, 0x7000, 500, VideoMdatAttachedAt500);
        PlantUnit(300 * kS - 131072 + 0x10);
        // Where a kind-1 orphan's sampling would look: no unit.
        PlantNoise(300 * kS + 0x10);

        RawFileSys raw;
        raw.ProcessVideoFilesByMdat(0);

        QCOMPARE(r->kind, quint8(VideoMdatAttachedAt500));
        QCOMPARE(r->mediaDataOffset, 500u);
        QCOMPARE(qint64(r->mediaDataLocation), qint64(300));
        QCOMPARE(entry->size, quint64(header) + 0x7000 + 131568);
        QCOMPARE(gApp.FoundTotalBytes, quint64(1000) + 0x7000 + 131568);
    }

    // A used orphan is skipped by later movies, which go on to the next one;
    // the entry is the one of the id that carries the movie's key.
    void usedOrphanIsSkipped()
    {
        const quint32 header = 0x200;
        const std::vector<quint64> chunks = Ramp(3, header, 0x400);
        FoundVideoRecord *first = AddMovie(10, 1, VideoHeaderFirst, header, chunks);
        FoundVideoRecord *second = AddMovie(20, 2, VideoHeaderFirst, header, chunks);
        FoundEntry *e1 = AddMovieEntry(50, 1, header);
        FoundEntry *e2 = AddMovieEntry(51, 2, header);
        // Another file system's entry under the same id, met first.
        FoundEntry *other = AddMovieEntry(51, 99, 5);
        AppendOrphanMdat(100, 0x1000, 4, VideoMdatAttached);
        AppendOrphanMdat(200, 0x2000, 4, VideoMdatAttached);
        PlantUnit(100 * kS);
        PlantUnit(200 * kS);

        RawFileSys raw;
        raw.ProcessVideoFilesByMdat(0);

        QCOMPARE(qint64(first->mediaDataLocation), qint64(100));
        QCOMPARE(qint64(second->mediaDataLocation), qint64(200));
        QCOMPARE(e1->size, quint64(header + 0x1000));
        QCOMPARE(e2->size, quint64(header + 0x2000));
        QCOMPARE(other->size, quint64(5));
        QCOMPARE(gApp.FoundTotalBytes, quint64(1000 + 0x3000));
    }

    // Chunks that would lie before the source, or past its end, end the
    // sampling of the pair without a match.
    void samplingOutsideTheSourceEnds_data()
    {
        QTest::addColumn<qint64>("orphanSector");
        QTest::newRow("before the source") << qint64(0);
        QTest::newRow("past its end") << qint64(100000);
    }

    void samplingOutsideTheSourceEnds()
    {
        QFETCH(qint64, orphanSector);
        FoundVideoRecord *r = AddMovie(10, 1, VideoHeaderFirst, 0x10000, {0x10, 0x20, 0x30});
        AppendOrphanMdat(orphanSector, 0x1000, 4, VideoMdatAttached);
        RawFileSys raw;
        raw.ProcessVideoFilesByMdat(0);
        QCOMPARE(r->mediaDataSize, 0u);
        QVERIFY(!gApp.OrphanMdatList->used);
    }

    // Signals: the maximum once (the next video key), the text once, and the
    // progress per movie; a stop request ends the run between movies.
    void signalsAndStop()
    {
        AddMovie(10, 1, VideoDataFirst, 0, {});
        AddMovie(11, 2, VideoDataFirst, 0, {});
        FoundVideoRecord *third = AddMovie(12, 3, VideoDataFirst, 0, {});
        AppendOrphanMdat(100, 0x1000, 4, VideoMdatAttached);

        RawFileSys raw;
        raw.NextVideoKey = 4;
        QSignalSpy max(&raw, &RawFileSys::ProgressMaxValue);
        QSignalSpy info(&raw, &RawFileSys::ProcessInfo);
        QSignalSpy value(&raw, &RawFileSys::ProgressValue);
        connect(&raw, &RawFileSys::ProgressValue, this, [](unsigned long v) {
            if (v == 1)
                gApp.ScanStopRequested = 1;
        });
        raw.ProcessVideoFilesByMdat(0);

        QCOMPARE(max.size(), 1);
        QCOMPARE(max[0][0].value<unsigned long>(), 4ul);
        QCOMPARE(info.size(), 1);
        QCOMPARE(info[0][0].toString(), QStringLiteral("Processing video files"));
        QCOMPARE(value.size(), 2);
        QCOMPARE(value[0][0].value<unsigned long>(), 0ul);
        QCOMPARE(value[1][0].value<unsigned long>(), 1ul);
        // A data-only movie tried against an unused orphan becomes kind 1.
        QCOMPARE(gApp.FoundVideoList->kind, quint8(VideoMdatAttached));
        QCOMPARE(third->kind, quint8(VideoDataFirst));
    }

    // --- By moov ------------------------------------------------------------------------

    void joinsByMoov_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<std::vector<int>>("hits");
        QTest::addColumn<bool>("match");

        QTest::newRow("kind 5, 2 of 4") << int(VideoDataFirst) << std::vector<int>{1, 3} << true;
        QTest::newRow("kind 5, 1 of 4") << int(VideoDataFirst) << std::vector<int>{3} << false;
        QTest::newRow("kind 2, 2 of 4") << int(VideoDataFirstAt500) << std::vector<int>{0, 2} << true;
        QTest::newRow("kind 0 is not sampled") << int(VideoHeaderFirst) << std::vector<int>{0, 1, 2, 3}
                                               << false;
    }

    void joinsByMoov()
    {
        QFETCH(int, kind);
        QFETCH(std::vector<int>, hits);
        QFETCH(bool, match);

        // The data-first movie: record sector 40, header part 0x600 bytes,
        // media data 0x8000 bytes; the orphan header at sector 150.
        const quint32 header = 0x600;
        const quint32 media = 0x8000;
        const std::vector<quint64> chunks = Ramp(4, 0x20, 0x1000);
        FoundVideoRecord *r = AddMovie(40, 6, quint8(kind), header, {});
        r->mediaDataSize = media;
        FoundEntry *entry = AddMovieEntry(60, 6, header + media);
        OrphanAtomRecord *m = AddOrphanMoov(150, 0x3456, chunks);
        const qint64 base = kind == VideoDataFirstAt500 ? 150 * kS - qint64(media) : 40 * kS;
        const qint64 shift = kind == VideoDataFirstAt500 ? header - 16 : 0;
        for (int i = 0; i < 4; ++i)
            PlantNoise(base + qint64(chunks[size_t(i)]) - shift);
        for (int i : hits)
            PlantUnit(base + qint64(chunks[size_t(i)]) - shift);

        RawFileSys raw;
        raw.ProcessVideoFilesByMoov(0);

        QCOMPARE(bool(m->used), match);
        QCOMPARE(Offsets(m->chunkOffsets), chunks); // the lists stay
        if (match) {
            QCOMPARE(qint64(r->movieHeaderSector), qint64(150));
            QCOMPARE(r->movieHeaderSize, 0x3456u);
            QCOMPARE(int(m->kind), kind);
            QCOMPARE(entry->size, quint64(media + header + 0x3456));
            QCOMPARE(gApp.FoundTotalBytes, quint64(1000 + 0x3456));
        } else {
            QCOMPARE(r->movieHeaderSize, 0u);
            QCOMPARE(int(m->kind), 1);
            QCOMPARE(entry->size, quint64(header + media));
        }
    }

    // A movie whose own sector cannot be read ends the whole run.
    void byMoovEndsOnUnreadableMovie()
    {
        AddMovie(100000, 1, VideoDataFirst, 0x100, {});
        FoundVideoRecord *readable = AddMovie(40, 2, VideoDataFirst, 0x100, {});
        OrphanAtomRecord *m = AddOrphanMoov(150, 0x100, {0x20, 0x40});
        PlantUnit(40 * kS + 0x20);
        PlantUnit(40 * kS + 0x40);
        RawFileSys raw;
        QSignalSpy value(&raw, &RawFileSys::ProgressValue);
        raw.ProcessVideoFilesByMoov(0);
        QCOMPARE(value.size(), 1);
        QVERIFY(!m->used);
        QCOMPARE(readable->movieHeaderSize, 0u);
    }

    // --- The end of a scan: which pass runs -------------------------------------------

    void postProcessingRule_data()
    {
        QTest::addColumn<int>("firstKind");
        QTest::addColumn<bool>("moovs");
        QTest::addColumn<bool>("mdats");
        QTest::addColumn<QString>("ran"); // "moov", "mdat" or ""

        QTest::newRow("data-first with headers") << 5 << true << true << "moov";
        QTest::newRow("kind 2 with headers") << 2 << true << false << "moov";
        QTest::newRow("data-first without headers") << 5 << false << true << "mdat";
        QTest::newRow("header-first") << 0 << true << true << "mdat";
        QTest::newRow("header-first without data") << 0 << true << false << "";
        QTest::newRow("no movies") << -1 << true << true << "";
    }

    void postProcessingRule()
    {
        QFETCH(int, firstKind);
        QFETCH(bool, moovs);
        QFETCH(bool, mdats);
        QFETCH(QString, ran);

        FoundVideoRecord *r = nullptr;
        if (firstKind >= 0) {
            r = AddMovie(40, 1, quint8(firstKind), 0x100, {});
            AddMovie(41, 2, VideoHeaderFirst, 0x100, {});
        }
        if (moovs)
            AddOrphanMoov(150, 0x100, {0x20});
        if (mdats)
            AppendOrphanMdat(160, 0x100, 4, VideoMdatAttached);
        gApp.ScanStopRequested = 1;

        RawFileSys raw;
        QSignalSpy max(&raw, &RawFileSys::ProgressMaxValue);
        RunVideoPostProcessing(raw, 0);

        QCOMPARE(max.size(), ran.isEmpty() ? 0 : 1);
        QCOMPARE(int(gApp.ScanStopRequested.load()), ran.isEmpty() ? 1 : 0);
        if (r) // by mdat: a movie without chunk offsets tried becomes kind 1
            QCOMPARE(int(r->kind), ran == "mdat" ? 1 : firstKind);
    }

    // --- Lists --------------------------------------------------------------------------

    void freeingEmptiesListsAndIndex()
    {
        AddMovie(40, 1, VideoDataFirst, 0x100, {1, 2, 3});
        AddOrphanMoov(150, 0x100, {0x20});
        AppendOrphanMdat(160, 0x100, 4, VideoMdatAttached);
        AddMovieEntry(60, 1, 0x100);
        QCOMPARE(gApp.FoundVideoIndex.value(1), gApp.FoundVideoList);
        FreeVideoLists();
        QVERIFY(gApp.FoundRawKeyIndex.isEmpty());
        QVERIFY(!gApp.FoundVideoList && !gApp.FoundVideoListTail);
        QVERIFY(!gApp.OrphanMdatList && !gApp.OrphanMdatListTail);
        QVERIFY(!gApp.OrphanMoovList && !gApp.OrphanMoovListTail);
        QVERIFY(gApp.FoundVideoIndex.isEmpty());
        // The lists start again from empty.
        FoundVideoRecord *r = AppendFoundVideoRecord(3, 4);
        QCOMPARE(gApp.FoundVideoList, r);
    }
};

QTEST_GUILESS_MAIN(TestVideoPost)
#include "tst_video_post.moc"
