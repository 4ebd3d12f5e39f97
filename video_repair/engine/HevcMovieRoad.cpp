#include "video_repair/engine/HevcMovieRoad.h"

#include "video_repair/engine/AdtsHeader.h"
#include "video_repair/engine/BoxScan.h"
#include "video_repair/engine/HevcExtraction.h"
#include "video_repair/engine/SampleStarts.h"
#include "video_repair/engine/StartTable.h"
#include "video_repair/engine/StreamMux.h"
#include "video_repair/engine/ThreadVideoRepair.h"
#include "video_repair/engine/VideoRepairState.h"
#include "video_repair/engine/WindowReader.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_set>

const QString HevcMovieRoad::kVideoStream = QStringLiteral("video.hevc");
const QString HevcMovieRoad::kIndexing = QStringLiteral("Indexing");
const QString HevcMovieRoad::kVideoRecords = QStringLiteral("videotext.txt");
const QString HevcMovieRoad::kAudioRecords = QStringLiteral("audio.txt");
const QString HevcMovieRoad::kAudioStream = QStringLiteral("audio.aac");
const QString HevcMovieRoad::kVideoTable = QStringLiteral("VideoUNIQUEfile.txt");
const QString HevcMovieRoad::kAudioTable = QStringLiteral("AudioUNIQUEfile.txt");

namespace {

const QByteArray kStartCode("\x00\x00\x00\x01", 4);

bool Is(const quint8 *bytes, const char *code)
{
    return std::memcmp(bytes, code, 4) == 0;
}

// The 8 bytes at `p`, read without moving the reader's window there: the
// chunk walks read a few bytes at each chunk of a movie.
std::array<quint8, 8> FarBytes(WindowReader &file, quint64 p)
{
    std::array<quint8, 8> bytes{};
    file.ReadFar(p, bytes.data(), qint64(bytes.size()));
    return bytes;
}

// The number of `width`-byte table entries from `first` that lie inside
// the file, at most `count`.
quint64 EntriesInFile(quint64 size, quint64 first, quint64 count, quint64 width)
{
    return first > size ? 0 : std::min(count, (size - first) / width);
}

// The movie-box scan of the HEVC road over a reference or, for the check
// without reference, over the damaged movie itself. It reads the movie
// header, finds the video track (the first "trak" from which a "vmhd" lies
// ahead), its sample count, parameter sets and chunk table. With `out` it
// writes what it learns; without, it only judges the chunk table.
class HevcMovieScan
{
public:
    struct Outputs
    {
        RebuildOutput *stream;   // "/video.hevc"
        RebuildOutput *indexing; // "/Indexing"
        RebuildOutput *records;  // "/videotext.txt"
    };

