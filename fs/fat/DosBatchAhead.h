// The batches of the FAT cluster search read ahead of its examination.
//
// A fixed set of reading threads (made once for the search) reads the
// batches the search will ask for next into buffers of their own, a batch
// in parts of about 1 MiB that the threads take in turn, and judges each
// sector they read while it is in their cache: whether the signature
// search could find or note anything there (a sector led by zeros, or one
// the dispatch says holds nothing, is not dispatched). In the clusters that
// were free when the batch was asked for, the files that may begin in
// those sectors are sized there too (SizingAhead), for the examination to
// take where it dispatches the same sector with the same bytes.
//
// The examination stays on the search's own thread, cluster after cluster
// and batch after batch as before: what it finds and in which order does
// not change. A batch asked for that is not held is read there and then
// (the waiting thread takes its parts too). Reads here are not counted as
// failed reads: a batch with a part that did not read is reported so, and
// the search reads it again itself, as it always did. Three buffers of a
// batch are held at most; a stop ends the sizing within a few hundred
// sectors and the reads within one part.
//
// A thread of its own (the asking thread) has the source read ahead, part
// after part, the batches in the order they were asked for, and a part is
// read once that thread has brought it into the system's cache (or it is
// there already, or the source cannot be read ahead). A cold source is so
// read as one stream: several threads filling the cache of the same file
// at once wait for each other on it, the more so once the cache is full
// and every page must first be freed.
//
// The critical-information search reads its runs the same way (a sector
// for a cluster, no sizing), each sector judged for a folder start and for
// whether its first bytes are all zero.
#pragma once

