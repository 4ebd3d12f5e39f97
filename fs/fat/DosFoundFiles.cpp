// Filing of the files the FAT reader finds: the found list and its indexes,
// the "Raw Data" folders of files found by signature, the File Type view and
// the folders on a file's path in scans limited to some file categories.
#include "fs/fat/DosPartition.h"
#include "fs/fat/FatFamilyHashing.h"

#include "core/GlobalApp.h"
#include "fs/common/CameraPhotoKinds.h"
#include "fs/common/FoundFileHashing.h"
#include "fs/common/NodeChain.h"
#include "fs/fat/QFileSysThread.h"
#include "fs/ntfs/NTFileSys.h"
#include "fs/ntfs/NtfsRecords.h"
#include "model/FileTypeView.h"
#include "model/FoundModel.h"

#include <QMutexLocker>
#include <QSet>

#include <cstring>
#include <new>
#include <string_view>
#include <vector>

namespace {

constexpr quint32 kFatRootId = 1;
constexpr quint32 kNtfsRootRecord = 5;
constexpr quint8 kFolderRawData = 0x04;
// Longest folder chain followed; a longer one is taken as a cycle.
constexpr int kMaxChainDepth = 4096;

// Looks at no more than kMaxEntryNameUnits units, so a name that fills its whole buffer without a
// terminator is still a valid argument. Null counts as an empty name.
int CountUnits(const char16_t *name)
{
    if (!name)
        return 0;
    int n = 0;
    while (n < kMaxEntryNameUnits && name[n])
        ++n;
    return n;
}

// Reads the flags afresh at each call. AddFoundFile therefore takes the answer once and uses that
// one value for the refusal, the selection view and the folder chain.
bool CategoryRestricted()
{
    return CategoryFilterActive(gApp.ScanCategoryFlags);
}


} // namespace

// ResetScanData calls this after the folder records are freed. The raw type maps and the deferred
// chain hold folder ids, not pointers, so there is nothing to delete here; an id left behind would
// name a folder that is gone.
void CDosPartition::ClearFilingState()
{
    RawDataFolderCreated = 0;
    RawDataFolderId = 0;
    RawTypeFolderByName.clear();
    RawTypeFolderCount.clear();
    TypeGroupList.Clear();
    DeferredChainList.clear();
    ChainReachesRoot = 0;
    FolderNameById.clear();
}

// --- One found file ------------------------------------------------------------------------

FoundPlace CDosPartition::PlaceOf(const FoundEntry &e) const
{
    // NTFS records found inside the volume keep their record's sector.
    if (e.fsKind != FsFat || e.dataStart == kDataStartFileTime)
        return {};
    // The flag decides what location counts: without it a cluster number, with it a sector. The
    // result's type carries that difference, so callers must ask which kind they got before they
    // use the number.
    if (!(e.entryFlags & kEntryRemnantOrSignature))
        return ClusterNumber(e.location);
    // A folder with this flag gets the empty place, which callers treat as data that cannot be
    // located.
    if (IsFolderEntry(e))
        return {};
    // The signature scan of a whole disk counts the source's sectors, the
    // cluster search of a volume the volume's.
    if (IsRawScanSource(gApp.SelectedDrive))
        return SourceSector(e.location);
    return VolumeSector(e.location);
}