    HevcMovieScan(WindowReader &file, const std::atomic<bool> *stop, bool soundSection, StreamRouteFacts &facts,
                  const Outputs *out)
        : m_file(file), m_size(file.Size()), m_stop(stop), m_soundSection(soundSection), m_facts(facts), m_out(out)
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
            if (Is(w, "mvhd")) {
                m_facts.MovieTimeScale = m_file.BigEndian32(q + 16);
                m_facts.MovieDuration = m_file.BigEndian32(q + 20);
            } else if (Is(w, "trak")) {
                // A track from which a "vmhd" lies ahead counts as the
                // video track; the scan goes on inside it.
                if (m_file.FindFourBytes(q, m_size, "vmhd", "vmhd", m_stop) < 0)
                    return -1;
                m_inVideo = true;
                q += 4;
                continue;
            } else if (m_inVideo && Is(w, "stsz")) {
                m_facts.VideoSampleCount = m_file.BigEndian32(q + 12);
            } else if (m_inVideo && Is(w, "stsd")) {
                const qint64 after = ParameterSets(q);
                if (after < 0)
                    return -1;
                q = quint64(after);
                continue;
            } else if (m_inVideo && (Is(w, "stco") || Is(w, "co64"))) {
                const quint64 width = Is(w, "co64") ? 8 : 4;
                if (!m_out) {
                    Judge(q, width);
                    return -1;
                }
                WalkChunks(q, width);
                m_inVideo = false;
                return stopped ? -1 : qint64(q);
            } else if (m_soundSection && Is(w, "stsd")) {
                m_facts.SoundChannelCount = m_file.BigEndian32(q + 34);
                m_facts.SoundSampleRate = m_file.BigEndian32(q + 42);
                m_facts.HasSoundTrack = true;
            } else if (m_soundSection && Is(w, "mdat")) {
                return qint64(q);
            }
            ++q;
        }
    }

    // One parameter set of `length` bytes at `at`, behind a start code, to
    // "/video.hevc" and "/Indexing". False when it reaches past the end.
    bool WriteParameterSet(quint64 at, quint32 length)
    {
        if (at > m_size || length > m_size - at)
            return false;
        if (m_out) {
            for (RebuildOutput *file : {m_out->stream, m_out->indexing}) {
                file->Write(kStartCode);
                file->CopyFrom(m_file, at, length);
            }
        }
        return true;
    }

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
        const auto b = FarBytes(m_file, p);
        return IsLengthPrefixedStart(b.data(), kHeaderSetA) || IsDelimiterStart(b.data());
    }

    void Record(quint64 at) { m_out->records->Write(FarBytes(m_file, at).data(), 3); }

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
            const quint8 *e = m_file.Peek(q + 12 + i * width, int(width));
            const quint64 c = width == 8 ? ReadBigEndian64(e) : ReadBigEndian32(e);
            if (c != 0 && c < m_size && UnitStartsAt(c))
                Record(c + 4);
            if (i + 1 == count)
                break;
            for (quint64 x = c; x < m_size && walked.insert(x).second;) {
                const quint32 length = ReadBigEndian32(FarBytes(m_file, x).data());
                if (length == 0)
                    break;
                Record(x + 4);
                const quint64 next = x + 4 + length;
                if (!UnitStartsAt(next))
                    break;
                x = next;
            }
        }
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
            const quint8 *e = m_file.Peek(q + 12 + i * width, int(width));
            const quint64 c = width == 8 ? ReadBigEndian64(e) : ReadBigEndian32(e);
            const auto b = FarBytes(m_file, c);
            if (c >= m_size || b[0] != 0)
                return;
            if (!kHeaderSetIntact.Contains(b[4]) && !(b[4] == 0x00 && b[5] == 0x01)) {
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
    bool m_inVideo = false;
};

// The sound walk over the reference: its first sound track's facts and
// chunk starts.
class SoundPatternScan
{
public:
    SoundPatternScan(WindowReader &file, const std::atomic<bool> *stop, StreamRouteFacts &facts, RebuildOutput &records)
        : m_file(file), m_size(file.Size()), m_stop(stop), m_facts(facts), m_records(records)
    {
    }

    void Run()
    {
        static const FourCcSet kWalked = {"ftyp", "free", "meta", "wide", "uuid", "frea", "mmpu", "skip"};
        WalkTopLevelBoxes(m_file, 4, kWalked, [this](quint64 moov) { return ScanMovie(moov); }, m_stop);
    }

private:
    enum class Section { None, Video, Sound, Other };

    qint64 ScanMovie(quint64 q)
    {
        static const FourCcSet kTypes = {"trak", "stsc", "stsd", "stsz", "stco", "co64", "mdat"};
        for (;;) {
            const qint64 at = NextOfTypes(m_file, q, m_size, kTypes, m_stop);
            if (at < 0 || (m_stop && m_stop->load()))
                return -1;
            q = quint64(at);
            const quint8 *w = m_file.Peek(q, 4);
            if (Is(w, "trak")) {
                // The first track header ahead says the track's kind.
                const qint64 video = m_file.FindFourBytes(q, m_size, "vmhd", "vmhd", m_stop);
                const qint64 other = m_file.FindFourBytes(q, video < 0 ? m_size : quint64(video), "smhd", "gmhd", m_stop);
                if (other >= 0) {
                    m_section = m_file.Equals(quint64(other), "smhd", 4) ? Section::Sound : Section::Other;
                    m_facts.HasSoundTrack = m_facts.HasSoundTrack || m_section == Section::Sound;
                    q = quint64(other);
                } else if (video >= 0) {
                    m_section = Section::Video;
                    q += 4;
                    continue;
                } else {
                    return -1;
                }
            } else if (m_section == Section::Video && Is(w, "stsc")) {
                m_section = Section::None;
            } else if (m_section == Section::Sound && Is(w, "stsd")) {
                SoundEntry(q);
            } else if (m_section == Section::Sound && Is(w, "stsz")) {
                SampleSizes(q);
            } else if (m_section == Section::Sound && (Is(w, "stco") || Is(w, "co64"))) {
                ChunkStarts(q, Is(w, "co64") ? 8 : 4);
                m_section = Section::None;
                return qint64(q);
            } else if (Is(w, "mdat")) {
                return qint64(q);
            }
            ++q;
        }
    }

