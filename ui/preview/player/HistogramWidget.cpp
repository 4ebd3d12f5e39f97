/*
 * Turns video frames into brightness histograms and audio buffers into per-channel levels, and
 * paints both. A frame goes from the widget's processFrame through a queued call to the worker
 * thread, and the result comes back by signal to setHistogram; the busy flag is set at the start
 * of that round and cleared at its end. Audio takes no such detour: processBuffer computes the
 * levels and hands them to child bars. Once a widget has bars it no longer paints a histogram of
 * its own.
 */
#include "ui/preview/player/HistogramWidget.h"

#include <QBoxLayout>
#include <QImage>
#include <QMetaObject>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace {

// The largest absolute sample of each channel, for `frames` interleaved
// frames of `channels` samples of type T.
template <typename T>
QVector<qreal> ChannelMaxima(const void *data, int frames, int channels)
{
    QVector<qreal> maxima(channels, 0.0);
    const T *samples = static_cast<const T *>(data);
    for (int f = 0; f < frames; ++f) {
        for (int j = 0; j < channels; ++j) {
            // Converted to qreal before qAbs, because the lowest signed value has no positive twin
            // in its own type: -32768 becomes 32768.0. The index is computed in 64 bits, so frames
            // times channels cannot overflow an int.
            const qreal value = qAbs(qreal(samples[qint64(f) * channels + j]));
            if (value > maxima[j])
                maxima[j] = value;
        }
    }
    return maxima;
}

// Full scale of a sample format, used as a divisor by computeBufferLevels. 0 means the format is
// not supported and has to be ruled out before dividing.
qreal PeakValue(const QAudioFormat &format)
{
    switch (format.sampleType()) {
    case QAudioFormat::SignedInt:
        switch (format.sampleSize()) {
        case 32: return 2147483647.0;
        case 16: return 32767.0;
        case 8: return 127.0;
        default: return 0.0;
        }
    case QAudioFormat::UnSignedInt:
        switch (format.sampleSize()) {
        case 32: return 4294967295.0;
        case 16: return 65535.0;
        case 8: return 255.0;
        default: return 0.0;
        }
    case QAudioFormat::Float:
        return format.sampleSize() == 32 ? 1.00003 : 0.0;
    default:
        return 0.0;
    }
}

} // namespace

// --- Frame processor --------------------------------------------------------------------------

FrameProcessor::~FrameProcessor() = default;

QVector<qreal> ComputeFrameHistogram(QVideoFrame frame, int levels)
{
    // Sized before the frame is mapped, so that a failed mapping still returns `levels` zeros,
    // which paint as a black strip.
    QVector<qreal> histogram(qMax(levels, 0), 0.0);
    if (levels <= 0 || !frame.map(QAbstractVideoBuffer::ReadOnly))
        return histogram;
    const int width = frame.width();
    const int height = frame.height();
    const qint64 mapped = frame.mappedBytes();
    const uchar *bits = frame.bits();
    if (frame.pixelFormat() == QVideoFrame::Format_YUV420P || frame.pixelFormat() == QVideoFrame::Format_NV12) {
        // The first plane is the luma, one byte a pixel.
        const int stride = frame.bytesPerLine();
        // The last row needs only its pixels, not its padding: 640x480 with a stride of 704 needs
        // 704 * 479 + 640 = 337856 bytes.
        if (bits && width > 0 && height > 0 && stride >= width && qint64(stride) * (height - 1) + width <= mapped) {
            for (int y = 0; y < height; ++y) {
                const uchar *row = bits + qint64(y) * stride;
                // Scaling by levels / 256 keeps the index below `levels`: with 128 bins, a luma of
                // 255 falls into bin 255 * 128 >> 8 = 127.
                for (int x = 0; x < width; ++x)
                    histogram[(int(row[x]) * levels) >> 8] += 1.0;
            }
        }
    } else {
        const QImage::Format imageFormat = QVideoFrame::imageFormatFromPixelFormat(frame.pixelFormat());
        if (imageFormat != QImage::Format_Invalid && bits && width > 0 && height > 0) {
            // Wrapped without a line length: the image takes its own
            // 32-bit aligned rows, which the mapped bytes must cover.
            const QImage wrapped(bits, width, height, imageFormat);
            if (qint64(wrapped.bytesPerLine()) * height <= mapped) {
                const QImage image = wrapped.convertToFormat(QImage::Format_RGB32);
                for (int y = 0; y < image.height(); ++y) {
                    const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
                    for (int x = 0; x < width && x < image.width(); ++x) {
                        // The weights add up to 32, so the shift by 5 brings the sum back to
                        // 0..255: white stays 255 and pure green gives 127. The bin index below
                        // therefore stays in range.
                        const int gray = (qRed(row[x]) * 11 + qGreen(row[x]) * 16 + qBlue(row[x]) * 5) >> 5;
                        histogram[(gray * levels) >> 8] += 1.0;
                    }
                }
            }
        }
    }
    // There is at least one bin here, since `levels` <= 0 has already returned. Counts of 50 and
    // 200 become 0.25 and 1; a histogram without any counts is left alone, as it would divide by
    // 0.
    const qreal fullest = *std::max_element(histogram.constBegin(), histogram.constEnd());
    if (fullest > 0)
        for (qreal &bin : histogram)
            bin /= fullest;
    // Unmapped only after the counting: the wrapped image reads the mapped memory in place, and a
    // frame that is already RGB32 is not copied by the conversion either.
    frame.unmap();
    return histogram;
}

