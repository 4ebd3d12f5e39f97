/*
 * Builds the movie box of a rebuilt MP4/MOV file from the list of copied samples and the analysed
 * track properties. The samples are first grouped into runs of video and sound, whose counts and
 * file offsets feed the sample tables; small helpers turn these into boxes, which are nested from
 * the inside out into tracks and then the movie. Offsets are computed, not read back, so the list
 * must match the media data byte for byte and in order. A box that cannot be made ends the build
 * with a reason for the caller.
 */
#include "video_repair/engine/MovTrackWriters.h"

#include "core/ByteOrder.h"
#include "video_repair/engine/BoxBuilder.h"
#include "video_repair/engine/TrackAnalysis.h"

#include <QString>

#include <algorithm>
#include <limits>

namespace {

constexpr quint64 kMaxBox = std::numeric_limits<quint32>::max();

// The small fixed boxes drop the result; the tables, which grow with the sample count, must pass
// it on, because BuildMovieBox reports a false as a movie box that is too large.
bool Box(const char *type, const QByteArray &body, QByteArray *out)
{
    return MakeBox(type, body, out);
}

QByteArray Matrix()
{
    BoxBody b;
    b.U32(0x00010000).U32(0).U32(0).U32(0).U32(0x00010000).U32(0).U32(0).U32(0).U32(0x40000000);
    return b.bytes;
}

// Durations and counts are stored in 32-bit fields; a larger value stays at the maximum instead of
// wrapping to a small one.
quint32 Clamp32(quint64 v)
{
    return quint32(std::min<quint64>(v, kMaxBox));
}

// "tkhd", version 0, flags 0x00000F.
QByteArray TrackHeader(quint32 trackId, quint32 duration, quint32 width, quint32 height)
{
    BoxBody b;
    b.U32(0x0000000F).U32(0).U32(0).U32(trackId).U32(0).U32(duration).Zeros(8);
    b.U16(0).U16(0).U16(0x0100).U16(0).Add(Matrix());
    // Width and height are 16.16 fixed point, so 1920 is stored as 0x07800000. The sound track
    // passes 0 for both.
    b.U32(width << 16).U32(height << 16);
    QByteArray box;
    Box("tkhd", b.bytes, &box);
    return box;
}

QByteArray MediaHeader(quint32 timeScale, quint32 duration)
{
    BoxBody b;
    b.U32(0).U32(0).U32(0).U32(timeScale).U32(duration).U16(0x15C7).U16(0);
    QByteArray box;
    Box("mdhd", b.bytes, &box);
    return box;
}

// TrackBox writes two of these per track: "mhlr" with the media type inside "mdia", and "dhlr"
// inside "minf". Both texts must be four characters long to keep the fields in place.
QByteArray Handler(const char *component, const char *subtype)
{
    BoxBody b;
    b.U32(0).Text(component).Text(subtype).U32(0).U32(0).U32(0).U16(0);
    QByteArray box;
    Box("hdlr", b.bytes, &box);
    return box;
}

// The sizes are written by hand and depend on each other: 12 for "alis", 8 + 8 + 12 = 28 for
// "dref", 8 + 28 = 36 for "dinf". Flag 1 on the entry says the media data is in this same file.
QByteArray DataInformation()
{
    BoxBody alis;
    alis.U32(12).Text("alis").U32(1);
    BoxBody dref;
    dref.U32(28).Text("dref").U32(0).U32(1).Add(alis.bytes);
    BoxBody dinf;
    dinf.U32(36).Text("dinf").Add(dref.bytes);
    return dinf.bytes;
}

// "stsc" with one entry per chunk run of equal sample counts.
bool SampleToChunk(const std::vector<quint32> &samplesPerChunk, QByteArray *out)
{
    BoxBody entries;
    quint32 count = 0;
    for (size_t k = 0; k < samplesPerChunk.size(); ++k) {
        if (k > 0 && samplesPerChunk[k] == samplesPerChunk[k - 1])
            continue;
        // Chunk numbers start at 1 and an entry holds until the next one: chunks of 3, 3 and 2
        // samples give the entries (1, 3) and (3, 2). The last field selects the first sample
        // description.
        entries.U32(quint32(k + 1)).U32(samplesPerChunk[k]).U32(1);
        ++count;
    }
    BoxBody b;
    b.U32(0).U32(count).Add(entries.bytes);
    return Box("stsc", b.bytes, out);
}

bool ChunkOffsets(const std::vector<quint64> &offsets, QByteArray *out)
{
    BoxBody b;
    b.U64(offsets.size()); // version, flags and entry count as one 64-bit field
    for (quint64 o : offsets)
        b.U64(o);
    return Box("co64", b.bytes, out);
}

bool SampleSizes(const std::vector<quint32> &sizes, QByteArray *out)
{
    BoxBody b;
    // The second zero says that there is no common sample size, so one size per sample follows.
    // The PCM branch of BuildMovieBox uses that field instead and writes no list.
    b.U32(0).U32(0).U32(quint32(sizes.size()));
    for (quint32 s : sizes)
        b.U32(s);
    return Box("stsz", b.bytes, out);
}

QByteArray TimeToSample(quint32 count, quint32 delta)
{
    BoxBody b;
    b.U32(0).U32(1).U32(count).U32(delta);
    QByteArray box;
    Box("stts", b.bytes, &box);
    return box;
}

// The composition offsets repeat the pattern the analysis read: with a
// first offset, groups of (first, second, pattern); without, one 0 and then
// groups of (second, pattern); groups are written while fewer entries than
// samples stand, so the count may pass the sample count by up to two.
bool CompositionOffsets(const TrackAnalysis &a, quint32 samples, QByteArray *out)
{
    // For 4 samples the first form gives 6 entries (first, second, pattern, twice), the other 5
    // (0, second, pattern, second, pattern).
    std::vector<quint32> offsets;
    if (a.m_Composition1Offset != 0) {
        while (offsets.size() < samples) {
            offsets.push_back(a.m_Composition1Offset);
            offsets.push_back(a.m_Composition2Offset);
            offsets.push_back(a.m_CompositionPatternOffset);
        }
    } else if (samples > 0) {
        offsets.push_back(0);
        while (offsets.size() < samples) {
            offsets.push_back(a.m_Composition2Offset);
            offsets.push_back(a.m_CompositionPatternOffset);
        }
    }
    BoxBody b;
    b.U32(0).U32(quint32(offsets.size()));
    for (quint32 o : offsets)
        b.U32(1).U32(o);
    return Box("ctts", b.bytes, out);
}

// "stbl" → "minf" → "mdia" → "trak" around the sample tables.
bool TrackBox(const QByteArray &trackHeaderAndEdits, const QByteArray &mediaHeader, const char *handler,
              const QByteArray &mediaInformationHeader, const QByteArray &sampleTables, QByteArray *out)
{
    QByteArray stbl, minf, mdia;
    // Each level needs the finished bytes of the one inside it, so the first failure stops the
    // chain. The header arguments must be complete boxes already.
    return Box("stbl", sampleTables, &stbl)
        && Box("minf", mediaInformationHeader + Handler("dhlr", "alis") + DataInformation() + stbl, &minf)
        && Box("mdia", mediaHeader + Handler("mhlr", handler) + minf, &mdia)
        && Box("trak", trackHeaderAndEdits + mdia, out);
}

} // namespace

