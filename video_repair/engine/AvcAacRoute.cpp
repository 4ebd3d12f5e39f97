#include "video_repair/engine/AvcAacRoute.h"

#include "video_repair/engine/BoxScan.h"
#include "video_repair/engine/GuidedExtraction.h"
#include "video_repair/engine/ReferenceScanParts.h"
#include "video_repair/engine/ReferenceSoundScan.h"
#include "video_repair/engine/SampleStarts.h"
#include "video_repair/engine/StartTable.h"
#include "video_repair/engine/StreamMux.h"
#include "video_repair/engine/ThreadVideoRepair.h"
#include "video_repair/engine/VideoRepairState.h"
#include "video_repair/engine/WindowReader.h"

#include <QDebug>
#include <QElapsedTimer>

#include <cstring>

const QString AvcAacRoute::kVideoStream = QStringLiteral("video.h264");

namespace {

// Closes the sound chunk starts of "/audio.txt".
const QByteArray kSoundRecordsEnd("\x21\x1A\x0B", 3);

// The top-level boxes passed by their size on the way to the movie box.
const FourCcSet kPassedBoxes = {"ftyp", "free", "meta", "wide", "uuid", "frea", "skip", "beam"};

// A NAL unit of the reference at x: a zero top length byte and an H.264
// header byte (slices, IDR slices, SEI, parameter sets, and the 0E/4E/6E
// prefixes of scalable streams), or an access unit delimiter 00 00 00 02 09.
bool ReferenceUnitAt(WindowReader &file, quint64 x)
{
    static const HeaderByteSet kReferenceHeaders{0x01, 0x06, 0x0E, 0x21, 0x25, 0x27, 0x28,
                                                 0x41, 0x4E, 0x61, 0x65, 0x68, 0x6E};
    if (x >= file.Size() || file.Size() - x < 5)
        return false;
    const auto b = ReadFarBytes(file, x);
    return IsDelimiterStart(b.data()) || (b[0] == 0 && kReferenceHeaders.Contains(b[4]));
}

// The movie-box scan over the reference: the movie header, the video track
// (the first "trak" from which a "vmhd" lies ahead), its sample count,
// parameter sets and chunk table. With the rules of the lpcm route only the
// first chunk's units are recorded, from a table of at least 2 entries, and
// the scan ends at "mdat"; without outputs (the check of a movie without
// reference) it only judges whether the first video chunk opens with a
// zero byte.
class AvcReferenceScan
{
public:
    using Outputs = ReferenceScanOutputs;

    AvcReferenceScan(WindowReader &file, const std::atomic<bool> *stop, StreamRouteFacts &facts, const Outputs *out,
                     bool lpcmRules)
        : m_file(file), m_size(file.Size()), m_stop(stop), m_facts(facts), m_out(out), m_lpcmRules(lpcmRules)
    {
    }

    void Run()
    {
        WalkTopLevelBoxes(m_file, 4, kPassedBoxes, [this](quint64 moov) { return ScanMovie(moov); }, m_stop);
    }

    // The check without outputs: the video chunk table was reached and
    // had at least 2 entries.
    bool verdictReached = false;
    // ... and its first chunk lies in the file and opens with a zero byte.
    bool firstChunkOpensWithZero = false;

private:
    bool StopSeen() const { return m_stop && m_stop->load(); }

    qint64 ScanMovie(quint64 q)
    {
        static const FourCcSet kTypes = {"mvhd", "trak", "stsz", "stsd", "stco", "co64"};
        static const FourCcSet kLpcmTypes = {"mvhd", "trak", "stsz", "stsd", "stco", "co64", "mdat"};
        for (;;) {
            const qint64 at = NextOfTypes(m_file, q, m_size, m_lpcmRules ? kLpcmTypes : kTypes, m_stop);
            if (at < 0 || StopSeen())
                return -1;
            q = quint64(at);
            const quint8 *w = m_file.Peek(q, 4);
            if (IsFourCc(w, "mdat")) {
                return -1;
            } else if (IsFourCc(w, "mvhd")) {
                TakeMovieHeader(m_file, q, m_facts);
            } else if (IsFourCc(w, "trak")) {
                if (m_file.FindFourBytes(q, m_size, "vmhd", "vmhd", m_stop) < 0)
                    return -1;
                m_inVideo = true;
            } else if (m_inVideo && IsFourCc(w, "stsz")) {
                TakeVideoSampleCount(m_file, q, m_facts);
            } else if (m_inVideo && m_out && IsFourCc(w, "stsd")) {
                const qint64 after = ParameterSets(q);
                if (after < 0)
                    return -1;
                q = quint64(after);
                continue;
            } else if (m_inVideo && (IsFourCc(w, "stco") || IsFourCc(w, "co64"))) {
                const quint64 width = IsFourCc(w, "co64") ? 8 : 4;
                if (!m_out) {
                    Judge(q, width);
                    return -1;
                }
                if (m_lpcmRules) {
                    WalkFirstChunk(q, width);
                    return -1;
                }
                WalkChunks(q, width);
                return StopSeen() ? -1 : qint64(q);
            }
            ++q;
        }
    }

