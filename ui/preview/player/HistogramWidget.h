// The media player's two live analysis strips: a luminance histogram of the
// video frames (counted by a FrameProcessor in the widget's own worker
// thread, at the lowest priority, one frame at a time: frames that arrive
// meanwhile are dropped) and one level bar per channel of the audio
// buffers (computed in the GUI thread). An empty frame turns the strip
// black; an empty buffer removes the bars.
#pragma once

#include <QAudioBuffer>
#include <QObject>
#include <QThread>
#include <QVector>
#include <QVideoFrame>
#include <QWidget>

class QAudioLevel;

// Counts one frame's luminance into `levels` bins, the fullest bin 1.
class FrameProcessor : public QObject
{
    Q_OBJECT
public:
    ~FrameProcessor() override;

public slots:
    void processFrame(QVideoFrame frame, int levels);

signals:
    void histogramReady(const QVector<qreal> &histogram);
};

// The histogram of `frame` (what FrameProcessor::processFrame emits): all
// zeros for a frame that cannot be mapped or whose pixel format has no
// image format.
QVector<qreal> ComputeFrameHistogram(QVideoFrame frame, int levels);

class HistogramWidget : public QWidget
{
    Q_OBJECT
public:
    explicit HistogramWidget(QWidget *parent = nullptr);
    ~HistogramWidget() override;

    QVector<qreal> histogram() const { return m_histogram; }
    const QVector<QAudioLevel *> &levelBars() const { return m_audioLevels; }
    bool isBusy() const { return m_isBusy; }

public slots:
    void processFrame(const QVideoFrame &frame);
    void processBuffer(const QAudioBuffer &buffer);
    void setHistogram(const QVector<qreal> &histogram);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVector<qreal> m_histogram;
    int m_levels = 128;
    FrameProcessor m_processor;
    QThread m_processorThread;
    bool m_isBusy = false;
    QVector<QAudioLevel *> m_audioLevels;
};

// One channel's level bar: red from the left edge over `level` of the width.
class QAudioLevel : public QWidget
{
    Q_OBJECT
public:
    explicit QAudioLevel(QWidget *parent = nullptr);
    ~QAudioLevel() override;

    qreal level() const { return m_level; }
    // Repaints only when the level changes.
    void setLevel(qreal level);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_level = 0.0;
};

// One level per channel of a little-endian PCM buffer: the loudest sample
// against the format's peak; empty for an invalid, big-endian or non-PCM
// buffer, zeros for a sample format without a peak (24-bit, 64-bit float).
QVector<qreal> computeBufferLevels(const QAudioBuffer &buffer);
