/*
 * Gives file-system readers a common way to describe a source (drive or image, start sector,
 * sector size), read from it, run a scan's pause and question points, and reopen a saved scan.
 * Sector reads turn counts into bytes and end in ReadSourceBytes, which picks the image path or
 * the sector dispatcher by SourceImageRead; ReadImageSectors goes to the image path directly. The
 * source fields must therefore be filled, from a drive or a saved header, before a read.
 * Failed-read counting and the read witness are per-thread state, while the counters themselves
 * are program-wide in gApp. A restore clears the counts, builds a new signature engine from the
 * saved sector size, and then looks for the source.
 */
#include "fs/common/FileSystemReader.h"
#include "fs/common/ScanRequest.h"

#include "fs/common/ReaderSignatureEngine.h"
#include "signatures/engine/RawFileSys.h"

#include "core/FileHashTable.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "disk/SectorEngines.h"
#include "fs/common/ReaderLoop.h"
#include "fs/common/ReaderSource.h"
#include "fs/common/ScanInfoSource.h"
#include "disk/SectorAccess.h"
#include "platform/FolderLocation.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutexLocker>
#include <QThread>

#include <cstring>
#include <limits>

FileSystemReader::FileSystemReader()
{
    // A drive-list refresh moves the number when the device is renumbered.
    WatchDriveNumber(&DriveNumber);
}

FileSystemReader::~FileSystemReader()
{
    // The watch holds the address of a member, so it has to end before the object's memory goes
    // away.
    UnwatchDriveNumber(&DriveNumber);
    ReleaseSignatureEngine();
}

// --- The source -------------------------------------------------------------------------

qint64 FileSystemReader::FirstDataByte(const FoundEntry &)
{
    return -1;
}

qint64 FileSystemReader::SourceSectorByte(qint64 sector) const
{
    // Dividing the limit instead of multiplying the sector keeps the test itself from overflowing.
    // With 4096-byte sectors, sector 2048 gives byte 8388608.
    if (sector < 0 || sector > std::numeric_limits<qint64>::max() / qint64(SectorBytes()))
        return -1;
    return sector * qint64(SectorBytes());
}

void FileSystemReader::SetSourcePathText(const QString &path)
{
    // The shorter limit wins: a zero at index 10 leaves 10 units, 300 units without a zero leave
    // 255, and a zero at index 0 leaves an empty path.
    const int nul = path.indexOf(QChar(0));
    SourcePath = path.left(qMin(nul < 0 ? path.size() : nul, 255));
}

bool FileSystemReader::MountedFromSource(const platform::MountedPath &where) const
{
    // A volume of the drive list: the mount's block device is the one this
    // reader reads, its node or the partition at the source's start.
    if (SourcePathText().isEmpty())
        return DriveReadsBlockDevice(DriveNumber, SourceSectorByte(SourceStart), where.blockDevice);
    // An image file: mounted itself, or through the loop device over it.
    const QString source = QFileInfo(SourcePathText()).canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist. Without this exit, a missing
    // image would equal any mount whose device has no canonical path either.
    if (source.isEmpty())
        return false;
    return QFileInfo(where.device).canonicalFilePath() == source
           || (!where.backingFile.isEmpty() && QFileInfo(where.backingFile).canonicalFilePath() == source);
}

void FileSystemReader::TakeSourceMarks(const Drive *drive, bool wholeLocation)
{
    RemovableMedia = IsRemovableSource(drive);
    // The present HashLogKind is passed in before it is overwritten, so the value left by
    // ClearSource or an earlier call is an input here.
    HashLogKind = HashLogSourceKindOf(drive, wholeLocation, HashLogKind);
    HashLogRemovableMark = HashLogRemovableOf(drive, wholeLocation);
}

