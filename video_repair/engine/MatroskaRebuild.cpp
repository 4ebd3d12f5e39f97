/*
 * Joins the Info and Tracks elements of one file to the clusters of another. One entry point runs
 * three steps: the header search stores offsets into the source file, the index pass logs the
 * accepted clusters of the damaged input and sums their bytes and time span, and the writer lays
 * out the new file from these members. The order is fixed, because the size fields go out ahead of
 * the data they cover and so need the finished totals. A step that fails ends the run, and a stop
 * request ends it without a status report.
 */
#include "video_repair/engine/MatroskaRebuild.h"

#include "video_repair/engine/Ebml.h"
#include "video_repair/engine/IndexLog.h"
#include "video_repair/engine/RebuildOutput.h"
#include "video_repair/engine/ThreadVideoRepair.h"
#include "video_repair/engine/VideoRepairState.h"
#include "video_repair/engine/WindowReader.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

// Compared and written with an explicit length of 4, since these arrays also hold a closing zero
// byte.
const char kSegment[] = "\x18\x53\x80\x67";
const char kInfo[] = "\x15\x49\xA9\x66";
const char kTracks[] = "\x16\x54\xAE\x6B";
const char kCluster[] = "\x1F\x43\xB6\x75";
const char kCues[] = "\x1C\x53\xBB\x6B";
const char kTags[] = "\x12\x54\xC3\x67";
constexpr quint8 kVoid = 0xEC;
constexpr quint8 kTimecode = 0xE7;
// The header elements are searched among the first positions of a file at
// least this long.
constexpr quint64 kHeaderSearch = 100000;
// What the rebuilt Segment holds before the Info element: the seek head
// (35 bytes) and the Void element (194).
constexpr quint64 kSegmentHead = 229;

} // namespace

MatroskaRebuild::MatroskaRebuild(ThreadVideoRepair &job, WindowReader &input, WindowReader &source, bool headerFromInput)
    : m_job(job), m_input(input), m_source(source), m_headerFromInput(headerFromInput),
      m_stop(&gVideoRepair.RepairStopRequested)
{
}

// An identifier right behind "53 AB 84" is the SeekID of a seek head entry.
bool MatroskaRebuild::IsSeekReference(quint64 position)
{
    // The test for 3 comes first because the unsigned subtraction would wrap near the start of the
    // file.
    return position >= 3 && m_source.Equals(position - 3, "\x53\xAB\x84", 3);
}

// A header element ending at `end` is taken when a Void element, a
// top-level element or four zero bytes follow it inside the file.
bool MatroskaRebuild::EndsBeforeFollower(quint64 end, bool tracks)
{
    const quint64 size = m_source.Size();
    // Void has a one-byte identifier, so it is tested before the bound for four bytes.
    if (end < size && m_source.Byte(end) == kVoid)
        return true;
    // An element that ends exactly at the end of the file has no follower and is refused here.
    if (end + 4 > size)
        return false;
    const quint8 *w = m_source.Peek(end, 4);
    const auto is = [w](const char *id) { return std::memcmp(w, id, 4) == 0; };
    return is(kSegment) || is(kTracks) || is(kCluster) || is(kInfo) || is("\0\0\0\0")
        || (tracks && (is(kCues) || is(kTags)));
}

// Tries each byte position and leaves the result in the Info and Tracks members. Until both are
// found, a later match replaces an earlier one; an Info without a Duration does not count and the
// scan goes on inside it.
bool MatroskaRebuild::SearchHeader()
{
    const quint64 size = m_source.Size();
    if (size < kHeaderSearch)
        return false;
    bool durationFound = false;
    bool tracksFound = false;
    for (quint64 p = 0; p < kHeaderSearch && !(durationFound && tracksFound); ++p) {
        if (*m_stop)
            return false;
        const quint8 *w = m_source.Peek(p, 4);
        const bool info = std::memcmp(w, kInfo, 4) == 0;
        const bool tracks = !info && std::memcmp(w, kTracks, 4) == 0;
        if ((!info && !tracks) || IsSeekReference(p))
            continue;
        const EbmlSize s = ReadEbmlSize(m_source, p + 4);
        // Without a stated length there is no end at which a follower could be checked.
        if (s.length == 0 || s.unknown)
            continue;
        const quint64 data = p + 4 + quint64(s.length);
        const quint64 end = data + s.value;
        if (!EndsBeforeFollower(end, tracks))
            continue;
        if (tracks) {
            TracksOffset = p;
            TracksBytes = end - p;
            tracksFound = true;
            continue;
        }
        // The Duration inside the Info data (a later one replaces an earlier
        // one); its width from its size byte, else the one seen before.
        int width = 0;
        bool duration = false;
        for (quint64 q = data; q < end; ++q) {
            if (!m_source.Equals(q, "\x44\x89", 2))
                continue;
            const quint8 sizeByte = m_source.Byte(q + 2);
            if (sizeByte == 0x84)
                width = 4;
            else if (sizeByte == 0x88)
                width = 8;
            // The Info data is kept as two pieces around the Duration, so the writer can put its
            // own between them. With data at 300, the Duration at 340, size byte 0x88 and end 400,
            // 40 bytes lie before it and the second piece starts at 351 with 49 bytes.
            InfoDataStart = data;
            InfoBytesBeforeDuration = q - data;
            // The limit to `end` keeps the subtraction on the next line from wrapping when the
            // width reaches past the element.
            InfoAfterDuration = std::min(q + 3 + quint64(width), end);
            InfoBytesAfterDuration = end - InfoAfterDuration;
            duration = true;
        }
        if (duration) {
            durationFound = true;
            // The loop's increment then continues at `end`, right behind this Info.
            p = end - 1;
        }
    }
    return durationFound && tracksFound;
}

