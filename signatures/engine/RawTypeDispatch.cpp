#include "signatures/engine/RawTypeDispatch.h"

#include "core/GlobalApp.h"
#include "model/FoundEntry.h"

#include <QMutexLocker>

#include <algorithm>
#include <bitset>
#include <cstring>
#include <limits>

RawDispatchPolicy RawDispatchPolicyFor(RawReaderKind kind)
{
    RawDispatchPolicy p;
    // Readers that refuse sizes past the source's end take a type without a
    // finder up to the next file instead: by its maximum alone, an RTF (500
    // MB) or a tar archive (4 GB) on a memory card would never be listed.
    switch (kind) {
    case RawReaderKind::Fat:
        p.emfFinder = true;
        p.recordsOrphanAtoms = true;
        p.upperSizeBound = true;
        p.setsLastRawCategory = true;
        p.idsWithoutFinder = RawFallbackSizing::UpToNextFile;
        break;
    case RawReaderKind::Ntfs:
    case RawReaderKind::ExFat:
        p.recordsOrphanAtoms = true;
        p.upperSizeBound = true;
        p.idsWithoutFinder = RawFallbackSizing::UpToNextFile;
        break;
    case RawReaderKind::HfsPlus:
        p.upperSizeBound = true;
        p.idsWithoutFinder = RawFallbackSizing::UpToNextFile;
        break;
    case RawReaderKind::Apfs:
    case RawReaderKind::Btrfs:
        p.userTypes = RawFallbackSizing::Maximum;
        break;
    case RawReaderKind::Ext:
        // The ext reader sizes through its own block mapping (SizeByReader);
        // without it, a type that has no finder runs forward.
        p.idsWithoutFinder = RawFallbackSizing::ScannedForward;
        p.listOrder = true;
        p.categoryFilter = false;
        p.upperSizeBound = true;
        break;
    }
    return p;
}

quint8 RawCategoryCodeOf(quint8 group)
{
    switch (group) {
    case GroupPhotos: return 1;
    case GroupAudio: return 2;
    case GroupVideo: return 3;
    case GroupDocument: return 4;
    case GroupArchive: return 5;
    case GroupApplication: return 6;
    case GroupText: return 7;
    case GroupMiscellaneous: return 8;
    default: return 1;
    }
}

namespace {

// Types of the Application Files group that are mail (message stores,
// mailbox files, mail scripts).
bool IsEmailType(quint16 id)
{
    return id == 89 || (id >= 130 && id <= 149) || id == 164 || id == 210 || id == 214;
}

// A file without pictures of its own: the whole file as the first one.
void SetPlainSize(FoundEntry *entry, quint64 size)
{
    entry->size = size;
    if (entry->extent) {
        entry->extent->values[0] = 0;
        entry->extent->values[1] = quint32(size);
    }
}

// The QuickTime and MP4 families, whose finders record what they find.
bool IsMovieFinderType(quint16 id)
{
    return id == 33 || (id >= 49 && id <= 60) || id == 126 || id == 268 || id == 269;
}

} // namespace

bool CategoryKeepsType(const std::array<quint8, 8> &flags, quint8 group, quint16 typeId)
{
    const bool documents = flags[ScanDocuments] == 1;
    const bool emails = flags[ScanEmails] == 1;
    const bool photos = flags[ScanPhotos] == 1;
    const bool audio = flags[ScanAudio] == 1;
    const bool videos = flags[ScanVideos] == 1;
    if (flags[ScanAll] != 0 || !(documents || emails || photos || audio || videos))
        return true;
    return (documents && group == GroupDocument) || (photos && group == GroupPhotos)
        || (audio && group == GroupAudio) || (videos && group == GroupVideo)
        || (emails && group == GroupApplication && IsEmailType(typeId));
}

