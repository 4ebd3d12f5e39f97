// What a former NTFS or FAT file system left in the free blocks of an HFS+
// volume. The free-block search hands this part every sector that begins
// an MFT record and notes every FAT folder cluster; the records are decoded
// by the NTFS reader's record routines (the shared remnant reads) and the
// folder clusters walked by the shared FAT-remnant walk. Their folders
// become folder records of origin 2 (NTFS, under "NTFS Folders") and 1
// (FAT, under "FAT Folders"), their files found entries of kind 2 and 1.
#include "fs/hfs_apfs/MacFileSys.h"

#include "core/GlobalApp.h"
#include "fs/common/CameraPhotoKinds.h"
#include "fs/common/FatRemnantWalk.h"
#include "fs/common/FixedFolderIds.h"
#include "fs/common/NodeChain.h"
#include "fs/common/ReaderSource.h"
#include "fs/common/SectorTests.h"
#include "fs/hfs_apfs/MacScanTables.h"
#include "fs/ntfs/NTFileSys.h"
#include "fs/ntfs/NtfsRemnants.h"
#include "model/FoundModel.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace {

constexpr quint32 kMftRootRecord = 5;
constexpr quint32 kRootFolderId = 2;
const int kFullIdentification = 1;

bool LimitedScan()
{
    return CategoryFilterActive(gApp.ScanCategoryFlags);
}

} // namespace

// --- Folder records of the remnants --------------------------------------------------------------------

quint32 MacFileSys::FindForeignFolder(quint32 key, quint8 origin) const
{
    for (auto it = ForeignFolders.constFind(key); it != ForeignFolders.cend() && it.key() == key; ++it)
        if (it.value()->origin == origin)
            return it.value()->id;
    return 0;
}

void MacFileSys::UpdateForeignFolder(quint32 firstCluster, const QString &name, const quint32 times[4])
{
    for (auto it = ForeignFolders.find(firstCluster); it != ForeignFolders.end() && it.key() == firstCluster; ++it) {
        HfsFolderRecord *r = it.value();
        if (r->origin != HfsFolderFatRemnant)
            continue;
        r->createTime = times[0];
        r->accessTime = times[1];
        r->modifyTime = times[2];
        r->changeTime = times[3];
        if (!name.isEmpty()) {
            delete[] r->name;
            MacFileSys::SetRecordName(r, name);
        }
        return;
    }
}

// --- NTFS records ----------------------------------------------------------------------------------------

void MacFileSys::DecideNtfsClusterSize()
{
    NtfsClusterSectors = ElectNtfsRemnantCluster(NtfsClusterVotes);
    NtfsClusterDecided = true;
}

