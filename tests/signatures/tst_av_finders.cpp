// The size finders of video containers and audio files, each through the
// type dispatch of a scan:
// - files written by ffmpeg and opusenc are sized to their exact length
//   (oracle: the file itself), their durations agreeing with ffprobe; where
//   the formats' rules refuse a tool's output, it stays refused;
// - layouts the tools do not write (tests/fixtures/make_media_cases.py):
//   BDAV streams, MPEG-PS resynchronisation and Sofdec packs, MOI dates, MXF
//   length forms, RealMedia index chains, AIFF annotations, audio project
//   blocks, AVI chunks of odd length, MIDI tracks;
// - the MPEG audio frame-header tables.
// Recording times are stored three hours on.
#include "signatures/finders/AudioFinders.h"
#include "signatures/finders/FinderOutputs.h"
#include "signatures/finders/MediaWindow.h"
#include "signatures/finders/VideoContainerFinders.h"

#include "FinderHarness.h"
#include "tests/support/FixtureRun.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr qint64 kStart = 1; // the sector DispatchFile lays a file at

// ffprobe's duration of a file, in whole seconds (-1 when it cannot tell).
int ProbeSeconds(const QString &path)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                            QStringLiteral("format=duration"), QStringLiteral("-of"),
                                            QStringLiteral("csv=p=0"), path});
    if (!probe.waitForFinished(30000))
        return -1;
    bool ok = false;
    const double seconds = probe.readAllStandardOutput().trimmed().toDouble(&ok);
    return ok ? int(seconds) : -1;
}

} // namespace

class TestAvFinders : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;

    QByteArray File(const QString &name) { return ReadWholeFile(dir_.filePath(name)); }

