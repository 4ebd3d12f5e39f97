// The route of H.264 movies with AAC sound (or none) of the ISO BMFF road:
// the MP4-family files whose analysis found no special codec.
//
// With a reference movie of the same camera it learns the H.264 parameter
// sets ("/video.h264", "/Indexing"), the first bytes of the reference's NAL
// units ("/videotext.txt" -> "/VideoUNIQUEfile.txt") and of its sound
// chunks ("/audio.txt" -> "/AudioUNIQUEfile.txt") with the sound facts the
// ADTS headers need. The guided extraction then cuts the damaged movie
// into units and frames and ffmpeg muxes them under the movie's name.
//
// Without a reference a movie whose own movie box still has a usable
// video chunk table is rewritten by ffmpeg; any other is reported.
//
// Every work file lies in the job's work folder. A failing route raises
// RouteFailed with its reason in m_RouteDetail; the ISO BMFF road reports.
#pragma once

#include "video_repair/engine/StreamRoute.h"

#include <QString>
#include <QStringList>

class RebuildOutput;
class ThreadVideoRepair;
class WindowReader;

// The same reference walk by the rules of the route of H.264 with PCM
// sound: the parameter sets into `stream` and `indexing`, the start records
// of the units of the first video chunk only (a table of at least 2
// entries; "mdat" ends the scan) into `records`.
void WalkLpcmAvcReference(WindowReader &reference, StreamRouteFacts &facts, RebuildOutput &stream,
                          RebuildOutput &indexing, RebuildOutput &records);
// The check of that route without a reference: the movie's video chunk
// table has at least 2 entries and its first chunk opens with a zero byte.
bool LpcmAvcFirstChunkOpensWithZero(WindowReader &movie, StreamRouteFacts &facts);

class AvcAacRoute : public StreamRoute
{
public:
    explicit AvcAacRoute(ThreadVideoRepair &job);

    // The route, with the damaged movie's path and the reference's (empty
    // without one).
    void ExtractAvcAacStreams(const QString &videoPath, const QString &referencePath);

    // --- Steps (the tests and the fuzz target run them one by one) --------
    // The reference's first sequence and picture parameter sets into
    // "/video.h264" (left open) and "/Indexing", the start records of its
    // video units into "/videotext.txt"; the movie header's time scale and
    // duration and the video sample count into m_Facts.
    bool ScanReference(WindowReader &reference);
    // The reference's first sound track: its facts into m_Facts, the first
    // 3 bytes of every sound chunk and 21 1A 0B into "/audio.txt";
    // "/audio.aac" created and left open.
    bool ScanReferenceAudio(WindowReader &reference);
    // The units and frames of the damaged movie (m_InputFile) into
    // "/video.h264" and "/audio.aac"; then the mux. False (and no mux)
    // after a stop or a failure.
    bool ExtractStreams();
    bool MuxVideoAndAudio();
    bool MuxVideoOnly();
    // Without a reference: true when the movie's own structure can be
    // remuxed (a movie box reached by the top-level walk, a video chunk
    // table of at least 2 entries whose first chunk begins with a zero
    // byte); otherwise false with the reason in *why.
    bool OwnStructureUsable(WindowReader &movie, QString *why);

    // The reference's video sample count over its duration in whole
    // seconds; 30 when any of them is 0.
    static quint32 MuxFrameRate(const StreamRouteFacts &facts);
    // The repaired movie plays at the reference's own frame rate; only a
    // reference that gives none leaves it at 30 (30000/1001 without sound).
    static FrameTiming FirstMuxTiming(const StreamRouteFacts &facts, bool withSound);
    // Then a second movie, "1_" + the name, at MuxFrameRate when that is
    // known and differs from the first's rate; invalid when there is none.
    static FrameTiming SecondMuxTiming(const StreamRouteFacts &facts, bool withSound);

    static const QString kVideoStream; // "video.h264"
    // The seven stream work files, which the mux deletes with the timed
    // video.
    static QStringList WorkFiles();

private:
    bool Mux(bool withSound);
};
