/*
 * Builds a row of buttons and a volume slider and keeps their pictures and enabled state matched
 * to a mirrored player state. Calls come in through setState, setVolume and setMuted; clicks go
 * out as signals, chosen from the mirrored m_state and m_muted. A click by itself changes neither
 * member, so whoever receives a request must report the result back through those slots, or the
 * next click asks for the same thing again. Volumes are linear outside the class and logarithmic
 * on the slider.
 */
#include "ui/preview/player/PlayerControls.h"

#include "core/GlobalApp.h"
#include "ui/preview/player/PlayerLook.h"

#include <QAudio>
#include <QBoxLayout>
#include <QSlider>
#include <QToolButton>

#include <cmath>

namespace {

QString PlaySheet()
{
    return PlayerButtonSheet("QToolButton", QStringLiteral("img_Play"), QStringLiteral("img_PlayHover"));
}

QString PauseSheet()
{
    return PlayerButtonSheet("QToolButton", QStringLiteral("img_Pause"), QStringLiteral("img_PauseHover"));
}

// Stop gets a disabled picture because it is the one button that setState switches off.
QString StopSheet()
{
    return PlayerButtonSheet("QToolButton", QStringLiteral("img_VideoStop"),
                             QStringLiteral("img_VideoStopHover"), QStringLiteral("img_VideoStopDisable"));
}

QString VolumeSheet()
{
    return PlayerButtonSheet("QToolButton", QStringLiteral("img_Volume"), QStringLiteral("img_VolumeHover"));
}

QString MutedSheet()
{
    return PlayerButtonSheet("QToolButton", QStringLiteral("img_VolumeMute"),
                             QStringLiteral("img_VolumeMuteHover"));
}

// The cast cuts the fraction: 17 design pixels at a UiScale of 1.5 make 25.5, hence 25.
int ScaledPixels(int design)
{
    return int(float(design) * gApp.UiScale);
}

} // namespace

PlayerControls::PlayerControls(QWidget *parent) : QWidget(parent)
{
    const QSize buttonSize(ScaledPixels(24), ScaledPixels(17));

    m_playButton = new QToolButton(this);
    m_playButton->setObjectName(QStringLiteral("PlayButton"));
    m_playButton->setFixedSize(buttonSize);
    m_playButton->setStyleSheet(PlaySheet());
    connect(m_playButton, &QAbstractButton::clicked, this, &PlayerControls::playClicked);

    m_stopButton = new QToolButton(this);
    m_stopButton->setObjectName(QStringLiteral("StopButton"));
    m_stopButton->setFixedSize(buttonSize);
    // Matches the initial m_state: setState returns early when its first report is StoppedState,
    // so it would not disable the button then.
    m_stopButton->setEnabled(false);
    m_stopButton->setStyleSheet(StopSheet());
    connect(m_stopButton, &QAbstractButton::clicked, this, &PlayerControls::stop);

    m_muteButton = new QToolButton(this);
    m_muteButton->setObjectName(QStringLiteral("MuteButton"));
    m_muteButton->setFixedSize(buttonSize);
    m_muteButton->setStyleSheet(VolumeSheet());
    connect(m_muteButton, &QAbstractButton::clicked, this, &PlayerControls::muteClicked);

    m_volumeSlider = new QSlider(Qt::Horizontal, this);
    m_volumeSlider->setObjectName(QStringLiteral("VolumeSlider"));
    m_volumeSlider->setRange(0, 100);
    m_volumeSlider->setFixedWidth(ScaledPixels(50));
    m_volumeSlider->setStyleSheet(PlayerSliderSheet(QStringLiteral("img_SoundSlider")));
    connect(m_volumeSlider, &QSlider::valueChanged, this, &PlayerControls::onVolumeSliderValueChanged);

    auto *row = new QBoxLayout(QBoxLayout::LeftToRight);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_playButton);
    row->addWidget(m_stopButton);
    row->addWidget(m_muteButton);
    row->addWidget(m_volumeSlider);
    row->setSpacing(5);
    setLayout(row);
}

PlayerControls::~PlayerControls() = default;

// Dividing by qreal(100) keeps the fraction that an integer division would lose. Volume 50 becomes
// 0.5, on the logarithmic scale 0.9, and so position 90.
int PlayerControls::SliderPositionOfVolume(int volume)
{
    const qreal logarithmic =
        QAudio::convertVolume(volume / qreal(100), QAudio::LinearVolumeScale, QAudio::LogarithmicVolumeScale);
    return int(std::lround(logarithmic * 100));
}

// Inverse of SliderPositionOfVolume up to rounding: position 90 gives 50 again, but volume 51 also
// lands on position 90 and comes back as 50.
int PlayerControls::VolumeOfSliderPosition(int position)
{
    const qreal linear =
        QAudio::convertVolume(position / qreal(100), QAudio::LogarithmicVolumeScale, QAudio::LinearVolumeScale);
    return int(std::lround(linear * 100));
}

void PlayerControls::setState(QMediaPlayer::State state)
{
    // A repeated report ends here, which spares building and applying the same style sheet.
    if (state == m_state)
        return;
    m_state = state;
    switch (state) {
    case QMediaPlayer::StoppedState:
        m_stopButton->setEnabled(false);
        m_playButton->setStyleSheet(PlaySheet());
        break;
    case QMediaPlayer::PlayingState:
        m_stopButton->setEnabled(true);
        m_playButton->setStyleSheet(PauseSheet());
        break;
    // Paused shows the play picture as stopped does, but leaves stop usable.
    case QMediaPlayer::PausedState:
        m_stopButton->setEnabled(true);
        m_playButton->setStyleSheet(PlaySheet());
        break;
    }
}

void PlayerControls::setVolume(int volume)
{
    // The slider stays connected: a new position asks for its volume too.
    m_volumeSlider->setValue(SliderPositionOfVolume(volume));
}

void PlayerControls::setMuted(bool muted)
{
    if (muted == m_muted)
        return;
    m_muted = muted;
    m_muteButton->setStyleSheet(muted ? MutedSheet() : VolumeSheet());
}

void PlayerControls::playClicked()
{
    switch (m_state) {
    case QMediaPlayer::StoppedState:
    case QMediaPlayer::PausedState:
        emit play();
        break;
    case QMediaPlayer::PlayingState:
        emit pause();
        break;
    }
}

void PlayerControls::muteClicked()
{
    emit changeMuting(!m_muted);
}

// Runs for drags and for setVolume alike, since QSlider emits valueChanged whenever the value
// changes; an unchanged position emits nothing.
void PlayerControls::onVolumeSliderValueChanged()
{
    emit changeVolume(VolumeOfSliderPosition(m_volumeSlider->value()));
}
