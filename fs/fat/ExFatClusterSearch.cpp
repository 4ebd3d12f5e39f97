// Phase 3 of the exFAT deep scan: the clusters that the allocation bitmap
// marks free. Such a cluster may hold the entries of a folder that is gone
// (it becomes "Folder N" under "Lost Folders"), MFT records of an NTFS file
// system that used the space before, the "." and ".." entries of a folder
// of a former FAT file system (noted for the FAT-remnant pass), or the
// start of a file that only its content identifies (sized by the signature
// engine and filed under "Raw Data"; the clusters and sectors it covers are
// not examined again).
//
// Also here: the reader's identification of one sector through the type
// dispatch every reader shares.
#include "fs/fat/CexFAT.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "fs/common/FreeClusterWalk.h"
#include "fs/common/SizingAhead.h"
#include "fs/common/NodeChain.h"
#include "fs/common/SectorTests.h"
#include "fs/ntfs/NTFileSys.h"
#include "fs/ntfs/NtfsRemnants.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"
#include "signatures/engine/RawFileSys.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace {

// Record 5 is the root folder of an NTFS file system. It gets no folder node, and entries whose
// parent is 5 go directly under the "NTFS Folders" node.
constexpr quint32 kMftRootRecord = 5;
// A "Raw Data" type folder holds this many files; the next go to "JPG1" ...
constexpr quint32 kRawTypeFolderFiles = 2500;
constexpr quint8 kRawFolderFlag = 0x04;
// Passed by address as the untyped mode argument of IdentifyRawFile, so it has to be an object and
// not a literal.
const int kFullIdentification = 1;

// A sector size is counted in units of 512 bytes; a count not yet set (0) is taken as 1, so sizes
// built from it come out as 512 and not 0. A count of 8 gives 4096.
quint32 Units(quint32 units)
{
    return units ? units : 1;
}

// Every 32-byte slot has a type a folder may hold, not every slot is
// empty, and one at least is a stream extension or a name.
bool IsExFatFolderCluster(const quint8 *data, quint64 bytes)
{
    // A File, Stream and Name slot followed by zeros is accepted. A zeroed cluster fails because
    // nothing is used, and one holding only File or Label slots fails because nothing is named. A
    // single foreign type byte rejects the whole cluster.
    bool used = false, named = false;
    for (quint64 at = 0; at + ExFatEntry::Bytes <= bytes; at += ExFatEntry::Bytes) {
        switch (data[at]) {
        case ExFatEntry::Unused:
            break;
        case ExFatEntry::Bitmap:
        case ExFatEntry::UpCase:
        case ExFatEntry::Label:
        case ExFatEntry::File:
        case ExFatEntry::FileDeleted:
            used = true;
            break;
        case ExFatEntry::Stream:
        case ExFatEntry::StreamDeleted:
        case ExFatEntry::Name:
        case ExFatEntry::NameDeleted:
            used = named = true;
            break;
        default:
            return false;
        }
    }
    return used && named;
}

} // namespace

// --- Identification ------------------------------------------------------------------------

bool CexFAT::IdentifyRawFile(const quint8 *sector, char16_t *extension, const platform::RawDevice *handle,
                             const void *mode, FoundEntry *entry, quint64 absoluteSector, bool recordVideoAtoms,
                             quint8 *found)
{
    Q_UNUSED(handle);
    return m_dispatch.Identify(this, IdentifyMutex, sector, extension, mode, entry, absoluteSector, recordVideoAtoms,
                               found);
}

// Identifies the sector and only holds the find; it gets its id and its place in the tree when
// FileHeldContentFinds releases it to BuildRawDataFolder. The found and size outputs go back to
// ExamineFreeCluster, which uses them to step past the file.
void CexFAT::AddRawFile(quint32 cluster, quint64 absoluteSector, const quint8 *sector,
                        const platform::RawDevice *handle, quint8 *found, qint64 *size)
{
    const quint64 clusterStart = quint64(VolumeStart) + ClusterToSector(cluster);
    // The sector's index inside its cluster. SearchFreeClusters admits clusters up to 32 MB, which
    // is 65536 sectors of 512 bytes, so the largest index, 65535, still fits 16 bits.
    const quint16 offset = quint16(absoluteSector - clusterStart);
    Q_UNUSED(handle);
    RawFileItem item;
    QString name;
    if (!m_dispatch.IdentifyItem(this, IdentifyMutex, sector, absoluteSector, ClusterNumber(cluster), offset, found,
                                 size, item, name))
        return;
    ++RawFileCount;
    m_heldFinds.Hold(item);
}

