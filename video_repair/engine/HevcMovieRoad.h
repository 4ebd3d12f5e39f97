// The route of HEVC movies with AAC sound (or none) of the ISO BMFF road.
//
// With a reference movie of the same camera it learns from the reference
// what the damaged movie's samples look like: the HEVC parameter sets
// ("/video.hevc", "/Indexing"), the first bytes of its NAL units
// ("/videotext.txt" -> "/VideoUNIQUEfile.txt") and of its AAC frames
// ("/audio.txt" -> "/AudioUNIQUEfile.txt"), and the sound facts the ADTS
// headers need. The extraction then carves the units and frames out of the
// damaged movie and ffmpeg muxes them under the movie's name.
//
// Without a reference it only checks that the movie's own video chunk
// table points at NAL units; a movie that passes is rewritten by ffmpeg.
//
// Every work file lies in the job's work folder. A failing route raises
// RouteFailed with its reason in m_RouteDetail; the ISO BMFF road reports.
#pragma once

#include "video_repair/engine/StreamRoute.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

class RebuildOutput;
class ThreadVideoRepair;
class WindowReader;

// The same walks by the rules of the route of HEVC with PCM sound: a unit
// is plausible when it opens a picture (or is a delimiter) and its next
// two bytes are not 0; no built-in records follow the learned ones. The
// reference walk writes the parameter sets into `stream` and `indexing`
// and the start records into `records`; the check answers true when the
// movie's own video chunks open with picture units.
void WalkPcmHevcReference(WindowReader &reference, bool soundSection, StreamRouteFacts &facts, RebuildOutput &stream,
                          RebuildOutput &indexing, RebuildOutput &records);
bool PcmHevcChunkTableIsSound(WindowReader &movie, StreamRouteFacts &facts);

class HevcMovieRoad : public StreamRoute
{
public:
    explicit HevcMovieRoad(ThreadVideoRepair &job);

    // The route, with the damaged movie's path and the reference's (empty
    // without one).
    void RepairHevcMovie(const QString &videoPath, const QString &referencePath);

    // --- Steps (the tests and the fuzz target run them one by one) --------
    // The reference's parameter sets into "/video.hevc" (left open for the
    // extraction) and "/Indexing", its sample-start records and the 105
    // built-in ones into "/videotext.txt"; the movie header's time scale and
    // duration and the video sample count into m_Facts.
    bool WalkReference(WindowReader &reference);
    // The movie's own video chunk table: true when its chunks begin with
    // plausible NAL units (fewer than 2 entries, or none found: false).
    bool OwnChunkTableIsSound(WindowReader &movie);
    // The reference's first sound track: its facts into m_Facts, the first
    // 3 bytes of every sound chunk but the last and the 134 built-in records
    // into "/audio.txt"; "/audio.aac" created and left open.
    bool CollectAudioPatterns(WindowReader &reference);
    // The video units and audio frames of the damaged movie (m_InputFile)
    // into "/video.hevc" and "/audio.aac"; then the mux. False (and no mux)
    // after a stop or a failure.
    bool ExtractElementaryStreams();
    // ffmpeg joins the timed "/video.hevc" and "/audio.aac", or copies the
    // timed video alone, into the movie's name; the work files are deleted
    // either way.
    bool MuxVideoAndAudio();
    bool MuxVideoOnly();

    // The frame rate of the mux: the reference's own; only a reference
    // that gives none leaves it at 25.
    static FrameTiming MuxTiming(const StreamRouteFacts &facts);

    // The name the remux writes (the damaged movie's file name).
    QString DamagedFileName;

    // Work files, in the job's work folder (the others are StreamRoute's).
    static const QString kVideoStream; // "video.hevc"
    // The seven, as the mux deletes them.
    static QStringList WorkFiles();

};
