// The repair roads the job picks by a video's suffix, one row per road
// routine. The issue that builds a road fills its row in DefaultVideoRoads;
// an empty row makes the job report the video "not available yet" (never a
// success). Tests put recorders in the rows.
//
// A row runs on the repair thread with the job's per-video members set
// (ThreadVideoRepair); the rows that report the video themselves say so.
#pragma once

#include <QString>

#include <functional>

class ThreadVideoRepair;
namespace platform {
class RawDevice;
}

enum class VideoRoad { IsoBmff, Avi, Flv, Dat, Asf, Mts, Matroska, Mpeg };

// The road of a file suffix (the text after the last dot), compared exactly:
// only the all-upper and all-lower forms listed in the table pick a road;
// anything else, no suffix included, is ISO BMFF.
VideoRoad RoadForSuffix(const QString &suffix);
QString RoadName(VideoRoad road);

// One route of the ISO BMFF road, chosen by the codec kinds the track
// analysis found; run with the damaged video's full path and the
// reference's (empty without one). A route indexes the samples it finds
// into the index file m_LogFile for the rebuild, or writes the repaired
// file itself and raises RouteWroteOutput. A route that fails raises
// RouteFailed and leaves its reason in m_RouteDetail; the road reports the
// video once.
using IsoRoute = std::function<void(ThreadVideoRepair &, const QString &videoPath, const QString &referencePath)>;

struct IsoRoutes
{
    IsoRoute Index3gpSamples;      // MPEG-4 part 2 or H.263 video in a 3GP file
    IsoRoute IndexJpegFrames;      // Motion JPEG
    IsoRoute IndexProResSamples;   // ProRes, with or without "twos" sound
    IsoRoute ExtractHevcStream;    // HEVC with "lpcm" sound
    IsoRoute RepairLpcmVideo;      // H.264 with "lpcm" sound
    IsoRoute RepairHevcMovie;      // HEVC
    IsoRoute IndexPcmMovie;        // "twos" sound
    IsoRoute RepairSowtVideo;      // "sowt" sound
    IsoRoute ExtractAvcAacStreams; // none of the codec kinds: H.264 and AAC
    // After the route (the index file closed): turns the index at the path
    // into the repaired movie, or only records the file a route wrote.
    std::function<void(ThreadVideoRepair &, const QString &indexPath)> RebuildFromIndex;
};

struct VideoRoads
{
    // ISO BMFF (mp4, mov, 3gp ...): the whole road, from the box walk to
    // the status, which it reports itself with WriteStatus. Returns false
    // when it ended the job at once (the video then gets no status).
    std::function<bool(ThreadVideoRepair &, const QString &referencePath)> IsoBmff;
    // The routes the ISO BMFF road picks from.
    IsoRoutes Iso;
    // The check of the file a road wrote (its path), on every road: true when it plays; else false
    // with what was found in `why` (ThreadVideoRepair::DecodesCleanly).
    // Empty: nothing can check it, so it is not repaired.
    std::function<bool(ThreadVideoRepair &, const QString &path, QString *why)> CheckOutput;
    // After CheckOutput passed: empty when the file holds what the damaged
    // video's media hold, else what it kept (ThreadVideoRepair::KeptPartOf).
    // Empty row: nothing is measured.
    std::function<QString(ThreadVideoRepair &, const QString &path)> MeasureKept;
    // AVI and DivX, with or without the reference open in m_ReferenceFile;
    // the flag says whether the first tenth holds an audio chunk ("01wb").
    // Both report with WriteAVIFileStatus.
    std::function<void(ThreadVideoRepair &, bool hasSound)> AviOwnHeaders;
    std::function<void(ThreadVideoRepair &, bool hasSound)> AviWithReference;
    // FLV, with or without the reference open in m_ReferenceFile: reports
    // with WriteStatus.
    std::function<void(ThreadVideoRepair &, const QString &fileName)> Flv;
    // DAT: re-encodes the video (its full path); true when the file ffmpeg
    // wrote passes CheckOutput.
    std::function<bool(ThreadVideoRepair &, const QString &videoPath)> Dat;
    // ASF/WMV: the header scan of m_InputFile (the video, or the reference
    // opened in its place), true when the header is usable; then the
    // rebuild into the work folder, true when the file it wrote passes
    // CheckOutput.
    std::function<bool(ThreadVideoRepair &)> AsfScanHeader;
    std::function<bool(ThreadVideoRepair &, const QString &workFolder)> AsfRebuild;
    // MTS/M2TS: true when the repaired file was written.
    std::function<bool(ThreadVideoRepair &)> Mts;
    // Matroska/WebM over the stream given (the reference when it is open,
    // else the video); reports with WriteAVIFileStatus.
    std::function<void(ThreadVideoRepair &, quint64 size, platform::RawDevice &stream)> Matroska;
    // MPEG program stream: the flag says whether a PES start (00 00 01 E0 or
    // C0) was found in the video; reports with WriteAVIFileStatus.
    std::function<void(ThreadVideoRepair &, bool hasPes, platform::RawDevice &stream, quint64 size)> Mpeg;
};

// The rows built so far.
VideoRoads DefaultVideoRoads();
