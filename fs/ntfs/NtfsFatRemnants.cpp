// Phase 4 of the NTFS deep scan: the folders of a FAT file system that used
// the volume's space before. The cluster search noted every free cluster
// that begins with the "." and ".." entries; here they become folder nodes
// of kind 1, placed under their former parent or under "FAT Folders", and
// the files they list become deleted FAT entries whose clusters the NTFS
// reader can read (cluster c at volume start + base sector + c x sectors per
// cluster). The folders are walked depth first from an explicit stack, each
// folder once.
#include "fs/ntfs/NTFileSys.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "fs/common/NodeChain.h"
#include "fs/common/SectorTests.h"
#include "model/FoundModel.h"

#include <cstring>
#include <new>

namespace {

constexpr quint32 kRootRecord = 5;
constexpr quint32 kFatFoldersId = 16777214u;
constexpr quint32 kEntryBytes = 32;
constexpr int kNameUnits = 260;
// Long-name parts one entry may take (20 x 13 = 260 units).
constexpr int kLongNameParts = 20;
// Folders open at once in the walk: a chain deeper than this is not read
// further (every folder is read once anyway).
constexpr size_t kMaxFolderDepth = 256;
constexpr quint8 kAttrLongName = 0x0F;
constexpr quint8 kAttrLabel = 0x08;
constexpr quint8 kAttrDirectory = 0x10;
constexpr quint8 kAttrArchive = 0x20;

bool ValidFatDate(quint16 date)
{
    const int month = (date >> 5) & 0x0F;
    return date != 0 && month >= 1 && month <= 12 && (date & 0x1F) != 0;
}

// The entry's times into the template: modification from bytes 22/24,
// creation from 14/16 when its date is a date, else the modification's.
void TakeFatTimes(const quint8 *e, FoundEntry &t)
{
    t.modifiedTimeLow = ReadLittleEndian16(e + 22);
    t.modifiedTimeHigh = ReadLittleEndian16(e + 24);
    const quint16 createdDate = ReadLittleEndian16(e + 16);
    if (ValidFatDate(createdDate)) {
        t.createdTimeLow = ReadLittleEndian16(e + 14);
        t.createdTimeHigh = createdDate;
    } else {
        t.createdTimeLow = t.modifiedTimeLow;
        t.createdTimeHigh = t.modifiedTimeHigh;
    }
}

// The long name of the entry at `offset`, from the long-name parts right
// before it (nearest first, no checksum): its length, 0 when there is none
// (or the run reaches the buffer's first entry), -1 when it has more than
// 20 parts.
int LongName(const quint8 *buffer, quint32 offset, char16_t *name)
{
    static const int kUnitOffsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    int length = 0;
    int parts = 0;
    bool ended = false;
    for (qint64 at = qint64(offset) - kEntryBytes; at >= 0; at -= kEntryBytes) {
        const quint8 *part = buffer + at;
        if (part[11] != kAttrLongName)
            return length;
        if (at == 0)
            return 0; // the run may have begun before this buffer
        if (++parts > kLongNameParts)
            return -1;
        for (int u : kUnitOffsets) {
            const char16_t c = char16_t(ReadLittleEndian16(part + u));
            if (c == 0 || c == 0xFFFF)
                ended = true;
            if (!ended && length < kNameUnits)
                name[length++] = c == u'/' ? u'-' : c;
        }
    }
    return 0;
}

QString FolderCaption(quint32 cluster)
{
    return NTFileSys::tr("Folder") + QLatin1Char(' ') + QString::number(cluster);
}

} // namespace

// --- The pass --------------------------------------------------------------------------------------

