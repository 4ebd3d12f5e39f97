// The worker that keeps a finished scan in a scan-information file (".DAT",
// saving/ScanInfoFormat.h) and reads one back. The result page owns one for
// its life and starts it with SetSaveParams (or SetLoadParams); each start
// runs one job and ends.
//
// Saving: the writer of the scanned file system (FAT, exFAT, NTFS, ext,
// HFS+, APFS, BTRFS; the AFF4-L reader answers that saving is not
// available yet) writes the header,
// the source block, its reader's state, the drive list, the scanned drive
// and one record per stored entry, through a QSaveFile: the file appears
// under its name only when every write succeeded, and an older file of that
// name stays as it was otherwise. Failures reach the page as one sentence
// through ScanFileStatus; GlobalApp::ScanInfoStored tells whether the scan is
// held in a file. A stop request ends the entry records early: nothing is
// kept and the page gets AbortProcess.
//
// The writers read the readers, the drive list and the result model without
// locks: the page starts no scan and changes no entry until CompleteProcess
// or AbortProcess arrives.
#pragma once

#include "saving/ScanInfoFormat.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <functional>

class QIODevice;
class QSaveFile;
class FoundTreeFeed;
class FileSystemReader;
struct Drive;

class ThreadForSavingScanInfo : public QThread
{
    Q_OBJECT
public:
    explicit ThreadForSavingScanInfo(QObject *parent = nullptr);
    ~ThreadForSavingScanInfo() override;

    // The next job: `path` (UTF-16 units up to the first zero, at most 255;
    // null leaves it empty), `mode` 1 save, 0 load. In save mode the
    // file-system kind and the sector units come from the selected drive.
    // Starts the thread at low priority; while a job runs, asks it to stop
    // instead.
    void SetSaveParams(const char16_t *path, quint8 mode, quint32 requestId);

    // The next load of a saved scan: `credential` is the BitLocker password,
    // recovery password or (with `keyFileFlag`) startup-key file for a
    // locked volume; it is wiped when the load ends.
    void SetLoadParams(const char16_t *path, quint8 mode, const QString &credential, quint8 keyFileFlag,
                       quint32 requestId);
    // The result page's tree feed for the loaded entries (the thread's own
    // when none is given).
    void SetTreeFeed(FoundTreeFeed *feed);

    // The resume page's checks, in this order, before a load: the edition's
    // product texts, its build version, then the saved source (the reader
    // of the file's kind takes the header; false when the source is gone,
    // the header is damaged or the kind has no reader yet).
    static bool CheckProductOf(const QString &path);
    static bool CheckVersionOf(const QString &path);
    bool RestoreSourceFromHeader(const QString &path);
    // The saved source of an APFS scan whose volume is encrypted (its
    // password is asked for again: a file never keeps it); null for any
    // other file and for one that cannot be read.
    static ScanInfoDrivePtr SavedEncryptedApfsVolume(const QString &path);

    // Load steps (run calls them in this order).
    void ResetBeforeLoad();
    bool LoadScanInfo(ScanInfoImage &image);
    void ReopenBitLockerVolume();
    // The loaded encrypted APFS volume unlocked with the credential given to
    // the load (the password), its files then read decrypted; without it,
    // or when it does not unlock the volume, the files can be listed but
    // not read, and the load says so.
    void ReopenEncryptedApfsVolume();

    // How a BitLocker credential is taken: a startup-key file with the
    // key-file flag; else eight groups of six characters between "-" (empty
    // parts skipped) are a recovery password, anything else the user
    // password.
    enum class CredentialKind : quint8 { UserPassword, RecoveryPassword, KeyFile };
    static CredentialKind ClassifyCredential(const QString &credential, bool keyFile);

    // Seams of the engines that reopen what lies behind a saved source. The
    // image reopener opens the file in the virtual-machine page's order; the
    // BitLocker one unlocks the volume again with the given credential
    // (failing, the volume stays locked, never a fake success).
    static std::function<bool(quint8 vmImageType, const QString &path)> VmImageReopener;
    static std::function<bool(Drive &volume, CredentialKind kind, const QString &credential)> BitLockerReopener;
    // Whether a load reads and decodes its entries on a thread of its own
    // ahead of the filing (only where the machine has more than one core);
    // off, they are read in the loading thread as on a machine of one core.
    static bool ReadEntriesAhead;
    // Whether a save writes the blocks of its entry records past the
    // system's cache where the file takes such writes; off, through the
    // file's own handle. The file's bytes are the same either way.
    static bool WriteEntriesDirect;

