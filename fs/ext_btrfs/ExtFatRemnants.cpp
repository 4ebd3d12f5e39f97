// What a former FAT file system left in the unused blocks of an ext volume.
// The block scans note every sector that begins a FAT folder cluster; when
// they end, the folder places give the former cluster size, and phase 4
// walks the folders through the shared FAT-remnant walk. Its folders become
// folder records of kind FsFat (under their former parent, or under "FAT
// Folders"), the files they list deleted FAT entries that the content walk
// reads as one run from their first cluster.
#include "fs/ext_btrfs/LinuxFileSys.h"

#include "core/GlobalApp.h"
#include "fs/common/FixedFolderIds.h"
#include "fs/common/ReaderSource.h"
#include "fs/common/SectorTests.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"

#include <QCoreApplication>

#include <limits>
#include <new>

namespace {

// The context is fixed to "LinuxFileSys", so translations of the texts passed here must be filed
// under that name.
QString Tr(const char *text)
{
    return QCoreApplication::translate("LinuxFileSys", text);
}

} // namespace

// The shared walk asks this host for sectors and hands it the folders and files it recovers; the
// host files them in the reader's own maps and records. It holds only a reference to the reader,
// and ListFatRemnants keeps it on the stack for one run.
class LinuxFileSys::FatHost final : public FatRemnantHost
{
public:
    explicit FatHost(LinuxFileSys &reader) : m_r(reader) {}

    bool ReadSectors(quint64 sector, quint8 *buffer, quint32 bytes) override
    {
        const quint32 count = bytes / m_r.SectorBytes();
        const quint64 volume = quint64(qMax<qint64>(0, m_r.VolumeSectorCount));
        // The start is tested before the subtraction, which could otherwise wrap. On a volume of
        // 1000 sectors a read at 998 may take 2 sectors; 3 are refused, as is a byte count below
        // one sector.
        if (count == 0 || sector >= volume || count > volume - sector)
            return false;
        return m_r.ReadVolumeSectors(qint64(sector), count, buffer);
    }
    bool Stopped() override { return m_r.WaitWhilePausedOrStopped(); }
    void Progress(quint32 walked) override { emit m_r.SetProgressValue(static_cast<unsigned long>(walked)); }
    bool FindFolder(quint32 firstCluster, quint32 *id) override
    {
        const ExtFolderRecord *f = m_r.m_fatFolderByCluster.value(firstCluster, nullptr);
        if (f)
            *id = f->id;
        return f != nullptr;
    }
    bool AddFolder(quint32 id, quint32 parentId, quint32 firstCluster, std::u16string_view name, quint8 flags,
                   const FatRemnantTimes &times) override
    {
        // A remnant id already held (a damaged chain naming one twice) is
        // not taken again.
        if (m_r.m_fatFolderById.contains(id))
            return false;
        ExtFolderRecord *f =
            m_r.NewFolder(id, parentId, QString::fromUtf16(name.data(), int(name.size())), FsFat);
        f->flags = flags;
        Apply(*f, times);
        // FindFolder and UpdateFolder reach the record through this map, so the folder is known to
        // them only from here on.
        m_r.m_fatFolderByCluster.insert(firstCluster, f);
        // "FAT Folders" hangs under the root at once: the lost-folder
        // passes place the others under it.
        if (parentId == kRootId) {
            m_r.Roles.EnsureRoot();
            FoundEntry e = FolderRecord(id, parentId, FsFat);
            if (AddFolderEntry(m_r.TreeFeed(), e, f->name))
                f->entered = true;
        }
        return true;
    }
    // The times are replaced in any case, but an empty name keeps the one the folder already has.
    // A cluster that is not in the map is ignored.
    void UpdateFolder(quint32 firstCluster, std::u16string_view name, const FatRemnantTimes &times) override
    {
        ExtFolderRecord *f = m_r.m_fatFolderByCluster.value(firstCluster, nullptr);
        if (!f)
            return;
        Apply(*f, times);
        if (!name.empty())
            f->name = QString::fromUtf16(name.data(), int(name.size()));
    }
    void AddFile(FoundEntry &entry, const char16_t *name) override
    {
        entry.fsKind = FsFat;
        m_r.AddFatRemnantFile(entry, QString::fromUtf16(name));
    }

private:
    static void Apply(ExtFolderRecord &f, const FatRemnantTimes &times)
    {
        // Time and date halves stay apart: creation goes to changeTime and createdHigh,
        // modification to modificationTime and modifiedHigh. Code that reads an FsFat record must
        // pair them the same way.
        f.changeTime = times.createdTime;
        f.createdHigh = times.createdDate;
        f.modificationTime = times.modifiedTime;
        f.modifiedHigh = times.modifiedDate;
    }
    LinuxFileSys &m_r;
};