void NTFileSys::SearchFatRemnants()
{
    BeginPhase(tr("Phase 4 of 5"), 5);
    emit ProcessInfo(tr("Searching FAT files and folders"));
    quint32 nodes = 0;
    for (const FatFolderClusterNode *n = FatFolderHead; n; n = n->next)
        ++nodes;
    emit SetMaxProgressValue((unsigned long)nodes);
    FatWalkedFolders.clear();

    const quint32 spc = qMax<quint32>(FatClusterEstimate, 1u);
    const quint32 sectorBytes = SectorBytes();
    const quint32 bufferBytes = 4 * spc * sectorBytes;
    std::vector<quint8> buffer(bufferBytes, 0);

    quint32 rootClusterSectors = 1;
    const qint64 dataStart = EstimateFatGeometry(&rootClusterSectors);
    if (dataStart != 0)
        ReadFatRootFolder(dataStart, rootClusterSectors);

    // A node of this pass, appended to the folder-node list and entered in
    // the all-folders hash.
    auto append = [this](quint32 record, quint32 parent, quint32 key, const QString &name, quint8 flags) {
        auto *node = new (std::nothrow) NtfsFolderNode;
        if (!node)
            return static_cast<NtfsFolderNode *>(nullptr);
        node->record = record;
        node->parent = parent;
        node->key = key;
        node->fsKind = FsFat;
        node->flags = flags;
        node->name = NewNameBuffer(name.left(kNameUnits));
        node->nameBytes = node->name ? quint32(GetNameLength(node->name)) * 2 : 0;
        AppendToChain(FolderHead, FolderTail, node);
        AllFolders.insert(key, node);
        return node;
    };

    quint32 walked = 0;
    for (FatFolderClusterNode *node = FatFolderHead; node; node = node->next) {
        if (node->done)
            continue;
        if (WaitWhilePausedOrStopped())
            break;
        if (walked % 8 == 0)
            emit SetProgressValue((unsigned long)walked);
        const qint64 base = node->sector - qint64(node->ownCluster) * spc;
        // A folder whose parent is in the list waits for its parent's walk.
        const FatFolderClusterNode *parentNode = nullptr;
        for (const FatFolderClusterNode *p = FatFolderHead; p && !parentNode; p = p->next)
            if (p->ownCluster == node->parentCluster)
                parentNode = p;
        if (parentNode && !parentNode->done)
            continue;
        if (parentNode && FindFolderNode(node->ownCluster, FsFat)) {
            node->done = 1;
            continue;
        }
        NtfsFolderNode *folder = nullptr;
        if (NtfsFolderNode *parent = FindFolderNode(node->parentCluster, FsFat)) {
            node->done = 1;
            folder = append(NextId++, parent->record, node->ownCluster, FolderCaption(node->ownCluster), kEntryDeleted);
        } else {
            if (!FatFoldersCreated) {
                append(kFatFoldersId, kRootRecord, kFatFoldersId, tr("FAT Folders"), 0);
                FatFoldersCreated = 1;
            }
            quint32 parentRecord = kFatFoldersId;
            if (node->parentCluster != 0) {
                // The unknown parent's placeholder takes the next id without
                // using it up; the folder below it takes that id too and the
                // counter moves on.
                append(NextId, kFatFoldersId, node->parentCluster, FolderCaption(node->parentCluster), 0);
                parentRecord = NextId++;
            }
            const FatRootName *root = dataStart > 0 ? FatRootNameIndex.value(node->ownCluster, nullptr) : nullptr;
            const QString name = root ? QString::fromUtf16(root->name, GetNameLength(root->name))
                                      : FolderCaption(node->ownCluster);
            folder = append(NextId++, parentRecord, node->ownCluster, name, 0);
            if (folder && root) {
                folder->createdHigh = root->createdDate;
                folder->createdLow = root->createdTime;
                folder->modifiedHigh = root->modifiedDate;
                folder->modifiedLow = root->modifiedTime;
            }
            node->done = 1;
        }
        if (!folder)
            continue;
        // The folder's clusters; a failed read looks like an empty folder.
        FoundEntry t{};
        t.parentId = folder->record;
        t.dataStart = quint64(base);
        t.entryFlags = kEntryDeleted;
        std::memset(buffer.data(), 0, 8);
        ReadVolumeSectors(quint64(qMax<qint64>(node->sector, 0)), buffer.data(), bufferBytes);
        FatWalkedFolders.insert(node->ownCluster);
        ParseFatFolderCluster(buffer.data(), bufferBytes, t, node->ownCluster, base);
        ++walked;
    }
    FreeFatRootNames();
    FatWalkedFolders.clear();
}

