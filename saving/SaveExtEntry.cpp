// The ext saver and hasher: a file listed by its inode (extent tree, block
// map or inline data, holes and unwritten extents as zeros), a file found by
// its content (located by position through the block map that follows its
// first block) and the FAT records found inside the volume all go through
// the ext reader's one walk over a file's data; NTFS records found inside
// the volume go through the NTFS reader pointed at the ext volume. From the
// walk the bytes go into the run's output or into the current hash.
#include "saving/QSavingFilesThread.h"

#include "core/GlobalApp.h"
#include "fs/ext_btrfs/LinuxFileSys.h"
#include "fs/ntfs/NTFileSys.h"
#include "model/FoundEntry.h"

#include <limits>

namespace {

// dataStart of an NTFS record the deep scan found inside the volume.
constexpr quint64 kNtfsRemnantBase = 0xFFFFFE;

bool IsNtfsRemnant(const FoundEntry &e)
{
    return e.fsKind == FsNtfs || e.dataStart == kNtfsRemnantBase;
}

// The file's data runs as the walk takes them; null for inline files, FAT
// and NTFS records and inodes that cannot be read.
ExtBlockRun *RunsOf(LinuxFileSys &ext, const FoundEntry &e)
{
    if (e.dataStart != 0)
        return nullptr;
    quint32 blocks = 0;
    if (e.entryFlags & kEntryRemnantOrSignature)
        return ext.GetBlockMapList(qint64(e.size), qint64(e.location), &blocks, 0, 1);
    const QByteArray inode = ext.EntryInode(e);
    if (inode.isEmpty())
        return nullptr;
    return ext.GetInodeBlockList(reinterpret_cast<const quint8 *>(inode.constData()), quint32(inode.size()),
                                 &blocks);
}

} // namespace

bool QSavingFilesThread::SaveExtEntry(FoundEntry *e, quint8 deletedFolder)
{
    Q_UNUSED(deletedFolder);
    LinuxFileSys *ext = gApp.ExtReader;
    if (!ext)
        return SaveNotHandled(e, tr("the ext reader is not available"));
    if (!HashBeforeSaving(e, HasherCodeOf(6)))
        return false;
    if (IsJoinedVideo(*e))
        return SaveJoinedVideoFile(e);
    if (IsNtfsRemnant(*e))
        return SaveNtfsRemnantEntry(e, *ext, ext->NtfsSectorsPerCluster);
    return SaveWalkedFile(
        e, [&](const ContentSink &feed) { return ext->FeedExtFileContent(*e, feed, false); },
        [&] { SaveExtPreviews(e, currentFileName); });
}

void QSavingFilesThread::SaveExtPreviews(FoundEntry *e, const QString &photoName)
{
    LinuxFileSys *ext = gApp.ExtReader;
    if (!ext || !e || !e->extent || ext->SectorsPerBlock == 0)
        return;
    ExtBlockRun *runs = RunsOf(*ext, *e);
    if (!runs)
        return;
    const quint32 sectorBytes = ext->SectorBytes();
    const quint64 blockBytes = ext->BlockBytes();
    const quint64 volumeStart = quint64(qMax<qint64>(0, ext->VolumeStartSector));
    const quint64 sectorsPerBlock = ext->SectorsPerBlock;
    const quint64 shift = e->sectorOffset;
    const qint64 sourceEnd = ext->VolumeSectorCount > 0 ? qint64(volumeStart) + ext->VolumeSectorCount : 0;
    const SectorReader read = [ext](quint64 sector, quint32 count, void *buffer) {
        return sector <= quint64(std::numeric_limits<qint64>::max())
            && ext->ReadSourceSectors(qint64(sector), buffer, count);
    };
    // Bytes [offset, offset + length) of the photo as runs of source sectors:
    // data runs where the photo's blocks lie, holes and unwritten blocks as
    // missing (-1), which a preview must not be made of.
    WritePreviews(e, photoName, sectorBytes, sourceEnd, read,
                  [&](quint64 offset, quint64 length, quint32 *skip) {
                      std::vector<std::pair<qint64, quint64>> out;
                      *skip = quint32(offset % sectorBytes);
                      quint64 at = offset - *skip; // a sector boundary of the photo
                      quint64 left = length + *skip;
                      for (const ExtBlockRun *r = runs; r && left > 0; r = r->next) {
                          const quint64 runStart = r->logicalBlock * blockBytes;
                          const quint64 runBytes = quint64(r->blockCount) * blockBytes;
                          if (at >= runStart + runBytes)
                              continue;
                          if (at < runStart)
                              break; // a hole before this run
                          const quint64 take = qMin<quint64>(left, runStart + runBytes - at);
                          const qint64 sector = r->kind == ExtRunData
                              ? qint64(volumeStart + quint64(r->firstBlock) * sectorsPerBlock + shift
                                       + (at - runStart) / sectorBytes)
                              : -1;
                          out.push_back({sector, take});
                          at += take;
                          left -= take;
                      }
                      if (left > 0)
                          out.push_back({-1, left});
                      return out;
                  });
    FreeBlockRuns(runs);
}
