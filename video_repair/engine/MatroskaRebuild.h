// The Matroska and WebM rebuild: a new file of a fixed EBML header
// (DocType "webm"), a Segment with a fixed seek head and a Void filler,
// the segment information (with a newly computed Duration) and the tracks
// of a healthy file (the reference, else the damaged file itself), then
// the damaged file's clusters in their order. Clusters are found by their
// identifier and checked by what follows them. Numbers are big-endian.
#pragma once

#include <QString>
#include <QtGlobal>

#include <atomic>

class ThreadVideoRepair;
class WindowReader;

class MatroskaRebuild
{
public:
    // `input` reads the damaged video; `source` the file whose header
    // elements are taken (the reference, or the damaged video again);
    // `headerFromInput` says which.
    MatroskaRebuild(ThreadVideoRepair &job, WindowReader &input, WindowReader &source, bool headerFromInput);

    // Reports the video with WriteAVIFileStatus, unless a stop was requested.
    void RepairMatroska();

private:
    bool SearchHeader();
    bool IndexMatroskaClusters();
    bool WriteRebuiltMatroska();
    bool IsSeekReference(quint64 position);
    bool EndsBeforeFollower(quint64 end, bool tracks);

    ThreadVideoRepair &m_job;
    WindowReader &m_input;
    WindowReader &m_source;
    bool m_headerFromInput;
    const std::atomic<bool> *m_stop;

    // Header parts found by the search, in the file it read.
    quint64 InfoDataStart = 0;
    quint64 InfoBytesBeforeDuration = 0;
    quint64 InfoAfterDuration = 0;
    quint64 InfoBytesAfterDuration = 0;
    quint64 TracksOffset = 0;
    quint64 TracksBytes = 0;
    // The recorded clusters' bytes, and how many were recorded.
    quint64 m_clusterBytes = 0;
    quint64 m_clustersRecorded = 0;
    // 10 per cluster found plus the span of the recorded timecodes.
    quint32 m_MatroskaDuration = 0;
};
