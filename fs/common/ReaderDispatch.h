// The type dispatch a reader identifies sectors with (its MatchFileHeader
// and IdentifyRawFile): made for the reader's signature engine, again when
// the engine changed, and given the reader's source before every use.
#pragma once

#include "model/FoundPlace.h"

#include <QMutex>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

class FileSystemReader;
class QString;
class RawFileSys;
class RawTypeDispatch;
enum class RawReaderKind : quint8;
struct FoundEntry;
struct RawFileItem;

class ReaderDispatch
{
public:
    struct Source
    {
        quint8 drive = 0;
        qint64 start = 0;     // the volume's first sector on the source
        qint64 sectors = 0;   // the volume's length
        bool removable = false;
        // The reader's image path (`bytes` from an absolute sector), or null.
        std::function<bool(qint64 sector, void *buffer, quint32 bytes)> alternateRead;
    };

    // A reader's source: its drive, volume and removable flag; when
    // `readsImage`, the reader's ReadSourceBytes is the alternate read.
    static Source SourceOf(FileSystemReader *reader, quint8 drive, qint64 start, qint64 sectors, bool removable,
                           bool readsImage);
    // The source a reader's base keeps: its drive, SourceStart and
    // SourceSectors, its removable mark and, when SourceImageRead, the
    // image path.
    static Source SourceOf(FileSystemReader *reader);

    explicit ReaderDispatch(RawReaderKind kind);
    ~ReaderDispatch();

    // Null without an engine, or when it cannot be allocated.
    RawTypeDispatch *Get(RawFileSys *engine, const Source &source);
    void Reset();
    // The type ids whose signature lies in `sector` (none when there is no
    // dispatch).
    std::vector<quint16> Match(RawFileSys *engine, const Source &source, const quint8 *sector, quint32 sectorBytes);
    // Match's ids into a reader's candidate map (emptied first, each id to
    // itself); true when there is one. A null sector matches nothing.
    template <class Map>
    bool MatchInto(RawFileSys *engine, const Source &source, const quint8 *sector, quint32 sectorBytes,
                   Map &candidates)
    {
        candidates.clear();
        if (!sector)
            return false;
        for (quint16 id : Match(engine, source, sector, sectorBytes))
            candidates.insert(id, id);
        return !candidates.isEmpty();
    }
    // Identifies and sizes the file that begins in `sector` at
    // `absoluteSector`, under the reader's `identifyMutex`; with a `mode` the
    // finder's detail text becomes GlobalApp::RawFileExt. `found` (or none)
    // is set to 1 when the scan may go on after the file.
    bool Identify(RawFileSys *engine, const Source &source, QMutex &identifyMutex, const quint8 *sector,
                  quint32 sectorBytes, char16_t *extension, const void *mode, FoundEntry *entry,
                  quint64 absoluteSector, bool recordVideoAtoms, quint8 *found);
    // Identify in full (the detail text kept, movie atoms noted), as the
    // signature searches of the free clusters make it: the item of the file
    // that begins in `sector` (`sectorOffset` sectors into `cluster`) and
    // its size, through IdentifyRawFileItem; false when it begins none.
    bool IdentifyItem(RawFileSys *engine, const Source &source, QMutex &identifyMutex, const quint8 *sector,
                      quint32 sectorBytes, quint64 absoluteSector, FoundPlace start, quint16 sectorOffset,
                      quint8 *found, qint64 *size, RawFileItem &item, QString &nameStore);

    // The same for a reader whose source is the one its base keeps
    // (SourceOf(reader)), with its engine and sector size.
    std::vector<quint16> Match(FileSystemReader *reader, const quint8 *sector);
    template <class Map>
    bool MatchInto(FileSystemReader *reader, const quint8 *sector, Map &candidates)
    {
        return MatchInto(ReaderEngine(reader), SourceOf(reader), sector, ReaderSectorBytes(reader), candidates);
    }
    bool Identify(FileSystemReader *reader, QMutex &identifyMutex, const quint8 *sector, char16_t *extension,
                  const void *mode, FoundEntry *entry, quint64 absoluteSector, bool recordVideoAtoms, quint8 *found);
    bool IdentifyItem(FileSystemReader *reader, QMutex &identifyMutex, const quint8 *sector, quint64 absoluteSector,
                      FoundPlace start, quint16 sectorOffset, quint8 *found, qint64 *size, RawFileItem &item,
                      QString &nameStore);

    // False when Identify would surely find nothing in `sector`: no
    // signature of the list lies in it and the source is not removable
    // (where a sector that matches nothing may still hold a movie atom to
    // note). A cheap test for scans that look at every sector.
    static bool MayIdentify(const quint8 *sector, quint32 sectorBytes, bool removable);

private:
    static RawFileSys *ReaderEngine(FileSystemReader *reader);
    static quint32 ReaderSectorBytes(const FileSystemReader *reader);

    RawReaderKind m_kind;
    std::unique_ptr<RawTypeDispatch> m_dispatch;
    RawFileSys *m_engine = nullptr;
    QMutex m_mutex; // the dispatch's own; the reader's identify mutex is taken around it
};