void FrameProcessor::processFrame(QVideoFrame frame, int levels)
{
    emit histogramReady(ComputeFrameHistogram(frame, levels));
}

// --- Histogram widget -------------------------------------------------------------------------

HistogramWidget::HistogramWidget(QWidget *parent) : QWidget(parent)
{
    m_processor.moveToThread(&m_processorThread);
    // histogramReady is emitted in the worker thread and received in this one, so its argument is
    // copied into an event. Qt can do that only for types registered by name.
    qRegisterMetaType<QVector<qreal>>("QVector<qreal>");
    qRegisterMetaType<QVideoFrame>("QVideoFrame");
    connect(&m_processor, &FrameProcessor::histogramReady, this, &HistogramWidget::setHistogram);
    m_processorThread.start(QThread::LowestPriority);
    setLayout(new QBoxLayout(QBoxLayout::LeftToRight));
}

HistogramWidget::~HistogramWidget()
{
    // quit lets the frame being counted finish before the event loop ends. The wait gives it up to
    // 10 seconds, because the processor and the thread are members and go right after this body.
    m_processorThread.quit();
    m_processorThread.wait(10000);
}

void HistogramWidget::processFrame(const QVideoFrame &frame)
{
    // One frame at a time with the worker; the reset's empty frame always goes.
    if (m_isBusy && frame.isValid())
        return;
    m_isBusy = true;
    FrameProcessor *processor = &m_processor;
    const int levels = m_levels;
    // The functor runs in the thread of `processor` and holds its own copy of the frame. Each
    // posted call must end in one histogramReady, even for an unreadable frame, because that
    // signal is what clears m_isBusy; without it all later valid frames would be dropped.
    QMetaObject::invokeMethod(
        processor, [processor, frame, levels] { processor->processFrame(frame, levels); }, Qt::QueuedConnection);
}

void HistogramWidget::setHistogram(const QVector<qreal> &histogram)
{
    m_isBusy = false;
    m_histogram = histogram;
    update();
}

void HistogramWidget::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    if (!m_audioLevels.isEmpty())
        return;
    QPainter painter(this);
    if (m_histogram.isEmpty()) {
        painter.fillRect(0, 0, width(), height(), QColor(0, 0, 0));
        return;
    }
    const int bins = m_histogram.size();
    const qreal binWidth = qreal(width()) / bins;
    const qreal h = height();
    // The right edge of a bin is the same product as the left edge of the next, so rounding leaves
    // no gaps: 200 pixels for 128 bins give edges 0, 1, 3, 4. A bin of 0.25 in a height of 40 is
    // green from row 30 down.
    for (int i = 0; i < bins; ++i) {
        const int left = int(binWidth * i);
        const int right = int(binWidth * (i + 1));
        const int top = int(h - h * m_histogram.at(i));
        painter.fillRect(left, 0, right - left, top, Qt::black);
        painter.fillRect(left, top, right - left, height() - top, Qt::green);
    }
}

