// The savers of files that no file-system record describes: files found by
// their content on whole disks, images and lost drives, camera movies whose
// media box lies apart from their header, and the JPEG previews inside
// camera raw photos. All of them read only through the readers' read paths
// and write through the run's output (plain, shared archive, own archive).
#include "saving/QSavingFilesThread.h"

#include "core/GlobalApp.h"
#include "fs/common/FileSystemReader.h"
#include "fs/common/SplitVideoFeed.h"
#include "fs/fat/DosPartition.h"
#include "fs/ntfs/NTFileSys.h"
#include "model/FoundEntry.h"
#include "platform/TargetFiles.h"
#include "saving/FoundByContentPlan.h"
#include "saving/SaveNames.h"

#include <cstring>
#include <limits>

namespace {

// Files found by their content are read 2048 source sectors at a time.
constexpr quint32 kRawChunkSectors = 2048;
// Numbered preview names tried before the preview is dropped.
constexpr int kPreviewNameTries = 10000;

// The first sector past the source, or 0 when its length is not known. A negative start counts as
// 0, so a start of 2048 with 1000 sectors gives 3048, and a start of -1 gives 1000.
qint64 SourceEndOf(const FileSystemReader &reader)
{
    return reader.SourceSectors > 0 ? qMax<qint64>(reader.SourceStart, 0) + reader.SourceSectors : 0;
}

} // namespace

// The file is first laid out as a plan of byte runs, and WriteWalk then has CopyByteRuns read that
// plan into the run's output. The previews are tried whatever the walk returned, and the result
// speaks for the file alone.
bool QSavingFilesThread::SaveRawFoundFile(FoundEntry *e, quint8 deletedFolder)
{
    Q_UNUSED(deletedFolder);
    if (gApp.SavingStopRequested)
        return false;
    CDosPartition *fat = gApp.FatReader;
    if (!fat)
        return SaveNotHandled(e, tr("the FAT reader is not available"));
    emit StepPrgValue();
    AnnounceFile(e, 0);
    const quint32 sectorBytes = fat->SectorBytes();
    const qint64 sourceEnd = SourceEndOf(*fat);
    const std::vector<ByteRun> plan = FoundByContentPlan(*e, sectorBytes, sourceEnd);
    // ReadSourceSectors takes a signed sector, so a number past the signed range is refused here.
    // The cast would otherwise turn it into a negative position.
    const SectorReader read = [fat](quint64 sector, quint32 count, void *buffer) {
        return sector <= quint64(std::numeric_limits<qint64>::max())
            && fat->ReadSourceSectors(qint64(sector), buffer, count);
    };
    const bool ok = WriteWalk(e, [&](const ByteSink &sink) {
        return CopyByteRuns(plan, kRawChunkSectors, sectorBytes, sourceEnd, read, sink);
    });
    SaveExtentFile(e, currentFileName);
    AfterFile();
    return ok;
}

// Copies a movie through the reader that SplitVideoFirstSector picks for it, starting at the
// sector found there. Both that lookup and a trial read of the first 4096 bytes come before
// WriteWalk, so a failure in either is recorded without any output being made.
bool QSavingFilesThread::SaveJoinedVideoFile(FoundEntry *e)
{
    if (gApp.SavingStopRequested)
        return false;
    emit StepPrgValue();
    AnnounceFile(e, 0);
    SourceFirstSector start;
    if (!SplitVideoFirstSector(*e, fileSysKind, &start) || !start.reader) {
        RecordFailure(e, tr("the movie's first sector is not known"));
        return false;
    }
    // Nothing is created for a movie whose first block cannot be read.
    quint8 firstBlock[4096];
    if (!start.reader->ReadSourceBytes(start.sector, firstBlock, sizeof firstBlock)) {
        RecordFailure(e, tr("the movie's first block cannot be read"));
        return false;
    }
    FileSystemReader &reader = *start.reader;
    const bool ok = WriteWalk(e, [&](const ByteSink &sink) {
        // The last argument marks the size as an estimate, so CopyContent does not cut the movie
        // at e->size. The size then serves only the feed and the progress figure.
        return CopyContent([&](const ContentSink &feed) {
            return FeedSplitCameraVideo(reader, start.sector, e->rawDetail, e->size, feed);
        }, e->size, sink, true);
    });
    AfterFile();
    return ok;
}