qint64 NTFileSys::EstimateFatGeometry(quint32 *clusterSectors)
{
    *clusterSectors = 1;
    if (!FatFolderHead || !FatFolderHead->next)
        return 0;
    quint32 votes[9] = {};
    for (const FatFolderClusterNode *p = FatFolderHead, *c = p->next; c; p = c, c = c->next) {
        if (c->ownCluster == p->ownCluster)
            continue;
        const qint64 clusters = qint64(quint32(c->ownCluster - p->ownCluster));
        const qint64 r = (c->sector - p->sector) / clusters;
        for (int k = 0; k < 9; ++k)
            if (r == (qint64(1) << k))
                ++votes[k];
    }
    quint32 best = 0;
    for (int k = 0; k < 9; ++k) {
        if (votes[k] > best) { // equal votes keep the smaller size
            best = votes[k];
            *clusterSectors = 1u << k;
        }
    }
    return FatFolderHead->sector - qint64(quint32(FatFolderHead->ownCluster - 2)) * *clusterSectors;
}

bool NTFileSys::ReadFatRootFolder(qint64 dataStart, quint32 clusterSectors)
{
    const quint32 sectorBytes = SectorBytes();
    const quint32 maxCluster = quint32((VolumeSectors - dataStart) / qMax<quint32>(clusterSectors, 1u) + 2);
    const quint32 bytes = clusterSectors * sectorBytes;
    std::vector<quint8> cluster(bytes, 0);
    if (dataStart < 0)
        return false;
    ReadVolumeSectors(quint64(dataStart), cluster.data(), bytes);
    bool taken = false;
    for (quint32 at = 0; at + kEntryBytes <= bytes; at += kEntryBytes) {
        if (WaitWhilePausedOrStopped())
            break;
        const quint8 *e = cluster.data() + at;
        if (e[0] == 0)
            break;
        const quint8 attribute = e[11];
        if ((attribute & 0xC0) || attribute == kAttrLongName || attribute < 8 || (attribute & kAttrLabel))
            continue;
        const quint32 first = FatEntryCluster(e);
        if (first < 2 || first >= maxCluster)
            continue;
        if (ReadLittleEndian32(e + 28) / sectorBytes > quint64(qMax<qint64>(VolumeSectors, 0)))
            continue;
        if (!ValidFatDate(ReadLittleEndian16(e + 24)))
            continue;
        if (attribute & kAttrArchive) {
            bool forbidden = false;
            for (int i = 0; i < 8; ++i)
                forbidden = forbidden || (e[i] != 0 && std::strchr("\"*/:<>?\\|", e[i]) != nullptr);
            if (forbidden)
                continue;
        }
        FoundEntry t{};
        char16_t name[kNameUnits + 1] = {};
        if (!ParseFatRootEntry(cluster.data(), at, t, name, maxCluster))
            continue;
        t.fsKind = FsFat;
        taken = true;
        if (attribute & kAttrDirectory) {
            if (auto *root = new (std::nothrow) FatRootName) {
                root->cluster = first;
                root->name = NewNameBuffer(std::u16string_view(name, size_t(GetNameLength(name))));
                root->nameBytes = quint32(GetNameLength(name)) * 2;
                root->createdDate = t.createdTimeHigh;
                root->createdTime = t.createdTimeLow;
                root->modifiedDate = t.modifiedTimeHigh;
                root->modifiedTime = t.modifiedTimeLow;
                AppendToChain(FatRootNameHead, FatRootNameTail, root);
                FatRootNameIndex.insert(first, root);
            }
            continue;
        }
        // A file of the former root: below "FAT Folders", made here when no
        // folder has made it yet.
        if (!FatFoldersCreated) {
            if (auto *node = new (std::nothrow) NtfsFolderNode) {
                node->record = node->key = kFatFoldersId;
                node->parent = kRootRecord;
                node->fsKind = FsFat;
                node->name = NewNameBuffer(tr("FAT Folders"));
                node->nameBytes = quint32(GetNameLength(node->name)) * 2;
                AppendToChain(FolderHead, FolderTail, node);
                AllFolders.insert(kFatFoldersId, node);
                FatFoldersCreated = 1;
            }
        }
        t.parentId = kFatFoldersId;
        t.entryFlags |= kEntryDeleted | kEntryRemnantOrSignature;
        t.sectorsPerCluster = quint8(clusterSectors);
        t.dataStart = quint64(dataStart - 2 * qint64(clusterSectors));
        AddFoundFile(t, name);
    }
    return taken;
}

