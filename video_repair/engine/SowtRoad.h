// The route of H.264 movies with little-endian PCM sound ("sowt"), as
// cameras write them. With a reference, the first 3 bytes of the units of
// the reference's first two video chunks become the start table of the
// sample index over the damaged movie, and the index rebuild makes the new
// movie. Without one, a movie whose own first video chunks begin with unit
// lengths is only rewritten by ffmpeg, streams copied.
//
// Every work file lies in the job's work folder; the reference and the
// damaged movie are only read. A failing step raises RouteFailed with its
// reason in m_RouteDetail; the ISO BMFF road reports.
#pragma once

#include "video_repair/engine/SampleIndex.h"
#include "video_repair/engine/StreamRoute.h"

#include <QByteArray>
#include <QString>

#include <atomic>

class ThreadVideoRepair;
class WindowReader;

// What the walk of a movie's top-level boxes and of its video track's chunk
// table ("stco" or "co64") found.
struct SowtChunkWalk
{
    // The 3 bytes after the length field of each unit of the first two
    // video chunks read, in order (the first unit of a chunk twice).
    QByteArray starts;
    bool videoTrack = false; // a "vmhd" was met
    // `plain`: a chunk read opens with a byte other than 0, so it does not
    // begin with a unit length (the walk stopped there).
    bool chunkNotUnit = false;
    int chunksRead = 0;
};

// `plain`: the damaged movie's own table (the loop stops one entry
// earlier, and each chunk must open with a zero byte); otherwise the
// reference's.
SowtChunkWalk WalkSowtChunks(WindowReader &source, bool plain, const std::atomic<bool> *stop);

class SowtRoad : public StreamRoute
{
public:
    explicit SowtRoad(ThreadVideoRepair &job);

    // The route, with the damaged movie's path and the reference's (empty
    // without one).
    void RepairSowtVideo(const QString &videoPath, const QString &referencePath);
    // ffmpeg copies the streams of the movie at `videoPath` into its own
    // name in the work folder, the index in front; the rebuild only records
    // it. False, not repaired, when ffmpeg failed.
    bool RemuxIntactFile(const QString &videoPath);
    // "/videotext.txt" filtered into "/VideoUNIQUEfile.txt", then the sample
    // index of the movie at `videoPath` into the job's index file; both
    // start files deleted afterwards (unless KeepWorkFiles).
    bool PrepareUniqueStartsAndIndex(const QString &videoPath);

    SowtChunkWalk m_Walk;
    SampleIndexCounts m_Counts;

private:
    bool FailWithoutRebuild(const QString &why);
    void RemoveStartFiles();
};
