// Phase 4 of the exFAT deep scan: the folders of a FAT file system that used
// the volume's space before, walked by the shared FAT-remnant walk over the
// folder clusters the free-cluster search noted. The walk's folders become
// the reader's folder nodes of kind 1, which the final phase places below
// "FAT Folders", and its files the reader's found files of kind 1.
#include "fs/fat/CexFAT.h"

#include "core/GlobalApp.h"
#include "fs/common/FatRemnantWalk.h"
#include "fs/common/NodeChain.h"
#include "fs/fat/ExFatRecords.h"
#include "model/FoundEntry.h"

#include <algorithm>
#include <limits>
#include <new>

class ExFatFatRemnantHost final : public FatRemnantHost
{
public:
    explicit ExFatFatRemnantHost(CexFAT &reader) : m_reader(reader) {}

    bool ReadSectors(quint64 sector, quint8 *buffer, quint32 bytes) override
    {
        const quint32 sectorBytes = m_reader.SectorBytes();
        const quint32 count = bytes / sectorBytes;
        if (count == 0 || sector > quint64(std::numeric_limits<qint64>::max()))
            return false;
        return m_reader.ReadVolumeSectors(qint64(sector), count, buffer);
    }
    bool Stopped() override { return m_reader.WaitWhilePausedOrStopped(); }
    void Progress(quint32 walked) override { emit m_reader.SetProgressValue((unsigned long)walked); }
    bool FindFolder(quint32 firstCluster, quint32 *id) override
    {
        const quint32 found = m_reader.FindFolderNode(firstCluster, FsFat);
        if (found)
            *id = found;
        return found != 0;
    }
    bool AddFolder(quint32 id, quint32 parentId, quint32 firstCluster, std::u16string_view name, quint8 flags,
                   const FatRemnantTimes &times) override
    {
        ExFatFolderNode *node = m_reader.NewFolderNode(id, parentId, firstCluster, times.createdDate,
                                                       times.modifiedDate, flags, FsFat, name.data(),
                                                       int(name.size()), 0);
        if (!node)
            return false;
        node->createdLow = times.createdTime;
        node->modifiedLow = times.modifiedTime;
        AppendToChain(m_reader.m_folderHead, m_reader.m_folderTail, node);
        m_reader.m_allFolders.insert(firstCluster, node);
        return true;
    }
    void UpdateFolder(quint32 firstCluster, std::u16string_view name, const FatRemnantTimes &times) override
    {
        for (auto it = m_reader.m_allFolders.find(firstCluster);
             it != m_reader.m_allFolders.end() && it.key() == firstCluster; ++it) {
            ExFatFolderNode *node = it.value();
            if (node->kind != FsFat)
                continue;
            node->createdHigh = times.createdDate;
            node->createdLow = times.createdTime;
            node->modifiedHigh = times.modifiedDate;
            node->modifiedLow = times.modifiedTime;
            if (!name.empty()) {
                const int units = qMin(int(name.size()), kMaxEntryNameUnits);
                auto *copy = new (std::nothrow) char16_t[size_t(units) + 1];
                if (copy) {
                    std::copy(name.data(), name.data() + units, copy);
                    copy[units] = 0;
                    delete[] node->name;
                    node->name = copy;
                    node->nameLength = quint32(units) * 2;
                }
            }
            return;
        }
    }
    void AddFile(FoundEntry &entry, const char16_t *name) override { m_reader.AddFoundFile(entry, name); }

private:
    CexFAT &m_reader;
};

void CexFAT::SearchFatRemnants()
{
    quint32 nodes = 0;
    for (const FatFolderClusterNode *n = FatFolderHead; n; n = n->next)
        ++nodes;
    emit SetMaxProgressValue((unsigned long)nodes);
    const quint32 sectorBytes = SectorBytes();
    // Folder templates carry the deleted mark only; decoded entries are
    // remnants as well.
    FatRemnantValues v = FatRemnantVolumeValues(FatFolderHead, FatRemnantCluster, sectorBytes, VolumeLength,
                                                kExFatFatFoldersId, kExFatRootId, &NextId, &FatFoldersMade);
    // Nothing of the former volume is larger than the exFAT data region.
    const qint64 dataSectors = qMax<qint64>(VolumeLength - qint64(FatOffset) - qint64(FatLength), 0);
    v.sizeLimit = quint64(dataSectors) * sectorBytes;
    v.rootSizeLimit = qMin<quint64>(v.sizeLimit, quint64(SectorsPerCluster) * ClusterCount * sectorBytes);
    ExFatFatRemnantHost host(*this);
    FatRemnantWalk(host, v).Run();
}