void CexFAT::FileHeldContentFinds()
{
    m_heldFinds.Release(*this, FsExFat, [this](const RawFileItem &item) { BuildRawDataFolder(&item); });
}

void CexFAT::JoinFoundMovies()
{
    // On removable media the movies are joined, also after a stop (the
    // joining clears the stop request to run); a stop stays a stop for the
    // rest of the scan.
    if (!Removable)
        return;
    // The cast gives null when the engine is absent or of another class, and then nothing is
    // joined.
    if (RawFileSys *engine = qobject_cast<RawFileSys *>(SignatureEngine)) {
        const bool stopped = gApp.ScanStopRequested;
        RunVideoPostProcessing(*engine, DriveNumber);
        if (stopped)
            gApp.ScanStopRequested = 1;
    }
}

// --- "Raw Data" ----------------------------------------------------------------------------

void CexFAT::BuildRawDataFolder(const RawFileItem *item)
{
    if (!item)
        return;
    WaitWhilePausedOrStopped();
    // Makes a folder node and enters it in the chain and both lookup maps before its tree entry is
    // added. inTree is set only if that entry was made, and null means that no node could be
    // created.
    auto newFolder = [this](quint32 parent, const QString &text) -> ExFatFolderNode * {
        const QString shown = text.left(255);
        ExFatFolderNode *node = NewFolderNode(NextId++, parent, 0, 0, 0, kRawFolderFlag, FsExFat,
                                              reinterpret_cast<const char16_t *>(shown.utf16()), shown.size(), 0);
        if (!node)
            return nullptr;
        AppendToChain(m_folderHead, m_folderTail, node);
        m_linkedByParent.insert(node->parent, node);
        m_linkedById.insert(node->id, node);
        node->linked = 1;
        if (CategoryFilterOn())
            m_heldBack.insert(node->id, node);
        if (AddFolderNodeEntry(node))
            node->inTree = 1;
        return node;
    };
    // The flag is set only after the node exists, so if creation fails this file is not filed and
    // the next one tries again.
    if (!RawRootMade) {
        ExFatFolderNode *raw = newFolder(kExFatRootId, tr("Raw Data"));
        if (!raw)
            return;
        RawRootMade = 1;
        RawRootId = raw->id;
    }

    // The extension is read up to its terminator, or for 16 units if there is none, so the scan
    // stays within that bound.
    int length = 0;
    while (length < 16 && item->extension[length])
        ++length;
    const QString extension = QString::fromUtf16(item->extension, length);
    QString name = extension;
    ExFatFolderNode *folder = nullptr;
    // Tries "JPG", then "JPG1", "JPG2" and so on, until a folder has room or a name is new. Full
    // folders stay in the map, so every file of a crowded type passes over them again.
    for (int n = 1;; ++n) {
        ExFatFolderNode *known = m_rawTypeFolders.value(name, nullptr);
        if (!known) {
            // The file that makes a folder is not counted: 2500 in all.
            folder = newFolder(RawRootId, name);
            if (!folder)
                return;
            m_rawTypeFolders.insert(name, folder);
            break;
        }
        // createdHigh of a type folder serves as its file counter, not as a date. It starts at 0
        // with the first file and may rise to 2499, which makes 2500 files; the next file moves on
        // to the following name.
        if (known->createdHigh < kRawTypeFolderFiles - 1) {
            ++known->createdHigh;
            folder = known;
            break;
        }
        name = extension + QString::number(n);
    }

    FoundEntryExtent extent{};
    FoundEntry e = RawFileItemEntry(*item, NextId++, folder->id, FsExFat, extent);
    // utf16() points into the string's own storage, so the name is kept in a variable until
    // AddFoundFile has returned.
    const QString fileName = RawFileItemName(*item);
    AddFoundFile(e, reinterpret_cast<const char16_t *>(fileName.utf16()));
}

