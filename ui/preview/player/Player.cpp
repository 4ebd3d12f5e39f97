/*
 * Builds the player widget around a QMediaPlayer and connects the two in both directions. Changes
 * of position, duration and status arrive in slots that update the slider, the time label and the
 * window title, while the slider and the controls send the user's wishes back to the media player.
 * Two probes tap the same playback for the analysis strips, which are reset when playback stops or
 * the playlist moves to another item. A timer runs while a file is loading and gives up on it when
 * that takes too long.
 */
#include "ui/preview/player/Player.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "ui/kit/KitLabels.h"
#include "ui/preview/player/HistogramWidget.h"
#include "ui/preview/player/PlayerControls.h"
#include "ui/preview/player/PlayerLook.h"
#include "ui/preview/player/PlaylistModel.h"
#include "ui/preview/player/VideoWidget.h"

#include <QApplication>
#include <QAudioProbe>
#include <QBoxLayout>
#include <QDebug>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMediaMetaData>
#include <QMediaPlaylist>
#include <QMetaObject>
#include <QPushButton>
#include <QTime>
#include <QVideoProbe>

namespace {

// The multimedia library's own name of an audio role.
QString AudioRoleName(QAudio::Role role)
{
    QString text;
    QDebug(&text).noquote().nospace() << role;
    return text;
}

// One value for red, green and blue alike: 255 makes the label white, 80 dark grey and 0 black.
int TimeLabelGrey()
{
    switch (gApp.Theme) {
    case ThemeDark:
    case ThemeVibrant: return 255;
    case ThemeLight: return 80;
    default: return 0;
    }
}

} // namespace