bool LinuxFileSys::NoteFatFolderClusters(quint64 block, const quint8 *data, quint64 available)
{
    const quint32 sectorBytes = SectorBytes();
    const quint64 volume = quint64(qMax<qint64>(0, VolumeSectorCount));
    bool noted = false;
    // Only whole sectors are tested: with 1000 bytes available and 512-byte sectors, sector 0 is
    // looked at and sector 1, which would end at byte 1024, is not.
    for (quint32 s = 0; s < SectorsPerBlock && quint64(s + 1) * sectorBytes <= available; ++s) {
        const quint8 *sector = data + quint64(s) * sectorBytes;
        if (!IsFatFolderStart(sector))
            continue;
        noted = true;
        // A FAT folder opens with its "." and ".." entries of 32 bytes each, which name the
        // folder's own cluster and its parent's.
        const quint32 own = FatEntryCluster(sector);
        const quint32 parent = FatEntryCluster(sector + 32);
        // A cluster takes at least one sector, so a number above the volume's sector count cannot
        // be real. The block still counts as noted.
        if (own > volume || parent > volume)
            continue;
        auto *node = new (std::nothrow) FatFolderClusterNode;
        if (!node)
            continue;
        node->ownCluster = own;
        node->parentCluster = parent;
        // Sectors count from the volume's start: block 100 with 8 sectors per block and s = 3
        // gives sector 803.
        node->sector = qint64(block * SectorsPerBlock + s);
        node->firstEntry = 1;
        InsertFatNode(node);
    }
    return noted;
}

// Takes over the node and keeps the list ascending by sector, with equal sectors in order of
// arrival. FreeFatNodes deletes the nodes.
void LinuxFileSys::InsertFatNode(FatFolderClusterNode *node)
{
    // The scans meet blocks in ascending order: a node mostly goes last.
    if (!m_fatNodes || m_fatNodesTail->sector <= node->sector) {
        (m_fatNodes ? m_fatNodesTail->next : m_fatNodes) = node;
        m_fatNodesTail = node;
        return;
    }
    // Reached only when the node lies before the tail, so m_fatNodesTail stays right. Walking by
    // the address of the link lets a new head be set like any other link.
    FatFolderClusterNode **at = &m_fatNodes;
    while (*at && (*at)->sector <= node->sector)
        at = &(*at)->next;
    node->next = *at;
    *at = node;
}

// Reads one cluster at dataStart as a root folder and adds the folders its entries lead to, where
// the scans have not noted them already.
void LinuxFileSys::AddReferencedFatDirs(qint64 dataStart, quint32 clusterSectors)
{
    const quint32 sectorBytes = SectorBytes();
    const quint64 volume = quint64(qMax<qint64>(0, VolumeSectorCount));
    clusterSectors = qMax<quint32>(clusterSectors, 1u);
    if (dataStart <= 0 || quint64(dataStart) + clusterSectors > volume)
        return;
    std::vector<quint8> root(size_t(clusterSectors) * sectorBytes, 0);
    if (!ReadVolumeSectors(dataStart, clusterSectors, root.data()))
        return;
    std::vector<quint8> head(sectorBytes, 0);
    for (quint32 at = 0; at + 32 <= root.size(); at += 32) {
        if (WaitWhilePausedOrStopped())
            return;
        const quint8 *e = root.data() + at;
        // In a FAT folder a first byte of zero marks the end: no used entry follows it.
        if (e[0] == 0)
            break;
        // Folders only: no long-name part, no volume label.
        if (e[11] == 0x0F || !(e[11] & 0x10) || (e[11] & 0x08) || e[0] == '.')
            continue;
        const quint32 cluster = FatEntryCluster(e);
        if (cluster < 2 || quint64(cluster - 2) > (volume - quint64(dataStart)) / clusterSectors)
            continue;
        // Data clusters are numbered from 2: with dataStart 1000 and 8 sectors per cluster,
        // cluster 5 lies at 1000 + 3 * 8 = 1024.
        const quint64 sector = quint64(dataStart) + quint64(cluster - 2) * clusterSectors;
        // dataStart and the cluster size are estimates, so the target has to confirm them: it must
        // begin a folder whose own entry names the same cluster.
        if (sector >= volume || !ReadVolumeSectors(qint64(sector), 1, head.data()) || !IsFatFolderStart(head.data())
            || FatEntryCluster(head.data()) != cluster)
            continue;
        bool known = false;
        for (const FatFolderClusterNode *n = m_fatNodes; n && !known; n = n->next)
            known = n->ownCluster == cluster;
        if (known)
            continue;
        auto *node = new (std::nothrow) FatFolderClusterNode;
        if (!node)
            return;
        node->ownCluster = cluster;
        node->parentCluster = FatEntryCluster(head.data() + 32);
        node->sector = qint64(sector);
        node->firstEntry = 1;
        InsertFatNode(node);
        ++m_fatCandidateCount;
    }
}