    // The first SPS and the first PPS of the "avcC" after the "stsd" at q,
    // as 00 00 00 01 + SPS + 00 00 00 01 + PPS; answers where the scan goes
    // on (after the PPS), -1 when it ends. Further SPS are passed over.
    qint64 ParameterSets(quint64 q)
    {
        const qint64 found = m_file.FindFourBytes(q, m_size, "avcC", "avcC", m_stop);
        if (found < 0)
            return -1;
        const quint64 a = quint64(found);
        const quint32 spsCount = m_file.Byte(a + 9) & 0x1F;
        const quint32 spsLength = ReadBigEndian16(m_file.Peek(a + 10, 2));
        const quint64 sps = a + 12;
        quint64 p = sps + spsLength;
        for (quint32 i = 1; i < spsCount && p < m_size; ++i)
            p += 2 + ReadBigEndian16(m_file.Peek(p, 2));
        const quint32 ppsLength = ReadBigEndian16(m_file.Peek(p + 1, 2));
        const quint64 pps = p + 3;
        if (sps + spsLength > m_size || pps > m_size || ppsLength > m_size - pps)
            return -1;
        WriteParameterSet(m_out, m_file, sps, spsLength);
        WriteParameterSet(m_out, m_file, pps, ppsLength);
        return qint64(pps + ppsLength);
    }

    void Record(quint64 at) { RecordUnitStart(*m_out, m_file, at); }
    quint64 ChunkOffset(quint64 q, quint64 width, quint64 i) { return ChunkTableEntry(m_file, q, width, i); }

    // The units of the chunk at c, one after the other through their
    // lengths, as long as the data there look like units.
    void WalkUnits(quint64 c)
    {
        for (quint64 x = c; x < m_size && !StopSeen();) {
            const quint32 length = ReadBigEndian32(ReadFarBytes(m_file, x).data());
            if (length == 0)
                break;
            Record(x + 4);
            x += 4 + quint64(length);
            if (!ReferenceUnitAt(m_file, x))
                break;
        }
    }

    // The chunk table at q: the start record of every chunk that opens with
    // a unit; the first chunk is walked unit by unit through the lengths,
    // as long as the data there look like units.
    void WalkChunks(quint64 q, quint64 width)
    {
        const quint64 count = EntriesInFile(m_size, q + 12, m_file.BigEndian32(q + 8), width);
        for (quint64 i = 0; i < count && !StopSeen(); ++i) {
            const quint64 c = ChunkOffset(q, width, i);
            if (c != 0 && ReferenceUnitAt(m_file, c))
                Record(c + 4);
            if (i == 0)
                WalkUnits(c);
        }
    }

    // The lpcm route's records: the first chunk's start, then its units
    // (the first one is recorded twice), from a table of at least 2
    // entries; a single chunk gives no record.
    void WalkFirstChunk(quint64 q, quint64 width)
    {
        const quint64 count = EntriesInFile(m_size, q + 12, m_file.BigEndian32(q + 8), width);
        if (count < 2)
            return;
        const quint64 c = ChunkOffset(q, width, 0);
        if (c != 0 && ReferenceUnitAt(m_file, c))
            Record(c + 4);
        WalkUnits(c);
    }

    // The check without reference: a table of at least 2 entries whose
    // first chunk lies in the file and opens with a zero byte.
    void Judge(quint64 q, quint64 width)
    {
        const quint64 count = EntriesInFile(m_size, q + 12, m_file.BigEndian32(q + 8), width);
        if (count < 2)
            return;
        verdictReached = true;
        const quint64 c = ChunkOffset(q, width, 0);
        firstChunkOpensWithZero = c < m_size && m_file.Byte(c) == 0;
    }

    WindowReader &m_file;
    const quint64 m_size;
    const std::atomic<bool> *m_stop;
    StreamRouteFacts &m_facts;
    const Outputs *m_out;
    const bool m_lpcmRules;
    bool m_inVideo = false;
};

// The check of a movie's own structure: its top-level boxes walked to the
// movie box, then its video chunk table.
class OwnStructureCheck
{
public:
    OwnStructureCheck(WindowReader &file, const std::atomic<bool> *stop) : m_file(file), m_size(file.Size()), m_stop(stop)
    {
    }

