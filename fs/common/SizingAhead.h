// Files sized ahead of a free-space walk's examination, on the threads that
// read the walk's buffers.
//
// A reading thread asks, for every sector of the clusters it read, where the
// reader's dispatch of that sector may run (RawTypeDispatch::WorkFor), and
// sizes those that may run on any thread on a dispatch and engine of its
// own, set up as the reader's. The finds stay with the buffer they were
// read into. While the walking thread examines a cluster of that buffer
// (a Scope on its thread), the reader's full dispatch of a sector sized
// ahead (ReaderDispatch::Identify) takes the find instead of sizing it
// again: the same entry, size, extension, skip flag and detail text, as the
// dispatch of the same policy and source finds the same on any engine.
// A sector the examination never dispatches (a record, a folder, a sector
// inside a file found before) leaves its find unused, and one not sized
// ahead is sized by the reader as before, so what is found and in which
// order stays the walk's own.
#pragma once

#include "model/FoundEntry.h"
#include "signatures/engine/RawFileSys.h"

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class FileSystemReader;
class RawTypeDispatch;

class SizingAhead
{
public:
    struct Find
    {
        qint64 sector = 0;          // absolute
        std::vector<quint8> bytes;  // the sector as it was sized
        bool found = false;
        quint8 skip = 0;
        FoundEntry entry{};         // its extent pointer null
        FoundEntryExtent pictures{};
        char16_t extension[33] = {};
        QString detail;
        RawFileFlags flags;
        quint8 category = 0;        // the dispatch's LastRawCategory after it
    };
    using Finds = std::vector<Find>; // ascending by sector

    // Null when the reader's source cannot be read on several threads at
    // once, there is no dispatch or it cannot be allocated.
    static std::unique_ptr<SizingAhead> Make(const FileSystemReader &reader, RawTypeDispatch *dispatch,
                                             const RawFileSys *engine, quint32 sectorBytes);

    SizingAhead(const RawTypeDispatch &scan, const RawFileSys &engine, quint32 sectorBytes);
    ~SizingAhead();
    SizingAhead(const SizingAhead &) = delete;
    SizingAhead &operator=(const SizingAhead &) = delete;

    // Sizes on the calling thread the files of the `count` sectors from
    // `bytes` (the first at absolute sector `first`) that may be sized on
    // any thread, and appends their finds to `out` in ascending order; a
    // sector below `*ownEnd` (one past the last file sized before that the
    // walk passes over, carried from call to call) is left alone. Any
    // thread may call; it stops early at a stop request.
    void SizeSectors(qint64 first, const quint8 *bytes, quint32 count, Finds &out, qint64 *ownEnd);

    // The reader's dispatch the finds stand for (compared, never used).
    const RawTypeDispatch *Owner() const { return m_owner; }

    // While it lives, the finds the examination on this thread may take on
    // the dispatch `owner` (a null `finds`: none).
    class Scope
    {
    public:
        Scope(const Finds *finds, const RawTypeDispatch *owner);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        const Finds *m_previousFinds;
        const RawTypeDispatch *m_previousOwner;
    };
    // The find of the sector at absolute `sector` holding `bytes`, sized
    // ahead for this thread's examination on `dispatch`; null when there is
    // none (another reader's dispatch never takes them).
    static const Find *Lookup(const RawTypeDispatch *dispatch, qint64 sector, const quint8 *bytes,
                              quint32 sectorBytes);
    // Finds taken by the examinations since the program started.
    static quint64 Taken();
    static void CountTaken();

private:
    class Worker;
    std::unique_ptr<Worker> TakeWorker();
    void GiveBack(std::unique_ptr<Worker> worker);

    const RawTypeDispatch *const m_owner;
    const quint32 m_sectorBytes;
    // Set up as the reader's dispatch when made, and the pattern of every
    // worker's; asked where a sector's dispatch may run, it sizes nothing.
    std::unique_ptr<Worker> m_probe;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Worker>> m_idle;
};