// Needs the full node list, and must run before ListFatRemnants, which passes the cluster size on
// to the walk. Without nodes both values stay 0.
void LinuxFileSys::EstimateFatClusterSize()
{
    m_fatCandidateCount = 0;
    m_fatSectorsPerCluster = 0;
    if (!m_fatNodes)
        return;
    const quint64 volumeBytes = quint64(SectorBytes()) * quint64(qMax<qint64>(0, VolumeSectorCount));
    m_fatSectorsPerCluster = EstimateFatClusterSectors(m_fatNodes, volumeBytes, &m_fatCandidateCount);
}

// The cluster map only points to folder records, so it is emptied and the records stay.
void LinuxFileSys::FreeFatNodes()
{
    while (m_fatNodes) {
        FatFolderClusterNode *next = m_fatNodes->next;
        delete m_fatNodes;
        m_fatNodes = next;
    }
    m_fatNodesTail = nullptr;
    m_fatCandidateCount = 0;
    m_fatSectorsPerCluster = 0;
    m_fatFolderByCluster.clear();
}

void LinuxFileSys::ListFatRemnants()
{
    if (!m_fatNodes || gApp.ScanStopRequested)
        return;
    BeginPhase(Tr("Phase 4 of 5"), 5);
    emit ProcessInfo(Tr("Searching FAT files and folders"));
    quint32 rootClusterSectors = 1;
    const qint64 dataStart = FatRemnantWalk::EstimateFatGeometry(m_fatNodes, &rootClusterSectors);
    if (dataStart > 0)
        AddReferencedFatDirs(dataStart, rootClusterSectors);
    // Set only after AddReferencedFatDirs, which may raise the count.
    emit SetMaxProgressValue(static_cast<unsigned long>(m_fatCandidateCount));
    const FatRemnantValues v = FatRemnantVolumeValues(m_fatNodes, m_fatSectorsPerCluster, SectorBytes(),
                                                      VolumeSectorCount, kFatRemnantFoldersId, kRootId, &m_nextId,
                                                      &m_fatFoldersMade);
    FatHost host(*this);
    FatRemnantWalk(host, v).Run();
}

void LinuxFileSys::AddFatRemnantFile(FoundEntry &t, const QString &name)
{
    const QString shown = name.isEmpty() ? QString::number(t.id) : name.left(kMaxEntryNameUnits);
    // The folder record has to exist before its files: a file with an unknown parent id is
    // dropped.
    ExtFolderRecord *folder = m_fatFolderById.value(t.parentId, nullptr);
    if (!folder)
        return;
    if (CategoryFilterActive(gApp.ScanCategoryFlags)) {
        if (!IsExtensionSelected(shown))
            return;
        // Under a category filter the ancestors are made only once a file has passed it, so a
        // folder without a matching file gets no entry here.
        CreateAncestorFolders(folder);
    }
    if (!gApp.FoundListHead)
        CreateRootEntry(RootKindExt);
    // A size that would fill the whole volume is not believed. With 1000 sectors of 512 bytes,
    // 512000 bytes become 0, while 511999 bytes give 999 sectors and stay.
    if (t.size / qMax<quint32>(SectorBytes(), 1) >= quint64(qMax<qint64>(VolumeSectorCount, 0)))
        t.size = 0;
    t.treeMark = kMarkUnchecked;
    // The draft is built from t, so the changes to its size and mark have to come first.
    FoundFileDraft draft(t);
    FoundEntry *made = FileFoundRecord(draft, NameView(shown), [](FoundEntry &f) { f.parentAttached = 1; });
    if (!made)
        return;
    m_parentRefs.push_back({folder->id, FsFat});
    GroupNoExtensionFiles(made);
}
