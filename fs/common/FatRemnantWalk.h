// The folders and files of a FAT file system that used a volume's space
// before another file system was made over it. A reader's cluster search
// notes every free cluster that begins with the "." and ".." entries
// (FatFolderClusterNode); the walk turns them into folder nodes of kind 1,
// placed under their former parent or under "FAT Folders", and the files
// they list into deleted FAT entries that the reader can read (cluster c at
// volume sector dataStart + c x sectorsPerCluster).
//
// The walk is the same for every reader: what differs (how sectors are read,
// how folder nodes and entries are kept, the ids and limits) comes through
// FatRemnantHost and FatRemnantValues.
#pragma once

#include <QHash>
#include <QSet>
#include <QtGlobal>

#include <string>
#include <string_view>

struct FoundEntry;

// A folder cluster of a former FAT file system, met by a cluster search
// (the list is in ascending sector order).
struct FatFolderClusterNode
{
    FatFolderClusterNode *next = nullptr;
    quint32 parentCluster = 0; // first cluster of the parent, from ".." (0 for the root's folders)
    qint64 sector = 0;         // first sector of the cluster, relative to the volume
    quint8 done = 0;           // handled by the walk
    quint32 ownCluster = 0;    // the folder's own first cluster, from "."
    quint8 firstEntry = 0;     // 1: the cluster begins with the "." and ".." entries
};

// Notes the folder cluster of a former FAT that `sector` begins (it holds
// the "." and ".." entries) at the end of a cluster search's list, at
// `volumeSector` of the volume; nothing when no node can be allocated.
void NoteFatFolderCluster(FatFolderClusterNode *&head, FatFolderClusterNode *&tail, const quint8 *sector,
                          qint64 volumeSector);

// The cluster size (sectors) of the former FAT file system from the places
// of its folder clusters: every pair of folders not yet done votes for the
// first 2^k (k 0 to 7) with which their cluster distance gives their sector
// distance; the most votes win, the smaller size on equal votes. Without
// any vote: 2, or with exactly one folder by the volume's size (below 8 GiB
// 8, 16 GiB 16, 32 GiB 32, else 2). *count: the folders in the list.
quint8 EstimateFatClusterSectors(const FatFolderClusterNode *head, quint64 volumeBytes, quint32 *count);

// FAT dates and times of a folder node (0 when unknown).
struct FatRemnantTimes
{
    quint32 createdDate = 0, createdTime = 0;
    quint32 modifiedDate = 0, modifiedTime = 0;
};

// What the walk asks of the reader.
class FatRemnantHost
{
public:
    virtual ~FatRemnantHost() = default;
    // Reads `bytes` from `sector` of the volume; false when the read failed
    // (the buffer may then hold anything the reader left).
    virtual bool ReadSectors(quint64 sector, quint8 *buffer, quint32 bytes) = 0;
    // Waits while the scan is paused; true once the user stopped it.
    virtual bool Stopped() = 0;
    // `walked` folder clusters of the list are done.
    virtual void Progress(quint32 walked) = 0;
    // The id of the FAT folder node (kind 1) keyed by `firstCluster`.
    virtual bool FindFolder(quint32 firstCluster, quint32 *id) = 0;
    // A new FAT folder node; false when it could not be made.
    virtual bool AddFolder(quint32 id, quint32 parentId, quint32 firstCluster, std::u16string_view name,
                           quint8 flags, const FatRemnantTimes &times) = 0;
    // The known node keyed by `firstCluster` takes these times and, when
    // `name` is not empty, this name.
    virtual void UpdateFolder(quint32 firstCluster, std::u16string_view name, const FatRemnantTimes &times) = 0;
    // A file entry (name zero-terminated).
    virtual void AddFile(FoundEntry &entry, const char16_t *name) = 0;
};