// --- One free cluster ------------------------------------------------------------------------

bool CexFAT::MayBeginKnownFile(const quint8 *sector) const
{
    // A cheap filter ahead of the full identification. FreeClusterHoldsNothing and
    // ExamineFreeCluster share it, so that they agree on which sectors are worth a closer look.
    return gApp.SignatureSearchOn && !StartsWithZeros(sector)
           && ReaderDispatch::MayIdentify(sector, SectorBytes(), Removable != 0);
}

// Applies the same tests as ExamineFreeCluster but changes nothing. A kind of find added there
// must be tested here as well, or a cluster that holds one would be reported as empty. Null data
// or an unknown cluster size gives false, meaning "not known to be empty".
bool CexFAT::FreeClusterHoldsNothing(const quint8 *data) const
{
    const quint32 sectorBytes = SectorBytes();
    const quint32 spc = SectorsPerCluster;
    if (!data || spc == 0 || IsExFatFolderCluster(data, quint64(spc) * sectorBytes))
        return false;
    for (quint32 s = 0; s < spc; ++s) {
        const quint8 *sector = data + quint64(s) * sectorBytes;
        if (IsFileRecordStart(sector) || IsFatFolderStart(sector) || MayBeginKnownFile(sector))
            return false;
    }
    return true;
}

// Needs at least one whole cluster at data; available may reach beyond it, which lets NTFS records
// be read past the cluster's end. The result is 0 unless a file found by content covers more, in
// which case it is the amount StepPastFoundFile reports.
quint64 CexFAT::ExamineFreeCluster(quint32 cluster, const quint8 *data, quint64 available,
                                   const platform::RawDevice *handle)
{
    const quint32 sectorBytes = SectorBytes();
    const quint32 spc = SectorsPerCluster;
    const quint64 clusterBytes = quint64(spc) * sectorBytes;
    if (!data || spc == 0 || available < clusterBytes)
        return 0;
    // The folder test comes first and settles the whole cluster: its sectors are not tried as
    // records or file starts. The two lookups keep a cluster that is already known from getting a
    // second node.
    if (IsExFatFolderCluster(data, clusterBytes)) {
        // A folder the listing did not reach: listed by the deleted-folder
        // pass under "Lost Folders".
        if (!FindFolderNode(cluster, FsExFat) && !IsDeletedFolderCluster(cluster)) {
            const std::u16string name = (tr("Folder") + QLatin1Char(' ') + QString::number(cluster)).toStdU16String();
            ExFatFolderNode *node = NewFolderNode(NextId++, kExFatRootId, cluster, 0, 0, kExFatDeleted, FsExFat,
                                                  name.c_str(), int(name.size()), 0);
            if (node) {
                AppendToChain(m_deletedHead, m_deletedTail, node);
                m_deletedFolders.insert(cluster, node->id);
            }
        }
        return 0;
    }
    const quint64 clusterSector = ClusterToSector(cluster);
    // The loop header does not advance s, so each branch has to move it on or leave the loop.
    for (quint32 s = 0; s < spc;) {
        if (gApp.ScanStopRequested)
            break;
        const quint8 *sector = data + quint64(s) * sectorBytes;
        if (IsFileRecordStart(sector)) {
            HandleRemnantRecords(cluster, s, sector, available - quint64(s) * sectorBytes);
            // With 512-byte sectors a record spans two of them (1024 bytes). Larger sectors are
            // passed one at a time.
            s += sectorBytes == 512 ? 2 : 1;
            continue;
        }
        if (IsFatFolderStart(sector)) {
            // The noted sector counts from the start of the volume, while AddRawFile below is
            // given one that includes VolumeStart. The list feeds EstimateFatClusterSize and later
            // SearchFatRemnants.
            NoteFatFolderCluster(FatFolderHead, FatFolderTail, sector, qint64(clusterSector + s));
            ++s;
            continue;
        }
        if (!MayBeginKnownFile(sector)) {
            ++s;
            continue;
        }
        quint8 found = 0;
        qint64 size = 0;
        // This branch has no step of its own: s is handed on by address and moved by
        // StepPastFoundFile. A result other than 0 ends work on this cluster at once.
        AddRawFile(cluster, quint64(VolumeStart) + clusterSector + s, sector, handle, &found, &size);
        // The file's clusters, or its sectors inside this cluster, are passed over.
        if (const quint64 covered = FreeClusterWalk::StepPastFoundFile(found, size, sectorBytes, spc, &s))
            return covered;
    }
    return 0;
}