// Gives the largest size in bytes that the volume can back for this entry; AddFoundFile cuts the
// recorded size to it. The answer is a bound only and says nothing of whether the clusters still
// hold the file's data.
quint64 CDosPartition::DataBehind(const FoundEntry &t) const
{
    const quint64 volumeBytes = quint64(SectorUnits) * 512 * quint64(qMax<qint64>(VolumeSectorCount, 0));
    const quint64 clusterBytes = quint64(SectorsPerCluster) * SectorBytes();
    // Records of other file systems found inside the volume, and files
    // found by their content, reach at most to the volume's end.
    const FoundPlace place = PlaceOf(t);
    const ClusterNumber *firstCluster = std::get_if<ClusterNumber>(&place);
    // The test for clusterBytes also protects the divisions by SectorsPerCluster further down.
    // With SectorUnits at zero the sector size is unknown, so the entry's own size comes back and
    // nothing is cut.
    if (!firstCluster || clusterBytes == 0 || firstCluster->Value() < 2 || t.size == 0)
        return SectorUnits >= 1 ? volumeBytes : t.size;
    const quint64 first = firstCluster->Value();
    // One past the last cluster number, as numbering starts at 2: 8000 data sectors at 8 per
    // cluster make 1000 clusters, numbered 2 to 1001, and end is 1002. A file starting at 1000 and
    // read as one run then has 2 clusters behind it.
    const quint64 end = DataAreaSectors() / SectorsPerCluster + 2;
    if (first >= end)
        return 0;
    // A deleted file (or one read without the FAT) is read as one run from
    // its first cluster: it lies in the clusters from there to the volume's end.
    if (IsDeletedEntry(t) || FatGeometrySource == FatNotTrusted || !FatImage)
        return (end - first) * clusterBytes;
    // A live file holds the clusters of its chain, wherever they lie: a
    // chain that reaches the volume's end goes on in free clusters at its
    // start. No more than its size needs are followed (a cycle then ends
    // the count too).
    const quint64 wanted = (t.size + clusterBytes - 1) / clusterBytes;
    // The lowest value that ends a chain in each FAT width; anything from there up is an end mark
    // and not a cluster number.
    const quint32 endMarker = FatKind == FatKind12 ? 0xFF8 : FatKind == FatKind16 ? 0xFFF8 : 0x0FFFFFF8;
    quint64 clusters = 0;
    quint32 cluster = quint32(first);
    // A cluster is counted before its entry is looked up, so the last one of a chain is included.
    // With clusters of 4096 bytes, a file of 10000 bytes wants 3; if its chain is 5, 9, end, the
    // count stops at 2 and the bound is 8192.
    while (clusters < wanted) {
        ++clusters;
        quint32 next = 0;
        if (!FatEntryOf(cluster, &next) || next < 2 || next >= endMarker || next >= end)
            break;
        cluster = next;
    }
    return clusters * clusterBytes;
}

// Files one found file in the list, the folder tree and the File Type view, and returns the filed
// entry, or null if the category filter refuses it or filing fails. The caller's record is changed
// on the way: its parent, size and tree mark may differ afterwards.
FoundEntry *CDosPartition::AddFoundFile(FoundEntry &t, const char16_t *name)
{
    const int units = CountUnits(name);
    const std::u16string_view given(name ? name : u"", size_t(units));
    const bool restricted = CategoryRestricted();
    if (restricted && !IsKnownDocumentExtension(given))
        return nullptr;
    if (!gApp.FoundListHead)
        CreateRootEntry(RootKindFat);

    // Parent 0 means none was given; such files go directly under the root, whose id is 1.
    if (t.parentId == 0)
        t.parentId = kFatRootId;
    if (!IsFolderEntry(t))
        CutSizeToData(t, DataBehind(t));
    t.treeMark = kMarkUnchecked;

    // Kept in a named variable because shown may be a view into its text and has to stay valid
    // until the record is filed. An entry with id 57 and no name is shown as "57".
    const QString idText = QString::number(t.id);
    const std::u16string_view shown = units ? given : NameView(idText);
    FoundFileDraft draft(t);

    if (!IsFolderEntry(t)) {
        // The block is copied because the caller's may be short-lived: BuildRawDataFolder passes
        // one from its own stack. Files that bring no block are searched for embedded pictures
        // only if their extension is that of a camera photo.
        if (t.extentKind == kExtentKindBlock && t.extent) {
            draft.record.extent = new (std::nothrow) FoundEntryExtent(*t.extent);
        } else if (IsCameraPhotoExtension(QString::fromUtf16(shown.data(), int(shown.size())))) {
            FoundEntryExtent *pictures = LocatePicturesOf(t);
            if (pictures) {
                draft.record.extent = pictures;
                draft.record.extentKind = kExtentKindBlock;
            }
        }
    }
    draft.record.selectionView = restricted ? 1 : 0;

    // Settles the parent. An NTFS entry arrives with the parent's record number, which has to be
    // replaced by the id of the folder made for that record.
    FoundEntry *e = FileFoundRecord(draft, shown, [this](FoundEntry &f) {
        if (f.fsKind == FsNtfs) {
            if (f.parentId == kNtfsRootRecord) {
                f.parentAttached = 1;
            } else if (!f.parentAttached) {
                // Several folders can share this key, and a FAT folder under the same number is
                // unrelated, so only one from an NTFS remnant matches. If none does, the entry
                // stays unattached and keeps the record number as its parent.
                for (auto it = FoldersByCluster.constFind(f.parentId);
                     it != FoldersByCluster.constEnd() && it.key() == f.parentId; ++it) {
                    if (it.value()->sourceKind == FatSourceNtfsRemnant) {
                        f.parentId = it.value()->id;
                        f.parentAttached = 1;
                        break;
                    }
                }
            }
        } else if (f.fsKind == FsFat) {
            f.parentAttached = 1;
        }
    });
    if (!e)
        return nullptr;
    // In a restricted scan the folders on the path enter the model only now that a file needs
    // them. An unattached entry has no known path, so it is left out.
    if (e->parentAttached && restricted)
        AddDeferredFolderChain(*e);
    GroupNoExtensionFiles(e);
    return e;
}