// Joins a reader that pushes blocks to a sink that writes or hashes them. The feed returns false
// to end the walk, and r.end tells a stop or a failed write apart from a copy that simply reached
// its size. With an exact size, r.written never passes it, so the subtraction below cannot wrap.
QSavingFilesThread::CopyResult QSavingFilesThread::CopyContent(const ContentWalk &walk, quint64 size,
                                                               const ByteSink &sink, bool sizeIsEstimate)
{
    CopyResult r;
    emit SetProgressTemp(100);
    const ContentSink feed = [&](const quint8 *data, quint32 bytes) {
        if (!PollStop()) {
            r.end = CopyEnd::Aborted;
            return false;
        }
        // Never more than the recorded size, whatever a reader hands on.
        const bool past = !sizeIsEstimate && bytes > size - r.written;
        // With a size of 10 and 8 bytes written, a block of 5 is cut to 2. For a size of 0 the cut
        // leaves nothing and the sink is not called.
        if (past)
            bytes = quint32(size - r.written);
        if (bytes && !sink(data, bytes, &r.error)) {
            r.end = CopyEnd::WriteFailed;
            return false;
        }
        r.written += bytes;
        // The recorded size is reached, so the walk is ended while r.end stays untouched and the
        // copy still counts as done.
        if (past)
            return false;
        if (size && !hashOnly) {
            // The cap matters for an estimated size, which the written bytes may pass: 150 bytes
            // of an estimated 100 still show as 100 percent.
            const quint64 percent = qMin<quint64>(100, 100 * r.written / size);
            if (percent)
                emit SavingProgress(static_cast<unsigned long>(percent));
        }
        return true;
    };
    const ContentFeedResult f = walk(feed);
    // Unreadable sectors are passed on however the copy ended, but the reader's reason for
    // breaking off is kept only when neither a stop nor a failed write came first.
    r.unreadableSectors = f.unreadableSectors;
    if (f.broken && r.end == CopyEnd::Done)
        r.broken = QString::fromLatin1(f.broken);
    return r;
}

// The common path for files whose reader can walk their content, used by the image and ext savers.
// The walk does not start until WriteWalk calls the lambda with its sink. The progress step comes
// before the size check, so a refused file is still counted. A size of 2^63 or more turns negative
// in the cast and is refused.
bool QSavingFilesThread::SaveWalkedFile(FoundEntry *e, const ContentWalk &walk, const std::function<void()> &previews)
{
    if (gApp.SavingStopRequested)
        return false;
    emit StepPrgValue();
    if (qint64(e->size) < 0)
        return SaveNotHandled(e, tr("the recorded size is not valid"));
    AnnounceFile(e, 0);
    const bool ok = WriteWalk(e, [&](const ByteSink &sink) { return CopyContent(walk, e->size, sink); });
    // The callback runs after the write and whatever its result. The ext saver's callback reads
    // currentFileName at this moment, not when the lambda was made.
    previews();
    AfterFile();
    return ok;
}

// Swaps the photo's extension for the marker and .jpg: IMG_1.CR2 with -T1 gives IMG_1-T1.jpg. If
// that is taken and the start value is 500, IMG_1-T1-500.jpg is tried next, then IMG_1-T1-501.jpg.
// An empty result means no free name was found, and the caller must skip the preview.
QString QSavingFilesThread::PreviewName(const QString &photoName, const QString &marker, quint64 startValue,
                                        const std::function<bool(const QString &)> &taken)
{
    const int dot = photoName.lastIndexOf(QLatin1Char('.'));
    const QString base = dot >= 0 ? photoName.left(dot) : photoName;
    const QString first = base + marker + QStringLiteral(".jpg");
    if (!taken(first))
        return first;
    // Never over an existing file: numbered from the photo's start value on.
    for (int i = 0; i < kPreviewNameTries; ++i) {
        const QString numbered = base + marker + QLatin1Char('-') + QString::number(startValue + quint64(i))
            + QStringLiteral(".jpg");
        if (!taken(numbered))
            return numbered;
    }
    return QString();
}