// The reader's values for one walk.
struct FatRemnantValues
{
    FatFolderClusterNode *folders = nullptr; // the cluster search's list
    quint32 clusterSectors = 1;              // the FAT cluster size the search estimated
    quint32 sectorBytes = 512;
    qint64 volumeSectors = 0;
    quint64 sizeLimit = 0;     // largest size of an entry in a folder, bytes
    quint64 rootSizeLimit = 0; // largest size of an entry of the former root, bytes
    quint32 fatFoldersId = 0;  // id (and key) of "FAT Folders"
    quint32 rootId = 0;        // its parent, the reader's root
    quint8 entryFlags = 0;     // flags every entry and folder template of the walk takes (the deleted bit at least)
    quint8 decodedFlags = 0;   // flags added to every entry of a folder walk once decoded
    quint32 *nextId = nullptr; // the reader's id counter
    quint8 *fatFoldersMade = nullptr; // the reader's mark that "FAT Folders" exists
    bool writeTimeAsCreated = false;  // an entry's creation time is its write time (the HFS+ reader's live scans)
};

// The values of a walk over `folders` in a volume of `volumeSectors`
// sectors of `sectorBytes`: the cluster size (at least 1 sector), both
// size limits the volume's bytes (nothing of the former volume is larger
// than this one), the ids, the counter and the mark; every entry deleted,
// those decoded remnants as well. A reader with other limits or flags sets
// them after.
FatRemnantValues FatRemnantVolumeValues(FatFolderClusterNode *folders, quint32 clusterSectors, quint32 sectorBytes,
                                        qint64 volumeSectors, quint32 fatFoldersId, quint32 rootId, quint32 *nextId,
                                        quint8 *fatFoldersMade);

class FatRemnantWalk
{
public:
    // Return codes of ParseFatDirEntry.
    enum EntryResult { Invalid = 0, Decoded = 1, LongNameTooLong = 2, VolumeLabel = 3, DotEntry = 4, LongNamePart = 15 };
    static constexpr int kNameUnits = 260;

    FatRemnantWalk(FatRemnantHost &host, const FatRemnantValues &values);

    // The whole walk over the folder list: the former root first (when two
    // folder clusters give its place), then every folder not yet placed.
    void Run();
    // The sector of FAT cluster 2 voted from the folder clusters' places
    // (0: fewer than two); *clusterSectors the voted cluster size.
    static qint64 EstimateFatGeometry(const FatFolderClusterNode *head, quint32 *clusterSectors);
    // The former root folder (cluster 2 at `dataStart`): its folders become
    // root names, its files entries under "FAT Folders". True when an entry
    // was taken.
    bool ReadFatRootFolder(qint64 dataStart, quint32 clusterSectors);
    // Walks a folder read into `buffer` (`length` bytes; `folder` the
    // template of its entries: parent id, base sector, flags) and, depth
    // first, the folders below it. False when an end entry ended it.
    bool ParseFatFolderCluster(const quint8 *buffer, quint32 length, const FoundEntry &folder, quint32 cluster,
                               qint64 baseSector);
    // One entry at `offset` of `buffer` into `entry` and `name`
    // (kNameUnits + 1 units), an EntryResult.
    int ParseFatDirEntry(const quint8 *buffer, quint32 offset, FoundEntry &entry, char16_t *name, qint64 baseSector);
    // The root folder's form: refused entries give false.
    bool ParseFatRootEntry(const quint8 *buffer, quint32 offset, FoundEntry &entry, char16_t *name, quint32 maxCluster);

private:
    struct RootName
    {
        std::u16string name;
        FatRemnantTimes times;
    };
    int DecodeEntry(const quint8 *buffer, quint32 offset, FoundEntry &t, char16_t *name, quint32 clusterLimit,
                    quint64 sizeLimit);
    void MakeFatFolders();
    quint32 ClusterSectors() const { return qMax<quint32>(m_values.clusterSectors, 1u); }

    FatRemnantHost &m_host;
    FatRemnantValues m_values;
    quint32 m_ownId = 0;
    quint8 m_ownMade = 0;
    QHash<quint32, RootName> m_rootNames; // former root's folders by first cluster
    QSet<quint32> m_walked;               // folders whose clusters were read
};
