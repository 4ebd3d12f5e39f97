#include "video_repair/engine/HevcMovieRoad.h"

#include "video_repair/engine/BoxScan.h"
#include "video_repair/engine/HevcExtraction.h"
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

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_set>

const QString HevcMovieRoad::kVideoStream = QStringLiteral("video.hevc");

namespace {

// First header bytes of the HEVC units that open a picture: trailing,
// skipped leading, IDR and clean random access pictures, delimiters and
// prefix SEI (layer 0).
const HeaderByteSet kFrameStartBytes = {0x02, 0x10, 0x12, 0x26, 0x28, 0x2A, 0x46, 0x4E};

// The movie-box scan of the HEVC road over a reference or, for the check
// without reference, over the damaged movie itself. It reads the movie
// header, finds the video track (the first "trak" from which a "vmhd" lies
// ahead), its sample count, parameter sets and chunk table. With `out` it
// writes what it learns; without, it only judges the chunk table.
class HevcMovieScan
{
public:
    // "/video.hevc", "/Indexing", "/videotext.txt".
    using Outputs = ReferenceScanOutputs;

    HevcMovieScan(WindowReader &file, const std::atomic<bool> *stop, bool soundSection, StreamRouteFacts &facts,
                  const Outputs *out, bool pcmRules = false)
        : m_file(file), m_size(file.Size()), m_stop(stop), m_soundSection(soundSection), m_facts(facts), m_out(out),
          m_pcmRules(pcmRules)
    {
    }

    void Run()
    {
        static const FourCcSet kWalked = {"ftyp", "free", "meta", "wide", "uuid", "frea", "mmpu", "skip", "beam"};
        WalkTopLevelBoxes(m_file, 4, kWalked, [this](quint64 moov) { return ScanMovie(moov); }, m_stop);
        StopSeen();
    }

    bool stopped = false;
    bool verdictReached = false;
    bool sound = false;

private:
    bool StopSeen()
    {
        stopped = stopped || (m_stop && m_stop->load());
        return stopped;
    }

    qint64 ScanMovie(quint64 q)
    {
        static const FourCcSet kTypes = {"mvhd", "trak", "stsz", "stsd", "stco", "co64", "mdat"};
        for (;;) {
            const qint64 at = NextOfTypes(m_file, q, m_size, kTypes, m_stop);
            if (at < 0 || StopSeen())
                return -1;
            q = quint64(at);
            const quint8 *w = m_file.Peek(q, 4);
            if (IsFourCc(w, "mvhd")) {
                TakeMovieHeader(m_file, q, m_facts);
            } else if (IsFourCc(w, "trak")) {
                // A track from which a "vmhd" lies ahead counts as the
                // video track; the scan goes on inside it.
                if (m_file.FindFourBytes(q, m_size, "vmhd", "vmhd", m_stop) < 0)
                    return -1;
                m_inVideo = true;
                q += 4;
                continue;
            } else if (m_inVideo && IsFourCc(w, "stsz")) {
                TakeVideoSampleCount(m_file, q, m_facts);
            } else if (m_inVideo && IsFourCc(w, "stsd")) {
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
                WalkChunks(q, width);
                m_inVideo = false;
                return stopped ? -1 : qint64(q);
            } else if (m_soundSection && IsFourCc(w, "stsd")) {
                m_facts.SoundChannelCount = m_file.BigEndian32(q + 34);
                m_facts.SoundSampleRate = m_file.BigEndian32(q + 42);
                m_facts.HasSoundTrack = true;
            } else if (m_soundSection && IsFourCc(w, "mdat")) {
                return qint64(q);
            }
            ++q;
        }
    }

    bool WriteParameterSet(quint64 at, quint32 length) { return ::WriteParameterSet(m_out, m_file, at, length); }

    // The parameter sets of the "hvcC" box after the "stsd" at `q`: the VPS
    // of its first array, the first SPS and the first PPS; answers where
    // the scan goes on (after the PPS), -1 when it ends.
    qint64 ParameterSets(quint64 q)
    {
        const qint64 found = m_file.FindFourBytes(q, m_size, "hvcC", "hvcC", m_stop);
        if (found < 0)
            return -1;
        const quint64 h = quint64(found);
        quint64 from = h + 27;
        if (m_file.Equals(h + 27, "\xA0\x00\x01", 3) || m_file.Equals(h + 27, "\x20\x00\x01", 3)) {
            const quint32 n = ReadBigEndian16(m_file.Peek(h + 30, 2));
            if (!WriteParameterSet(h + 32, n))
                return -1;
            from = h + 32 + n;
        }
        const qint64 s = NextOfPatterns(m_file, from, m_size, {"\xA1\x00\x01", "\xA1\x00\x02", "\x21\x00\x01"}, m_stop);
        if (s < 0)
            return -1;
        const quint32 spsLength = ReadBigEndian16(m_file.Peek(quint64(s) + 3, 2));
        if (!WriteParameterSet(quint64(s) + 5, spsLength))
            return -1;
        const qint64 r = NextOfPatterns(m_file, quint64(s) + 5 + spsLength, m_size,
                                        {"\xA2\x00\x01", "\xA2\x00\x02", "\x22\x00\x01"}, m_stop);
        if (r < 0)
            return -1;
        const quint32 ppsLength = ReadBigEndian16(m_file.Peek(quint64(r) + 3, 2));
        if (!WriteParameterSet(quint64(r) + 5, ppsLength))
            return -1;
        return r + 5 + ppsLength;
    }

