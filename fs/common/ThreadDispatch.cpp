/*
 * Copies a reader's settings onto a private engine and dispatch, then runs the full identification
 * there and hands the results out by value.
 */
#include "fs/common/ThreadDispatch.h"

// m_dispatch is built on m_engine and m_mutex, so both must stay declared before it in the class.
ThreadDispatch::ThreadDispatch(const RawTypeDispatch &scan, const RawFileSys &engine, bool readerHooks)
    : m_dispatch(scan.Policy(), m_engine, m_mutex)
{
    m_engine.UnitBytes = engine.UnitBytes;
    m_engine.UnitsPerSector = engine.UnitsPerSector;
    m_engine.EncryptedSource = engine.EncryptedSource;
    m_engine.SourceRead = engine.SourceRead;
    m_dispatch.Drive = scan.Drive;
    m_dispatch.SourceSectorCount = scan.SourceSectorCount;
    m_dispatch.RemovableMedia = scan.RemovableMedia;
    m_dispatch.AlternateRead = scan.AlternateRead;
    if (readerHooks) {
        m_dispatch.RecordVideoAtom = scan.RecordVideoAtom;
        m_dispatch.SizeByReader = scan.SizeByReader;
        m_dispatch.SizeByReaderAnyThread = scan.SizeByReaderAnyThread;
    }
}

bool ThreadDispatch::Identify(const quint8 *sector, quint32 bytes, qint64 at, quint8 recordAtoms,
                              char16_t *extension, FoundEntry *entry, FoundEntryExtent *pictures, quint8 *skip)
{
    static const int kFullDispatch = 1;
    FoundEntry scratch{};
    FoundEntryExtent extent{};
    scratch.extent = &extent;
    scratch.extentKind = kExtentKindBlock;
    quint8 flag = 0;
    const bool found = m_dispatch.IdentifyRawFile(sector, qsizetype(bytes), extension, nullptr, &kFullDispatch,
                                                  &scratch, at, 0, recordAtoms, &flag);
    // Cleared before the copy because it points at a local that ends with this call; the extent's
    // contents travel separately through `pictures`. The entry, pictures and skip flag are
    // overwritten even when nothing was found.
    scratch.extent = nullptr;
    *entry = scratch;
    *pictures = extent;
    *skip = flag;
    return found;
}