// A run of neighbouring samples of one kind becomes one chunk. From offset 48, video samples of
// 100 and 200 bytes, a sound sample of 50 and a video sample of 80 give video chunks at 48 (2
// samples) and 398 (1 sample), and a sound chunk at 348.
SampleRuns CountSampleRuns(const std::vector<CopiedSample> &samples, quint64 firstOffset)
{
    SampleRuns r;
    quint64 at = firstOffset;
    for (size_t i = 0; i < samples.size(); ++i) {
        const CopiedSample &s = samples[i];
        const bool startsRun = i == 0 || samples[i - 1].sound != s.sound;
        TrackChunks &chunks = s.sound ? r.sound : r.video;
        std::vector<quint32> &runs = s.sound ? r.soundRuns : r.videoRuns;
        // The first sample of a kind always starts a run, so the back() calls below never meet an
        // empty list.
        if (startsRun) {
            runs.push_back(0);
            chunks.samplesPerChunk.push_back(0);
            chunks.offsets.push_back(at);
        }
        ++runs.back();
        ++chunks.samplesPerChunk.back();
        if (s.sound) {
            ++r.soundCount;
            // Here samplesPerChunk holds the record's size in bytes, not a sample count;
            // BuildMovieBox divides it into PCM frames.
            r.soundItems.samplesPerChunk.push_back(s.size);
            r.soundItems.offsets.push_back(at);
        } else {
            ++r.videoCount;
        }
        // Advances for both kinds, as video and sound share one media data box without gaps.
        at += s.size;
    }
    return r;
}