void WriteFoundExtension(const QByteArray &text, const RawFileFlags &f, char16_t *out)
{
    std::memset(out, 0, 4 * sizeof(char16_t));
    auto put = [out](const char *value) {
        int i = 0;
        for (; value[i] != 0 && i < 32; ++i)
            out[i] = char16_t(quint8(value[i]));
        out[i] = 0;
    };

    if (text == "JPEG, JPG")
        return put("JPEG");
    if (text == "MPEG, MPG")
        return put("MPEG");
    if (text == "AIFF, AIF")
        return put("AIFF");
    if (text == "MIDI, MID")
        return put("MIDI");
    if (text == "TIFF, TIF")
        return put("TIFF");
    if (text == "iWork") {
        if (f.RawPagesFlag)
            put("Pages");
        else if (f.RawNumbersFlag)
            put("Numbers");
        else if (f.RawKeyFlag)
            put("Key");
        return;
    }
    if (f.RawOdfFlag
        && (text == "ODT" || text == "ODS" || text == "OTT" || text == "OTS" || text == "ODM"
            || text == "ODB")) {
        const struct { quint8 flag; const char *ext; } kinds[] = {
            {f.RawOdtFlag, "ODT"}, {f.RawOdbFlag, "ODB"}, {f.RawOdmFlag, "ODM"},
            {f.RawOdsFlag, "ODS"}, {f.RawOtsFlag, "OTS"}, {f.RawOttFlag, "OTT"},
            {f.RawOdpFlag, "ODP"}, {f.RawOtpFlag, "OTP"},
        };
        for (const auto &kind : kinds) {
            if (kind.flag) {
                put(kind.ext);
                break;
            }
        }
        return;
    }
    if (text == "Office") {
        // Presentation before workbook before text document.
        const char *doc = nullptr;
        if (f.RawOleOfficeFlag) {
            if (f.RawDocFlag) doc = "DOC";
            if (f.RawXlsFlag) doc = "XLS";
            if (f.RawPptFlag) doc = "PPT";
        } else if (f.RawOoxmlFlag) {
            if (f.RawDocFlag) doc = "DOCX";
            if (f.RawXlsFlag) doc = "XLSX";
            if (f.RawPptFlag) doc = "PPTX";
        }
        if (doc)
            put(doc);
        return;
    }
    // Any other text as it stands (bytes taken as Latin-1).
    int i = 0;
    for (; i < text.size() && text[i] != 0 && i < 32; ++i)
        out[i] = char16_t(quint8(text[i]));
    out[i] = 0;
}

RawTypeDispatch::RawTypeDispatch(const RawDispatchPolicy &policy, RawFileSys &engine,
                                 QMutex &readerMutex, const SizeFinderRegistry &finders)
    : policy_(policy), engine_(engine), mutex_(readerMutex), finders_(finders)
{
}

bool RawTypeDispatch::MatchFileHeader(const quint8 *sector, qsizetype available)
{
    return gApp.MatchSignatureTables(sector, available, candidates_);
}