// Treats the photo as one unbroken stretch from its first sector, so a preview's place follows
// from its offset alone. Use it only where no better layout of the photo is known.
void QSavingFilesThread::SaveExtentFile(FoundEntry *e, const QString &photoName)
{
    if (!e || !e->extent)
        return;
    SourceFirstSector start;
    if (!SplitVideoFirstSector(*e, fileSysKind, &start) || !start.reader || start.sector < 0)
        return;
    FileSystemReader &reader = *start.reader;
    const quint32 sectorBytes = reader.SectorBytes();
    if (sectorBytes == 0)
        return;
    const qint64 first = start.sector;
    const SectorReader read = [&reader](quint64 sector, quint32 count, void *buffer) {
        return sector <= quint64(std::numeric_limits<qint64>::max())
            && reader.ReadSourceSectors(qint64(sector), buffer, count);
    };
    WritePreviews(e, photoName, sectorBytes, SourceEndOf(reader), read,
                  [first, sectorBytes](quint64 offset, quint64 length, quint32 *skip) {
                      *skip = quint32(offset % sectorBytes);
                      // With 512-byte sectors, offset 1300 lies in the third sector: the run
                      // starts at first + 2 and the skip is 276. The run is longer by the skip,
                      // because those leading bytes are read and then dropped.
                      return std::vector<std::pair<qint64, quint64>>{
                          {first + qint64(offset / sectorBytes), quint64(*skip) + length}};
                  });
}

// Finds the previews through the pieces the photo was saved from, so a fragmented photo works too.
// Entries flagged as remnant or signature go to the unbroken layout instead.
void QSavingFilesThread::SaveExtentFile(FoundEntry *e, const QString &photoName, const PiecePlan &plan)
{
    if (!e || !e->extent)
        return;
    if (e->entryFlags & kEntryRemnantOrSignature) {
        SaveExtentFile(e, photoName);
        return;
    }
    const quint32 sectorBytes = plan.sectorBytes;
    if (sectorBytes == 0 || !plan.read)
        return;
    const std::vector<SavePiece> &pieces = plan.pieces;
    WritePreviews(e, photoName, sectorBytes, 0, plan.read,
                  [&pieces, sectorBytes](quint64 offset, quint64 length, quint32 *skip) {
                      // Example with 512-byte sectors, pieces of 4 and 8 sectors, offset 1800 and
                      // length 1000: the first piece gives a run at its sector 3 with a skip of
                      // 264 and 248 wanted bytes, and the second gives the other 752 from its
                      // first sector.
                      std::vector<std::pair<qint64, quint64>> runs;
                      *skip = 0;
                      quint64 at = 0; // the photo's byte where the piece starts
                      for (const SavePiece &piece : pieces) {
                          if (length == 0)
                              break;
                          const quint64 bytes = quint64(piece.sectors) * sectorBytes;
                          if (offset >= at + bytes) {
                              at += bytes;
                              continue;
                          }
                          // Only the first run can start inside a piece; each later one begins at
                          // its piece's first byte.
                          const quint64 into = runs.empty() ? offset - at : 0;
                          const quint64 take = qMin<quint64>(length, bytes - into);
                          const quint64 sector = piece.sector + into / sectorBytes;
                          if (runs.empty())
                              *skip = quint32(into % sectorBytes);
                          // A sector no signed position holds is read as missing.
                          runs.push_back({sector > quint64(std::numeric_limits<qint64>::max()) ? -1 : qint64(sector),
                                          (runs.empty() ? *skip : 0) + take});
                          length -= take;
                          at += bytes;
                      }
                      return runs;
                  });
}

