// The route of HEVC movies with uncompressed PCM sound ("lpcm") of the ISO
// BMFF road, after the reference walk: the unique video starts, the sound
// facts and chunk starts of the reference, the unique sound starts, the
// stream scan of the damaged movie and ffmpeg's mux of the Annex B video
// with the raw PCM, whose sound it encodes to AAC. A movie whose own
// structure is usable is only remuxed.
//
// Every work file lies in the job's work folder. A failing step raises
// RouteFailed with its reason in m_RouteDetail; the ISO BMFF road reports.
#pragma once

#include "video_repair/engine/StreamRoute.h"

#include <QString>
#include <QStringList>

#include <functional>

class ThreadVideoRepair;
class WindowReader;

class HevcPcmRoute : public StreamRoute
{
public:
    explicit HevcPcmRoute(ThreadVideoRepair &job);
    virtual ~HevcPcmRoute() = default;

    // The route, with the damaged movie's path and the reference's (empty
    // without one).
    void ExtractHevcStream(const QString &videoPath, const QString &referencePath);
    // The reference walk: its parameter sets into "/video.hevc" (left open)
    // and "/Indexing", the start records of its video units into
    // "/videotext.txt", its movie header and sample count into m_Facts.
    virtual bool WalkReference(WindowReader &reference);

    // The chain that follows the reference walk, which left "/video.hevc"
    // open in m_VideoStream with the parameter sets, "/Indexing" and
    // "/videotext.txt": the video table, the sound patterns of `reference`,
    // the audio table, the scan of the damaged movie (the job's
    // m_InputPath) and the mux. False, not repaired, when a step failed
    // or a stop came.
    bool RunChain(WindowReader &reference);
    // For a chain whose walk made the work files elsewhere: "/video.hevc"
    // begun anew with the parameter sets of "/Indexing".
    bool ResumeVideoStream();

    // --- Steps ---------------------------------------------------------
    // The reference's first sound track: rate (media time scale), bits
    // per channel and channel count (version 2 description) into m_Facts,
    // the first 3 bytes of every sound chunk but the last into
    // "/audio.txt". With `nonZeroOnly`, starts holding a zero byte are left
    // out (the H.264 route).
    bool CollectPcmAudioPatterns(WindowReader &reference, bool nonZeroOnly = false);
    // The scan of the damaged movie into "/video.hevc" and "/Audio.pcm",
    // then the mux; a movie above 100 MiB and below 3 GiB is indexed into
    // the job's index file instead, for the rebuild that follows.
    bool ExtractHevcPcmStreams();
    // ffmpeg: the timed video copied, the raw PCM encoded to AAC, into
    // the movie's name; the work files deleted either way.
    bool MuxHevcAndPcm();
    // The frame rate of the mux: the reference's own; only a reference
    // that gives none leaves it at 25, which ffmpeg took for a raw stream.
    static FrameTiming MuxTiming(const StreamRouteFacts &facts);
    // Without a reference: ffmpeg copies both streams of the movie at
    // `videoPath` into its name with the index in front.
    bool RemuxIntactHevcPcmMovie(const QString &videoPath);

    // The raw input ffmpeg is told: sample format by bits per channel
    // (16, 24, 32; 0 and any other size read as 24), rate (0: 48000),
    // channels (1 or 2, else 2).
    static QString PcmSampleFormat(quint32 bitsPerSample);
    static quint32 PcmMuxRate(quint32 rate);
    static quint32 PcmMuxChannels(quint32 channels);
    // The mux's arguments, reading the timed video.
    QStringList MuxArguments() const;

    static const QString kVideoStream; // "video.hevc"
    static const QString kSoundStream; // "Audio.pcm"
    // The seven, as the mux deletes them.
    static QStringList WorkFiles(const QString &videoStreamName);

protected:
    HevcPcmRoute(ThreadVideoRepair &job, const char *label, const QString &videoStreamName, bool avc);

    // Both drivers: without a reference the movie's own chunk table is
    // judged by `ownTableIsSound` and `remux` rewrites a movie that passes;
    // with one, the reference walk and the chain.
    void Drive(const QString &videoPath, const QString &referencePath,
               bool (*ownTableIsSound)(WindowReader &, StreamRouteFacts &), const std::function<void()> &remux);

    const QString m_VideoStreamName;
    const bool m_Avc;
};

// The route of H.264 movies with PCM sound: the chain of the HEVC one with
// "/video.h264", sound chunk starts holding a zero byte left out, the
// split in place of the scan (whatever the movie's size); without a
// reference the movie is remuxed, its sound copied when it has some.
class H264PcmRoute : public HevcPcmRoute
{
public:
    explicit H264PcmRoute(ThreadVideoRepair &job);

    // The route, with the damaged movie's path and the reference's (empty
    // without one).
    void RepairLpcmVideo(const QString &videoPath, const QString &referencePath);
    // The reference walk: its first SPS and PPS into "/video.h264" (left
    // open) and "/Indexing", the start records of the units of its first
    // video chunk into "/videotext.txt", its movie header and sample count
    // into m_Facts.
    bool WalkReference(WindowReader &reference) override;

    bool CollectNonZeroPcmAudioPatterns(WindowReader &reference) { return CollectPcmAudioPatterns(reference, true); }
    bool MuxH264AndPcm() { return MuxHevcAndPcm(); }
    // ffmpeg copies the video, and the sound when the analysis met a sound
    // track (the mark is cleared after such a run), with the index in front.
    bool RemuxIntactH264Movie(const QString &videoPath);

    static const QString kAvcStream; // "video.h264"
};
