// The NTFS reader: the program-wide object that holds the geometry of one
// NTFS volume, the position and run list of its $MFT and every list and hash
// that the scans build, with the reading paths of the volume.
//
// Every file-system reader follows the same shape: one reader object (this
// one, reached through GlobalApp::NtfsReader), a scan thread that runs it
// (QNTFSThread), role operations with one name in all readers
// (ResetScanData, ConnectRawFileSysSignals, RestoreFromScanInfo,
// MatchFileHeader, IdentifyRawFile, ...) and one set of loop rules:
//  - pause: while GlobalApp::ScanPaused is set the loop waits on the scan
//    thread's wait condition (the thread's mutex is released meanwhile);
//  - stop: GlobalApp::ScanStopRequested ends the loop;
//  - low memory at the loop's check points, bad sectors at each progress
//    step (CheckLowMemory, CheckBadSectors); the answers of both questions
//    are 1 stop the scan, 2 continue and do not ask again in this scan;
//  - a failed read never stops a loop: it is counted in
//    GlobalApp::ReadErrorCount and the buffer is judged as it is;
//  - each phase sets GlobalApp::PhaseText and ScanPhase and emits
//    ResetProgress, then SetMaxProgressValue once and SetProgressValue at
//    each step.
#pragma once

#include "fs/common/ImageSource.h"
#include "fs/ntfs/NtfsRecords.h"
#include "platform/RawDevice.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QMultiHash>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class QWaitCondition;
struct FoundEntry;
struct NtfsScanInfoHeader;

class NTFileSys : public QObject
{
    Q_OBJECT
public:
    NTFileSys();
    ~NTFileSys() override;

    // --- Per-scan life cycle ---------------------------------------------------
    // Start values of a scan. What the reader owned must have been released
    // by ResetScanData first.
    void InitScanState();
    // Releases everything of the previous scan: handle, signature engine, run
    // list, record locations, FAT, journal and deleted-file lists, the
    // signature engine's program-wide lists and the hash results.
    void ResetScanData();
    // The list and hash part of the reset (also used to discard a deep
    // result stopped for low memory).
    void ResetRecordLists();
    void FreeFatRootNames();
    // Takes the source from GlobalApp::SelectedDrive and creates a new
    // signature engine wired to this reader's progress signals.
    void ConnectRawFileSysSignals(bool imageRead);
    // Takes the reader state and the source from a scan-information header
    // (kScanInfoHeaderBytes bytes) and finds the saved source again. False,
    // with a hint on the resume page, when the header is damaged (nothing
    // is taken then) or the source is not present.
    bool RestoreFromScanInfo(const char *header, qsizetype size);

    // The scans; the quick and deep scans of the later passes replace these.
    virtual void QuickScan();
    virtual void DeepScan();

    // --- Volume facts ----------------------------------------------------------
    // 1 when sectors per cluster ends up valid from the boot sector, its
    // copy in the last sector or the sector before; else 0.
    int ReadBootSector();
    static bool IsSystemFileName(quint32 record, quint32 parentRecord, const char16_t *name);
    // Sets FatClusterEstimate and FatClusterCount from the FAT folder list.
    void EstimateFatClusterSize();

    // --- Reading -----------------------------------------------------------------
    // 1 success, 0 failure; a failure is counted in GlobalApp::ReadErrorCount
    // and leaves the buffer zeroed.
    int ReadClusterSectors(quint32 cluster, quint16 sectorOffset, void *buffer, quint16 count,
                           const platform::RawDevice *handle = nullptr);
    int ReadVolumeSectors(quint64 sector, void *buffer, quint32 bytes);
    // The image read path: `sector` absolute, `count` in sectors of the
    // reader's sector size. BitLocker decryption, the forensic image reader
    // or the file at SourcePath (kept open, read with pread).
    int ReadImageSectors(quint64 sector, void *buffer, quint32 count);

    // --- Signature engine roles --------------------------------------------------
    bool MatchFileHeader(const quint8 *sector);
    int IdentifyRawFile(const quint8 *sector, char *extension, const platform::RawDevice *handle,
                        FoundEntry &entry, quint64 absoluteSector, bool recordVideoAtoms, quint8 *found);

    // --- Loop rules ----------------------------------------------------------------
    // The scan thread lends its pause pair while it runs this reader.
    void SetPauseWait(QMutex *mutex, QWaitCondition *wait);
    // Waits while the scan is paused; true when a stop is requested.
    bool WaitWhilePausedOrStopped();
    // The low-memory question at a check point (asks at most as the rules say).
    void CheckLowMemory();
    // The bad-sector question at a progress step.
    void CheckBadSectors();
    // A new phase: text, colour code, ResetProgress.
    void BeginPhase(const QString &text, quint32 colour);
    // One failed read.
    static void CountFailedRead();

