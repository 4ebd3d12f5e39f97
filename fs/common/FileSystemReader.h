// The base of every file-system reader (NTFileSys, CDosPartition, CexFAT and
// the readers that follow): what they all do the same is written here once.
//
// How a reader plugs in:
//  - It derives from FileSystemReader, is one program-wide object reached
//    through a GlobalApp pointer (made by EnsureReader, deleted by
//    DeleteReader), and is reset, never recreated, between scans. Its
//    constructor sets its slot of GlobalApp::LoadFileTypeFilers
//    (SetReaderLoadFiler) and its destructor empties it (ClearReaderLoadFiler).
//  - It inherits the source it reads: the drive number, the sector size in
//    512-byte units, the volume's first sector on the source, its length and
//    end, the image-read flag and image path, the file-system code of the
//    drive record, the removable mark and the two hash-log values. Its own
//    names for these (as its format's description gives them) are references
//    to the inherited fields, declared in its class.
//  - ConnectRawFileSysSignals (its own) calls TakeDriveVolume (or
//    TakeSourceMarks and, for a volume-like drive, TakeVolumeSource), then
//    creates its signature engine
//    (CreateReaderSignatureEngine of fs/common/ReaderSignatureEngine.h) into
//    SignatureEngine; InitScanState calls ClearSource and ClearScanCounters.
//  - It reads through ReadSourceSectors (absolute), ReadVolumeSectors
//    (relative to the volume start) and ReadImageSectors; every failed read
//    is counted in GlobalApp::ReadErrorCount, and what could not be read
//    from a device or an image file reads as zeros.
//    Its ReadClusterSectors maps a cluster with its own geometry and calls
//    ReadVolumeSectors.
//  - Its loops follow the loop rules of fs/common/ReaderLoop.h through
//    WaitWhilePausedOrStopped, CheckBadSectors and CheckLowMemory; the scan
//    thread lends the pause pair with SetPauseWait. Phases start with
//    BeginPhase.
//  - Its RestoreFromScanInfo parses its header (fields of its own, and the
//    source fields of fs/common/ScanInfoSource.h), answers a damaged one with
//    RefuseDamagedScanInfo and ends with CheckRestoredSource.
//  - Its scan thread derives from ReaderThread (fs/common/ReaderThread.h);
//    bench/scan_image gets one row in its table of reader roads; the saving
//    run (saving/QSavingFilesThread) gets one saver for its FoundFsKind.
#pragma once

#include "core/GlobalApp.h"
#include "disk/SectorAccess.h"
#include "fs/common/ImageSource.h"
#include "fs/common/VolumeMarks.h"

#include <QObject>
#include <QString>

#include <functional>

class QMutex;
class QWaitCondition;
class RawFileSys;
struct Drive;
struct FoundEntry;
struct VolumeRecord;
struct SavedScanSource;
struct ScanInfoSourceFields;
namespace platform {
struct MountedPath;
}

// Told of every read of the source a reader makes on the calling thread
// that succeeded: its absolute sector, the sector size in 512-byte units,
// the buffer and the bytes read into it. A caller that walks one file's data
// learns from it where on the source each piece the walk handed on was read
// (the command-line program's byte runs). Null (the default): nobody.
using SourceReadWitness = std::function<void(quint64 sector, quint32 units, const void *buffer, quint64 bytes)>;
void SetSourceReadWitness(const SourceReadWitness *witness);

class FileSystemReader : public QObject
{
    Q_OBJECT
public:
    ~FileSystemReader() override;

    // --- The source -------------------------------------------------------------
    quint8 DriveNumber = 0;
    quint32 SectorUnits = 1;     // sector size in 512-byte units
    qint64 SourceStart = 0;      // the volume's first sector on the source
    qint64 SourceSectors = 0;    // the volume's length in sectors
    qint64 SourceEnd = 0;        // the end sector the drive record gives
    quint8 SourceImageRead = 0;  // sectors come through the image path
    quint8 SourceFsCode = 0;     // the drive record's file-system code
    QString SourcePath;          // device or image path, at most 259 units
    quint8 RemovableMedia = 0;
    quint8 HashLogKind = 0;      // the hash log's source kind
    quint8 HashLogRemovableMark = 0;
    QObject *SignatureEngine = nullptr; // RawFileSys, owned