// --- Folders --------------------------------------------------------------------------------------

bool NTFileSys::ParseFatFolderCluster(const quint8 *buffer, quint32 length, const FoundEntry &folder,
                                      quint32 cluster, qint64 baseSector)
{
    const quint32 spc = qMax<quint32>(FatClusterEstimate, 1u);
    const quint32 clusterBytes = spc * SectorBytes();
    const quint32 readBytes = 4 * clusterBytes;
    // One frame per folder being walked: its bytes, the next slot, the
    // template of its entries.
    struct Frame
    {
        std::vector<quint8> bytes;
        quint32 offset = 0;
        FoundEntry folder{};
        quint32 cluster = 0;
    };
    std::vector<Frame> stack(1);
    stack[0].bytes.assign(buffer, buffer + length);
    stack[0].folder = folder;
    stack[0].cluster = cluster;
    bool ended = false;
    while (!stack.empty()) {
        Frame &f = stack.back();
        if (f.offset + kEntryBytes > f.bytes.size()) {
            stack.pop_back();
            continue;
        }
        if (WaitWhilePausedOrStopped())
            return false;
        const quint32 at = f.offset;
        f.offset += kEntryBytes;
        if (f.bytes[at] == 0) {
            ended = true;
            stack.pop_back();
            continue;
        }
        FoundEntry t = f.folder;
        t.entryFlags |= kEntryDeleted | kEntryRemnantOrSignature;
        char16_t name[kNameUnits + 1] = {};
        const int result = ParseFatDirEntry(f.bytes.data(), at, t, name, f.cluster, baseSector);
        if (result == 0) {
            // From the first cluster's last slot on, an invalid entry ends
            // the folder: the clusters read after it need not be its own.
            if (at != 0 && at + kEntryBytes >= clusterBytes)
                stack.pop_back();
            continue;
        }
        if (result != 1 || t.attributes == 0)
            continue;
        t.fsKind = FsFat;
        if (!(t.attributes & kAttrDirectory)) {
            AddFoundFile(t, name);
            continue;
        }
        const quint32 first = quint32(t.location);
        if (FindFolderNode(first, FsFat)) {
            UpdateFatFolderNode(t, name);
            continue;
        }
        auto *node = new (std::nothrow) NtfsFolderNode;
        if (!node)
            continue;
        node->record = t.id;
        node->parent = t.parentId;
        node->key = first;
        node->fsKind = FsFat;
        node->createdHigh = t.createdTimeHigh;
        node->createdLow = t.createdTimeLow;
        node->modifiedHigh = t.modifiedTimeHigh;
        node->modifiedLow = t.modifiedTimeLow;
        node->flags = kEntryDeleted;
        node->name = NewNameBuffer(std::u16string_view(name, size_t(GetNameLength(name))));
        node->nameBytes = quint32(GetNameLength(name)) * 2;
        AppendToChain(FolderHead, FolderTail, node);
        AllFolders.insert(first, node);
        for (FatFolderClusterNode *n = FatFolderHead; n; n = n->next) {
            if (n->ownCluster == first) {
                n->done = 1;
                break;
            }
        }
        // Its own clusters, once per folder and not past the depth limit.
        if (FatWalkedFolders.contains(first) || stack.size() >= kMaxFolderDepth)
            continue;
        FatWalkedFolders.insert(first);
        Frame child;
        child.bytes.assign(readBytes, 0);
        const qint64 sector = baseSector + qint64(spc) * first;
        if (sector >= 0)
            ReadVolumeSectors(quint64(sector), child.bytes.data(), readBytes);
        if (child.bytes[0] != '.' || child.bytes[32] != '.' || child.bytes[33] != '.')
            continue;
        child.folder = FoundEntry{};
        child.folder.parentId = node->record;
        child.folder.dataStart = quint64(baseSector);
        child.folder.entryFlags = kEntryDeleted | kEntryRemnantOrSignature;
        child.cluster = first;
        stack.push_back(std::move(child));
    }
    return !ended;
}

