// A signature dispatch and engine of one thread, set up as a reader's: the
// reader's policy and source, and its engine's sector geometry and reads.
// Threads beside the reader size files on it while the reader's own
// dispatch goes on; a dispatch of the same policy and source on an engine of
// its own finds what the reader's would (RawTypeDispatch::WorkFor says where).
#pragma once

#include "model/FoundEntry.h"
#include "signatures/engine/RawFileSys.h"
#include "signatures/engine/RawTypeDispatch.h"

#include <QMutex>
#include <QtGlobal>

class ThreadDispatch
{
public:
    // `readerHooks`: the reader's movie-atom note and own sizing are taken
    // too: for WorkFor to see them (their sectors stay the reader's), and
    // the own sizing to run here when it is marked for any thread.
    ThreadDispatch(const RawTypeDispatch &scan, const RawFileSys &engine, bool readerHooks);
    ThreadDispatch(const ThreadDispatch &) = delete;
    ThreadDispatch &operator=(const ThreadDispatch &) = delete;

    // The full dispatch of the `bytes` bytes of `sector` at absolute sector
    // `at` (`recordAtoms` as IdentifyRawFile's): the entry's sizing fields
    // (its extent pointer null) and its pictures' extent, the extension (33
    // zeroed units) and the skip flag. True when a file was identified and
    // sized; the detail text, flags and category are then the engine's and
    // the dispatch's.
    bool Identify(const quint8 *sector, quint32 bytes, qint64 at, quint8 recordAtoms, char16_t *extension,
                  FoundEntry *entry, FoundEntryExtent *pictures, quint8 *skip);

    RawFileSys &Engine() { return m_engine; }
    const RawFileSys &Engine() const { return m_engine; }
    RawTypeDispatch &Dispatch() { return m_dispatch; }
    const RawTypeDispatch &Dispatch() const { return m_dispatch; }

private:
    RawFileSys m_engine;
    QMutex m_mutex;
    RawTypeDispatch m_dispatch;
};