    bool Run(QString *why)
    {
        quint64 p = 4;
        quint64 mediaData = 0; // the size of an "mdat" met before the movie box
        while (p < m_size && !(m_stop && m_stop->load())) {
            const quint64 size = m_file.BigEndian32(p - 4);
            const quint8 *type = m_file.Peek(p, 4);
            if (size == 0)
                break;
            if (IsFourCc(type, "moov"))
                return ScanMovie(p, size, mediaData, why);
            quint64 step = size;
            if (IsFourCc(type, "mdat")) {
                step = size == 1 ? ReadBigEndian64(m_file.Peek(p + 4, 8)) : size;
                mediaData = step;
            } else if (!kPassedBoxes.Contains(type)) {
                break;
            }
            if (step == 0)
                break;
            p += step;
        }
        *why = QStringLiteral("its boxes do not lead to a movie box; a reference video is needed");
        return false;
    }

private:
    bool ScanMovie(quint64 moov, quint64 moovSize, quint64 mediaData, QString *why)
    {
        static const FourCcSet kTypes = {"trak", "stco", "co64"};
        bool inVideo = false;
        for (quint64 q = moov;;) {
            const qint64 at = NextOfTypes(m_file, q, m_size, kTypes, m_stop);
            if (at < 0)
                break;
            q = quint64(at);
            const quint8 *w = m_file.Peek(q, 4);
            if (IsFourCc(w, "trak")) {
                if (m_file.FindFourBytes(q, m_size, "vmhd", "vmhd", m_stop) < 0)
                    break;
                inVideo = true;
                if (mediaData != 0 && m_size < mediaData + moovSize) {
                    *why = QStringLiteral("it is shorter than its boxes say; a reference video is needed");
                    return false;
                }
            } else if (inVideo) {
                const quint64 width = IsFourCc(w, "co64") ? 8 : 4;
                const quint32 count = m_file.BigEndian32(q + 8);
                if (count < 2 || q + 12 + width > m_size) {
                    *why = QStringLiteral("its video chunk table has fewer than 2 entries; a reference video is needed");
                    return false;
                }
                const quint64 first = ChunkTableEntry(m_file, q, width, 0);
                if (first >= m_size || ReadFarBytes(m_file, first)[0] != 0) {
                    *why = QStringLiteral("its first video chunk does not begin with a NAL unit; a reference video is needed");
                    return false;
                }
                return true;
            }
            ++q;
        }
        *why = QStringLiteral("its movie box has no video chunk table; a reference video is needed");
        return false;
    }

    WindowReader &m_file;
    const quint64 m_size;
    const std::atomic<bool> *m_stop;
};

} // namespace

void WalkLpcmAvcReference(WindowReader &reference, StreamRouteFacts &facts, RebuildOutput &stream,
                          RebuildOutput &indexing, RebuildOutput &records)
{
    const AvcReferenceScan::Outputs out{&stream, &indexing, &records};
    AvcReferenceScan(reference, &gVideoRepair.RepairStopRequested, facts, &out, true).Run();
}

bool LpcmAvcFirstChunkOpensWithZero(WindowReader &movie, StreamRouteFacts &facts)
{
    AvcReferenceScan scan(movie, &gVideoRepair.RepairStopRequested, facts, nullptr, true);
    scan.Run();
    return scan.verdictReached && scan.firstChunkOpensWithZero && !gVideoRepair.RepairStopRequested;
}

AvcAacRoute::AvcAacRoute(ThreadVideoRepair &job) : StreamRoute(job, "H.264") {}

QStringList AvcAacRoute::WorkFiles()
{
    return {kVideoStream,
            kAudioStream,
            kVideoRecords,
            kAudioRecords,
            kIndexing,
            kVideoTable,
            kAudioTable};
}

void AvcAacRoute::ExtractAvcAacStreams(const QString &videoPath, const QString &referencePath)
{
    RouteSteps steps;
    steps.ownStructure = [this](WindowReader &movie, QString *why) { return OwnStructureUsable(movie, why); };
    steps.learnVideo = [this](WindowReader &reference) { return ScanReference(reference); };
    steps.learnSound = [this](WindowReader &reference) { return ScanReferenceAudio(reference); };
    steps.extract = [this] { return ExtractStreams(); };
    RunRoute(videoPath, referencePath, steps);
}