private slots:
    void initTestCase()
    {
        QVERIFY(LoadBuiltInList());
        QString error;
        QVERIFY2(RunFixtureScript(QStringLiteral("gen_samples.sh"), {dir_.path()}, 180000, &error), qPrintable(error));
        QVERIFY2(RunFixtureScript(QStringLiteral("make_av_samples.sh"), {dir_.path()}, 180000, &error),
                 qPrintable(error));
        QProcess cases;
        cases.start(QStringLiteral("python3"), {FixtureScript(QStringLiteral("make_media_cases.py")), dir_.path()});
        QVERIFY(cases.waitForFinished(60000));
        QVERIFY2(cases.exitCode() == 0, cases.readAllStandardError().constData());
    }

    void init() { gApp.ScanStopRequested = 0; }

    // --- Files of the real tools ---------------------------------------------------------------

    void realFilesSizedWhole_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension"); // empty: refused
        for (const auto &[name, extension] : std::initializer_list<std::pair<const char *, const char *>>{
                 {"sample.avi", "AVI"}, {"sample_xvid.avi", "AVI"}, {"sample.wmv", "WMV"}, {"sample.wma", "WMA"},
                 {"sample.mkv", "MKV"}, {"sample.flv", "FLV"}, {"sample.mpg", "MPEG"}, {"sample.vob", "VOB"},
                 {"sample.mxf", "MXF"}, {"sample.wav", "WAV"}, {"sample.aiff", "AIFF"}, {"sample.au", "AU"},
                 {"sample.ogg", "OGG"}, {"sample.ogv", "OGM"}, {"sample.opus", "OPUS"},
                 {"sample_opusenc.opus", "OPUS"}, {"sample_id3v23.mp3", "MP3"}, {"sample_id3v24.mp3", "MP3"},
                 {"sample_bare.mp3", "MP3"}, {"sample_id3v1.mp3", "MP3"},
                 {"sample.aac", "AAC"}, {"sample.m2ts", "MTS"}, {"sample.ts", "TS"},
                 // Refused: an elementary stream without a sequence end
                 // code, RealMedia without an index.
                 {"sample.m1v", ""}, {"sample.rm", ""}})
            QTest::newRow(name) << name << extension;
    }

    void realFilesSizedWhole()
    {
        QFETCH(QString, name);
        QFETCH(QString, extension);
        DispatchOutcome f;
        Dispatch(name, extension, -1, &f);
    }

    // --- Layouts, per family -------------------------------------------------------------------

    void containerCases_data() { CaseColumns(); ContainerRows(); }
    void containerCases() { CheckCase(); }
    void audioCases_data() { CaseColumns(); AudioRows(); }
    void audioCases() { CheckCase(); }

    // A stop request before a walk: the BDAV stream keeps its first 4 bytes,
    // an Ogg stream is given no size (the dispatch refuses it).
    void stopRequest_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<qint64>("size");
        QTest::newRow("bdav") << "bdav.m2ts" << true << qint64(4);
        QTest::newRow("ogg") << "sample.ogg" << false << qint64(0);
        QTest::newRow("mp3") << "long.mp3" << false << qint64(0);
    }

    void stopRequest()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        QFETCH(qint64, size);
        const QByteArray file = File(name);
        gApp.ScanStopRequested = 1;
        const DispatchOutcome f = DispatchFile(file);
        gApp.ScanStopRequested = 0;
        QCOMPARE(f.accepted, accepted);
        if (accepted)
            QCOMPARE(f.size, size);
    }

    // --- MPEG audio frame headers --------------------------------------------------------------

    void frameHeaders_data()
    {
        QTest::addColumn<quint32>("header");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<quint32>("bitrate");
        QTest::addColumn<quint32>("length");
        QTest::newRow("MPEG-1 III 128k 44.1k") << 0xFFFB9064u << true << 128u << 417u;
        QTest::newRow("the same, padded") << 0xFFFB9264u << true << 128u << 418u;
        QTest::newRow("MPEG-1 II 192k 48k") << 0xFFFDA404u << true << 192u << 576u;
        QTest::newRow("MPEG-1 I 32k 32k") << 0xFFFF1800u << true << 32u << 48u;
        QTest::newRow("MPEG-2 III 32k 22.05k") << 0xFFF34040u << true << 32u << 104u;
        QTest::newRow("MPEG-2 III 160k 24k") << 0xFFF3E444u << true << 160u << 480u;
        QTest::newRow("MPEG-2.5 III 8k 8k") << 0xFFE31840u << true << 8u << 72u;
        QTest::newRow("bitrate index 0") << 0xFFFB0064u << false << 0u << 0u;
        QTest::newRow("bitrate index 15") << 0xFFFBF064u << false << 0u << 0u;
        QTest::newRow("reserved version") << 0xFFEB9064u << false << 128u << 0u;
        QTest::newRow("reserved layer") << 0xFFF99064u << false << 0u << 0u;
        QTest::newRow("reserved rate") << 0xFFFB9C64u << false << 128u << 0u;
        QTest::newRow("emphasis 2") << 0xFFFB9066u << false << 128u << 417u;
        QTest::newRow("no sync") << 0xFFDB9064u << false << 128u << 417u;
    }

    void frameHeaders()
    {
        QFETCH(quint32, header);
        QFETCH(bool, valid);
        QFETCH(quint32, bitrate);
        QFETCH(quint32, length);
        QCOMPARE(IsMpegAudioHeaderValid(header), valid);
        QCOMPARE(GetMpegAudioBitrate(header), bitrate);
        QCOMPARE(GetMpegAudioFrameLength(header), length);
    }

    // Bare frame chains: three frames make a stream, fewer do not, also
    // when the frames run past the first sectors (the finder's early look)
    // or past a 4096-byte sector.
    void frameChains_data()
    {
        QTest::addColumn<quint32>("header");
        QTest::addColumn<int>("frames");
        QTest::addColumn<quint32>("sectorBytes");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("two short frames") << 0xFFFB9064u << 2 << 512u << false;
        QTest::newRow("three short frames") << 0xFFFB9064u << 3 << 512u << true;
        QTest::newRow("two long frames") << 0xFFFDE804u << 2 << 512u << false;
        QTest::newRow("three long frames") << 0xFFFDE804u << 3 << 512u << true;
        QTest::newRow("three long frames, 4096-byte sectors") << 0xFFFDE804u << 3 << 4096u << true;
    }

    void frameChains()
    {
        QFETCH(quint32, header);
        QFETCH(int, frames);
        QFETCH(quint32, sectorBytes);
        QFETCH(bool, accepted);
        const quint32 length = GetMpegAudioFrameLength(header);
        QVERIFY(length > 0);
        QByteArray frame(int(length), '\x55');
        for (int i = 0; i < 4; ++i)
            frame[i] = char(header >> (24 - 8 * i));
        QByteArray file = frame.repeated(frames);
        file.append(QByteArray(8192, '\0'));
        const FinderOutcome f = CallFinder(45, file, sectorBytes);
        QCOMPARE(f.accepted, accepted);
        if (accepted)
            QCOMPARE(f.size, qint64(length) * frames);
    }