    void SoundEntry(quint64 q)
    {
        m_facts.SoundChannelCount = m_file.BigEndian32(q + 34);
        // A version 2 entry keeps its rate elsewhere (as a float); the
        // headers then take 48000 Hz.
        const quint16 version = ReadBigEndian16(m_file.Peek(q + 28, 2));
        m_facts.SoundSampleRate = version == 2 ? 0 : m_file.BigEndian32(q + 42);
        // The AudioSpecificConfig of an "esds" inside this description.
        const quint64 boxEnd = q - 4 + m_file.BigEndian32(q - 4);
        const quint64 limit = std::min({boxEnd, m_size, q + WindowReader::kMaxPeekBytes});
        quint32 esds = 0;
        const qint64 e = m_file.FindFourBytes(q, limit, "esds", "esds");
        if (e >= 0) {
            const quint64 payload = quint64(e) + 4;
            const quint32 size = m_file.BigEndian32(quint64(e) - 4);
            const quint64 bytes = std::min<quint64>({size >= 8 ? size - 8 : 0, m_size > payload ? m_size - payload : 0, 4096});
            esds = EsdsChannelConfiguration(m_file.Peek(payload, int(bytes)), int(bytes));
        }
        m_facts.ChannelConfiguration = AdtsChannelConfiguration(esds, m_facts.SoundChannelCount);
    }

    void SampleSizes(quint64 q)
    {
        const quint32 fixed = m_file.BigEndian32(q + 8);
        const quint64 declared = m_file.BigEndian32(q + 12);
        if (declared == 0)
            return;
        if (fixed != 0) { // one size for every sample, no table
            m_facts.AverageAudioFrameSize = fixed;
            return;
        }
        const quint64 count = EntriesInFile(m_size, q + 16, declared, 4);
        if (count == 0)
            return;
        quint64 sum = 0;
        for (quint64 i = 0; i < count; ++i)
            sum += m_file.BigEndian32(q + 16 + 4 * i);
        m_facts.AverageAudioFrameSize = quint32(sum / count);
    }

    void ChunkStarts(quint64 q, quint64 width)
    {
        const quint64 count = EntriesInFile(m_size, q + 12, m_file.BigEndian32(q + 8), width);
        for (quint64 i = 0; i + 1 < count; ++i) {
            const quint8 *e = m_file.Peek(q + 12 + i * width, int(width));
            const quint64 c = width == 8 ? ReadBigEndian64(e) : ReadBigEndian32(e);
            // A chunk outside the file would teach three zero bytes, which
            // match every stretch of zeros.
            if (c < m_size && m_size - c >= 3)
                m_records.Write(FarBytes(m_file, c).data(), 3);
        }
        m_records.Write(kBuiltInAudioStarts);
    }

    WindowReader &m_file;
    const quint64 m_size;
    const std::atomic<bool> *m_stop;
    StreamRouteFacts &m_facts;
    RebuildOutput &m_records;
    Section m_section = Section::None;
};

} // namespace

HevcMovieRoad::HevcMovieRoad(ThreadVideoRepair &job) : m_Job(job) {}

bool HevcMovieRoad::Fail(const QString &why)
{
    m_Job.m_RouteDetail = why;
    gVideoRepair.RouteFailed = true;
    return false;
}

bool HevcMovieRoad::Stopped() const
{
    return gVideoRepair.RepairStopRequested;
}

QString HevcMovieRoad::WorkPath(const QString &name) const
{
    return m_Job.m_RepairedFolder + QLatin1Char('/') + name;
}

