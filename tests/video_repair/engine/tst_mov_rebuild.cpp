// The rebuild of MP4/MOV files from the index: from a perfect index of an
// ffmpeg movie (one record per sample of its own tables) the rebuilt file
// holds the same packets; tables built from indexes written by the test,
// read back by tests/fixtures/mp4_boxes.py; garbage and out-of-range
// records; the playback-speed fix on movies whose tracks differ in length,
// with ffprobe's durations; the duration probe and the work-file clean-up.
#include "MovieBuilder.h"
#include "MovieOracle.h"
#include "video_repair/engine/IndexLog.h"
#include "video_repair/engine/ThreadVideoRepair.h"
#include "video_repair/engine/TrackAnalysis.h"
#include "video_repair/engine/VideoRepairState.h"
#include "video_repair/engine/WindowReader.h"

#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Drives the rebuild, the speed fix, the duration probe and the clean-up through a real
// ThreadVideoRepair job, and judges the files they leave with ffmpeg, ffprobe and a separate box
// reader instead of the engine's own parser. A typical test makes a RebuildSetup, fills
// job.m_Analysis, writes index records and only then calls Run(), because the rebuild takes its
// sample descriptions and time scales from the analysis. Results come back by three ways: the
// output file, the job's fields and the global gVideoRepair. That global is shared by the whole
// program, so init() resets it between tests. The movies are made once in initTestCase() and serve
// as read-only input; tests that change a movie work on a copy in their own scratch folder.
Q_DECLARE_METATYPE(QList<movie::Track>)

namespace {

// The index writer and job.m_IndexKey must hold the same key, so both take it from here.
constexpr quint64 kKey = 0x5EEDC0DE;

// A job as the ISO road leaves it before the rebuild: the damaged input
// open, the work folder "Repaired" of a scratch folder, the index open.
class RebuildSetup
{
public:
    RebuildSetup(const QString &input, const QString &name)
    {
        // Both members already exist when this body runs, so m_base.path() is valid here although
        // m_base is declared after job.
        QString problem;
        job.EnterWorkFolder(m_base.path(), &problem);
        job.m_InputFile = platform::RawDevice::Open(input);
        // A negative size is raised to 0 before the cast. Cast directly, -1 would become 2^64-1
        // and every record would seem to lie inside the input.
        job.m_InputSize = quint64(std::max<qint64>(job.m_InputFile.Size(), 0));
        // This names the output, not the input: Output() joins it to the work folder, so a test
        // may read "input.mov" and build "out.mov".
        job.m_InputFileName = name;
        job.m_IndexKey = kKey;
    }
    // A new writer for each record works on the same open log, so records and WritePlain() lines
    // can be mixed in the order of the calls.
    void Write(SampleKind kind, quint64 offset, quint64 size) { IndexLogWriter(job.m_LogFile, kKey).WriteSample(kind, offset, size); }
    // Writes the text as it stands, without the key. The temporary byte array behind constData()
    // lives until the end of the full expression, so the pointer is valid during the write.
    void WritePlain(const QString &line) { job.m_LogFile.WriteAll(line.toUtf8().constData(), line.toUtf8().size()); }
    // True when the rebuild did not fail.
    bool Run()
    {
        // Failure is read from this global flag. It is cleared first so that a failure from before
        // this run is not counted.
        gVideoRepair.RouteFailed = false;
        job.RebuildFromIndex(job.m_LogFilePath);
        return !gVideoRepair.RouteFailed;
    }
    QString Output() const { return job.m_RepairedFolder + QLatin1Char('/') + job.m_InputFileName; }
    // Hidden files are listed too, so a forgotten temporary file shows up under any name. Sorting
    // by name lets tests compare with a fixed list; subfolders are not shown.
    QStringList Files() const { return QDir(job.m_RepairedFolder).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    QString Base() const { return m_base.path(); }

    ThreadVideoRepair job;

private:
    // Deletes the scratch folder with all its content when the setup goes out of scope, so output
    // files must be examined while the setup is alive.
    QTemporaryDir m_base;
};

// ffmpeg's packets of one stream kind ("v", "a"), copied: dts, pts,
// duration, size and hash per line, or only size and hash.
QStringList Packets(const QString &file, const QString &kind, bool withTimes)
{
    QStringList out;
    // Copying without decoding makes the hash cover the stored packet bytes, so one wrong offset
    // or size in the rebuilt tables changes it.
    for (const QString &line : RunProgram(QStringLiteral("ffmpeg"), {"-v", "error", "-i", file, "-map", "0:" + kind, "-c", "copy",
                                                                     "-f", "framemd5", "-"})
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Lines starting with # are the header of the framemd5 format, such as the time base, and
        // describe no packet.
        if (line.startsWith(QLatin1Char('#')))
            continue;
        // stream, dts, pts, duration, size, hash, then any side data (the
        // skip samples of AAC's priming frame).
        const QStringList f = line.split(QLatin1Char(','));
        // Without times only fields 4 and 5, size and hash, are kept. The padding blanks stay in,
        // which does no harm because both sides of a comparison come through here.
        out << (withTimes ? f.mid(0, 6) : f.mid(4, 2)).join(QLatin1Char(','));
    }
    return out;
}

// Gives arrays without blanks, as in [[1,2,1]], because the expected strings are split at blanks.
// Numbers lose their decimals, and a field that is missing altogether comes out as 0.
QString Compact(const QJsonValue &v)
{
    if (v.isArray())
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    return QString::number(qint64(v.toDouble()));
}

// The time scale and duration of the movie header of a file.
QPair<quint32, quint32> MovieHeader(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = f.readAll();
    // The search runs from the end because media bytes in front of the movie header could contain
    // the same four letters by chance.
    const int at = data.lastIndexOf("mvhd");
    // From the type name on, a version 0 header holds type, version and flags, creation and
    // modification time in 16 bytes, then the time scale at 16 and the duration at 20. So 24 bytes
    // must be there; otherwise the result is 0 and 0.
    if (at < 0 || at + 24 > data.size())
        return {};
    return {ReadBigEndian32(data.constData() + at + 16), ReadBigEndian32(data.constData() + at + 20)};
}

} // namespace

// Qt Test runs the private slots in the order of declaration and calls a slot once per row of the
// _data slot of the same name.
class TestMovRebuild : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Called before every test function and again before every row. Several tests compare the
    // whole RepairedOutputList with a single path and so depend on it being empty at the start.
    void init() { gVideoRepair.Reset(); }

