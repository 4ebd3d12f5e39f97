// Phase 4 of the NTFS deep scan: the folders of a FAT file system that used
// the volume's space before, walked by the shared FAT-remnant walk over the
// folder clusters the cluster search noted. Here the walk's nodes become
// the reader's folder nodes of kind 1 and its files the reader's entries.
#include "fs/ntfs/NTFileSys.h"

#include "core/GlobalApp.h"
#include "fs/common/FatRemnantWalk.h"
#include "fs/common/NodeChain.h"
#include "model/FoundModel.h"

#include <new>

namespace {

constexpr quint32 kRootRecord = 5;
constexpr quint32 kFatFoldersId = 16777214u;
// Units of a name the model keeps.
constexpr int kModelNameUnits = 255;

// Lets the shared walk work on this reader without knowing its types. It holds only a reference,
// so the reader must outlive it.
class NtfsFatRemnantHost final : public FatRemnantHost
{
public:
    explicit NtfsFatRemnantHost(NTFileSys &reader) : m_reader(reader) {}

    bool ReadSectors(quint64 sector, quint8 *buffer, quint32 bytes) override
    {
        return m_reader.ReadVolumeSectors(sector, buffer, bytes) != 0;
    }
    bool Stopped() override { return m_reader.WaitWhilePausedOrStopped(); }
    void Progress(quint32 walked) override { emit m_reader.SetProgressValue((unsigned long)walked); }
    // Looks a folder up by its first cluster; the kind FsFat keeps an NTFS record of the same
    // number from matching. The id is written only when a folder was found.
    bool FindFolder(quint32 firstCluster, quint32 *id) override
    {
        const NtfsFolderNode *node = m_reader.FindFolderNode(firstCluster, FsFat);
        if (node)
            *id = node->record;
        return node != nullptr;
    }
    // A FAT folder has its first cluster as key and the walk's id as record, whereas an NTFS
    // folder uses its record number for both. Returns false, with nothing linked, when there is no
    // memory for the node.
    bool AddFolder(quint32 id, quint32 parentId, quint32 firstCluster, std::u16string_view name, quint8 flags,
                   const FatRemnantTimes &times) override
    {
        auto *node = new (std::nothrow) NtfsFolderNode;
        if (!node)
            return false;
        node->record = id;
        node->parent = parentId;
        node->key = firstCluster;
        node->fsKind = FsFat;
        node->flags = flags;
        SetTimes(node, times);
        SetName(node, name);
        // The node goes into the chain and into the map; both refer to the same object.
        AppendToChain(m_reader.FolderHead, m_reader.FolderTail, node);
        m_reader.AllFolders.insert(firstCluster, node);
        return true;
    }
    // Completes a folder added earlier. The times are always replaced, the name only when a new
    // one is given.
    void UpdateFolder(quint32 firstCluster, std::u16string_view name, const FatRemnantTimes &times) override
    {
        NtfsFolderNode *node = m_reader.FindFolderNode(firstCluster, FsFat);
        if (!node)
            return;
        SetTimes(node, times);
        if (name.empty())
            return;
        // The old buffer is freed first, because SetName overwrites the pointer without releasing
        // it.
        delete[] node->name;
        SetName(node, name.substr(0, kModelNameUnits));
    }
    void AddFile(FoundEntry &entry, const char16_t *name) override { m_reader.AddFoundFile(entry, name); }

private:
    // FAT dates go into the high halves and FAT times into the low halves of fields that hold
    // 64-bit times for NTFS folders. A reader of these fields has to look at fsKind first.
    static void SetTimes(NtfsFolderNode *node, const FatRemnantTimes &times)
    {
        node->createdHigh = times.createdDate;
        node->createdLow = times.createdTime;
        node->modifiedHigh = times.modifiedDate;
        node->modifiedLow = times.modifiedTime;
    }
    static void SetName(NtfsFolderNode *node, std::u16string_view name)
    {
        node->name = NewNameBuffer(name);
        // Length in bytes, two for each unit; a name that could not be allocated counts as 0.
        node->nameBytes = node->name ? quint32(NTFileSys::GetNameLength(node->name)) * 2 : 0;
    }

    NTFileSys &m_reader;
};

} // namespace

// NextId is passed by address, so the walk continues the reader's numbering and its folders cannot
// take ids given to NTFS records. The count of created folders comes back the same way.
FatRemnantValues NTFileSys::FatRemnantWalkValues()
{
    FatRemnantValues v = FatRemnantVolumeValues(FatFolderHead, FatClusterEstimate, SectorBytes(), qint64(VolumeSectors),
                                                kFatFoldersId, kRootRecord, &NextId, &FatFoldersCreated);
    // Folder templates are remnants too.
    v.entryFlags = kEntryDeleted | kEntryRemnantOrSignature;
    v.decodedFlags = v.entryFlags;
    return v;
}

// The noted folder clusters are counted first, only to give the progress bar its maximum; the walk
// then reports how many it has passed.
void NTFileSys::SearchFatRemnants()
{
    BeginPhase(tr("Phase 4 of 5"), 5);
    emit ProcessInfo(tr("Searching FAT files and folders"));
    quint32 nodes = 0;
    for (const FatFolderClusterNode *n = FatFolderHead; n; n = n->next)
        ++nodes;
    emit SetMaxProgressValue((unsigned long)nodes);
    NtfsFatRemnantHost host(*this);
    FatRemnantWalk(host, FatRemnantWalkValues()).Run();
}
