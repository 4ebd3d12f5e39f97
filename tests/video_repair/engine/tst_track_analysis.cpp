// The own and the reference track analysis: on ffmpeg's movies against
// ffprobe and the test-side box walker (tests/fixtures/mp4_boxes.py), on
// movies built byte by byte for the cases the scans single out, and on
// damaged bytes behind a valid movie header.
#include "MovieBuilder.h"
#include "MovieOracle.h"
#include "video_repair/engine/IndexLog.h"
#include "video_repair/engine/ThreadVideoRepair.h"
#include "video_repair/engine/TrackAnalysis.h"
#include "video_repair/engine/VideoRepairState.h"
#include "video_repair/engine/WindowReader.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using movie::Track;
// Lets Qt Test carry a list of tracks in a data column and hand it back through QFETCH; it has to
// stand at global scope, before the first such use.
Q_DECLARE_METATYPE(QList<Track>)

namespace {

// The set codec-kind flags, in a fixed order; "-" for none.
QString Flags(const TrackAnalysis &a)
{
    QStringList f;
    // The order of this list is the order in the joined text. Expected values must follow it:
    // "prores,sowt" matches, "sowt,prores" does not.
    const std::pair<const char *, bool> all[] = {
        {"jpeg", a.m_JpegVideo},   {"mpeg4In3gp", a.m_Mpeg4In3gp}, {"prores", a.m_ProResVideo},
        {"hevc", a.m_HevcVideo},   {"twos", a.m_TwosAudio},        {"sowt", a.m_SowtAudio},
        {"lpcm", a.m_LpcmAudio},   {"lpcmWithHevc", a.m_LpcmWithHevc}};
    for (const auto &p : all)
        if (p.second)
            f << QLatin1String(p.first);
    // The dash keeps "no flag" a visible value, which a row can state as "flags=-".
    return f.isEmpty() ? QStringLiteral("-") : f.join(QLatin1Char(','));
}

// What a row of the built-movie table can state about a scan.
QMap<QString, QString> Facts(const TrackAnalysis &a, bool scanned, quint64 end)
{
    // Everything becomes text so that a row can name just the facts it cares about. For "vdesc"
    // and "sdesc" the first number is the size found in the movie and the second the number of
    // bytes copied: "670/0" means found but too large to keep. "ctts" is the entry count, whether
    // offsets are used, and the pattern offset.
    return {
        {"flags", Flags(a)},
        {"scanned", QString::number(scanned)},
        {"end", QString::number(end)},
        {"vscale", QString::number(a.VideoTimeScale)},
        {"size", QStringLiteral("%1x%2").arg(a.FrameWidth).arg(a.FrameHeight)},
        {"vdelta", QString::number(a.VideoSampleDelta)},
        {"sscale", QString::number(a.TimeScaleSound)},
        {"sdelta", QString::number(a.SoundSampleDelta)},
        {"vdesc", QStringLiteral("%1/%2").arg(a.m_VideoSampleDescSize).arg(a.m_VideoSampleDesc.size())},
        {"sdesc", QStringLiteral("%1/%2").arg(a.m_SoundSampleDescSize).arg(a.m_SoundSampleDesc.size())},
        {"ctts", QStringLiteral("%1/%2/%3").arg(a.m_CompositionEntryCount).arg(a.m_HasCompositionOffsets).arg(a.m_CompositionPatternOffset)},
        {"sound", QString::number(a.ReferenceHasSound)},
    };
}

} // namespace

// Runs the scans in two ways: through ThreadVideoRepair on real movies, and as free functions on
// bytes in memory. The first way depends on the global gVideoRepair, the second receives what it
// needs as arguments. The maps keep the oracles' answers between rows, as each movie is used by an
// own and a reference row.
class TestTrackAnalysis : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Qt Test calls this before each row as well as before each slot, so no row sees global state
    // left over from another.
    void init() { gVideoRepair.Reset(); }

    void ffmpegMovies_data();
    void ffmpegMovies();
    void builtMovies_data();
    void builtMovies();
    void damagedBytes_data();
    void damagedBytes();
    void stopEndsTheOwnScan();