// Reads the first sector of the file's data and lets the type dispatch look for pictures in it.
// The result is a new block that the caller owns, or null; the entry itself is not changed.
FoundEntryExtent *CDosPartition::LocatePicturesOf(const FoundEntry &t)
{
    if (!LocateEmbeddedPictures)
        return nullptr;
    const quint32 sectorBytes = SectorBytes();
    const FoundPlace place = PlaceOf(t);
    qint64 dataSector = -1;
    if (t.fsKind == FsNtfs) {
        dataSector = NtfsRemnantDataSector(t, VolumeStartSector, SectorUnits, NtfsRemnantClusterSectors,
                                           [this](qint64 s, void *b, quint32 c) { return ReadPictureSectors(s, b, c); });
        if (dataSector < 0)
            return nullptr;
    } else if (const ClusterNumber *first = std::get_if<ClusterNumber>(&place); first && IsDeletedEntry(t)) {
        // Cluster numbers start at 2, and the unsigned subtraction below would wrap for 0 or 1.
        if (first->Value() < 2 || first->Value() > 0xFFFFFFFFu || SectorsPerCluster == 0)
            return nullptr;
        dataSector = qint64(first->Value() - 2) * SectorsPerCluster + ReservedSectors + 2 * qint64(FatSize)
                     + RootDirSectors + VolumeStartSector;
    } else {
        return nullptr;
    }

    // A failed read leaves a zeroed sector, which no finder accepts.
    std::vector<quint8> sector(sectorBytes, 0);
    if (!ReadPictureSectors(dataSector, sector.data(), 1))
        return nullptr;
    // The finder writes into its entry, so it works on a copy whose extent points at a local
    // block. Only a block with something in its first three values is then moved to the heap.
    FoundEntry scratch(t);
    FoundEntryExtent found{};
    scratch.extent = &found;
    scratch.extentKind = kExtentKindBlock;
    const bool ok = LocateEmbeddedPictures(sector.data(), sectorBytes, dataSector, scratch);
    if (!ok || (found.values[0] == 0 && found.values[1] == 0 && found.values[2] == 0))
        return nullptr;
    return new (std::nothrow) FoundEntryExtent(found);
}

// Takes sectors counted from the start of the source. The reader's own read counts from the
// volume, hence the subtraction: with a volume starting at 2048, sector 2148 is read as 100.
bool CDosPartition::ReadPictureSectors(qint64 absoluteSector, void *buffer, quint32 count)
{
    std::memset(buffer, 0, size_t(count) * SectorBytes());
    if (ReadForPictures)
        return ReadForPictures(absoluteSector, buffer, count);
    return ReadVolumeSectors(absoluteSector - VolumeStartSector, count, buffer);
}

// --- Files found by signature -------------------------------------------------------------------

