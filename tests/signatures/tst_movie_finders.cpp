// The movie size finders (QuickTime and the MP4 family), the stage that
// records movies whose parts lie apart on removable media, and the CR3 and
// HEIC finders, each through the type dispatch of a scan:
// - files written by ffmpeg and heif-enc are sized to their exact length;
// - a movie header whose media data were moved away on the image is joined
//   again by the video post-processing, to the original's size and bytes;
// - box layouts that the tools do not write (tests/fixtures/
//   make_media_cases.py): Canon camera tags, Blackmagic raw, 64-bit media
//   data sizes above 4 GiB, CR3 box chains, HEIC EXIF items.
#include "signatures/finders/Cr3HeicFinders.h"
#include "signatures/finders/FinderOutputs.h"
#include "signatures/finders/MediaWindow.h"
#include "signatures/finders/MovieFinders.h"

#include "FinderHarness.h"
#include "core/ByteOrder.h"
#include "signatures/engine/VideoRecords.h"
#include "tests/support/FixtureRun.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

constexpr qint64 kStart = 1; // the sector files are laid at

QByteArray Sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// What one dispatch of a sector gave.
struct SizedFile
{
    bool accepted = false;
    quint64 size = 0;
    QString detail;
    QString extension;
    quint64 contentTime = 0;
    quint8 skip = 0;
    FoundEntry entry{}; // as the dispatch left it (without its extent block)
    quint32 pictures[4] = {};
};

// A scan's type dispatch (the FAT reader's) over a FinderSource, kept from
// call to call as a scan keeps it: the removable-media switch, orphan atoms
// and the found-movie list carry over.
struct ScanRig
{
    FinderSource source;
    std::unique_ptr<ScopedSectorEngines> scoped = std::make_unique<ScopedSectorEngines>(&source);
    RawFileSys raw;
    QMutex mutex;
    RawTypeDispatch dispatch{RawDispatchPolicyFor(RawReaderKind::Fat), raw, mutex};

    // The source: `bytes` (whole sectors), zeros beyond up to `size`.
    void Use(const QByteArray &bytes, quint64 size = 0)
    {
        source.bytes = bytes;
        source.pieces.clear();
        source.size = qMax<quint64>(size, quint64(bytes.size()));
        source.size = (source.size + 511) / 512 * 512;
        dispatch.SourceSectorCount = qint64(source.size / 512);
    }

    SizedFile Identify(qint64 sector, bool removable = false, quint8 recordAtoms = 0)
    {
        QByteArray bytes(512, '\0');
        raw.ReadSectors(0, sector, bytes.data(), 1);
        dispatch.RemovableMedia = removable;
        dispatch.RecordVideoAtom = [this](const quint8 *b, quint8 drive, qint64 at) { raw.RecordVideoAtom(b, drive, at); };
        SizedFile out;
        FoundEntryExtent extent{};
        out.entry.extent = &extent;
        char16_t extension[33] = {};
        const quint8 mode[kFileHeaderRecordSize] = {};
        out.accepted = dispatch.IdentifyRawFile(reinterpret_cast<const quint8 *>(bytes.constData()), bytes.size(),
                                                extension, nullptr, mode, &out.entry, sector, 0, recordAtoms,
                                                &out.skip);
        out.entry.extent = nullptr;
        out.size = out.entry.size;
        out.detail = dispatch.DetailText();
        out.extension = QString::fromUtf16(extension);
        out.contentTime = ContentTime(out.entry);
        std::copy(std::begin(extent.values), std::end(extent.values), out.pictures);
        return out;
    }
};

// The date every camera case of make_media_cases.py carries, three hours on
// (as most finders store it).
const quint64 kShiftedCaseDate = ShiftedFileTime(QDateTime(QDate(2019, 6, 1), QTime(12, 34, 56), Qt::UTC));

QByteArray Box(const char *type, const QByteArray &payload = {})
{
    QByteArray b(4, '\0');
    WriteBigEndian32(b.data(), quint32(8 + payload.size()));
    return b + QByteArray(type, 4) + payload;
}

QByteArray Ftyp(const QByteArray &major, const QByteArray &compatible)
{
    return Box("ftyp", major + QByteArray("\0\0\2\0", 4) + compatible);
}