bool FileSystemReader::TakeVolumeSource(const Drive *drive, bool imageRead)
{
    // Nothing is assigned until the record is known to exist, so a false return leaves the
    // previous source intact.
    const VolumeRecord *volume = drive ? drive->Volume() : nullptr;
    if (!volume)
        return false;
    // A volume image begins with the volume itself, so its start is 0 whatever the record says.
    // Elsewhere a start that is negative as a signed value becomes 0, which keeps the later
    // additions to SourceStart in range.
    SourceStart = drive->Kind == DriveKindVolumeImage ? 0 : qMax<qint64>(qint64(volume->StartSector), 0);
    QString name = drive->GetImagePath();
    if (name.isEmpty())
        name = Utf16FieldText(drive->ImagePath, 260);
    SetSourcePathText(name);
    // A record with 0 units is read as having 512-byte sectors.
    SectorUnits = volume->SectorUnits ? volume->SectorUnits : 1;
    SourceSectors = qMax<qint64>(qint64(volume->SectorCount), 0);
    SourceEnd = qMax<qint64>(qint64(volume->EndSector), 0);
    SourceFsCode = volume->FsCode;
    DriveNumber = volume->DriveNumber;
    SourceImageRead = imageRead ? 1 : 0;
    return true;
}

// The marks are taken even when null is returned, so a caller that gets null for a whole disk
// still has its removable mark and hash-log values, but must fill in the source range itself.
const VolumeRecord *FileSystemReader::TakeDriveVolume(const Drive *drive, bool imageRead, bool wholeLocation)
{
    if (!drive)
        return nullptr;
    TakeSourceMarks(drive, wholeLocation);
    switch (drive->Kind) {
    // Disks, disk images, optical discs and virtual RAID disks carry no volume.
    case DriveKindFixedDisk: case DriveKindRemovableDisk: case DriveKindOpticalDisc: case DriveKindDiskImage:
    case DriveKindOpticalImage: case DriveKindRemovableDiskImage: case DriveKindVirtualRaidDisk: case 20:
        return nullptr;
    default:
        break;
    }
    // TakeVolumeSource overwrites DriveNumber, so the old value is kept here for the image-volume
    // case below.
    const quint8 driveNumber = DriveNumber;
    if (!TakeVolumeSource(drive, imageRead))
        return nullptr;
    // A volume inside an image file has no drive of its own.
    if (drive->Kind == DriveKindImageVolume)
        DriveNumber = driveNumber;
    return drive->Volume();
}

// SectorUnits, the signature engine and the open image file are left as they are; they have their
// own paths for being replaced or released.
void FileSystemReader::ClearSource(quint8 driveNumber)
{
    DriveNumber = driveNumber;
    SourceStart = SourceSectors = SourceEnd = 0;
    SourceImageRead = 0;
    SourceFsCode = 0;
    SourcePath.clear();
    RemovableMedia = 0;
    HashLogKind = 0;
    HashLogRemovableMark = 0;
}

void FileSystemReader::ClearNewScanMarks()
{
    ClearScanCounters();
    ClearEngineScanState();
    gApp.SignatureSearchOn = 0;
    gApp.ScanInterrupted = 0;
    gApp.RootFolderItemCreated = 0;
    gApp.TypeTreeRootCreated = 0;
    gApp.ScanWasStopped = 0;
}

void FileSystemReader::ClearScanCounters()
{
    gApp.FoundFolderCount = 0;
    gApp.FoundEntryCount = 0;
    gApp.FoundFileCount = 0;
    gApp.FoundTotalBytes = 0;
    gApp.ReadErrorCount = 0;
    gApp.BadSectorNoAsk = 0;
    gApp.LowMemoryNoAsk = 0;
    gApp.RawFileExt.clear();
    FileHashTable.Free();
}

// Setting the pointer to null makes a second call harmless, which matters because the destructor,
// FinishRestore and RawEngine can each come here after an earlier release.
void FileSystemReader::ReleaseSignatureEngine()
{
    delete SignatureEngine;
    SignatureEngine = nullptr;
}

void FileSystemReader::CloseImageSource()
{
    m_image.Close();
}

// --- Reads ------------------------------------------------------------------------------

namespace {
// Being per thread, a read ahead on one thread can be left uncounted while a scan on another
// thread still counts its failures.
thread_local bool tReadsUncounted = false;
} // namespace

