// What the ISO BMFF road learns from a movie box before it picks a route:
// the codec kinds of the tracks, the frame size, time scales and first
// sample deltas, copies of the two sample descriptions and the pattern of
// the composition offsets. Two scans fill the same record: the own scan
// reads the damaged file's movie box, the reference scan a healthy sample
// video's. The routes and the rebuild read the record without caring
// which scan filled it.
//
// Both scans are heuristic: they slide a 4-byte window over the bytes
// after the movie header one position at a time and react to four-
// character box types, so they also find tracks in a movie box whose box
// sizes are damaged. T is the position of a box's type; its 32-bit size
// lies at T-4. Every number is a big-endian 32-bit value.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <atomic>

class WindowReader;
class IndexLogWriter;

struct TrackAnalysis
{
    // The largest sample description a scan keeps a copy of; a larger one
    // keeps only its size.
    static constexpr quint32 kOwnVideoDescLimit = 1000;  // own scan, video
    static constexpr quint32 kSoundDescLimit = 670;      // both scans, sound
    static constexpr quint32 kReferenceVideoDescLimit = 64 * 1024;

    // Cursor bookkeeping.
    quint64 m_AnalysisStart = 0; // T of "mvhd" + 24
    quint64 m_TrackOffset = 0;   // T of the last "trak" met
    // Sections: the scan is inside a video or a sound track.
    bool m_InVideoTrack = false;
    bool m_VideoHeaderSeen = false; // own scan: a "vmhd" met, no sound track ended the scan since
    bool m_InSoundTrack = false;

    // Codec kinds; the road runs the route whose flag is the only one set.
    bool m_JpegVideo = false;    // "jpeg"
    bool m_Mpeg4In3gp = false;   // "mp4v" or an "s263" entry of 101 bytes in a .3gp/.3g2
    bool m_ProResVideo = false;  // "apch", "apcn", "apcs", "apco", "ap4h"
    bool m_HevcVideo = false;    // "hvc1", "hev1"
    bool m_TwosAudio = false;    // big-endian PCM
    bool m_SowtAudio = false;    // little-endian PCM
    bool m_LpcmAudio = false;    // "lpcm"
    bool m_LpcmWithHevc = false; // "lpcm" met while m_HevcVideo was set (then cleared)

    // Sample descriptions: the size of each "stsd" box and a copy of it
    // (empty when the box was too large or not met).
    quint32 m_VideoSampleDescSize = 0;
    QByteArray m_VideoSampleDesc;
    quint32 m_SoundSampleDescSize = 0;
    QByteArray m_SoundSampleDesc;
    // The 32-bit value 42 bytes after the sound "stsd" type: the integer
    // sample rate of a sound entry whose packet-size field is 0.
    quint32 m_SoundSampleRate = 0;

    // The video "ctts" box: its entry count and first entries.
    quint32 m_CompositionEntryCount = 0;
    bool m_HasCompositionOffsets = false; // more than one entry
    quint32 m_Composition1Count = 0;
    quint32 m_Composition1Offset = 0;
    quint32 m_Composition2Count = 0;
    quint32 m_Composition2Offset = 0;
    quint32 m_Composition3Count = 0;
    // The second entry's offset when the second count is 2, the third
    // entry's when it is 1, else 0.
    quint32 m_CompositionPatternOffset = 0;

    // Track values.
    quint32 VideoTimeScale = 0; // video "mdhd"
    quint32 FrameWidth = 0;     // video "tkhd", integer part
    quint32 FrameHeight = 0;
    quint32 VideoSampleDelta = 0; // first delta of the video "stts"
    quint32 TimeScaleSound = 0;   // sound "mdhd"
    quint32 SoundSampleDelta = 0; // first delta of the sound "stts"
    qint32 SoundChunkSizeHint = 0; // from the sound "stsz"
    // The scan worked inside a sound track; the stream routes' muxing
    // reads it (and may clear it).
    bool ReferenceHasSound = false;

    // The sample-entry types met in the video and sound "stsd" boxes, for
    // the video's report ("avc1", "mp4a"); empty when none was met.
    QByteArray VideoEntryType;
    QByteArray SoundEntryType;

    // Any of the eight codec-kind flags is set.
    bool AnyCodecFlag() const;
    // "hvc1 + mp4a", "jpeg", "avc1": the entry types met, "?" for neither.
    QString CodecSummary() const;
};

// The own scan over the damaged file behind `file`. `movieHeader` is T of
// the "mvhd" box, `movieBoxSize` the size of the "moov" box that holds it.
// Returns the cursor where the scan ended. `*scanned` is false (and
// nothing but the cleared values set) when the movie box is not smaller
// than the file. A raised `stop` ends the scan with the values so far.
quint64 ScanOwnTracks(WindowReader &file, quint64 movieHeader, quint32 movieBoxSize, bool threeGppInput,
                      const std::atomic<bool> *stop, TrackAnalysis &out, bool *scanned);

// The reference scan over the reference behind `file`, bounded by the
// movie box. "sowt" clears `*threeGppInput`. The frame size and the sound
// time scale are also written to `log` as plain parameter lines (when it
// is given and open). `*scanned` as above.
quint64 ScanReferenceTracks(WindowReader &file, quint64 movieHeader, quint32 movieBoxSize, bool *threeGppInput,
                            IndexLogWriter *log, TrackAnalysis &out, bool *scanned);
