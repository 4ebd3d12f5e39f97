// The ISO BMFF road: the movie-box walk and the bounded searches over
// files built by the test (an unknown box stops the walk, a real movie box
// copied to a chosen place), and, through the repair job with its routes
// replaced by recorders, the road selection by codec kinds, the rebuild
// call, the one status and the stop points.
#include "MovieBuilder.h"
#include "RepairRecorder.h"
#include "video_repair/engine/MovieBoxSearch.h"
#include "video_repair/engine/VideoRepairState.h"
#include "video_repair/engine/WindowReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using movie::Track;

namespace {

constexpr qint64 kMiB = qint64(1) << 20;

// `size` zero bytes; an "ftyp" box and, unless `walkable`, an unknown box
// after it that stops the walk; the movie box of one video track with its
// type at `moovType` (none when negative), or "IMKH" in front.
QByteArray SearchFile(qint64 size, qint64 moovType, bool walkable, bool imkh, bool withHeader = true)
{
    QByteArray data(int(size), '\0');
    QByteArray head = movie::Box("ftyp", QByteArray("isom") + movie::U32(0));
    if (!walkable)
        head += movie::Box("junk", QByteArray(8, 'j'));
    if (imkh)
        head = QByteArray("IMKH") + head;
    data.replace(0, head.size(), head);
    if (moovType >= 0) {
        QByteArray moov = movie::MovieBox({Track()});
        if (!withHeader)
            moov.replace(12, 4, "nohd");
        data.replace(int(moovType - 4), moov.size(), moov);
    }
    return data;
}

struct SearchRun
{
    MovieBoxFind find;
    QList<quint64> parsedAt;
    QList<quint32> ranges;
    int values = 0;
};

SearchRun RunSearch(const QByteArray &data, bool reference, bool sourceGoesAway = false, const std::atomic<bool> *stop = nullptr)
{
    SearchRun run;
    WindowReader reader(data.constData(), quint64(data.size()));
    MovieBoxSearch::Hooks hooks;
    hooks.parse = [&](quint64 header, const MovieBoxFind &, quint64 *readOffset) {
        run.parsedAt << header;
        *readOffset = header + 24;
        return !sourceGoesAway;
    };
    hooks.setRange = [&](quint32 range) { run.ranges << range; };
    hooks.setValue = [&](quint32) { ++run.values; };
    MovieBoxSearch search(reader, stop, hooks);
    run.find = reference ? search.Reference() : search.Native();
    return run;
}

// A movie of the given sample entries (video first, sound after).
QByteArray Movie(const QByteArray &video, const QByteArray &sound)
{
    Track v;
    v.entry = video;
    QList<Track> tracks{v};
    if (!sound.isEmpty()) {
        Track s;
        s.video = false;
        s.entry = sound;
        tracks << s;
    }
    return movie::File(tracks);
}

} // namespace

class TestIsoRoad : public QObject
{
    Q_OBJECT
private slots:
    void init() { gVideoRepair.Reset(); }

    void searchWindows_data();
    void searchWindows();
    void walkSteps_data();
    void walkSteps();
    void stopEndsTheSearch();

    void roadSelection_data();
    void roadSelection();
    void stopPoints_data();
    void stopPoints();
};

