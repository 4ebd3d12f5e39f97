// The NTFS and exFAT readers' preview extraction: the file's own walk (run
// lists with their holes and compressed units, resident values, cluster
// chains, the remnants of a former file system) copied up to a limit.
// GUI thread or a test's thread; the readers are read only.
#pragma once

#include "ui/preview/extract/PreviewExtract.h"

class CexFAT;
class NTFileSys;
struct FoundEntry;

// Copies at most `limit` bytes of the NTFS reader's found file into a new
// temporary file and returns its path (also when the file could not be
// made or was cut short); a live raw photo's embedded JPEG instead, read
// from the sector its record's first run names, when it gave one.
// Unreadable sectors are copied as zeros. The walk takes its own run
// buffer, so a preview during a paused scan leaves the scan's alone.
QString ExtractNtfsFileForPreview(NTFileSys &ntfs, FoundEntry &entry, qint64 limit, const QString &name,
                                  const std::function<void()> &betweenBlocks = {});

// The same for the exFAT reader's file (its chain, consecutive clusters,
// a former FAT's clusters, an NTFS record left on the volume). A stop
// request of the scan ends the copy early: the file is then short.
QString ExtractExFatFileForPreview(CexFAT &exfat, FoundEntry &entry, qint64 limit, const QString &name,
                                   const std::function<void()> &betweenBlocks = {});

// The walk over a found file of the source's reader (`readerKind`: 2 FAT,
// 3 exFAT, 4 NTFS, 6 ext, 7 and 8 HFS+, 9 APFS, 10 BTRFS) in the preview's mode, with that reader's sector size;
// no walk for other kinds, a missing reader or one without a sector size,
// nor once the scanned device left (ScannedSourceChange).
// `entry` must outlive the walk.
PreviewFeed FoundFileWalk(quint8 readerKind, FoundEntry &entry, quint32 *sectorBytes);