// --- MFT records of a former NTFS ------------------------------------------------------------

void CexFAT::HandleRemnantRecords(quint32 cluster, quint32 sectorIndex, const quint8 *sector, quint64 bytesLeft)
{
    NTFileSys *ntfs = EnsureNtfsReader();
    if (!ntfs)
        return;
    const quint32 units = Units(SectorUnits);
    // Done once per scan, before the first record is read, since the NTFS reader interprets
    // records with these values.
    if (!NtfsGeometryGiven) {
        // The record operations apply to this volume.
        ntfs->SectorUnits = units;
        ntfs->VolumeSectors = quint64(qMax<qint64>(VolumeLength, 0));
        NtfsGeometryGiven = 1;
    }
    const quint64 relative = ClusterToSector(cluster) + sectorIndex;
    // A negative length is raised to 0 before the cast; otherwise it would turn into an enormous
    // unsigned size.
    const quint64 volumeBytes = quint64(units) * 512 * quint64(qMax<qint64>(VolumeLength, 0));
    const bool filter = CategoryFilterOn();
    // The lambda runs once per record, so a return inside it skips that record only and the walk
    // goes on.
    ForEachRemnantRecord(sector, bytesLeft, units, ntfs->RecordBound(), [&](quint32 r, quint8 *rec) {
        // Each record takes an id even if it is dropped later, so ids may have gaps. The same id
        // names the node or file and is the key in RemnantRecords.
        const NtfsRecordLocation loc = NtfsRemnantLocation(*ntfs, rec, relative, r, NextId++);

        if (loc.parentRecord != 0 && !loc.isFile && loc.recordNumber != kMftRootRecord) {
            // A folder: one node per MFT record number.
            if (FindFolderNode(loc.recordNumber, FsNtfs))
                return;
            NtfsRemnantFolder facts;
            if (!ReadNtfsRemnantFolder(*ntfs, rec, loc.id, facts))
                return;
            const QString shown = facts.name.left(kMaxEntryNameUnits);
            // The parent is first stored as an MFT record number, unless it is the root. The
            // lookup below replaces it with a node id.
            ExFatFolderNode *node = NewFolderNode(loc.id, loc.parentRecord == kMftRootRecord ? kExFatNtfsFoldersId
                                                                                            : loc.parentRecord,
                                                  loc.recordNumber, facts.createdHigh, facts.modifiedHigh,
                                                  facts.flags, FsNtfs, reinterpret_cast<const char16_t *>(shown.utf16()),
                                                  shown.size(), 0);
            if (!node)
                return;
            node->createdLow = facts.createdLow;
            node->modifiedLow = facts.modifiedLow;
            AppendToChain(m_folderHead, m_folderTail, node);
            bool link = node->parent == kExFatNtfsFoldersId;
            if (!link) {
                // m_allFolders may hold several nodes under one key: NTFS folders by record
                // number, others by first cluster. Hence the kind test. For a folder whose parent
                // is record 30, a known NTFS node 30 with id 1012 makes the parent 1012; otherwise
                // it stays 30 and the node is left unlinked.
                for (auto it = m_allFolders.constFind(quint32(loc.parentRecord));
                     it != m_allFolders.constEnd() && it.key() == loc.parentRecord; ++it) {
                    if (it.value()->kind == FsNtfs) {
                        node->parent = it.value()->id;
                        link = true;
                        break;
                    }
                }
            }
            if (link) {
                m_linkedByParent.insert(node->parent, node);
                m_linkedById.insert(node->id, node);
                node->linked = 1;
                if (filter)
                    m_heldBack.insert(node->id, node);
                else if (AddFolderNodeEntry(node))
                    node->inTree = 1;
            }
            // Also entered when unlinked, so that children met later find this folder by its
            // record number and a second copy of the record is recognised.
            m_allFolders.insert(node->firstCluster, node);
            ntfs->RemnantRecords.insert(quint32(loc.id), loc);
            return;
        }

        FoundEntry t{};
        QString name;
        FileRecordInfo info{};
        const NtfsRemnantRead read = ReadNtfsRemnantEntry(*ntfs, rec, loc, r, volumeBytes, t, name, info);
        if (read == NtfsRemnantRead::Taken) {
            if (t.parentId == kMftRootRecord) {
                // A file of the former root lies directly in "NTFS Folders"
                // (id 5 may be any entry of this volume).
                MakeNtfsFoldersEntry();
                t.parentId = kExFatNtfsFoldersId;
                t.parentAttached = 1;
            }
            // The cluster size of the former NTFS: 25 votes, then the next
            // file decides.
            if (NtfsRemnantVoteCount < kNtfsRemnantVoteFiles) {
                // A file counts towards the limit only if it gave a vote. Once the limit is
                // reached, the next file taken triggers the decision, before it is itself passed
                // to AddFoundFile.
                if (VoteNtfsRemnantCluster(*ntfs, rec, info, units * 512, NtfsRemnantVotes, &NtfsRemnantCluster))
                    ++NtfsRemnantVoteCount;
            } else if (!NtfsRemnantDecided) {
                DecideNtfsRemnantCluster();
            }
            const std::u16string text = name.toStdU16String();
            AddFoundFile(t, text.c_str());
        }
        // A record that gave no listed file but was not dropped keeps its location too.
        if (read != NtfsRemnantRead::Dropped && loc.isFile && loc.recordNumber != kMftRootRecord)
            ntfs->RemnantRecords.insert(quint32(loc.id), loc);
    });
}