// For photos that can only be walked from the start. Everything before the preview is fed and
// passed over, so a preview deep in the photo costs a read up to its end.
void QSavingFilesThread::SaveExtentFile(FoundEntry *e, const QString &photoName, const ContentWalk &walk)
{
    if (!e || !e->extent || !walk)
        return;
    WritePreviews(e, photoName, [&walk](quint64 offset, quint64 length, const ByteSink &sink) {
        // The photo is walked from its start; the walk ends after the
        // preview's last byte.
        CopyResult r;
        quint64 at = 0; // the photo's byte at the start of the block
        quint64 left = length;
        walk([&](const quint8 *data, quint32 bytes) {
            if (gApp.SavingStopRequested) {
                r.end = CopyEnd::Aborted;
                return false;
            }
            const quint64 end = at + bytes;
            // With offset 5000, length 3000 and blocks of 4096, the first block ends at 4096 and
            // is passed over. The second gives 3000 bytes from its byte 904, and left drops to 0,
            // which ends the walk.
            if (end > offset) {
                const quint64 from = offset > at ? offset - at : 0;
                const quint64 take = qMin<quint64>(bytes - from, left);
                if (!sink(data + from, qint64(take), &r.error)) {
                    r.end = CopyEnd::WriteFailed;
                    return false;
                }
                r.written += take;
                left -= take;
            }
            at = end;
            return left > 0;
        });
        return r;
    });
}

// Turns the sector runs of a locator into the plain bytes the shared preview writer wants. The
// locator must start its first run on a sector boundary and report in skip how many bytes lie
// before the preview.
void QSavingFilesThread::WritePreviews(FoundEntry *e, const QString &photoName, quint32 sectorBytes,
                                       qint64 sourceEnd, const SectorReader &read, const PreviewLocator &locate)
{
    WritePreviews(e, photoName, [&](quint64 offset, quint64 length, const ByteSink &sink) {
        quint32 skip = 0;
        const std::vector<std::pair<qint64, quint64>> runs = locate(offset, length, &skip);
        // The preview's bytes from the sector that holds its first one.
        bool first = true;
        return CopyByteRuns(
            runs, kRawChunkSectors, sectorBytes, sourceEnd, read,
            [&](const quint8 *data, qint64 bytes, int *error) {
                if (!first)
                    return sink(data, bytes, error);
                // Only the first block carries the skipped bytes: a skip of 264 in a block of 512
                // passes on the last 248.
                first = false;
                if (bytes <= qint64(skip))
                    return true;
                return sink(data + skip, bytes - skip, error);
            },
            false);
    });
}

// The other overloads and the SaveExtentFile variants all end here. It checks the two offset and
// length pairs of the entry, picks a name for each and writes it, while bytesOf supplies the bytes
// from whatever layout the photo has.
void QSavingFilesThread::WritePreviews(FoundEntry *e, const QString &photoName, const PreviewBytes &bytesOf)
{
    const QString nameTail = photoName.right(4);
    const bool single = zipOutput && zipSingleFile;
    const auto taken = [this, single](const QString &name) {
        if (single || m_folders.empty())
            return false; // the archive's name book numbers repeated entries itself
        // With an archive for each file, the name tested ends in .zip, since that is the file that
        // could be in the way.
        return m_folders.back()->Exists(
            FitName(SafeName(name, 0, m_nameRule) + (zipOutput ? QStringLiteral(".zip") : QString())));
    };
    for (int i = 0; i < 2; ++i) {
        const quint64 offset = e->extent->values[2 * i];
        quint64 length = e->extent->values[2 * i + 1];
        // A zero in either value means the pair names no preview.
        if (offset == 0 || length == 0)
            continue;
        // A preview lies inside its photo.
        if (offset >= e->size)
            continue;
        // A length that runs past the photo is cut: offset 900 and length 300 in a photo of 1000
        // bytes leave 100.
        length = qMin<quint64>(length, e->size - offset);
        const QString name = PreviewName(photoName, i == 0 ? QStringLiteral("-T1") : QStringLiteral("-T2"),
                                         e->location, taken);
        if (name.isEmpty())
            continue;
        WriteEmbeddedPreview(e, name, [&](const ByteSink &sink) {
            // The start is put right for the maker's quirks: its first
            // bytes are held until all of them are there.
            quint8 head[3] = {};
            // A preview of fewer than three bytes has a shorter head, so it is passed on as soon
            // as its last byte arrives.
            const quint64 headBytes = qMin<quint64>(sizeof head, length);
            quint64 held = 0;
            bool passed = false;
            const auto pass = [&](int *error) {
                // Set before the sink is called, so a failed write of the head is not tried again
                // after the walk.
                passed = true;
                RepairPreviewStart(head, held, nameTail);
                return sink(head, qint64(held), error);
            };
            CopyResult r = bytesOf(offset, length, [&](const quint8 *data, qint64 bytes, int *error) {
                if (passed)
                    return sink(data, bytes, error);
                const quint64 take = qMin<quint64>(quint64(bytes), headBytes - held);
                std::memcpy(head + held, data, size_t(take));
                held += take;
                if (held < headBytes)
                    return true;
                // If blocks of 2 and 512 bytes arrive, the second gives 1 byte to the head, the
                // repaired 3 bytes go out, and the remaining 511 follow from data + 1.
                return pass(error) && (quint64(bytes) == take || sink(data + take, bytes - qint64(take), error));
            });
            // A walk that ended inside the first bytes still gives them.
            if (!passed && held > 0 && r.end != CopyEnd::WriteFailed && !pass(&r.error))
                r.end = CopyEnd::WriteFailed;
            return r;
        });
    }
}