void CDosPartition::BuildRawDataFolder(const FatRawFileRecord *record)
{
    if (!record)
        return;
    // A stop during the wait drops this record before any folder is made for it.
    if (WaitWhilePausedOrStopped())
        return;

    // Makes a folder record and links it into FolderList, which owns it and its name until
    // FreeFolderData. The lookup by id is left to the caller, since "Raw Data" goes into
    // FolderById and the type folders into DeferredFolders. A failed name allocation still yields
    // a folder, without a name.
    auto newFolder = [this](quint32 parent, const QString &text) -> FatFolderRecord * {
        auto *f = new (std::nothrow) FatFolderRecord();
        if (!f)
            return nullptr;
        f->id = quint32(NextFolderId++);
        f->parentId = parent;
        f->flags = kFolderRawData;
        f->sourceKind = FatSourceEntry;
        const QString shown = text.left(kMaxEntryNameUnits);
        f->name = new (std::nothrow) char16_t[size_t(shown.size()) + 1]();
        if (f->name) {
            std::memcpy(f->name, shown.utf16(), size_t(shown.size()) * sizeof(char16_t));
            f->nameBytes = quint32(shown.size()) * 2;
        }
        AppendToChain(FolderList, FolderListTail, f);
        FoldersByParent.insert(parent, f);
        f->Indexed = 1;
        return f;
    };

    // The folder records of an earlier scan may have been freed since.
    if (RawDataFolderCreated && !FolderById.contains(RawDataFolderId))
        RawDataFolderCreated = 0;
    if (!RawDataFolderCreated) {
        FatFolderRecord *raw = newFolder(kFatRootId, tr("Raw Data"));
        if (!raw)
            return;
        FolderById.insert(raw->id, raw);
        if (AddFolderToModel(raw))
            raw->AddedToModel = 1;
        RawDataFolderId = raw->id;
        RawDataFolderCreated = 1;
    }

    const QString extension = record->extension.left(kMaxEntryNameUnits);
    QString folderName = extension;
    FatFolderRecord *folder = nullptr;
    // Finds a type folder with room, trying "jpg", "jpg1", "jpg2" and so on. An id whose folder is
    // gone, or lies under an earlier "Raw Data" folder, counts as missing, and a new folder takes
    // over the name.
    for (int n = 1;; ++n) {
        const auto known = RawTypeFolderByName.constFind(folderName);
        FatFolderRecord *found = known == RawTypeFolderByName.constEnd() ? nullptr
                                                                          : DeferredFolders.value(known.value());
        if (!found || found->parentId != RawDataFolderId) {
            folder = newFolder(RawDataFolderId, folderName);
            if (!folder)
                return;
            RawTypeFolderByName.insert(folderName, folder->id);
            RawTypeFolderCount.insert(folder->id, 0);
            DeferredFolders.insert(folder->id, folder);
            if (AddFolderToModel(folder))
                folder->AddedToModel = 1;
            break;
        }
        quint32 &count = RawTypeFolderCount[found->id];
        // The count starts at 0 for the file that caused the folder, so it runs one behind. Were
        // the limit 3, files two and three would raise it to 1 and 2, and the fourth would go to
        // the next folder.
        if (count < kRawTypeFolderFiles - 1) {
            ++count;
            folder = found;
            break;
        }
        folderName = extension + QString::number(n);
    }

    FoundEntry t{};
    t.attributes = kAttrFile;
    t.entryFlags = kEntryRemnantOrSignature;
    SetFoundPlace(t, VolumeSector(quint64(qMax<qint64>(record->startSector, 0))));
    t.size = quint64(qMax<qint64>(record->size, 0));
    t.createdTimeLow = quint32(record->contentTime);
    t.createdTimeHigh = quint32(record->contentTime >> 32);
    t.rawKey = record->videoKey;
    t.rawDetail = record->cameraModelCode;
    if (record->cameraMovieFlag)
        t.detailFlags = quint8(t.detailFlags | 0x40);
    t.treeMark = kMarkUnchecked;
    t.parentAttached = 1;
    // Files and folders draw from the same counter, so their ids do not collide.
    t.id = quint32(NextFolderId++);
    t.parentId = folder->id;
    t.fsKind = FsFat;
    FoundEntryExtent pictures{};
    if (record->pictures[0] || record->pictures[1] || record->pictures[2] || record->pictures[3]) {
        std::memcpy(pictures.values, record->pictures, sizeof(pictures.values));
        t.extent = &pictures;
        t.extentKind = kExtentKindBlock;
    }
    // A find without a name is called after its start sector: sector 4096 with extension jpg
    // becomes "4096.jpg".
    const QString fileName = !record->name.isEmpty()
                                 ? record->name.left(kMaxEntryNameUnits)
                                 : QString::number(record->startSector) + QLatin1Char('.') + extension;
    AddFoundFile(t, reinterpret_cast<const char16_t *>(fileName.utf16()));
}

// --- File Type view ----------------------------------------------------------------------------

void CDosPartition::GroupNoExtensionFiles(FoundEntry *entry)
{
    if (!entry)
        return;
    // The view of an earlier scan has been cleared: its folders are gone.
    if (gApp.TypeTreeRootCreated == 0)
        TypeGroupList.Clear();
    // Takes any filed entry, with or without an extension. One that the type view does not accept
    // is not hashed either.
    if (!FileEntryByType(TreeFeed(), TypeGroupList, entry, RootKindFat))
        return;
    if (HashWhileScanning(*entry))
        HashFoundFile(entry, true);
}

// --- Folders -----------------------------------------------------------------------------------

