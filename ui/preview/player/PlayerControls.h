// The media player's row of playback controls: play/pause, stop, mute and a
// volume slider on a logarithmic scale. The row mirrors the media player's
// state, volume and mute flag through its slots and turns clicks into
// requests through its signals; the flags change only when the media
// player reports back.
#pragma once

#include <QMediaPlayer>
#include <QWidget>

class QSlider;
class QToolButton;

class PlayerControls : public QWidget
{
    Q_OBJECT
public:
    explicit PlayerControls(QWidget *parent = nullptr);
    ~PlayerControls() override;

    bool isMuted() const { return m_muted; }
    QMediaPlayer::State state() const { return m_state; }

    QToolButton *playButton() const { return m_playButton; }
    QToolButton *stopButton() const { return m_stopButton; }
    QToolButton *muteButton() const { return m_muteButton; }
    QSlider *volumeSlider() const { return m_volumeSlider; }

    // The slider position (logarithmic, 0 to 100) of a linear volume and
    // back, each rounded to the nearest whole number, halves away from 0.
    static int SliderPositionOfVolume(int volume);
    static int VolumeOfSliderPosition(int position);

signals:
    void play();
    void pause();
    void stop();
    void changeVolume(int volume);
    void changeMuting(bool muting);

public slots:
    void setState(QMediaPlayer::State state);
    void setVolume(int volume);
    void setMuted(bool muted);

private slots:
    void playClicked();
    void muteClicked();
    void onVolumeSliderValueChanged();

private:
    QMediaPlayer::State m_state = QMediaPlayer::StoppedState;
    bool m_muted = false;
    QToolButton *m_playButton = nullptr;
    QToolButton *m_stopButton = nullptr;
    QToolButton *m_muteButton = nullptr;
    QSlider *m_volumeSlider = nullptr;
};