    QString SourcePathText() const { return SourcePath; }
    // At most 255 units are kept, up to the first zero.
    void SetSourcePathText(const QString &path);
    // True when a mount's file system is the source being read (the location
    // scans' test that a folder lies on the scanned volume): for a volume of
    // the drive list its block device (by major:minor: a partition, a disk
    // formatted whole, a device-mapper or md device), for an image file the
    // mount's source or the file behind its loop device.
    bool MountedFromSource(const platform::MountedPath &where) const;
    // Bytes of one source sector.
    quint32 SectorBytes() const { return (SectorUnits ? SectorUnits : 1) * 512; }

    // --- Where a found file lies ----------------------------------------------------
    // The byte of the source (the device or image this reader reads, the
    // volume's start included) at which the file's data starts, as its saver
    // reads it: the first run, extent or block of a listed file, the start
    // of one found by its content. -1 when there is no such byte to give: an
    // empty file, data kept inside a record (resident, inline), a file that
    // starts with a hole, a record that cannot be read. This base knows none.
    virtual qint64 FirstDataByte(const FoundEntry &entry);
    // Byte of absolute source sector `sector`; -1 for a negative sector or
    // one past what 64 bits hold.
    qint64 SourceSectorByte(qint64 sector) const;

    // --- Reads ----------------------------------------------------------------------
    // `count` sectors at an absolute sector of the source, through the image
    // path or the sector dispatcher (with the caller's handle, when given).
    // The buffer may hold anything before the call: true when all of it was
    // read, else what was not read is zeros (a short read at the source's
    // end keeps what it read; a request past 2 GiB leaves the buffer as it
    // was).
    bool ReadSourceSectors(qint64 sector, void *buffer, quint32 count, SectorHandle handle = nullptr);
    // `bytes` from the start of an absolute sector (a part of a sector too).
    bool ReadSourceBytes(qint64 sector, void *buffer, quint32 bytes, SectorHandle handle = nullptr);
    // Brings `count` sectors from an absolute sector into the system's cache
    // ahead of the reads above: a plain image file's are read into it on
    // the calling thread (through a handle of its own, so that reads in
    // order are one stream the kernel reads ahead of), the caller's device
    // handle asks for them. False when the source cannot be read ahead.
    bool ReadSourceAhead(qint64 sector, quint64 count, SectorHandle handle = nullptr);
    // Whether those sectors are all in the system's cache already (false
    // when it cannot tell).
    bool SourceCached(qint64 sector, quint64 count, SectorHandle handle = nullptr);
    // True when the reads above may run on several threads at once (a plain
    // image file or device).
    bool SourceReadsConcurrently() const;
    // `count` sectors at a sector relative to the volume start.
    bool ReadVolumeSectors(qint64 sector, quint32 count, void *buffer, SectorHandle handle = nullptr);
    // The image path: BitLocker decryption, the loaded forensic image, or the
    // file at SourcePath (kept open, positioned reads). `sector` absolute.
    bool ReadImageSectors(qint64 sector, void *buffer, quint32 count);
    // The same in sectors of `units` x 512 bytes, for a reader that reads
    // the image in a unit of its own (`sector` counts in that unit).
    bool ReadImageSectors(quint32 units, qint64 sector, void *buffer, quint32 count);
    // One failed read (not counted on a thread inside an UncountedReads).
    static void CountFailedRead();
    // While it lives, the failed reads of this thread are not counted: a
    // read ahead whose failure the scan meets by reading again itself.
    class UncountedReads
    {
    public:
        UncountedReads();
        ~UncountedReads();
        UncountedReads(const UncountedReads &) = delete;
        UncountedReads &operator=(const UncountedReads &) = delete;
        static bool Active();

    private:
        bool m_previous;
    };

    // The reader's signature engine, made (CreateReaderSignatureEngine) when
    // there is none; null only when it cannot be allocated.
    RawFileSys *RawEngine();

