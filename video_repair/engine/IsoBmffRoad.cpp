// The ISO BMFF road of the repair job: the movie box of the damaged video
// (or, in an advance repair, of the reference), the track analysis at its
// movie header, the one route the codec kinds pick, the rebuild from the
// index file, and the video's status. A video marked "IMKH" is remuxed by
// ffmpeg instead.
#include "video_repair/engine/ThreadVideoRepair.h"

#include "video_repair/engine/MovieBoxSearch.h"
#include "video_repair/engine/VideoRepairState.h"
#include "video_repair/engine/WindowReader.h"

#include <QFileInfo>

namespace {

constexpr unsigned Mpeg4In3gp = 1;
constexpr unsigned Jpeg = 2;
constexpr unsigned ProRes = 4;
constexpr unsigned Hevc = 8;
constexpr unsigned Twos = 16;
constexpr unsigned Sowt = 32;
constexpr unsigned Lpcm = 64;
constexpr unsigned LpcmWithHevc = 128;

unsigned CodecBits(const TrackAnalysis &a)
{
    return (a.m_Mpeg4In3gp ? Mpeg4In3gp : 0) | (a.m_JpegVideo ? Jpeg : 0) | (a.m_ProResVideo ? ProRes : 0)
        | (a.m_HevcVideo ? Hevc : 0) | (a.m_TwosAudio ? Twos : 0) | (a.m_SowtAudio ? Sowt : 0)
        | (a.m_LpcmAudio ? Lpcm : 0) | (a.m_LpcmWithHevc ? LpcmWithHevc : 0);
}

struct IsoStep
{
    int number;
    const char *name;
    IsoRoute IsoRoutes::*route;
    bool byPath; // the route opens the damaged video itself by its path
};

// The road selection: a route runs only when its own flag is set and
// every other flag is clear (ProRes may come with "twos" sound, "lpcm"
// with the HEVC mark). None when the flags match no route.
const IsoStep *ChooseStep(const TrackAnalysis &a)
{
    static const IsoStep steps[] = {
        {1, "3GP road", &IsoRoutes::Index3gpSamples, false},
        {2, "JPEG road", &IsoRoutes::IndexJpegFrames, false},
        {3, "ProRes road", &IsoRoutes::IndexProResSamples, false},
        {4, "HEVC lpcm road", &IsoRoutes::ExtractHevcStream, true},
        {4, "lpcm road", &IsoRoutes::RepairLpcmVideo, true},
        {5, "HEVC road", &IsoRoutes::RepairHevcMovie, true},
        {6, "twos road", &IsoRoutes::IndexPcmMovie, true},
        {7, "sowt road", &IsoRoutes::RepairSowtVideo, true},
        {8, "H.264 road", &IsoRoutes::ExtractAvcAacStreams, true},
    };
    switch (CodecBits(a)) {
    case Mpeg4In3gp:
        return &steps[0];
    case Jpeg:
        return &steps[1];
    case ProRes:
    case ProRes | Twos:
        return &steps[2];
    case Lpcm | LpcmWithHevc:
        return &steps[3];
    case Lpcm:
        return &steps[4];
    case Hevc:
        return &steps[5];
    case Twos:
        return &steps[6];
    case Sowt:
        return &steps[7];
    case 0:
        return &steps[8];
    default:
        return nullptr;
    }
}

bool StopRequested()
{
    return gVideoRepair.RepairStopRequested;
}

} // namespace