void FileSystemReader::CountFailedRead()
{
    if (!tReadsUncounted)
        gApp.ReadErrorCount.fetch_add(1);
}

// The earlier state is remembered so that guards can nest: when an inner one ends inside an outer
// one, the flag goes back to true, not to false.
FileSystemReader::UncountedReads::UncountedReads() : m_previous(tReadsUncounted)
{
    tReadsUncounted = true;
}

FileSystemReader::UncountedReads::~UncountedReads()
{
    tReadsUncounted = m_previous;
}

bool FileSystemReader::UncountedReads::Active()
{
    return tReadsUncounted;
}

namespace {
thread_local const SourceReadWitness *tReadWitness = nullptr;

// Hands the read's result through unchanged and reports successes only. The call runs on the
// reading thread before the reader returns, so the buffer already holds the data and the caller
// has not yet touched it.
bool Witnessed(bool read, quint64 sector, quint32 units, const void *buffer, quint64 bytes)
{
    if (read && tReadWitness)
        (*tReadWitness)(sector, units ? units : 1, buffer, bytes);
    return read;
}
} // namespace

// Only the pointer is kept, so the function object must outlive its use; pass null on the same
// thread before it is destroyed.
void SetSourceReadWitness(const SourceReadWitness *witness)
{
    tReadWitness = witness;
}

// Arguments are checked first, then the image path is taken if SourceImageRead is set, and only
// the rest goes to the device. The size limit further down applies to the device branch alone.
bool FileSystemReader::ReadSourceBytes(qint64 sector, void *buffer, quint32 bytes, SectorHandle handle)
{
    // A negative sector still clears the buffer, so stale bytes cannot pass for data. A null
    // buffer or a zero length also counts as a failed read.
    if (!buffer || bytes == 0 || sector < 0) {
        if (buffer && bytes)
            std::memset(buffer, 0, bytes);
        CountFailedRead();
        return false;
    }
    if (SourceImageRead)
        return Witnessed(m_image.ReadBytes(SourcePath, SectorUnits, quint64(sector), buffer, bytes, true), quint64(sector),
                         SectorUnits, buffer, bytes);
    if (bytes > quint32(std::numeric_limits<qint32>::max())) {
        CountFailedRead();
        return false;
    }
    // The dispatcher leaves the buffer zeroed when it fails.
    if (!ReadWriteSectors(SectorUnits ? SectorUnits : 1, DriveNumber, sector, buffer, bytes, handle, 0)) {
        CountFailedRead();
        return false;
    }
    return Witnessed(true, quint64(sector), SectorUnits, buffer, bytes);
}

bool FileSystemReader::SourceByteRange(qint64 sector, quint64 count, qint64 *offset, qint64 *bytes) const
{
    // With 512-byte sectors, sector 100 and count 8 give offset 51200 and 4096 bytes. Sector and
    // count are each held to the largest value whose product fits a qint64, and the outputs are
    // written only on success.
    const quint64 sectorBytes = SectorBytes();
    const quint64 most = quint64(std::numeric_limits<qint64>::max()) / sectorBytes;
    if (sector < 0 || count == 0 || count > most || quint64(sector) > most)
        return false;
    *offset = qint64(quint64(sector) * sectorBytes);
    *bytes = qint64(count * sectorBytes);
    return true;
}

bool FileSystemReader::ReadSourceAhead(qint64 sector, quint64 count, SectorHandle handle)
{
    qint64 offset = 0, bytes = 0;
    if (!SourceByteRange(sector, count, &offset, &bytes))
        return false;
    // The image path takes the sector and its unit size, while the device handle below takes the
    // byte offset. That offset counts from the start of the source, not of the volume.
    if (SourceImageRead)
        return m_image.ReadAhead(SourcePath, SectorUnits, quint64(sector), quint64(bytes));
    // Without an open handle from the caller nothing is requested, and false only means that no
    // read ahead took place.
    return handle && handle->IsOpen() && handle->ReadAheadHint(offset, bytes);
}