void MacFileSys::HandleNtfsRecords(qint64 sector, const quint8 *bytes, quint64 bytesLeft)
{
    NTFileSys *ntfs = EnsureNtfsReader();
    if (!ntfs || sector < 0)
        return;
    const quint32 units = qMax<quint32>(SectorUnits, 1);
    if (!m_ntfsGeometryGiven) {
        // The record operations apply to this volume.
        ntfs->SectorUnits = units;
        ntfs->VolumeSectors = qMax<qint64>(VolumeSectors, 0);
        m_ntfsGeometryGiven = true;
    }
    const quint64 volumeBytes = quint64(units) * 512 * quint64(qMax<qint64>(VolumeSectors, 0));
    const bool limited = LimitedScan();
    ForEachRemnantRecord(bytes, bytesLeft, units, ntfs->RecordBound(), [&](quint32 r, quint8 *rec) {
        const NtfsRecordLocation loc = NtfsRemnantLocation(*ntfs, rec, quint64(sector), r, NextRemnantId++);

        if (loc.parentRecord != 0 && !loc.isFile && loc.recordNumber != kMftRootRecord) {
            // A folder: one record per MFT record number.
            if (FindForeignFolder(loc.recordNumber, HfsFolderNtfsRemnant))
                return;
            NtfsRemnantFolder facts;
            if (!ReadNtfsRemnantFolder(*ntfs, rec, loc.id, facts))
                return;
            HfsFolderRecord *f = NewFolderRecord(loc.id, loc.parentRecord == kMftRootRecord ? kNtfsFoldersId
                                                                                           : loc.parentRecord);
            f->origin = HfsFolderNtfsRemnant;
            f->key = loc.recordNumber;
            f->createTime = facts.createdLow;
            f->accessTime = facts.createdHigh;
            f->modifyTime = facts.modifiedLow;
            f->changeTime = facts.modifiedHigh;
            f->flags = facts.flags;
            f->ntfsSystem = facts.system;
            MacFileSys::SetRecordName(f, facts.name);
            ForeignFolders.insert(f->key, f);
            // Keys by value: the packed location's members may lie misaligned.
            ntfs->RemnantRecords.insert(quint32(loc.id), loc);
            bool place = f->parentId == kNtfsFoldersId;
            if (!place) {
                if (const quint32 parent = FindForeignFolder(loc.parentRecord, HfsFolderNtfsRemnant)) {
                    f->parentId = parent;
                    place = true;
                }
            }
            // The others wait for their parent's record (PlaceForeignFolders).
            if (place) {
                PlaceFolderRecord(f);
                if (!limited) {
                    if (AddFolderFromRecord(f))
                        f->added = 1;
                } else {
                    HfsTables().PendingFolders.insert(f->id, f);
                }
            }
            return;
        }

        FoundEntry t{};
        QString name;
        FileRecordInfo info{};
        const NtfsRemnantRead read = ReadNtfsRemnantEntry(*ntfs, rec, loc, r, volumeBytes, t, name, info);
        if (read == NtfsRemnantRead::Taken) {
            // The former cluster size: 25 votes, then the next file decides.
            if (NtfsVoteCount < kNtfsRemnantVoteFiles) {
                quint16 latest = 0;
                if (VoteNtfsRemnantCluster(*ntfs, rec, info, units * 512, NtfsClusterVotes, &latest)) {
                    ++NtfsVoteCount;
                    NtfsClusterSectors = latest;
                }
            } else if (!NtfsClusterDecided) {
                DecideNtfsClusterSize();
            }
            // A file of the former root lies directly in "NTFS Folders"; one
            // whose folder is known goes under it; the rest wait for theirs.
            if (t.parentId == kMftRootRecord) {
                EnsureNtfsFoldersEntry();
                t.parentId = kNtfsFoldersId;
                t.parentAttached = 1;
            } else if (const quint32 parent = FindForeignFolder(t.parentId, HfsFolderNtfsRemnant)) {
                t.parentId = parent;
                t.parentAttached = 1;
            }
            AddForeignFileEntry(&t, name);
        }
        if (read != NtfsRemnantRead::Dropped && loc.isFile && loc.recordNumber != kMftRootRecord)
            ntfs->RemnantRecords.insert(quint32(loc.id), loc);
    });
}

// --- Remnant files -------------------------------------------------------------------------------------------

bool MacFileSys::LocateRemnantPictures(const FoundEntry &t, const QString &name, FoundEntryExtent &out)
{
    if (!IsCameraPhotoExtension(name) || t.fsKind != FsFat)
        return false;
    // A FAT remnant's first sector: its cluster past the data area's start.
    const quint64 spc = qMax<quint8>(t.sectorsPerCluster, 1);
    const quint64 limit = quint64(std::numeric_limits<qint64>::max()) / 4;
    if (t.location > limit / spc || t.dataStart > limit)
        return false;
    const quint64 relative = t.location * spc + t.dataStart;
    if (relative >= quint64(qMax<qint64>(VolumeSectors, 0)))
        return false;
    std::vector<quint8> sector(SectorBytes(), 0);
    const qint64 first = qMax<qint64>(VolumeStartSector, 0) + qint64(relative);
    if (!ReadSourceSectors(first, sector.data(), 1))
        return false;
    FoundEntry scratch{};
    FoundEntryExtent found{};
    scratch.extent = &found;
    scratch.extentKind = kExtentKindBlock;
    char16_t extension[260] = {};
    // Only the extents are taken: the detail text of the last find stays.
    const QString detail = gApp.RawFileExt;
    IdentifyRawFile(sector.data(), extension, &kFullIdentification, &scratch, quint64(first), nullptr);
    gApp.RawFileExt = detail;
    out = found;
    return found.values[0] || found.values[1] || found.values[2] || found.values[3];
}

void MacFileSys::AddForeignFileEntry(FoundEntry *entry, const QString &name)
{
    if (!entry)
        return;
    FoundEntry &t = *entry;
    QString shown = name.left(kMaxEntryNameUnits);
    if (shown.isEmpty())
        shown = QString::number(t.id);
    const bool limited = LimitedScan();
    if (limited && !IsExtensionSelected(shown))
        return;
    EnsureScanRoot();
    if (t.parentId == 0 || t.parentId == 1 || t.parentId == kMftRootRecord)
        t.parentId = kRootFolderId;
    if (t.size / SectorBytes() >= quint64(qMax<qint64>(VolumeSectors, 0)))
        t.size = 0;
    t.treeMark = kMarkUnchecked;
    // FAT remnants are always placed; an NTFS one when its folder is known.
    const bool attach = t.fsKind != FsNtfs || t.parentAttached;
    FoundEntryExtent pictures{};
    const bool located = !t.extent && LocateRemnantPictures(t, shown, pictures);
    FoundFileDraft draft(t);
    if (t.extent || located) {
        draft.record.extent = new FoundEntryExtent(t.extent ? *t.extent : pictures);
        draft.record.extentKind = kExtentKindBlock;
    }
    FoundEntry *e = FileFoundRecord(draft, NameView(shown),
                                    [attach](FoundEntry &f) { f.parentAttached = attach ? 1 : 0; });
    if (!e)
        return;
    if (attach)
        RecordParentRef(e->parentId, e->fsKind);
    if (limited)
        AddSelectedAncestors(e);
    m_roles.GroupNoExtensionFiles(e);
}

