/*
 * Collects the three bytes behind the length field of units in an H.264 movie's first video
 * chunks, then either hands the damaged movie to ffmpeg or uses those bytes as search keys over
 * it. RepairSowtVideo drives both cases: it stores the records of the chunk walk, and an empty
 * reference path selects the remux, a given one the start table and the sample index.
 * gVideoRepair.RouteWroteOutput carries the outcome: lowered at the start, it stays low when the
 * index is ready for the rebuild and is raised by the remux, by failures and by a stop without a
 * reference.
 */
#include "video_repair/engine/SowtRoad.h"

#include "video_repair/engine/IndexLog.h"
#include "video_repair/engine/IndexScan.h"
#include "video_repair/engine/PcmStreamScan.h"
#include "video_repair/engine/StartTable.h"
#include "video_repair/engine/StreamMux.h"
#include "video_repair/engine/ThreadVideoRepair.h"
#include "video_repair/engine/VideoRepairState.h"
#include "video_repair/engine/WindowReader.h"

#include <QDebug>

namespace {

// Keeps its cursor on box types, not on box starts: a box's 4-byte size lies at the cursor minus
// 4. One object makes one walk, since m_walk gathers the results and is not cleared.
class ChunkWalker
{
public:
    ChunkWalker(WindowReader &source, bool plain, const std::atomic<bool> *stop)
        : m_source(source), m_plain(plain), m_stop(stop), m_size(source.Size())
    {
    }

    // Jumps from box to box until a type it does not list, a size that does not fit, a stop or a
    // chunk refused by the plain test ends the walk. A size added to a type's position gives the
    // next type's position: a 24-byte ftyp at 0 takes t from 4 to 28.
    SowtChunkWalk Run()
    {
        // The top-level boxes, the cursor on each one's type.
        for (quint64 t = 4; t + 4 <= m_size && !Stopped() && !m_walk.chunkNotUnit;) {
            const quint8 *w = m_source.Peek(t, 4);
            quint64 size = m_source.BigEndian32(t - 4);
            if (size == 0)
                break;
            bool skipped = false;
            for (const char *type : {"ftyp", "free", "meta", "wide", "uuid", "thum", "frea", "skip", "beam"})
                skipped = skipped || TypeIs(w, type);
            if (TypeIs(w, "mdat")) {
                // Size 1 announces a 64-bit size behind the type. If that is 0, skipped stays
                // false and the loop ends instead of standing still.
                if (size == 1)
                    size = ReadBigEndian64(m_source.Peek(t + 4, 8));
                skipped = size != 0;
            }
            if (TypeIs(w, "moov")) {
                // Unless stopped, the scan comes back on an mdat type or at the end of the file,
                // so the loop goes on as if it had jumped there.
                t = ScanMovieBox(t);
                continue;
            }
            if (!skipped || size > m_size - t)
                break;
            t += size;
        }
        return m_walk;
    }

private:
    bool Stopped() const { return m_stop && *m_stop; }
    bool UnitStartAt(quint64 p) { return IsAvcUnitStart(m_source.Peek(p, 5)); }

    // Position by position from the movie box's type up to an "mdat" type
    // or the end of the file; where it stopped.
    quint64 ScanMovieBox(quint64 c)
    {
        // Set by a vmhd, cleared by another track's header or by the first chunk table read. This
        // relies on the media header standing before the chunk table inside a track.
        bool inVideo = false;
        while (c < m_size && !Stopped() && !m_walk.chunkNotUnit) {
            const quint8 *w = m_source.Peek(c, 4);
            if (TypeIs(w, "trak")) {
                // The track's kind is its first media header.
                for (; c < m_size && !Stopped(); ++c) {
                    const quint8 *h = m_source.Peek(c, 4);
                    if (TypeIs(h, "vmhd")) {
                        inVideo = true;
                        m_walk.videoTrack = true;
                        break;
                    }
                    if (TypeIs(h, "smhd") || TypeIs(h, "nmhd") || TypeIs(h, "gmhd")) {
                        inVideo = false;
                        break;
                    }
                }
                continue;
            }
            if (inVideo && (TypeIs(w, "stco") || TypeIs(w, "co64"))) {
                c = ReadChunkTable(c, TypeIs(w, "co64"));
                // Clearing the flag also keeps the loop moving: a table without readable entries
                // returns the position of its own type, which would otherwise be read again
                // without end.
                inVideo = false;
                continue;
            }
            if (TypeIs(w, "mdat"))
                break;
            ++c;
        }
        return c;
    }