    // Which writer a drive's scan takes and its sector units (the values
    // SetSaveParams takes); false for a drive that is neither a volume nor
    // a disk, whose save keeps the previous values.
    static bool SaveKindOfDrive(const Drive *drive, quint8 &fileSysKind, quint32 &sectorUnits);
    // Why a scan of the selected drive cannot be kept, as a sentence; empty
    // when it can. A RAID set's volume or disk: the file records neither the
    // set's members nor its layout, so no resume could read the set again.
    static QString KeepRefusal(const Drive *selected);

    // The writers: true when the file was written and kept.
    bool SaveFatScanInfo();
    bool SaveExFatScanInfo();
    bool SaveNtfsScanInfo();
    bool SaveExtScanInfo();
    bool SaveHfsScanInfo();
    bool SaveApfsScanInfo();
    bool SaveBtrfsScanInfo();
    bool SaveCloudScanInfo();

    QString FilePath() const;
    quint8 FileSysKindOfSave() const { return m_fileSysKind; }
    quint32 SectorUnitsOfSave() const { return m_sectorUnits; }
    // The sentence of the last failure; empty after a good save.
    QString LastError() const { return m_lastError; }

    // A writer of the entry records of its own, one cursor entry per call,
    // run on this thread; unset (as the result page leaves it), the model's
    // records are put into blocks that a thread of their own writes while
    // the next ones are filled.
    std::function<bool(QIODevice &file)> EntryWriter;

    // An exFAT cluster map that a loaded file brought (whole blocks); the
    // next save of that scan stores it again.
    QByteArray ExFatClusterMap;

signals:
    void FileFoundForPID();
    void SetExpandedTree();
    void SetMaxProgressValue(unsigned long);
    void SetProgressValue(unsigned long);
    void ScanFileStatus(QString);
    void AbortProcess(unsigned int);
    void CompleteProcess(unsigned int);
    void ProcessInfo(QString);
    void SetStatusMsg(bool);
    void SaveScanMaxProgressValue(unsigned long);
    void SaveScanProgressValue(unsigned long);
    void ShowRootChildItems(bool);
    void HideMacFileSysWidget(QString);

protected:
    void run() override;

private:
    void RunSave();
    void RunLoad();
    bool ReopenVmImage(const QByteArray &header, const QByteArray &sourceBlock);
    // The readers the load made post their tree items (the File Type view's
    // folders) to the load's feed, the page's, as those the page found when
    // it was made do; with `lend` false (this object going), the readers
    // posting to it get their own feed back.
    void LendReadersTheFeed(bool lend);
    void TakeDriveList(ScanInfoImage &image);
    // The loaded drive read through the disk `reader` found at restore.
    static void BindLoadedSource(Drive *selected, const FileSystemReader *reader);
    // The frame every writer follows: `header` holds the reader's slots,
    // `state` writes the reader's state blocks.
    // `entryCount` is the header's count of entries (below 0: the model's).
    bool WriteScanInfo(quint8 fileSysKind, QByteArray header, const std::function<bool(QSaveFile &)> &state,
                       qint64 entryCount = -1);
    // The state blocks of the ext, HFS+, APFS and BTRFS readers taken back
    // (ScanInfoLinuxMac.cpp); false with the sentence in m_lastError.
    bool LoadExtState(const ScanInfoImage &image);
    bool LoadHfsState(const ScanInfoImage &image);
    bool LoadApfsState(const ScanInfoImage &image);
    bool LoadBtrfsState(const ScanInfoImage &image);
    // The AFF4-L engine's source and stream records (ScanInfoCloud.cpp).
    bool LoadCloudState(const ScanInfoImage &image);
    // The NTFS records a deep scan found, into the NTFS reader's table by key.
    void TakeRemnantRecords(const ScanInfoImage &image);
    // The NAS segment list of `nasKind` from the file, and its read mode.
    bool TakeNasSegments(const ScanInfoImage &image, quint8 nasKind);
    // The stored NAS segment list of the kind, and how many.
    static QByteArray NasSegmentBlock(quint8 nasKind, quint32 &count);
    bool Damaged();
    bool Refuse(const QString &sentence);
    void StartOrStop();

    QMutex m_mutex;
    QWaitCondition m_wake;
    char16_t m_path[260] = {};
    quint8 m_mode = 0;
    quint32 m_requestId = 0;
    quint8 m_fileSysKind = 0;
    quint8 m_keyFileFlag = 0;
    QString m_credential;
    quint32 m_sectorUnits = 1;
    QString m_lastError;
    FoundTreeFeed *m_feed = nullptr;
    FoundTreeFeed *m_ownFeed = nullptr;
    Drive *m_loadedSelected = nullptr; // the selected drive of the last load, owned
};