void TestIsoRoad::searchWindows_data()
{
    QTest::addColumn<bool>("reference");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("moovType"); // negative: counted back from the end
    QTest::addColumn<bool>("found");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<QList<quint32>>("ranges");

    const QList<quint32> big{50000}, small{5000};
    // The damaged video: 4 MiB before the end, then the first MiB above 3 MiB.
    QTest::newRow("3.5 MiB searched from 0, range 50000") << false << 7 * kMiB / 2 << qint64(1000) << true << true << big;
    QTest::newRow("2 MiB, range 5000") << false << 2 * kMiB << kMiB << true << true << small;
    QTest::newRow("6 MiB, box in the last 4 MiB") << false << 6 * kMiB << 5 * kMiB << true << true << big;
    QTest::newRow("6 MiB, box at 1.5 MiB: in no window") << false << 6 * kMiB << 3 * kMiB / 2 << false << false << big;
    QTest::newRow("6 MiB, box in the first MiB") << false << 6 * kMiB << kMiB / 2 << true << true << big;
    // Its "mvhd" lies past the start window: found without a parse.
    QTest::newRow("6 MiB, box type at exactly 1 MiB") << false << 6 * kMiB << kMiB << true << false << big;
    QTest::newRow("16 MiB, box 5 MiB before the end") << false << 16 * kMiB << -5 * kMiB << false << false << big;
    // The reference: its last 10 MiB and its first MiB.
    QTest::newRow("reference of 10 MiB, box 8 MiB before the end") << true << 10 * kMiB << -8 * kMiB << true << true << (QList<quint32>{50000, 50000});
    QTest::newRow("reference of 9.5 MiB, box 8 MiB before the end") << true << 19 * kMiB / 2 << -8 * kMiB << false << false << (QList<quint32>{50000, 50000});
    QTest::newRow("reference of 12 MiB, box 8 MiB before the end") << true << 12 * kMiB << -8 * kMiB << true << true << (QList<quint32>{50000, 50000});
    QTest::newRow("reference of 9.5 MiB, box in the first MiB") << true << 19 * kMiB / 2 << kMiB / 4 << true << true << (QList<quint32>{50000, 50000});
    QTest::newRow("reference of 2.5 MiB, range 5000") << true << 5 * kMiB / 2 << kMiB << true << true << small;
    QTest::newRow("reference of 4 MiB, box in the last 3 MiB") << true << 4 * kMiB << -2 * kMiB << true << true << big;
}

void TestIsoRoad::searchWindows()
{
    QFETCH(bool, reference);
    QFETCH(qint64, size);
    QFETCH(qint64, moovType);
    QFETCH(bool, found);
    QFETCH(bool, parsed);
    QFETCH(QList<quint32>, ranges);
    const qint64 at = moovType < 0 ? size + moovType : moovType;
    const QByteArray data = SearchFile(size, at, false, false);
    const SearchRun run = RunSearch(data, reference);
    QCOMPARE(run.find.found, found);
    QCOMPARE(run.find.parsed, parsed);
    QCOMPARE(run.ranges, ranges);
    if (found)
        QCOMPARE(run.find.movieBoxOffset, quint64(at));
    // The parse starts on the "mvhd" type, the box's first child.
    QCOMPARE(run.parsedAt, parsed ? QList<quint64>{quint64(at + 8)} : QList<quint64>());
    // One progress value per 1000 positions at most while the bar fills.
    QVERIFY2(run.values <= 52 * ranges.size(), qPrintable(QString::number(run.values)));
}

void TestIsoRoad::walkSteps_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("reference");
    QTest::addColumn<QString>("expected"); // found imkh parsed parse-count

    const QByteArray moov = movie::MovieBox({Track()});
    const QByteArray ftyp = movie::Box("ftyp", QByteArray("qt  ") + movie::U32(0));
    const QByteArray mdat = movie::Box("mdat", QByteArray(100, 'm'));
    QByteArray mdat64 = movie::U32(1) + QByteArray("mdat") + QByteArray(8, '\0') + QByteArray(100, 'm');
    WriteBigEndian64(mdat64.data() + 8, quint64(mdat64.size()));
    QTest::newRow("ftyp free mdat moov") << ftyp + movie::Box("free", {}) + mdat + moov << false << "1 0 1 1";
    QTest::newRow("64-bit mdat") << ftyp + mdat64 + moov << false << "1 0 1 1";
    QTest::newRow("faststart: moov then mdat") << ftyp + moov + mdat << false << "1 0 1 1";
    QTest::newRow("two movie boxes, each parsed") << ftyp + moov + mdat + moov << false << "1 0 1 2";
    QTest::newRow("reference: walk ends once the reference is closed") << ftyp + moov + mdat + moov << true << "1 0 1 1";
    QByteArray wrap = mdat64;
    WriteBigEndian64(wrap.data() + 8, ~quint64(0) - 2);
    QTest::newRow("64-bit mdat size that would wrap") << ftyp + wrap + moov << false << "1 0 1 1";
    QByteArray zeroMoov = moov;
    WriteBigEndian32(zeroMoov.data(), 0);
    QTest::newRow("moov of size 0: found, not parsed") << ftyp + zeroMoov << false << "1 0 0 0";
    QTest::newRow("IMKH in front") << QByteArray("IMKH") + ftyp + moov << false << "1 1 0 0";
    QTest::newRow("IMKH is no mark for a reference") << QByteArray("IMKH") + ftyp + mdat << true << "0 0 0 0";
    QTest::newRow("nothing but zeros") << QByteArray(5000, '\0') << false << "0 0 0 0";
}

