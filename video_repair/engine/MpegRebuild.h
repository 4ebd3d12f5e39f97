// The MPEG-1 program stream rebuild: a damaged program stream is rewritten
// behind a fresh pack header, a system header and a sequence header taken
// from a healthy file (the reference, else the damaged file itself), and
// the rest of the stream is copied from its first group of pictures on. A
// video elementary stream (no packet start codes in the damaged file)
// gets a new sequence header with the healthy file's picture size.
#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>

class ThreadVideoRepair;
class WindowReader;

class MpegRebuild
{
public:
    // `input` reads the damaged video, `source` the file the headers are
    // taken from (the reference, or the damaged video again).
    MpegRebuild(ThreadVideoRepair &job, WindowReader &input, WindowReader &source);

    // `hasPes`: a video or audio packet start code lies in the damaged
    // file. Reports the video with WriteAVIFileStatus unless stopped.
    void RepairMpeg(bool hasPes);

private:
    bool WriteRebuiltMpeg(bool hasPes, bool shortSequenceHeader, bool longSequenceHeader);
    bool SearchSystemHeader();
    void SearchSequenceHeader(bool *shortHeader, bool *longHeader);
    qint64 Find(WindowReader &reader, quint64 from, quint64 limit, quint8 code);
    bool CodeAt(WindowReader &reader, qint64 position, quint8 code);

    ThreadVideoRepair &m_job;
    WindowReader &m_input;
    WindowReader &m_source;
    const std::atomic<bool> *m_stop;

    // What the header search keeps for the writer.
    QByteArray MpegSystemRateBytes; // rate bound and the two bound bytes of a system header
    QByteArray MpegSequenceHeader;  // the first 12 or 76 bytes of a sequence header
    // The 3 size bytes after a sequence header start code and the aspect
    // and picture rate byte behind them: the pictures' timing is the
    // reference's.
    QByteArray MpegPictureSize;
};