    void perfectIndex_data();
    void perfectIndex();
    void tables_data();
    void tables();
    void routeWroteOutput();
    void outputCannotBeCreated_data();
    void outputCannotBeCreated();
    void stopKeepsWholeBoxes();

    void playbackSpeed_data();
    void playbackSpeed();
    void failedJoinKeepsTheRebuiltFile();
    void trackDurations_data();
    void trackDurations();
    void streamWorkFiles();

private:
    // Lives as long as the test object, so the movies stay available to all tests and are removed
    // at the end.
    QTemporaryDir m_dir;
    // Set in initTestCase() and only read afterwards.
    QString m_cases;
};

void TestMovRebuild::initTestCase()
{
    // A skip in initTestCase() skips all tests of the class, not just this function.
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        QSKIP("ffmpeg is not installed");
    m_cases = m_dir.filePath(QStringLiteral("cases"));
    // The script is asked for just these names, so a movie used by a new row has to be added here
    // as well.
    const QStringList movies = {"sowt.mov", "sowt_cut.mov", "sowt_mono.mov", "sowt_mono_cut.mov", "twos.mov", "twos_cut.mov",
                                "avc_aac_bf0.mp4", "avc_aac_bf0_cut.mp4", "lpcm.mov", "lpcm_cut.mov",
                                "len_20_10.mov", "len_10_14.mov", "len_10_15.mov"};
    QString error;
    QVERIFY2(RunFixtureScript(QStringLiteral("make_video_cases.sh"), QStringList{m_cases} + movies, 120000, &error),
             qPrintable(error));
}

void TestMovRebuild::perfectIndex_data()
{
    QTest::addColumn<QString>("intact");
    QTest::addColumn<QString>("damaged");
    // True asks for equal sound packets including their times, and for exactly the same duration.
    // False compares only size and hash, and allows the duration to differ by a little.
    QTest::addColumn<bool>("pcm");
    QTest::newRow("sowt stereo") << "sowt.mov" << "sowt_cut.mov" << true;
    // Two bytes per frame: at four the sound came out half as long.
    QTest::newRow("sowt mono") << "sowt_mono.mov" << "sowt_mono_cut.mov" << true;
    QTest::newRow("twos in 1-second chunks") << "twos.mov" << "twos_cut.mov" << true;
    // Six bytes per frame from the version-2 description.
    QTest::newRow("lpcm 24-bit 96 kHz") << "lpcm.mov" << "lpcm_cut.mov" << true;
    QTest::newRow("H.264 + AAC") << "avc_aac_bf0.mp4" << "avc_aac_bf0_cut.mp4" << false;
}