// Bytes of one PCM frame across all channels: 2 channels of 16 bits give 4, 6 channels of 24 bits
// give 18. A short description or an implausible result falls back to 4, so the result is never 0
// and can be divided by.
quint32 PcmFrameBytes(const QByteArray &d)
{
    // "stsd": header 8, version and flags 4, count 4, then the sound entry.
    const int entry = 16;
    if (d.size() < entry + 28)
        return 4;
    const auto *p = reinterpret_cast<const quint8 *>(d.constData()) + entry;
    const quint16 version = ReadBigEndian16(p + 16);
    quint64 channels = ReadBigEndian16(p + 24);
    quint64 bits = ReadBigEndian16(p + 26);
    // A version 2 entry keeps its channel count and bit depth in 32-bit fields further on, which
    // needs a longer description.
    if (version == 2) {
        if (d.size() < entry + 60)
            return 4;
        channels = ReadBigEndian32(p + 48);
        bits = ReadBigEndian32(p + 56);
    }
    const quint64 bytes = channels * bits / 8;
    return bytes == 0 || bytes > 1024 ? 4 : quint32(bytes);
}

// `firstOffset` is the file position of the first sample's bytes. On false, `why` is set and `out`
// may already hold some values.
bool BuildMovieBox(const TrackAnalysis &a, const std::vector<CopiedSample> &samples, quint64 firstOffset, RebuiltMovie *out,
                   QString *why)
{
    const SampleRuns runs = CountSampleRuns(samples, firstOffset);
    if (a.m_VideoSampleDesc.isEmpty()) {
        *why = QStringLiteral("no video sample description is known");
        return false;
    }
    if (runs.videoCount == 0) {
        *why = QStringLiteral("no video sample was found");
        return false;
    }
    const QString tooLarge = QStringLiteral("the movie box would be too large");

    // Video track.
    std::vector<quint32> videoSizes;
    std::vector<quint32> soundSizes;
    for (const CopiedSample &s : samples)
        (s.sound ? soundSizes : videoSizes).push_back(s.size);
    // 300 samples with a delta of 1001 last 300300 units. The movie header uses the video's time
    // scale, so this one value serves the track, the edit, the media and the movie.
    out->videoDuration = Clamp32(quint64(runs.videoCount) * a.VideoSampleDelta);
    // `ctts` stays empty for a video without composition offsets and then adds nothing to the
    // sample tables.
    QByteArray ctts, stsc, stsz, co64;
    if (a.m_HasCompositionOffsets && !CompositionOffsets(a, runs.videoCount, &ctts)) {
        *why = tooLarge;
        return false;
    }
    if (!SampleToChunk(runs.video.samplesPerChunk, &stsc) || !SampleSizes(videoSizes, &stsz)
        || !ChunkOffsets(runs.video.offsets, &co64)) {
        *why = tooLarge;
        return false;
    }
    BoxBody edts;
    // One edit plays the whole track from media time 0 at normal speed. The sizes are fixed: 28
    // for "elst" and 8 more for "edts".
    edts.U32(36).Text("edts").U32(28).Text("elst").U32(0).U32(1).U32(out->videoDuration).U32(0).U32(0x00010000);
    BoxBody vmhd;
    vmhd.U32(20).Text("vmhd").U32(1).U16(0x0040).U16(0x8000).U16(0x8000).U16(0x8000);
    QByteArray videoTrack;
    if (!TrackBox(TrackHeader(1, out->videoDuration, a.FrameWidth, a.FrameHeight) + edts.bytes,
                  MediaHeader(a.VideoTimeScale, out->videoDuration), "vide", vmhd.bytes,
                  a.m_VideoSampleDesc + TimeToSample(runs.videoCount, a.VideoSampleDelta) + ctts + stsc + stsz + co64,
                  &videoTrack)) {
        *why = tooLarge;
        return false;
    }

    // Sound track, when sound was copied and its description is known.
    QByteArray soundTrack;
    // Sound without a description is no failure: its bytes stay in the media data, the video
    // offsets still count them, and the movie gets no sound track.
    out->soundTrack = runs.soundCount > 0 && !a.m_SoundSampleDesc.isEmpty();
    if (out->soundTrack) {
        const bool pcm = a.m_TwosAudio || a.m_SowtAudio || a.m_LpcmAudio;
        QByteArray sStsc, sStsz, sCo64;
        quint32 sttsCount = runs.soundCount;
        quint32 sttsDelta = 1024;
        bool ok = true;
        if (pcm) {
            // Each record is one chunk of whole sample frames.
            const quint32 frameBytes = PcmFrameBytes(a.m_SoundSampleDesc);
            std::vector<quint32> frames;
            quint64 total = 0;
            for (quint32 bytes : runs.soundItems.samplesPerChunk) {
                // Bytes beyond the last whole frame are not counted: 4098 bytes with 4-byte frames
                // give 1024 frames. Later chunks are not shifted, since their offsets come from
                // the records.
                frames.push_back(bytes / frameBytes);
                total += bytes / frameBytes;
            }
            out->pcmFrames = Clamp32(total);
            sttsCount = out->pcmFrames;
            sttsDelta = 1;
            BoxBody stszBody;
            // One common size for all frames spares a table entry per frame.
            stszBody.U32(0).U32(frameBytes).U32(out->pcmFrames);
            ok = SampleToChunk(frames, &sStsc) && Box("stsz", stszBody.bytes, &sStsz)
                && ChunkOffsets(runs.soundItems.offsets, &sCo64);
        } else {
            if (a.m_ProResVideo)
                sttsDelta = a.m_SoundSampleRate;
            // Outside PCM a record is one sample, and a chunk is a whole run of sound between
            // video samples.
            ok = SampleToChunk(runs.sound.samplesPerChunk, &sStsc) && SampleSizes(soundSizes, &sStsz)
                && ChunkOffsets(runs.sound.offsets, &sCo64);
        }
        // 480000 units at a sound scale of 48000 become 300000 in a movie scale of 30000. An
        // unknown sound scale of 0 gives a track duration of 0 instead of a division by zero.
        out->soundDuration = Clamp32(quint64(sttsCount) * sttsDelta);
        // The track header counts in the movie's time scale.
        const quint32 inMovieScale =
            a.TimeScaleSound ? Clamp32(quint64(out->soundDuration) * a.VideoTimeScale / a.TimeScaleSound) : 0;
        BoxBody smhd;
        smhd.U32(16).Text("smhd").U32(0).U16(0).U16(0);
        if (!ok
            || !TrackBox(TrackHeader(2, inMovieScale, 0, 0), MediaHeader(a.TimeScaleSound, out->soundDuration), "soun",
                         smhd.bytes, a.m_SoundSampleDesc + TimeToSample(sttsCount, sttsDelta) + sStsc + sStsz + sCo64,
                         &soundTrack)) {
            *why = tooLarge;
            return false;
        }
    }

    // Movie header, version 0.
    BoxBody mvhd;
    // The movie's duration is the video's, even where the sound runs longer.
    mvhd.U32(0).U32(0).U32(0).U32(a.VideoTimeScale).U32(out->videoDuration).U32(0x00010000).U16(0x0100).Zeros(10);
    // The last field is the next free track number: video is 1 and sound, if present, 2.
    mvhd.Add(Matrix()).Zeros(24).U32(out->soundTrack ? 3 : 2);
    QByteArray mvhdBox;
    Box("mvhd", mvhd.bytes, &mvhdBox);
    // RebuildFromIndex appends this box behind the media data, so its size does not move the chunk
    // offsets stored in it.
    if (!Box("moov", mvhdBox + videoTrack + soundTrack, &out->movieBox)) {
        *why = tooLarge;
        return false;
    }
    return true;
}