RawTypeDispatch::SectorWork RawTypeDispatch::WorkFor(const quint8 *sector, qsizetype available) const
{
    if (!sector || available <= 0 || gApp.ActiveHeaderList.empty())
        return SectorWork::None;
    if (SizeByReader && !SizeByReaderAnyThread)
        return SectorWork::InOrder;
    thread_local std::vector<quint16> ids;
    thread_local std::vector<const FileHeaderRecord *> candidates;
    candidates.clear();
    if (policy_.listOrder) {
        // The first bytes the list's signatures have at each of their
        // offsets, made again for another list: a sector none of them lies
        // in needs no walk of the list.
        struct Heads
        {
            const FileHeaderRecord *list = nullptr;
            size_t size = 0;
            std::vector<std::pair<quint64, std::bitset<256>>> atOffset;
        };
        thread_local Heads heads;
        const std::vector<FileHeaderRecord> &list = gApp.ActiveHeaderList;
        if (heads.list != list.data() || heads.size != list.size()) {
            heads.list = list.data();
            heads.size = list.size();
            heads.atOffset.clear();
            for (const FileHeaderRecord &record : list) {
                if (record.signatureLength == 0)
                    continue;
                auto it = std::find_if(heads.atOffset.begin(), heads.atOffset.end(),
                                       [&](const auto &h) { return h.first == record.signatureOffset; });
                if (it == heads.atOffset.end())
                    it = heads.atOffset.insert(heads.atOffset.end(), {quint64(record.signatureOffset), {}});
                it->second.set(record.signature[0]);
            }
        }
        bool maybe = false;
        for (const auto &h : heads.atOffset)
            if (h.first < quint64(available) && h.second.test(sector[h.first])) {
                maybe = true;
                break;
            }
        if (!maybe)
            return SectorWork::None;
        // The records of the active list whose signature lies here, in list
        // order (MatchHeaderList's walk, into a set of this thread's own).
        for (const FileHeaderRecord &record : list) {
            const quint32 length = qMin<quint32>(record.signatureLength, kMaxSignatureLength);
            if (length == 0 || record.signatureOffset > quint64(available)
                || quint64(record.signatureOffset) + length > quint64(available))
                continue;
            // The first byte before the call: most records differ there.
            if (sector[record.signatureOffset] != quint8(record.signature[0])
                || std::memcmp(sector + record.signatureOffset, record.signature.data(), length) != 0)
                continue;
            // The reader's own sizing takes every candidate.
            if (SizeByReader)
                return SectorWork::AnyThread;
            candidates.push_back(&record);
        }
        if (candidates.empty())
            return SectorWork::None;
    } else {
        if (!gApp.MatchSignatureTables(sector, available, ids)) {
            const bool atom = policy_.recordsOrphanAtoms && RemovableMedia && RecordVideoAtom && available >= 512
                              && RawFileSys::MayHoldVideoAtom(sector);
            return atom ? SectorWork::InOrder : SectorWork::None;
        }
        for (quint16 id : ids) {
            const auto it = gApp.HeaderRecordById.constFind(id);
            if (it != gApp.HeaderRecordById.cend())
                candidates.push_back(*it);
        }
    }
    // A type sized up to the next file tries the finders of the headers
    // that follow it.
    auto upToNext = [&](RawFallbackSizing sizing) { return sizing == RawFallbackSizing::UpToNextFile; };
    const bool filtered = !policy_.listOrder || policy_.categoryFilter;
    bool kept = false;
    for (const FileHeaderRecord *record : candidates) {
        const quint16 id = record->typeId;
        if (filtered && !CategoryKeepsType(gApp.ScanCategoryFlags, record->group, id))
            continue;
        kept = true;
        if (IsMovieFinderType(id))
            return SectorWork::InOrder;
        bool forward = false;
        if (id > kLastBuiltInTypeId) {
            forward = upToNext(policy_.userTypes);
        } else {
            const BuiltInSizing sizing = BuiltInSizingOf(id);
            const bool ownFinder = sizing == BuiltInSizing::Finder
                                   || (sizing == BuiltInSizing::EmfFinder && policy_.emfFinder);
            if (ownFinder && finders_.Find(id) && !finders_.AnyThread(id))
                return SectorWork::InOrder;
            forward = (sizing == BuiltInSizing::Maximum || (sizing == BuiltInSizing::EmfFinder && !policy_.emfFinder))
                      && upToNext(policy_.idsWithoutFinder);
        }
        if (forward && !finders_.AllAnyThread())
            return SectorWork::InOrder;
    }
    return kept ? SectorWork::AnyThread : SectorWork::None;
}

bool RawTypeDispatch::MatchHeaderList(const quint8 *sector, qsizetype available)
{
    listCandidates_.clear();
    if (!sector || available <= 0)
        return false;
    for (const FileHeaderRecord &record : gApp.ActiveHeaderList) {
        const quint32 length = qMin<quint32>(record.signatureLength, kMaxSignatureLength);
        if (length == 0 || record.signatureOffset > quint64(available)
            || quint64(record.signatureOffset) + length > quint64(available))
            continue;
        if (std::memcmp(sector + record.signatureOffset, record.signature.data(), length) == 0)
            listCandidates_.push_back(&record);
    }
    return !listCandidates_.empty();
}

// The list form: the first candidate in list order that is sized.
const FileHeaderRecord *RawTypeDispatch::SizeListCandidates(FoundEntry *entry, qint64 startSector, quint8 *skipFlag)
{
    for (const FileHeaderRecord *record : listCandidates_) {
        if (policy_.categoryFilter && !CategoryKeepsType(gApp.ScanCategoryFlags, record->group, record->typeId))
            continue;
        if (SizeByReader) {
            entry->size = 0;
            if (entry->extent)
                std::memset(entry->extent, 0, sizeof *entry->extent);
            SizeByReader(*record, entry, startSector, skipFlag);
            if (qint64(entry->size) >= 1)
                return record;
        } else if (SizeCandidate(*record, entry, startSector, skipFlag) == Outcome::Accepted
                   && qint64(entry->size) >= 1) {
            return record;
        }
    }
    return nullptr;
}