namespace {

// Steps of an entry the folder form and the root form share: the result
// code (1 decoded), its first cluster checked against `clusterLimit`.
int DecodeFatEntry(NTFileSys &reader, const quint8 *buffer, quint32 offset, FoundEntry &t, char16_t *name,
                   quint32 clusterLimit)
{
    const quint8 *e = buffer + offset;
    if (e[0] == '.')
        return 4;
    if (e[0] == 0)
        return 0;
    t.attributes = e[11];
    if (t.attributes == kAttrLongName)
        return 15;
    if (t.attributes & kAttrLabel)
        return 3;
    const quint32 first = FatEntryCluster(e);
    if (first < 2 || first >= clusterLimit)
        return 0;
    t.location = first;
    t.id = reader.NextId++;
    TakeFatTimes(e, t);
    const quint64 size = ReadLittleEndian32(e + 28);
    const quint64 volumeBytes = quint64(qMax<qint64>(reader.VolumeSectors, 0)) * reader.SectorBytes();
    if (size > volumeBytes)
        return 0;
    t.size = (t.attributes & kAttrDirectory) ? 0 : size;
    int length = LongName(buffer, offset, name);
    if (length < 0)
        return 2;
    if (length == 0)
        length = FatShortName(e, name);
    if (length == 0)
        return 0;
    name[length] = 0;
    if (t.attributes & 0x04)
        t.detailFlags |= 0x80;
    if (e[0] == 0xE5 || (t.entryFlags & kEntryDeleted))
        t.entryFlags |= kEntryDeleted;
    return 1;
}

} // namespace

int NTFileSys::ParseFatDirEntry(const quint8 *buffer, quint32 offset, FoundEntry &t, char16_t *name,
                                quint32 folderCluster, qint64 baseSector)
{
    Q_UNUSED(folderCluster);
    const quint32 spc = qMax<quint32>(FatClusterEstimate, 1u);
    const int result = DecodeFatEntry(*this, buffer, offset, t, name, quint32(qMax<qint64>(VolumeSectors, 0) / spc));
    if (result != 1)
        return result;
    if (t.attributes & kAttrDirectory) {
        t.attributes = kAttrDirectory;
        // A folder whose high cluster word was cleared: the first of the
        // clusters with high-word low byte 1 to 14 that begins with "." and "..".
        const quint8 *e = buffer + offset;
        std::vector<quint8> sector(SectorBytes(), 0);
        auto isFolderStart = [&](quint32 cluster) {
            const qint64 at = baseSector + qint64(spc) * cluster;
            std::fill(sector.begin(), sector.end(), 0);
            if (at < 0 || !ReadVolumeSectors(quint64(at), sector.data(), SectorBytes()))
                return false;
            return sector[0] == '.' && sector[32] == '.' && sector[33] == '.';
        };
        if (!isFolderStart(quint32(t.location))) {
            for (quint32 k = 1; k <= 14; ++k) {
                const quint32 candidate = ReadLittleEndian16(e + 26) | (k << 16) | (quint32(e[21]) << 24);
                if (isFolderStart(candidate)) {
                    t.location = candidate;
                    break;
                }
            }
        }
    }
    t.sectorsPerCluster = quint8(spc);
    t.entryFlags |= kEntryRemnantOrSignature;
    t.dataStart = quint64(baseSector);
    return 1;
}

bool NTFileSys::ParseFatRootEntry(const quint8 *buffer, quint32 offset, FoundEntry &t, char16_t *name,
                                  quint32 maxCluster)
{
    return DecodeFatEntry(*this, buffer, offset, t, name, maxCluster) == 1;
}

void NTFileSys::UpdateFatFolderNode(const FoundEntry &t, const char16_t *name)
{
    NtfsFolderNode *node = FindFolderNode(quint32(t.location), t.fsKind);
    if (!node)
        return;
    node->createdHigh = t.createdTimeHigh;
    node->createdLow = t.createdTimeLow;
    node->modifiedHigh = t.modifiedTimeHigh;
    node->modifiedLow = t.modifiedTimeLow;
    const int length = qMin(GetNameLength(name), 255);
    if (length == 0)
        return;
    delete[] node->name;
    node->name = NewNameBuffer(std::u16string_view(name, size_t(length)));
    node->nameBytes = quint32(length) * 2;
}