// Writes one preview into the shared archive, an archive of its own or a plain file, and returns
// where it went. An empty string means it was not written whole.
QString QSavingFilesThread::WriteEmbeddedPreview(const FoundEntry *photo, const QString &fileName,
                                                 const CopyWalk &walk)
{
    const QString cleaned = SafeName(fileName, 0, WrittenNameRule());
    CopyResult r;
    if (zipOutput && zipSingleFile) {
        if (!zip)
            return QString();
        if (!WriteZipEntry(*zip, SharedZipEntryName(cleaned), walk, r))
            return QString();
        if (r.end == CopyEnd::WriteFailed) {
            // The shared archive cannot take more once a write failed.
            RecordWriteError(photo, r.error);
            gApp.SavingStopRequested = 1;
            // An earlier stop reason is kept, so the first cause is the one reported.
            if (m_stopReason.isEmpty())
                m_stopReason = tr("Writing the archive failed. Saving was stopped.");
            return QString();
        }
        return currentFolderPath + cleaned;
    }
    if (m_folders.empty())
        return QString();
    const platform::TargetFolder &folder = *m_folders.back();
    int error = 0;
    if (zipOutput) {
        const QString archiveName = FitName(cleaned + QStringLiteral(".zip"));
        platform::TargetFile file = folder.CreateNew(archiveName, &error);
        if (!file.IsOpen() || !WriteOwnArchive(file, cleaned, photo, walk, r))
            return QString();
        if (r.end == CopyEnd::WriteFailed) {
            folder.RemoveFile(archiveName);
            // EIO takes the place of an error code of 0, which would read as no error.
            RecordWriteError(photo, r.error ? r.error : EIO, true);
            return QString();
        }
        return folder.Path() + QLatin1Char('/') + archiveName;
    }
    platform::TargetFile file = folder.CreateNew(cleaned, &error);
    if (!file.IsOpen())
        return QString();
    r = walk([&file](const quint8 *data, qint64 bytes, int *err) { return file.WriteAll(data, bytes, err); });
    // The times are set through the open file after the last write, as a later write would change
    // the modification time again.
    SetTargetFileTimes(photo, file);
    int closeError = 0;
    // Some file systems report a failed write only at close, so the result of Close decides too.
    const bool closed = file.Close(&closeError);
    // A preview a failed write cut short is not left as if it were whole.
    if (r.end == CopyEnd::WriteFailed || !closed) {
        folder.RemoveFile(cleaned);
        RecordWriteError(photo, r.end == CopyEnd::WriteFailed ? r.error : closeError, true);
        return QString();
    }
    return folder.Path() + QLatin1Char('/') + cleaned;
}