// Offset of the first top-level box of `type`, -1 when there is none.
qint64 TopBox(const QByteArray &file, const char *type)
{
    qint64 at = 0;
    while (at + 8 <= file.size()) {
        const quint32 size = ReadBigEndian32(file.constData() + at);
        if (file.mid(int(at) + 4, 4) == type)
            return at;
        if (size < 8)
            break;
        at += size;
    }
    return -1;
}

} // namespace

class TestMovieFinders : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    std::unique_ptr<ScanRig> rig_;

    QByteArray File(const QString &name) { return ReadWholeFile(dir_.filePath(name)); }

    // Sizes `file` laid at sector 1, with noise around it.
    SizedFile SizeOf(const QByteArray &file, bool removable = false)
    {
        rig_->Use(PlacedFile(file, kStart, 512));
        return rig_->Identify(kStart, removable);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(LoadBuiltInList());
        QString error;
        QVERIFY2(RunFixtureScript(QStringLiteral("gen_samples.sh"), {dir_.path()}, 180000, &error), qPrintable(error));
        QVERIFY2(RunFixtureScript(QStringLiteral("make_movie_atoms.sh"), {dir_.path()}, 180000, &error),
                 qPrintable(error));
        QProcess cases;
        cases.start(QStringLiteral("python3"),
                    {FixtureScript(QStringLiteral("make_media_cases.py")), dir_.path()});
        QVERIFY(cases.waitForFinished(-1));
        QVERIFY2(cases.exitCode() == 0, cases.readAllStandardError().constData());
    }

    void init()
    {
        gApp.ScanStopRequested = 0;
        rig_ = std::make_unique<ScanRig>();
        rig_->raw.SetClusterSectors(1, 0);
    }

    void cleanup()
    {
        rig_.reset();
        FreeVideoLists();
    }

    // --- Files of the real tools --------------------------------------------------------------

    void realFilesSizedWhole_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<bool>("removable");
        QTest::newRow("mp4") << "sample.mp4" << "MP4" << false;
        QTest::newRow("mov") << "sample.mov" << "MOV" << false;
        QTest::newRow("m4a") << "sample.m4a" << "M4A" << false;
        QTest::newRow("3gp") << "sample.3gp" << "3GP" << false;
        QTest::newRow("m4v") << "sample.m4v" << "M4V" << false;
        QTest::newRow("f4v") << "sample.f4v" << "F4V" << false;
        QTest::newRow("heic") << "sample.heic" << "HEIC" << false;
        QTest::newRow("h264 mp4") << "plain.mp4" << "MP4" << false;
        QTest::newRow("faststart mp4") << "faststart.mp4" << "MP4" << false;
        // Length-prefixed H.264 chunks pass the chunk check of removable media.
        QTest::newRow("h264 mp4, removable") << "plain.mp4" << "MP4" << true;
        QTest::newRow("faststart, removable") << "faststart.mp4" << "MP4" << true;
        QTest::newRow("h264 mov, removable") << "titled.mov" << "MOV" << true;
    }

    void realFilesSizedWhole()
    {
        QFETCH(QString, name);
        QFETCH(QString, extension);
        QFETCH(bool, removable);
        const QByteArray file = File(name);
        QVERIFY2(!file.isEmpty(), qPrintable(name));
        const SizedFile f = SizeOf(file, removable);
        QVERIFY(f.accepted);
        QCOMPARE(f.extension, extension);
        QCOMPARE(f.size, quint64(file.size()));
        QCOMPARE(Sha256(rig_->source.bytes.mid(int(kStart * 512), int(f.size))), Sha256(file));
        QCOMPARE(f.skip, quint8(0));
        QVERIFY(!gApp.FoundVideoList); // sized whole: nothing left for the joining passes
    }

    // The QuickTime detail: title, whole seconds of the movie header (ffprobe's
    // duration), start sector.
    void quickTimeDetail()
    {
        QProcess probe;
        probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"),
                                                QStringLiteral("-show_entries"), QStringLiteral("format=duration"),
                                                QStringLiteral("-of"), QStringLiteral("csv=p=0"),
                                                dir_.filePath(QStringLiteral("titled.mov"))});
        QVERIFY(probe.waitForFinished(30000));
        const int seconds = int(probe.readAllStandardOutput().trimmed().toDouble());
        QVERIFY(seconds >= 1);
        const SizedFile f = SizeOf(File(QStringLiteral("titled.mov")));
        QVERIFY(f.accepted);
        QCOMPARE(f.detail, QStringLiteral("Intro-%1 sec-%2").arg(seconds).arg(kStart));
    }

    // --- QuickTime layouts ----------------------------------------------------------------------

    void quickTimeCases_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<int>("cameraCode");
        QTest::addColumn<QString>("detail");
        // A Canon model from the table: accepted at once, without media data,
        // its recording time three hours on.
        const char *models[] = {"60D", "T3i", "1100D", "A2200", "A810", "650D", "70D"};
        for (int code = 1; code <= 7; ++code)
            QTest::newRow(models[code - 1]) << QStringLiteral("cnda_%1.mov").arg(code) << true << "MOV" << code
                                             << "5 sec-1";
        // Blackmagic raw samples: refused as a QuickTime movie, taken by id 269.
        QTest::newRow("braw") << "braw.mov" << true << "BRAW" << 0 << "3 sec-1";
        // "free" stands for the movie header.
        QTest::newRow("free and mdat") << "nomoov.mov" << true << "MOV" << 0 << "";
        QTest::newRow("header only") << "thumb.mov" << false << "" << 0 << "";
    }

    void quickTimeCases()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        QFETCH(QString, extension);
        QFETCH(int, cameraCode);
        QFETCH(QString, detail);
        const QByteArray file = File(name);
        const SizedFile f = SizeOf(file);
        QCOMPARE(f.accepted, accepted);
        if (!accepted)
            return;
        QCOMPARE(f.extension, extension);
        QCOMPARE(f.size, quint64(file.size()));
        QCOMPARE(f.detail, detail);
        QCOMPARE(int(f.entry.rawDetail), cameraCode);
        QCOMPARE((f.entry.detailFlags & kDetailRawValid) != 0, cameraCode != 0);
        QCOMPARE(f.contentTime, cameraCode ? kShiftedCaseDate : 0);
    }

    // Media data with a 64-bit size above 4 GiB (sparse files): the whole
    // length, past any 32-bit total.
    void largeMediaData_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("mov") << "mdat64.mov";
        QTest::newRow("mp4") << "mdat64.mp4";
    }

    void largeMediaData()
    {
        QFETCH(QString, name);
        // The files are sparse: their first bytes, zeros up to their length.
        QFile file(dir_.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        rig_->Use(file.read(4096), quint64(file.size()));
        const SizedFile f = rig_->Identify(0);
        QVERIFY(f.accepted);
        QCOMPARE(f.size, quint64(file.size()));
        QVERIFY(f.size > (quint64(1) << 32));
    }

    void oversizedMovieHeaderRefused()
    {
        // A movie header claiming 64 MiB and one byte is not read.
        QByteArray moov(8, '\0');
        WriteBigEndian32(moov.data(), (64u << 20) + 1);
        moov.replace(4, 4, "moov");
        const QByteArray file = Ftyp("qt  ", "qt  ") + moov;
        const SizedFile f = SizeOf(file);
        QVERIFY(!f.accepted);
    }

    // --- MP4 brands ----------------------------------------------------------------------------

    void mp4Brands_data()
    {
        QTest::addColumn<QByteArray>("brands"); // major, then compatible brands
        QTest::addColumn<int>("variant");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("isom+mp42 is M4V: not plain MP4") << QByteArray("isommp42") << 0 << false;
        QTest::newRow("isom+mp42 is M4V") << QByteArray("isommp42") << 2 << true;
        QTest::newRow("isom+mp42 for every family") << QByteArray("isommp42") << 10 << true;
        QTest::newRow("isom+isom") << QByteArray("isomisom") << 0 << true;
        QTest::newRow("mp42 with isom third") << QByteArray("mp42abcdefghisom") << 0 << true;
        QTest::newRow("avc1 first compatible") << QByteArray("abcdavc1") << 0 << true;
        QTest::newRow("XAVC") << QByteArray("XAVCabcd") << 0 << true;
        QTest::newRow("M4A") << QByteArray("M4A isom") << 1 << true;
        QTest::newRow("M4A not plain MP4") << QByteArray("M4A isom") << 0 << false;
        QTest::newRow("3gp") << QByteArray("3gp4abcd") << 3 << true;
        QTest::newRow("3g2 only above 3") << QByteArray("abcd3g2a") << 3 << false;
        QTest::newRow("3g2") << QByteArray("abcd3g2a") << 4 << true;
        QTest::newRow("M4B") << QByteArray("M4B isom") << 5 << true;
        QTest::newRow("f4v not plain MP4") << QByteArray("f4v isom") << 0 << false;
        QTest::newRow("f4v") << QByteArray("f4v isom") << 10 << true;
        QTest::newRow("QuickTime major") << QByteArray("qt  isom") << 10 << false;
        QTest::newRow("CR3 major") << QByteArray("crx isom") << 10 << false;
        QTest::newRow("unknown brands") << QByteArray("abcdefgh") << 10 << false;
    }

    void mp4Brands()
    {
        QFETCH(QByteArray, brands);
        QFETCH(int, variant);
        QFETCH(bool, accepted);
        const QByteArray file = Ftyp(brands.left(4), brands.mid(4)) + Box("moov", QByteArray(40, '\0'))
                                + Box("mdat", QByteArray(100, '\1'));
        rig_->Use(PlacedFile(file, kStart, 512));
        FoundEntry entry{};
        const bool ok = GetMp4Size(rig_->raw, &entry, 0, kStart, quint8(variant), 0);
        QCOMPARE(ok, accepted);
        if (ok)
            QCOMPARE(entry.size, quint64(file.size()));
    }

    void mp4WalkEnds_data()
    {
        QTest::addColumn<QByteArray>("after"); // what follows the ftyp
        QTest::addColumn<bool>("stop");
        QTest::addColumn<int>("expected");     // size beyond the ftyp
        QTest::newRow("unknown box right after ftyp") << Box("abcd", QByteArray(20, '\0')) << false << 0;
        QTest::newRow("known boxes, then an unknown one")
            << Box("free") + Box("moov", QByteArray(12, '\0')) + Box("zzzz") << false << 28;
        QTest::newRow("box of size 0") << Box("moov", QByteArray(12, '\0')) + QByteArray("\0\0\0\0mdat", 8)
                                       << false << 20;
        QTest::newRow("stop request") << Box("moov", QByteArray(12, '\0')) << true << 0;
    }

    void mp4WalkEnds()
    {
        QFETCH(QByteArray, after);
        QFETCH(bool, stop);
        QFETCH(int, expected);
        const QByteArray ftyp = Ftyp("isom", "isom");
        gApp.ScanStopRequested = stop ? 1 : 0;
        const SizedFile f = SizeOf(ftyp + after);
        QVERIFY(f.accepted);
        QCOMPARE(f.size, quint64(ftyp.size() + expected));
    }

    // --- The fragmented-movie stage ------------------------------------------------------------

    // A faststart MP4 whose media data were moved elsewhere on the image: the
    // header part becomes a kind-0 record; after the scan the by-mdat pass
    // joins the orphan media data, and the record's parts, read in order,
    // are the original movie.
    void splitMovieJoinedAfterScan()
    {
        const QByteArray movie = File(QStringLiteral("faststart.mp4"));
        const qint64 mdat = TopBox(movie, "mdat");
        QVERIFY(mdat > 0);
        const qint64 dataSector = kStart + mdat / 512 + 40;
        QByteArray image((dataSector + 2) * 512 + movie.size() - mdat, '\0');
        image.replace(int(kStart * 512), int(mdat), movie.left(int(mdat)));
        image.replace(int(dataSector * 512), int(movie.size() - mdat), movie.mid(int(mdat)));
        rig_->Use(image);

        // The scan: every sector through the dispatch, orphan atoms noted,
        // each found file entered where the post-processing looks for it.
        std::vector<std::unique_ptr<FoundEntry>> found;
        const qint64 sectors = image.size() / 512;
        for (qint64 s = 0; s < sectors; ++s) {
            const SizedFile f = rig_->Identify(s, true, 1);
            if (!f.accepted || f.entry.rawKey == 0)
                continue;
            auto e = std::make_unique<FoundEntry>(f.entry);
            e->id = quint32(1000 + s);
            gApp.FoundIdIndex.insert(e->id, e.get());
            gApp.FoundRawKeyIndex.insert(quint32(e->rawKey), quint32(e->id));
            found.push_back(std::move(e));
        }
        QCOMPARE(found.size(), size_t(1));
        const FoundVideoRecord *r = gApp.FoundVideoList;
        QVERIFY(r && !r->next);
        QCOMPARE(r->kind, quint8(VideoHeaderFirst));
        QCOMPARE(r->recordSector, kStart);
        QCOMPARE(qint64(r->headerLength), mdat);
        QCOMPARE(found[0]->size, quint64(mdat));
        QVERIFY(gApp.FoundVideoIndex.contains(r->videoKey));
        QVERIFY(gApp.OrphanMdatList);

        RunVideoPostProcessing(rig_->raw, 0);
        QCOMPARE(r->kind, quint8(VideoMdatAttached));
        QCOMPARE(qint64(r->mediaDataLocation), dataSector);
        QCOMPARE(found[0]->size, quint64(movie.size()));
        const QByteArray joined = image.mid(int(r->recordSector * 512), int(r->headerLength))
                                  + image.mid(int(r->mediaDataLocation * 512), int(r->mediaDataSize));
        QCOMPARE(Sha256(joined), Sha256(movie));
        gApp.FoundIdIndex.clear();
        gApp.FoundRawKeyIndex.clear();
    }

    void stageRecords_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("cut");     // "moov": drop the movie header; "chunk": spoil a chunk
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("headerLength"); // -1: the file's length; -2: where its "mdat" begins
        QTest::addColumn<int>("chunks");
        QTest::addColumn<QString>("detail");
        const QString camera = QStringLiteral("(2019-06-01 12-34-56)Canon Canon EOS 70D-1");
        // Media data first, their type outside byte 500: kind 5 up to "mdat".
        QTest::newRow("data first") << "plain.mp4" << "moov" << int(VideoDataFirst) << -2 << 0 << "1";
        // A chunk whose first byte is not 0 sends a whole movie to the stage.
        QTest::newRow("spoilt chunk") << "plain.mp4" << "chunk" << int(VideoDataFirst) << -2 << 0 << "1";
        QTest::newRow("type at 500") << "datafirst500.mov" << "" << int(VideoDataFirstAt500) << 512 << 0 << camera;
        // Header first: camera tags of the thumbnail at the fixed place.
        QTest::newRow("thumbnail, QuickTime") << "thumb.mov" << "" << int(VideoHeaderFirst) << -1 << 3 << camera;
        QTest::newRow("thumbnail, MP4") << "thumb.mp4" << "" << int(VideoHeaderFirst) << -1 << 3 << camera;
    }

    void stageRecords()
    {
        QFETCH(QString, name);
        QFETCH(QString, cut);
        QFETCH(int, kind);
        QFETCH(int, headerLength);
        QFETCH(int, chunks);
        QFETCH(QString, detail);
        QByteArray file = File(name);
        if (cut == QLatin1String("moov")) {
            file = file.left(int(TopBox(file, "moov")));
        } else if (cut == QLatin1String("chunk")) {
            // The video track's second chunk (stco entry 2) no longer starts
            // with a length whose top byte is 0.
            const int stco = file.indexOf("stco");
            QVERIFY(stco > 0);
            file[int(ReadBigEndian32(file.constData() + stco + 16))] = char(0x7F);
        }
        if (headerLength == -1)
            headerLength = file.size();
        else if (headerLength == -2)
            headerLength = int(TopBox(file, "mdat"));
        const quint32 key = rig_->raw.NextVideoKey;
        const SizedFile f = SizeOf(file, true);
        QVERIFY(f.accepted);
        const FoundVideoRecord *r = gApp.FoundVideoList;
        QVERIFY(r && !r->next);
        QCOMPARE(int(r->kind), kind);
        QCOMPARE(int(r->headerLength), headerLength);
        QCOMPARE(int(CountChunkOffsets(r->chunkOffsets)), chunks);
        QCOMPARE(r->videoKey, key);
        QCOMPARE(f.entry.rawKey, key);
        QCOMPARE(gApp.FoundVideoIndex.value(key), r);
        QCOMPARE(f.size, quint64(headerLength) + (kind == VideoHeaderFirst ? 0 : r->mediaDataSize));
        QCOMPARE(f.detail, detail);
    }

    // A data-first movie without media data: no file, and no record left.
    void stageGivesUp()
    {
        const QByteArray file = Ftyp("qt  ", "qt  ") + Box("free", QByteArray(16, '\0')) + Box("zzzz");
        const quint32 key = rig_->raw.NextVideoKey;
        const SizedFile f = SizeOf(file, true);
        QVERIFY(!f.accepted);
        QVERIFY(!gApp.FoundVideoList && !gApp.FoundVideoListTail);
        QCOMPARE(rig_->raw.NextVideoKey, key);
    }

    // --- CR3 and HEIC -------------------------------------------------------------------------

    void cr3Cases_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<bool>("preview");   // [0]/[1] locate the preview
        QTest::addColumn<bool>("thumbnail"); // [2]/[3] locate the thumbnail
        QTest::addColumn<bool>("dated");
        QTest::newRow("full chain") << "full.cr3" << "Canon Canon EOS R5-6000x4000-1" << true << true << true;
        QTest::newRow("no free after CTBO") << "nofree.cr3" << "" << false << false << false;
        QTest::newRow("preview without JPEG start") << "badpreview.cr3" << "Canon Canon EOS R5-6000x4000-1" << false
                                                    << true << true;
        QTest::newRow("dimensions of 10000 and more") << "bigdims.cr3" << "Canon Canon EOS R5-1" << true << true
                                                      << true;
        QTest::newRow("no camera, no dimensions") << "bare.cr3" << "" << true << true << false;
        QTest::newRow("64-bit media data size") << "mdat64.cr3" << "Canon Canon EOS R5-6000x4000-1" << true << true
                                                << true;
    }

    void cr3Cases()
    {
        QFETCH(QString, name);
        QFETCH(QString, detail);
        QFETCH(bool, preview);
        QFETCH(bool, thumbnail);
        QFETCH(bool, dated);
        const QByteArray file = File(name);
        const SizedFile f = SizeOf(file);
        QVERIFY(f.accepted);
        QCOMPARE(f.extension, QStringLiteral("CR3"));
        QCOMPARE(f.size, quint64(file.size()));
        QCOMPARE(f.detail, detail);
        // A CR3's recording time is stored as it stands.
        QCOMPARE(f.contentTime, dated ? kShiftedCaseDate - kContentTimeShift : 0);
        const QByteArray jpegStart("\xFF\xD8", 2);
        if (preview) {
            QCOMPARE(file.mid(int(f.pictures[0]), 2), jpegStart);
            QCOMPARE(file.mid(int(f.pictures[0] + f.pictures[1]) - 2, 2), QByteArray("\xFF\xD9", 2));
        } else {
            QCOMPARE(f.pictures[0], 0u);
            QCOMPARE(f.pictures[1], quint32(file.size()));
        }
        if (thumbnail) {
            QCOMPARE(file.mid(int(f.pictures[2]), 2), jpegStart);
            QCOMPARE(file.mid(int(f.pictures[2] + f.pictures[3]) - 2, 2), QByteArray("\xFF\xD9", 2));
        } else {
            QCOMPARE(f.pictures[2], 0u);
            QCOMPARE(f.pictures[3], 0u);
        }
    }

    void heicCases_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("major"); // replaces the major brand when set
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("detail");
        QTest::newRow("metadata first, EXIF item in the media data") << "metafirst.heic" << QByteArray() << true
                                                                      << "Apple iPhone 12-1";
        QTest::newRow("media data first, EXIF item by iloc") << "datafirst.heic" << QByteArray() << true
                                                              << "Apple iPhone 12-1";
        QTest::newRow("major brand mif1") << "sample.heic" << QByteArray("mif1") << false << "";
    }

    void heicCases()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, major);
        QFETCH(bool, accepted);
        QFETCH(QString, detail);
        QByteArray file = File(name);
        if (!major.isEmpty())
            file.replace(8, 4, major);
        const SizedFile f = SizeOf(file);
        QCOMPARE(f.accepted, accepted);
        if (!accepted)
            return;
        QCOMPARE(f.size, quint64(file.size()));
        QCOMPARE(f.detail, detail);
        // A HEIC's recording time is stored three hours on.
        QCOMPARE(f.contentTime, kShiftedCaseDate);
    }

    // --- Texts --------------------------------------------------------------------------------

    void durationText_data()
    {
        QTest::addColumn<quint32>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0u << "";
        QTest::newRow("seconds") << 45u << "00:00:45";
        QTest::newRow("hours") << 3725u << "01:02:05";
        QTest::newRow("ten hours") << 36005u << "10:00:05";
        QTest::newRow("hundreds of hours") << 360000u << "100:00:00";
    }

    void durationText()
    {
        QFETCH(quint32, seconds);
        QFETCH(QString, text);
        QCOMPARE(FormatDuration(seconds), text);
    }
};

QTEST_GUILESS_MAIN(TestMovieFinders)
#include "tst_movie_finders.moc"