// A range that is empty or out of bounds also gives false, so false must be read as "not known to
// be cached".
bool FileSystemReader::SourceCached(qint64 sector, quint64 count, SectorHandle handle)
{
    qint64 offset = 0, bytes = 0;
    if (!SourceByteRange(sector, count, &offset, &bytes))
        return false;
    if (SourceImageRead)
        return m_image.IsCached(SourcePath, SectorUnits, quint64(sector), quint64(bytes));
    return handle && handle->IsOpen() && handle->IsCached(offset, bytes);
}

bool FileSystemReader::SourceReadsConcurrently() const
{
    // Image reads may overlap only when they come from the plain file, not through BitLocker
    // decryption or a loaded forensic image.
    if (SourceImageRead)
        return !gApp.BitLockerMode && !Engines().IsImageLoaded();
    return ConcurrentSectorReads();
}

bool FileSystemReader::ReadSourceSectors(qint64 sector, void *buffer, quint32 count, SectorHandle handle)
{
    // The product is made in 64 bits before it is narrowed. 8388608 sectors of 512 bytes are
    // 4294967296 bytes, which would wrap to 0 in 32 bits and slip past the limit.
    const quint64 bytes = quint64(count) * SectorBytes();
    if (bytes > quint64(std::numeric_limits<qint32>::max())) {
        CountFailedRead();
        return false;
    }
    return ReadSourceBytes(sector, buffer, quint32(bytes), handle);
}

bool FileSystemReader::ReadVolumeSectors(qint64 sector, quint32 count, void *buffer, SectorHandle handle)
{
    // The bound is tested by subtraction because SourceStart + sector could itself overflow. With
    // a start of 2048, volume sector 16 becomes source sector 2064.
    if (sector < 0 || sector > std::numeric_limits<qint64>::max() - SourceStart) {
        CountFailedRead();
        return false;
    }
    return ReadSourceSectors(SourceStart + sector, buffer, count, handle);
}

bool FileSystemReader::ReadImageSectors(qint64 sector, void *buffer, quint32 count)
{
    if (sector < 0) {
        CountFailedRead();
        return false;
    }
    return Witnessed(m_image.Read(SourcePath, SectorUnits, quint64(sector), buffer, count), quint64(sector), SectorUnits,
                     buffer, quint64(count) * (SectorUnits ? SectorUnits : 1) * 512);
}

bool FileSystemReader::ReadImageSectors(quint32 units, qint64 sector, void *buffer, quint32 count)
{
    // Zero units are refused here, unlike in the overload above, where they stand for 512-byte
    // sectors: the caller has named the unit that `sector` counts in.
    if (sector < 0 || units == 0) {
        CountFailedRead();
        return false;
    }
    return Witnessed(m_image.Read(SourcePath, units, quint64(sector), buffer, count), quint64(sector), units, buffer,
                     quint64(count) * units * 512);
}

// --- Loop rules ---------------------------------------------------------------------------

void FileSystemReader::SetPauseWait(QMutex *mutex, QWaitCondition *wait)
{
    // The pair is borrowed, not owned, so both objects must stay alive until other pointers or
    // nulls are set.
    m_pauseMutex = mutex;
    m_pauseWait = wait;
}

bool FileSystemReader::WaitWhilePausedOrStopped()
{
    // The signals are skipped when there is nothing to wait for, so listeners see them only in
    // pairs. A stop request wins over a pause, and without a lent pair the call returns at once
    // even while paused.
    if (!gApp.ScanPaused || gApp.ScanStopRequested || !m_pauseMutex || !m_pauseWait)
        return gApp.ScanStopRequested != 0;
    emit ScanPauseChanged(true);
    const bool stop = ReaderLoop::WaitWhilePausedOrStopped(m_pauseMutex, m_pauseWait);
    emit ScanPauseChanged(false);
    return stop;
}

void FileSystemReader::CheckLowMemory()
{
    ReaderLoop::CheckLowMemory(*this);
}

