/*
 * Rebuilds the folders and files of a former FAT from a list of its folder clusters and hands them
 * to the host. Run first votes for the place of cluster 2 and reads the root there for names and
 * times, then takes the listed folders in turn, finds or makes a parent for each and parses its
 * clusters depth first. The root form and the folder form share DecodeEntry, which draws ids from
 * the same counter as Run. `done` marks tell the list loop which folders the descent has already
 * placed. The functions at the end come earlier in time: they build the list and estimate the
 * cluster size the walk needs.
 */
#include "fs/common/FatRemnantWalk.h"

#include "core/ByteOrder.h"
#include "fs/common/NodeChain.h"
#include "fs/common/SectorTests.h"
#include "model/FoundEntry.h"

#include <QCoreApplication>

#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr quint32 kEntryBytes = 32;
// Long-name parts one entry may take (20 x 13 = 260 units).
constexpr int kLongNameParts = 20;
// Folders open at once in the walk: a chain deeper than this is not read
// further (every folder is read once anyway).
constexpr size_t kMaxFolderDepth = 256;
constexpr quint8 kAttrLongName = 0x0F;
constexpr quint8 kAttrLabel = 0x08;
constexpr quint8 kAttrDirectory = 0x10;
constexpr quint8 kAttrArchive = 0x20;

// Month sits in bits 5 to 8 and day in bits 0 to 4: 0x5021 gives month 1, day 1. The day is not
// checked against the month's length, so 31 February passes.
bool ValidFatDate(quint16 date)
{
    const int month = (date >> 5) & 0x0F;
    return date != 0 && month >= 1 && month <= 12 && (date & 0x1F) != 0;
}

// The entry's times into the template: modification from bytes 22/24,
// creation from 14/16 when its date is a date (and `writeTimeAsCreated` is
// clear), else the modification's.
void TakeFatTimes(const quint8 *e, FoundEntry &t, bool writeTimeAsCreated)
{
    t.modifiedTimeLow = ReadLittleEndian16(e + 22);
    t.modifiedTimeHigh = ReadLittleEndian16(e + 24);
    const quint16 createdDate = ReadLittleEndian16(e + 16);
    if (!writeTimeAsCreated && ValidFatDate(createdDate)) {
        t.createdTimeLow = ReadLittleEndian16(e + 14);
        t.createdTimeHigh = createdDate;
    } else {
        t.createdTimeLow = t.modifiedTimeLow;
        t.createdTimeHigh = t.modifiedTimeHigh;
    }
}

FatRemnantTimes TimesOf(const FoundEntry &t)
{
    FatRemnantTimes times;
    // TakeFatTimes keeps the date in the High half and the time in the Low half.
    times.createdDate = t.createdTimeHigh;
    times.createdTime = t.createdTimeLow;
    times.modifiedDate = t.modifiedTimeHigh;
    times.modifiedTime = t.modifiedTimeLow;
    return times;
}

// Stops at kNameUnits, so a name that fills all 260 units is measured without reading on.
int NameLength(const char16_t *name)
{
    int n = 0;
    while (n < FatRemnantWalk::kNameUnits && name[n])
        ++n;
    return n;
}

// The long name of the entry at `offset`, from the long-name parts right
// before it (nearest first, no checksum): its length, 0 when there is none
// (or the run reaches the buffer's first entry), -1 when it has more than
// 20 parts.
int LongName(const quint8 *buffer, quint32 offset, char16_t *name)
{
    // Byte offsets of the 13 UTF-16 units in a part; the gaps hold its attribute, type, checksum
    // and cluster fields.
    static const int kUnitOffsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    int length = 0;
    int parts = 0;
    bool ended = false;
    // Parts are stored last first, so going backwards from the entry yields the name from its
    // beginning. The signed 64-bit offset can drop below zero and end the loop; an entry at offset
    // 0 has no room for parts and gives 0.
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
            // Once set, this holds for the remaining parts too, so padding after the terminator
            // adds nothing to the name.
            if (c == 0 || c == 0xFFFF)
                ended = true;
            // A slash would read as a path separator, so it becomes a hyphen.
            if (!ended && length < FatRemnantWalk::kNameUnits)
                name[length++] = c == u'/' ? u'-' : c;
        }
    }
    return 0;
}