    // --- Loop rules -------------------------------------------------------------------
    // The scan thread lends its pause pair while it runs this reader.
    void SetPauseWait(QMutex *mutex, QWaitCondition *wait);
    // Waits while the scan is paused; true when a stop is requested. A wait
    // is framed by ScanPauseChanged(true) and ScanPauseChanged(false).
    bool WaitWhilePausedOrStopped();
    // The low-memory question at a check point.
    void CheckLowMemory();
    // The bad-sector question at a progress step.
    void CheckBadSectors();
    // A new phase: text, colour code, ResetProgress.
    void BeginPhase(const QString &text, quint32 colour);
    // Keeps the page's notice of a switch to the deep scan up `ms`
    // milliseconds while the scan thread's own events keep running; returns
    // at once where no window can show it (a QCoreApplication).
    static void HoldSwitchNotice(quint32 ms);

signals:
    void SetStatusMsg(bool);
    void SetMaxProgressValue(unsigned long);
    void SetProgressValue(unsigned long);
    void ProcessInfo(const QString &);
    void StopProcess(int);
    void ResetProgress();
    void PhaseMsgEnd();
    void PhaseMsgStart(unsigned int);
    void BadSectorAlert(int *);
    void LowMemoryWarningAlert(int *);
    void ContinueWithLowMemory();
    // From the scan's own thread: true when the scan stands still at a pause
    // (nothing of the reader is in use then), false when it goes on.
    void ScanPauseChanged(bool waiting);

protected:
    FileSystemReader();

    // --- Taking the source (ConnectRawFileSysSignals) -----------------------------------
    // The removable mark and the hash-log values of the drive; `wholeLocation`
    // is the reader's reason to log the source as a location.
    void TakeSourceMarks(const Drive *drive, bool wholeLocation);
    // The volume record of a volume-like drive: its start (0 for a volume
    // image), length, end, sector units, file-system code, drive number and
    // the drive's name as the path; `imageRead` becomes the image-read flag.
    // False (nothing taken) when the drive carries no volume record.
    bool TakeVolumeSource(const Drive *drive, bool imageRead);
    // Both for the drive a scan starts on: its marks (`wholeLocation` as
    // above), then, for a volume-like drive, its volume record (a volume
    // inside an image file keeps the drive number it had). The record
    // taken, or null for disks, disk images and drives without one.
    const VolumeRecord *TakeDriveVolume(const Drive *drive, bool imageRead, bool wholeLocation);
    // The start values of the source (InitScanState).
    void ClearSource(quint8 driveNumber);
    // The program-wide counters of one scan: found entries, failed reads, the
    // questions' "do not ask again", the raw-file extensions, the hash results.
    static void ClearScanCounters();
    // The readers of folder-record volumes (HFS+, BTRFS) at the start of a
    // scan: the counters above, the signature engine's scan state, and the
    // marks of a new scan (no signature search, not interrupted, no root or
    // File Type root item, not stopped).
    static void ClearNewScanMarks();
    // Deletes the signature engine.
    void ReleaseSignatureEngine();
    // Closes the image file the image path keeps open (the reset).
    void CloseImageSource();

