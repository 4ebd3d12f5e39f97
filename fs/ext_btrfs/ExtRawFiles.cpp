// Files of the ext volume known only by their content: a sector that starts
// a known header is identified and sized through the reader's type dispatch.
// On volumes of 128-byte inodes (block maps) the file's size follows from
// its block map: 12 blocks, then the indirect blocks that come after them.
#include "fs/ext_btrfs/LinuxFileSys.h"

#include "core/FileHeaderRecord.h"
#include "core/GlobalApp.h"
#include "model/FoundEntry.h"
#include "signatures/engine/RawTypeDispatch.h"

bool LinuxFileSys::IdentifyRawFile(const quint8 *sector, char16_t *extension, const void *mode, FoundEntry *entry,
                                   quint64 absoluteSector, qint64 firstBlock, quint8 *skip)
{
    if (!sector)
        return false;
    if (mode && entry) {
        RawTypeDispatch *d = m_dispatch.Get(RawEngine(), ReaderDispatch::SourceOf(this));
        if (!d)
            return false;
        // Block maps tell a file's size; extents leave it to the finders.
        if (InodeSize == 128)
            d->SizeByReader = [this, firstBlock](const FileHeaderRecord &, FoundEntry *found, qint64, quint8 *) {
                FindRawFileSize(found, firstBlock);
            };
        else
            d->SizeByReader = nullptr;
    }
    return m_dispatch.Identify(this, m_identifyMutex, sector, extension, mode, entry, absoluteSector, false, skip);
}

qint64 LinuxFileSys::FindRawFileSize(FoundEntry *entry, qint64 firstBlock)
{
    if (!entry)
        return 0;
    entry->size = 0;
    const quint32 blockBytes = BlockBytes();
    if (!blockBytes || firstBlock <= 0 || quint64(firstBlock) >= VolumeBlocks())
        return 0;
    quint64 blocks = 0;
    const quint64 after = quint64(firstBlock) + 12;
    std::vector<quint8> next(SectorBytes());
    // A known header right after the 12 direct blocks starts the next file:
    // no indirect block follows them.
    if (after < VolumeBlocks() && ReadBlock(after, 0, next.data(), 1)
        && ReaderDispatch::MayIdentify(next.data(), SectorBytes(), false)) {
        blocks = 12;
    } else {
        quint32 listed = 0;
        ExtBlockRun *runs = GetBlockMapList(0, firstBlock, &listed, 0, 0);
        for (const ExtBlockRun *r = runs; r; r = r->next)
            if (r->kind == ExtRunData)
                blocks += r->blockCount;
        FreeBlockRuns(runs);
    }
    entry->size = blocks * blockBytes;
    return qint64(entry->size);
}
