// MFT records a former NTFS file system left in the unused blocks of an
// ext volume. The records are decoded by the NTFS reader's shared remnant
// reads; folders become folder records of kind FsNtfs (record 5, the
// former root, is "NTFS Folders"), files deleted-or-not NTFS entries whose
// data the NTFS reader reads from their record (FeedExtFileContent).
#include "fs/ext_btrfs/LinuxFileSys.h"

#include "core/GlobalApp.h"
#include "fs/common/FixedFolderIds.h"
#include "fs/common/ReaderSource.h"
#include "fs/common/SectorTests.h"
#include "fs/ntfs/NTFileSys.h"
#include "fs/ntfs/NtfsRemnants.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr quint32 kMftRootRecord = 5;

} // namespace

bool LinuxFileSys::NoteNtfsRecords(quint64 block, const quint8 *data, quint64 available)
{
    const quint32 sectorBytes = SectorBytes();
    bool found = false;
    for (quint32 s = 0; s < SectorsPerBlock && quint64(s + 1) * sectorBytes <= available;) {
        const quint8 *sector = data + quint64(s) * sectorBytes;
        if (!IsFileRecordStart(sector)) {
            ++s;
            continue;
        }
        found = true;
        HandleNtfsRecords(block * SectorsPerBlock + s, sector, available - quint64(s) * sectorBytes);
        // A record of 1,024 bytes spans two 512-byte sectors.
        s += sectorBytes == 512 ? 2 : 1;
    }
    return found;
}

void LinuxFileSys::HandleNtfsRecords(quint64 sector, const quint8 *bytes, quint64 bytesLeft)
{
    NTFileSys *ntfs = EnsureNtfsReader();
    if (!ntfs)
        return;
    const quint32 units = qMax<quint32>(SectorUnits, 1);
    if (!m_ntfsGeometryGiven) {
        // The records' data is located with this volume's sectors.
        ntfs->SectorUnits = units;
        ntfs->VolumeSectors = quint64(qMax<qint64>(VolumeSectorCount, 0));
        m_ntfsGeometryGiven = true;
    }
    const quint64 volumeBytes = quint64(qMax<qint64>(VolumeSectorCount, 0)) * SectorBytes();
    ForEachRemnantRecord(bytes, bytesLeft, units, ntfs->RecordBound(), [&](quint32 r, quint8 *rec) {
        const NtfsRecordLocation loc = NtfsRemnantLocation(*ntfs, rec, sector, r, m_nextId++);
        // A record without a parent is only marked.
        if (loc.parentRecord == 0 || loc.recordNumber == kMftRootRecord)
            return;
        if (!loc.isFile) {
            // One folder record per MFT record number.
            if (m_ntfsFolderByRecord.contains(quint32(loc.recordNumber)))
                return;
            NtfsRemnantFolder facts;
            if (!ReadNtfsRemnantFolder(*ntfs, rec, loc.id, facts))
                return;
            ExtFolderRecord *f = NewFolder(loc.id, kNtfsFoldersId, facts.name.left(kMaxEntryNameUnits), FsNtfs);
            f->flags = facts.flags;
            f->changeTime = facts.createdLow;
            f->createdHigh = facts.createdHigh;
            f->modificationTime = facts.modifiedLow;
            f->modifiedHigh = facts.modifiedHigh;
            m_ntfsFolderByRecord.insert(quint32(loc.recordNumber), f);
            // Keys by value: the packed location's members may lie misaligned.
            m_ntfsParentRecord.insert(quint32(loc.id), quint32(loc.parentRecord));
            ntfs->RemnantRecords.insert(quint32(loc.id), loc);
            return;
        }
        FoundEntry t{};
        QString name;
        FileRecordInfo info{};
        const NtfsRemnantRead read = ReadNtfsRemnantEntry(*ntfs, rec, loc, r, volumeBytes, t, name, info);
        if (read == NtfsRemnantRead::Dropped)
            return;
        ntfs->RemnantRecords.insert(quint32(loc.id), loc);
        if (read != NtfsRemnantRead::Taken)
            return;
        // The former cluster size: the votes of the first 25 files.
        if (m_ntfsVoteCount < kNtfsRemnantVoteFiles) {
            quint16 latest = 0;
            if (VoteNtfsRemnantCluster(*ntfs, rec, info, units * 512, m_ntfsVotes, &latest))
                ++m_ntfsVoteCount;
        }
        auto *kept = new (std::nothrow) FoundEntry(t);
        if (kept)
            m_ntfsFiles.push_back({kept, name});
    });
}

void LinuxFileSys::PlaceNtfsRemnants()
{
    if (m_ntfsVoteCount)
        NtfsSectorsPerCluster = ElectNtfsRemnantCluster(m_ntfsVotes);
    // Folders under their parents now that every record was met; record 5
    // and parents never met keep "NTFS Folders" and the lost-folder passes.
    const auto parentOf = [this](quint32 record) -> quint32 {
        if (record == kMftRootRecord)
            return kNtfsFoldersId;
        const ExtFolderRecord *p = m_ntfsFolderByRecord.value(record, nullptr);
        return p ? p->id : kNtfsFoldersId;
    };
    for (auto it = m_ntfsParentRecord.cbegin(); it != m_ntfsParentRecord.cend(); ++it) {
        ExtFolderRecord *f = m_ntfsFolderById.value(it.key(), nullptr);
        const quint32 parent = parentOf(it.value());
        if (!f || parent == f->parent || parent == f->id)
            continue;
        m_folderChildren.remove(f->parent, f);
        f->parent = parent;
        m_folderChildren.insert(parent, f);
    }
    const bool limited = CategoryFilterActive(gApp.ScanCategoryFlags);
    for (NtfsPendingFile &p : m_ntfsFiles) {
        FoundEntry &t = *p.entry;
        const QString shown = p.name.left(kMaxEntryNameUnits);
        t.parentId = parentOf(t.parentId);
        ExtFolderRecord *folder = m_ntfsFolderById.value(t.parentId, nullptr);
        if (limited) {
            if (!IsExtensionSelected(shown))
                continue;
            if (folder)
                CreateAncestorFolders(folder);
        }
        Roles.EnsureRoot();
        t.treeMark = kMarkUnchecked;
        FoundFileDraft draft(t);
        FoundEntry *made = FileFoundRecord(draft, NameView(shown), [](FoundEntry &f) { f.parentAttached = 1; });
        if (!made)
            continue;
        m_parentRefs.push_back({t.parentId, FsNtfs});
        GroupNoExtensionFiles(made);
    }
    FreeNtfsRemnants();
}

void LinuxFileSys::FreeNtfsRemnants()
{
    for (NtfsPendingFile &p : m_ntfsFiles)
        delete p.entry;
    m_ntfsFiles.clear();
    m_ntfsFolderByRecord.clear();
    m_ntfsParentRecord.clear();
    std::fill(std::begin(m_ntfsVotes), std::end(m_ntfsVotes), 0u);
    m_ntfsVoteCount = 0;
    m_ntfsGeometryGiven = false;
}
