#include "video_repair/engine/ReferenceSoundScan.h"

#include "video_repair/engine/AdtsHeader.h"
#include "video_repair/engine/BoxScan.h"
#include "video_repair/engine/RebuildOutput.h"
#include "video_repair/engine/WindowReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// The frames whose starts are learned: the first million (a table holds
// far fewer distinct records).
constexpr quint64 kMaxFrames = quint64(1) << 20;

bool Is(const quint8 *bytes, const char *code)
{
    return std::memcmp(bytes, code, 4) == 0;
}

// The sound walk over the reference: its first sound track's facts and
// chunk starts.
class SoundPatternScan
{
public:
    SoundPatternScan(WindowReader &file, const std::atomic<bool> *stop, const SoundScanRules &rules, StreamRouteFacts &facts,
                     RebuildOutput &records)
        : m_file(file), m_size(file.Size()), m_stop(stop), m_rules(rules), m_facts(facts), m_records(records)
    {
    }

    void Run()
    {
        static const FourCcSet kWalked = {"ftyp", "free", "meta", "wide", "uuid", "frea", "mmpu", "skip"};
        static const FourCcSet kWalkedWithoutMmpu = {"ftyp", "free", "meta", "wide", "uuid", "frea", "skip"};
        WalkTopLevelBoxes(m_file, 4, m_rules.passMmpu ? kWalked : kWalkedWithoutMmpu, [this](quint64 moov) { return ScanMovie(moov); }, m_stop);
    }

private:
    enum class Section { None, Video, Sound, Other };

    qint64 ScanMovie(quint64 q)
    {
        static const FourCcSet kTypes = {"trak", "stsc", "stsd", "stsz", "stco", "co64", "mdat", "mdhd"};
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
                    // The PCM walk takes the media header, which lies
                    // before the sound header: it goes back into the track.
                    q = m_rules.pcm ? q + 4 : quint64(other);
                    if (m_rules.pcm)
                        continue;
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
                if (m_rules.pcm)
                    PcmSoundEntry(q);
                else
                    SoundEntry(q);
            } else if (m_rules.pcm && m_section == Section::Sound && Is(w, "mdhd")) {
                m_facts.SoundSampleRate = m_file.BigEndian32(q + 16);
            } else if (m_rules.frameStarts && m_section == Section::Sound && Is(w, "stsc")) {
                ChunkRuns(q);
            } else if (!m_rules.pcm && m_section == Section::Sound && Is(w, "stsz")) {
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

    // A version 2 QuickTime sound description keeps the constant bits per
    // channel 68 bytes after the "stsd" type and the channel count in the
    // 32 bits ending 64 bytes after it; an older description ends before
    // these places, so nothing is read from it.
    void PcmSoundEntry(quint64 q)
    {
        const quint16 version = ReadBigEndian16(m_file.Peek(q + 28, 2));
        m_facts.SoundBitsPerSample = version == 2 ? m_file.BigEndian32(q + 68) : 0;
        m_facts.SoundChannelCount = version == 2 ? ReadBigEndian16(m_file.Peek(q + 62, 2)) : 0;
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
        for (quint64 i = 0; i < count; ++i) {
            const quint32 size = m_file.BigEndian32(q + 16 + 4 * i);
            sum += size;
            if (m_rules.frameStarts && i < kMaxFrames)
                m_sizes.push_back(size);
        }
        m_facts.AverageAudioFrameSize = quint32(sum / count);
    }

    // The sample-to-chunk table: runs of chunks (first chunk, counted from
    // 1, and frames per chunk).
    void ChunkRuns(quint64 q)
    {
        const quint64 count = EntriesInFile(m_size, q + 12, m_file.BigEndian32(q + 8), 12);
        m_runs.clear();
        for (quint64 i = 0; i < count && i < kMaxFrames; ++i)
            m_runs.push_back({m_file.BigEndian32(q + 12 + 12 * i), m_file.BigEndian32(q + 16 + 12 * i)});
    }

    // Frames in chunk `chunk` (from 0) by the sample-to-chunk runs; 1 when
    // there are none.
    quint32 FramesInChunk(quint64 chunk, size_t *run) const
    {
        while (*run + 1 < m_runs.size() && m_runs[*run + 1].first != 0 && chunk + 1 >= m_runs[*run + 1].first)
            ++*run;
        return m_runs.empty() ? 1 : m_runs[*run].second;
    }

    void RecordStart(quint64 at)
    {
        // A start outside the file would teach three zero bytes, which
        // match every stretch of zeros.
        if (at >= m_size || m_size - at < 3)
            return;
        const auto start = ReadFarBytes(m_file, at);
        if (m_rules.nonZeroOnly && (start[0] == 0 || start[1] == 0 || start[2] == 0))
            return;
        m_records.Write(start.data(), 3);
    }

    void ChunkStarts(quint64 q, quint64 width)
    {
        const quint64 count = EntriesInFile(m_size, q + 12, m_file.BigEndian32(q + 8), width);
        const bool frames = m_rules.frameStarts && !m_runs.empty() && !m_sizes.empty();
        size_t run = 0, sample = 0;
        for (quint64 i = 0; i < count && (m_rules.lastChunk || frames || i + 1 < count); ++i) {
            const quint8 *e = m_file.Peek(q + 12 + i * width, int(width));
            quint64 at = width == 8 ? ReadBigEndian64(e) : ReadBigEndian32(e);
            RecordStart(at);
            if (!frames)
                continue;
            const quint32 inChunk = FramesInChunk(i, &run);
            for (quint32 k = 0; k < inChunk && sample < m_sizes.size() && at < m_size; ++k, ++sample) {
                if (k != 0)
                    RecordStart(at);
                at += m_sizes[sample];
            }
        }
        m_records.Write(m_rules.trailer);
    }

    WindowReader &m_file;
    const quint64 m_size;
    const std::atomic<bool> *m_stop;
    const SoundScanRules &m_rules;
    StreamRouteFacts &m_facts;
    RebuildOutput &m_records;
    Section m_section = Section::None;
    // With frameStarts: the sound track's sample-to-chunk runs and sample sizes.
    std::vector<std::pair<quint32, quint32>> m_runs;
    std::vector<quint32> m_sizes;
};

} // namespace

void ScanReferenceSound(WindowReader &reference, const std::atomic<bool> *stop, const SoundScanRules &rules,
                        StreamRouteFacts &facts, RebuildOutput &records)
{
    SoundPatternScan(reference, stop, rules, facts, records).Run();
}
