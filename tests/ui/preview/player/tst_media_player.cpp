// The media player on Qt Multimedia's GStreamer back end, offscreen, over
// 3-second files that ffmpeg wrote in every container the preview plays
// (ffprobe's durations as oracle): each plays to its end, its duration and
// time label agree with ffprobe, the probes feed both strips, the end
// resets them; broken and missing files end with the back end's sentence;
// without the multimedia plugins the controls stay disabled. Every wait
// follows the player's own state signals.
#include "../../kit/KitTestSupport.h"

#include "FixtureRun.h"
#include "ui/kit/KitLabels.h"
#include "ui/preview/player/HistogramWidget.h"
#include "ui/preview/player/Player.h"
#include "ui/preview/player/PlayerControls.h"

#include <QAudioProbe>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVideoProbe>

#include <utility>

namespace {

constexpr int kPlayTimeoutMs = 120000;

struct ProbeCounts
{
    int frames = 0;
    int mappableRgb32 = 0;
    QList<QAudioFormat::SampleType> sampleTypes;
    QList<int> sampleSizes;
};

} // namespace

class TestMediaPlayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        PrepareKitEnvironment();
        {
            Player player;
            QVERIFY(player.mediaPlayer()->isAvailable());
            QVERIFY(player.controls()->isEnabled());
            QVERIFY(player.fullScreenButton()->isEnabled());
        }
        QVERIFY(m_dir.isValid());
        QString error;
        QVERIFY2(RunFixtureScript(QStringLiteral("make_media_samples.sh"), {m_dir.path()}, 60000, &error),
                 qPrintable(error));
        for (auto [name, table] : {std::pair{"durations.txt", &m_durations}, std::pair{"frames.txt", &m_frames}}) {
            QFile file(m_dir.filePath(QLatin1String(name)));
            QVERIFY(file.open(QIODevice::ReadOnly));
            for (const QByteArray &line : file.readAll().split('\n')) {
                const QList<QByteArray> fields = line.split(' ');
                if (fields.size() == 2)
                    table->insert(QString::fromLatin1(fields[0]), fields[1].toDouble());
            }
        }
    }
    void cleanupTestCase() { FinishKitEnvironment(); }

    // The back end's plugins are looked up in the library paths once: a
    // program started without them builds a player that cannot play, with
    // its controls and full-screen button disabled (this program again,
    // in its plugin-less mode).
    void noMediaService()
    {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--without-media-plugins")});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == 0, child.readAllStandardError().constData());
    }

    void playsToItsEnd_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("video");
        for (const char *name : {"clip.mp4", "clip_nob.mp4", "clip.mov", "clip.mkv", "clip.webm", "clip.avi",
                                 "clip.wmv", "clip.mpg", "clip.dat"})
            QTest::newRow(name) << QString::fromLatin1(name) << true;
        for (const char *name : {"tone.wav", "tone.mp3", "tone.flac", "tone.m4a", "tone.ogg"})
            QTest::newRow(name) << QString::fromLatin1(name) << false;
    }
    void playsToItsEnd()
    {
        QFETCH(QString, file);
        QFETCH(bool, video);
        gApp.Theme = ThemeDark;
        Player player;
        player.resize(320, 300);
        player.show();
        QMediaPlayer *media = player.mediaPlayer();

        ProbeCounts counts;
        QVideoProbe videoProbe;
        connect(&videoProbe, &QVideoProbe::videoFrameProbed, this, [&counts](const QVideoFrame &probed) {
            ++counts.frames;
            QVideoFrame frame(probed);
            if (frame.pixelFormat() == QVideoFrame::Format_RGB32 && frame.map(QAbstractVideoBuffer::ReadOnly)) {
                ++counts.mappableRgb32;
                frame.unmap();
            }
        });
        QVERIFY(videoProbe.setSource(media));
        QAudioProbe audioProbe;
        connect(&audioProbe, &QAudioProbe::audioBufferProbed, this, [&counts](const QAudioBuffer &buffer) {
            if (counts.sampleTypes.size() < 4) {
                counts.sampleTypes << buffer.format().sampleType();
                counts.sampleSizes << buffer.format().sampleSize();
            }
        });
        QVERIFY(audioProbe.setSource(media));
        QSignalSpy errors(media, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error));
        bool fedVideoStrip = false;
        bool fedAudioStrip = false;
        connect(media, &QMediaPlayer::positionChanged, this, [&] {
            fedVideoStrip = fedVideoStrip || !player.videoHistogram()->histogram().isEmpty();
            fedAudioStrip = fedAudioStrip || !player.audioHistogram()->levelBars().isEmpty();
        });

        // The end is passed on at once (the playlist then has no current
        // media): the statuses are collected as they come.
        // What the player shows at the end (connected after the player's
        // own slots, so they have run).
        QList<QMediaPlayer::MediaStatus> statuses;
        qint64 durationAtEnd = -1;
        QString labelAtEnd;
        int sliderMaximumAtEnd = -1;
        QString loadingTitle;
        connect(media, &QMediaPlayer::mediaStatusChanged, this, [&](QMediaPlayer::MediaStatus status) {
            statuses << status;
            if (status == QMediaPlayer::LoadingMedia && loadingTitle.isNull())
                loadingTitle = player.windowTitle();
            if (status == QMediaPlayer::EndOfMedia) {
                durationAtEnd = media->duration();
                labelAtEnd = player.timeLabel()->text();
                sliderMaximumAtEnd = player.positionSlider()->maximum();
            }
        });
        player.loadFile(m_dir.filePath(file));
        media->play();
        QTRY_VERIFY_WITH_TIMEOUT(statuses.contains(QMediaPlayer::EndOfMedia), kPlayTimeoutMs);
        QVERIFY2(errors.isEmpty(), qPrintable(media->errorString()));
        // No track text yet while the file loads: a blank, a bar, a blank
        // and the loading text.
        QCOMPARE(loadingTitle, QStringLiteral(" | Wait while preparing preview\u2026"));

        const QString probed = file == QLatin1String("clip.dat") ? QStringLiteral("clip.mpg") : file;
        QVERIFY(m_durations.contains(probed));
        const qint64 expectedMs = qint64(m_durations.value(probed) * 1000);
        QVERIFY2(qAbs(durationAtEnd - expectedMs) <= 100,
                 qPrintable(QStringLiteral("%1 ms against ffprobe's %2 ms").arg(durationAtEnd).arg(expectedMs)));
        // Whole seconds: an MPEG program stream reports 2.94 s, the others 3.
        const QString total = durationAtEnd >= 3000 ? QStringLiteral("/ 00:03") : QStringLiteral("/ 00:02");
        QVERIFY2(labelAtEnd.endsWith(total), qPrintable(labelAtEnd));
        QCOMPARE(sliderMaximumAtEnd, int(durationAtEnd / 1000));

        if (video) {
            // Mappable RGB32 pictures, no more than ffprobe counts: the video
            // sink plays in real time and may drop a late frame on a busy
            // machine (offscreen, idle, all of them arrive).
            QVERIFY(counts.frames > 0);
            QVERIFY2(counts.frames <= int(m_frames.value(probed)), qPrintable(QString::number(counts.frames)));
            QCOMPARE(counts.mappableRgb32, counts.frames);
            QVERIFY(fedVideoStrip);
        }
        QVERIFY(!counts.sampleTypes.isEmpty());
        for (int i = 0; i < counts.sampleTypes.size(); ++i) {
            const bool pcm = (counts.sampleTypes[i] == QAudioFormat::Float && counts.sampleSizes[i] == 32)
                             || (counts.sampleTypes[i] == QAudioFormat::SignedInt && counts.sampleSizes[i] == 16);
            QVERIFY(pcm);
        }

        // The end stops the player: both strips are reset.
        QTRY_COMPARE(media->state(), QMediaPlayer::StoppedState);
        QTRY_VERIFY(player.audioHistogram()->levelBars().isEmpty());
        QTRY_COMPARE(player.videoHistogram()->histogram(), QVector<qreal>(128, 0.0));
        QCOMPARE(player.controls()->state(), QMediaPlayer::StoppedState);
    }

    // Files that cannot play end with the back end's own sentence as the
    // status text; the error comes after the media status.
    void failsWithSentence_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("sentence");
        // GStreamer does not always answer for a cut file: then the player
        // gives up on its own after its load limit.
        QTest::newRow("mp4 without moov") << "cut.mp4" << "This file contains no playable streams.";
        QTest::newRow("random bytes") << "noise.bin" << "Could not determine type of stream.";
        QTest::newRow("missing file") << "gone.mp4" << "Resource not found.";
    }
    void failsWithSentence()
    {
        QFETCH(QString, file);
        QFETCH(QString, sentence);
        Player player;
        player.setLoadLimit(10000);
        QMediaPlayer *media = player.mediaPlayer();
        QList<QMediaPlayer::MediaStatus> statuses;
        connect(media, &QMediaPlayer::mediaStatusChanged, this,
                [&statuses](QMediaPlayer::MediaStatus status) { statuses << status; });
        // The texts when the error arrives (the player's slot has run).
        QStringList errorTexts;
        QList<int> statusCountAtError;
        connect(media, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), this, [&] {
            errorTexts << media->errorString() << player.statusText() << player.windowTitle();
            statusCountAtError << statuses.size();
        });
        // The back end prints the error it reports; a cut file may never
        // get one (see above).
        if (file != QLatin1String("cut.mp4"))
            QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Error: \"%1\"").arg(sentence)));
        player.loadFile(m_dir.filePath(file));
        media->play();
        const bool failed = QTest::qWaitFor(
            [&] { return !errorTexts.isEmpty() || player.statusText() == Player::loadGaveUpText(); }, kPlayTimeoutMs);
        if (failed && errorTexts.isEmpty()) {
            // Still loading when the limit passed: stopped, with its sentence.
            QCOMPARE(file, QStringLiteral("cut.mp4"));
            QCOMPARE(player.windowTitle(), QStringLiteral(" | ") + Player::loadGaveUpText());
            QVERIFY(!statuses.contains(QMediaPlayer::LoadedMedia));
            return;
        }
        QStringList seen;
        for (QMediaPlayer::MediaStatus status : qAsConst(statuses))
            seen << QString::number(int(status));
        QVERIFY2(failed, qPrintable(QStringLiteral("no error; media statuses ") + seen.join(QLatin1Char(' '))));
        QCOMPARE(errorTexts.mid(0, 3), QStringList({sentence, sentence, QStringLiteral(" | ") + sentence}));
        QTRY_VERIFY(statuses.contains(QMediaPlayer::InvalidMedia));
        // The status came first.
        QVERIFY(statusCountAtError.first() > 0);
    }

private:
    QTemporaryDir m_dir;
    QHash<QString, double> m_durations;
    QHash<QString, double> m_frames;
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    if (argc > 1 && qstrcmp(argv[1], "--without-media-plugins") == 0) {
        QCoreApplication::setLibraryPaths({});
        Player player;
        return !player.mediaPlayer()->isAvailable() && !player.controls()->isEnabled()
                       && !player.fullScreenButton()->isEnabled()
                   ? 0
                   : 1;
    }
    TestMediaPlayer test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_media_player.moc"
