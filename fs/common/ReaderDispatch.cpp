/*
 * Lets a file-system reader recognise files by a sector's bytes, keeping one type dispatch for the
 * current engine and renewing its source settings on each use. The overloads that take a reader
 * collect its engine, source and sector size and forward them to those that take an engine. A full
 * identification goes from IdentifyItem to Identify, which locks the reader's mutex, gets the
 * dispatch and either copies a result sized ahead or runs the dispatch. The detail text it leaves
 * in the global state becomes part of the item's name.
 */
#include "fs/common/ReaderDispatch.h"

#include "core/GlobalApp.h"
#include "fs/common/FileSystemReader.h"
#include "fs/common/RawFileItem.h"
#include "fs/common/SizingAhead.h"
#include "model/FoundEntry.h"
#include "signatures/engine/RawTypeDispatch.h"

#include <QMutexLocker>

#include <cstring>
#include <limits>
#include <new>

ReaderDispatch::ReaderDispatch(RawReaderKind kind) : m_kind(kind) {}

ReaderDispatch::~ReaderDispatch() = default;

RawTypeDispatch *ReaderDispatch::Get(RawFileSys *engine, const Source &source)
{
    if (!engine)
        return nullptr;
    // Engines are compared by address alone, so Reset has to come between destroying one engine
    // and using another that might get the same address.
    if (!m_dispatch || m_engine != engine) {
        // A failed allocation leaves the pointer empty, and the next call tries again because the
        // test above looks at the pointer too.
        m_dispatch.reset(new (std::nothrow) RawTypeDispatch(RawDispatchPolicyFor(m_kind), *engine, m_mutex));
        m_engine = engine;
        if (!m_dispatch)
            return nullptr;
        m_dispatch->RecordVideoAtom = [engine](const quint8 *sector, quint8 drive, qint64 at) {
            engine->RecordVideoAtom(sector, drive, at);
        };
    }
    RawTypeDispatch &d = *m_dispatch;
    d.Drive = source.drive;
    // Sector numbers are absolute: the source ends where the volume ends.
    const qint64 start = qMax<qint64>(source.start, 0);
    const qint64 count = qMax<qint64>(source.sectors, 0);
    // The test subtracts because adding first could overflow: start 1000 and count 5000 end at
    // 6000, while a sum past the largest qint64 is held at that value.
    d.SourceSectorCount = start > std::numeric_limits<qint64>::max() - count ? std::numeric_limits<qint64>::max()
                                                                             : start + count;
    d.RemovableMedia = source.removable;
    // Assigned even when empty, so that an image path from an earlier source does not linger.
    d.AlternateRead = source.alternateRead;
    return m_dispatch.get();
}

void ReaderDispatch::Reset()
{
    m_dispatch.reset();
    m_engine = nullptr;
}

ReaderDispatch::Source ReaderDispatch::SourceOf(FileSystemReader *reader, quint8 drive, qint64 start, qint64 sectors,
                                                bool removable, bool readsImage)
{
    Source source;
    source.drive = drive;
    source.start = start;
    source.sectors = sectors;
    source.removable = removable;
    // The function keeps a bare pointer to the reader and is handed on to the dispatch by Get, so
    // the reader must outlive its use there.
    if (readsImage)
        source.alternateRead = [reader](qint64 at, void *buffer, quint32 bytes) {
            return reader->ReadSourceBytes(at, buffer, bytes);
        };
    return source;
}

ReaderDispatch::Source ReaderDispatch::SourceOf(FileSystemReader *reader)
{
    return SourceOf(reader, reader->DriveNumber, reader->SourceStart, reader->SourceSectors,
                    reader->RemovableMedia != 0, reader->SourceImageRead != 0);
}

RawFileSys *ReaderDispatch::ReaderEngine(FileSystemReader *reader)
{
    return reader->RawEngine();
}

quint32 ReaderDispatch::ReaderSectorBytes(const FileSystemReader *reader)
{
    return reader->SectorBytes();
}

std::vector<quint16> ReaderDispatch::Match(FileSystemReader *reader, const quint8 *sector)
{
    RawFileSys *engine = reader->RawEngine();
    return Match(engine, SourceOf(reader), sector, reader->SectorBytes());
}

bool ReaderDispatch::Identify(FileSystemReader *reader, QMutex &identifyMutex, const quint8 *sector,
                              char16_t *extension, const void *mode, FoundEntry *entry, quint64 absoluteSector,
                              bool recordVideoAtoms, quint8 *found)
{
    RawFileSys *engine = reader->RawEngine();
    return Identify(engine, SourceOf(reader), identifyMutex, sector, reader->SectorBytes(), extension, mode, entry,
                    absoluteSector, recordVideoAtoms, found);
}