bool CDosPartition::AddFolderToModel(FatFolderRecord *record)
{
    // Returns true only once the model has accepted the folder; the callers here set AddedToModel
    // on that answer.
    if (!record)
        return false;
    if (!gApp.FoundListHead)
        CreateRootEntry(RootKindFat);
    // Done once until FreeFolderData clears the flag. The inner block ends the lock before the
    // tree item is made.
    if (!gApp.RootFolderItemCreated) {
        {
            QMutexLocker lock(&gApp.FoundModelMutex);
            ++gApp.FoundEntryCount;
        }
        CreateRootFolderTreeItem(TreeFeed());
        gApp.RootFolderItemCreated = 1;
    }
    // The common parent for folders of NTFS remnants is made when the first of them arrives. The
    // flag is set on success alone, so after a failure the next such folder tries again.
    if (record->sourceKind == FatSourceNtfsRemnant && !NtfsFoldersCreated) {
        FoundEntry n = FolderRecord(kNtfsFoldersId, kFatRootId, FsNtfs);
        const QString caption = tr("NTFS Folders");
        if (AddFolderEntry(TreeFeed(), n, caption)) {
            FolderNameById.insert(kNtfsFoldersId, caption);
            NtfsFoldersCreated = 1;
        }
    }
    if (record->parentId == 0)
        record->parentId = kFatRootId;
    FoundEntry f = FolderRecord(record->id, record->parentId, record->sourceKind, record->flags, record->createTime,
                                record->createDate, record->modifyTime, record->modifyDate);
    f.location = record->firstCluster;
    const int units = record->name ? CountUnits(record->name) : 0;
    const QString name = QString::fromUtf16(record->name ? record->name : u"", units);
    if (!AddFolderEntry(TreeFeed(), f, name))
        return false;
    FolderNameById.insert(record->id, name);
    return true;
}

// --- Folders on the path of a file of a category-restricted scan ---------------------------------
//
// The ".." links come from the volume and may form a cycle: both walks are
// iterative, remember what they visited and stop after kMaxChainDepth steps.

void CDosPartition::CheckFolderChainReachesRoot(quint32 folderId, quint8 sourceKind)
{
    // Only ever sets ChainReachesRoot, so the caller must clear it first. A missing folder, one of
    // another source kind or a repeated id ends the walk with the flag unchanged.
    QSet<quint32> seen;
    for (int depth = 0; depth < kMaxChainDepth; ++depth) {
        if (folderId == kFatRootId) {
            ChainReachesRoot = 1;
            return;
        }
        if (seen.contains(folderId))
            return;
        seen.insert(folderId);
        FatFolderRecord *r = DeferredFolders.value(folderId);
        if (!r || r->sourceKind != sourceKind)
            return;
        folderId = r->parentId;
    }
}

// Lists the folders from the file's own upwards and marks them. A folder already marked ends the
// walk, because an earlier file has collected it and those above it.
void CDosPartition::CollectDeferredFolderChain(quint32 folderId, quint8 sourceKind)
{
    QSet<quint32> seen;
    for (int depth = 0; depth < kMaxChainDepth && folderId != kFatRootId; ++depth) {
        if (seen.contains(folderId))
            return;
        seen.insert(folderId);
        FatFolderRecord *r = DeferredFolders.value(folderId);
        if (!r || r->sourceKind != sourceKind || r->HasSelectedContent)
            return;
        r->HasSelectedContent = 1;
        DeferredChainList.append(qMakePair(r->id, sourceKind));
        folderId = r->parentId;
    }
}

void CDosPartition::AddDeferredFolderChain(const FoundEntry &entry)
{
    if (entry.parentId == kFatRootId)
        return;
    FatFolderRecord *parent = DeferredFolders.value(entry.parentId);
    if (!parent || parent->sourceKind != entry.fsKind || parent->AddedToModel)
        return;
    // The path is checked to its end before anything is added, so a chain that breaks off or loops
    // puts no folder into the model.
    ChainReachesRoot = 0;
    CheckFolderChainReachesRoot(parent->id, entry.fsKind);
    if (!ChainReachesRoot)
        return;
    DeferredChainList.clear();
    CollectDeferredFolderChain(parent->id, entry.fsKind);
    // The list runs from the file's folder upwards and is added backwards, so a parent is there
    // before its children: for folder 12 inside 7 inside the root it holds 12, 7, and 7 is added
    // first.
    for (int i = DeferredChainList.size() - 1; i >= 0; --i) {
        FatFolderRecord *r = DeferredFolders.value(DeferredChainList.at(i).first);
        if (!r || r->sourceKind != DeferredChainList.at(i).second || r->AddedToModel)
            continue;
        if (AddFolderToModel(r)) {
            r->HasSelectedContent = 1;
            r->AddedToModel = 1;
        }
    }
    DeferredChainList.clear();
}