bool RawTypeDispatch::ReadSector(qint64 sector, quint8 *buffer)
{
    const quint32 bytes = engine_.SectorBytes();
    std::memset(buffer, 0, bytes);
    bool ok;
    if (AlternateRead)
        ok = AlternateRead(sector, buffer, bytes);
    else
        ok = engine_.ReadSectors(Drive, sector, buffer, 1);
    if (!ok)
        std::memset(buffer, 0, bytes);
    return ok;
}

// A type without a finder of its own: its file is taken to run up to the next
// sector where a known header starts, or to its maximum size.
bool RawTypeDispatch::SizeForward(const FileHeaderRecord &record, FoundEntry *entry,
                                  qint64 startSector, quint8 *skipFlag)
{
    if (skipFlag)
        *skipFlag = 1;
    const quint64 sectorBytes = engine_.SectorBytes();
    const quint64 maximum = quint64(record.maxSizeKiB) * 1024;
    probeSector_.resize(int(sectorBytes));
    auto *buffer = reinterpret_cast<quint8 *>(probeSector_.data());

    quint64 size = sectorBytes;
    while (size < maximum && gApp.ScanStopRequested == 0) {
        const qint64 next = startSector + qint64(size / sectorBytes);
        // Past the source's end there is nothing to read; counting those
        // reads as bad sectors would raise the bad-sector question for
        // sectors that do not exist (and a source of unknown size would be
        // read up to a maximum of gigabytes).
        if (next >= SourceSectorCount)
            break;
        if (!ReadSector(next, buffer))
            ++gApp.ReadErrorCount;
        // Probe under the lock this dispatch already holds, into a set of
        // its own (the walk over the candidates is still in progress).
        if (gApp.MatchSignatureTables(buffer, qsizetype(sectorBytes), probeCandidates_)) {
            bool known = false;
            for (quint16 id : probeCandidates_)
                known = known || gApp.HeaderRecordById.contains(id);
            if (known)
                break;
        }
        size += sectorBytes;
    }
    SetPlainSize(entry, size);
    return true;
}

// Every byte of the run is written: what is read, or zeros where a sector
// fails, whatever the buffer held before.
bool RawTypeDispatch::ReadRun(qint64 sector, quint8 *buffer, quint32 count)
{
    const quint32 bytes = engine_.SectorBytes() * count;
    if (AlternateRead ? AlternateRead(sector, buffer, bytes) : engine_.ReadSectors(Drive, sector, buffer, count))
        return true;
    // Sector by sector, so that one bad sector spoils only itself.
    bool ok = true;
    for (quint32 i = 0; i < count; ++i) {
        if (!ReadSector(sector + i, buffer + size_t(i) * engine_.SectorBytes())) {
            ++gApp.ReadErrorCount;
            ok = false;
        }
    }
    return ok;
}