// --- FAT folders ------------------------------------------------------------------------------------------------

class HfsFatRemnantHost final : public FatRemnantHost
{
public:
    explicit HfsFatRemnantHost(MacFileSys &reader) : m_r(reader) {}

    bool ReadSectors(quint64 sector, quint8 *buffer, quint32 bytes) override
    {
        const quint32 count = bytes / m_r.SectorBytes();
        if (count == 0 || sector > quint64(std::numeric_limits<qint64>::max()))
            return false;
        return m_r.ReadVolumeSectors(qint64(sector), count, buffer);
    }
    bool Stopped() override { return m_r.WaitWhilePausedOrStopped(); }
    void Progress(quint32 walked) override { emit m_r.SetProgressValue(static_cast<unsigned long>(walked)); }
    bool FindFolder(quint32 firstCluster, quint32 *id) override
    {
        const quint32 found = m_r.FindForeignFolder(firstCluster, HfsFolderFatRemnant);
        if (found)
            *id = found;
        return found != 0;
    }
    bool AddFolder(quint32 id, quint32 parentId, quint32 firstCluster, std::u16string_view name, quint8 flags,
                   const FatRemnantTimes &times) override
    {
        HfsFolderRecord *f = m_r.NewFolderRecord(id, parentId);
        f->origin = HfsFolderFatRemnant;
        f->key = firstCluster;
        f->flags = flags;
        f->createTime = times.createdTime;
        f->accessTime = times.createdDate;
        f->modifyTime = times.modifiedTime;
        f->changeTime = times.modifiedDate;
        MacFileSys::SetRecordName(f, QString::fromUtf16(name.data(), int(name.size())));
        m_r.ForeignFolders.insert(firstCluster, f);
        // Placed at once under a parent the tree holds; the rest wait for
        // the lost-folder passes.
        const HfsFolderRecord *parent = parentId == kRootFolderId ? nullptr : m_r.FoldersById.value(parentId, nullptr);
        if (parentId == kRootFolderId || (parent && parent->added)) {
            m_r.PlaceFolderRecord(f);
            if (!LimitedScan()) {
                if (m_r.AddFolderFromRecord(f))
                    f->added = 1;
            } else {
                HfsTables().PendingFolders.insert(f->id, f);
            }
        }
        return true;
    }
    void UpdateFolder(quint32 firstCluster, std::u16string_view name, const FatRemnantTimes &times) override
    {
        const quint32 words[4] = {times.createdTime, times.createdDate, times.modifiedTime, times.modifiedDate};
        m_r.UpdateForeignFolder(firstCluster, QString::fromUtf16(name.data(), int(name.size())), words);
    }
    void AddFile(FoundEntry &entry, const char16_t *name) override
    {
        entry.fsKind = FsFat;
        m_r.AddForeignFileEntry(&entry, QString::fromUtf16(name));
    }

private:
    MacFileSys &m_r;
};

void MacFileSys::EstimateFatClusterSize()
{
    const quint64 volumeBytes = quint64(SectorBytes()) * quint64(qMax<qint64>(VolumeSectors, 0));
    FatClusterSectors = EstimateFatClusterSectors(FatDirNodes, volumeBytes, &FatDirCount);
}

void MacFileSys::RecoverFatFolders()
{
    if (!FatDirNodes)
        return;
    quint32 nodes = 0;
    for (const HfsFatDirNode *n = FatDirNodes; n; n = n->next)
        ++nodes;
    emit SetMaxProgressValue(static_cast<unsigned long>(nodes));
    FatRemnantValues v = FatRemnantVolumeValues(FatDirNodes, FatClusterSectors, SectorBytes(), VolumeSectors,
                                                kFatRemnantFoldersId, kRootFolderId, &NextRemnantId,
                                                &m_fatFoldersMade);
    // A live scan shows a FAT remnant's write time as its creation time too;
    // a restored scan keeps the creation time.
    v.writeTimeAsCreated = FatTimeChoice != 2;
    HfsFatRemnantHost host(*this);
    FatRemnantWalk(host, v).Run();
}