bool AvcAacRoute::ScanReference(WindowReader &reference)
{
    return LearnVideo(reference, kVideoStream, [&](RebuildOutput &indexing, RebuildOutput &records) {
        const AvcReferenceScan::Outputs out{&m_VideoStream, &indexing, &records};
        AvcReferenceScan(reference, &gVideoRepair.RepairStopRequested, m_Facts, &out, false).Run();
    });
}

bool AvcAacRoute::ScanReferenceAudio(WindowReader &reference)
{
    SoundScanRules rules;
    rules.lastChunk = true;
    rules.frameStarts = true;
    rules.trailer = kSoundRecordsEnd;
    return LearnSound(reference, rules);
}

bool AvcAacRoute::ExtractStreams()
{
    if (!m_Job.m_InputFile.IsOpen())
        return Fail(QStringLiteral("the video cannot be opened"));
    StartTable audioTable;
    WindowReader movie(m_Job.m_InputFile);
    GuidedExtractionInput in;
    if (!PrepareExtraction(movie, audioTable, &in))
        return false;
    const bool withSound = in.withSound;
    QElapsedTimer clock;
    clock.start();
    const GuidedExtractionResult result = ExtractGuidedStreams(in);
    const char *last = LastUnitLog(result.lastUnit);
    qDebug().noquote() << "H.264 extraction:" << result.unitsWritten << "units," << result.framesWritten << "frames,"
                       << result.parameterSetRepeats << "parameter-set copies in" << clock.elapsed() << "ms; left out:"
                       << result.framesLeftOut << "sound spans that are no whole frame" + QString::fromLatin1(last);
    if (!ExtractionDone(result.stopped, result.unitsWritten, result.averageAudioFrameSize, movie,
                        QStringLiteral("no H.264 unit was found in it")))
        return false;
    return withSound ? MuxVideoAndAudio() : MuxVideoOnly();
}

quint32 AvcAacRoute::MuxFrameRate(const StreamRouteFacts &facts)
{
    const quint32 seconds = facts.MovieTimeScale == 0 ? 0 : facts.MovieDuration / facts.MovieTimeScale;
    if (facts.VideoSampleCount == 0 || seconds == 0)
        return 30;
    return facts.VideoSampleCount / seconds;
}

bool AvcAacRoute::MuxVideoAndAudio()
{
    return Mux(true);
}

bool AvcAacRoute::MuxVideoOnly()
{
    return Mux(false);
}

FrameTiming AvcAacRoute::FirstMuxTiming(const StreamRouteFacts &facts, bool withSound)
{
    const FrameTiming reference{facts.VideoTimeScale, facts.VideoSampleDelta};
    if (reference.Valid())
        return reference;
    return withSound ? FrameTiming::FromRate(30, 1) : FrameTiming::FromRate(30000, 1001);
}

FrameTiming AvcAacRoute::SecondMuxTiming(const StreamRouteFacts &facts, bool withSound)
{
    const bool known = facts.VideoSampleCount != 0 && facts.MovieTimeScale != 0
                    && facts.MovieDuration / facts.MovieTimeScale != 0;
    if (FrameTiming{facts.VideoTimeScale, facts.VideoSampleDelta}.Valid() || !known)
        return {};
    const FrameTiming second = FrameTiming::FromRate(MuxFrameRate(facts), 1);
    return second.Valid() && !second.SameRate(FirstMuxTiming(facts, withSound)) ? second : FrameTiming();
}

bool AvcAacRoute::Mux(bool withSound)
{
    const FrameTiming first = FirstMuxTiming(m_Facts, withSound);
    const FrameTiming second = SecondMuxTiming(m_Facts, withSound);
    auto arguments = [&](const QString &output) { return MuxArguments(withSound, output); };
    const QString name = m_Job.m_InputFileName;
    if (withSound)
        qDebug().noquote() << "ffmpeg" << arguments(name).join(QLatin1Char(' '));
    const bool made = MuxTimedVideo(kVideoStream, VideoCodec::Avc, first, arguments(name), name, true,
                                    second.Valid() ? QStringList() : WorkFiles());
    const QString reason = m_Job.m_RouteDetail;
    if (second.Valid() && !Stopped()) {
        const QString secondName = QStringLiteral("1_") + name;
        MuxTimedVideo(kVideoStream, VideoCodec::Avc, second, arguments(secondName), secondName, true, WorkFiles());
    } else if (second.Valid()) {
        RemoveWorkFiles(WorkFiles());
    }
    // The repaired movie is the first run's, whatever the second gave.
    if (made)
        return true;
    return Stopped() ? false : Fail(reason);
}

bool AvcAacRoute::OwnStructureUsable(WindowReader &movie, QString *why)
{
    return OwnStructureCheck(movie, &gVideoRepair.RepairStopRequested).Run(why);
}