void CexFAT::DecideNtfsRemnantCluster()
{
    // The order matters: HashFoundFile puts remnants back on the waiting list while
    // NtfsRemnantDecided is 0, and FeedFileToHash reads them with NtfsRemnantCluster. Both must be
    // set before the waiting files are hashed.
    NtfsRemnantCluster = ElectNtfsRemnantCluster(NtfsRemnantVotes);
    NtfsRemnantDecided = 1;
    // Their data is found with the elected cluster size only.
    HashAwaitingRemnants();
}

void CexFAT::EstimateFatClusterSize()
{
    const quint64 volumeBytes = quint64(Units(SectorUnits)) * 512 * quint64(qMax<qint64>(VolumeLength, 0));
    // SearchFatRemnants passes this estimate to its walk, so it has to be made after the last
    // folder cluster is noted.
    FatRemnantCluster = EstimateFatClusterSectors(FatFolderHead, volumeBytes, &FatFolderCount);
}

// --- The search ------------------------------------------------------------------------------

quint32 CexFAT::BitmapFirstCluster()
{
    // Clusters are numbered from 2: a heap of 1000 clusters runs from 2 to 1001.
    const quint64 last = quint64(ClusterCount) + 1;
    const quint32 fallback = DeepStartCluster >= 2 ? DeepStartCluster : 2;
    const quint32 spc = SectorsPerCluster;
    const quint32 root = RootCluster;
    // An implausible geometry ends here, before the buffer is allocated; the limit is 32 MB, the
    // largest cluster exFAT allows.
    if (VolumeFormat != 3 || spc == 0 || root < 2 || root > last || quint64(spc) * SectorBytes() > (32u << 20))
        return fallback;
    std::vector<quint8> buffer(size_t(spc) * SectorBytes(), 0);
    if (!ReadClusterSectors(root, 0, buffer.data(), spc))
        return fallback;
    // A type byte of 0 marks the end of the folder, so nothing after it is looked at.
    for (size_t at = 0; at + ExFatEntry::Bytes <= buffer.size(); at += ExFatEntry::Bytes) {
        if (buffer[at] == ExFatEntry::Unused)
            break;
        // The first bitmap (flags bit 0 clear); a second one belongs to TexFAT.
        if (buffer[at] == ExFatEntry::Bitmap && !(buffer[at + 1] & 1)) {
            const quint32 first = ReadLittleEndian32(buffer.data() + at + ExFatEntry::FirstCluster);
            return first >= 2 && first <= last ? first : fallback;
        }
    }
    return fallback;
}