void TestMovRebuild::perfectIndex()
{
    QFETCH(QString, intact);
    QFETCH(QString, damaged);
    QFETCH(bool, pcm);
    const QString intactPath = m_cases + QLatin1Char('/') + intact;
    RebuildSetup setup(m_cases + QLatin1Char('/') + damaged, damaged);

    // What the road would know from a reference: the intact file's tracks.
    const oracle::TopBox moov = oracle::Top(intactPath, QStringLiteral("moov"));
    const platform::RawDevice reference = platform::RawDevice::Open(intactPath);
    WindowReader reader(reference);
    bool scanned = false;
    // Puts the intact file's track data into the job's analysis. It has to happen before Run(),
    // which cannot build a movie without a video sample description.
    ScanOwnTracks(reader, moov.offset + 12, quint32(moov.size), false, nullptr, setup.job.m_Analysis, &scanned);
    QVERIFY(scanned);

    // One record per sample of the intact file's tables (per chunk for PCM).
    const QJsonArray samples = QJsonDocument::fromJson(oracle::Walker(QStringLiteral("samples"), intactPath).toUtf8()).array();
    // If the walker fails, its text parses to an empty array. This check reports that here instead
    // of as a puzzling rebuild failure later.
    QVERIFY(samples.size() > 100);
    for (const QJsonValue &v : samples) {
        const QJsonArray s = v.toArray();
        // A sample is [offset, size, handler type]. The offsets come from the intact file but are
        // read from the damaged one, so the media data must lie at the same place in both. JSON
        // numbers are doubles, exact up to 2^53, which is far beyond these offsets.
        setup.Write(s[2].toString() == QLatin1String("soun") ? SampleKind::Audio : SampleKind::Video, quint64(s[0].toDouble()),
                    quint64(s[1].toDouble()));
    }
    QVERIFY(setup.Run());
    const QString out = setup.Output();

    QCOMPARE(Packets(out, QStringLiteral("v"), true), Packets(intactPath, QStringLiteral("v"), true));
    // AAC by packets: its timestamps differ by the priming frame's edit.
    const QStringList sound = Packets(out, QStringLiteral("a"), pcm);
    QVERIFY(!sound.isEmpty());
    QCOMPARE(sound, Packets(intactPath, QStringLiteral("a"), pcm));
    int code = -1;
    QString errors;
    // Decodes the whole output and discards the result. The error text is checked besides the exit
    // code because ffmpeg can report damaged frames and still end with 0.
    RunProgram(QStringLiteral("ffmpeg"), {"-v", "error", "-i", out, "-f", "null", "-"}, &code, &errors);
    QCOMPARE(code, 0);
    QCOMPARE(errors, QString());
    // The sound lasts as long; AAC up to its priming frame and the shorter
    // last frame the original's tables hold.
    const double duration = oracle::Stream(out, QStringLiteral("a"), QStringLiteral("duration")).value(QStringLiteral("duration")).toString().toDouble();
    const double original = oracle::Stream(intactPath, QStringLiteral("a"), QStringLiteral("duration")).value(QStringLiteral("duration")).toString().toDouble();
    // The exact comparison of doubles works for PCM because both are parsed from ffprobe's decimal
    // text. For AAC, a frame of 1024 samples lasts about 0.021 s at 48000 Hz, so 0.05 s leaves
    // room for two such frames.
    QVERIFY2(pcm ? duration == original : qAbs(duration - original) < 0.05, qPrintable(QStringLiteral("%1 %2").arg(duration).arg(original)));

    // Listed once; the speed check of "sowt" left nothing behind.
    QCOMPARE(gVideoRepair.RepairedOutputList.Get(), QStringList{out});
    QCOMPARE(setup.Files(), QStringList{damaged});
}

