// The signature scan of a whole source spread over worker threads, with the
// result of the scan on one thread.
//
// The source is cut into runs (8 MiB of sectors unless set otherwise) that
// the workers take in ascending order. A worker reads its run, asks the host
// for each sector whether its dispatch finds anything and where it may run
// (RawTypeDispatch::WorkFor), and sizes the candidates that may run anywhere
// on a dispatch and engine of its own as it meets them. The scan's own
// thread takes the runs back in ascending order through a window of runs
// (two per worker and two more: what is held stays bounded by the window and
// the workers' finder buffers, whatever the source's size) and walks their
// candidates as the single-threaded scan walks sectors: a file found passes
// over the sectors it covers, so a candidate inside it, in the same run or a
// later one, is never listed, and a file that crosses a run's end is found
// once, by the run it starts in. The candidates to dispatch in order, and
// those a worker left unsized, are dispatched there on the scan's own
// dispatch with the run's bytes.
//
// Work that cannot be needed is not done: a run that lies wholly below the
// sector the walk has reached (the floor) is not read, and a sector below it
// is neither looked up nor sized. A worker that sizes a file whose sectors
// follow one another passes over them within its run, as the walk does when
// it lists that file, and says how far (Candidate::passedTo). The walk may
// still not list it (it lies inside a file listed before it) or go on before
// its end; the sectors from where the walk then stands to passedTo were
// never looked up, and the walk looks them up itself (the Host's WorkFor)
// before it takes the next candidate. A worker also passes over the sectors
// of its run that a file an earlier run's worker sized runs into, and says
// so by a candidate that is none (kPassedOver), which the walk treats the
// same way. What the walk lists is thus what it lists on its own.
//
// While a worker sizes the files of a run, the finders read the sectors of
// that run and of the runs after it that are read already from the window
// (a run after the one being sized is never given back before it), waiting
// for a run another worker is reading rather than reading it a second time,
// and only the rest from the source. A finder's search may also look at the
// held runs where they lie (HeldSectors::Span) instead of copying them.
//
// A thread of its own (the asking thread) has the source read ahead, in
// ascending order, the runs from those the workers took on, at most a window
// beyond them, and a worker reads its run once that thread has brought it
// into the system's cache (or finds it there already). A cold source is so
// read as one stream, as a copy of it would read it, while the workers look
// up what was read before: several threads filling the cache of the same
// file at once wait for each other on it, the more so once the cache is
// full and every page must first be freed, and read a cold file far slower
// than one stream does.
//
// Workers stand still while the scan is paused (between runs) and end at a
// stop request (between sectors), and so does the walk's wait for a run.
#pragma once

