// The preview's media player: the video picture, a position slider with a
// time label, and a control row with the playback controls, a full-screen
// button and two live analysis strips (a luminance histogram of the video
// and one level bar per audio channel). The preview window builds one,
// hidden, on its first media preview and keeps it; the media preview loads
// one file at a time with loadFile and starts it through mediaPlayer().
//
// Status and track texts go only to the player's own window title, which
// nothing shows while the player is embedded.
#pragma once

#include <QList>
#include <QTimer>
#include <QMediaPlayer>
#include <QUrl>
#include <QWidget>

class HistogramWidget;
class MySlider;
class PlayerControls;
class PlaylistModel;
class QAudioProbe;
class QLabel;
class QMediaPlaylist;
class QModelIndex;
class QPushButton;
class QVideoProbe;
class VideoWidget;

class Player : public QWidget
{
    Q_OBJECT
public:
    explicit Player(QWidget *parent = nullptr);
    ~Player() override;

    // Replaces the playlist by the file at `path` (an existing ".m3u" file
    // as a playlist); playback is the host's to start.
    void loadFile(const QString &path);
    QMediaPlayer *mediaPlayer() const { return m_player; }

    // The parts the host and the tests look at.
    PlayerControls *controls() const { return m_controls; }
    VideoWidget *videoWidget() const { return m_videoWidget; }
    MySlider *positionSlider() const { return m_slider; }
    QLabel *timeLabel() const { return m_labelDuration; }
    QPushButton *fullScreenButton() const { return m_fullScreenButton; }
    HistogramWidget *videoHistogram() const { return m_videoHistogram; }
    HistogramWidget *audioHistogram() const { return m_audioHistogram; }
    PlaylistModel *playlistModel() const { return m_playlistModel; }
    QMediaPlaylist *playlist() const { return m_playlist; }
    QString statusText() const { return m_statusInfo; }
    // How long a file may stay loading before the preview gives up on it
    // (a damaged file can keep the back end waiting for good).
    static constexpr int kLoadLimitMs = 30000;
    void setLoadLimit(int ms) { m_loadWatch.setInterval(ms); }
    static QString loadGaveUpText();

    // "mm:ss / mm:ss" of a position against a duration (both in seconds),
    // "hh:mm:ss" for a duration over an hour; a side of 24 hours or more is
    // empty; empty when both are 0.
    static QString TimeLabelText(qint64 currentSeconds, qint64 durationSeconds);
    // Whether "previous" at `positionMs` goes back to the start of the
    // current item (past 5 s) rather than to the previous item.
    static bool RewindsOnPrevious(qint64 positionMs) { return positionMs > 5000; }
    // "Previous": the start of the current item or the previous item.
    void previousClicked();

signals:
    void fullScreenChanged(bool fullScreen);

private slots:
    void durationChanged(qint64 duration);
    void positionChanged(qint64 progress);
    void metaDataChanged();
    void OnFullScreen();
    void seek(int seconds);
    void jump(const QModelIndex &index);
    void playlistPositionChanged(int);
    void statusChanged(QMediaPlayer::MediaStatus status);
    void stateChanged(QMediaPlayer::State state);
    void bufferingProgress(int progress);
    void videoAvailableChanged(bool available);
    void displayErrorMessage();

private:
    void showStatusText(const QString &text);
    void updateTimeLabel(qint64 seconds);
    void resetHistograms();
    void SetTrackInfo(const QString &info);

    QMediaPlayer *m_player = nullptr;
    QMediaPlaylist *m_playlist = nullptr;
    VideoWidget *m_videoWidget = nullptr;
    MySlider *m_slider = nullptr;
    QLabel *m_labelDuration = nullptr;
    QPushButton *m_fullScreenButton = nullptr;
    HistogramWidget *m_videoHistogram = nullptr;
    HistogramWidget *m_audioHistogram = nullptr;
    QVideoProbe *m_videoProbe = nullptr;
    QAudioProbe *m_audioProbe = nullptr;
    PlaylistModel *m_playlistModel = nullptr;
    PlayerControls *m_controls = nullptr;
    QString m_trackInfo;
    QString m_statusInfo;
    QTimer m_loadWatch;
    qint64 m_duration = 0;
    QList<QUrl> m_loadedUrls;

    friend class PlayerProbe;
};