void TestMovRebuild::tables_data()
{
    // Records laid out one after the other from byte 64 of a random input:
    // "V100" a video record of 100 bytes, "A100" a sound record,
    // "V100@N" one at offset N. Analysis options: "ftyp=N" (a file type box
    // of N bytes at the input's start), "sound=ENTRY", "channels=N",
    // "ctts=a,b,c", "scale=N", "delta=N", "input=N" (input size).
    QTest::addColumn<QString>("records");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("expected"); // key=value pairs against the walker

    // A chunk is [offset, samples, bytes] and an stsc entry is [first chunk, samples per chunk,
    // description]. The media starts 16 bytes after the start of the mdat box: 20 + 16 = 36 here,
    // and 32 + 16 = 48 in the rows with the default head.
    QTest::newRow("20-byte ftyp copied") << "V100 V100" << "ftyp=20 sound=-"
                                         << "head=20 mdat=20 tracks=1 vchunks=[[36,2,200]] vstsc=[[1,2,1]]";
    QTest::newRow("no ftyp: 32-byte default") << "V100" << "sound=-" << "head=default mdat=32 vchunks=[[48,1,100]]";
    QTest::newRow("ftyp of 50 bytes: default") << "V100" << "ftyp=50 sound=-" << "head=default mdat=32";
    // Seven bytes are fewer than the eight that the size and type of a box take, so such a box
    // cannot be copied.
    QTest::newRow("ftyp of 7 bytes: default") << "V100" << "ftyp=7 sound=-" << "head=default mdat=32";
    // A record running past the end of the input is neither copied nor
    // counted: the next record's chunk lies right after the previous one.
    QTest::newRow("record past the end of the input") << "V100 V100@3997 A50 V100" << "input=4096 sound=mp4a"
                                                       << "vsizes=[100,100] vchunks=[[48,1,100],[198,1,100]] schunks=[[148,1,50]]";
    // 3996 + 100 = 4096 is exactly the input size, so the record stays; at 3997 in the row above
    // it would end at 4097. The two records lie far apart in the input but follow each other in
    // the output, hence one chunk of 200 bytes.
    QTest::newRow("record ending at the end of the input") << "V100 V100@3996" << "input=4096 sound=-"
                                                            << "vsizes=[100,100] vchunks=[[48,2,200]]";
    // A change of kind starts a new chunk: 48 + 200 = 248 for sound, + 20 = 268 for video, and so
    // on to 468 and 488. All chunks of a track hold two samples, so one stsc entry covers them.
    QTest::newRow("V V A A V V A A V V") << "V100 V100 A10 A10 V100 V100 A10 A10 V100 V100" << "sound=mp4a"
                                         << "vstsc=[[1,2,1]] vchunks=[[48,2,200],[268,2,200],[488,2,200]] "
                                            "sstsc=[[1,2,1]] schunks=[[248,2,20],[468,2,20]] sstts=[[4,1024]] vstts=[[6,512]]";
    // The first sound chunk has one sample and the second has two, so stsc needs a second entry
    // that starts at chunk 2.
    QTest::newRow("sound first") << "A10 V100 A10 A10 V100" << "sound=mp4a"
                                 << "vchunks=[[58,1,100],[178,1,100]] vstsc=[[1,1,1]] schunks=[[48,1,10],[158,2,20]] sstsc=[[1,1,1],[2,2,1]]";
    // A first offset of 0 is used once, for the first sample. The other two then alternate over
    // the remaining six, which gives seven entries of one sample.
    QTest::newRow("ctts 0/1024/512, seven samples") << "V10 V10 V10 V10 V10 V10 V10" << "ctts=0,1024,512 sound=-"
                                                    << "vctts=[[1,0],[1,1024],[1,512],[1,1024],[1,512],[1,1024],[1,512]]";
    QTest::newRow("ctts 512/1024/0, seven samples") << "V10 V10 V10 V10 V10 V10 V10" << "ctts=512,1024,0 sound=-"
                                                    << "vctts=[[1,512],[1,1024],[1,0],[1,512],[1,1024],[1,0],[1,512],[1,1024],[1,0]]";
    // Stereo frames of 4 bytes: 19200 / 4 = 4800 frames per chunk and 14400 in total, each a
    // sample lasting one tick. The next sound chunk comes after 19200 sound and 100 video bytes:
    // 148 + 19300 = 19448.
    QTest::newRow("PCM stereo, 19200-byte records") << "V100 A19200 V100 A19200 V100 A19200" << "sound=twos"
                                                    << "sstsc=[[1,4800,1]] sstts=[[14400,1]] sfixed=4 scount=14400 "
                                                       "schunks=[[148,4800,19200],[19448,4800,19200],[38748,4800,19200]] sduration=14400";
    // With one channel a frame is 2 bytes, so the same 19200 bytes hold 9600 frames, and two
    // records hold 19200.
    QTest::newRow("PCM mono, 19200-byte records") << "V100 A19200 V100 A19200" << "sound=twos channels=1"
                                                  << "sstsc=[[1,9600,1]] sstts=[[19200,1]] sfixed=2";
    // Neighbouring PCM records are not joined, unlike the mp4a records further up. 1000 / 4 = 250
    // and 2000 / 4 = 500 frames, with the second chunk at 148 + 1000 = 1148.
    QTest::newRow("PCM records side by side: a chunk each") << "V100 A1000 A2000 V100" << "sound=twos"
                                                            << "sstsc=[[1,250,1],[2,500,1]] schunks=[[148,250,1000],[1148,500,2000]]";
    // 300 x 1001 = 300300 ticks. The movie header takes over the video's scale of 30000, so the
    // movie, track and edit durations all show the same number.
    QTest::newRow("300 x 1001 in 30000") << QString("V10 ").repeated(300).trimmed() << "scale=30000 delta=1001 sound=-"
                                         << "mvhd=300300 mvhdscale=30000 vduration=300300 vtkhd=300300 velst=300300 vstts=[[300,1001]]";
    // The sound gets no track, but its 10 bytes are still copied and still separate the video
    // chunks: 48 + 100 + 10 = 158.
    QTest::newRow("sound without a description: video only") << "V100 A10 V100" << "sound=none"
                                                             << "tracks=1 vchunks=[[48,1,100],[158,1,100]]";
    QTest::newRow("garbage lines skipped") << "V100 ? V100 ?" << "sound=-" << "vsizes=[100,100] vchunks=[[48,2,200]]";
    // Never read outside the input: offsets and sizes up to 2^64-1.
    QTest::newRow("records outside the input") << "V100 V18446744073709551615@0 V10@18446744073709551615 V4294967296@0 V100"
                                               << "sound=-" << "vsizes=[100,100]";
    // This row and the next two lack either a video record or a video description. Without both
    // there is no output, however much sound the index holds.
    QTest::newRow("empty index: not repaired") << "" << "sound=-" << "repaired=0";
    QTest::newRow("no video description: not repaired") << "V100" << "sound=- video=none" << "repaired=0";
    QTest::newRow("only sound: not repaired") << "A100" << "sound=mp4a" << "repaired=0";
}