// Logs the position and whole length of the accepted clusters. The byte and cluster totals are
// added to and not reset, so one object serves one run.
bool MatroskaRebuild::IndexMatroskaClusters()
{
    const quint64 size = m_input.Size();
    emit m_job.SetProgressBarRange(quint32(size));
    IndexLogWriter log(m_job.m_LogFile, m_job.m_IndexKey);
    quint64 clusters = 0;
    bool timeSet = false;
    quint64 first = 0;
    quint64 last = 0;
    for (qint64 found = m_input.FindFourBytes(0, size, kCluster, kCluster, m_stop); found >= 0;) {
        const quint64 p = quint64(found);
        // After a rejected match the search resumes one byte on, as the four bytes may be chance
        // data.
        quint64 next = p + 1;
        // A seek head's position entry names a cluster, it is none.
        const bool seekEntry = m_input.Equals(p + 4, "\x53\xAC\x82", 3) || m_input.Equals(p + 4, "\x53\xAC\x83", 3);
        const EbmlSize s = ReadEbmlSize(m_input, p + 4);
        if (!seekEntry && s.length != 0) {
            const quint64 data = p + 4 + quint64(s.length);
            quint64 bytes = s.value;
            bool valid = false;
            if (s.unknown) {
                // Runs to the next cluster or to the index.
                const qint64 end = m_input.FindFourBytes(data, size, kCluster, kCues, m_stop);
                // A cluster of unknown size with neither a cluster nor an index behind it has no
                // end and is left out.
                valid = end >= 0;
                bytes = valid ? quint64(end) - data : 0;
            } else if (data + bytes < size) {
                const quint64 end = data + bytes;
                valid = m_input.Byte(end) == kVoid
                    || (end + 4 <= size && (m_input.Equals(end, kCluster, 4) || m_input.Equals(end, kCues, 4)));
            }
            if (valid) {
                // The Timecode comes first, or after a CRC-32 element.
                quint64 t = data;
                // The CRC-32 element takes 6 bytes: identifier, size byte and 4 bytes of checksum.
                if (m_input.Equals(t, "\xBF\x84", 2))
                    t += 6;
                const EbmlSize k = m_input.Byte(t) == kTimecode ? ReadEbmlSize(m_input, t + 1) : EbmlSize();
                if (k.length != 0 && k.value >= 1 && k.value <= 8) {
                    const quint64 time = ReadBigEndianValue(m_input.Peek(t + 1 + quint64(k.length), 8), int(k.value));
                    if (!timeSet)
                        first = time;
                    timeSet = true;
                    last = time;
                    // Identifier and size field are included, so the cluster can be copied
                    // unchanged.
                    const quint64 whole = 4 + quint64(s.length) + bytes;
                    if (!log.WriteChunk(p, whole)) {
                        m_job.m_RouteDetail = QStringLiteral("the index file cannot be written");
                        return false;
                    }
                    emit m_job.setProgressvalue(quint32(m_clusterBytes));
                    m_clusterBytes += whole;
                    ++m_clustersRecorded;
                }
                // Clusters without a readable Timecode are counted for the duration too, though
                // they are not logged.
                ++clusters;
                // Skips the payload, where an identifier could occur by chance, yet stays short of
                // the cluster's end: at 1000 with an 8-byte size field and 5000 bytes of data the
                // cluster ends at 6012 and the search resumes at 6001, so a neighbour at 6012 is
                // still found.
                next = p + bytes + 1;
            }
        }
        found = next < size ? m_input.FindFourBytes(next, size, kCluster, kCluster, m_stop) : -1;
    }
    if (*m_stop)
        return false;
    // Three clusters with timecodes 0, 5000 and 10000 give 30 + 10000 = 10030. The sum is signed
    // because the last timecode can be lower than the first; a negative result becomes 0.
    const qint64 duration = qint64(10 * clusters) + qint64(last) - qint64(first);
    m_MatroskaDuration = quint32(std::clamp<qint64>(duration, 0, 0xFFFFFFFF));
    return true;
}

