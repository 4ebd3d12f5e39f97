// The type dispatch that every file-system reader performs for a sector in
// its deep scan: match the sector against the signature tables, keep the
// candidate types of the file categories the user chose, size them in
// ascending type id until one is accepted, check the size and name the found
// file's extension. One routine serves all readers; what differs between them
// is a policy.
#pragma once

#include "core/FileHeaderRecord.h"
#include "signatures/engine/RawFileSys.h"
#include "signatures/engine/SizeFinderRegistry.h"

#include <QByteArray>
#include <QMutex>
#include <QtGlobal>

#include <array>
#include <functional>
#include <vector>

struct FoundEntry;

enum class RawReaderKind : quint8 { Fat, Ntfs, ExFat, HfsPlus, Apfs, Btrfs, Ext };

// How a type is sized when it has no finder of its own.
enum class RawFallbackSizing : quint8 {
    Maximum,        // its record's maximum size
    ScannedForward, // one sector at a time up to the next known header or the maximum
    UpToNextFile,   // its maximum, cut where the next file starts or the source ends
};

struct RawDispatchPolicy
{
    bool emfFinder = false;              // id 199 by its finder (else as the ids without one)
    RawFallbackSizing idsWithoutFinder = RawFallbackSizing::Maximum;
    RawFallbackSizing userTypes = RawFallbackSizing::ScannedForward; // ids above 271
    bool recordsOrphanAtoms = false;     // on removable media, unmatched movie atoms are noted
    bool upperSizeBound = false;         // a file larger than the source is refused
    bool setsLastRawCategory = false;    // the FAT reader's raw listing wants the category
    // The candidates are the records of the active list whose signature
    // lies in the sector, in list order, and the first one sized decides
    // (else the tables' ids, ascending).
    bool listOrder = false;
    bool categoryFilter = true;          // candidates outside the chosen categories are passed over
};

RawDispatchPolicy RawDispatchPolicyFor(RawReaderKind kind);

// Listing category of a raw file from its type's group: Photos 1, Audio 2,
// Video 3, Document 4, Archive 5, Application Files 6, Text 7, Miscellaneous
// 8; an unknown group lists as Photos.
quint8 RawCategoryCodeOf(quint8 group);

// Whether a candidate of this group and id stays under the user's category
// choice (GlobalApp::ScanCategoryFlags).
bool CategoryKeepsType(const std::array<quint8, 8> &flags, quint8 group, quint16 typeId);

// The extension to show for a found file of a type whose record lists
// `extensionText`: the first four units are cleared, then the text (at most
// 32 units) and a terminating zero are written. `out` holds 33 units.
void WriteFoundExtension(const QByteArray &extensionText, const RawFileFlags &flags, char16_t *out);

class RawTypeDispatch
{
public:
    RawTypeDispatch(const RawDispatchPolicy &policy, RawFileSys &engine, QMutex &readerMutex,
                    const SizeFinderRegistry &finders = BuiltInFinders());

    // The reader's source. SourceSectorCount counts sectors of the engine's
    // sector size; nothing at or past it is read.
    quint8 Drive = 0;
    qint64 SourceSectorCount = 0;
    bool RemovableMedia = false;
    // The reader's alternate read path (for example an image read); when set
    // it replaces the sector dispatcher for the user-type walk. It reads
    // `bytes` from `sector` on and returns false on failure.
    std::function<bool(qint64 sector, void *buffer, quint32 bytes)> AlternateRead;
    // Notes a sector that may hold an orphan movie atom (video post-processing).
    std::function<void(const quint8 *sector, quint8 drive, qint64 startSector)> RecordVideoAtom;
    // FAT: the category of the last accepted candidate.
    quint8 LastRawCategory = 0;
    // The reader's own sizing of a candidate (the ext reader's block walk):
    // it stores the size in the entry (and may set the skip flag); the
    // candidate is accepted when the size is then 1 or more. Unset, the
    // candidates are sized as the policy says.
    std::function<void(const FileHeaderRecord &record, FoundEntry *entry, qint64 startSector, quint8 *skipFlag)>
        SizeByReader;
    // Set when SizeByReader reads nothing but the source and the reader's
    // fixed geometry, and its result follows from the start sector alone:
    // a dispatch on another thread may then call it (WorkFor).
    bool SizeByReaderAnyThread = false;