// Turns the text of a row into an input file, an analysis and an index, runs the rebuild, and then
// looks up the expected items one by one, so a row checks only the fields it names.
void TestMovRebuild::tables()
{
    QFETCH(QString, records);
    QFETCH(QString, options);
    QFETCH(QString, expected);
    QMap<QString, QString> opt;
    // The key ends at the first equals sign and the rest is the value: "ctts=0,1024,512" is stored
    // as "0,1024,512" under "ctts".
    for (const QString &o : options.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        opt[o.section(QLatin1Char('='), 0, 0)] = o.section(QLatin1Char('='), 1);

    // The input: random bytes, a file type box of the asked size in front.
    QByteArray input(opt.value(QStringLiteral("input"), QStringLiteral("70000")).toInt(), '\0');
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    QRandomGenerator random(5);
    for (char &c : input)
        c = char(random.bounded(256));
    if (opt.contains(QStringLiteral("ftyp"))) {
        const int size = opt.value(QStringLiteral("ftyp")).toInt();
        WriteBigEndian32(input.data(), quint32(size));
        std::memcpy(input.data() + 4, "ftypisom", 8);
    } else {
        // Only the type is set, so the input surely does not begin with a file type box; the size
        // in front of it stays random.
        std::memcpy(input.data() + 4, "wide", 4);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input.mov"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(input) == input.size());
    // Closing flushes the buffered bytes to disk before RebuildSetup opens the file and asks for
    // its size.
    f.close();

    RebuildSetup setup(path, QStringLiteral("out.mov"));
    TrackAnalysis &a = setup.job.m_Analysis;
    movie::Track video;
    a.m_VideoSampleDesc = movie::SampleDescription(video);
    a.m_VideoSampleDescSize = quint32(a.m_VideoSampleDesc.size());
    // Only the description is emptied and its size field keeps the old value, so the empty
    // description alone must stop the rebuild.
    if (opt.value(QStringLiteral("video")) == QLatin1String("none"))
        a.m_VideoSampleDesc.clear();
    a.VideoTimeScale = opt.value(QStringLiteral("scale"), QStringLiteral("15360")).toUInt();
    a.VideoSampleDelta = opt.value(QStringLiteral("delta"), QStringLiteral("512")).toUInt();
    a.FrameWidth = 320;
    a.FrameHeight = 240;
    const QString sound = opt.value(QStringLiteral("sound"));
    // Both words leave the sound description empty. "none" marks the row whose index nevertheless
    // contains a sound record.
    if (sound != QLatin1String("-") && sound != QLatin1String("none")) {
        movie::Track s;
        s.video = false;
        s.entry = sound.toLatin1();
        s.channels = quint16(opt.value(QStringLiteral("channels"), QStringLiteral("2")).toUInt());
        a.m_SoundSampleDesc = movie::SampleDescription(s);
        a.m_SoundSampleDescSize = quint32(a.m_SoundSampleDesc.size());
        a.TimeScaleSound = 48000;
        a.m_TwosAudio = sound == QLatin1String("twos");
    }
    if (opt.contains(QStringLiteral("ctts"))) {
        const QStringList c = opt.value(QStringLiteral("ctts")).split(QLatin1Char(','));
        a.m_HasCompositionOffsets = true;
        a.m_Composition1Offset = c[0].toUInt();
        a.m_Composition2Offset = c[1].toUInt();
        a.m_CompositionPatternOffset = c[2].toUInt();
    }

    quint64 at = 64;
    // This line is written for every row, so the "empty index" row has a log with text in it but
    // no record.
    setup.WritePlain(QStringLiteral("FrameWidth = 320\r\n"));
    for (const QString &r : records.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (r == QLatin1String("?")) {
            // Readable text that merely resembles a record must not count as one.
            setup.WritePlain(QStringLiteral("not a record\r\nAVC(Vide) at = 1 Size = 2\r\n\r\n"));
            continue;
        }
        // Values up to 2^64-1 must survive here. At offset 18446744073709551615 a size of 10 makes
        // a 64-bit sum wrap to 9, and a size of 4294967296 becomes 0 when cut to 32 bits; such
        // records must still be dropped.
        const quint64 size = r.mid(1).section(QLatin1Char('@'), 0, 0).toULongLong();
        const bool placed = r.contains(QLatin1Char('@'));
        const quint64 offset = placed ? r.section(QLatin1Char('@'), 1).toULongLong() : at;
        setup.Write(r.startsWith(QLatin1Char('A')) ? SampleKind::Audio : SampleKind::Video, offset, size);
        // Only records without an offset of their own move the position on. In "V100 V100@3997
        // A50" the sound is therefore at 64 + 100 = 164.
        if (!placed)
            at += size;
    }
    const bool repaired = setup.Run();
    const QString out = setup.Output();

    QFile outFile(out);
    // A file that cannot be opened gives an empty head, so the checks below fail on their values
    // instead of reading stale data.
    const QByteArray head = outFile.open(QIODevice::ReadOnly) ? outFile.read(64) : QByteArray();
    const QJsonArray tracks = repaired ? oracle::Tracks(out) : QJsonArray();
    const QJsonObject v = oracle::Track(tracks, QStringLiteral("vide"));
    const QJsonObject s = oracle::Track(tracks, QStringLiteral("soun"));
    const QPair<quint32, quint32> mvhd = MovieHeader(out);
    for (const QString &item : expected.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString key = item.section(QLatin1Char('='), 0, 0);
        const QString want = item.section(QLatin1Char('='), 1);
        QString got;
        if (key == QLatin1String("repaired")) {
            got = QString::number(repaired);
            if (!repaired) {
                // Nothing is left and nothing listed.
                QVERIFY(!QFileInfo::exists(out));
                QVERIFY(gVideoRepair.RepairedOutputList.Get().isEmpty());
                QVERIFY(!setup.job.m_RouteDetail.isEmpty());
            }
        } else if (key == QLatin1String("head")) {
            if (want == QLatin1String("default"))
                QCOMPARE(head.left(32).toHex(), QByteArray("0000002066747970717420202005030071742020000000000000000000000000"));
            else
                QCOMPARE(head.left(want.toInt()), input.left(want.toInt()));
            continue;
        } else if (key == QLatin1String("mdat")) {
            // The type stands four bytes after the start of its box. If it is not found, the
            // result is -5, which no row expects.
            got = QString::number(head.indexOf("mdat") - 4);
        } else if (key == QLatin1String("tracks")) {
            got = QString::number(tracks.size());
        } else if (key == QLatin1String("mvhd")) {
            got = QString::number(mvhd.second);
        } else if (key == QLatin1String("mvhdscale")) {
            got = QString::number(mvhd.first);
        } else {
            // vNAME / sNAME: the field of the video or sound track.
            const QJsonObject &t = key.startsWith(QLatin1Char('v')) ? v : s;
            // Drops the track letter, so "vtkhd" becomes "tkhd". A key that does not start with v
            // is taken as sound, which is why "head", "mdat", "tracks" and the mvhd keys must be
            // handled before this branch.
            const QString field = key.mid(1);
            if (field == QLatin1String("fixed"))
                got = Compact(t.value(QStringLiteral("stsz_fixed")));
            else if (field == QLatin1String("count"))
                got = Compact(t.value(QStringLiteral("stsz_count")));
            else if (field == QLatin1String("tkhd"))
                got = Compact(t.value(QStringLiteral("tkhd_duration")));
            else if (field == QLatin1String("elst"))
                got = Compact(t.value(QStringLiteral("elst")).toArray().at(0).toArray().at(0));
            else
                got = Compact(t.value(field));
        }
        // The key is put on both sides so that a failure message names the item.
        QCOMPARE(key + QLatin1Char('=') + got, key + QLatin1Char('=') + want);
    }
    if (repaired)
        QCOMPARE(gVideoRepair.RepairedOutputList.Get(), QStringList{out});
}

void TestMovRebuild::routeWroteOutput()
{
    RebuildSetup setup(m_cases + QStringLiteral("/sowt_cut.mov"), QStringLiteral("made.mov"));
    setup.Write(SampleKind::Video, 100, 100);
    // With this flag set the rebuild only lists the output path. The missing file at the end
    // proves that the index record was not used.
    gVideoRepair.RouteWroteOutput = true;
    setup.job.RebuildFromIndex(setup.job.m_LogFilePath);
    QCOMPARE(gVideoRepair.RepairedOutputList.Get(), QStringList{setup.Output()});
    QVERIFY(!QFileInfo::exists(setup.Output()));
}

void TestMovRebuild::outputCannotBeCreated_data()
{
    QTest::addColumn<bool>("link");
    QTest::newRow("a folder of the video's name") << false;
    QTest::newRow("a link of the video's name") << true;
}

// Whatever is planted under the video's name stays as it is.
void TestMovRebuild::outputCannotBeCreated()
{
    QFETCH(bool, link);
    RebuildSetup setup(m_cases + QStringLiteral("/sowt_cut.mov"), QStringLiteral("out.mov"));
    movie::Track video;
    setup.job.m_Analysis.m_VideoSampleDesc = movie::SampleDescription(video);
    setup.Write(SampleKind::Video, 100, 100);
    // The target lies outside the work folder and has known content, so writing through the link
    // would show up in the final comparison.
    const QString target = setup.Base() + QStringLiteral("/elsewhere.txt");
    QFile t(target);
    QVERIFY(t.open(QIODevice::WriteOnly) && t.write("keep") == 4);
    t.close();
    if (link)
        QVERIFY(QFile::link(target, setup.Output()));
    else
        QVERIFY(QDir().mkdir(setup.Output()));
    QVERIFY(!setup.Run());
    QVERIFY(setup.job.m_RouteDetail.startsWith(QLatin1String("the repaired file cannot be created")));
    QVERIFY(gVideoRepair.RepairedOutputList.Get().isEmpty());
    QCOMPARE(QFileInfo(setup.Output()).isSymLink(), link);
    // isDir() follows links, but the link here leads to a plain file, so it is true only for the
    // planted folder.
    QCOMPARE(QFileInfo(setup.Output()).isDir(), !link);
    QVERIFY(t.open(QIODevice::ReadOnly));
    QCOMPARE(t.readAll(), QByteArray("keep"));
}

// A stop during the copy leaves a complete file with the records so far.
void TestMovRebuild::stopKeepsWholeBoxes()
{
    RebuildSetup setup(m_cases + QStringLiteral("/sowt_cut.mov"), QStringLiteral("out.mov"));
    movie::Track video;
    setup.job.m_Analysis.m_VideoSampleDesc = movie::SampleDescription(video);
    setup.job.m_Analysis.VideoTimeScale = 15360;
    for (int i = 0; i < 5; ++i)
        setup.Write(SampleKind::Video, 1000 + 100 * quint64(i), 100);
    // A direct connection runs the lambda inside the emitting call, so the flag is up before the
    // copy goes on. A queued one would wait for an event loop, which does not run during Run().
    connect(&setup.job, &ThreadVideoRepair::setProgressvalue, this, [] { gVideoRepair.RepairStopRequested = true; }, Qt::DirectConnection);
    QVERIFY(setup.Run());
    const QJsonArray tracks = oracle::Tracks(setup.Output());
    // Five records were written and one is in the table. Run() was true before this, so a stop
    // does not count as a failure.
    QCOMPARE(Compact(oracle::Track(tracks, QStringLiteral("vide")).value(QStringLiteral("sizes"))), QStringLiteral("[100]"));
}

void TestMovRebuild::playbackSpeed_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<double>("video"); // seconds afterwards (ffprobe), -1: file untouched
    // The longer duration divided by the shorter one, rounded, decides: 20 / 10 = 2 brings the
    // video to 10 s, 15 / 10 = 1.5 rounds to 2 and gives 10 / 2 = 5 s, while 14 / 10 = 1.4 rounds
    // to 1 and changes nothing.
    QTest::newRow("video 20 s, sound 10 s: re-timed") << "len_20_10.mov" << 10.0;
    QTest::newRow("video 10 s, sound 15 s: 1.5 rounds to 2") << "len_10_15.mov" << 5.0;
    QTest::newRow("video 10 s, sound 14 s: untouched") << "len_10_14.mov" << -1.0;
}

void TestMovRebuild::playbackSpeed()
{
    QFETCH(QString, file);
    QFETCH(double, video);
    RebuildSetup setup(m_cases + QLatin1Char('/') + file, file);
    // The fix works on the rebuilt file in the work folder, so a copy of the movie is put in its
    // place and the shared original stays unchanged.
    QVERIFY(QFile::copy(m_cases + QLatin1Char('/') + file, setup.Output()));
    const QString before = RunProgram(QStringLiteral("sha256sum"), {setup.Output()}).section(QLatin1Char(' '), 0, 0);
    // Raised by hand so that the check after the call can show that the fix takes the flag down
    // again.
    setup.job.m_Analysis.m_SowtAudio = true;
    setup.job.FixPlaybackSpeed();
    QVERIFY(!setup.job.m_Analysis.m_SowtAudio);
    // Of the four files only the video's is left.
    QCOMPARE(setup.Files(), QStringList{file});
    const QString after = RunProgram(QStringLiteral("sha256sum"), {setup.Output()}).section(QLatin1Char(' '), 0, 0);
    // An untouched file has to be identical byte for byte, not just equally long.
    if (video < 0) {
        QCOMPARE(after, before);
        return;
    }
    QVERIFY(after != before);
    const double got = oracle::Stream(setup.Output(), QStringLiteral("v"), QStringLiteral("duration")).value(QStringLiteral("duration")).toString().toDouble();
    QVERIFY2(qAbs(got - video) < 0.2, qPrintable(QString::number(got)));
    QVERIFY(!oracle::Stream(setup.Output(), QStringLiteral("a"), QStringLiteral("duration")).isEmpty());
}

// The join fails: the rebuilt file stays as it was, the parts go.
void TestMovRebuild::failedJoinKeepsTheRebuiltFile()
{
    // Hands all commands to the real runner except the join, so the steps before it really produce
    // their part files and the clean-up has something to remove.
    class FailJoin : public platform::ProcessRunner
    {
    public:
        explicit FailJoin(platform::ProcessRunner &real) : m_real(real) {}
        platform::ProcessResult Run(const QString &program, const QStringList &arguments, int timeoutMs) override
        {
            return m_real.Run(program, arguments, timeoutMs);
        }
        platform::ProcessResult Run(const QString &program, const QStringList &arguments,
                                    const platform::ProcessOptions &options) override
        {
            // filter() matches parts of arguments, so a full path ending in this name counts as
            // well. Both conditions must hold, and only this overload is checked.
            if (arguments.filter(QStringLiteral("ModifiedFile.mov")).size() == 1 && arguments.contains(QStringLiteral("-c"))) {
                platform::ProcessResult failed;
                // Reports a program that started and ended with an error, which is a different
                // case from one that could not be started.
                failed.started = true;
                failed.exitCode = 1;
                return failed;
            }
            return m_real.Run(program, arguments, options);
        }

    private:
        platform::ProcessRunner &m_real;
    };
    FailJoin runner(platform::Processes());
    // Declared after the runner and therefore destroyed before it, so the installed pointer never
    // outlives its object.
    platform::ScopedProcesses installed(&runner);

    const QString file = QStringLiteral("len_20_10.mov");
    RebuildSetup setup(m_cases + QLatin1Char('/') + file, file);
    QVERIFY(QFile::copy(m_cases + QLatin1Char('/') + file, setup.Output()));
    const QString before = RunProgram(QStringLiteral("sha256sum"), {setup.Output()}).section(QLatin1Char(' '), 0, 0);
    setup.job.FixPlaybackSpeed();
    QCOMPARE(RunProgram(QStringLiteral("sha256sum"), {setup.Output()}).section(QLatin1Char(' '), 0, 0), before);
    QCOMPARE(setup.Files(), QStringList{file});
}

void TestMovRebuild::trackDurations_data()
{
    // A column of this type needs the metatype declaration at the top of the file.
    QTest::addColumn<QList<movie::Track>>("tracks");
    QTest::addColumn<QString>("expected"); // video and sound seconds; 7 stands for "unchanged"
    movie::Track v;
    v.timeScale = 1000;
    // One sample of 1900 ticks at 1000 ticks per second lasts 1.9 s. The fraction shows that the
    // result is not cut to whole seconds.
    v.delta = 1900;
    v.sizes = {1};
    movie::Track s;
    s.video = false;
    s.timeScale = 1000;
    s.delta = 900;
    s.sizes = {1};
    QTest::newRow("1.9 s and 0.9 s") << QList<movie::Track>{v, s} << "1.9 0.9";
    movie::Track noScale = s;
    // A scale of 0 must give 0 seconds and not a division by zero.
    noScale.timeScale = 0;
    QTest::newRow("sound time scale 0") << QList<movie::Track>{v, noScale} << "1.9 0";
    movie::Track ten = v;
    ten.delta = 10000;
    QTest::newRow("no sound track leaves its value") << QList<movie::Track>{ten} << "10 7";
    // The second video track replaces the first: 10 s is expected, neither 1.9 nor the sum 11.9.
    QTest::newRow("the last track of a kind counts") << QList<movie::Track>{v, ten, s} << "10 0.9";
}

void TestMovRebuild::trackDurations()
{
    QFETCH(QList<movie::Track>, tracks);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("m.mov"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(movie::File(tracks));
    f.close();
    ThreadVideoRepair job;
    gVideoRepair.RepairStopRequested = false;
    // Starting both at 7 makes a value that was not written visible, since no track in the rows
    // lasts 7 s.
    job.VideoDurationSeconds = job.SoundDurationSeconds = 7;
    job.ReadTrackDurations(path);
    QCOMPARE(QStringLiteral("%1 %2").arg(job.VideoDurationSeconds).arg(job.SoundDurationSeconds), expected);
}

void TestMovRebuild::streamWorkFiles()
{
    for (bool keep : {false, true}) {
        // A new setup for each pass, because a pass may delete files and the folder must start
        // empty.
        RebuildSetup setup(m_cases + QStringLiteral("/sowt_cut.mov"), QStringLiteral("v.mov"));
        const QStringList present = {"video.hevc", "Indexing", "AudioUNIQUEfile.txt", "other.txt"};
        for (const QString &name : present) {
            // Opening for writing creates an empty file, which is enough because the clean-up is
            // judged by names only.
            QFile w(setup.job.m_RepairedFolder + QLatin1Char('/') + name);
            QVERIFY(w.open(QIODevice::WriteOnly));
        }
        gVideoRepair.KeepWorkFiles = keep;
        setup.job.RemoveStreamWorkFiles();
        // In the order in which Files() sorts. "other.txt" is no work file and must survive in
        // both passes.
        const QStringList kept = {"AudioUNIQUEfile.txt", "Indexing", "other.txt", "video.hevc"};
        const QStringList removed = {"other.txt"};
        QCOMPARE(setup.Files(), keep ? kept : removed);
    }
}

// No test needs a window, so this runs without a display. The moc include after it is required
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestMovRebuild)
#include "tst_mov_rebuild.moc"