void TestIsoRoad::walkSteps()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, reference);
    QFETCH(QString, expected);
    const SearchRun run = RunSearch(data, reference, reference);
    QCOMPARE(QStringLiteral("%1 %2 %3 %4").arg(run.find.found).arg(run.find.imkh).arg(run.find.parsed).arg(run.parsedAt.size()),
             expected);
}

void TestIsoRoad::stopEndsTheSearch()
{
    const std::atomic<bool> stop{true};
    const QByteArray data = SearchFile(6 * kMiB, 5 * kMiB, false, false);
    for (bool reference : {false, true}) {
        const SearchRun run = RunSearch(data, reference, false, &stop);
        QVERIFY(run.find.stopped);
        QVERIFY(!run.find.found);
        QVERIFY(run.parsedAt.isEmpty());
    }
}

// --- The road through the job ---------------------------------------------------

namespace {

// Fills every route row with a recorder of its name, what it was handed
// and whether the video was open; `failIn` raises RouteFailed there,
// `stopIn` the stop flag. The rebuild writes the repaired file.
void InstallRoutes(ThreadVideoRepair &t, QStringList &calls, const QString &failIn, const QString &stopIn, const QString &leaveEmpty)
{
    IsoRoutes &r = t.m_Roads.Iso;
    auto recorder = [&calls, failIn, stopIn](const QString &name) {
        return [&calls, failIn, stopIn, name](ThreadVideoRepair &v, const QString &video, const QString &reference) {
            calls << QStringLiteral("%1 %2 ref=%3 open=%4 log=%5")
                         .arg(name, QFileInfo(video).fileName(), QFileInfo(reference).fileName())
                         .arg(v.m_InputFile.IsOpen())
                         .arg(v.m_LogFile.IsOpen());
            if (name == failIn) {
                gVideoRepair.RouteFailed = true;
                v.m_RouteDetail = QStringLiteral("route failed");
            }
            if (name == stopIn)
                gVideoRepair.RepairStopRequested = true;
        };
    };
    const QList<QPair<QString, IsoRoute *>> rows = {
        {"Index3gpSamples", &r.Index3gpSamples},       {"IndexJpegFrames", &r.IndexJpegFrames},
        {"IndexProResSamples", &r.IndexProResSamples}, {"ExtractHevcStream", &r.ExtractHevcStream},
        {"RepairLpcmVideo", &r.RepairLpcmVideo},       {"RepairHevcMovie", &r.RepairHevcMovie},
        {"IndexPcmMovie", &r.IndexPcmMovie},           {"RepairSowtVideo", &r.RepairSowtVideo},
        {"ExtractAvcAacStreams", &r.ExtractAvcAacStreams}};
    for (const auto &row : rows)
        *row.second = row.first == leaveEmpty ? IsoRoute() : IsoRoute(recorder(row.first));
    r.RebuildFromIndex = [&calls](ThreadVideoRepair &v, const QString &index) {
        calls << QStringLiteral("Rebuild %1 open=%2 log=%3").arg(QFileInfo(index).fileName()).arg(v.m_InputFile.IsOpen()).arg(v.m_LogFile.IsOpen());
        QFile out(v.m_RepairedFolder + QLatin1Char('/') + v.m_InputFileName);
        if (out.open(QIODevice::WriteOnly))
            out.write("rebuilt");
    };
    t.m_Roads.CheckOutput = [](ThreadVideoRepair &, const QString &path, QString *why) {
        *why = QStringLiteral("check of %1").arg(QFileInfo(path).fileName());
        return !path.contains(QLatin1String("unplayable"));
    };
}

struct RoadRun
{
    QStringList calls;
    QStringList statuses;
    QStringList reports;
    QString end;
};

RoadRun RunRoad(const QByteArray &video, const QString &name, const QString &failIn, const QString &stopIn,
                const QString &leaveEmpty, const QByteArray &reference = QByteArray())
{
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(video);
    f.close();
    if (!reference.isEmpty()) {
        QFile r(dir.filePath(QStringLiteral("sample.mov")));
        r.open(QIODevice::WriteOnly);
        r.write(reference);
        gVideoRepair.ReferenceVideoPath.Set(r.fileName());
        gVideoRepair.ReferenceRepairMode = true;
    }
    RoadRun run;
    ThreadVideoRepair t;
    RepairRecorder rec(t);
    InstallRoutes(t, run.calls, failIn, stopIn, leaveEmpty);
    t.RepairFiles({path});
    t.wait(60000);
    for (int i = 0; i < 500 && !rec.ended; ++i)
        QTest::qWait(10);
    run.statuses = rec.Only(QStringLiteral("WriteStatus"));
    run.reports = rec.Only(QStringLiteral("VideoReport"));
    for (QString &r : run.reports)
        r.replace(dir.path(), QStringLiteral("DIR"));
    run.end = rec.log.last();
    return run;
}

} // namespace

