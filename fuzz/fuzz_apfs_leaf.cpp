// The APFS reader's record parser on arbitrary file-system tree leaves: the
// first input byte chooses the table of contents (bit 0: the node's own,
// else one made of the bytes after the leaf), a Fusion container (bit 1), a
// scan limited to documents (bit 2) and whether the leaf is parsed twice
// (bit 3); the next 4096 bytes are the leaf. The same bytes also go through
// the container, volume and object-map parsers. Records must keep their
// indexes from 3 on, every extent set must be ordered after the listing,
// and the reset must leave the reader empty.
#include "core/GlobalApp.h"
#include "fs/hfs_apfs/ApfsStructures.h"
#include "fs/hfs_apfs/QAPFS.h"
#include "model/FoundModel.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 16384)
        return 0;
    const quint8 choice = data[0];
    ++data;
    --size;
    std::vector<quint8> leaf(kApfsNodeBytes, 0);
    std::memcpy(leaf.data(), data, std::min<size_t>(size, leaf.size()));

    ApfsContainerSuperblock nx;
    ParseApfsContainerSuperblock(data, size, nx);
    ApfsVolumeSuperblock vol;
    ParseApfsVolumeSuperblock(data, size, vol);
    for (const ApfsOmapNodeEntry &e : ParseApfsOmapLeaf(data, size))
        (void)e;

    std::vector<ApfsTocEntry> toc;
    if (choice & 1) {
        toc = BuildApfsLeafToc(leaf.data(), leaf.size());
    } else {
        for (size_t at = kApfsNodeBytes; at + 8 <= size; at += 8) {
            ApfsTocEntry e;
            e.keyPos = quint32(data[at] | data[at + 1] << 8);
            e.keyLength = quint32(data[at + 2] | data[at + 3] << 8);
            e.valuePos = quint32(data[at + 4] | data[at + 5] << 8);
            e.valueLength = quint32(data[at + 6] | data[at + 7] << 8);
            toc.push_back(e);
        }
    }

    static QAPFS *reader = EnsureApfsReader();
    ClearFoundModel();
    reader->InitScanState();
    reader->BlockCount = choice & 0x10 ? 0 : 4096;
    reader->FusionContainer = (choice & 2) ? 1 : 0;
    gApp.ScanCategoryFlags = {};
    gApp.SelectedExtList.clear();
    if (choice & 4) {
        gApp.ScanCategoryFlags[1] = 1;
        gApp.SelectedExtList.append(QByteArrayLiteral("DOC"));
    }
    reader->ParseLeafRecords(leaf.data(), quint32(leaf.size()), toc);
    if (choice & 8)
        reader->ParseLeafRecords(leaf.data(), quint32(leaf.size()), toc);
    reader->ShareClonedExtents();
    reader->ListRecords();

    for (const ApfsRecord *r = reader->RecordList; r; r = r->next) {
        Check(r->index >= kApfsFirstRecordIndex && r->index < reader->NextRecordIndex);
        Check(r->nameLength <= kApfsMaxNameBytes);
    }
    for (const auto &[index, s] : reader->ExtentSetsByIndex()) {
        Check(index >= kApfsFirstRecordIndex && index < reader->NextRecordIndex);
        if (!s->sorted)
            continue;
        const std::vector<ApfsExtent> extents = reader->StoredExtents(*s);
        for (size_t i = 1; i < extents.size(); ++i)
            Check(extents[i - 1].logical <= extents[i].logical);
    }
    reader->ResetScanData();
    Check(!reader->RecordList && !reader->HasExtentSets() && reader->RecordsByOid.IsEmpty());
    ClearFoundModel();
    return 0;
}