Player::Player(QWidget *parent) : QWidget(parent)
{
    // Lets probed buffers and frames pass through queued connections, which must copy their
    // arguments by registered type.
    qRegisterMetaType<QAudioBuffer>("QAudioBuffer");
    qRegisterMetaType<QVideoFrame>("QVideoFrame");

    m_player = new QMediaPlayer(this);
    m_player->setAudioRole(QAudio::VideoRole);
    qInfo().noquote() << "Supported audio roles:";
    for (QAudio::Role role : m_player->supportedAudioRoles())
        qInfo().noquote() << QStringLiteral("    ") + AudioRoleName(role);

    m_playlist = new QMediaPlaylist();
    m_player->setPlaylist(m_playlist);

    connect(m_player, &QMediaPlayer::durationChanged, this, &Player::durationChanged);
    connect(m_player, &QMediaPlayer::positionChanged, this, &Player::positionChanged);
    connect(m_player, QOverload<>::of(&QMediaObject::metaDataChanged), this, &Player::metaDataChanged);
    connect(m_playlist, &QMediaPlaylist::currentIndexChanged, this, &Player::playlistPositionChanged);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &Player::statusChanged);
    m_loadWatch.setSingleShot(true);
    m_loadWatch.setInterval(kLoadLimitMs);
    // Fires only if loading was not interrupted by another status, since statusChanged stops the
    // timer then. The status is still checked again, as it may have changed by the time the
    // timeout is handled.
    connect(&m_loadWatch, &QTimer::timeout, this, [this] {
        if (m_player->mediaStatus() != QMediaPlayer::LoadingMedia)
            return;
        // Stopping comes first: a status change that it sets off writes its own text, and the
        // message about giving up has to be the last one.
        m_player->stop();
        unsetCursor();
        showStatusText(loadGaveUpText());
    });
    connect(m_player, &QMediaPlayer::bufferStatusChanged, this, &Player::bufferingProgress);
    connect(m_player, &QMediaPlayer::videoAvailableChanged, this, &Player::videoAvailableChanged);
    connect(m_player, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), this, &Player::displayErrorMessage);
    connect(m_player, &QMediaPlayer::stateChanged, this, &Player::stateChanged);

    m_videoWidget = new VideoWidget(this);
    m_videoWidget->setObjectName(QStringLiteral("PlayerVideo"));
    m_player->setVideoOutput(m_videoWidget);

    m_playlistModel = new PlaylistModel(this);
    m_playlistModel->setPlaylist(m_playlist);

    m_slider = new MySlider(this);
    m_slider->setObjectName(QStringLiteral("PlayerPositionSlider"));
    m_slider->setOrientation(Qt::Horizontal);
    // The slider counts whole seconds and the media player milliseconds; durationChanged,
    // positionChanged and seek convert between them.
    m_slider->setRange(0, int(m_player->duration() / 1000));
    m_slider->setStyleSheet(PlayerSliderSheet(QStringLiteral("img_VideoSlider")));

    m_labelDuration = new QLabel(this);
    m_labelDuration->setObjectName(QStringLiteral("PlayerTimeLabel"));
    // sliderMoved reports dragging, so position updates coming from playback do not turn into
    // seeks.
    connect(m_slider, &QSlider::sliderMoved, this, &Player::seek);
    connect(m_slider, &MySlider::emitClicked, this, &Player::seek);

    const int grey = TimeLabelGrey();
    QPalette palette = m_labelDuration->palette();
    const QBrush brush(QColor(grey, grey, grey, 255), Qt::SolidPattern);
    // Set for all three groups, so that the label keeps its colour when the window loses focus or
    // the player is disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setBrush(group, QPalette::WindowText, brush);
    m_labelDuration->setPalette(palette);
    m_labelDuration->setAttribute(Qt::WA_TranslucentBackground);

    m_videoHistogram = new HistogramWidget(this);
    m_videoHistogram->setObjectName(QStringLiteral("PlayerVideoHistogram"));
    m_audioHistogram = new HistogramWidget(this);
    m_audioHistogram->setObjectName(QStringLiteral("PlayerAudioHistogram"));
    auto *histogramLayout = new QHBoxLayout;
    // The stretch factors give the audio strip twice the width of the video strip.
    histogramLayout->addWidget(m_videoHistogram, 1);
    histogramLayout->addWidget(m_audioHistogram, 2);

    m_videoProbe = new QVideoProbe(this);
    // Both strips are the same class; the slot a probe is connected to decides whether one shows a
    // histogram or level bars.
    connect(m_videoProbe, &QVideoProbe::videoFrameProbed, m_videoHistogram, &HistogramWidget::processFrame);
    m_videoProbe->setSource(m_player);
    m_audioProbe = new QAudioProbe(this);
    connect(m_audioProbe, &QAudioProbe::audioBufferProbed, m_audioHistogram, &HistogramWidget::processBuffer);
    m_audioProbe->setSource(m_player);

    m_controls = new PlayerControls(this);
    m_controls->setObjectName(QStringLiteral("PlayerControls"));
    // Signals report only later changes, so the controls are given the present state and volume
    // directly.
    m_controls->setState(m_player->state());
    m_controls->setVolume(m_player->volume());
    m_controls->setMuted(m_controls->isMuted());
    connect(m_controls, &PlayerControls::play, m_player, &QMediaPlayer::play);
    connect(m_controls, &PlayerControls::pause, m_player, &QMediaPlayer::pause);
    connect(m_controls, &PlayerControls::stop, m_player, &QMediaPlayer::stop);
    connect(m_controls, &PlayerControls::changeVolume, m_player, &QMediaPlayer::setVolume);
    connect(m_controls, &PlayerControls::changeMuting, m_player, &QMediaPlayer::setMuted);
    connect(m_controls, &PlayerControls::stop, m_videoWidget, QOverload<>::of(&QWidget::update));
    // The controls ask and the media player answers: what they show follows its signals, so a
    // change made through mediaPlayer() by the host reaches them too.
    connect(m_player, &QMediaPlayer::stateChanged, m_controls, &PlayerControls::setState);
    connect(m_player, &QMediaPlayer::volumeChanged, m_controls, &PlayerControls::setVolume);
    connect(m_player, &QMediaPlayer::mutedChanged, m_controls, &PlayerControls::setMuted);

    m_fullScreenButton = new QPushButton(QString(), this);
    m_fullScreenButton->setObjectName(QStringLiteral("PlayerFullScreenButton"));
    m_fullScreenButton->setToolTip(tr("Click here for full screen preview."));
    m_fullScreenButton->setFixedSize(24, 17);
    m_fullScreenButton->setStyleSheet(PlayerButtonSheet("QPushButton", QStringLiteral("img_FullScreen"),
                                                        QStringLiteral("img_FullScreenHover")));
    connect(m_fullScreenButton, &QPushButton::clicked, this, &Player::OnFullScreen);

    auto *displayLayout = new QGridLayout;
    displayLayout->addWidget(m_videoWidget, 0, 0);
    displayLayout->setColumnStretch(0, 1);
    displayLayout->setRowStretch(0, 1);
    displayLayout->setContentsMargins(2, 0, 2, 0);

    auto *controlLayout = new QGridLayout;
    controlLayout->addWidget(m_controls, 0, 0);
    controlLayout->addWidget(m_fullScreenButton, 0, 1);
    controlLayout->addLayout(histogramLayout, 0, 2);
    controlLayout->setColumnStretch(2, 1);
    controlLayout->setContentsMargins(2, 0, 2, 0);
    controlLayout->setSpacing(5);

    auto *timeLayout = new QHBoxLayout;
    timeLayout->addWidget(m_slider);
    timeLayout->addWidget(m_labelDuration);
    timeLayout->setContentsMargins(2, 0, 2, 0);

    auto *layout = new QVBoxLayout;
    layout->addLayout(displayLayout);
    layout->addLayout(timeLayout);
    layout->addLayout(controlLayout);
    layout->setSpacing(2);
    layout->setContentsMargins(0, 0, 0, 0);
    setLayout(layout);

    // Without a media service (no multimedia back end) nothing can play.
    if (!m_player->isAvailable()) {
        m_controls->setEnabled(false);
        m_fullScreenButton->setEnabled(false);
    }

    metaDataChanged();
}