    bool UnitStartsAt(quint64 p)
    {
        const auto b = ReadFarBytes(m_file, p);
        if (m_pcmRules) // a picture or delimiter unit, or an H.264 delimiter
            return (b[0] == 0 && kFrameStartBytes.Contains(b[4]) && b[5] != 0 && b[6] != 0)
                || (ReadBigEndian32(b.data()) == 2 && b[4] == 0x09);
        return IsLengthPrefixedStart(b.data(), kHeaderSetA) || IsDelimiterStart(b.data());
    }

    void Record(quint64 at) { RecordUnitStart(*m_out, m_file, at); }

    // The chunk table at `q`: the start record of every chunk that opens
    // with a plausible unit, and of every unit the NAL walk from each chunk
    // (but the last) follows through length fields, across chunk ends as
    // long as the data look like units. A walk stops at a unit position
    // walked before: back-to-back chunks would otherwise be walked again
    // from each of their starts, for the same records.
    void WalkChunks(quint64 q, quint64 width)
    {
        const quint64 count = EntriesInFile(m_size, q + 12, m_file.BigEndian32(q + 8), width);
        std::unordered_set<quint64> walked;
        for (quint64 i = 0; i < count && !StopSeen(); ++i) {
            const quint64 c = ChunkTableEntry(m_file, q, width, i);
            if (c != 0 && c < m_size && UnitStartsAt(c))
                Record(c + 4);
            if (i + 1 == count)
                break;
            for (quint64 x = c; x < m_size && walked.insert(x).second;) {
                const quint32 length = ReadBigEndian32(ReadFarBytes(m_file, x).data());
                if (length == 0)
                    break;
                Record(x + 4);
                const quint64 next = x + 4 + length;
                if (!UnitStartsAt(next))
                    break;
                x = next;
            }
        }
        if (!m_pcmRules)
            m_out->records->Write(kBuiltInVideoStarts);
    }

    // The check without reference: the first count - 1 chunks must open
    // with a zero length byte and a plausible header byte.
    void Judge(quint64 q, quint64 width)
    {
        verdictReached = true;
        const quint64 declared = m_file.BigEndian32(q + 8);
        const quint64 count = EntriesInFile(m_size, q + 12, declared, width);
        if (declared < 2 || count < 2)
            return;
        quint64 passed = 0;
        for (quint64 i = 0; i + 1 < count; ++i) {
            const quint64 c = ChunkTableEntry(m_file, q, width, i);
            const auto b = ReadFarBytes(m_file, c);
            if (c >= m_size || b[0] != 0)
                return;
            const bool plausible = m_pcmRules ? kFrameStartBytes.Contains(b[4])
                                              : kHeaderSetIntact.Contains(b[4]) || (b[4] == 0x00 && b[5] == 0x01);
            // A chunk that opens otherwise ends the check: the movie is
            // usable when earlier chunks passed.
            if (!plausible) {
                sound = passed > 0;
                return;
            }
            ++passed;
        }
        sound = true;
    }

    WindowReader &m_file;
    const quint64 m_size;
    const std::atomic<bool> *m_stop;
    const bool m_soundSection; // the reference analysis ended inside a sound track
    StreamRouteFacts &m_facts;
    const Outputs *m_out;
    // The PCM route's rules: its own plausible units, no built-in records.
    const bool m_pcmRules;
    bool m_inVideo = false;
};

} // namespace

void WalkPcmHevcReference(WindowReader &reference, bool soundSection, StreamRouteFacts &facts, RebuildOutput &stream,
                          RebuildOutput &indexing, RebuildOutput &records)
{
    const HevcMovieScan::Outputs out{&stream, &indexing, &records};
    HevcMovieScan(reference, &gVideoRepair.RepairStopRequested, soundSection, facts, &out, true).Run();
}

bool PcmHevcChunkTableIsSound(WindowReader &movie, StreamRouteFacts &facts)
{
    HevcMovieScan scan(movie, &gVideoRepair.RepairStopRequested, false, facts, nullptr, true);
    scan.Run();
    return scan.verdictReached && scan.sound && !scan.stopped;
}