void TestIsoRoad::roadSelection_data()
{
    QTest::addColumn<QByteArray>("video");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("failIn");
    QTest::addColumn<QString>("leaveEmpty");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("report");

    auto byPath = [](const QString &route, const QString &video) {
        return QStringList{route + QStringLiteral(" ") + video + QStringLiteral(" ref= open=0 log=1"),
                           QStringLiteral("Rebuild logFile.txt open=1 log=0")};
    };
    auto byIndex = [](const QString &route, const QString &video) {
        return QStringList{route + QStringLiteral(" ") + video + QStringLiteral(" ref= open=1 log=1"),
                           QStringLiteral("Rebuild logFile.txt open=1 log=0")};
    };
    const QString ok = QStringLiteral("VideoReport %1 1 DIR/Repaired/%1 ISO BMFF: %2");
    QTest::newRow("mp4v in a 3gp") << Movie("mp4v", "mp4a") << "a.3gp" << "" << "" << byIndex("Index3gpSamples", "a.3gp")
                                   << "WriteStatus 1 0 a.3gp 0" << ok.arg("a.3gp", "mp4v + mp4a → 3GP road");
    QTest::newRow("mp4v in an mp4 is H.264") << Movie("mp4v", "mp4a") << "a.mp4" << "" << "" << byPath("ExtractAvcAacStreams", "a.mp4")
                                             << "WriteStatus 1 0 a.mp4 1" << ok.arg("a.mp4", "mp4v + mp4a → H.264 road");
    QTest::newRow("jpeg") << Movie("jpeg", "mp4a") << "a.mov" << "" << "" << byIndex("IndexJpegFrames", "a.mov")
                          << "WriteStatus 1 0 a.mov 0" << ok.arg("a.mov", "jpeg + mp4a → JPEG road");
    QTest::newRow("ProRes alone") << Movie("apch", "") << "a.mov" << "" << "" << byIndex("IndexProResSamples", "a.mov")
                                  << "WriteStatus 1 0 a.mov 0" << ok.arg("a.mov", "apch → ProRes road");
    QTest::newRow("ProRes with twos") << Movie("apco", "twos") << "a.mov" << "" << "" << byIndex("IndexProResSamples", "a.mov")
                                      << "WriteStatus 1 0 a.mov 0" << ok.arg("a.mov", "apco + twos → ProRes road");
    QTest::newRow("HEVC with lpcm") << Movie("hvc1", "lpcm") << "a.mov" << "" << "" << byPath("ExtractHevcStream", "a.mov")
                                    << "WriteStatus 1 0 a.mov 0" << ok.arg("a.mov", "hvc1 + lpcm → HEVC lpcm road");
    QTest::newRow("H.264 with lpcm") << Movie("avc1", "lpcm") << "a.mov" << "" << "" << byPath("RepairLpcmVideo", "a.mov")
                                     << "WriteStatus 1 0 a.mov 0" << ok.arg("a.mov", "avc1 + lpcm → lpcm road");
    QTest::newRow("HEVC") << Movie("hev1", "mp4a") << "a.mp4" << "" << "" << byPath("RepairHevcMovie", "a.mp4")
                          << "WriteStatus 1 0 a.mp4 0" << ok.arg("a.mp4", "hev1 + mp4a → HEVC road");
    QTest::newRow("twos") << Movie("avc1", "twos") << "a.mov" << "" << "" << byPath("IndexPcmMovie", "a.mov")
                          << "WriteStatus 1 0 a.mov 0" << ok.arg("a.mov", "avc1 + twos → twos road");
    QTest::newRow("sowt") << Movie("avc1", "sowt") << "a.mov" << "" << "" << byPath("RepairSowtVideo", "a.mov")
                          << "WriteStatus 1 0 a.mov 0" << ok.arg("a.mov", "avc1 + sowt → sowt road");
    // Two flags that match no route: nothing runs, not repaired.
    QTest::newRow("jpeg with sowt") << Movie("jpeg", "sowt") << "a.mov" << "" << "" << QStringList() << "WriteStatus 0 0 a.mov 0"
                                    << "VideoReport a.mov 0 - ISO BMFF: jpeg + sowt: no road for this combination of codecs";
    QTest::newRow("HEVC with twos") << Movie("hvc1", "twos") << "a.mov" << "" << "" << QStringList() << "WriteStatus 0 0 a.mov 0"
                                    << "VideoReport a.mov 0 - ISO BMFF: hvc1 + twos: no road for this combination of codecs";
    // A route that failed: the rebuild still runs, the one status says so.
    QTest::newRow("route failed") << Movie("avc1", "sowt") << "a.mov" << "RepairSowtVideo" << "" << byPath("RepairSowtVideo", "a.mov")
                                  << "WriteStatus 0 0 a.mov 0" << "VideoReport a.mov 0 - ISO BMFF: avc1 + sowt → sowt road: route failed";
    // The rebuilt file fails its check: not repaired, the check's words
    // are the reason.
    QTest::newRow("rebuilt file does not play") << Movie("avc1", "sowt") << "unplayable.mov" << "" << ""
                                                << byPath("RepairSowtVideo", "unplayable.mov") << "WriteStatus 0 0 unplayable.mov 0"
                                                << "VideoReport unplayable.mov 0 - ISO BMFF: avc1 + sowt → sowt road: check of unplayable.mov";
    // A route not built yet: no rebuild.
    QTest::newRow("route not built") << Movie("avc1", "sowt") << "a.mov" << "" << "RepairSowtVideo" << QStringList()
                                     << "WriteStatus 0 0 a.mov 0" << "VideoReport a.mov 0 - ISO BMFF: avc1 + sowt → sowt road: not available yet";
    QTest::newRow("no movie box") << QByteArray(70000, 'x') << "a.mp4" << "" << "" << QStringList() << "WriteStatus 0 0 a.mp4 0"
                                  << "VideoReport a.mp4 0 - ISO BMFF: movie box not found";
}

