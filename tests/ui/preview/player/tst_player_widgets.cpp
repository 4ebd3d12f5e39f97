// The media player's parts without playback: the controls' requests and
// looks by state, mute and volume; the video widget's keys; the playlist
// model's notifications; the histogram of frames, the levels of audio
// buffers and the strips they paint; the player's time label, status texts
// and playlist stepping.
#include "../../kit/KitTestSupport.h"

#include "ui/kit/KitLabels.h"
#include "ui/preview/player/HistogramWidget.h"
#include "ui/preview/player/Player.h"
#include "ui/preview/player/PlayerControls.h"
#include "ui/preview/player/PlaylistModel.h"
#include "ui/preview/player/VideoWidget.h"

#include <QAudio>
#include <QAudioBuffer>
#include <QLabel>
#include <QMediaPlaylist>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVideoFrame>

#include <cmath>
#include <cstring>

namespace {

// Builds the formats for the level tests. Rate, byte order and codec have fixed defaults, so a row
// spells out just what it varies; the "big-endian" and "not pcm" rows override the last two
// arguments to get formats that yield no levels at all.
QAudioFormat PcmFormat(int channels, int sampleSize, QAudioFormat::SampleType type,
                       QAudioFormat::Endian order = QAudioFormat::LittleEndian, const char *codec = "audio/pcm")
{
    QAudioFormat format;
    format.setSampleRate(8000);
    format.setChannelCount(channels);
    format.setSampleSize(sampleSize);
    format.setSampleType(type);
    format.setByteOrder(order);
    format.setCodec(QLatin1String(codec));
    return format;
}

// Wraps the samples' bytes as they lie in memory; nothing is converted. The format is a label on
// those bytes, so T has to have the width given as sampleSize, and for stereo the samples must
// alternate left, right. QByteArray copies the data, so the buffer outlives the vector.
template <typename T>
QAudioBuffer BufferOf(const QVector<T> &samples, const QAudioFormat &format)
{
    const QByteArray bytes(reinterpret_cast<const char *>(samples.constData()), int(samples.size() * sizeof(T)));
    return QAudioBuffer(bytes, format);
}

// Renders the widget into an image whether or not it is on screen; levelBars() relies on that for
// a bar it does not show. RGB32 gives every grab the same opaque pixel format for the colour
// comparisons.
QImage Grab(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A frame of `format` whose every byte is `value`.
QVideoFrame FilledFrame(QVideoFrame::PixelFormat format, int width, int height, int bytes, int stride, uchar value)
{
    // `bytes` is the size of all planes together, not of the luma alone: 8 x 4 in YUV420P takes 8
    // * 4 * 3 / 2 = 48 bytes, with `stride` the length of one luma line.
    QVideoFrame frame(bytes, QSize(width, height), stride, format);
    // The frame's memory can be reached only between map() and unmap(); before that bits() is null
    // and the fill would write through it.
    frame.map(QAbstractVideoBuffer::WriteOnly);
    std::memset(frame.bits(), value, size_t(bytes));
    frame.unmap();
    return frame;
}

} // namespace


// Tests the player's widgets one by one and then the Player that joins them. The tests share the
// global gApp, whose theme and scale must be set before a widget is built, since sheets and sizes
// are checked right after construction. Requests are watched with signal spies, looks through
// style sheets and grabbed pixels, and whatever arrives through the event loop is polled with the
// QTRY macros.
class TestPlayerWidgets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { PrepareKitEnvironment(); }
    void cleanupTestCase() { FinishKitEnvironment(); }
    // Runs before each test and again before each data row. Tests set gApp.Theme or gApp.UiScale
    // and do not put them back, so the reset has to come first, not last.
    void init() { ResetKitState(); }

    // --- Controls --------------------------------------------------------------------------