Player::~Player() = default;

void Player::loadFile(const QString &path)
{
    m_loadedUrls = {QUrl::fromLocalFile(path)};
    m_playlist->clear();
    for (const QUrl &url : qAsConst(m_loadedUrls)) {
        // The suffix is compared without regard to case, so "LIST.M3U" is read as a playlist too.
        // An ".m3u" path that does not exist is added like any other media, which leaves reporting
        // the failure to the media player.
        const QFileInfo file(url.toLocalFile());
        if (url.isLocalFile() && file.exists() && file.suffix().compare(QLatin1String("m3u"), Qt::CaseInsensitive) == 0)
            m_playlist->load(url);
        else
            m_playlist->addMedia(url);
    }
}

// --- Position, duration and time label --------------------------------------------------------

void Player::durationChanged(qint64 duration)
{
    // Kept in whole seconds for updateTimeLabel, which needs the duration at each change of
    // position: 90500 ms become 90.
    m_duration = duration / 1000;
    m_slider->setMaximum(int(m_duration));
}

void Player::positionChanged(qint64 progress)
{
    // While the user holds the handle, playback must not pull it away, so only the label follows
    // the position then. The blocker keeps the slider's own signals from going out for a value
    // that was not set by the user.
    const QSignalBlocker blocker(m_slider);
    if (!m_slider->isSliderDown())
        m_slider->setValue(int(progress / 1000));
    updateTimeLabel(progress / 1000);
}

void Player::seek(int seconds)
{
    const QSignalBlocker blocker(m_slider);
    // Widened before multiplying: as an int, the milliseconds would overflow after about 24 days.
    m_player->setPosition(qint64(seconds) * 1000);
}

QString Player::TimeLabelText(qint64 currentSeconds, qint64 durationSeconds)
{
    if (currentSeconds == 0 && durationSeconds == 0)
        return QString();
    // Splits seconds into clock parts: 3725 becomes 1 hour, 2 minutes and 5 seconds. 25 hours make
    // an invalid QTime, whose text is empty.
    const auto clock = [](qint64 s) {
        return QTime(int((s / 3600) % 60), int((s / 60) % 60), int(s % 60), 0);
    };
    // The duration alone picks the format, so both sides have the same shape: 65 s of 3725 s reads
    // "00:01:05 / 01:02:05", and 65 s of 200 s reads "01:05 / 03:20".
    const QString format = durationSeconds > 3600 ? QStringLiteral("hh:mm:ss") : QStringLiteral("mm:ss");
    return clock(currentSeconds).toString(format) + QStringLiteral(" / ") + clock(durationSeconds).toString(format);
}

void Player::updateTimeLabel(qint64 seconds)
{
    m_labelDuration->setText(TimeLabelText(seconds, m_duration));
}

// --- Texts ------------------------------------------------------------------------------------

void Player::metaDataChanged()
{
    const QSignalBlocker blocker(m_slider);
    if (m_player->isMetaDataAvailable()) {
        // Both values go in with a single arg call, so a "%2" inside the artist's name is not
        // mistaken for a placeholder.
        SetTrackInfo(QStringLiteral("%1 - %2").arg(m_player->metaData(QMediaMetaData::AlbumArtist).toString(),
                                                   m_player->metaData(QMediaMetaData::Title).toString()));
    }
}

void Player::SetTrackInfo(const QString &info)
{
    m_trackInfo = info;
    // The status is passed again unchanged, just to have the title rebuilt with the new track
    // text.
    showStatusText(m_statusInfo);
}

