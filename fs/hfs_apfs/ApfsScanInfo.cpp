// The APFS reader and saved scans: its header fields and object lists,
// hashing a file it files while it scans, and taking a saved scan's state
// back.
#include "fs/hfs_apfs/ApfsScanInfo.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "fs/hfs_apfs/ApfsStructures.h"
#include "fs/hfs_apfs/QAPFS.h"
#include "model/FoundEntry.h"

#include <algorithm>
#include <vector>

namespace {

namespace O = ApfsScanInfoOffset;

// Lengths and blocks beyond this are no place of any container.
constexpr quint64 kLimit = quint64(1) << 56;

} // namespace

// Fills a local header and copies it to `out` after the last check, so a refused header leaves the
// caller's fields as they were.
bool ParseApfsScanInfoHeader(const char *data, qsizetype size, ApfsScanInfoHeader &out, QString *error)
{
    if (!ScanInfoHeaderComplete(data, size, error))
        return false;
    ApfsScanInfoHeader h;
    ReadScanInfoSourceFields(data, h);
    ReadScanInfoVolumeFields(data, h.volume);
    h.objectNodeCount = ReadLittleEndian32(data + O::ObjectNodeCount);
    h.scanMode = quint8(data[O::ScanMode]);
    const quint16 block = ReadLittleEndian16(data + O::BlockSize);
    // A 16-bit field cannot hold 65536, whose low half is 0, so 0 is read back as that size.
    // Nothing larger can be stored, and the check below needs no upper bound.
    h.blockSize = block == 0 ? 65536u : block;
    if (!CheckScanInfoSourceFields(h, h.volume.imageRead, error))
        return false;
    if (h.scanMode > 2)
        return RefuseScanInfoHeader(error, "scan mode above 2");
    // A power of two shares no bit with the number below it: 8192 & 8191 is 0, while 12288 & 12287
    // leaves 8192 and is refused.
    if (h.blockSize < 4096 || (h.blockSize & (h.blockSize - 1)) != 0)
        return RefuseScanInfoHeader(error, "block size not a power of two");
    if (!ScanInfoVolumeInRange(h.volume.start, h.volume.end, h.volume.sectors, h.sectorUnits))
        return RefuseScanInfoHeader(error, "volume sectors out of range");
    out = h;
    return true;
}

void StoreApfsScanInfoHeader(QByteArray &header, const ApfsScanInfoHeader &f)
{
    RewriteScanInfoHeader(header, [&f](char *d) {
        WriteScanInfoSourceFields(d, f);
        WriteScanInfoVolumeFields(d, f.volume);
        WriteLittleEndian32(d + O::ObjectNodeCount, f.objectNodeCount);
        d[O::ScanMode] = char(f.scanMode);
        WriteLittleEndian16(d + O::BlockSize, quint16(f.blockSize));
    });
}

// --- The reader --------------------------------------------------------------------------------

void QAPFS::HashFoundFile(FoundEntry *entry)
{
    // A file's extents follow its inode in the leaves: a file filed while
    // they are parsed waits for the end of the listing. Finder records are
    // not hashed.
    if (!entry || entry->fsKind != FsApfs)
        return;
    if (!(entry->entryFlags & kEntryRemnantOrSignature) && !m_hashNow) {
        m_pendingHashes.push_back(entry);
        return;
    }
    HashFileData(entry);
}

void QAPFS::HashPendingFiles()
{
    // Set before the loop: with it still false, HashFoundFile would put these entries back on the
    // list instead of hashing them.
    m_hashNow = true;
    std::vector<FoundEntry *> pending;
    // The swap empties the member first, so the loop walks a vector that HashFoundFile cannot
    // grow.
    pending.swap(m_pendingHashes);
    for (FoundEntry *entry : pending)
        HashFoundFile(entry);
}

// Writes 8 bytes of head per set and 17 per extent, so a file with two extents takes 42 bytes.
// Logical offsets are left out: RestoreObjectNode rebuilds them by adding up the lengths, which
// makes the order written here part of the format.
QByteArray QAPFS::SavedObjectNodes(quint32 &count) const
{
    QByteArray out;
    count = 0;
    for (const auto &[recordIndex, set] : ExtentSetsByIndex()) {
        // In file order, as the readers of the set take it.
        const std::vector<quint32> order = set->sorted ? ExtentPlaces(*set) : ExtentOrder(*set, false);
        char head[8];
        WriteLittleEndian32(head, recordIndex);
        WriteLittleEndian32(head + 4, quint32(order.size()));
        out.append(head, 8);
        for (quint32 p : order) {
            const ApfsStoredExtent &x = ExtentStore.At(p);
            char b[kApfsObjectExtentBytes];
            WriteLittleEndian64(b, quint64(x.physBlock));
            WriteLittleEndian64(b + 8, x.lengthAndFlags);
            b[16] = char(x.Tier());
            out.append(b, kApfsObjectExtentBytes);
        }
        ++count;
    }
    return out;
}