    // The entry loop over the table whose type is at `t`; the position of
    // the last entry read (the type when none was).
    quint64 ReadChunkTable(quint64 t, bool wide)
    {
        const quint64 width = wide ? 8 : 4;
        const qint64 count = qint64(m_source.BigEndian32(t + 8));
        // The loop counts from 1, so without restarts a count of 5 passes 4 entries for a
        // reference and 3 for a plain movie. A plain table of 2 entries has none read and cannot
        // raise chunkNotUnit. Signed numbers keep count - 1 from wrapping at 0.
        const qint64 bound = m_plain ? count - 1 : count;
        // Version and flags (4 bytes) and the entry count (4 bytes) lie between the type and the
        // first entry.
        quint64 entry = t + 12;
        quint64 last = t;
        int used = 0;
        for (qint64 i = 1; i < bound && !Stopped(); ++i) {
            // A table that claims more entries than the file holds ends
            // with the file.
            if (entry > m_size || m_size - entry < width)
                break;
            const quint8 *e = m_source.Peek(entry, int(width));
            const quint64 d = wide ? ReadBigEndian64(e) : ReadBigEndian32(e);
            last = entry;
            entry += width;
            // Two chunks supply the records; later entries are just stepped over, so that the scan
            // resumes near the table's end.
            if (used == 2)
                continue;
            // This cap also bounds the restarts below: WalkChunk runs at most twice, so i is set
            // back at most twice and the loop ends.
            ++used;
            ++m_walk.chunksRead;
            // The top byte of a 4-byte length is 0 for units below 16777216 bytes, so another
            // value is taken as an offset that does not point at a unit.
            if (m_plain && m_source.Byte(d) != 0) {
                m_walk.chunkNotUnit = true;
                return last;
            }
            // A chunk whose walk ended on bytes that are no unit starts the
            // count again.
            if (WalkChunk(d))
                i = 1;
        }
        return last;
    }

    // The units of the chunk at `d`, through their lengths; true when the
    // walk ended on a failed unit-start test.
    bool WalkChunk(quint64 d)
    {
        // The loop below records this unit once more; the unique-starts filter later drops the
        // repeat.
        if (d != 0 && UnitStartAt(d))
            Append(d + 4);
        while (!Stopped()) {
            const quint64 length = m_source.BigEndian32(d);
            if (length == 0)
                return false;
            // Recorded before the next position is tested, so the last unit of a chunk counts
            // although no unit follows it.
            Append(d + 4);
            // The length leaves out its own 4 bytes: a unit at 1000 with length 500 puts the next
            // one at 1504. A sum below d has wrapped around 64 bits and ends the walk like a
            // failed test.
            const quint64 next = d + length + 4;
            if (next < d || !UnitStartAt(next))
                return true;
            d = next;
        }
        return false;
    }

    void Append(quint64 at) { m_walk.starts.append(reinterpret_cast<const char *>(m_source.Peek(at, 3)), 3); }

    WindowReader &m_source;
    const bool m_plain;
    const std::atomic<bool> *m_stop;
    const quint64 m_size;
    SowtChunkWalk m_walk;
};

} // namespace

SowtChunkWalk WalkSowtChunks(WindowReader &source, bool plain, const std::atomic<bool> *stop)
{
    return ChunkWalker(source, plain, stop).Run();
}

SowtRoad::SowtRoad(ThreadVideoRepair &job) : StreamRoute(job, "sowt") {}

// Gives back Fail's false, so that PrepareUniqueStartsAndIndex can return the call directly.
bool SowtRoad::FailWithoutRebuild(const QString &why)
{
    // Nothing for the rebuild to make: the road only reports.
    gVideoRepair.RouteWroteOutput = true;
    RemoveStartFiles();
    return Fail(why);
}

void SowtRoad::RemoveStartFiles()
{
    if (gVideoRepair.KeepWorkFiles)
        return;
    m_Job.m_RepairedDir.RemoveFile(kVideoTable);
    m_Job.m_RepairedDir.RemoveFile(kVideoRecords);
}