void FileSystemReader::CheckBadSectors()
{
    ReaderLoop::CheckBadSectors(*this);
}

void FileSystemReader::HoldSwitchNotice(quint32 ms)
{
    // Only a window shows the notice: the command line and the headless
    // tools go straight on to the deep scan.
    const QCoreApplication *app = QCoreApplication::instance();
    // The class is tested by name, which needs no QtGui header here; QApplication passes as well
    // because it derives from QGuiApplication.
    if (!app || !app->inherits("QGuiApplication"))
        return;
    QElapsedTimer shown;
    shown.start();
    while (shown.elapsed() < qint64(ms)) {
        QCoreApplication::processEvents();
        // The short sleep keeps the loop from using a whole core, at the price of running up to
        // about one step past `ms`.
        QThread::msleep(10);
    }
}

void FileSystemReader::BeginPhase(const QString &text, quint32 colour)
{
    // Text and colour are stored before the signal, so a directly connected slot already sees the
    // new phase.
    gApp.PhaseText = text;
    gApp.ScanPhase = colour;
    emit ResetProgress();
}

// --- Restore ---------------------------------------------------------------------------------

bool FileSystemReader::RefuseDamagedScanInfo()
{
    if (gApp.SendHintOfDrive)
        gApp.SendHintOfDrive(tr("The scan information file is damaged."));
    return false;
}

// This must follow the reader's InitScanState, whose ClearSource would wipe these fields again.
// The drive number is the one from the time of saving, until CheckRestoredSource looks for the
// disk.
void FileSystemReader::TakeSavedSource(const ScanInfoSourceFields &fields, quint8 imageRead, qint64 start,
                                       qint64 end, qint64 sectors)
{
    DriveNumber = fields.driveNumber;
    SectorUnits = fields.sectorUnits;
    SourcePath = Utf16FieldText(fields.source.sourcePath, 260);
    SourceImageRead = imageRead;
    SourceStart = start;
    SourceEnd = end;
    SourceSectors = sectors;
}

void FileSystemReader::TakeSavedScanMode(quint8 mode)
{
    ScanRequest::TakeHeaderModeByte(mode);
}

void FileSystemReader::ClearFoundCounts()
{
    // The lock makes the four counters change as one step for code that takes the same mutex.
    QMutexLocker lock(&gApp.FoundModelMutex);
    gApp.FoundFolderCount = 0;
    gApp.FoundEntryCount = 0;
    gApp.FoundFileCount = 0;
    gApp.FoundTotalBytes = 0;
}

// SectorUnits must already hold the saved value, since the engine is created with it. The engine
// exists afterwards even when the source is not found and false is returned.
bool FileSystemReader::FinishRestore(const SavedScanSource &source)
{
    ClearFoundCounts();
    ReleaseSignatureEngine();
    SignatureEngine = CreateReaderSignatureEngine(this, SectorUnits);
    return CheckRestoredSource(source);
}

bool FileSystemReader::CheckRestoredSource(const SavedScanSource &source)
{
    QString hint;
    // The volume's layout, and what it carries where the file kept that.
    const SavedVolumeCheck holds = [this, &source](quint8 drive, quint32 units) {
        // The layout test comes first, so the marks are read from the disk only when the reader's
        // own check has accepted it.
        return RestoredVolumeOn(drive, units)
               && MayBeKeptVolume(source.marks, RestoredVolumeMarks(drive, units, source.marks.fileSysKind));
    };
    if (FindSavedScanSource(source, SectorUnits, DriveNumber, hint, holds))
        return true;
    // Look-alikes wait for the user's choice (SavedSourceCandidates): no
    // hint that the source is missing.
    if (gApp.SendHintOfDrive && SavedSourceCandidates().empty())
        gApp.SendHintOfDrive(hint);
    return false;
}

bool FileSystemReader::RestoredVolumeOn(quint8, quint32)
{
    return true;
}

