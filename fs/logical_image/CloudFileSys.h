// The file-system engine of AFF4-L logical images. It reads no sectors: the
// stream table the container reader built when the image was analysed
// (gApp.CloudFileList) becomes the found tree. Every stream name holding a
// backslash gives its folders (shallow first, in order of first appearance)
// and then its file; a name without one gives no entry. Ids: the root is 2,
// folders are numbered from 3 in the order they are made and files carry
// on the same counter; each stream keeps the id and parent id of its file,
// so preview, hashing and saving find its data. The build releases the
// stream names: a second build over the same table adds nothing until the
// image is analysed again.
//
// Files are filed in the File Type view by their upper-cased extension (or
// "NO EXTENSION FILES") and hashed while scanning when the settings ask for
// it: one walk of the file's chunks feeds every chosen algorithm.
//
// Saved scans: SavedRecords / RestoreRecord are the state block of the
// scan-information file (one record per stream: size, parent id, id,
// fragmented byte, then its fragments); BeginScan takes the engine's source
// back from the file's header. QtCore only.
#pragma once

#include "fs/common/FileSystemReader.h"
#include "model/ExtensionFolders.h"
#include "model/FoundTreeFeed.h"

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <vector>

struct CloudFileItem;
struct FoundEntry;

// A folder of the tree as the build makes it.
struct CloudFolderNode
{
    quint32 id = 0;
    quint32 parentId = 0;
    QString name;
    bool added = false; // its found entry was made
};

class CloudFileSys : public FileSystemReader
{
    Q_OBJECT
public:
    CloudFileSys();
    ~CloudFileSys() override;

    // The scan's limits on outside input: deeper folder paths are cut to
    // this many levels, and names to the model's 255 units.
    static constexpr int kMaxFolderDepth = 512;

    quint32 NextId = 3;
    int ImageType = 0;
    // The folders of the last build, in the order they were made.
    std::vector<CloudFolderNode> TreeFolders;

    // The page's tree-item queue (the engine's own when none is lent).
    // Entries of a loaded scan are filed through the same queue.
    void SetTreeFeed(FoundTreeFeed *feed);
    FoundTreeFeed &TreeFeed() { return *m_feed; }

    // Ids start again at 3; the folder list is forgotten; the found
    // counters, roots and hash table of a new scan.
    void ResetScanData();
    // The container and its forensic image type (the tree is built for 8 only).
    void SetSource(const QString &path, int imageType);
    // The folders and files from the stream table.
    void BuildTree();
    // The found entry of a tree folder; false when the model refused it.
    bool AddFolderNode(CloudFolderNode &node);
    // The found entry of a file, filed in the File Type view (and hashed).
    FoundEntry *AddFileEntry(quint32 id, quint32 parentId, const QString &name, quint64 size);
    // Files an entry under its extension folder; hashes it while scanning.
    bool AddFileToTypeTree(FoundEntry *entry);
    // Every chosen algorithm over the file's data, one walk; true when
    // values were stored.
    bool HashFoundFile(const FoundEntry *entry);
    // Frees the folder list and the File Type folders of the last scan.
    void ClearFileTree();

    // The state block of a scan-information file: one record per stream of
    // the table; `count` gets the number of records.
    static QByteArray SavedRecords(quint32 &count);
    // One record of that block back into the stream table (appended); false
    // for a record that does not parse.
    static bool RestoreRecord(const QByteArray &record);
    // The source from a scan-information header (2033 bytes or more): scan
    // mode, counters cleared, path and image type; false when the header is
    // too short, of no image source, or its container is gone (its path is
    // then sent to the resume page).
    bool BeginScan(const char *header, int size);

private:
    FoundTreeFeed m_ownFeed;
    FoundTreeFeed *m_feed = &m_ownFeed;
    ExtensionFolderList m_typeFolders;
    QMutex m_readLock; // hashing reads of the container never overlap
};

// The program's engine (gApp.CloudReader), made when missing.
CloudFileSys *EnsureCloudReader();
void DeleteCloudReader();