#include "core/PageAlignedBytes.h"
#include "model/FoundEntry.h"
#include "signatures/engine/RawFileSys.h"

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class SectorSearchPool
{
public:
    // What a worker's dispatch made of one candidate sector.
    struct Find
    {
        bool found = false;
        quint8 skip = 0;       // the walk may pass over the file's sectors
        quint8 category = 0;   // the listing category of the accepted type
        FoundEntry entry{};    // the sizing fields (its extent pointer null)
        FoundEntryExtent pictures{};
        char16_t extension[33] = {};
        QString detail;        // the finder's detail text
    };
    // A Candidate::find that is no candidate: the sectors from `sector` to
    // passedTo were passed over for a file an earlier run holds.
    static constexpr int kPassedOver = -3;
    struct Candidate
    {
        qint64 sector = 0;
        int find = -1;         // index into Run::finds; -1: dispatch in order
        // One past the last sector after `sector` the worker passed over
        // without looking it up (0: none).
        qint64 passedTo = 0;
    };
    struct Run
    {
        qint64 start = 0;
        quint32 count = 0;
        const quint8 *bytes = nullptr; // count sectors; null when not read
        // Ascending; none lies in (sector, passedTo) of another.
        std::vector<Candidate> candidates;
        std::vector<Find> finds;
    };

    // The dispatch of one worker, made on the scan's thread and used on the
    // worker's only.
    class Worker
    {
    public:
        virtual ~Worker() = default;
        // `held`: the runs read so far from the sector's own on, which the
        // finders read from memory (valid during the call only).
        virtual void Size(const quint8 *sector, qint64 sectorNumber, Find *find,
                          const RawFileSys::HeldSectors *held) = 0;
    };
    class Host
    {
    public:
        virtual ~Host() = default;
        // Reads `count` sectors from `start` into a buffer that may hold
        // anything (the last run's bytes): true when all of it was read,
        // else every byte not read is left zeros. Called on several threads
        // at once.
        virtual bool ReadRun(qint64 start, quint8 *buffer, quint32 count) = 0;
        // Brings `count` sectors from `start` into the system's cache ahead
        // of ReadRun, returning once they are there or being read; false
        // when the source cannot do so (the workers then read on their
        // own). Called on one thread, in ascending order, beside the
        // workers' ReadRun.
        virtual bool ReadAhead(qint64 start, quint64 count)
        {
            Q_UNUSED(start);
            Q_UNUSED(count);
            return false;
        }
        // Whether those sectors are all in the system's cache already, read
        // or being read (false when it cannot tell). Called on several
        // threads at once.
        virtual bool Cached(qint64 start, quint64 count)
        {
            Q_UNUSED(start);
            Q_UNUSED(count);
            return false;
        }
        // 0: nothing to dispatch; 1: dispatch in order; 2: may be sized by
        // a worker. Called on several threads at once.
        virtual int WorkFor(const quint8 *sector) = 0;
        // Null when it cannot be made (the pool then has fewer workers).
        virtual std::unique_ptr<Worker> MakeWorker() = 0;
    };

    // Workers of the scans made from now on: 0 (the default) the
    // "ScanWorkers" setting (core/StartupChoices.h), else as many as the
    // cores the process may run on, at most 8; 1 keeps the scan on its own
    // thread.
    static void SetWorkerThreads(int threads);
    static int WorkerThreads();
    // Sectors of 512 bytes per run (0: the default 8 MiB); for tests of
    // files that cross the ends of small runs.
    static void SetRunSectors512(quint32 sectors);
    static quint32 RunSectors512();

    SectorSearchPool(Host &host, qint64 first, qint64 end, quint32 runSectors, quint32 sectorBytes);
    // Ends and joins the workers.
    ~SectorSearchPool();

    // Allocates the window and starts `workers` threads; false when not one
    // could be started (the caller then scans on its own thread).
    bool Start(int workers);
    int Workers() const { return int(m_threads.size()); }
    // The next run in ascending order, once it is ready (the run returned
    // before is given back); null after the last run or at a stop.
    const Run *Next();
    // The first sector the walk may still dispatch.
    void SetFloor(qint64 sector) { m_floor.store(sector, std::memory_order_relaxed); }

private:
    static constexpr quint64 kNoRun = ~quint64(0);
    // A run index any thread may read (copied only while the slots are
    // made, before the workers start).
    struct HeldIndex
    {
        std::atomic<quint64> index{kNoRun};
        HeldIndex() = default;
        HeldIndex(const HeldIndex &other) : index(other.index.load()) {}
    };
    // How far a file sized in a run reaches beyond its end (0: none), any
    // thread may read it while `run` says which run it is of.
    struct Reach
    {
        std::atomic<quint64> run{kNoRun};
        std::atomic<qint64> to{0};
        Reach() = default;
        Reach(const Reach &other) : run(other.run.load()), to(other.to.load()) {}
    };
    struct Slot
    {
        Run run;
        PageAlignedBlock buffer;
        bool ready = false;
        bool stopped = false;
        // The run whose bytes the buffer holds, all of them read; kNoRun
        // while it is being read or refilled.
        HeldIndex held;
        // The run whose read has ended, whole or not (or that was not read).
        HeldIndex readEnded;
        Reach reach;
    };
    class HeldRuns;
    void Work(Worker *worker);
    // The asking thread: the read-ahead of the runs after those taken.
    void AskAhead();
    bool RunCached(quint64 index) const;
    void Fill(Worker &worker, Slot &slot, quint64 index);
    // Copies sectors from `sector` on out of the runs from `from` on that
    // are held; how many.
    quint32 CopyHeld(quint64 from, qint64 sector, quint8 *buffer, quint32 count) const;
    // Where the held sectors from `sector` on lie in one run from `from` on
    // (at most `most`, their count in *count); null when not held.
    const quint8 *HeldSpan(quint64 from, qint64 sector, quint32 most, quint32 *count) const;
    // The furthest a file sized in a run before run `index`, still in the
    // window, reaches (0: none).
    qint64 ReachInto(quint64 index) const;
    // Waits while a worker reads run `index` (taken after run `from`, so
    // still in its slot); false at a stop.
    bool WaitForRead(quint64 index) const;

    Host &m_host;
    const qint64 m_first;
    const qint64 m_end;
    const quint32 m_runSectors;
    const quint32 m_sectorBytes;
    quint64 m_runCount = 0;
    std::vector<Slot> m_slots;
    std::vector<std::unique_ptr<Worker>> m_workers;
    std::vector<std::thread> m_threads;
    std::thread m_askingThread;
    mutable std::mutex m_mutex;
    std::condition_variable m_taken; // a slot given back, or the end
    std::condition_variable m_ready; // a run ready
    mutable std::condition_variable m_readEnded; // a run's read ended
    std::condition_variable m_fillTaken; // a worker took a run, or the end
    std::condition_variable m_asked;     // a run asked ahead, or no more
    quint64 m_askedTo = 0;               // the runs before it were asked ahead
    std::atomic<quint64> m_nextToFill{0}; // set under the mutex
    quint64 m_nextToWalk = 0;        // the run Next returns next
    bool m_holding = false;          // Next's last run is still out
    bool m_quit = false;
    std::atomic<qint64> m_floor{0};
};