bool ThreadVideoRepair::RepairIsoBmffVideo(const QString &referencePath)
{
    // Nothing of the previous video's movie may steer this one.
    m_Analysis = TrackAnalysis();
    m_MovieBoxOffset = 0;
    m_MovieBoxSize = 0;
    gVideoRepair.RouteFailed = false;
    gVideoRepair.RouteWroteOutput = false;
    const bool withReference = !referencePath.isEmpty();

    if (withReference) {
        m_ReferenceFile = OpenVideoFile(referencePath);
        if (!m_ReferenceFile.IsOpen()) {
            m_RouteDetail = QStringLiteral("the reference cannot be opened");
            emit WriteStatus(false, false, m_InputFileName, false);
            return true;
        }
        const qint64 size = m_ReferenceFile.Size();
        m_ReferenceSize = size > 0 ? quint64(size) : 0;
    }
    // The damaged video's own movie box, or the reference's.
    emit ShowProgressBar();
    emit FileNamelabel(withReference ? QFileInfo(referencePath).fileName() : m_InputFileName);
    emit SetProgressBarRange(50000);
    WindowReader reader(withReference ? m_ReferenceFile : m_InputFile);
    MovieBoxSearch::Hooks hooks;
    hooks.setRange = [this](quint32 range) { emit SetProgressBarRange(range); };
    hooks.setValue = [this](quint32 value) { emit setProgressvalue(value); };
    hooks.parse = [&](quint64 header, const MovieBoxFind &box, quint64 *readOffset) {
        m_MovieBoxOffset = box.movieBoxOffset;
        m_MovieBoxSize = box.movieBoxSize;
        m_ReadOffset = header;
        // The reference analysis closes the reference once it has scanned.
        bool stillOpen = true;
        if (withReference)
            stillOpen = !AnalyseReferenceTracks(reader);
        else
            AnalyseOwnTracks(reader);
        *readOffset = m_ReadOffset;
        return stillOpen;
    };
    MovieBoxSearch search(reader, &gVideoRepair.RepairStopRequested, hooks);
    const MovieBoxFind find = withReference ? search.Reference() : search.Native();
    if (find.found && !find.parsed) {
        m_MovieBoxOffset = find.movieBoxOffset;
        m_MovieBoxSize = find.movieBoxSize;
    }

    if (!find.found) {
        m_ReferenceFile.Close();
        if (!StopRequested()) {
            m_RouteDetail = withReference ? QStringLiteral("movie box not found in the reference")
                                          : QStringLiteral("movie box not found");
            emit WriteStatus(false, false, m_InputFileName, false);
        }
        return true;
    }
    if (StopRequested())
        return false;
    emit FileNamelabel(m_InputFileName);

    if (find.imkh) {
        m_RouteSummary = QStringLiteral("IMKH mark → Matroska remux");
        m_KeptComparable = false; // no media data boxes to measure by
        const bool written = RemuxImkhMovie(m_InputPath);
        if (StopRequested())
            return false;
        emit WriteStatus(CheckedResult(written), false, m_InputFileName, false);
        return true;
    }

    const QString codecs = find.parsed ? m_Analysis.CodecSummary() : QStringLiteral("movie header not analysed");
    const bool plain = !m_Analysis.AnyCodecFlag();
    const IsoStep *step = ChooseStep(m_Analysis);
    if (!step) {
        m_RouteSummary = codecs;
        m_RouteDetail = QStringLiteral("no road for this combination of codecs");
        m_ReferenceFile.Close();
        emit WriteStatus(false, false, m_InputFileName, plain);
        return true;
    }
    m_RouteSummary = codecs + QStringLiteral(" → ") + QLatin1String(step->name);
    const IsoRoute &route = m_Roads.Iso.*(step->route);
    if (!route) {
        m_RouteDetail = QStringLiteral("not available yet");
        m_ReferenceFile.Close();
        emit WriteStatus(false, false, m_InputFileName, plain);
        return true;
    }

    if (step->byPath)
        m_InputFile.Close();
    route(*this, gVideoRepair.CurrentInputFullPath.Get(), referencePath);
    if (step->byPath)
        m_InputFile = OpenVideoFile(m_InputPath);
    m_ReferenceFile.Close();
    if (StopRequested() && step->number <= 7)
        return false;

    if (!gVideoRepair.RouteKeepsIndexOpen)
        m_LogFile.Close();
    if (StopRequested())
        return true;
    if (m_Roads.Iso.RebuildFromIndex) {
        m_Roads.Iso.RebuildFromIndex(*this, m_LogFilePath);
    } else {
        m_RouteDetail = QStringLiteral("the rebuild is not available yet");
        gVideoRepair.RouteFailed = true;
    }
    if (StopRequested())
        return true;
    const bool failed = gVideoRepair.RouteFailed.exchange(false);
    emit WriteStatus(CheckedResult(!failed), false, m_InputFileName, plain);
    m_VideoRuns.clear();
    m_SoundRuns.clear();
    return true;
}

bool ThreadVideoRepair::RemuxImkhMovie(const QString &videoPath)
{
    const qint64 size = QFileInfo(videoPath).size();
    const quint64 bytes = size > 0 ? quint64(size) : 0;
    emit SetProgressBarRange(quint32(bytes));
    gVideoRepair.RouteWroteOutput = true;
    gVideoRepair.StreamRouteUsed = true;
    const QString temporary = QStringLiteral("1_") + m_InputFileName + QStringLiteral(".mkv");
    emit setProgressvalue(quint32(bytes / 2));
    // ffmpeg never overwrites: a copy an earlier run left goes first.
    m_RepairedDir.RemoveFile(temporary);
    const FfmpegResult run = RunFfmpeg({QStringLiteral("-r"), QStringLiteral("25"), QStringLiteral("-i"), videoPath,
                                        QStringLiteral("-map"), QStringLiteral("0"), QStringLiteral("-c"),
                                        QStringLiteral("copy"), temporary},
                                       FfmpegMuxTimeLimitMs(bytes));
    if (!run.Succeeded()) {
        m_RepairedDir.RemoveFile(temporary);
        m_RouteDetail = run.Reason();
        return false;
    }
    // The copy takes the video's own name when nothing has it yet.
    const QString name = m_RepairedDir.RenameNoReplace(temporary, m_InputFileName) ? m_InputFileName : temporary;
    m_RouteOutput = m_RepairedFolder + QLatin1Char('/') + name;
    gVideoRepair.RepairedOutputList.Append(m_RouteOutput);
    return true;
}