// Whether a file that the dispatch would list begins in `sector` (at `at`):
// a header that only looks like one inside a file's data does not cut it.
// Types without a finder and the user's types are taken by their header;
// movie headers too, whose finders note what they find for the joining of
// split movies and so cannot be tried on the side.
bool RawTypeDispatch::StartsFile(const quint8 *sector, qint64 at)
{
    if (!gApp.MatchSignatureTables(sector, qsizetype(engine_.SectorBytes()), probeCandidates_))
        return false;
    const std::vector<quint16> ids = probeCandidates_;
    // The finders below leave their verdicts and description in the engine;
    // they belong to the file being sized.
    const RawFileFlags flags = engine_.Flags;
    const QString detail = engine_.RawFileDetailText;
    FoundEntry scratch{};
    FoundEntryExtent pictures{};
    bool starts = false;
    for (quint16 id : ids) {
        const auto it = gApp.HeaderRecordById.constFind(id);
        if (it == gApp.HeaderRecordById.cend())
            continue;
        const FileHeaderRecord &record = **it;
        if (id > kLastBuiltInTypeId || IsMovieFinderType(id)) {
            starts = true;
            break;
        }
        const BuiltInSizing sizing = BuiltInSizingOf(id);
        if (sizing == BuiltInSizing::MaximumNotAccepted)
            continue;
        if (sizing == BuiltInSizing::Maximum || (sizing == BuiltInSizing::EmfFinder && !policy_.emfFinder)) {
            starts = true;
            break;
        }
        const SizeFinder *finder = finders_.Find(id);
        if (!finder)
            continue;
        scratch = FoundEntry{};
        pictures = FoundEntryExtent{};
        scratch.extent = &pictures;
        quint8 skip = 0;
        const SizeFinderCall call{engine_, &scratch, Drive, at, record.maxSizeKiB, &skip, RemovableMedia};
        if ((*finder)(call) && qint64(scratch.size) >= 1) {
            starts = true;
            break;
        }
    }
    engine_.Flags = flags;
    engine_.RawFileDetailText = detail;
    return starts;
}

// A type without a finder on a reader that knows its source's end: the file
// runs up to the sector where the next file begins, to the source's end, or
// to its maximum size (rounded up to whole sectors), whichever comes first.
bool RawTypeDispatch::SizeUpToNextFile(const FileHeaderRecord &record, FoundEntry *entry, qint64 startSector,
                                       quint8 *skipFlag)
{
    constexpr quint32 kRunBytes = 256 * 1024;
    if (skipFlag)
        *skipFlag = 1;
    const quint32 sectorBytes = engine_.SectorBytes();
    const quint64 maximum = quint64(record.maxSizeKiB) * 1024;
    const quint32 runSectors = qMax<quint32>(1, kRunBytes / sectorBytes);
    forwardRun_.resize(size_t(runSectors) * sectorBytes);

    quint64 size = sectorBytes;
    bool ended = false;
    while (!ended && size < maximum && gApp.ScanStopRequested == 0) {
        const qint64 next = startSector + qint64(size / sectorBytes);
        if (next >= SourceSectorCount)
            break;
        const quint64 left = (maximum - size + sectorBytes - 1) / sectorBytes;
        const quint32 count = quint32(std::min<quint64>({runSectors, quint64(SourceSectorCount - next), left}));
        ReadRun(next, forwardRun_.data(), count);
        for (quint32 i = 0; i < count; ++i) {
            if (StartsFile(forwardRun_.data() + size_t(i) * sectorBytes, next + i)) {
                ended = true;
                break;
            }
            size += sectorBytes;
        }
    }
    SetPlainSize(entry, size);
    return true;
}

RawTypeDispatch::Outcome RawTypeDispatch::SizeCandidate(const FileHeaderRecord &record,
                                                       FoundEntry *entry, qint64 startSector,
                                                       quint8 *skipFlag)
{
    // Each finder starts from an empty size: finders that accept without
    // storing one must not be judged on what an earlier candidate left.
    entry->size = 0;
    if (entry->extent)
        std::memset(entry->extent, 0, sizeof *entry->extent);

    const quint16 id = record.typeId;
    auto fallback = [&](RawFallbackSizing sizing) {
        if (sizing == RawFallbackSizing::ScannedForward)
            return SizeForward(record, entry, startSector, skipFlag);
        if (sizing == RawFallbackSizing::UpToNextFile)
            return SizeUpToNextFile(record, entry, startSector, skipFlag);
        return RawFileSys::SetSizeFromMaximum(entry, record.maxSizeKiB);
    };
    if (id > kLastBuiltInTypeId)
        return fallback(policy_.userTypes) ? Outcome::Accepted : Outcome::Rejected;

    switch (BuiltInSizingOf(id)) {
    case BuiltInSizing::MaximumNotAccepted:
        RawFileSys::SetSizeFromMaximum(entry, record.maxSizeKiB);
        return Outcome::NotAccepted;
    case BuiltInSizing::Maximum:
        return fallback(policy_.idsWithoutFinder) ? Outcome::Accepted : Outcome::Rejected;
    case BuiltInSizing::EmfFinder:
        if (!policy_.emfFinder)
            return fallback(policy_.idsWithoutFinder) ? Outcome::Accepted : Outcome::Rejected;
        break;
    case BuiltInSizing::Finder:
        break;
    }
    const SizeFinder *finder = finders_.Find(id);
    if (!finder)
        return Outcome::NotAccepted; // no finder built for this format yet
    const SizeFinderCall call{engine_, entry, Drive, startSector, record.maxSizeKiB, skipFlag,
                              RemovableMedia};
    return (*finder)(call) ? Outcome::Accepted : Outcome::Rejected;
}