void QAPFS::SaveScanInfoHeader(QByteArray &header, const ScanInfoSourceFields &source, quint32 objectNodes,
                               quint8 scanMode) const
{
    ApfsScanInfoHeader h;
    static_cast<ScanInfoSourceFields &>(h) = source;
    h.volume = {ImageSource, VolumeStartSector, SourceEnd, VolumeSectorCount};
    h.objectNodeCount = objectNodes;
    h.scanMode = scanMode;
    h.blockSize = BlockSize;
    StoreApfsScanInfoHeader(header, h);
}

bool QAPFS::RestoreFromScanInfo(const char *header, qsizetype size)
{
    return RestoreVolumeScanInfo<ApfsScanInfoHeader>(
        *this, header, size, ParseApfsScanInfoHeader,
        [this](const ApfsScanInfoHeader &h) {
            BlockSize = h.blockSize;
            // The header carries no block count; RestoreContainerSize reads it from the container.
            BlockCount = 0;
            TakeSavedScanMode(h.scanMode);
        });
}

// Takes back one list written by SavedObjectNodes. It refuses a node whose size does not match its
// count to the byte, and a record index that already has a set.
bool QAPFS::RestoreObjectNode(const QByteArray &node)
{
    if (node.size() < 8)
        return false;
    const quint32 key = ReadLittleEndian32(node.constData());
    const quint32 count = ReadLittleEndian32(node.constData() + 4);
    // Counted in 64 bits, since a 32-bit product could wrap and let a huge count pass for a short
    // node.
    if (quint64(node.size()) != 8 + quint64(count) * kApfsObjectExtentBytes || ExtentSetOf(key))
        return false;
    ApfsSavedExtentSet made;
    made.recordIndex = key;
    made.set.sorted = 1;
    made.set.made = 1;
    const quint32 place = SavedExtentSets.Make(made);
    if (!place)
        return false;
    ApfsExtentSet *set = &SavedExtentSets.At(place).set;
    qint64 logical = 0;
    bool sound = true;
    for (quint32 i = 0; i < count && sound; ++i) {
        const char *b = node.constData() + 8 + qsizetype(i) * kApfsObjectExtentBytes;
        ApfsStoredExtent x;
        x.physBlock = qint64(ReadLittleEndian64(b));
        x.lengthAndFlags = ReadLittleEndian64(b + 8);
        const quint8 tier = quint8(b[16]);
        x.SetTier(tier);
        x.logical = logical;
        const quint32 at = ExtentStore.Make(x);
        if (!at)
            return false;
        // Links backwards, as ApfsExtentSet wants it: after extents A, B and C the set names C, C
        // names B, B names A, and A names 0.
        ExtentStore.At(at).SetNext(set->last);
        set->last = at;
        // Tests the tier byte as read, because SetTier keeps two bits and would turn a 5 into a 1.
        sound = x.physBlock >= 0 && quint64(x.physBlock) < kLimit && tier <= 2;
        // Lengths of 4096 and 8192 put the first two extents at 0 and 4096 and a third at 12288.
        logical += qint64(x.length());
    }
    if (!sound)
        return false; // the set and its extents stay in the stores, named by nothing
    // Entered after the last extent has passed, so the index never names a half-built set.
    ApfsExtentIndex.Insert(place);
    return true;
}

void QAPFS::RestoreContainerSize()
{
    // The container's block count bounds every extent, as after a scan.
    EncryptedVolume = false;
    BlockCount = 0;
    // BlockSize must be restored first. ParseApfsScanInfoHeader admits none under 4096, so offsets
    // 32 and 40 lie inside the buffer. After a failed read or another magic the count stays 0.
    std::vector<quint8> head(BlockSize, 0);
    if (ReadContainerBlock(0, head.data(), false) && ReadLittleEndian32(&head[32]) == kApfsContainerMagic)
        BlockCount = ReadLittleEndian64(&head[40]);
}

bool QAPFS::RestoredVolumeOn(quint8 drive, quint32 sectorUnits)
{
    QByteArray sector;
    // The && keeps the buffer unread when the read failed, as it may then be too short for offset
    // 32.
    return ReadRestoredVolumeSector(drive, sectorUnits, 0, sector)
           && ReadLittleEndian32(reinterpret_cast<const quint8 *>(sector.constData()) + 32) == kApfsContainerMagic;
}