void HevcMovieRoad::RepairHevcMovie(const QString &videoPath, const QString &referencePath)
{
    // ffmpeg writes the repaired movie; the rebuild only records it.
    gVideoRepair.RouteWroteOutput = true;
    gVideoRepair.StreamRouteUsed = true;
    DamagedFileName = m_Job.m_InputFileName;
    m_Job.m_InputFile = ThreadVideoRepair::OpenVideoFile(videoPath);

    if (referencePath.isEmpty()) {
        // Without a reference: a movie whose own chunk table is sound is
        // only rewritten.
        if (!m_Job.m_InputFile.IsOpen()) {
            Fail(QStringLiteral("the video cannot be opened"));
            return;
        }
        WindowReader movie(m_Job.m_InputFile);
        if (!OwnChunkTableIsSound(movie)) {
            if (!Stopped())
                Fail(QStringLiteral("its own chunk table does not point at video samples; a reference video is needed"));
            return;
        }
        if (!RemuxIntactMovie(m_Job, videoPath, DamagedFileName, m_Job.m_Analysis.ReferenceHasSound))
            Fail(m_Job.m_RouteDetail);
        return;
    }

    m_Job.m_ReferenceFile = ThreadVideoRepair::OpenVideoFile(referencePath);
    if (!m_Job.m_ReferenceFile.IsOpen()) {
        Fail(QStringLiteral("the reference cannot be opened"));
        return;
    }
    WindowReader reference(m_Job.m_ReferenceFile);
    QElapsedTimer clock;
    clock.start();
    if (!WalkReference(reference) || Stopped() || !BuildVideoUniqueTable() || !CollectAudioPatterns(reference)
        || Stopped())
        return;
    if (m_Facts.HasSoundTrack && !BuildAudioUniqueTable())
        return;
    qDebug().noquote() << "HEVC reference learned in" << clock.elapsed() << "ms";
    m_Job.m_ReferenceFile.Close();
    if (m_Facts.HasSoundTrack && AdtsSampleRateIndex(AdtsHeaderRate(m_Facts.SoundSampleRate)).isEmpty()) {
        Fail(QStringLiteral("the reference's sound rate of %1 Hz has no ADTS sampling index").arg(m_Facts.SoundSampleRate));
        return;
    }
    ExtractElementaryStreams();
}

bool HevcMovieRoad::WalkReference(WindowReader &reference)
{
    QString why;
    RebuildOutput indexing = RebuildOutput::Create(m_Job, kIndexing, &why);
    if (indexing.IsOpen())
        m_VideoStream = RebuildOutput::Create(m_Job, kVideoStream, &why);
    RebuildOutput records = m_VideoStream.IsOpen() ? RebuildOutput::Create(m_Job, kVideoRecords, &why) : RebuildOutput();
    if (!records.IsOpen())
        return Fail(why);
    // The reference analysis tells whether it ended inside a sound track.
    m_Facts.HasSoundTrack = m_Job.m_Analysis.ReferenceHasSound;
    const HevcMovieScan::Outputs out{&m_VideoStream, &indexing, &records};
    HevcMovieScan scan(reference, &gVideoRepair.RepairStopRequested, m_Job.m_Analysis.m_InSoundTrack, m_Facts, &out);
    scan.Run();
    if (!indexing.Close() || !records.Close())
        return Fail(QStringLiteral("the work files cannot be written: ") + (indexing.Failed() ? indexing.Error() : records.Error()));
    if (reference.Failed())
        return Fail(QStringLiteral("a read of the reference failed"));
    qDebug().noquote() << "HEVC reference: time scale" << m_Facts.MovieTimeScale << "duration" << m_Facts.MovieDuration
                       << "video samples" << m_Facts.VideoSampleCount;
    return true;
}

bool HevcMovieRoad::OwnChunkTableIsSound(WindowReader &movie)
{
    HevcMovieScan scan(movie, &gVideoRepair.RepairStopRequested, m_Job.m_Analysis.m_InSoundTrack, m_Facts, nullptr);
    scan.Run();
    return scan.verdictReached && scan.sound && !scan.stopped;
}

bool HevcMovieRoad::BuildVideoUniqueTable()
{
    QString why;
    return BuildUniqueStartTable(WorkPath(kVideoRecords), m_Job.m_RepairedDir, kVideoTable, &why) || Fail(why);
}

bool HevcMovieRoad::BuildAudioUniqueTable()
{
    QString why;
    return BuildUniqueStartTable(WorkPath(kAudioRecords), m_Job.m_RepairedDir, kAudioTable, &why) || Fail(why);
}

bool HevcMovieRoad::CollectAudioPatterns(WindowReader &reference)
{
    QString why;
    m_AudioStream = RebuildOutput::Create(m_Job, kAudioStream, &why);
    RebuildOutput records = m_AudioStream.IsOpen() ? RebuildOutput::Create(m_Job, kAudioRecords, &why) : RebuildOutput();
    if (!records.IsOpen())
        return Fail(why);
    SoundPatternScan scan(reference, &gVideoRepair.RepairStopRequested, m_Facts, records);
    scan.Run();
    if (!records.Close())
        return Fail(QStringLiteral("the work files cannot be written: ") + records.Error());
    if (reference.Failed())
        return Fail(QStringLiteral("a read of the reference failed"));
    qDebug().noquote() << "HEVC reference sound:" << m_Facts.HasSoundTrack << "channels" << m_Facts.SoundChannelCount
                       << "configuration" << m_Facts.ChannelConfiguration << "rate" << m_Facts.SoundSampleRate
                       << "average frame" << m_Facts.AverageAudioFrameSize;
    return true;
}