// Stands in for a name that is not known, for example "Folder 57" for cluster 57, with the word
// translated.
std::u16string FolderCaption(quint32 cluster)
{
    const QString caption = QCoreApplication::translate("FatRemnantWalk", "Folder") + QLatin1Char(' ')
                            + QString::number(cluster);
    return caption.toStdU16String();
}

} // namespace

FatRemnantWalk::FatRemnantWalk(FatRemnantHost &host, const FatRemnantValues &values) : m_host(host), m_values(values)
{
    // Without a counter or mark from the reader, the walk uses its own, which start at 0 and live
    // as long as this object.
    if (!m_values.nextId)
        m_values.nextId = &m_ownId;
    if (!m_values.fatFoldersMade)
        m_values.fatFoldersMade = &m_ownMade;
}

// The mark is set only when the host made the node, so a failed attempt is repeated at the next
// call. As the mark can belong to the reader, a node made before this walk is not made twice.
void FatRemnantWalk::MakeFatFolders()
{
    if (*m_values.fatFoldersMade)
        return;
    const QString name = QCoreApplication::translate("FatRemnantWalk", "FAT Folders");
    if (m_host.AddFolder(m_values.fatFoldersId, m_values.rootId, m_values.fatFoldersId, name.toStdU16String(), 0,
                         FatRemnantTimes()))
        *m_values.fatFoldersMade = 1;
}

void FatRemnantWalk::Run()
{
    m_walked.clear();
    m_rootNames.clear();
    const quint32 spc = ClusterSectors();
    // Four clusters are read in one go, on the assumption that a folder continues right behind its
    // first cluster. With 8 sectors of 512 bytes that is 16384 bytes, or 512 slots.
    const quint32 bufferBytes = 4 * spc * m_values.sectorBytes;
    std::vector<quint8> buffer(bufferBytes, 0);
    // A reference, because DecodeEntry advances the same counter while folders are parsed; a copy
    // would hand out ids twice.
    quint32 &nextId = *m_values.nextId;

    quint32 rootClusterSectors = 1;
    const qint64 dataStart = EstimateFatGeometry(m_values.folders, &rootClusterSectors);
    if (dataStart != 0)
        ReadFatRootFolder(dataStart, rootClusterSectors);

    quint32 walked = 0;
    quint32 known = 0;
    for (FatFolderClusterNode *node = m_values.folders; node; node = node->next) {
        if (node->done)
            continue;
        if (m_host.Stopped())
            break;
        if (walked % 8 == 0)
            m_host.Progress(walked);
        // The sector where cluster 0 would lie, so that cluster c is at base + c x spc. A folder
        // with cluster 10 at sector 1080 and 8 sectors a cluster gives 1000, which puts cluster 12
        // at 1096. It is worked out for each node, so the list may hold folders of differently
        // placed file systems.
        const qint64 base = node->sector - qint64(node->ownCluster) * spc;
        // A folder whose parent is in the list waits for its parent's walk.
        const FatFolderClusterNode *parentNode = nullptr;
        for (const FatFolderClusterNode *p = m_values.folders; p && !parentNode; p = p->next)
            if (p->ownCluster == node->parentCluster)
                parentNode = p;
        // The list is gone through once; a node passed over here gets its place when the parent's
        // entries lead to it in ParseFatFolderCluster.
        if (parentNode && !parentNode->done)
            continue;
        // The folder already has a node under this key, so it gets no second one.
        if (parentNode && m_host.FindFolder(node->ownCluster, &known)) {
            node->done = 1;
            continue;
        }
        quint32 folderId = 0;
        bool made = false;
        quint32 parentId = 0;
        if (m_host.FindFolder(node->parentCluster, &parentId)) {
            node->done = 1;
            folderId = nextId++;
            made = m_host.AddFolder(folderId, parentId, node->ownCluster, FolderCaption(node->ownCluster),
                                    m_values.entryFlags & kEntryDeleted, FatRemnantTimes());
        } else {
            MakeFatFolders();
            parentId = m_values.fatFoldersId;
            // Parent cluster 0 means the former root, whose folders go directly below "FAT
            // Folders" without a placeholder.
            if (node->parentCluster != 0) {
                // The unknown parent's placeholder takes the next id without
                // using it up; the folder below it takes that id too and the
                // counter moves on.
                m_host.AddFolder(nextId, m_values.fatFoldersId, node->parentCluster,
                                 FolderCaption(node->parentCluster), 0, FatRemnantTimes());
                // With the counter at 50, the placeholder is node 50, the folder below it becomes
                // node 51 and the counter ends at 52.
                parentId = nextId++;
            }
            // Only ReadFatRootFolder fills these names, and it refuses a negative start, so there
            // is nothing to look up without a positive one.
            const auto root = dataStart > 0 ? m_rootNames.constFind(node->ownCluster) : m_rootNames.constEnd();
            const bool named = root != m_rootNames.constEnd();
            folderId = nextId++;
            made = m_host.AddFolder(folderId, parentId, node->ownCluster,
                                    named ? root->name : FolderCaption(node->ownCluster), 0,
                                    named ? root->times : FatRemnantTimes());
            node->done = 1;
        }
        if (!made)
            continue;
        // The folder's clusters; a failed read looks like an empty folder.
        FoundEntry t{};
        t.parentId = folderId;
        t.dataStart = quint64(base);
        t.entryFlags = m_values.entryFlags & kEntryDeleted;
        // The buffer still holds the previous folder. With its first byte zero, a read that writes
        // nothing ends the parse at slot 0 instead of listing the old entries under the new
        // folder.
        std::memset(buffer.data(), 0, 8);
        m_host.ReadSectors(quint64(qMax<qint64>(node->sector, 0)), buffer.data(), bufferBytes);
        // Entered before parsing, so that an entry further down that points back to this cluster
        // does not start another descent into it.
        m_walked.insert(node->ownCluster);
        ParseFatFolderCluster(buffer.data(), bufferBytes, t, node->ownCluster, base);
        ++walked;
    }
    m_rootNames.clear();
    m_walked.clear();
}