private:
    QJsonObject Stream(const QString &file, const QString &kind);
    // Holds the generated movies for the whole run and removes them together with the test object.
    QTemporaryDir m_dir;
    QString m_cases;
    QMap<QString, QJsonArray> m_tracks;   // mp4_boxes.py tracks, per file
    QMap<QString, oracle::TopBox> m_movieBoxes; // the "moov" of each file
    QMap<QString, QJsonObject> m_streams; // ffprobe, per file and stream kind
};

// A skip here skips the whole class, including the rows on built movies and damaged bytes, which
// do not use ffmpeg themselves.
void TestTrackAnalysis::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        QSKIP("ffmpeg is not installed");
    m_cases = m_dir.filePath(QStringLiteral("cases"));
    QString error;
    // Only the movies named here are requested from the script. A new row in ffmpegMovies_data
    // needs its file in this list too.
    const QStringList movies = {"sowt.mov",  "twos.mov",  "lpcm.mov",    "hevc_lpcm.mov", "prores.mov",     "mjpeg_aac.mov",
                                "mjpeg_sowt.mov", "mpeg4.3gp", "h263.3gp", "avc_aac.mp4",   "avc_aac_bf0.mp4"};
    QVERIFY2(RunFixtureScript(QStringLiteral("make_video_cases.sh"), QStringList{m_cases} + movies, 120000, &error),
             qPrintable(error));
}

// Asks ffprobe once per file and stream kind and keeps the answer. The key joins both with a bar,
// as the video and the sound stream of one file are separate entries.
QJsonObject TestTrackAnalysis::Stream(const QString &file, const QString &kind)
{
    const QString key = file + QLatin1Char('|') + kind;
    // Tests for the key, not for content, so an empty answer is remembered too and not asked for
    // again.
    if (!m_streams.contains(key))
        m_streams[key] = oracle::Stream(file, kind, QStringLiteral("codec_tag_string,width,height,time_base,sample_rate"));
    return m_streams.value(key);
}

void TestTrackAnalysis::ffmpegMovies_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("reference");
    QTest::addColumn<QString>("flags");

    const QList<std::tuple<const char *, const char *, const char *>> rows = {
        // file, flags of the own scan, flags of the reference scan
        {"sowt.mov", "sowt", "sowt"},
        {"twos.mov", "twos", "twos"},
        {"lpcm.mov", "lpcm", "lpcm"},
        {"hevc_lpcm.mov", "lpcm,lpcmWithHevc", "lpcm,lpcmWithHevc"},
        {"prores.mov", "prores,sowt", "prores,sowt"},
        {"mjpeg_aac.mov", "jpeg", "jpeg"},
        {"mjpeg_sowt.mov", "jpeg,sowt", "jpeg,sowt"},
        {"mpeg4.3gp", "mpeg4In3gp", "mpeg4In3gp"},
        // ffmpeg's "s263" entry is 127 bytes long: no flag.
        {"h263.3gp", "-", "-"},
        {"avc_aac.mp4", "-", "-"},
        {"avc_aac_bf0.mp4", "-", "-"},
    };
    // Each movie becomes two tests: the second tuple field holds the flags for the own scan, the
    // third those for the reference scan. The scans share their expectations in this table but may
    // be given different ones.
    for (const auto &r : rows) {
        QTest::addRow("own %s", std::get<0>(r)) << QString::fromLatin1(std::get<0>(r)) << false << QString::fromLatin1(std::get<1>(r));
        QTest::addRow("reference %s", std::get<0>(r)) << QString::fromLatin1(std::get<0>(r)) << true << QString::fromLatin1(std::get<2>(r));
    }
}