// Reads the allocation bitmap sector by sector and lets FreeClusterWalk call back through Host for
// reading, testing and examining clusters. Votes and estimates that need all the finds are
// completed after the walk.
void CexFAT::SearchFreeClusters()
{
    const quint32 units = Units(SectorUnits);
    const quint32 sectorBytes = units * 512;
    const quint32 spc = SectorsPerCluster;
    platform::RawDevice drive;
    if (!ImageMode)
        drive = OpenDrive(DriveNumber);
    // Null for an image or a drive that did not open; the read calls are then made without a
    // handle of their own.
    const platform::RawDevice *handle = drive.IsOpen() ? &drive : nullptr;

    if (spc != 0 && ClusterCount != 0 && quint64(spc) * sectorBytes <= (32u << 20)) {
        emit ProcessInfo(tr("Searching Critical Information"));
        emit SetMaxProgressValue(100);
        gApp.EntriesFoundCount = 1;
        emit SetProgressValue(1);
        emit StopProcess(0);

        const std::vector<quint32> bitmap = GetClusterChain(BitmapFirstCluster());

        // Connects the walk to this reader. As a class local to a member function, it has the same
        // access to the reader's members as that function.
        class Host : public FreeClusterWalk::Host
        {
        public:
            Host(CexFAT &r, const platform::RawDevice *h, SizingAhead *sizing) : m_r(r), m_handle(h), m_sizing(sizing)
            {
            }
            SizingAhead *Sizing() override { return m_sizing; }
            qint64 FirstSectorOf(quint64 cluster) override
            {
                return qint64(quint64(m_r.VolumeStart) + m_r.ClusterToSector(quint32(cluster)));
            }
            // Blocks while the scan is paused, and also ends the walk when memory runs low.
            bool Stopped() override { return m_r.WaitWhilePausedOrStopped() || gApp.LowMemoryStop; }
            void CheckPoint(quint64 cluster, bool ask) override
            {
                if (ask) {
                    m_r.CheckBadSectors();
                    m_r.CheckLowMemory();
                }
                const quint64 spc = m_r.SectorsPerCluster;
                const quint64 total = spc * m_r.ClusterCount;
                emit m_r.ProcessInfo(CexFAT::tr("Reading Cluster ") + QString::number(cluster * spc) + CexFAT::tr(" of ")
                                     + QString::number(total));
                // Cluster 500 of 1000, with 8 sectors each, gives 4000 * 100 / 8000 = 50. The test
                // avoids a division by zero.
                emit m_r.SetProgressValue((unsigned long)(total ? cluster * spc * 100 / total : 0));
            }
            bool ReadClusters(quint64 first, quint64 count, quint8 *buffer) override
            {
                const quint64 sector = m_r.ClusterToSector(quint32(first));
                const quint64 volume = quint64(qMax<qint64>(m_r.VolumeLength, 0));
                const quint64 wanted = count * m_r.SectorsPerCluster;
                // Only what the volume holds is read; the rest reads as zeros.
                const quint64 sectors = sector >= volume ? 0 : qMin<quint64>(wanted, volume - sector);
                const quint64 sectorBytes = m_r.SectorBytes();
                // With 2048 sectors wanted at sector 10000 of a volume of 11000, 1000 are read and
                // the last 1048 are zeroed. A range wholly outside the volume succeeds as zeros
                // without a read.
                std::memset(buffer + sectors * sectorBytes, 0, size_t((wanted - sectors) * sectorBytes));
                return sectors == 0 || m_r.ReadVolumeSectors(qint64(sector), quint32(sectors), buffer, m_handle);
            }
            bool ReadsConcurrently() override { return m_r.SourceReadsConcurrently(); }
            bool HoldsNothing(const quint8 *data) override { return m_r.FreeClusterHoldsNothing(data); }
            quint64 Examine(quint64 cluster, const quint8 *data, quint64 available) override
            {
                return m_r.ExamineFreeCluster(quint32(cluster), data, available, m_handle);
            }

        private:
            CexFAT &m_r;
            const platform::RawDevice *m_handle;
            SizingAhead *m_sizing;
        };
        // Declared before host and walk, which use it through a plain pointer, so it is destroyed
        // after them.
        const std::unique_ptr<SizingAhead> sizing =
            SizingAhead::Make(*this, m_dispatch.Get(RawEngine(), ReaderDispatch::SourceOf(this)), RawEngine(), sectorBytes);
        Host host(*this, handle, sizing.get());

        FreeClusterWalk::Geometry geometry;
        geometry.sectorBytes = sectorBytes;
        geometry.units = units;
        geometry.sectorsPerCluster = spc;
        geometry.firstCluster = 2;
        // The end is exclusive: with 1000 clusters it is 1002, one past the last cluster.
        geometry.endCluster = quint64(ClusterCount) + 2;
        FreeClusterWalk walk(host, geometry);
        if (walk.Prepare()) {
            std::vector<quint8> sector(sectorBytes, 0);
            bool more = true;
            // The walk receives only the bytes of each sector, not its position, so the bitmap
            // must be fed in order and without gaps. A 512-byte sector describes 4096 clusters,
            // one bit each.
            for (size_t i = 0; i < bitmap.size() && more; ++i) {
                for (quint32 j = 0; j < spc && more; ++j) {
                    if (host.Stopped()) {
                        more = false;
                        break;
                    }
                    // A bitmap sector that cannot be read reads as zeros:
                    // its clusters are all examined.
                    std::fill(sector.begin(), sector.end(), 0);
                    ReadClusterSectors(bitmap[i], j, sector.data(), 1, handle);
                    more = walk.WalkSector(sector.data());
                }
            }
            // Covers a search that ended before enough files had voted. Without this, the remnants
            // held back by HashFoundFile would stay unhashed.
            if (gApp.NtfsReader && !gApp.NtfsReader->RemnantRecords.isEmpty() && !gApp.LowMemoryStop
                && !NtfsRemnantDecided)
                DecideNtfsRemnantCluster();
            if (FatFolderHead && !gApp.LowMemoryStop)
                EstimateFatClusterSize();
            emit StopProcess(1);
        }
    }

    drive.Close();
}

