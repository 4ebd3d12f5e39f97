// The MPEG-1 program stream rebuild: a damaged program stream is rewritten
// behind a fresh pack header, a system header and a sequence header taken
// from a healthy file (the reference, else the damaged file itself; a
// system header lost with the head is made from the first pack), and the
// rest of the stream is copied packet by packet: the video from the packet
// of its first group of pictures on, each sound stream from its first whole
// frame. A
// video elementary stream (no packet start codes in the damaged file)
// gets a new sequence header with the healthy file's picture size.
#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>

class RebuildOutput;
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
    // The packets of the damaged program stream from `from` on: video from
    // the first packet that holds a group of pictures (cut to start there,
    // behind `sequenceHeader` when that is not empty), each sound stream
    // from its first whole frame, everything else as it is. False when
    // stopped or when the copy of the rest failed.
    bool CopyPackets(RebuildOutput &out, quint64 from, const QByteArray &sequenceHeader);
    // A packet of the damaged video at `at` rewritten: its start code, a new
    // length, the header `fields`, `lead`, then its bytes [from, end).
    void WritePacket(RebuildOutput &out, quint64 at, const QByteArray &fields, const QByteArray &lead, quint64 from,
                     quint64 end);
    // Where the payload of the packet at `at` (ending at `end`) starts; -1
    // when its header does not parse or runs past the end.
    qint64 PesPayloadStart(quint64 at, quint64 end);
    // The first MPEG audio frame header in [from, end) (a packet of the
    // sound stream `code`) that the next frame's header confirms, in this
    // packet or in the stream's next one; -1 when none.
    qint64 FirstAudioFrame(quint64 from, quint64 end, quint8 code);
    // The 4 bytes `offset` bytes into the payload of the stream's next
    // packet at or after `from`; false when the packets before it do not
    // parse or the bytes lie past its end.
    bool NextSoundWord(quint64 from, quint8 code, quint64 offset, quint32 *word);
    // The length of the pack, system header or packet at `at`; 0 when none
    // starts there.
    quint64 PacketLength(quint64 at);
    static quint64 PackHeaderLength(WindowReader &reader, quint64 at);
    bool SearchSystemHeader();
    // The system header's rate bytes made from the damaged video's first
    // pack; false without a pack.
    bool SystemRateBytesFromPack();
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