void MatroskaRebuild::RepairMatroska()
{
    bool written = false;
    const bool header = SearchHeader();
    if (*m_stop)
        return;
    if (!header) {
        m_job.m_RouteDetail = QStringLiteral("no Info with a Duration and no Tracks in the first 100000 bytes");
    } else if (IndexMatroskaClusters()) {
        if (m_clustersRecorded == 0)
            m_job.m_RouteDetail = QStringLiteral("no cluster found");
        else
            written = WriteRebuiltMatroska();
    }
    if (!*m_stop)
        emit m_job.WriteAVIFileStatus(m_job.CheckedResult(written), m_job.m_InputFileName);
}

bool MatroskaRebuild::WriteRebuiltMatroska()
{
    // The Info element as rewritten: identifier, 8-byte size, the data with
    // a 4-byte Duration.
    const quint64 infoData = InfoBytesBeforeDuration + InfoBytesAfterDuration + 7;
    // The 7 above is the new Duration (2 identifier bytes, a size byte, 4 value bytes), the 12
    // here the element's identifier and 8-byte size. Pieces of 40 and 49 bytes give 96 bytes of
    // data, an element of 108, and Tracks at 108 + 229 = 337.
    const quint64 info = infoData + 12;
    const quint64 tracksPosition = info + kSegmentHead;
    // The seek head gives the Tracks' position in 16 bits.
    if (tracksPosition > 0xFFFF) {
        m_job.m_RouteDetail = QStringLiteral("the Info element is too large");
        return false;
    }
    const quint64 segment = kSegmentHead + info + TracksBytes + m_clusterBytes;
    RebuildOutput out = RebuildOutput::CreateRepairedVideo(m_job);
    if (!out.IsOpen())
        return false;
    out.Write(QByteArray::fromHex("1A45DFA3010000000000001F" "4286810142F7810142F2810442F38108"
                                  "4282847765626D" "4287810242858102"));
    // The Segment's size in the 8-byte form: 01 and 7 bytes.
    out.Write(kSegment, 4);
    out.WriteBigEndian64(segment | (quint64(1) << 56));
    // Positions in the seek head count from the start of the Segment's data. Info stands at 0xE5 =
    // 229, which must stay equal to kSegmentHead; the Tracks position follows as the last two
    // bytes.
    out.Write(QByteArray::fromHex("114D9B74401D" "4DBB8B53AB841549A96653AC81E5" "4DBB8C53AB841654AE6B53AC82"));
    out.WriteBigEndian16(quint16(tracksPosition));
    // Void's 9 bytes of identifier and size plus 0xB9 = 185 zeros make the 194 bytes counted in
    // kSegmentHead.
    out.Write(QByteArray::fromHex("EC01000000000000B9"));
    out.WriteZeros(185);
    out.Write(kInfo, 4);
    out.WriteBigEndian64(infoData | (quint64(1) << 56));
    out.CopyFrom(m_source, InfoDataStart, InfoBytesBeforeDuration);
    out.Write(QByteArray::fromHex("448984"));
    const float duration = float(m_MatroskaDuration);
    // The float's bits are taken as an integer in host order, so the big-endian write stores them
    // correctly on any host.
    out.WriteBigEndian32(qFromUnaligned<quint32>(&duration));
    out.CopyFrom(m_source, InfoAfterDuration, InfoBytesAfterDuration);
    out.CopyFrom(m_source, TracksOffset, TracksBytes);

    if (!out.CopyIndexedChunks(m_job, m_input, [](quint64 bytes) { return bytes; }, m_clusterBytes))
        return false;
    // Finish is handed only the damaged input, so a separate reference is checked for read errors
    // here.
    if (!m_headerFromInput && m_source.Failed()) {
        m_job.m_RouteDetail = QStringLiteral("a read of the reference failed");
        out.Discard();
        return false;
    }
    return out.Finish(m_job, m_input);
}