private:
    void CaseColumns()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension"); // empty: refused
        QTest::addColumn<qint64>("size");       // -1: the file's length
        QTest::addColumn<QString>("detail");
        QTest::addColumn<quint64>("contentTime");
        QTest::addColumn<bool>("skip");
    }

    void ContainerRows()
    {
        // AVI: the pad byte after a chunk of odd length; height first.
        QTest::newRow("odd chunk") << "odd_chunk.avi" << "AVI" << qint64(-1) << "1080x1920-1" << quint64(0) << false;
        // 1000 packets with rising stamps, then a lower one.
        // Every packet, the last one's lower time stamp included: the stamps
        // wrap, a lower one does not begin another recording.
        QTest::newRow("bdav") << "bdav.m2ts" << "MTS" << qint64(192192) << "" << quint64(0) << true;
        // Bytes that are no start code after the last packet: the stream
        // ends with that packet.
        QTest::newRow("trailing bytes") << "trailing.mpg" << "MPEG" << qint64(1054) << "" << quint64(0) << true;
        // A program end code with nothing after it: taken at once, even
        // without a system header.
        QTest::newRow("program end") << "ended.mpg" << "MPEG" << qint64(122) << "" << quint64(0) << true;
        // "SofdecStream" in a pack: no MPEG file; the Sofdec type takes it.
        QTest::newRow("sofdec in a pack") << "sofdec_in_pack.mpg" << "SFD" << qint64(2048) << "" << quint64(0) << true;
        QTest::newRow("sofdec packs") << "three_packs.sfd" << "SFD" << qint64(8192) << "" << quint64(0) << true;
        QTest::newRow("moi") << "clip.moi" << "MOI" << qint64(512) << "2012-05-1514-30-5-1"
                             << ShiftedFileTime(QDateTime(QDate(2012, 5, 15), QTime(14, 30, 5), Qt::UTC)) << false;
        QTest::newRow("mxf length forms") << "forms.mxf" << "MXF" << qint64(-1) << "" << quint64(0) << true;
        QTest::newRow("mxf partition alone") << "partition_only.mxf" << "" << qint64(0) << "" << quint64(0) << false;
        const QString date = QDateTime::fromString(QStringLiteral("03042015 050607"), QStringLiteral("MMddyyyy' 'hhmmss"))
                                 .toString(QStringLiteral("MMM dd, yyyy hh:mm AP"))
                                 .replace(QLatin1Char(':'), QLatin1Char('-'));
        QTest::newRow("realmedia index chain") << "indexed.rm" << "RM" << qint64(-1) << "00-02-05-" + date + "-1"
                                               << ShiftedFileTime(QDateTime(QDate(2015, 3, 4), QTime(5, 6, 7), Qt::UTC)) << false;
        // The text before the Info's Duration element.
        QTest::newRow("matroska info") << "info.mkv" << "MKV" << qint64(-1) << "My Holiday Movie" << quint64(0) << false;
        QTest::newRow("asf title") << "holiday.wma" << "WMA" << qint64(-1) << "Holiday-1" << quint64(0) << false;
    }

    void AudioRows()
    {
        // The product text after an artist text of odd length and its pad.
        QTest::newRow("wav product") << "info_pad.wav" << "WAV" << qint64(-1) << "Best Of00-03-25-1" << quint64(0)
                                     << false;
        // ffmpeg writes the artist with its NUL (even length): the artist.
        const int wavSeconds = ProbeSeconds(dir_.filePath(QStringLiteral("info.wav")));
        QTest::newRow("wav artist") << "info.wav" << "WAV" << qint64(-1)
                                    << "Someone" + FormatDuration(quint32(wavSeconds)).replace(QLatin1Char(':'),
                                                                                               QLatin1Char('-'))
                                           + "-1"
                                    << quint64(0) << false;
        QTest::newRow("wav with fact") << "fact.wav" << "" << qint64(0) << "" << quint64(0) << false;
        QTest::newRow("aiff annotation") << "anno.aiff" << "AIFF" << qint64(-1) << "2019-01-02 03-04-05-1"
                                         << ShiftedFileTime(QDateTime(QDate(2019, 1, 2), QTime(3, 4, 5), Qt::UTC)) << true;
        QTest::newRow("midi tracks") << "tracks.mid" << "MIDI" << qint64(-1) << "Piano-1" << quint64(0) << true;
        // Xiph's vendor date (midnight, three hours on) and the title.
        QTest::newRow("ogg comments") << "xiph.ogg" << "OGG" << qint64(-1) << "Song2005-03-04-1"
                                      << ShiftedFileTime(QDateTime(QDate(2005, 3, 4), QTime(0, 0), Qt::UTC)) << true;
        QTest::newRow("audio project blocks") << "blocks.ptf" << "PTF" << qint64(2048) << "" << quint64(0) << false;
        // MPEG-2 Layer III frames, after an ID3v2 tag and without one; the
        // duration is ffprobe's.
        const int mp3Seconds = ProbeSeconds(dir_.filePath(QStringLiteral("long.mp3")));
        QTest::newRow("mp3 duration") << "long.mp3" << "MP3" << qint64(-1)
                                      << FormatDuration(quint32(mp3Seconds)).replace(QLatin1Char(':'), QLatin1Char('-'))
                                             + "-1"
                                      << quint64(0) << true;
        QTest::newRow("bare mpeg-2 frames") << "long_bare.mp3" << "MP3" << qint64(-1) << "" << quint64(0) << true;
        // An ID3v1 tag after the frames: its title.
        QTest::newRow("mp3 id3v1 title") << "sample_id3v1.mp3" << "MP3" << qint64(-1) << "Intro-1" << quint64(0) << true;
        // Another tagged MP3 one sector after the end of the first: the
        // first ends with its last frame, though the second one's tag is short
        // and its frames lie within the search for the next header.
        const int taggedSeconds = ProbeSeconds(dir_.filePath(QStringLiteral("tagged.mp3")));
        QTest::newRow("mp3 before another") << "laid.mp3" << "MP3" << qint64(File(QStringLiteral("tagged.mp3")).size())
                                            << FormatDuration(quint32(taggedSeconds)).replace(QLatin1Char(':'),
                                                                                              QLatin1Char('-'))
                                                   + "-1"
                                            << quint64(0) << true;
    }

    // Dispatches the file `name` (at sector 1): refused when `extension` is
    // empty, else taken with that extension and `size` bytes (-1: all of
    // them), whose bytes are the file's as far as it reaches.
    void Dispatch(const QString &name, const QString &extension, qint64 size, DispatchOutcome *out)
    {
        const QByteArray file = File(name);
        QVERIFY2(!file.isEmpty(), qPrintable(name));
        *out = DispatchFile(file);
        QCOMPARE(out->accepted, !extension.isEmpty());
        if (!out->accepted)
            return;
        QCOMPARE(out->extension, extension);
        QCOMPARE(out->size, size < 0 ? qint64(file.size()) : size);
        const int own = int(qMin<qint64>(out->size, file.size()));
        QCOMPARE(out->carved.left(own), file.left(own));
    }

    void CheckCase()
    {
        QFETCH(QString, name);
        QFETCH(QString, extension);
        QFETCH(qint64, size);
        QFETCH(QString, detail);
        QFETCH(quint64, contentTime);
        QFETCH(bool, skip);
        DispatchOutcome f;
        Dispatch(name, extension, size, &f);
        if (QTest::currentTestFailed() || !f.accepted)
            return;
        QCOMPARE(f.detail, detail);
        QCOMPARE(f.contentTime, contentTime);
        QCOMPARE(f.skip, skip);
    }
};

QTEST_GUILESS_MAIN(TestAvFinders)
#include "tst_av_finders.moc"