    // Fills the candidate set with the type ids whose signature lies in the
    // sector; compares nothing past `available` bytes. Call under the
    // reader's mutex (IdentifyRawFile does).
    bool MatchFileHeader(const quint8 *sector, qsizetype available);
    const std::vector<quint16> &HeaderCandidates() const { return candidates_; }
    // The records of the active list whose signature lies in the sector, in
    // list order (nothing past `available` is compared; a record without
    // signature bytes matches nothing).
    bool MatchHeaderList(const quint8 *sector, qsizetype available);
    const std::vector<const FileHeaderRecord *> &ListCandidates() const { return listCandidates_; }

    // sector/available: the bytes of the sector at startSector (at least one
    // sector). extension: 33 zeroed units or null. passOn: handed only to
    // nested calls. mode: null asks only whether a known header starts here
    // (entry may then be null). recordAtoms 1 allows orphan atoms to be
    // noted. skipFlag: the caller zeroes it; set to 1 when the scan may
    // continue after the file. True when a type was identified and sized.
    bool IdentifyRawFile(const quint8 *sector, qsizetype available, char16_t *extension,
                         quint32 *passOn, const void *mode, FoundEntry *entry, qint64 startSector,
                         quint32 unused, quint8 recordAtoms, quint8 *skipFlag);

    // Where the full dispatch of a sector (IdentifyRawFile with a mode,
    // orphan atoms noted) may run. None: it would find and note nothing.
    // InOrder: only on this dispatch, in source order: a movie type (its
    // finder numbers and records the movies it finds), a finder not
    // registered for any thread, an orphan movie atom to note, or a reader's
    // own sizing that is not marked for any thread. AnyThread: a dispatch of the same policy and source on an
    // engine of its own finds exactly what this one would. Any thread may
    // ask: it reads the sector, the tables and the registry only.
    enum class SectorWork : quint8 { None, InOrder, AnyThread };
    SectorWork WorkFor(const quint8 *sector, qsizetype available) const;

    // Copies of what the last dispatch left, for the caller on its thread.
    QString DetailText() const { return engine_.RawFileDetailText; }
    RawFileFlags Flags() const { return engine_.Flags; }

    const RawDispatchPolicy &Policy() const { return policy_; }

    enum class Outcome { Accepted, Rejected, NotAccepted };

private:
    Outcome SizeCandidate(const FileHeaderRecord &record, FoundEntry *entry, qint64 startSector,
                          quint8 *skipFlag);
    bool SizeForward(const FileHeaderRecord &record, FoundEntry *entry, qint64 startSector,
                     quint8 *skipFlag);
    bool SizeUpToNextFile(const FileHeaderRecord &record, FoundEntry *entry, qint64 startSector,
                          quint8 *skipFlag);
    bool StartsFile(const quint8 *sector, qint64 at);
    bool AcceptSize(const FileHeaderRecord &accepted, FoundEntry *entry, char16_t *extension);
    const FileHeaderRecord *SizeListCandidates(FoundEntry *entry, qint64 startSector, quint8 *skipFlag);
    bool ReadSector(qint64 sector, quint8 *buffer);
    bool ReadRun(qint64 sector, quint8 *buffer, quint32 count);
    void NoteOrphanAtom(const quint8 *sector, qint64 startSector, quint8 recordAtoms);

    RawDispatchPolicy policy_;
    RawFileSys &engine_;
    QMutex &mutex_;
    const SizeFinderRegistry &finders_;
    std::vector<quint16> candidates_;
    std::vector<const FileHeaderRecord *> listCandidates_;
    std::vector<quint16> probeCandidates_; // the user-type walk's probes
    QByteArray probeSector_;
    std::vector<quint8> forwardRun_;       // the sectors after a file sized up to the next one
};