// Prepares the thread object by hand, with log, source device, movie box size and read position,
// and calls its analysis directly without starting the thread. The result is then compared with
// ffprobe for the stream properties and with the box walker for the tables and description bytes.
void TestTrackAnalysis::ffmpegMovies()
{
    QFETCH(QString, file);
    QFETCH(bool, reference);
    QFETCH(QString, flags);
    const QString path = m_cases + QLatin1Char('/') + file;

    // The oracle: the walker's tracks and the movie box's place.
    if (!m_tracks.contains(file)) {
        // Both maps are filled together, so finding the file in the first one means that the
        // second has it as well.
        m_tracks[file] = oracle::Tracks(path);
        m_movieBoxes[file] = oracle::Top(path, QStringLiteral("moov"));
    }
    const QJsonObject video = oracle::Track(m_tracks[file], QStringLiteral("vide"));
    const QJsonObject sound = oracle::Track(m_tracks[file], QStringLiteral("soun"));
    QVERIFY(!video.isEmpty() && !sound.isEmpty());
    const oracle::TopBox moov = m_movieBoxes.value(file);
    QVERIFY(moov.size > 0);

    ThreadVideoRepair t;
    gVideoRepair.Reset();
    // Set after Reset so that the reset cannot undo it. The scans raise the mpeg4In3gp flag only
    // for 3gp input; the same entry in an mp4 stays without it, as the built rows show.
    gVideoRepair.ThreeGppInput = file.endsWith(QLatin1String(".3gp"));
    QTemporaryDir work;
    int error = 0;
    t.m_LogFile = platform::TargetFolder::OpenPath(work.path()).OpenForOverwrite(QStringLiteral("logFile.txt"), &error);
    QVERIFY(t.m_LogFile.IsOpen());
    // A reference to the thread's own member: opening it below opens the device that the chosen
    // analysis works on, and the other one stays closed.
    platform::RawDevice &source = reference ? t.m_ReferenceFile : t.m_InputFile;
    source = platform::RawDevice::Open(path);
    QVERIFY(source.IsOpen());
    t.m_MovieBoxSize = quint32(moov.size);
    // The offset is that of the movie box's size field. Its size and type take 8 bytes and the
    // size of "mvhd" 4 more, so for a box at 1000 the scan starts at 1012, on the letters "mvhd".
    // The check below guards this precondition.
    t.m_ReadOffset = moov.offset + 12; // "mvhd" is the movie box's first child
    WindowReader reader(source);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(reader.Peek(t.m_ReadOffset, 4)), 4), QByteArray("mvhd"));
    if (reference)
        QVERIFY(t.AnalyseReferenceTracks(reader));
    else
        t.AnalyseOwnTracks(reader);
    const TrackAnalysis &a = t.m_Analysis;

    QCOMPARE(Flags(a), flags);
    QVERIFY(gVideoRepair.RepairSucceeded);
    QCOMPARE(t.m_ReferenceFile.IsOpen(), false); // the reference scan closes it

    const QJsonObject v = Stream(path, QStringLiteral("v"));
    const QJsonObject s = Stream(path, QStringLiteral("a"));
    // ffprobe gives the time base as a fraction, so a scale of 15360 has to appear as "1/15360".
    QCOMPARE(QStringLiteral("1/%1").arg(a.VideoTimeScale), v.value(QStringLiteral("time_base")).toString());
    QCOMPARE(int(a.FrameWidth), v.value(QStringLiteral("width")).toInt());
    QCOMPARE(int(a.FrameHeight), v.value(QStringLiteral("height")).toInt());
    QCOMPARE(QString::fromLatin1(a.VideoEntryType), v.value(QStringLiteral("codec_tag_string")).toString());
    QCOMPARE(QString::fromLatin1(a.SoundEntryType), s.value(QStringLiteral("codec_tag_string")).toString());
    QCOMPARE(QStringLiteral("1/%1").arg(a.TimeScaleSound), s.value(QStringLiteral("time_base")).toString());
    // The walker lists "stts" entries as pairs of count and delta; index 1 of the first pair is
    // the delta that the scan keeps.
    QCOMPARE(double(a.VideoSampleDelta), video[QStringLiteral("stts")].toArray()[0].toArray()[1].toDouble());
    QCOMPARE(double(a.SoundSampleDelta), sound[QStringLiteral("stts")].toArray()[0].toArray()[1].toDouble());
    // A version-2 "lpcm" entry holds no integer rate there.
    if (sound[QStringLiteral("entry")] != QLatin1String("lpcm"))
        QCOMPARE(QString::number(a.m_SoundSampleRate), s.value(QStringLiteral("sample_rate")).toString());
    QVERIFY(a.ReferenceHasSound);

    // The description copies are the "stsd" boxes, byte for byte.
    const QByteArray videoDesc = QByteArray::fromHex(video[QStringLiteral("stsd")].toString().toLatin1());
    const QByteArray soundDesc = QByteArray::fromHex(sound[QStringLiteral("stsd")].toString().toLatin1());
    // The size is recorded even if the description is too large to be copied, so it is compared
    // for each movie, before the copies.
    QCOMPARE(int(a.m_VideoSampleDescSize), videoDesc.size());
    QCOMPARE(int(a.m_SoundSampleDescSize), soundDesc.size());
    const bool videoCopied = reference || videoDesc.size() < 1000; // x265's description is 2545 bytes
    QCOMPARE(a.m_VideoSampleDesc, videoCopied ? videoDesc : QByteArray());
    QCOMPARE(a.m_SoundSampleDesc, soundDesc);

    // Composition offsets: the own scan reads the "ctts" box; the reference
    // scan leaves the video section at "stts", which comes first.
    const QJsonArray ctts = video[QStringLiteral("ctts")].toArray();
    if (reference || ctts.isEmpty()) {
        QCOMPARE(a.m_CompositionEntryCount, 0u);
        QVERIFY(!a.m_HasCompositionOffsets);
    } else {
        // This branch reads two entries from the walker's list, so a movie with offsets needs at
        // least two. With a single entry the scan would not report composition offsets at all.
        QCOMPARE(qint64(a.m_CompositionEntryCount), qint64(ctts.size()));
        QVERIFY(a.m_HasCompositionOffsets);
        QCOMPARE(double(a.m_Composition1Count), ctts[0].toArray()[0].toDouble());
        QCOMPARE(double(a.m_Composition1Offset), ctts[0].toArray()[1].toDouble());
        QCOMPARE(double(a.m_Composition2Count), ctts[1].toArray()[0].toDouble());
        QCOMPARE(double(a.m_Composition2Offset), ctts[1].toArray()[1].toDouble());
    }

    // The reference scan's plain parameter lines.
    t.m_LogFile.Close();
    QFile log(work.filePath(QStringLiteral("logFile.txt")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    // Each line ends in CR LF, which leaves an empty part after the last one; it is skipped. The
    // whole list is compared, so an additional or reordered line fails too.
    const QStringList lines = QString::fromUtf8(log.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    if (reference)
        QCOMPARE(lines, (QStringList{QStringLiteral("FrameWidth = %1").arg(a.FrameWidth),
                                     QStringLiteral("FrameHeight = %1").arg(a.FrameHeight),
                                     QStringLiteral("TimeScaleSound = %1").arg(a.TimeScaleSound)}));
    else
        QVERIFY(lines.isEmpty());
}

// Most movies are added once for each scan, and where the two differ the expected text is chosen
// by "ref". The common tracks are copied before a change, so that a variation stays within its own
// rows.
void TestTrackAnalysis::builtMovies_data()
{
    QTest::addColumn<QList<Track>>("tracks");
    QTest::addColumn<bool>("reference");
    QTest::addColumn<bool>("threeGpp");
    QTest::addColumn<int>("moovSizeChange"); // added to the movie box size the scan is given
    // "key=value" facts (see Facts); "end=TYPE#N": the scan ended at the
    // N-th "TYPE" of the movie, "end=file": it ran to the end of the file,
    // "end=box": to the end of its bound past the movie header.
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("logLines"); // reference rows

    // An unchanged Track is a video track: the first full row expects time scale 15360, 320x240
    // and delta 512 from it.
    Track v;
    Track s;
    s.video = false;
    s.entry = "sowt";
    s.timeScale = 48000;
    s.delta = 1;
    s.sizes = {4, 4, 4, 4};
    // An empty list makes no statement: builtMovies compares the log only for a reference row that
    // lists lines.
    const QStringList noLines;

    for (bool ref : {false, true}) {
        const char *who = ref ? "reference" : "own";
        // The 1000 is a marker that builtMovies turns into a box size equal to the file size. A
        // scan must refuse that and leave its results untouched, which is why all the facts are
        // zero.
        QTest::addRow("%s: movie box not smaller than the file", who)
            << QList<Track>{v, s} << ref << false << 1000
            << "scanned=0 flags=- vscale=0 size=0x0 sscale=0 vdesc=0/0" << noLines;
        Track sound = s;
        // With the sound track last, the own scan ends at the second "stsz", that of the sound
        // track. The reference scan goes on to the end of its bound.
        QTest::addRow("%s: video then sound", who)
            << QList<Track>{v, sound} << ref << false << 0
            << (ref ? "scanned=1 flags=sowt vscale=15360 size=320x240 vdelta=512 sscale=48000 sdelta=1 vdesc=102/102 sdesc=52/52 sound=1 end=box"
                    : "scanned=1 flags=sowt vscale=15360 size=320x240 vdelta=512 sscale=48000 sdelta=1 vdesc=102/102 sdesc=52/52 sound=1 end=stsz#2")
            << (ref ? QStringList{"FrameWidth = 320", "FrameHeight = 240", "TimeScaleSound = 48000"} : noLines);
        // With the tracks swapped the ends differ: the reference scan stops at the second "stts",
        // which is the video track's, while the own scan finds no end and runs through the file.
        // The log lines follow the order of the tracks.
        QTest::addRow("%s: sound track first", who)
            << QList<Track>{sound, v} << ref << false << 0
            << (ref ? "flags=sowt vscale=15360 vdelta=512 sscale=48000 sdelta=1 end=stts#2"
                    : "flags=sowt vscale=15360 vdelta=512 sscale=48000 sdelta=1 end=file")
            << (ref ? QStringList{"TimeScaleSound = 48000", "FrameWidth = 320", "FrameHeight = 240"} : noLines);
        Track hevc = v;
        hevc.entry = "hvc1";
        Track lpcm = s;
        lpcm.entry = "lpcm";
        // LPCM sound after HEVC video sets lpcmWithHevc and leaves the plain hevc flag out; the
        // row below shows that "hvc1" alone does set it.
        QTest::addRow("%s: lpcm after hvc1", who) << QList<Track>{hevc, lpcm} << ref << false << 0
                                                  << "flags=lpcm,lpcmWithHevc" << QStringList();
        QTest::addRow("%s: hvc1 alone", who) << QList<Track>{hevc} << ref << false << 0 << "flags=hevc sound=0" << QStringList();
        Track s263 = v;
        s263.entry = "s263";
        // Changes the size stated in the sample entry. For "s263" the flag depends on two things
        // at once, a stated size of 101 and 3gp input, and the rows that follow take away one of
        // them at a time.
        s263.entrySizeField = 101;
        QTest::addRow("%s: s263 of 101 bytes in a 3gp", who) << QList<Track>{s263, s} << ref << true << 0
                                                             << (ref ? "flags=mpeg4In3gp,sowt" : "flags=mpeg4In3gp,sowt") << QStringList();
        QTest::addRow("%s: s263 of 101 bytes in an mp4", who) << QList<Track>{s263, s} << ref << false << 0 << "flags=sowt" << QStringList();
        Track s263Long = s263;
        s263Long.entrySizeField = 127;
        QTest::addRow("%s: s263 of 127 bytes in a 3gp", who) << QList<Track>{s263Long, s} << ref << true << 0 << "flags=sowt" << QStringList();
        Track mp4v = v;
        mp4v.entry = "mp4v";
        QTest::addRow("%s: mp4v in an mp4", who) << QList<Track>{mp4v} << ref << false << 0 << "flags=-" << QStringList();
        Track jpeg = v;
        jpeg.entry = "jpeg";
        QTest::addRow("%s: jpeg", who) << QList<Track>{jpeg} << ref << false << 0 << "flags=jpeg" << QStringList();
        Track apch = v;
        // The entry type under test is "ap4h", whatever the variable is called; it must raise the
        // prores flag beside the flag of its sound track.
        apch.entry = "ap4h";
        Track twos = s;
        twos.entry = "twos";
        QTest::addRow("%s: ap4h with twos", who) << QList<Track>{apch, twos} << ref << false << 0 << "flags=prores,twos" << QStringList();
        Track wide = v;
        wide.width = 1920;
        wide.height = 1080;
        QTest::addRow("%s: 1920x1080", who) << QList<Track>{wide, s} << ref << false << 0 << "size=1920x1080"
                                            << (ref ? QStringList{"FrameWidth = 1920", "FrameHeight = 1080", "TimeScaleSound = 48000"} : noLines);
        Track bigSound = s;
        // The plain sound description has 52 bytes, so the padding brings the box to exactly 670.
        // That is the first size not copied any more; 669 still is. The size itself is reported in
        // both cases.
        bigSound.descriptionPad = 670 - 52;
        QTest::addRow("%s: sound stsd of 670 bytes", who) << QList<Track>{v, bigSound} << ref << false << 0 << "sdesc=670/0" << QStringList();
        bigSound.descriptionPad = 669 - 52;
        QTest::addRow("%s: sound stsd of 669 bytes", who) << QList<Track>{v, bigSound} << ref << false << 0 << "sdesc=669/669" << QStringList();
        Track bigVideo = v;
        // The plain video description has 102 bytes. The own scan copies less than 1000 bytes, so
        // 1000 gives "1000/0" there, while the reference scan still keeps all of it.
        bigVideo.descriptionPad = 1000 - 102;
        QTest::addRow("%s: video stsd of 1000 bytes", who) << QList<Track>{bigVideo, s} << ref << false << 0
                                                           << (ref ? "vdesc=1000/1000" : "vdesc=1000/0") << QStringList();
        bigVideo.descriptionPad = 999 - 102;
        QTest::addRow("%s: video stsd of 999 bytes", who) << QList<Track>{bigVideo, s} << ref << false << 0 << "vdesc=999/999" << QStringList();
    }

    // A reference keeps descriptions up to 64 KiB.
    Track huge = v;
    // Here the limit itself is still allowed: 65536 bytes are kept, and the one byte added below
    // makes the copy empty. The own scan's limit and the sound limit exclude their own value.
    huge.descriptionPad = 65536 - 102;
    QTest::newRow("reference: video stsd of 64 KiB") << QList<Track>{huge} << true << false << 0 << "vdesc=65536/65536" << QStringList();
    huge.descriptionPad += 1;
    QTest::newRow("reference: video stsd above 64 KiB") << QList<Track>{huge} << true << false << 0 << "vdesc=65537/0" << QStringList();

    // Composition offsets: the own scan reads the box after "stts".
    Track one = v;
    // The count is reported, but a single entry makes no pattern, so the other two numbers remain
    // 0.
    one.ctts = {{3, 1024}};
    QTest::newRow("own: ctts with one entry") << QList<Track>{one, s} << false << false << 0 << "ctts=1/0/0" << QStringList();
    Track two = v;
    // The entries are pairs of count and offset. With a second count of 2 the pattern offset is
    // that of the second entry, 512.
    two.ctts = {{1, 1024}, {2, 512}};
    QTest::newRow("own: ctts, second count 2") << QList<Track>{two, s} << false << false << 0 << "ctts=2/1/512" << QStringList();
    Track three = v;
    // With a second count of 1 the pattern offset is taken from the third entry, again 512 and not
    // the 1024 of the second. The two rows together pin down which entry is chosen.
    three.ctts = {{1, 0}, {1, 1024}, {1, 512}};
    QTest::newRow("own: ctts, second count 1") << QList<Track>{three, s} << false << false << 0 << "ctts=3/1/512" << QStringList();
    QTest::newRow("reference: ctts after stts is not read") << QList<Track>{three, s} << true << false << 0 << "ctts=0/0/0" << QStringList();
    // The reference scan leaves the video track at "stts", so it sees the offsets only if their
    // box comes before that.
    three.cttsBeforeStts = true;
    QTest::newRow("reference: ctts before stts") << QList<Track>{three, s} << true << false << 0 << "ctts=3/1/512" << QStringList();
    // Without a sound track nothing ends the own scan: it runs through the
    // media data to the end of the file.
    Track alone = v;
    alone.delta = 1001;
    QTest::newRow("own: video only") << QList<Track>{alone} << false << false << 0 << "vdelta=1001 sound=0 end=file" << QStringList();
}

// Builds the movie in memory, runs one scan over it and compares just the facts that the row
// names. A fact missing from the expected text is not checked.
void TestTrackAnalysis::builtMovies()
{
    QFETCH(QList<Track>, tracks);
    QFETCH(bool, reference);
    QFETCH(bool, threeGpp);
    QFETCH(int, moovSizeChange);
    QFETCH(QString, expected);
    QFETCH(QStringList, logLines);

    const QByteArray data = movie::File(tracks);
    const qint64 moov = movie::Nth(data, "moov", 1);
    const quint64 mvhd = quint64(movie::Nth(data, "mvhd", 1));
    // Nth gives the position of the type's letters, and a box's size stands in the four bytes
    // before them.
    quint32 moovSize = ReadBigEndian32(data.constData() + moov - 4) + quint32(moovSizeChange);
    // Replaces the sum above: the refused case needs exactly the file's size, which the row cannot
    // know in advance.
    if (moovSizeChange == 1000)
        moovSize = quint32(data.size()); // the file size exactly

    WindowReader reader(data.constData(), quint64(data.size()));
    TrackAnalysis a;
    bool scanned = false;
    quint64 end = 0;
    QTemporaryDir work;
    platform::TargetFile logFile = platform::TargetFolder::OpenPath(work.path()).OpenForOverwrite(QStringLiteral("log"));
    QVERIFY(logFile.IsOpen());
    if (reference) {
        IndexLogWriter log(logFile, 1);
        // The reference scan takes the 3gp flag through a pointer, so it gets a local copy; the
        // own scan takes it by value.
        bool three = threeGpp;
        end = ScanReferenceTracks(reader, mvhd, moovSize, &three, &log, a, &scanned);
    } else {
        end = ScanOwnTracks(reader, mvhd, moovSize, threeGpp, nullptr, a, &scanned);
    }
    const QMap<QString, QString> facts = Facts(a, scanned, end);
    for (const QString &item : expected.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString key = item.section(QLatin1Char('='), 0, 0);
        QString value = item.section(QLatin1Char('='), 1);
        if (key == QLatin1String("end")) {
            // The scans step one position past where they end.
            if (value == QLatin1String("file")) {
                // The exact stopping place beyond the data is left open; reaching the end is what
                // counts.
                QVERIFY2(end >= quint64(data.size()), qPrintable(QString::number(end)));
                continue;
            }
            if (value == QLatin1String("box")) {
                // The scan's bound starts 24 bytes behind the "mvhd" letters and is as long as the
                // movie box size, plus the final step. With "mvhd" at 100 and a size of 900 the
                // end is 1025.
                QCOMPARE(end, mvhd + 24 + moovSize + 1);
                continue;
            }
            const QByteArray type = value.section(QLatin1Char('#'), 0, 0).toLatin1();
            // "stsz#2" becomes the position of the second "stsz" in the movie plus the one step
            // that the scan takes after it.
            value = QString::number(movie::Nth(data, type.constData(), value.section(QLatin1Char('#'), 1).toInt()) + 1);
        }
        // A mistyped key must fail by name; the map would otherwise return an empty string for it.
        QVERIFY2(facts.contains(key), qPrintable(key));
        // The key stands on both sides so that a failure message tells which fact was wrong.
        QCOMPARE(key + QLatin1Char('=') + facts.value(key), key + QLatin1Char('=') + value);
    }
    if (reference && !logLines.isEmpty()) {
        logFile.Close();
        QFile log(work.filePath(QStringLiteral("log")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(log.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts), logLines);
    }
}

// The words select a branch in damagedBytes. "sizeMax" is not named there: it is what remains in
// the last branch after "counts" and "size0".
void TestTrackAnalysis::damagedBytes_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("zeros after mvhd") << "zero";
    QTest::newRow("cut inside the first track") << "cut";
    QTest::newRow("random bytes after mvhd") << "random";
    QTest::newRow("every box size 0") << "size0";
    QTest::newRow("every box size past the end") << "sizeMax";
    QTest::newRow("huge table counts") << "counts";
}

// Damages a good movie behind its header and checks that both scans come to an end, stay near
// their bounds and keep the copied descriptions within their limits. What they find in the damaged
// bytes is not checked.
void TestTrackAnalysis::damagedBytes()
{
    QFETCH(QString, damage);
    Track v;
    v.ctts = {{1, 0}, {1, 1024}, {1, 512}};
    Track s;
    s.video = false;
    s.entry = "sowt";
    QByteArray data = movie::File({v, s}, 4096);
    const int mvhd = int(movie::Nth(data, "mvhd", 1));
    // "mvhd" is the first child, so the movie box's size field lies 12 bytes before its letters:
    // its own 4, the "moov" letters and the child's size. It is read before any damage is done.
    const quint32 wholeMoov = ReadBigEndian32(data.constData() + mvhd - 12);
    // A version 0 movie header box has 108 bytes, 4 of them in front of its letters, so its end is
    // 104 bytes further on.
    const int body = mvhd + 104; // the movie header itself stays whole
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator random(11);
    if (damage == QLatin1String("zero")) {
        std::fill(data.begin() + body, data.end(), '\0');
    } else if (damage == QLatin1String("cut")) {
        // Keeps the "stsd" letters and six bytes behind them, so the data ends inside the
        // description box of the first track.
        data.truncate(int(movie::Nth(data, "stsd", 1)) + 10);
    } else if (damage == QLatin1String("random")) {
        for (int i = body; i < data.size(); ++i)
            data[i] = char(random.bounded(256));
    } else {
        // Every size field in front of a known type, or the count after it.
        for (const char *type : {"trak", "mdia", "minf", "stbl", "stsd", "stts", "ctts", "stsc", "stsz", "stco", "tkhd", "mdhd", "sowt", "avc1"}) {
            // Goes on until Nth finds no further place. The overwriting leaves the type letters
            // alone, so a later search still counts the same boxes.
            for (int n = 1;; ++n) {
                const qint64 at = movie::Nth(data, type, n);
                if (at < 0)
                    break;
                // Behind the letters come four bytes of version and flags, then the entry count of
                // table boxes such as "stts" or "stco". In other types the same place holds some
                // other field, which is overwritten as well.
                if (damage == QLatin1String("counts"))
                    WriteBigEndian32(data.data() + at + 8, 0xFFFFFFFF);
                else
                    WriteBigEndian32(data.data() + at - 4, damage == QLatin1String("size0") ? 0 : 0xFFFFFFF0);
            }
        }
    }

    // A cut file keeps the scans going over what is left.
    const quint32 moovSize = qMin(wholeMoov, quint32(data.size() - 1));
    for (bool ref : {false, true}) {
        WindowReader reader(data.constData(), quint64(data.size()));
        TrackAnalysis a;
        bool scanned = false;
        bool three = false;
        const quint64 end = ref ? ScanReferenceTracks(reader, quint64(mvhd), moovSize, &three, nullptr, a, &scanned)
                                : ScanOwnTracks(reader, quint64(mvhd), moovSize, false, nullptr, a, &scanned);
        // Makes sure that the damage was really scanned; a scan that refused at once would pass
        // the checks below without having done anything.
        QVERIFY(scanned);
        // Bounded by the file (own) or by the movie box (reference), give
        // or take the entries a "ctts" box moves the cursor over.
        QVERIFY(end <= quint64(data.size()) + 32 || (ref && end <= quint64(mvhd) + 24 + moovSize + 32));
        // The two limits are compared differently because a video description of exactly the limit
        // is kept, while a sound description must stay below its limit.
        QVERIFY(a.m_VideoSampleDesc.size() <= int(TrackAnalysis::kReferenceVideoDescLimit));
        QVERIFY(a.m_SoundSampleDesc.size() < int(TrackAnalysis::kSoundDescLimit));
    }
}

void TestTrackAnalysis::stopEndsTheOwnScan()
{
    Track v;
    const QByteArray data = movie::File({v});
    const quint64 mvhd = quint64(movie::Nth(data, "mvhd", 1));
    WindowReader reader(data.constData(), quint64(data.size()));
    TrackAnalysis a;
    bool scanned = false;
    // Set before the scan begins, so the very first look at it has to end the scan; no second
    // thread or timing is involved.
    const std::atomic<bool> stop{true};
    const quint64 end = ScanOwnTracks(reader, mvhd, ReadBigEndian32(data.constData() + mvhd - 12), false, &stop, a, &scanned);
    QVERIFY(scanned);
    // The end is the start of the bound, 24 bytes behind the "mvhd" letters, without a further
    // step. "scanned" is still true, because the box size had been accepted by then.
    QCOMPARE(end, mvhd + 24);
    // Nothing has been read yet, so the time scale and the codec flags keep their initial values.
    QCOMPARE(a.VideoTimeScale, 0u);
    QVERIFY(!a.AnyCodecFlag());
}

QTEST_GUILESS_MAIN(TestTrackAnalysis)
#include "tst_track_analysis.moc"