bool ReaderDispatch::IdentifyItem(FileSystemReader *reader, QMutex &identifyMutex, const quint8 *sector,
                                  quint64 absoluteSector, FoundPlace start, quint16 sectorOffset, quint8 *found,
                                  qint64 *size, RawFileItem &item, QString &nameStore)
{
    RawFileSys *engine = reader->RawEngine();
    return IdentifyItem(engine, SourceOf(reader), identifyMutex, sector, reader->SectorBytes(), absoluteSector,
                        start, sectorOffset, found, size, item, nameStore);
}

std::vector<quint16> ReaderDispatch::Match(RawFileSys *engine, const Source &source, const quint8 *sector,
                                           quint32 sectorBytes)
{
    // A null sector is turned away before Get, which leaves the dispatch as it was. No lock is
    // taken here although Get changes shared settings, so the caller keeps calls on one object
    // from overlapping.
    RawTypeDispatch *d = sector ? Get(engine, source) : nullptr;
    if (!d || !d->MatchFileHeader(sector, sectorBytes))
        return {};
    return d->HeaderCandidates();
}

bool ReaderDispatch::Identify(RawFileSys *engine, const Source &source, QMutex &identifyMutex, const quint8 *sector,
                              quint32 sectorBytes, char16_t *extension, const void *mode, FoundEntry *entry,
                              quint64 absoluteSector, bool recordVideoAtoms, quint8 *found)
{
    // Held to the end, so it covers the dispatch settings as well as the detail text and flags
    // written below.
    QMutexLocker lock(&identifyMutex);
    quint8 localFound = 0;
    // With no `found` from the caller a local byte stands in, and the code below can write through
    // `skip` without a test.
    quint8 *skip = found ? found : &localFound;
    RawTypeDispatch *d = sector ? Get(engine, source) : nullptr;
    if (!d)
        return false;
    // Limited before the cast, since a larger unsigned number would turn negative.
    const qint64 at = qint64(qMin<quint64>(absoluteSector, quint64(std::numeric_limits<qint64>::max())));
    // A file sized ahead on a reading thread, as this dispatch would size it.
    const SizingAhead::Find *ahead = mode && entry && entry->extent
                                             && entry->extentKind == kExtentKindBlock
                                         ? SizingAhead::Lookup(d, at, sector, sectorBytes)
                                         : nullptr;
    if (ahead) {
        SizingAhead::CountTaken();
        // The stored entry overwrites the caller's completely, so the caller's extent pointer and
        // kind are saved first and put back; the extent data then goes into the caller's own
        // block.
        FoundEntryExtent *extent = entry->extent;
        const quint8 extentKind = entry->extentKind;
        *entry = ahead->entry;
        entry->extent = extent;
        entry->extentKind = extentKind;
        *extent = ahead->pictures;
        if (extension)
            std::memcpy(extension, ahead->extension, sizeof ahead->extension);
        *skip = ahead->skip;
        // The engine gets the detail text and flags of the stored sizing even when that sizing
        // found nothing; RawFileExt changes only on a find.
        engine->RawFileDetailText = ahead->detail;
        engine->Flags = ahead->flags;
        if (!ahead->found)
            return false;
        gApp.RawFileExt = ahead->detail;
        return true;
    }
    if (!d->IdentifyRawFile(sector, sectorBytes, extension, nullptr, mode, entry, at, 0, recordVideoAtoms ? 1 : 0,
                            skip))
        return false;
    // Without a mode the previous RawFileExt stays in place.
    if (mode)
        gApp.RawFileExt = d->DetailText();
    return true;
}

bool ReaderDispatch::IdentifyItem(RawFileSys *engine, const Source &source, QMutex &identifyMutex,
                                  const quint8 *sector, quint32 sectorBytes, quint64 absoluteSector, FoundPlace start,
                                  quint16 sectorOffset, quint8 *found, qint64 *size, RawFileItem &item,
                                  QString &nameStore)
{
    // Identify itself only tests whether the mode pointer is null; a non-null one makes it look
    // for a result sized ahead and keep the detail text.
    static const int kFullIdentification = 1;
    const auto identify = [&](char16_t *extension, FoundEntry *entry, quint8 *f) {
        return Identify(engine, source, identifyMutex, sector, sectorBytes, extension, &kFullIdentification, entry,
                        absoluteSector, true, f);
    };
    return IdentifyRawFileItem(identify, start, sectorOffset, found, size, item, nameStore);
}

bool ReaderDispatch::MayIdentify(const quint8 *sector, quint32 sectorBytes, bool removable)
{
    // Tested before the sector, so a removable source gives true even for a null sector, which
    // Identify then rejects.
    if (removable)
        return true;
    if (!sector)
        return false;
    // One vector per thread, kept between calls: scanning threads do not share it, and its storage
    // can be reused from sector to sector.
    thread_local std::vector<quint16> candidates;
    return gApp.MatchSignatureTables(sector, qsizetype(sectorBytes), candidates);
}