bool FileSystemReader::ReadRestoredVolumeSector(quint8 drive, quint32 sectorUnits, qint64 volumeSector,
                                                QByteArray &sector) const
{
    const quint32 units = sectorUnits ? sectorUnits : 1;
    // Sectors above 4096 bytes (8 units) are refused, as is a position whose sum with SourceStart
    // would overflow. On these refusals `sector` keeps its old content.
    if (volumeSector < 0 || SourceStart < 0 || volumeSector > std::numeric_limits<qint64>::max() - SourceStart
        || units > 8)
        return false;
    sector = QByteArray(int(units * 512), '\0');
    return ReadWriteDriveSectors(units, drive, SourceStart + volumeSector, sector.data(), quint32(sector.size()), 0)
           != 0;
}

namespace {

// The first `span` bytes of a volume in whole sectors of `units`, read by
// `read(firstSector, buffer, bytes)`; empty when the read fails.
template <typename Read>
QByteArray VolumeHead(quint32 units, int span, const Read &read)
{
    // The span is rounded up to whole sectors: 1100 bytes take 1536 with 512-byte sectors and 4096
    // with 4096-byte ones.
    const quint32 sectorBytes = (units ? units : 1) * 512;
    if (span <= 0 || units > 8)
        return {};
    QByteArray head(int((quint32(span) + sectorBytes - 1) / sectorBytes * sectorBytes), '\0');
    return read(head.data(), quint32(head.size())) ? head : QByteArray();
}

} // namespace

// The disk is a parameter, not DriveNumber, because candidate disks are probed before one is
// chosen. SourceStart must already hold the saved volume start.
VolumeMarks FileSystemReader::RestoredVolumeMarks(quint8 drive, quint32 sectorUnits, quint8 fileSysKind) const
{
    if (SourceStart < 0 || fileSysKind == 0)
        return {};
    // Enough for every kind: a volume of another file system there is told
    // as such, never taken for a damaged one of the kept kind.
    const quint32 units = sectorUnits ? sectorUnits : 1;
    QByteArray head = VolumeHead(sectorUnits, VolumeMarksHeadSpan(), [&](char *buffer, quint32 bytes) {
        return ReadWriteDriveSectors(units, drive, SourceStart, buffer, bytes, 0) != 0;
    });
    // A small volume or disk ends before the span: its start alone.
    if (head.isEmpty())
        head = VolumeHead(sectorUnits, VolumeMarksSpan(fileSysKind), [&](char *buffer, quint32 bytes) {
            return ReadWriteDriveSectors(units, drive, SourceStart, buffer, bytes, 0) != 0;
        });
    // If both reads failed, `head` is empty here, so FoundVolumeMarks has to cope with no data.
    return FoundVolumeMarks(fileSysKind, head);
}

VolumeMarks FileSystemReader::SourceVolumeMarks() const
{
    const VolumeRecord *volume = gApp.SelectedDrive ? gApp.SelectedDrive->Volume() : nullptr;
    // The selected drive decides whether the source is plain, but the read below uses this
    // reader's own DriveNumber, SourceStart and SectorUnits, so both must describe the same
    // volume.
    if (!volume || !PlainDriveSource() || IsImageKind(gApp.SelectedDrive->Kind) || SourceStart < 0
        || !IsScanInfoSectorUnits(SectorUnits))
        return {};
    const quint8 kind = volume->FileSysKind;
    const QByteArray head = VolumeHead(SectorUnits, VolumeMarksSpan(kind), [&](char *buffer, quint32 bytes) {
        return ReadWriteSectors(SectorUnits, DriveNumber, SourceStart, buffer, bytes) != 0;
    });
    return ParseVolumeMarks(kind, head);
}

RawFileSys *FileSystemReader::RawEngine()
{
    // The cast gives null both for no engine and for an object of another class. The second kind
    // is deleted below before a new engine takes its place, so pointers to it must not be kept
    // across this call.
    if (auto *raw = qobject_cast<RawFileSys *>(SignatureEngine))
        return raw;
    ReleaseSignatureEngine();
    RawFileSys *raw = CreateReaderSignatureEngine(this, SectorUnits);
    SignatureEngine = raw;
    return raw;
}