    // --- Restore (RestoreFromScanInfo) ----------------------------------------------------
    // The resume page's hint for a header that does not parse; false.
    bool RefuseDamagedScanInfo();
    // The source fields of a parsed header: drive number, sector units, path,
    // and the reader's image-read flag and volume start, end and length.
    void TakeSavedSource(const ScanInfoSourceFields &fields, quint8 imageRead, qint64 start, qint64 end,
                         qint64 sectors);
    // The restore of a reader whose header keeps its volume in a
    // ScanInfoVolumeFields `volume`: the header parsed by `parse` (as the
    // readers' Parse...ScanInfoHeader), a damaged one refused; then the
    // reader's reset (its ResetScanData and InitScanState), the saved
    // source, `take(header)` for the reader's own fields, and FinishRestore.
    template <class Header, class Reader, class Parse, class Take>
    bool RestoreVolumeScanInfo(Reader &reader, const char *data, qsizetype size, Parse parse, Take take)
    {
        Header h;
        if (!parse(data, size, h, nullptr))
            return RefuseDamagedScanInfo();
        reader.ResetScanData();
        reader.InitScanState();
        TakeSavedSource(h, h.volume.imageRead, h.volume.start, h.volume.end, h.volume.sectors);
        take(const_cast<const Header &>(h));
        return FinishRestore(h.source);
    }
    // A saved scan mode (1 quick, 2 deep, else neither) into the program's
    // quick- and deep-scan marks.
    static void TakeSavedScanMode(quint8 mode);
    // The found counters of the model start again for the restored scan.
    static void ClearFoundCounts();
    // The end every restore shares: the counters cleared, a fresh signature
    // engine, and whether the saved source is there again.
    bool FinishRestore(const SavedScanSource &source);
    // Whether the saved source is there again: an image by its file, a
    // virtual-machine source by its image, a disk among the connected ones
    // (found, it gives the reader its sector units and its drive number now).
    // A missing source sends its name to the resume page; false. Disks
    // that hold look-alikes of the volume are left for the user to choose
    // from (SavedSourceCandidates); false without a hint.
    bool CheckRestoredSource(const SavedScanSource &source);
    // Whether the disk `drive` (sectors of `sectorUnits` 512-byte units)
    // holds the restored volume at SourceStart: asked of every connected disk
    // that reports no identity, so that one of several such disks (loop
    // devices, virtual disks) is never taken for another. A reader answers
    // from its own marks (boot sector, FAT start, MFT); this one takes any.
    virtual bool RestoredVolumeOn(quint8 drive, quint32 sectorUnits);
    // One sector at `volumeSector` of the restored volume on that disk, read
    // straight from the device; false when it cannot be read.
    bool ReadRestoredVolumeSector(quint8 drive, quint32 sectorUnits, qint64 volumeSector, QByteArray &sector) const;
    // The marks (label, serial or UUID, size) of a volume of `fileSysKind`
    // at SourceStart on that disk, read straight from the device.
    VolumeMarks RestoredVolumeMarks(quint8 drive, quint32 sectorUnits, quint8 fileSysKind) const;

public:
    // The marks of the volume this reader scans, as a kept scan stores
    // them: read through the sector dispatcher from a plain drive (a disk
    // or its volume) of the selected drive's file system; not known for a
    // source read through an image, a RAID, NAS, virtual-machine or
    // BitLocker layer, which a resume finds by other means.
    VolumeMarks SourceVolumeMarks() const;

private:
    // The byte range of `count` sectors from an absolute sector; false when
    // it is empty or does not fit a file offset.
    bool SourceByteRange(qint64 sector, quint64 count, qint64 *offset, qint64 *bytes) const;

    QMutex *m_pauseMutex = nullptr;
    QWaitCondition *m_pauseWait = nullptr;
    // The image read path (the file is opened once per source path).
    ImageSourceReader m_image;
};

// The program's reader in `slot` (a GlobalApp pointer), made when there is none.
template <class Reader>
Reader *EnsureReader(Reader *&slot)
{
    if (!slot)
        slot = new Reader;
    return slot;
}

// Deletes the reader in `slot` and clears the pointer (the tear-down).
template <class Reader>
void DeleteReader(Reader *&slot)
{
    delete slot;
    slot = nullptr;
}

// The entries of a loaded scan of ScanRootKind `kind` are filed in the File
// Type view by the program's reader in `slot` (GlobalApp::LoadFileTypeFilers;
// the saved view's folders are not stored, so the load files every file
// again). A reader sets it when it is constructed, however it is made. The
// filer goes through the GlobalApp pointer rather than the object: a reader
// made apart from it (a test's own) never leaves the slot calling a deleted
// one, and between DeleteReader and the next EnsureReader nothing is filed.
template <class Reader>
void SetReaderLoadFiler(quint8 kind, Reader *GlobalApp::*slot)
{
    if (kind >= gApp.LoadFileTypeFilers.size())
        return;
    gApp.LoadFileTypeFilers[kind] = [slot](FoundEntry *entry) {
        if (Reader *reader = gApp.*slot)
            reader->GroupNoExtensionFiles(entry);
    };
}

// From the destructor of `dying`: the slot is emptied when the program's
// reader goes (DeleteReader clears its pointer after the delete) or there is
// none; a reader of its own going leaves the program's reader its slot.
template <class Reader>
void ClearReaderLoadFiler(quint8 kind, Reader *GlobalApp::*slot, const Reader *dying)
{
    const Reader *program = gApp.*slot;
    if (kind < gApp.LoadFileTypeFilers.size() && (!program || program == dying))
        gApp.LoadFileTypeFilers[kind] = nullptr;
}
