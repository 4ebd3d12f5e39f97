// Whole scan-information files from arbitrary bytes: the parser never reads
// past the input, keeps the first two blocks at their fixed sizes, takes no
// state block larger than the input and no entry name longer than 255 units.
// Then the ext, HFS+, APFS and BTRFS readers take a file of their kind back
// as the loader gives it to them (with a fixed list of connected disks): a
// header their parser refuses restores nothing, and every state block they
// accept leaves only records in range.
#include "fs/ext_btrfs/BTRFS.h"
#include "fs/ext_btrfs/BtrfsScanInfo.h"
#include "fs/ext_btrfs/ExtScanInfo.h"
#include "fs/ext_btrfs/LinuxFileSys.h"
#include "fs/hfs_apfs/ApfsScanInfo.h"
#include "fs/logical_image/CloudFileSys.h"
#include "fs/logical_image/LogicalImageFile.h"
#include "fs/hfs_apfs/HfsScanInfo.h"
#include "fs/hfs_apfs/MacFileSys.h"
#include "fs/hfs_apfs/QAPFS.h"
#include "fuzz/ScanInfoFuzz.h"
#include "saving/ScanInfoFormat.h"

#include <cstdint>
#include <cstdlib>

namespace {

using ScanInfoFuzz::Check;
using K = ScanInfoBlockKind;

QByteArray BlockBytes(const ScanInfoImage &image, K kind, quint32 *count = nullptr)
{
    const ScanInfoBlock *b = image.Block(kind);
    if (count)
        *count = b ? b->count : 0;
    return b ? b->bytes : QByteArray();
}

void RestoreExt(const ScanInfoImage &image)
{
    static LinuxFileSys *reader = new LinuxFileSys;
    const char *h = image.header.constData();
    ExtScanInfoHeader fields;
    const bool parsed = ParseExtScanInfoHeader(h, image.header.size(), fields);
    reader->DriveNumber = 0x7F;
    const bool restored = reader->RestoreFromScanInfo(h, image.header.size());
    Check(parsed || (!restored && reader->DriveNumber == 0x7F));
    if (!parsed)
        return;
    Check(reader->SectorUnits >= 1 && reader->SectorUnits <= 8);
    quint32 count = 0;
    const QByteArray groups = BlockBytes(image, K::ExtDescriptors, &count);
    if (reader->RestoreSavedState(groups, count, BlockBytes(image, K::ExtSuperblock)))
        Check(reader->GroupCount <= count);
}

void RestoreHfs(const ScanInfoImage &image)
{
    static MacFileSys *reader = new MacFileSys;
    const char *h = image.header.constData();
    HfsScanInfoHeader fields;
    const bool parsed = ParseHfsScanInfoHeader(h, image.header.size(), fields);
    reader->DriveNumber = 0x7F;
    const bool restored = reader->RestoreFromScanInfo(h, image.header.size());
    Check(parsed || (!restored && reader->DriveNumber == 0x7F));
    if (!parsed)
        return;
    const QByteArray lists[4] = {BlockBytes(image, K::HfsExtents), BlockBytes(image, K::HfsExtents2),
                                 BlockBytes(image, K::HfsRecords30), BlockBytes(image, K::HfsRecords32)};
    if (reader->RestoreSavedLists(lists)) {
        quint32 extents = 0;
        for (const HfsExtent *x = reader->ExtentsFileExtents; x; x = x->next, ++extents)
            Check(x->start >= 0);
        Check(extents >= reader->ExtentsExtentCount);
    }
}

void RestoreApfs(const ScanInfoImage &image)
{
    static QAPFS *reader = new QAPFS;
    const char *h = image.header.constData();
    ApfsScanInfoHeader fields;
    const bool parsed = ParseApfsScanInfoHeader(h, image.header.size(), fields);
    reader->DriveNumber = 0x7F;
    const bool restored = reader->RestoreFromScanInfo(h, image.header.size());
    Check(parsed || (!restored && reader->DriveNumber == 0x7F));
    if (!parsed)
        return;
    Check(reader->BlockSize >= 4096 && (reader->BlockSize & (reader->BlockSize - 1)) == 0);
    for (const ScanInfoBlock &b : image.state)
        if (b.kind == K::ApfsObjectNode && !reader->RestoreObjectNode(b.bytes))
            break;
    for (const auto &[index, set] : reader->ExtentSetsByIndex())
        for (const ApfsExtent &x : reader->StoredExtents(*set))
            Check(x.physBlock >= 0 && x.tier <= 2);
}

void RestoreBtrfs(const ScanInfoImage &image)
{
    static BTRFS *reader = new BTRFS;
    const char *h = image.header.constData();
    BtrfsScanInfoHeader fields;
    const bool parsed = ParseBtrfsScanInfoHeader(h, image.header.size(), fields);
    reader->DriveNumber = 0x7F;
    const bool restored = reader->RestoreFromScanInfo(h, image.header.size());
    Check(parsed || (!restored && reader->DriveNumber == 0x7F));
    if (!parsed)
        return;
    for (const ScanInfoBlock &b : image.state)
        if (b.kind == K::BtrfsObjectNode && !reader->RestoreObjectNode(b.bytes))
            break;
    reader->SortExtentLists();
    std::vector<BtrfsExtentNode> extents;
    for (const quint64 inode : reader->BtrfsExtents.Inodes()) {
        reader->BtrfsExtents.Extents(inode, extents);
        for (const BtrfsExtentNode &n : extents)
            Check(n.fileOffset >= 0 && n.length >= 0 && n.compression <= 3);
    }
}

// The AFF4-L engine: its source from the header, its stream records back
// into the table; what it keeps never outgrows the records it was given.
void RestoreCloud(const ScanInfoImage &image)
{
    static CloudFileSys *reader = new CloudFileSys;
    reader->BeginScan(image.header.constData(), int(image.header.size()));
    quint64 given = 0, kept = 0;
    for (const ScanInfoBlock &b : image.state)
        if (b.kind == K::CloudImageNode) {
            if (!CloudFileSys::RestoreRecord(b.bytes))
                break;
            given += quint64(b.bytes.size());
        }
    for (const CloudFileItem *i = gApp.CloudFileList; i; i = i->next) {
        kept += 21;
        for (const CloudFileFragment *f = i->fragments; f; f = f->next)
            kept += 24;
    }
    Check(kept == given);
    FreeCloudFileList(gApp.CloudFileList);
    gApp.CloudFileList = nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ScanInfoFuzz::SetUpOnce();
    const ScanInfoImage image = ParseScanInfoFile(reinterpret_cast<const char *>(data), qsizetype(size));
    Check(image.header.size() == kScanInfoHeaderBytes);
    Check(image.sourceBlock.size() == kScanInfoSourceBlockBytes);
    qsizetype taken = 0;
    for (const ScanInfoBlock &block : image.state)
        taken += block.bytes.size();
    Check(taken <= qsizetype(size));
    for (const LoadedFoundEntry &entry : image.entries)
        Check(entry.name.size() <= 255);
    Check(!image.damaged || !image.problem.isEmpty());

    // The readers take only what the loader would give them: a file whose
    // blocks end early is refused before any reader sees it.
    if (image.damaged || !image.selected)
        return 0;
    switch (image.FileSysKind()) {
    case FileSysExt: RestoreExt(image); break;
    case FileSysHfsPlus: RestoreHfs(image); break;
    case FileSysApfs: RestoreApfs(image); break;
    case FileSysBtrfs: RestoreBtrfs(image); break;
    case FileSysLogicalImage: RestoreCloud(image); break;
    default: break;
    }
    return 0;
}