// --- Photos ------------------------------------------------------------------------------------

void CexFAT::LocatePictures(const FoundEntry &t, FoundEntry &e)
{
    // Stays 0 for a live exFAT entry, which matches none of the branches, and the test after them
    // then returns.
    qint64 first = 0;
    if (t.fsKind == FsNtfs) {
        if (NtfsRemnantCluster == 0 || !CameraMovieFirstSector(t, &first))
            return;
    } else if (t.fsKind == FsFat) {
        if (!CameraMovieFirstSector(t, &first))
            return;
    } else if (t.entryFlags & kExFatDeleted) {
        const quint64 sector = ClusterToSector(quint32(t.location));
        if (sector == std::numeric_limits<quint64>::max())
            return;
        first = VolumeStart + qint64(sector);
    }
    if (first <= 0)
        return;
    // A failed read leaves a zeroed sector, which no finder accepts.
    std::vector<quint8> sector(SectorBytes(), 0);
    ReadSourceSectors(first, sector.data(), 1);
    // Identification works on a copy whose extent points at a local, so t is left as it was and e
    // changes only after a find.
    FoundEntry scratch(t);
    FoundEntryExtent found{};
    scratch.extent = &found;
    scratch.extentKind = kExtentKindBlock;
    char16_t extension[33] = {};
    // Only the extents are taken: the detail text of the last find stays.
    const QString detail = gApp.RawFileExt;
    IdentifyRawFile(sector.data(), extension, nullptr, &kFullIdentification, &scratch, quint64(first), false, nullptr);
    gApp.RawFileExt = detail;
    if (found.values[0] == 0 && found.values[1] == 0 && found.values[2] == 0)
        return;
    // The local extent ends with this call, so e receives a heap copy. If the allocation fails, e
    // is left unchanged.
    if (auto *copy = new (std::nothrow) FoundEntryExtent(found)) {
        e.extent = copy;
        e.extentKind = kExtentKindBlock;
    }
}