    QString SourcePathText() const;
    void SetSourcePathText(const QString &path);

    // --- Members -------------------------------------------------------------------
    QMultiHash<quint32, NtfsRecordLocation *> LocationById;     // owns the records
    QMultiHash<quint32, NtfsRecordLocation *> LocationByRecord; // the same records
    quint32 SystemRecordBound = 2;
    quint32 SectorUnits = 0;       // sector size in 512-byte units
    quint32 BaseRecordNumber = 0;
    quint32 MftRunCount = 0;
    quint32 MftRunListLength = 0;
    quint32 MftSectors = 0;
    quint16 DataAttributeOffset = 0;
    quint16 DataRunListOffset = 0;
    quint16 SectorsPerCluster = 0;
    char16_t SourcePath[260] = {}; // device or image path, zero-terminated
    quint8 ImageRead = 0;
    quint8 FatClusterEstimate = 0;
    quint8 RecordsPerRead = 1;     // 1, 2 or 4 MFT records per sector read
    quint8 LogFileLookedUp = 0;
    LogFileRun *LogFileRunHead = nullptr;
    LogFileRun *LogFileRunTail = nullptr;
    NtfsEmptyDeletedFile *EmptyDeletedHead = nullptr;
    NtfsEmptyDeletedFile *EmptyDeletedCursor = nullptr;
    QMutex IdentifyMutex;          // serialises IdentifyRawFile
    QObject *SignatureEngine = nullptr; // RawFileSys, owned; null without the engine library
    quint8 RemovableMedia = 0;
    platform::RawDevice VolumeHandle;
    quint8 FatFoldersCreated = 0;
    quint8 ChainComplete = 0;
    quint8 DriveNumber = 0;
    quint8 HasAttributeList = 0;
    quint8 VolumeFormatCode = 0;
    QByteArray MftRunList;         // MftRunCount records of 18 bytes
    quint32 LocationEntryCount = 0;
    quint32 LocationFolderRecord = 0;
    quint32 NextId = 0;
    quint32 LostFoldersCreated = 0;
    quint64 MftFirstSector = 0;    // relative to the partition
    quint64 MftMirrFirstSector = 0;
    quint64 PartitionFirstSector = 0; // absolute
    quint64 LastSector = 0;        // absolute; the boot sector's copy lies here
    quint64 VolumeSectors = 0;
    FatFolderClusterNode *FatFolderHead = nullptr;
    FatFolderClusterNode *FatFolderTail = nullptr;
    quint32 RawFileCount = 0;
    quint32 FatClusterCount = 0;
    quint8 Stopped = 0;
    quint8 RawDataCreated = 0;
    quint32 RawDataFolderId = 0;
    QMap<quint32, quint32> HeaderCandidateMap;
    QHash<quint32, FatRootName *> FatRootNameIndex;
    FatRootName *FatRootNameHead = nullptr;
    FatRootName *FatRootNameTail = nullptr;
    // Source kind and removable-source values written into the hash log.
    quint8 HashLogSourceKind = 0;
    quint8 HashLogRemovable = 0;

signals:
    void SetStatusMsg(bool);
    void SetMaxProgressValue(unsigned long);
    void SetProgressValue(unsigned long);
    void ProcessInfo(const QString &);
    void StopProcess(int);
    void SwitchingToDeepScan();
    void ResetProgress();
    void NTFS_RunningPreview(void *, QString);
    void BadSectorAlert(int *);
    void LowMemoryWarningAlert(int *);
    void ContinueWithLowMemory();
    void PhaseMsgEnd();
    void PhaseMsgStart(unsigned int);

private:
    // Reads `count` sectors at an absolute sector through the image path or
    // the dispatcher; counts a failure.
    int ReadAbsolute(quint64 sector, void *buffer, quint32 count, const platform::RawDevice *handle);
    bool ParseBootSector(const quint8 *sector);
    void ReleaseSignatureEngine();
    void FreeLocations();
    void FreeFatFolders();
    void FreeLogFileRuns();
    void FreeEmptyDeletedFiles();
    void SendHint(const QString &text);

    QMutex *m_pauseMutex = nullptr;
    QWaitCondition *m_pauseWait = nullptr;
    // The image read path (the file is opened once per source path).
    ImageSourceReader m_image;
};

// Creates the program's NTFS reader when there is none (GlobalApp::NtfsReader).
NTFileSys *EnsureNtfsReader();
// Deletes it and clears the pointer (the tear-down).
void DeleteNtfsReader();
