// The media preview's choice of road by a found file's trimmed name and
// size: every video and audio suffix, cases and the ".mpe" overlap, ".dat"
// probed, ".3gpp" a video, the audio cap at exactly 200 MiB, the camera
// movie before any suffix; and the video-CD probe's bytes.
#include "ui/preview/kinds/MediaSuffixes.h"

#include <QtTest>

// Hands a name, a size and a camera flag to PlanMediaPreview() and checks the plan that comes
// back: which kind of preview, how many bytes at most, and whether a path is required. The suffix
// tests are then checked over full lists of their own, and the video-CD probe on short byte
// strings. The declaration here makes the enum known to Qt's meta-type system, which a test table
// needs before it can hold a column of that type and fetch it again.
Q_DECLARE_METATYPE(MediaPreviewRoad::Kind)

class TestMediaPreviewRoad : public QObject
{
    Q_OBJECT

private slots:
    void roads_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("camera");
        QTest::addColumn<MediaPreviewRoad::Kind>("kind");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("requirePath");
        // The cap is 200 * 1024 * 1024 bytes. The other size, 3221225472, is above what a 32-bit
        // int holds, so its product starts with 3LL to be computed in 64 bits.
        const qint64 cap = 209715200;
        const qint64 big = 3LL * 1024 * 1024 * 1024;
        // Qt Test checks that each streamed value has exactly the type of its column, hence the
        // qint64 around plain numbers. In the rows with a media road the limit equals the size and
        // the path is required, except for audio above the cap.
        QTest::newRow(".MP4") << "CLIP.MP4" << qint64(1000) << false << MediaPreviewRoad::Video << qint64(1000) << true;
        QTest::newRow(".mp4 then a space, trimmed by the caller")
            << QStringLiteral("clip.mp4 ").trimmed() << qint64(10) << false << MediaPreviewRoad::Video << qint64(10)
            << true;
        // Trimming is left to the caller: the space makes the ending ".mp4 ", which is no known
        // suffix. The last two values of a NoMediaRoad row only fill their columns, as roads()
        // returns before comparing them.
        QTest::newRow(".mp4 then a space, untrimmed") << "clip.mp4 " << qint64(10) << false
                                                      << MediaPreviewRoad::NoMediaRoad << qint64(10) << true;
        // The suffix is in both lists and the video road wins. On the audio road this size would
        // be cut to 209715200.
        QTest::newRow(".mpe is a video, never capped")
            << "a.mpe" << big << false << MediaPreviewRoad::Video << big << true;
        QTest::newRow(".3gpp") << "phone.3gpp" << qint64(5) << false << MediaPreviewRoad::Video << qint64(5) << true;
        QTest::newRow(".3gpp2") << "phone.3GPP2" << qint64(5) << false << MediaPreviewRoad::Video << qint64(5) << true;
        QTest::newRow(".dvcprohd") << "x.dvcprohd" << qint64(5) << false << MediaPreviewRoad::Video << qint64(5) << true;
        QTest::newRow(".dat probed") << "AVSEQ01.DAT" << qint64(7000) << false << MediaPreviewRoad::VideoCdProbe
                                     << qint64(7000) << true;
        // The cap itself still counts as within the limit. One byte more, 209715201, keeps the
        // audio road but lowers the limit to the cap and drops the need for a path.
        QTest::newRow("audio at the cap") << "song.wav" << cap << false << MediaPreviewRoad::Audio << cap << true;
        QTest::newRow("audio one byte over the cap")
            << "song.wav" << cap + 1 << false << MediaPreviewRoad::Audio << cap << false;
        QTest::newRow(".FLAC") << "a.FLAC" << qint64(3) << false << MediaPreviewRoad::Audio << qint64(3) << true;
        QTest::newRow(".cda") << "Track01.cda" << qint64(44) << false << MediaPreviewRoad::Audio << qint64(44) << true;
        QTest::newRow(".m3u") << "list.m3u" << qint64(44) << false << MediaPreviewRoad::Audio << qint64(44) << true;
        QTest::newRow("camera movie, any name")
            << "FILE0001" << qint64(900) << true << MediaPreviewRoad::CameraVideo << qint64(900) << true;
        // The camera flag is decided before the suffix, so this file escapes the audio cap and
        // keeps its full 209715205 bytes as the limit.
        QTest::newRow("camera movie named .wav")
            << "x.wav" << cap + 5 << true << MediaPreviewRoad::CameraVideo << cap + 5 << true;
        QTest::newRow("no suffix") << "README" << qint64(9) << false << MediaPreviewRoad::NoMediaRoad << qint64(9)
                                   << true;
        QTest::newRow("suffix inside the name") << "clip.mp4.part" << qint64(9) << false
                                                << MediaPreviewRoad::NoMediaRoad << qint64(9) << true;
        QTest::newRow("a picture") << "a.jpg" << qint64(9) << false << MediaPreviewRoad::NoMediaRoad << qint64(9)
                                   << true;
    }
    void roads()
    {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(bool, camera);
        QFETCH(MediaPreviewRoad::Kind, kind);
        QFETCH(qint64, limit);
        QFETCH(bool, requirePath);
        const MediaPreviewRoad road = PlanMediaPreview(name, size, camera);
        QCOMPARE(road.kind, kind);
        // Without a road only the kind has a meaning that this test fixes.
        if (kind == MediaPreviewRoad::NoMediaRoad)
            return;
        QCOMPARE(road.limit, limit);
        QCOMPARE(road.requirePath, requirePath);
    }

    // Every suffix of both lists, in any case.
    void everySuffix()
    {
        // "dat" belongs here although PlanMediaPreview() sends it to the probe: the suffix test
        // and the choice of road are separate answers. "mpe" stands in both lists and must pass
        // both tests.
        const QStringList videos = QStringLiteral(
            "wmv avi mpeg mpg asf mov mp4 3gp 3g2 mts divx flv m4v vob mkv webm hdmov mxf ogm m1v m2ts m2t dv f4v "
            "svi tod ogv mpv avchd mp2 mpe m2v wm amv mp4v 3gp2 3gpp2 qt hdv f4p ts dat ps dvcpro dvcprohd 3gpp")
                                       .split(QLatin1Char(' '));
        const QStringList audio = QStringLiteral(
            "wma wav mp3 midi mid aac aif aiff amr au caf dss m4a ogg ra rm m4r m4b aifc f4a m4p f4b oga ogx snd mpa "
            "mpe m3u flac adt adts cda")
                                      .split(QLatin1Char(' '));
        // The counts guard the two lists above against a suffix lost in an edit, which the loops
        // alone would not notice.
        QCOMPARE(videos.size(), 46);
        QCOMPARE(audio.size(), 32);
        for (const QString &s : videos) {
            // The suffix is passed as the message because a loop has no row name to show which one
            // failed.
            QVERIFY2(EndsWithVideoSuffix(QStringLiteral("x.") + s), qPrintable(s));
            QVERIFY2(EndsWithVideoSuffix(QStringLiteral("X.") + s.toUpper()), qPrintable(s));
        }
        for (const QString &s : audio) {
            QVERIFY2(EndsWithAudioSuffix(QStringLiteral("x.") + s), qPrintable(s));
            QVERIFY2(EndsWithAudioSuffix(QStringLiteral("x.") + s.toUpper()), qPrintable(s));
        }
        QVERIFY(!EndsWithAudioSuffix(QStringLiteral("x.mp4")));
        QVERIFY(!EndsWithVideoSuffix(QStringLiteral("x.wav")));
    }

    void videoCdProbe_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("track");
        // The length is given because the bytes contain zeros. Without it the constructor would
        // stop at the first one and keep 5 of the 16 bytes.
        QTest::newRow("RIFF CDXA") << QByteArray("RIFF\x10\0\0\0CDXAfmt ", 16) << true;
        QTest::newRow("RIFF WAVE") << QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16) << false;
        QTest::newRow("CDXA at 0") << QByteArray("CDXA\x10\0\0\0RIFFfmt ", 16) << false;
        // The second tag fills bytes 8 to 11, so a track needs at least 12 bytes. These 11 end one
        // letter short and must be refused.
        QTest::newRow("cut after RIFF") << QByteArray("RIFF\x10\0\0\0CDX", 11) << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void videoCdProbe()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, track);
        QCOMPARE(IsVideoCdTrack(bytes), track);
    }
};

QTEST_GUILESS_MAIN(TestMediaPreviewRoad)
#include "tst_media_preview_road.moc"