QStringList HevcMovieRoad::WorkFiles()
{
    return {kVideoStream, kAudioStream, kVideoRecords, kAudioRecords, kIndexing, kVideoTable, kAudioTable};
}

bool HevcMovieRoad::ExtractElementaryStreams()
{
    if (!m_Job.m_InputFile.IsOpen())
        return Fail(QStringLiteral("the video cannot be opened"));
    const bool withSound = m_Facts.HasSoundTrack;
    StartTable videoTable, audioTable;
    QFile indexing(WorkPath(kIndexing));
    if (!videoTable.Load(WorkPath(kVideoTable)) || (withSound && !audioTable.Load(WorkPath(kAudioTable)))
        || !indexing.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("the start tables cannot be read"));
    if (withSound && !m_AudioStream.IsOpen())
        return Fail(QStringLiteral("the sound stream cannot be written"));

    WindowReader movie(m_Job.m_InputFile);
    HevcExtractionInput in;
    in.movie = &movie;
    in.videoTable = &videoTable;
    in.audioTable = &audioTable;
    in.indexing = indexing.readAll();
    in.videoOut = &m_VideoStream;
    in.audioOut = &m_AudioStream;
    in.withSound = withSound;
    in.averageAudioFrameSize = m_Facts.AverageAudioFrameSize;
    in.soundSampleRate = m_Facts.SoundSampleRate;
    in.channelConfiguration = m_Facts.ChannelConfiguration;
    in.stop = &gVideoRepair.RepairStopRequested;
    in.progress = [this](quint32 percent) { emit m_Job.setProgressvalue(percent); };
    emit m_Job.SetProgressBarRange(100);
    QElapsedTimer clock;
    clock.start();
    const HevcExtractionResult result = ExtractHevcStreams(in);
    m_Facts.AverageAudioFrameSize = result.averageAudioFrameSize;
    m_Facts.HasSoundTrack = false;
    qDebug().noquote() << "HEVC extraction:" << result.unitsWritten << "units," << result.framesWritten << "frames in"
                       << clock.elapsed() << "ms; starts in normal / delimiter mode:" << result.normalStarts
                       << result.delimiterStarts;

    const bool written = m_VideoStream.Close() && (!withSound || m_AudioStream.Close());
    if (result.stopped)
        return false;
    if (!written)
        return Fail(QStringLiteral("the elementary streams cannot be written: ")
                    + (m_VideoStream.Failed() ? m_VideoStream.Error() : m_AudioStream.Error()));
    if (movie.Failed())
        return Fail(QStringLiteral("a read of the video failed"));
    if (result.unitsWritten == 0)
        return Fail(QStringLiteral("no video sample of the reference's kind was found in it"));
    return withSound ? MuxVideoAndAudio() : MuxVideoOnly();
}

quint32 HevcMovieRoad::MuxFrameRate(const StreamRouteFacts &facts)
{
    const quint32 seconds = facts.MovieTimeScale == 0 ? 0 : facts.MovieDuration / facts.MovieTimeScale;
    if (facts.VideoSampleCount == 0 || seconds == 0)
        return 25;
    return facts.VideoSampleCount / seconds;
}

bool HevcMovieRoad::MuxVideoAndAudio()
{
    const QStringList arguments = {QStringLiteral("-r"), QString::number(MuxFrameRate(m_Facts)), QStringLiteral("-i"),
                                   WorkPath(kVideoStream), QStringLiteral("-i"), WorkPath(kAudioStream),
                                   QStringLiteral("-bsf:a"), QStringLiteral("aac_adtstoasc"), QStringLiteral("-c:v"),
                                   QStringLiteral("copy"), QStringLiteral("-c:a"), QStringLiteral("copy"), m_Job.m_InputFileName};
    return RunMuxStep(m_Job, arguments, m_Job.m_InputFileName, false, WorkFiles()) || Fail(m_Job.m_RouteDetail);
}

bool HevcMovieRoad::MuxVideoOnly()
{
    const QStringList arguments = {QStringLiteral("-r"), QString::number(MuxFrameRate(m_Facts)), QStringLiteral("-i"),
                                   WorkPath(kVideoStream), QStringLiteral("-c:v"), QStringLiteral("copy"),
                                   m_Job.m_InputFileName};
    return RunMuxStep(m_Job, arguments, m_Job.m_InputFileName, true, WorkFiles()) || Fail(m_Job.m_RouteDetail);
}