void Player::showStatusText(const QString &text)
{
    // Remembered apart from the track text, so that either can change without losing the other;
    // together they read like "Artist - Song | Buffering 40%".
    m_statusInfo = text;
    if (m_statusInfo.isEmpty())
        setWindowTitle(m_trackInfo);
    else
        setWindowTitle(QStringLiteral("%1 | %2").arg(m_trackInfo, m_statusInfo));
}

QString Player::loadGaveUpText()
{
    return tr("The file could not be loaded for its preview.");
}

// Handles each status in three independent steps: the load timer, the cursor and the status text.
// Loading that follows another status starts the time limit afresh, and any status other than
// loading ends it.
void Player::statusChanged(QMediaPlayer::MediaStatus status)
{
    if (status == QMediaPlayer::LoadingMedia)
        m_loadWatch.start();
    else
        m_loadWatch.stop();
    switch (status) {
    case QMediaPlayer::LoadingMedia:
    case QMediaPlayer::StalledMedia:
    case QMediaPlayer::BufferingMedia:
        setCursor(QCursor(Qt::BusyCursor));
        break;
    default:
        unsetCursor();
        break;
    }
    switch (status) {
    case QMediaPlayer::UnknownMediaStatus:
    case QMediaPlayer::NoMedia:
    case QMediaPlayer::LoadedMedia:
        showStatusText(QString());
        break;
    case QMediaPlayer::LoadingMedia:
        showStatusText(tr("Wait while preparing preview\u2026"));
        break;
    case QMediaPlayer::StalledMedia:
    case QMediaPlayer::BufferingMedia:
    case QMediaPlayer::BufferedMedia:
        // Only "%1" is replaced and the last percent sign stays, so a buffer status of 40 ends in
        // "40%".
        showStatusText(tr("Wait while preparing to preview file %1%").arg(m_player->bufferStatus()));
        break;
    // The status text is left as it was; alert only draws attention to the window if it is not the
    // active one.
    case QMediaPlayer::EndOfMedia:
        QApplication::alert(this);
        break;
    case QMediaPlayer::InvalidMedia:
        displayErrorMessage();
        break;
    }
}

void Player::bufferingProgress(int progress)
{
    if (m_player->mediaStatus() == QMediaPlayer::StalledMedia)
        showStatusText(tr("Stalled %1%").arg(progress));
    else
        showStatusText(tr("Buffering %1%").arg(progress));
}

// Reached from the error signal as well as from the InvalidMedia status. Both read the text from
// the media player, so it does not matter which comes first.
void Player::displayErrorMessage()
{
    showStatusText(m_player->errorString());
}

// --- Histograms and full screen ---------------------------------------------------------------

void Player::resetHistograms()
{
    // Posted instead of called, so the resets line up behind calls already queued for the strips.
    // Each strip is the context of its own call, which Qt drops if the strip is destroyed first.
    // The empty frame passes the busy check in processFrame, and the empty buffer removes the
    // level bars.
    HistogramWidget *video = m_videoHistogram, *audio = m_audioHistogram;
    QMetaObject::invokeMethod(video, [video] { video->processFrame(QVideoFrame()); }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(audio, [audio] { audio->processBuffer(QAudioBuffer()); }, Qt::QueuedConnection);
}

void Player::stateChanged(QMediaPlayer::State state)
{
    // Pausing leaves the strips showing the last frame and levels.
    if (state == QMediaPlayer::StoppedState)
        resetHistograms();
}

void Player::playlistPositionChanged(int)
{
    // A playlist can go on to its next item without stopping, so stateChanged alone would leave
    // the old item's values on the strips.
    resetHistograms();
}

void Player::OnFullScreen()
{
    m_videoWidget->setFullScreen(!isFullScreen());
}

void Player::videoAvailableChanged(bool) {}

// --- Playlist navigation ----------------------------------------------------------------------

void Player::jump(const QModelIndex &index)
{
    // An invalid index, such as one from an empty view, is ignored. The row is used directly as
    // the position in the playlist, and the item is selected before play so that playback starts
    // with it.
    if (index.isValid()) {
        m_playlist->setCurrentIndex(index.row());
        m_player->play();
    }
}

void Player::previousClicked()
{
    // At 5001 ms the current item starts over; at 5000 ms or less the playlist steps back.
    if (RewindsOnPrevious(m_player->position()))
        m_player->setPosition(0);
    else
        m_playlist->previous();
}