void SowtRoad::RepairSowtVideo(const QString &videoPath, const QString &referencePath)
{
    m_Job.m_Analysis.m_InSoundTrack = false;
    gVideoRepair.RouteWroteOutput = false;
    const bool plain = referencePath.isEmpty();
    QString why;
    RebuildOutput records = RebuildOutput::Create(m_Job, kVideoRecords, &why);
    if (!records.IsOpen()) {
        FailWithoutRebuild(why);
        return;
    }
    {
        // Device and reader live in this inner block, so both are gone before ffmpeg or the index
        // opens a movie.
        const platform::RawDevice source = ThreadVideoRepair::OpenVideoFile(plain ? videoPath : referencePath);
        if (!source.IsOpen()) {
            records.Close();
            FailWithoutRebuild(plain ? QStringLiteral("the video cannot be opened") : QStringLiteral("the reference cannot be opened"));
            return;
        }
        WindowReader reader(source);
        m_Walk = WalkSowtChunks(reader, plain, &gVideoRepair.RepairStopRequested);
        // The walk does not check its reads, so the reader is asked once afterwards; records from
        // a failed read must not reach the start table.
        if (reader.Failed()) {
            records.Close();
            FailWithoutRebuild(plain ? QStringLiteral("a read of the video failed") : QStringLiteral("a read of the reference failed"));
            return;
        }
    }
    records.Write(m_Walk.starts);
    if (!records.Close()) {
        FailWithoutRebuild(QStringLiteral("the work files cannot be written: ") + records.Error());
        return;
    }
    qDebug().noquote() << m_Label << (plain ? "own" : "reference") << "chunks read" << m_Walk.chunksRead << "starts"
                       << m_Walk.starts.size() / 3;

    if (plain) {
        // Without a reference a stop is no failure: RouteFailed is not raised, and the raised
        // RouteWroteOutput leaves the rebuild nothing to make.
        if (Stopped()) {
            gVideoRepair.RouteWroteOutput = true;
            RemoveStartFiles();
            return;
        }
        // chunkNotUnit can be set only after a vmhd, so the two refusals never hold together. A
        // video track of which no chunk was read passes both tests and goes to ffmpeg.
        if (m_Walk.chunkNotUnit)
            FailWithoutRebuild(QStringLiteral("its own chunk table does not point at video units; a reference video is needed"));
        else if (!m_Walk.videoTrack)
            FailWithoutRebuild(QStringLiteral("its movie box has no video track"));
        else
            RemuxIntactFile(videoPath);
        return;
    }
    // A stop still hands over: the index then finds little or nothing.
    PrepareUniqueStartsAndIndex(videoPath);
}

bool SowtRoad::RemuxIntactFile(const QString &videoPath)
{
    gVideoRepair.RouteWroteOutput = true;
    gVideoRepair.StreamRouteUsed = true;
    // RunMuxStep leaves its reason in m_RouteDetail without raising RouteFailed; handing that
    // reason to Fail below raises it.
    const bool made = RemuxIntactMovie(m_Job, videoPath, m_Job.m_InputFileName, true);
    qDebug().noquote() << m_Label << "remux in" << gVideoRepair.WorkBaseFolder.Get();
    if (!gVideoRepair.KeepWorkFiles)
        m_Job.m_RepairedDir.RemoveFile(kVideoRecords);
    return made || Fail(m_Job.m_RouteDetail);
}

bool SowtRoad::PrepareUniqueStartsAndIndex(const QString &videoPath)
{
    StartTable table;
    // A failed build has put its reason into m_RouteDetail through Fail, while a failed load sets
    // none; the empty detail then selects the text about reading.
    if (!BuildVideoTable() || !table.Load(WorkPath(kVideoTable)))
        return FailWithoutRebuild(m_Job.m_RouteDetail.isEmpty() ? QStringLiteral("the start table cannot be read")
                                                                : m_Job.m_RouteDetail);
    const platform::RawDevice damaged = ThreadVideoRepair::OpenVideoFile(videoPath);
    if (!damaged.IsOpen())
        return FailWithoutRebuild(QStringLiteral("the video cannot be opened"));
    WindowReader video(damaged);
    m_Job.m_InputSize = video.Size();
    gVideoRepair.CurrentInputSize = video.Size();

    // The sink's functions hold a reference to this log, so it has to outlive the scan.
    IndexLogWriter log(m_Job.m_LogFile, m_Job.m_IndexKey);
    IndexScanSink sink;
    sink.record = [&log](SampleKind kind, quint64 offset, quint64 size) { return log.WriteSample(kind, offset, size); };
    sink.setRange = [this](quint32 range) { emit m_Job.SetProgressBarRange(range); };
    sink.setValue = [this](quint32 value) { emit m_Job.setProgressvalue(value); };
    sink.stop = &gVideoRepair.RepairStopRequested;
    const bool recorded = IndexDamagedSamples(video, table, sink, &m_Counts);
    // The table is in memory and the scan is over, so the files can go before the result is
    // judged, whichever return follows.
    RemoveStartFiles();
    qDebug().noquote() << m_Label << "index: starts" << table.Count() << "video" << m_Counts.videoRecords << "sound"
                       << m_Counts.soundRecords << "zero" << m_Counts.zeroRecords;
    if (!recorded)
        return FailWithoutRebuild(QStringLiteral("the index file cannot be written"));
    if (video.Failed())
        return FailWithoutRebuild(QStringLiteral("a read of the video failed"));
    return true;
}