void TestIsoRoad::roadSelection()
{
    QFETCH(QByteArray, video);
    QFETCH(QString, name);
    QFETCH(QString, failIn);
    QFETCH(QString, leaveEmpty);
    QFETCH(QStringList, calls);
    QFETCH(QString, status);
    QFETCH(QString, report);
    const RoadRun run = RunRoad(video, name, failIn, QString(), leaveEmpty);
    QCOMPARE(run.calls, calls);
    QCOMPARE(run.statuses, QStringList{status});
    QCOMPARE(run.reports, QStringList{report});
    QCOMPARE(run.end, QStringLiteral("RepairFinish"));
    QVERIFY(!gVideoRepair.RouteFailed);
}

void TestIsoRoad::stopPoints_data()
{
    QTest::addColumn<QByteArray>("video");
    QTest::addColumn<QString>("stopIn");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("report");

    // After routes 1 to 7 the job ends at once; after route 8 the video is
    // done without rebuild or status. Either way: no status.
    QTest::newRow("stop in the sowt route") << Movie("avc1", "sowt") << "RepairSowtVideo"
                                            << QStringList{"RepairSowtVideo a.mov ref= open=0 log=1"}
                                            << "VideoReport a.mov 0 - ISO BMFF: avc1 + sowt → sowt road: stopped";
    QTest::newRow("stop in the H.264 route") << Movie("avc1", "mp4a") << "ExtractAvcAacStreams"
                                             << QStringList{"ExtractAvcAacStreams a.mov ref= open=0 log=1"}
                                             << "VideoReport a.mov 0 - ISO BMFF: avc1 + mp4a → H.264 road: stopped";
}

void TestIsoRoad::stopPoints()
{
    QFETCH(QByteArray, video);
    QFETCH(QString, stopIn);
    QFETCH(QStringList, calls);
    QFETCH(QString, report);
    const RoadRun run = RunRoad(video, QStringLiteral("a.mov"), QString(), stopIn, QString());
    QCOMPARE(run.calls, calls);
    QVERIFY(run.statuses.isEmpty());
    QCOMPARE(run.reports, QStringList{report});
    QCOMPARE(run.end, QStringLiteral("ProcessAborted"));
}

QTEST_GUILESS_MAIN(TestIsoRoad)
#include "tst_iso_road.moc"