#include "fs/common/SizingAhead.h"

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class DosBatchAhead
{
public:
    class Host
    {
    public:
        virtual ~Host() = default;
        // Reads `count` clusters from `first` into `buffer` (what lies
        // outside the volume as zeros); false when a read failed. Called on
        // several threads at once, on parts of one buffer each.
        virtual bool ReadClusters(quint64 first, quint64 count, quint8 *buffer) = 0;
        // What the search may find at this sector: kDispatch when the
        // signature search may find or note something there, kRecordStart
        // when a FILE record may begin there. Asked on the reading threads.
        virtual quint8 JudgeSector(const quint8 *sector) = 0;
        // The absolute first sector of a cluster, -1 when it lies before the
        // volume (its sectors are not dispatched).
        virtual qint64 FirstSectorOf(quint64 cluster) = 0;
        // Brings `count` clusters from `first` into the system's cache ahead
        // of ReadClusters (what lies outside the volume is left out),
        // returning once they are there or being read; false when the
        // source cannot do so (the parts are then read as they come).
        // Called on one thread, in ascending order within a batch, beside
        // ReadClusters.
        virtual bool ReadAhead(quint64 first, quint64 count)
        {
            Q_UNUSED(first);
            Q_UNUSED(count);
            return false;
        }
        // Whether those clusters are all in the system's cache already, read
        // or being read (false when it cannot tell). Called on several
        // threads at once.
        virtual bool Cached(quint64 first, quint64 count)
        {
            Q_UNUSED(first);
            Q_UNUSED(count);
            return false;
        }
    };

    // A sector's judgement: a sector of a cluster in use when the batch
    // was asked for is not judged (kNotJudged).
    static constexpr quint8 kDispatch = 1;
    static constexpr quint8 kRecordStart = 2;
    static constexpr quint8 kNotJudged = kDispatch | kRecordStart;
    // The critical-information search's judgement of a sector that is not
    // a folder start (kDispatch there): its first bytes are not all zero.
    static constexpr quint8 kNotBlank = 4;

    struct Batch
    {
        const quint8 *data = nullptr;           // the batch's clusters (the buffer's size)
        const quint8 *look = nullptr;           // per sector: its judgement
        const SizingAhead::Finds *finds = nullptr;
    };

    // Null when there are no threads or the buffers cannot be allocated.
    // `perBatch` clusters of `clusterBytes` a batch; clusters at or past
    // `endCluster` are zeros. `sizing` may be null.
    static std::unique_ptr<DosBatchAhead> Make(Host &host, SizingAhead *sizing, quint64 perBatch,
                                               quint64 clusterBytes, quint32 sectorBytes, quint64 endCluster,
                                               int threads);
    // The bytes of a part of a batch's read from now on (about 1 MiB
    // unless set; at least one cluster).
    static void SetPartBytes(quint64 bytes);
    // Waits for the reads under way and the read-ahead of the part under way.
    ~DosBatchAhead();
    DosBatchAhead(const DosBatchAhead &) = delete;
    DosBatchAhead &operator=(const DosBatchAhead &) = delete;

    // Asks for the batch at cluster `first` to be read ahead when a buffer
    // is free (nothing when it is held already). `used` (perBatch bytes or
    // null): a cluster whose byte is set is not sized ahead.
    void Ahead(quint64 first, const quint8 *used);
    // The batch at cluster `first`: waits for it (read now when it was not
    // asked for); false when a part of it did not read. The buffer of the
    // batch taken before is given back. Valid until the next call.
    bool Take(quint64 first, Batch *batch);
    // Buffers held.
    static constexpr int kSlots = 3;

private:
    struct Slot
    {
        std::unique_ptr<quint8[]> data;
        std::unique_ptr<quint8[]> look;
        std::vector<quint8> used;        // the clusters not sized ahead
        std::vector<SizingAhead::Finds> partFinds;
        SizingAhead::Finds finds;
        quint64 first = 0;
        // Counts the batches queued in the slot and those given back, so
        // that a part or a read-ahead of one given back is known (under
        // the mutex).
        quint64 generation = 0;
        int askedParts = 0;              // the parts read ahead (under the mutex)
        bool valid = false;              // holds batch `first` (or is being read for it)
        bool taken = false;              // the batch examined now
        std::atomic<int> left{0};        // parts not finished
        std::atomic<bool> failed{false};
    };
    struct Part
    {
        Slot *slot = nullptr;
        quint64 generation = 0;
        int index = 0;
        quint64 from = 0;   // clusters of the batch, [from, to)
        quint64 to = 0;
    };

    DosBatchAhead(Host &host, SizingAhead *sizing, quint64 perBatch, quint64 clusterBytes, quint32 sectorBytes,
                  quint64 endCluster);
    bool Start(int threads);
    void Queue(Slot &slot, quint64 first, const quint8 *used);
    void Drop(Slot &slot);
    void Wait(Slot &slot);
    bool TakePart(Part *part, const Slot *only);
    void RunPart(const Part &part);
    void Finish(Slot &slot);
    void Run();
    // The asking thread: the read-ahead of the batches queued.
    void AskAhead();
    // The clusters of the part of the batch at `batchFirst` that lie
    // before the search's end.
    void Readable(quint64 batchFirst, const Part &part, quint64 *first, quint64 *count) const;
    // Waits until the part may be read; false when its batch was given
    // back meanwhile (or at the end), when it is not read.
    bool WaitToRead(const Part &part);

    Host &m_host;
    SizingAhead *const m_sizing;
    const quint64 m_perBatch;
    const quint64 m_clusterBytes;
    const quint32 m_sectorBytes;
    const quint64 m_endCluster;
    quint64 m_clustersPerPart = 1;
    int m_parts = 1;
    Slot m_slots[kSlots];

    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_done;
    std::deque<Part> m_queue;
    bool m_quit = false;
    std::vector<std::thread> m_threads;

    // The batches to read ahead, in the order they were queued (one whose
    // generation is no longer its slot's is passed).
    struct Ask
    {
        Slot *slot = nullptr;
        quint64 generation = 0;
        quint64 first = 0;   // the batch's first cluster
    };
    std::deque<Ask> m_askQueue;
    std::condition_variable m_toAsk;  // a batch to read ahead, or the end
    std::condition_variable m_asked;  // a part read ahead, a batch given back, or no more asking
    bool m_asking = false;            // the asking thread reads ahead (else parts are read as they come)
    std::thread m_askingThread;
};