// Neighbours in the list vote with sector distance divided by cluster distance. Cluster 10 at
// sector 1080 and cluster 14 at 1112 give 32 / 4 = 8, a vote for 8 sectors; cluster 2 then lies at
// 1080 - 8 x 8 = 1016. Quotients that are no power of two up to 256 do not count, and without
// votes the size stays 1.
qint64 FatRemnantWalk::EstimateFatGeometry(const FatFolderClusterNode *head, quint32 *clusterSectors)
{
    *clusterSectors = 1;
    if (!head || !head->next)
        return 0;
    quint32 votes[9] = {};
    for (const FatFolderClusterNode *p = head, *c = p->next; c; p = c, c = c->next) {
        if (c->ownCluster == p->ownCluster)
            continue;
        // The difference is unsigned: when the cluster numbers fall from 14 to 10 it wraps to
        // 4294967292, the quotient becomes too small for a vote and the pair drops out.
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
    return head->sector - qint64(quint32(head->ownCluster - 2)) * *clusterSectors;
}

bool FatRemnantWalk::ReadFatRootFolder(qint64 dataStart, quint32 clusterSectors)
{
    // The estimate can land before the volume's first sector, where nothing can be read.
    if (dataStart < 0)
        return false;
    const quint32 sectorBytes = m_values.sectorBytes;
    clusterSectors = qMax<quint32>(clusterSectors, 1u);
    // One past the highest cluster, as numbering starts at 2: 8016 sectors with cluster 2 at 1016
    // and 8 sectors a cluster give 7000 / 8 + 2 = 877, so 2 to 876 are accepted.
    const quint32 maxCluster = quint32((m_values.volumeSectors - dataStart) / clusterSectors + 2);
    const quint32 bytes = clusterSectors * sectorBytes;
    std::vector<quint8> cluster(bytes, 0);
    m_host.ReadSectors(quint64(dataStart), cluster.data(), bytes);
    bool taken = false;
    for (quint32 at = 0; at + kEntryBytes <= bytes; at += kEntryBytes) {
        if (m_host.Stopped())
            break;
        const quint8 *e = cluster.data() + at;
        if (e[0] == 0)
            break;
        const quint8 attribute = e[11];
        // The place of the root is only an estimate, so entries are tested harder here than in a
        // folder. What passes has the directory or archive bit and neither the label bit nor the
        // two top bits: 0x20 passes, 0x01 and 0x0F do not.
        if ((attribute & 0xC0) || attribute == kAttrLongName || attribute < 8 || (attribute & kAttrLabel))
            continue;
        const quint32 first = FatEntryCluster(e);
        if (first < 2 || first >= maxCluster)
            continue;
        // Tested before decoding, which would use up an id. DecodeEntry applies sizeLimit as well,
        // so the smaller of the two limits holds.
        if (ReadLittleEndian32(e + 28) > m_values.rootSizeLimit)
            continue;
        if (!ValidFatDate(ReadLittleEndian16(e + 24)))
            continue;
        if (attribute & kAttrArchive) {
            bool forbidden = false;
            // The test for zero is needed because strchr also finds the terminator of its string,
            // which would make a zero byte count as forbidden.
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
            // No node is made here: Run gives this name and these times to the listed folder with
            // the same first cluster. If two entries name one cluster, the later one stays.
            m_rootNames.insert(first, RootName{std::u16string(name, size_t(NameLength(name))), TimesOf(t)});
            continue;
        }
        // A file of the former root: below "FAT Folders", made here when no
        // folder has made it yet.
        MakeFatFolders();
        t.parentId = m_values.fatFoldersId;
        t.entryFlags |= m_values.entryFlags;
        t.sectorsPerCluster = quint8(clusterSectors);
        // Moves back from cluster 2 to where cluster 0 would be, the form the readers expect: 1016
        // - 2 x 8 = 1000.
        t.dataStart = quint64(dataStart - 2 * qint64(clusterSectors));
        m_host.AddFile(t, name);
    }
    return taken;
}

bool FatRemnantWalk::ParseFatFolderCluster(const quint8 *buffer, quint32 length, const FoundEntry &folder,
                                           quint32 cluster, qint64 baseSector)
{
    const quint32 spc = ClusterSectors();
    const quint32 clusterBytes = spc * m_values.sectorBytes;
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
    // A stack of frames replaces recursion, so depth costs heap memory and kMaxFolderDepth can
    // bound it.
    std::vector<Frame> stack(1);
    stack[0].bytes.assign(buffer, buffer + length);
    stack[0].folder = folder;
    stack[0].cluster = cluster;
    // Set by an end entry in this folder or in one walked below it.
    bool ended = false;
    quint32 known = 0;
    while (!stack.empty()) {
        // This reference is invalid once the stack grows, so push_back has to stay the last step
        // of a pass.
        Frame &f = stack.back();
        if (f.offset + kEntryBytes > f.bytes.size()) {
            stack.pop_back();
            continue;
        }
        if (m_host.Stopped())
            return false;
        const quint32 at = f.offset;
        // Advanced before the entry is looked at, so every `continue` goes on to the next slot,
        // and a folder resumes behind the entry whose subfolder was walked.
        f.offset += kEntryBytes;
        if (f.bytes[at] == 0) {
            ended = true;
            stack.pop_back();
            continue;
        }
        FoundEntry t = f.folder;
        t.entryFlags |= m_values.entryFlags;
        char16_t name[kNameUnits + 1] = {};
        const int result = ParseFatDirEntry(f.bytes.data(), at, t, name, baseSector);
        // With clusters of 4096 bytes, an invalid entry at 4032 costs only its own slot, while one
        // at 4064 or later ends the folder.
        if (result == Invalid) {
            // From the first cluster's last slot on, an invalid entry ends
            // the folder: the clusters read after it need not be its own.
            if (at != 0 && at + kEntryBytes >= clusterBytes)
                stack.pop_back();
            continue;
        }
        if (result != Decoded || t.attributes == 0)
            continue;
        t.fsKind = FsFat;
        if (!(t.attributes & kAttrDirectory)) {
            m_host.AddFile(t, name);
            continue;
        }
        const quint32 first = quint32(t.location);
        const std::u16string_view folderName(name, size_t(NameLength(name)));
        // The node may be a placeholder Run made for an unknown parent; it now gets its real name
        // and times but keeps its id and place.
        if (m_host.FindFolder(first, &known)) {
            m_host.UpdateFolder(first, folderName, TimesOf(t));
            continue;
        }
        if (!m_host.AddFolder(t.id, t.parentId, first, folderName, kEntryDeleted, TimesOf(t)))
            continue;
        for (FatFolderClusterNode *n = m_values.folders; n; n = n->next) {
            // Marks the listed cluster as placed, so that Run does not add the folder a second
            // time.
            if (n->ownCluster == first) {
                n->done = 1;
                break;
            }
        }
        // Its own clusters, once per folder and not past the depth limit.
        if (m_walked.contains(first) || stack.size() >= kMaxFolderDepth)
            continue;
        m_walked.insert(first);
        Frame child;
        // Zero-filled, so that a skipped read, or one that writes nothing, fails the test for "."
        // and ".." below.
        child.bytes.assign(readBytes, 0);
        const qint64 sector = baseSector + qint64(spc) * first;
        if (sector >= 0)
            m_host.ReadSectors(quint64(sector), child.bytes.data(), readBytes);
        // The clusters may hold other data by now. Without both dot entries at the start nothing
        // is parsed, but the folder's node remains.
        if (child.bytes[0] != '.' || child.bytes[32] != '.' || child.bytes[33] != '.')
            continue;
        child.folder = FoundEntry{};
        child.folder.parentId = t.id;
        child.folder.dataStart = quint64(baseSector);
        child.folder.entryFlags = m_values.entryFlags;
        child.cluster = first;
        stack.push_back(std::move(child));
    }
    return !ended;
}

// Steps of an entry the folder form and the root form share: the result
// code (Decoded when decoded), its first cluster checked against
// `clusterLimit`, its size against `sizeLimit`.
int FatRemnantWalk::DecodeEntry(const quint8 *buffer, quint32 offset, FoundEntry &t, char16_t *name,
                                quint32 clusterLimit, quint64 sizeLimit)
{
    const quint8 *e = buffer + offset;
    if (e[0] == '.')
        return DotEntry;
    if (e[0] == 0)
        return Invalid;
    t.attributes = e[11];
    // Has to come before the label test, because 0x0F contains the label bit.
    if (t.attributes == kAttrLongName)
        return LongNamePart;
    if (t.attributes & kAttrLabel)
        return VolumeLabel;
    const quint32 first = FatEntryCluster(e);
    // Empty files have first cluster 0 and are refused here as well.
    if (first < 2 || first >= clusterLimit)
        return Invalid;
    t.location = first;
    // Taken before the remaining checks, so a refused entry leaves a gap in the ids, but no id is
    // given twice.
    t.id = (*m_values.nextId)++;
    TakeFatTimes(e, t, m_values.writeTimeAsCreated);
    const quint64 size = ReadLittleEndian32(e + 28);
    if (size > sizeLimit)
        return Invalid;
    t.size = (t.attributes & kAttrDirectory) ? 0 : size;
    int length = LongName(buffer, offset, name);
    if (length < 0)
        return LongNameTooLong;
    // Without usable long-name parts the 8.3 name is taken.
    if (length == 0)
        length = FatShortName(e, name);
    if (length == 0)
        return Invalid;
    // Fits even after 260 units, since callers supply kNameUnits + 1.
    name[length] = 0;
    if (t.attributes & 0x04)
        t.detailFlags |= 0x80;
    // 0xE5 as first byte marks a deleted FAT entry; this matters for a walk whose template does
    // not carry the deleted bit already.
    if (e[0] == 0xE5 || (t.entryFlags & kEntryDeleted))
        t.entryFlags |= kEntryDeleted;
    return Decoded;
}

int FatRemnantWalk::ParseFatDirEntry(const quint8 *buffer, quint32 offset, FoundEntry &t, char16_t *name,
                                     qint64 baseSector)
{
    const quint32 spc = ClusterSectors();
    const quint32 sectorBytes = m_values.sectorBytes;
    // The limit is the number of clusters in the whole volume: 8000 sectors at 8 a cluster accept
    // clusters 2 to 999.
    const int result = DecodeEntry(buffer, offset, t, name, quint32(qMax<qint64>(m_values.volumeSectors, 0) / spc),
                                   m_values.sizeLimit);
    if (result != Decoded)
        return result;
    if (t.attributes & kAttrDirectory) {
        // The other attribute bits are dropped, so a folder carries the directory bit alone.
        t.attributes = kAttrDirectory;
        // A folder whose high cluster word was cleared: the first of the
        // clusters with high-word low byte 1 to 14 that begins with "." and "..".
        const quint8 *e = buffer + offset;
        std::vector<quint8> sector(sectorBytes, 0);
        auto isFolderStart = [&](quint32 cluster) {
            const qint64 at = baseSector + qint64(spc) * cluster;
            std::fill(sector.begin(), sector.end(), 0);
            if (at < 0 || !m_host.ReadSectors(quint64(at), sector.data(), sectorBytes))
                return false;
            return sector[0] == '.' && sector[32] == '.' && sector[33] == '.';
        };
        if (!isFolderStart(quint32(t.location))) {
            for (quint32 k = 1; k <= 14; ++k) {
                // Keeps the low word and the top byte and tries k for the byte between: low word
                // 0x1234, top byte 0 and k = 2 give 0x00021234. If no candidate begins a folder,
                // the cluster from the entry stays.
                const quint32 candidate = ReadLittleEndian16(e + 26) | (k << 16) | (quint32(e[21]) << 24);
                if (isFolderStart(candidate)) {
                    t.location = candidate;
                    break;
                }
            }
        }
    }
    t.sectorsPerCluster = quint8(spc);
    t.entryFlags |= m_values.entryFlags | m_values.decodedFlags;
    t.dataStart = quint64(baseSector);
    return Decoded;
}

// Does not probe for the folder's cluster; base sector, cluster size and walk flags are left to
// the caller.
bool FatRemnantWalk::ParseFatRootEntry(const quint8 *buffer, quint32 offset, FoundEntry &t, char16_t *name,
                                       quint32 maxCluster)
{
    return DecodeEntry(buffer, offset, t, name, maxCluster, m_values.sizeLimit) == Decoded;
}

FatRemnantValues FatRemnantVolumeValues(FatFolderClusterNode *folders, quint32 clusterSectors, quint32 sectorBytes,
                                        qint64 volumeSectors, quint32 fatFoldersId, quint32 rootId, quint32 *nextId,
                                        quint8 *fatFoldersMade)
{
    FatRemnantValues v;
    v.folders = folders;
    v.clusterSectors = qMax<quint32>(clusterSectors, 1u);
    v.sectorBytes = sectorBytes;
    v.volumeSectors = qMax<qint64>(volumeSectors, 0);
    // Uses the clamped sector count, as a negative one would turn into a huge unsigned limit.
    v.sizeLimit = quint64(v.volumeSectors) * sectorBytes;
    v.rootSizeLimit = v.sizeLimit;
    v.fatFoldersId = fatFoldersId;
    v.rootId = rootId;
    v.entryFlags = kEntryDeleted;
    v.decodedFlags = kEntryRemnantOrSignature;
    v.nextId = nextId;
    v.fatFoldersMade = fatFoldersMade;
    return v;
}

// The caller has to have recognised the two dot entries, as they are not tested here. Appending at
// the tail keeps the order of the search, and EstimateFatGeometry relies on ascending sectors.
void NoteFatFolderCluster(FatFolderClusterNode *&head, FatFolderClusterNode *&tail, const quint8 *sector,
                          qint64 volumeSector)
{
    auto *node = new (std::nothrow) FatFolderClusterNode;
    if (!node)
        return;
    node->parentCluster = FatEntryCluster(sector + 32);
    node->ownCluster = FatEntryCluster(sector);
    node->sector = volumeSector;
    node->firstEntry = 1;
    AppendToChain(head, tail, node);
}

quint8 EstimateFatClusterSectors(const FatFolderClusterNode *head, quint64 volumeBytes, quint32 *count)
{
    quint32 votes[8] = {};
    quint32 nodes = 0;
    for (const FatFolderClusterNode *p = head; p; p = p->next) {
        // Counts done nodes too, though they do not vote.
        ++nodes;
        if (p->done || !p->firstEntry)
            continue;
        for (const FatFolderClusterNode *q = p->next; q; q = q->next) {
            if (q->done || !q->firstEntry)
                continue;
            const quint32 d = q->ownCluster - p->ownCluster;
            for (int k = 0; k < 8; ++k) {
                // Cluster 10 at 1080 and cluster 14 at 1112 match at k = 3, since 1080 + 4 x 8 =
                // 1112. The match must be exact, so folders of unrelated file systems rarely vote.
                if (quint64(p->sector) + quint64(d) * (1u << k) == quint64(q->sector)) {
                    ++votes[k];
                    break;
                }
            }
        }
    }
    if (count)
        *count = nodes;
    // An exponent, not a size: 1 stands for 2 sectors. It remains when there are no votes.
    int choice = 1;
    if (nodes == 1) {
        const quint64 gib = quint64(1) << 30;
        if (volumeBytes < 8 * gib)
            choice = 3;
        else if (volumeBytes < 16 * gib)
            choice = 4;
        else if (volumeBytes < 32 * gib)
            choice = 5;
    }
    quint32 best = 0;
    for (int k = 0; k < 8; ++k) {
        if (votes[k] > best) {
            best = votes[k];
            choice = k;
        }
    }
    // At most 1 << 7 = 128, which still fits in a quint8.
    return quint8(1u << choice);
}