    // A click asks for play while stopped or paused and for pause while
    // playing; the state itself moves only with setState.
    void playClickFollowsState_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("request");
        QTest::newRow("stopped") << int(QMediaPlayer::StoppedState) << "play";
        QTest::newRow("playing") << int(QMediaPlayer::PlayingState) << "pause";
        QTest::newRow("paused") << int(QMediaPlayer::PausedState) << "play";
    }
    void playClickFollowsState()
    {
        QFETCH(int, state);
        QFETCH(QString, request);
        PlayerControls controls;
        // The state is set before the spies exist, so they count what the click causes and nothing
        // from the set-up.
        controls.setState(QMediaPlayer::State(state));
        QSignalSpy play(&controls, &PlayerControls::play);
        QSignalSpy pause(&controls, &PlayerControls::pause);
        QTest::mouseClick(controls.playButton(), Qt::LeftButton);
        // Both signals are checked in every row, so a click that sent the right request and the
        // other one as well would fail too.
        QCOMPARE(play.count(), request == QLatin1String("play") ? 1 : 0);
        QCOMPARE(pause.count(), request == QLatin1String("pause") ? 1 : 0);
        QCOMPARE(int(controls.state()), state);
    }

    // The play button's pictures and the stop button by state; the same
    // state twice restyles nothing; stop is forwarded.
    void stateLooks()
    {
        // The sheets name pictures from the theme's folder, so the theme has to be chosen before
        // the controls are built.
        gApp.Theme = ThemeLight;
        PlayerControls controls;
        // No setState has been called yet: new controls already show the stopped look, with
        // nothing to stop.
        QVERIFY(!controls.stopButton()->isEnabled());
        QVERIFY(controls.playButton()->styleSheet().contains(QLatin1String("Player/Light/img_Play.png")));
        // The whole sheet is compared, spaces and rule order included, so a change to how sheets
        // are put together shows up here even when the button looks the same.
        QCOMPARE(controls.stopButton()->styleSheet(),
                 QStringLiteral("QToolButton{background-color: transparent; border: 0px;color:#FFFFFF;border-radius: "
                                "0px;}QToolButton{border-image: url(:/images/Player/Light/img_VideoStop.png)}"
                                "QToolButton:hover { border-image: url(:/images/Player/Light/img_VideoStopHover.png)}"
                                "QToolButton:pressed { border-image: url(:/images/Player/Light/img_VideoStopHover.png);}"
                                "QToolButton:checked { border-image: url(:/images/Player/Light/img_VideoStopHover.png);}"
                                "QToolButton:disabled { border-image: url(:/images/Player/Light/img_VideoStopDisable.png);}"));

        controls.setState(QMediaPlayer::PlayingState);
        QVERIFY(controls.stopButton()->isEnabled());
        QVERIFY(controls.playButton()->styleSheet().contains(QLatin1String("img_Pause.png")));
        // A sheet set by hand stays: the second PlayingState restyles nothing.
        controls.playButton()->setStyleSheet(QStringLiteral("QToolButton{}"));
        // If this call restyled the button, the marker sheet set above would be replaced by the
        // pause pictures.
        controls.setState(QMediaPlayer::PlayingState);
        QCOMPARE(controls.playButton()->styleSheet(), QStringLiteral("QToolButton{}"));

        // Paused and stopped both offer play but with different pictures: img_PlayHover.png here,
        // img_Play.png for the fresh controls above.
        controls.setState(QMediaPlayer::PausedState);
        QVERIFY(controls.stopButton()->isEnabled());
        QVERIFY(controls.playButton()->styleSheet().contains(QLatin1String("img_PlayHover.png")));
        controls.setState(QMediaPlayer::StoppedState);
        QVERIFY(!controls.stopButton()->isEnabled());

        // The controls were just stopped, and a disabled button ignores clicks; without going back
        // to playing, the stop signal would not come.
        controls.setState(QMediaPlayer::PlayingState);
        QSignalSpy stop(&controls, &PlayerControls::stop);
        QTest::mouseClick(controls.stopButton(), Qt::LeftButton);
        QCOMPARE(stop.count(), 1);
    }

    // The mute button asks for the opposite and waits for the answer; an
    // equal answer leaves its sheet alone.
    void muting()
    {
        gApp.Theme = ThemeVibrant;
        PlayerControls controls;
        QSignalSpy muting(&controls, &PlayerControls::changeMuting);
        QTest::mouseClick(controls.muteButton(), Qt::LeftButton);
        QCOMPARE(muting.count(), 1);
        // The argument is the wanted mute state, not the present one: unmuted controls ask for
        // true. isMuted() stays false until setMuted() brings the answer.
        QCOMPARE(muting.at(0).at(0).toBool(), true);
        QVERIFY(!controls.isMuted());

        // A marker sheet: it survives setMuted(false), which changes nothing, and gives way to the
        // theme's picture once the state really changes.
        controls.muteButton()->setStyleSheet(QStringLiteral("QToolButton{}"));
        controls.setMuted(false);
        QCOMPARE(controls.muteButton()->styleSheet(), QStringLiteral("QToolButton{}"));
        controls.setMuted(true);
        QVERIFY(controls.isMuted());
        QVERIFY(controls.muteButton()->styleSheet().contains(QLatin1String("Player/Vibrant/img_VolumeMute.png")));
        QTest::mouseClick(controls.muteButton(), Qt::LeftButton);
        // The second request, now made from the muted state, so the opposite is false.
        QCOMPARE(muting.last().at(0).toBool(), false);
        controls.setMuted(false);
        QVERIFY(controls.muteButton()->styleSheet().contains(QLatin1String("img_Volume.png")));
    }

    // The slider is logarithmic: its ends give 0 and 100, a middle
    // position the linear volume QAudio gives; a volume from the player
    // moves the slider, which asks for (about) the same volume back.
    void volumeScale_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("volume");
        for (int position : {0, 100, 50, 25, 80}) {
            // The slider position is read as a loudness from 0 to 1 and turned into the linear
            // volume the media player takes. Position 50 gives about 0.15, hence volume 15, and
            // position 80 gives about 0.35, hence 35.
            const qreal linear = QAudio::convertVolume(position / qreal(100), QAudio::LogarithmicVolumeScale,
                                                       QAudio::LinearVolumeScale);
            QTest::addRow("position %d", position) << position << int(std::lround(linear * 100));
        }
    }
    void volumeScale()
    {
        QFETCH(int, position);
        QFETCH(int, volume);
        PlayerControls controls;
        // A slider reports only real changes. Starting from another value (1 for position 0,
        // otherwise 0) makes sure the move below is one, and doing so before the spy is made keeps
        // this step out of the count.
        controls.volumeSlider()->setValue(position == 0 ? 1 : 0);
        QSignalSpy asked(&controls, &PlayerControls::changeVolume);
        controls.volumeSlider()->setValue(position);
        QCOMPARE(asked.count(), 1);
        QCOMPARE(asked.at(0).at(0).toInt(), volume);
        // Checks the table's own expected value: silence and full volume must come out exactly,
        // with no rounding loss at the ends.
        if (position == 0 || position == 100)
            QCOMPARE(volume, position);

        controls.setVolume(volume);
        // Volumes are whole numbers, so the way back may miss by one. Position 25 asks for volume
        // 6 (6.2 rounded), and 6 on the logarithmic scale lies near 24.1, not 25.
        QVERIFY(qAbs(controls.volumeSlider()->value() - position) <= 1);
    }

    // Without a theme every control keeps Qt's own look; with one, the
    // slider's groove is scaled and its handle is the theme's.
    void sheetsByTheme()
    {
        // Zero stands for no theme. The inner block destroys these controls before the theme
        // changes, so the two halves do not mix.
        gApp.Theme = 0;
        {
            PlayerControls controls;
            for (QWidget *w : std::initializer_list<QWidget *>{controls.playButton(), controls.stopButton(),
                                                               controls.muteButton(), controls.volumeSlider()})
                QVERIFY2(w->styleSheet().isEmpty(), qPrintable(w->objectName()));
        }
        gApp.Theme = ThemeDark;
        // Set before the controls are built, because their sizes are checked straight after
        // construction. Widget sizes come out as whole pixels, while the groove's height goes into
        // the sheet as a fraction, 7.5px.
        gApp.UiScale = 1.5f;
        PlayerControls controls;
        QCOMPARE(controls.playButton()->size(), QSize(36, 25));
        QCOMPARE(controls.volumeSlider()->width(), 75);
        QCOMPARE(controls.volumeSlider()->styleSheet(),
                 QStringLiteral("QSlider::groove:horizontal {border: 1px;height:7.5px;background-color: "
                                "rgb(220,220,220);margin: 6px 0;}QSlider::handle:horizontal {image: "
                                "url(:/images/Player/Dark/img_SoundSlider.png);margin: -6px 0;border-radius: 0px;}"));
    }

    // --- Video widget ----------------------------------------------------------------------

    // Escape embedded goes on to the parent; in full screen it brings the
    // picture back. Alt+Enter and the double-click switch.
    void videoWidgetKeys()
    {
        QWidget parent;
        // Owned by `parent`, which deletes it at the end of the test; it must not be deleted here
        // as well.
        auto *video = new VideoWidget(&parent);
        parent.show();
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // Starts as accepted, so finding it unaccepted afterwards means that somebody refused it.
        // An ignored key travels on to the parent, and a plain QWidget ignores it too, so the
        // refusal is still visible here.
        escape.setAccepted(true);
        QApplication::sendEvent(video, &escape);
        QVERIFY(!escape.isAccepted());
        QVERIFY(!video->isFullScreen());

        video->setFullScreen(true);
        // Polled, because the switch to or from full screen may need the event loop to finish.
        QTRY_VERIFY(video->isFullScreen());
        // A fresh event: the first one still carries the refused state from the embedded case.
        QKeyEvent escapeFull(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(video, &escapeFull);
        QVERIFY(escapeFull.isAccepted());
        QTRY_VERIFY(!video->isFullScreen());

        QKeyEvent altEnter(QEvent::KeyPress, Qt::Key_Enter, Qt::AltModifier);
        QApplication::sendEvent(video, &altEnter);
        QTRY_VERIFY(video->isFullScreen());
        // The widget is in full screen from Alt+Enter, so the double-click is tested as the way
        // out; the way in by double-click is not covered.
        QTest::mouseDClick(video, Qt::LeftButton);
        QTRY_VERIFY(!video->isFullScreen());
        QCOMPARE(video->toolTip(), QStringLiteral("Double-click to open or exit full screen preview."));
        QCOMPARE(video->palette().color(QPalette::Inactive, QPalette::Window), QColor(Qt::black));
    }

    // --- Playlist model --------------------------------------------------------------------

    void playlistModel()
    {
        // A model without a playlist has to act as an empty list: no rows, and no valid index for
        // a view to ask about.
        PlaylistModel model;
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(!model.index(0, 0).isValid());

        auto *playlist = new QMediaPlaylist;
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.setPlaylist(playlist);
        QCOMPARE(reset.count(), 1);
        for (const char *name : {"/tmp/a/clip.mp4", "/var/x/other.mkv", "/b/third.wav"})
            playlist->addMedia(QUrl::fromLocalFile(QLatin1String(name)));
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.columnCount(), 1);
        // The text is the file name without its folders.
        QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("clip.mp4"));
        QVERIFY(!model.index(0, 1).isValid());
        QVERIFY(!model.index(3, 0).isValid());
        // The list is flat: an item has no children, or a tree-minded view would look for rows
        // beneath it.
        QCOMPARE(model.rowCount(model.index(0, 0)), 0);
        QVERIFY(!model.data(model.index(0, 0), Qt::DecorationRole).isValid());
        // A stored text takes the place of the file name for that row.
        QVERIFY(model.setData(model.index(1, 0), QStringLiteral("stored")));
        QCOMPARE(model.data(model.index(1, 0)).toString(), QStringLiteral("stored"));

        // Both spies are made after the three additions, so their counts start from nothing.
        QSignalSpy removing(&model, &QAbstractItemModel::rowsAboutToBeRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        playlist->clear();
        // Clearing three items is announced once, as rows 0 to 2. Argument 0 of these signals is
        // the parent index; 1 and 2 are the first and last row.
        QCOMPARE(removing.count(), 1);
        QCOMPARE(removing.at(0).at(1).toInt(), 0);
        QCOMPARE(removing.at(0).at(2).toInt(), 2);
        QCOMPARE(model.rowCount(), 0);
        playlist->addMedia(QUrl::fromLocalFile(QStringLiteral("/c/next.mp3")));
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.at(0).at(1).toInt(), 0);
        QCOMPARE(inserted.at(0).at(2).toInt(), 0);
        // Row 0 shows the new item's name, so nothing of the cleared list lingers in the row.
        QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("next.mp3"));

        // The same playlist again: kept, the model reset.
        model.setPlaylist(playlist);
        // The second reset in all, after the one from the first setPlaylist: adding and clearing
        // went through the row signals and reset nothing.
        QCOMPARE(reset.count(), 2);
        QCOMPARE(model.playlist(), playlist);
        QCOMPARE(model.rowCount(), 1);
    }

    // --- Levels of audio buffers -----------------------------------------------------------

    void bufferLevels_data()
    {
        QTest::addColumn<QAudioBuffer>("buffer");
        QTest::addColumn<QVector<qreal>>("levels");
        // A channel's level is its largest distance from the middle of the sample range, divided
        // by half that range. Unsigned 8-bit has its middle at 127.5, which no sample can hit, so
        // silence (128) gives 0.5 / 127.5, about 0.004, and not zero.
        QTest::newRow("unsigned 8-bit silence")
            << BufferOf(QVector<quint8>(64, 128), PcmFormat(2, 8, QAudioFormat::UnSignedInt))
            << QVector<qreal>{0.5 / 127.5, 0.5 / 127.5};
        // The lowest sample is one further from zero than the highest, so the level goes slightly
        // over 1. Code that takes levels has to bear that; levelBars() paints such a one.
        QTest::newRow("signed 16-bit -32768")
            << BufferOf(QVector<qint16>{100, -32768, 5, 7}, PcmFormat(1, 16, QAudioFormat::SignedInt))
            << QVector<qreal>{32768.0 / 32767.0};
        // Samples alternate between the channels: the left has 16384 and -8192, peak 16384; the
        // right has -100 and 200, peak 200.
        QTest::newRow("signed 16-bit stereo")
            << BufferOf(QVector<qint16>{16384, -100, -8192, 200}, PcmFormat(2, 16, QAudioFormat::SignedInt))
            << QVector<qreal>{16384.0 / 32767.0, 200.0 / 32767.0};
        // The sign is dropped, so -0.5 is the peak. Float levels are divided by 1.00003, which
        // puts this one just under 0.5.
        QTest::newRow("float")
            << BufferOf(QVector<float>{0.25f, -0.5f, 0.1f}, PcmFormat(1, 32, QAudioFormat::Float))
            << QVector<qreal>{0.5 / 1.00003};
        // Written as a subtraction because 2147483648 does not fit an int, so the lowest value
        // cannot be written as one negated literal.
        QTest::newRow("signed 32-bit")
            << BufferOf(QVector<qint32>{-2147483647 - 1, 0}, PcmFormat(1, 32, QAudioFormat::SignedInt))
            << QVector<qreal>{2147483648.0 / 2147483647.0};
        // Both samples lie 32767.5 from the middle, one above and one below, so the level is
        // exactly 1.
        QTest::newRow("unsigned 16-bit full")
            << BufferOf(QVector<quint16>{65535, 0}, PcmFormat(1, 16, QAudioFormat::UnSignedInt))
            << QVector<qreal>{(65535 - 32767.5) / 32767.5};
        // PCM of a width that is not measured still gives one level per channel, all zero, even
        // though the bytes are not silent. The 60 bytes are ten stereo frames of 2 x 3 bytes.
        QTest::newRow("24-bit zero") << QAudioBuffer(QByteArray(60, '\x7f'), PcmFormat(2, 24, QAudioFormat::SignedInt))
                                     << QVector<qreal>{0.0, 0.0};
        QTest::newRow("64-bit float zero")
            << QAudioBuffer(QByteArray(64, '\x3f'), PcmFormat(1, 64, QAudioFormat::Float)) << QVector<qreal>{0.0};
        // A format that is refused altogether gives an empty list, unlike the zeros of the two
        // rows above. The bytes are laid out as in the other rows; just the label differs.
        QTest::newRow("big-endian")
            << BufferOf(QVector<qint16>{1000}, PcmFormat(1, 16, QAudioFormat::SignedInt, QAudioFormat::BigEndian))
            << QVector<qreal>();
        QTest::newRow("not pcm")
            << BufferOf(QVector<qint16>{1000}, PcmFormat(1, 16, QAudioFormat::SignedInt, QAudioFormat::LittleEndian,
                                                        "audio/mpeg"))
            << QVector<qreal>();
        QTest::newRow("empty") << QAudioBuffer() << QVector<qreal>();
    }
    void bufferLevels()
    {
        QFETCH(QAudioBuffer, buffer);
        QFETCH(QVector<qreal>, levels);
        const QVector<qreal> got = computeBufferLevels(buffer);
        QCOMPARE(got.size(), levels.size());
        // qFuzzyCompare is relative and useless next to zero, so 1 is added to both sides; the
        // zero rows depend on it. The size check above keeps levels[i] in range.
        for (int i = 0; i < got.size(); ++i)
            QVERIFY2(qFuzzyCompare(1.0 + got[i], 1.0 + levels[i]), qPrintable(QString::number(got[i], 'g', 10)));
    }

    // One bar per channel, replaced when the channel count changes and
    // gone with the empty buffer; a loud bar is red over its width.
    void levelBars()
    {
        HistogramWidget strip;
        strip.resize(120, 30);
        strip.show();
        const QAudioFormat mono = PcmFormat(1, 16, QAudioFormat::SignedInt);
        const QAudioFormat stereo = PcmFormat(2, 16, QAudioFormat::SignedInt);
        strip.processBuffer(BufferOf(QVector<qint16>{-32768}, mono));
        QCOMPARE(strip.levelBars().size(), 1);
        // Good only until the channel count changes: the stereo buffer below replaces the bars, so
        // this pointer must not be used after it.
        QAudioLevel *first = strip.levelBars().at(0);
        QVERIFY(first->level() > 1.0);
        strip.processBuffer(BufferOf(QVector<qint16>{0, 16384}, stereo));
        QCOMPARE(strip.levelBars().size(), 2);
        // Counts the strip's real children, not just its list: the mono bar must be gone at once,
        // with no event loop run in between. One left behind would still be painted.
        QVERIFY(strip.findChildren<QAudioLevel *>().size() == 2);
        QCOMPARE(strip.levelBars().at(1)->level(), 16384.0 / 32767.0);
        strip.processBuffer(BufferOf(QVector<qint16>{10}, mono));
        QCOMPARE(strip.levelBars().size(), 1);

        QAudioLevel bar;
        bar.resize(40, 20);
        bar.setLevel(32768.0 / 32767.0);
        const QImage full = Grab(&bar);
        // Column 39 is the last of 40, so a level above 1 fills the bar to its edge.
        QCOMPARE(QColor(full.pixel(39, 10)), QColor(Qt::red));
        // A quarter of 40 pixels is 10: column 5 lies inside the red part, column 20 beyond it.
        bar.setLevel(0.25);
        const QImage quarter = Grab(&bar);
        QCOMPARE(QColor(quarter.pixel(5, 10)), QColor(Qt::red));
        QCOMPARE(QColor(quarter.pixel(20, 10)), QColor(Qt::black));
        QVERIFY(bar.minimumHeight() == 15 && bar.maximumHeight() == 30);

        strip.processBuffer(QAudioBuffer());
        QVERIFY(strip.levelBars().isEmpty());
        QVERIFY(strip.findChildren<QAudioLevel *>().isEmpty());
        const QImage black = Grab(&strip);
        QCOMPARE(QColor(black.pixel(60, 15)), QColor(Qt::black));
    }

    // --- Histogram of frames ---------------------------------------------------------------

    void frameHistogram_data()
    {
        QTest::addColumn<QVideoFrame>("frame");
        // The one bin expected to hold 1.0. The value -1 matches no bin, so such a row expects 128
        // zeros.
        QTest::addColumn<int>("fullBin");
        // Luma 255 everywhere: bin (255 x 128) >> 8 = 127.
        QTest::newRow("YUV420P luma 255") << FilledFrame(QVideoFrame::Format_YUV420P, 8, 4, 8 * 4 * 3 / 2, 8, 255)
                                          << 127;
        // Bin (16 x 128) >> 8 = 8. The frame takes 16 x 2 x 3 / 2 = 48 bytes, chroma included.
        QTest::newRow("NV12 luma 16") << FilledFrame(QVideoFrame::Format_NV12, 16, 2, 16 * 2 * 3 / 2, 16, 16) << 8;
        // Gray 0x80 in RGB32: (128 x 32) >> 5 = 128, bin 64.
        QTest::newRow("RGB32 gray") << FilledFrame(QVideoFrame::Format_RGB32, 4, 4, 4 * 4 * 4, 16, 0x80) << 64;
        QTest::newRow("empty frame") << QVideoFrame() << -1;
        // A pixel format without an image format.
        QTest::newRow("no image format") << FilledFrame(QVideoFrame::Format_Jpeg, 4, 4, 64, 16, 0x80) << -1;
    }
    void frameHistogram()
    {
        QFETCH(QVideoFrame, frame);
        QFETCH(int, fullBin);
        const QVector<qreal> histogram = ComputeFrameHistogram(frame, 128);
        // The size is the number asked for even when the frame cannot be read, so a caller can
        // index every bin without asking whether the frame was usable.
        QCOMPARE(histogram.size(), 128);
        for (int bin = 0; bin < 128; ++bin)
            QCOMPARE(histogram.at(bin), bin == fullBin ? 1.0 : 0.0);
        // No bins asked for gives an empty vector, whatever the frame.
        QVERIFY(ComputeFrameHistogram(frame, 0).isEmpty());
    }

    // Through the worker: the histogram comes back queued, frames that
    // arrive meanwhile are dropped (the empty frame never is), and the
    // strip is green under its bars and black above them.
    void histogramStrip()
    {
        HistogramWidget strip;
        // With 128 bins on 128 pixels each bin is one column, so column 127 below shows bin 127
        // and column 5 shows bin 5.
        strip.resize(128, 40);
        strip.show();
        QCOMPARE(QColor(Grab(&strip).pixel(10, 10)), QColor(Qt::black));

        const QVideoFrame white = FilledFrame(QVideoFrame::Format_YUV420P, 8, 4, 48, 8, 255);
        strip.processFrame(white);
        // The strip is busy from the call until the answer is delivered by the event loop. No
        // events run before the next processFrame, so that frame is sure to find it busy.
        QVERIFY(strip.isBusy());
        // Luma 0 would fill bin 0; that bin staying at zero below proves the frame was dropped.
        strip.processFrame(FilledFrame(QVideoFrame::Format_YUV420P, 8, 4, 48, 8, 0));
        QTRY_VERIFY(!strip.isBusy());
        // The second frame was dropped: bin 127 is the full one.
        QCOMPARE(strip.histogram().value(127), 1.0);
        QCOMPARE(strip.histogram().value(0), 0.0);
        const QImage bars = Grab(&strip);
        QCOMPARE(QColor(bars.pixel(127, 39)), QColor(Qt::green));
        // The top row is green as well: a bin of 1.0 reaches the strip's full height.
        QCOMPARE(QColor(bars.pixel(127, 0)), QColor(Qt::green));
        QCOMPARE(QColor(bars.pixel(5, 20)), QColor(Qt::black));

        strip.processFrame(white);
        QVERIFY(strip.isBusy());
        strip.processFrame(QVideoFrame());
        QTRY_VERIFY(!strip.isBusy());
        // The zeros are waited for and not read once, so the test does not depend on whether they
        // arrive before or after the strip turns idle.
        QTRY_COMPARE(strip.histogram(), QVector<qreal>(128, 0.0));
        QCOMPARE(QColor(Grab(&strip).pixel(127, 39)), QColor(Qt::black));
    }

    // --- Player ----------------------------------------------------------------------------

    void timeLabel_data()
    {
        QTest::addColumn<qint64>("current");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<QString>("text");
        // Times are whole seconds. With neither a position nor a duration there is no text at all,
        // which is how a new player starts.
        QTest::newRow("nothing") << qint64(0) << qint64(0) << QString();
        QTest::newRow("75 s at 5 s") << qint64(5) << qint64(75) << QStringLiteral("00:05 / 01:15");
        QTest::newRow("no duration yet") << qint64(3) << qint64(0) << QStringLiteral("00:03 / 00:00");
        // Hours appear only when the duration exceeds 3600 s. At exactly 3600 the short form
        // stays, and its minutes wrap round to 00:00.
        QTest::newRow("an hour exactly") << qint64(61) << qint64(3600) << QStringLiteral("01:01 / 00:00");
        // The duration picks the form for both halves, so 3599 s is written 00:59:59 although it
        // is under an hour.
        QTest::newRow("over an hour") << qint64(3599) << qint64(3601) << QStringLiteral("00:59:59 / 01:00:01");
        // 86400 s is one past 23:59:59, the last time of day, so the total is left blank while the
        // position still gets the long form.
        QTest::newRow("24 hours") << qint64(10) << qint64(86400) << QStringLiteral("00:00:10 / ");
    }
    void timeLabel()
    {
        QFETCH(qint64, current);
        QFETCH(qint64, duration);
        QFETCH(QString, text);
        QCOMPARE(Player::TimeLabelText(current, duration), text);
    }

    // What construction leaves: hidden texts empty, the controls brought
    // to the media player's state, the theme's looks, the strips black.
    void playerBuilt()
    {
        gApp.Theme = ThemeLight;
        Player player;
        QCOMPARE(player.windowTitle(), QString());
        QCOMPARE(player.timeLabel()->text(), QString());
        QCOMPARE(player.positionSlider()->orientation(), Qt::Horizontal);
        QCOMPARE(player.positionSlider()->maximum(), 0);
        QCOMPARE(player.fullScreenButton()->size(), QSize(24, 17));
        QCOMPARE(player.fullScreenButton()->toolTip(), QStringLiteral("Click here for full screen preview."));
        QVERIFY(player.fullScreenButton()->styleSheet().contains(QLatin1String("Player/Light/img_FullScreenHover.png")));
        QVERIFY(player.positionSlider()->styleSheet().contains(QLatin1String("Player/Light/img_VideoSlider.png")));
        QCOMPARE(player.timeLabel()->palette().color(QPalette::Disabled, QPalette::WindowText), QColor(80, 80, 80));
        // Compared through the same conversion the controls use, because the slider holds a
        // logarithmic position and the media player a linear volume; comparing the two numbers
        // directly would fail in the middle of the range.
        QCOMPARE(player.controls()->volumeSlider()->value(),
                 PlayerControls::SliderPositionOfVolume(player.mediaPlayer()->volume()));
        // Model, media player and Player must hold the same playlist object; otherwise the list
        // shown and the item played could drift apart.
        QCOMPARE(player.playlistModel()->playlist(), player.playlist());
        QCOMPARE(player.mediaPlayer()->playlist(), player.playlist());
        // Needs the multimedia plugins: a player without a working back end has its controls
        // disabled.
        QVERIFY(player.controls()->isEnabled());
    }

    // A missing ".m3u" is one media item; an existing one in capitals is
    // read as a playlist of its entries.
    void loadFileAndPlaylists()
    {
        QTemporaryDir dir;
        const QString list = dir.filePath(QStringLiteral("LIST.M3U"));
        QFile file(list);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("one.mp3\ntwo.mp3\nthree.mp3\n");
        // Closing writes the entries out to disk before the player reads the list.
        file.close();
        Player player;
        // Made before loadFile, so the signal is caught even if the list is read during the call.
        QSignalSpy loaded(player.playlist(), &QMediaPlaylist::loaded);
        player.loadFile(list);
        QTRY_COMPARE(loaded.count(), 1);
        QCOMPARE(player.playlist()->mediaCount(), 3);
        QCOMPARE(player.playlistModel()->data(player.playlistModel()->index(1, 0)).toString(), QStringLiteral("two.mp3"));

        player.loadFile(dir.filePath(QStringLiteral("gone.m3u")));
        // One item, not four: loading a file replaces what the playlist held.
        QCOMPARE(player.playlist()->mediaCount(), 1);
        QCOMPARE(player.playlistModel()->data(player.playlistModel()->index(0, 0)).toString(), QStringLiteral("gone.m3u"));
    }

    // Back to the previous item up to 5000 ms exactly, a rewind from 5001;
    // at the start of the second item the previous one becomes current.
    void previousClicked_data()
    {
        QTest::addColumn<qint64>("position");
        QTest::addColumn<bool>("rewinds");
        QTest::newRow("0 ms") << qint64(0) << false;
        QTest::newRow("5000 ms") << qint64(5000) << false;
        QTest::newRow("5001 ms") << qint64(5001) << true;
    }
    void previousClicked()
    {
        QFETCH(qint64, position);
        QFETCH(bool, rewinds);
        // The decision is a static function of the position, so the 5000 ms limit can be tested to
        // the millisecond without playing anything.
        QCOMPARE(Player::RewindsOnPrevious(position), rewinds);
        // The rest needs a real player at position 0, where a new one already stands; the other
        // rows end with the decision itself.
        if (position != 0)
            return;
        Player player;
        QTemporaryDir dir;
        // These files are not created: stepping through the playlist needs its entries, not
        // playable media.
        for (const char *name : {"a.wav", "b.wav"})
            player.playlist()->addMedia(QUrl::fromLocalFile(dir.filePath(QLatin1String(name))));
        player.playlist()->setCurrentIndex(1);
        player.previousClicked();
        QCOMPARE(player.playlist()->currentIndex(), 0);
    }
};

// Supplies main() with the QApplication the widgets need, so no widget may be built before the
// tests run.
QTEST_MAIN(TestPlayerWidgets)
#include "tst_player_widgets.moc"