void RawTypeDispatch::NoteOrphanAtom(const quint8 *sector, qint64 startSector, quint8 recordAtoms)
{
    if (policy_.recordsOrphanAtoms && recordAtoms == 1 && RemovableMedia && RecordVideoAtom)
        RecordVideoAtom(sector, Drive, startSector);
}

bool RawTypeDispatch::IdentifyRawFile(const quint8 *sector, qsizetype available,
                                      char16_t *extension, quint32 *passOn, const void *mode,
                                      FoundEntry *entry, qint64 startSector, quint32 unused,
                                      quint8 recordAtoms, quint8 *skipFlag)
{
    Q_UNUSED(passOn);
    Q_UNUSED(unused);
    QMutexLocker locker(&mutex_);

    if (gApp.ActiveHeaderList.empty() || !sector)
        return false;
    const bool probe = mode == nullptr;
    // A full dispatch sizes into the caller's entry; without one there is
    // nothing to size.
    if (!probe && !entry)
        return false;

    if (entry) {
        SetContentTime(*entry, 0);
        ClearCameraModel(*entry);
    }
    // Every verdict flag starts clear: a flag left by an earlier file would
    // otherwise name this one.
    engine_.RawFileDetailText.clear();
    engine_.Flags = RawFileFlags();

    if (policy_.listOrder) {
        if (!MatchHeaderList(sector, available))
            return false;
        if (probe)
            return true;
        const FileHeaderRecord *accepted = SizeListCandidates(entry, startSector, skipFlag);
        return accepted && AcceptSize(*accepted, entry, extension);
    }

    if (!MatchFileHeader(sector, available)) {
        NoteOrphanAtom(sector, startSector, recordAtoms);
        return false;
    }

    const FileHeaderRecord *accepted = nullptr;
    // Sizing a user type probes other sectors into a set of its own, so the
    // candidate set stays as matched during the walk.
    for (quint16 id : candidates_) {
        const auto it = gApp.HeaderRecordById.constFind(id);
        if (it == gApp.HeaderRecordById.cend())
            continue;
        const FileHeaderRecord &record = **it;
        const bool keep = CategoryKeepsType(gApp.ScanCategoryFlags, record.group, id);
        if (probe)
            return true;
        if (!keep)
            continue;
        const Outcome outcome = SizeCandidate(record, entry, startSector, skipFlag);
        if (outcome == Outcome::Accepted) {
            accepted = &record;
            break;
        }
        if (outcome == Outcome::Rejected && (id == 50 || id == 126))
            NoteOrphanAtom(sector, startSector, recordAtoms);
    }
    if (!accepted)
        return false;

    if (policy_.setsLastRawCategory)
        LastRawCategory = RawCategoryCodeOf(accepted->group);
    return AcceptSize(*accepted, entry, extension);
}

// The size checks of an accepted candidate, then its extension.
bool RawTypeDispatch::AcceptSize(const FileHeaderRecord &accepted, FoundEntry *entry, char16_t *extension)
{
    const qint64 size = qint64(entry->size);
    if (size < 1)
        return false;
    if (policy_.upperSizeBound) {
        // Sector size x sector count, saturated instead of overflowing.
        const qint64 sectorBytes = engine_.SectorBytes();
        const qint64 count = qMax<qint64>(SourceSectorCount, 0);
        const qint64 sourceBytes = count > std::numeric_limits<qint64>::max() / sectorBytes
            ? std::numeric_limits<qint64>::max()
            : count * sectorBytes;
        if (size > sourceBytes)
            return false;
    }
    if (extension)
        WriteFoundExtension(accepted.extension, engine_.Flags, extension);
    return true;
}