HevcMovieRoad::HevcMovieRoad(ThreadVideoRepair &job) : StreamRoute(job, "HEVC") {}

void HevcMovieRoad::RepairHevcMovie(const QString &videoPath, const QString &referencePath)
{
    DamagedFileName = m_Job.m_InputFileName;
    RouteSteps steps;
    // Without a reference: a movie whose own chunk table is sound is only
    // rewritten.
    steps.ownStructure = [this](WindowReader &movie, QString *why) {
        *why = QStringLiteral("its own chunk table does not point at video samples; a reference video is needed");
        return OwnChunkTableIsSound(movie);
    };
    steps.remuxSound = m_Job.m_Analysis.ReferenceHasSound;
    steps.learnVideo = [this](WindowReader &reference) { return WalkReference(reference); };
    steps.learnSound = [this](WindowReader &reference) { return CollectAudioPatterns(reference); };
    steps.extract = [this] { return ExtractElementaryStreams(); };
    RunRoute(videoPath, referencePath, steps);
}

bool HevcMovieRoad::WalkReference(WindowReader &reference)
{
    return LearnVideo(reference, kVideoStream, [&](RebuildOutput &indexing, RebuildOutput &records) {
        const HevcMovieScan::Outputs out{&m_VideoStream, &indexing, &records};
        HevcMovieScan(reference, &gVideoRepair.RepairStopRequested, m_Job.m_Analysis.m_InSoundTrack, m_Facts, &out).Run();
    });
}

bool HevcMovieRoad::OwnChunkTableIsSound(WindowReader &movie)
{
    HevcMovieScan scan(movie, &gVideoRepair.RepairStopRequested, m_Job.m_Analysis.m_InSoundTrack, m_Facts, nullptr);
    scan.Run();
    return scan.verdictReached && scan.sound && !scan.stopped;
}

bool HevcMovieRoad::CollectAudioPatterns(WindowReader &reference)
{
    SoundScanRules rules;
    rules.trailer = kBuiltInAudioStarts;
    rules.passMmpu = true;
    rules.frameStarts = true;
    return LearnSound(reference, rules);
}

QStringList HevcMovieRoad::WorkFiles()
{
    return {kVideoStream, kAudioStream, kVideoRecords, kAudioRecords, kIndexing, kVideoTable, kAudioTable};
}

bool HevcMovieRoad::ExtractElementaryStreams()
{
    if (!m_Job.m_InputFile.IsOpen())
        return Fail(QStringLiteral("the video cannot be opened"));
    StartTable videoTable, audioTable;
    if (!videoTable.Load(WorkPath(kVideoTable)))
        return Fail(QStringLiteral("the start tables cannot be read"));
    WindowReader movie(m_Job.m_InputFile);
    HevcExtractionInput in;
    if (!PrepareExtraction(movie, audioTable, &in))
        return false;
    in.videoTable = &videoTable;
    const bool withSound = in.withSound;
    QElapsedTimer clock;
    clock.start();
    const HevcExtractionResult result = ExtractHevcStreams(in);
    qDebug().noquote() << "HEVC extraction:" << result.unitsWritten << "units," << result.framesWritten << "frames in"
                       << clock.elapsed() << "ms; starts in normal / delimiter mode:" << result.normalStarts
                       << result.delimiterStarts << "; left out:" << result.framesLeftOut
                       << "sound spans that are no whole frame" + QString::fromLatin1(LastUnitLog(result.lastUnit));
    if (!ExtractionDone(result.stopped, result.unitsWritten, result.averageAudioFrameSize, movie,
                        QStringLiteral("no video sample of the reference's kind was found in it")))
        return false;
    return withSound ? MuxVideoAndAudio() : MuxVideoOnly();
}

FrameTiming HevcMovieRoad::MuxTiming(const StreamRouteFacts &facts)
{
    const FrameTiming reference{facts.VideoTimeScale, facts.VideoSampleDelta};
    return reference.Valid() ? reference : FrameTiming::FromRate(25, 1);
}

bool HevcMovieRoad::MuxVideoAndAudio()
{
    return MuxTimedVideo(kVideoStream, VideoCodec::Hevc, MuxTiming(m_Facts),
                         MuxArguments(true, m_Job.m_InputFileName), m_Job.m_InputFileName, false, WorkFiles())
        || (!Stopped() && Fail(m_Job.m_RouteDetail));
}

bool HevcMovieRoad::MuxVideoOnly()
{
    return MuxTimedVideo(kVideoStream, VideoCodec::Hevc, MuxTiming(m_Facts),
                         MuxArguments(false, m_Job.m_InputFileName), m_Job.m_InputFileName, true, WorkFiles())
        || (!Stopped() && Fail(m_Job.m_RouteDetail));
}