void HistogramWidget::processBuffer(const QAudioBuffer &buffer)
{
    const int channels = buffer.format().channelCount();
    // Bars are rebuilt only when the channel count changes. A buffer without channels counts as 0:
    // the old bars are deleted, which also takes them out of the layout, and none are added.
    if (m_audioLevels.size() != qMax(channels, 0)) {
        qDeleteAll(m_audioLevels);
        m_audioLevels.clear();
        for (int i = 0; i < channels; ++i) {
            auto *bar = new QAudioLevel(this);
            m_audioLevels.append(bar);
            layout()->addWidget(bar);
        }
        update();
    }
    const QVector<qreal> levels = computeBufferLevels(buffer);
    // An unusable buffer yields no levels, so any bars then keep the level they had.
    for (int i = 0; i < levels.size() && i < m_audioLevels.size(); ++i)
        m_audioLevels.at(i)->setLevel(levels.at(i));
}

// --- Audio level ------------------------------------------------------------------------------

QAudioLevel::QAudioLevel(QWidget *parent) : QWidget(parent)
{
    setMinimumHeight(15);
    setMaximumHeight(30);
}

QAudioLevel::~QAudioLevel() = default;

void QAudioLevel::setLevel(qreal level)
{
    if (level == m_level)
        return;
    m_level = level;
    update();
}

void QAudioLevel::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    // Levels can pass 1, as -32768 against a peak of 32767 does, so the red part is held within
    // the widget.
    const int red = qBound(0, int(width() * m_level), width());
    painter.fillRect(0, 0, red, height(), Qt::red);
    painter.fillRect(red, 0, width() - red, height(), Qt::black);
}

// --- Levels of an audio buffer ----------------------------------------------------------------

QVector<qreal> computeBufferLevels(const QAudioBuffer &buffer)
{
    const QAudioFormat format = buffer.format();
    if (!buffer.isValid() || !format.isValid() || format.byteOrder() != QAudioFormat::LittleEndian
        || format.codec() != QLatin1String("audio/pcm"))
        return QVector<qreal>();
    const int channels = format.channelCount();
    QVector<qreal> levels(qMax(channels, 0), 0.0);
    // A peak other than 0 also guarantees samples of 8, 16 or 32 bits, so sampleBytes is not 0 in
    // the division below. 4000 bytes of 16-bit stereo give at most 1000 frames.
    const qreal peak = PeakValue(format);
    if (peak == 0.0 || channels <= 0)
        return levels;
    // Never past the buffer's bytes, whatever its frame count says.
    const int sampleBytes = format.sampleSize() / 8;
    const int frames = int(qMin<qint64>(buffer.frameCount(), buffer.byteCount() / (qint64(channels) * sampleBytes)));
    const void *data = buffer.constData();
    if (!data || frames <= 0)
        return levels;
    QVector<qreal> maxima;
    switch (format.sampleType()) {
    case QAudioFormat::SignedInt:
        maxima = format.sampleSize() == 32   ? ChannelMaxima<qint32>(data, frames, channels)
                 : format.sampleSize() == 16 ? ChannelMaxima<qint16>(data, frames, channels)
                                             : ChannelMaxima<qint8>(data, frames, channels);
        for (int j = 0; j < channels; ++j)
            levels[j] = maxima[j] / peak;
        break;
    case QAudioFormat::UnSignedInt:
        maxima = format.sampleSize() == 32   ? ChannelMaxima<quint32>(data, frames, channels)
                 : format.sampleSize() == 16 ? ChannelMaxima<quint16>(data, frames, channels)
                                             : ChannelMaxima<quint8>(data, frames, channels);
        // Unsigned samples swing around the middle of their range, so the level is the distance of
        // the highest sample from there: 191 in 8 bits gives 63.5 / 127.5, about 0.5.
        for (int j = 0; j < channels; ++j)
            levels[j] = qAbs(maxima[j] - peak / 2) / (peak / 2);
        break;
    case QAudioFormat::Float:
        maxima = ChannelMaxima<float>(data, frames, channels);
        for (int j = 0; j < channels; ++j)
            levels[j] = maxima[j] / 1.00003;
        break;
    default:
        break;
    }
    return levels;
}
