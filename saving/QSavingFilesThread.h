// The saving run: writes the files the user marked in the scan result views
// into a destination folder, as plain files below "#Root" or into zip
// archives, reading each file through the reader that found it.
//
// Rules of this system's side:
// - targets are created relative to one open folder per walk level
//   (platform/TargetFiles.h): never through the process's current folder,
//   never through a link in the destination, and an existing file is only
//   replaced after an "Overwrite" answer;
// - every name goes through SafeName (platform/TargetNames.h): a saved name
//   is the found name with only what the destination's file system cannot
//   hold replaced (its rule is read when the run opens the destination;
//   archive entries follow the Posix rule), and each changed name is listed;
// - a destination on the source device, or on a file system mounted from
//   the image being read, is refused before anything is written;
// - unreadable sectors are written as zeros and counted, and every file that
//   could not be saved whole is listed in the run summary (RunSummary).
//
// Questions (file exists, abort) are blocking-queued signals: the receiver
// in the GUI thread writes the answer before the worker goes on. Without a
// receiver the safe answer holds: skip an existing target, abort at once.
#pragma once

#include "core/HashAlgorithmTable.h"
#include "fs/common/ContentFeed.h"
#include "platform/TargetNames.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QuaZip;
class SavingProgressFeed;
class QFile;
class FileHasher;
class FileSystemReader;
struct FoundEntry;
class ZipNameBook;
namespace platform {
class TargetFolder;
class TargetFile;
}

// Index of GlobalApp::FileExistAnswers.
enum FileExistAnswerIndex : int {
    AnswerSkip = 0,
    AnswerSkipAll = 1,
    AnswerRename = 2,
    AnswerRenameAll = 3,
    AnswerOverwrite = 4,
    AnswerOverwriteAll = 5,
};

// AbortSavingAnswer.
enum AbortSavingAnswer : int {
    AbortContinue = 0,
    AbortAfterThisFile = 1,
    AbortImmediately = 2,
};

// ErrorInfoReply: the answer to the bad-sector question of an optical disc.
enum ErrorInfoReply : int {
    ReadErrorContinue = 10,
    ReadErrorContinueAll = 11,
    ReadErrorIgnore = 20,
    ReadErrorIgnoreAll = 21,
};

// SaveScope.
enum SaveScopeKind : quint8 {
    ScopeExcludeDeleted = 0,
    ScopeIncludeDeleted = 1,
    ScopeOnlyDeleted = 2,
};

// The record handed with CheckUncheckListAfterSave: the item's name, id and
// the run's item list (always null).
struct ListUpdateRecord
{
    QString name;
    quint32 id = 0;
    void *itemList = nullptr;
};

// One piece of a file's data: `sectors` volume-relative sectors from `sector`.
struct SavePiece
{
    quint64 sector = 0;
    quint32 sectors = 0;
};

class QSavingFilesThread : public QThread
{
    Q_OBJECT
public:
    explicit QSavingFilesThread(QObject *parent = nullptr);
    ~QSavingFilesThread() override;

    // --- Setters: each starts one low-priority run, or during a run only asks
    // it to stop ---------------------------------------------------------------
    void SetSavingParams(const QString &targetPath, quint8 zipOutput, quint8 zipSingleFile,
                         quint8 wholeSelection, quint8 saveScope, void *itemList, FoundEntry *rootEntry,
                         quint32 markedCount);
    void SetHashParams();

    // --- The walk (public for the tests) -------------------------------------------
    bool SaveSelection(FoundEntry *folder, void *itemList, quint32 folderId, QString name, quint8 deletedFolder);
    std::vector<FoundEntry *> BuildChildList(quint32 folderId, quint8 wholeSelection, quint8 folderFsKind) const;
    bool SaveEntry(const std::vector<FoundEntry *> &list, quint8 deletedFolder);
    void MarkAllEntriesSaved();

    // --- Savers ----------------------------------------------------------------------
    bool SaveFatEntry(FoundEntry *entry, quint8 deletedFolder);
    bool SaveExFatEntry(FoundEntry *entry, quint8 deletedFolder);
    // NTFS: a joined video, a run list kept by the deep scan, data located
    // by position, a resident value or the record's run list (LZNT1 units
    // decoded, holes as zeros), read through the NTFS reader.
    bool SaveNtfsEntry(FoundEntry *entry, quint8 deletedFolder);
    // An entry whose run list the NTFS reader kept (byte 101 set): the
    // kept records of its MFT record number; an empty file without them.
    bool SaveNtfsKeptRunsEntry(FoundEntry *entry);
    // An NTFS record that a FAT-family reader found inside its own volume
    // (`host`, clusters of `clusterSectors` sectors): the NTFS reader is
    // pointed at that volume for this one file.
    bool SaveNtfsRemnantEntry(FoundEntry *entry, const FileSystemReader &host, quint16 clusterSectors);
    // ext: a file by its inode (extent tree, block map, inline data; holes
    // and unwritten extents as zeros), a file found by its content through
    // the block map after its first block, a FAT record inside the volume as
    // one run from its first cluster, an NTFS record through the NTFS reader
    // pointed at the ext volume, a joined video; all read through the ext
    // reader's walk over the file's data.
    bool SaveExtEntry(FoundEntry *entry, quint8 deletedFolder);
    // A file found by its content on a whole disk, an image or a lost drive:
    // the bytes of its copy plan (RawFoundPlan) from the source, then its
    // embedded previews (SaveExtentFile), also when the file was skipped.
    bool SaveRawFoundFile(FoundEntry *entry, quint8 deletedFolder);
    // A camera movie whose media box lies apart from its header, rebuilt by
    // the split-video walk from its first sector on the source; false when a
    // stop was asked for, its first block cannot be read or it was skipped.
    bool SaveJoinedVideoFile(FoundEntry *entry);
    // Found by content on a removable source with a camera kind: the split-video walk's.
    bool IsJoinedVideo(const FoundEntry &entry) const;
    // Writes the JPEG previews a camera raw photo carries ("<base>-T1.jpg",
    // "<base>-T2.jpg") next to the saved photo; asks nothing, reports nothing.
    // This one reads them from the photo's first sector on (files found by
    // their content, which lie in consecutive sectors).
    void SaveExtentFile(FoundEntry *entry, const QString &photoName);
    // The preview name for `marker` ("-T1", "-T2"): the photo's base name,
    // the marker and ".jpg"; numbered "-T1-<n>" from the entry's start
    // value on while `taken` says a name is in use.
    static QString PreviewName(const QString &photoName, const QString &marker, quint64 startValue,
                               const std::function<bool(const QString &)> &taken);
    // HFS+ (run kind 7): catalog files along their data fork, NTFS and FAT
    // records found inside the volume and files found by their content,
    // through the HFS+ reader's walk; a resource fork with bytes goes beside
    // the file as "<name>.rsrc". APFS (run kind 9): extents in file order
    // through the APFS reader's walk. Names containing ".DS_Store" are
    // passed over (true in plain runs, false into archives).
    bool SaveHfsEntry(FoundEntry *entry, quint8 deletedFolder);
    bool SaveApfsEntry(FoundEntry *entry, quint8 deletedFolder);
    // A name containing ".DS_Store": a Finder record, never written or hashed.
    static bool IsFinderRecordName(const FoundEntry &entry);
    // BTRFS (run kind 10): every file through the BTRFS reader's walk
    // (extents in file order, holes as zeros, compressed extents expanded;
    // files found by their content from where they lie); Finder records are
    // passed over as on HFS+.
    bool SaveBtrfsEntry(FoundEntry *entry, quint8 deletedFolder);
    // Optical discs (run kind 5): files of the disc's volumes and audio
    // tracks along the optical reader's sector list;
    // a plain audio track becomes "<name>.wav" behind a PCM header.
    bool SaveOpticalEntry(FoundEntry *entry, quint8 deletedFolder);
    // AFF4-L logical images (run kind 11): the entry's item of the image's
    // file list, its chunks read from the image's ZIP container and
    // expanded (LZ4); no file times.
    bool SaveCloudEntry(FoundEntry *entry, quint8 deletedFolder);
    // The name ends in the extension of a camera raw photo (NEF, CR2, ARW,
    // DNG ...; the text after the last ".", whatever its case).
    static bool HasCameraRawExtension(const QString &name);
    // Readers whose savers have not arrived: the entry is reported "not handled".
    bool SaveNotHandled(FoundEntry *entry, const QString &why);

    // --- Hashing found files (HashFoundFiles.cpp) ------------------------------------------
    // Before a saver writes its file: with "HashDuringSaving" on, the output
    // not an archive and no scan paused, the file is hashed by the hasher of
    // `code` (1 FAT, 2 NTFS, 3 exFAT, 4 ext, 5 HFS+, 6 APFS, 7 BTRFS, 8 optical disc, 9 logical image) with every algorithm of
    // HashAlgorithmList that it has no value for yet, from one read.
    void HashEntryData(FoundEntry *entry, quint8 code);
    // The hashing settings as this run took them when it started.
    HashJobChoice m_hashJob;
    // HashEntryData before a saver writes: false when the user ended the
    // run at the abort question asked while hashing (nothing is saved then).
    bool HashBeforeSaving(FoundEntry *entry, quint8 code);
    // The body of a hash-only run: every file checked in the current view.
    void HashSelection();
    // The hashers: the file's bytes into currentHash, walked as its saver
    // walks them; true only when every byte of the file was read. A stop, a
    // file that cannot be located or sectors that stay unreadable give false,
    // and the last two are listed in the run summary.
    bool HashFatEntry(FoundEntry *entry, bool askOnStop);
    bool HashExFatEntry(FoundEntry *entry, bool askOnStop);
    bool HashNtfsEntry(FoundEntry *entry, bool askOnStop);
    bool HashExtEntry(FoundEntry *entry, bool askOnStop);
    bool HashRawFoundFile(FoundEntry *entry, bool askOnStop);
    bool HashJoinedVideoFile(FoundEntry *entry, bool askOnStop);
    // HFS+ hashes the data fork alone (the file as other tools give it).
    bool HashHfsEntry(FoundEntry *entry, bool askOnStop);
    bool HashApfsEntry(FoundEntry *entry, bool askOnStop);
    bool HashBtrfsEntry(FoundEntry *entry, bool askOnStop);
    // An audio track is hashed with its WAVE header: the value of the saved ".wav".
    bool HashOpticalEntry(FoundEntry *entry, bool askOnStop);
    bool HashCloudEntry(FoundEntry *entry, bool askOnStop);
    // The folder path a hash-only run reports for an entry ("a/b/").
    static QString HashFolderPath(const FoundEntry &entry);
    // The hasher code of a run's file-system kind; 0 when none hashes it yet.
    static quint8 HasherCodeOf(quint8 fileSysKind);
    // The codes of `codes` that the entry's hash record lacks, in their order.
    static QList<quint8> MissingHashCodes(const FoundEntry &entry, const QList<quint8> &codes);

    // What GetUniqueFileName decided for one target.
    enum class TargetAction { Create, Overwrite, Skip };
    struct TargetChoice
    {
        TargetAction action = TargetAction::Skip;
        bool existed = false;
        QString name; // cleaned, final (with `suffix`)
    };
    // The target for found name `name` (cleaned) with `suffix` appended (".zip"
    // for an archive of its own) in `folder`; asks FileExistAction when it
    // exists and no "all" answer holds.
    TargetChoice GetUniqueFileName(const platform::TargetFolder &folder, const QString &name, quint32 id,
                                   const QString &suffix = QString());
    // The chosen target created, or opened for overwriting; not open for Skip.
    static platform::TargetFile OpenTarget(const platform::TargetFolder &folder, const TargetChoice &choice,
                                           int *error);
    // GetUniqueFileName and OpenTarget in one: the first name is created
    // exclusively at once (one call where asking whether it exists took
    // two); when anything of that name is there, or that create fails, the
    // target goes the usual way (question, answers, its own error). A choice
    // that would be `never` (the saved file beside a log) is a Skip.
    platform::TargetFile OpenUniqueTarget(const platform::TargetFolder &folder, const QString &name, quint32 id,
                                          const QString &suffix, TargetChoice *choice, int *error,
                                          const QString &never = QString());

    // The entry's last-write time as this system stores it: seconds since
    // 1970 UTC; false when the entry has none usable.
    bool TargetFileTime(const FoundEntry *entry, qint64 *secondsUtc) const;
    void SetTargetFileTimes(const FoundEntry *entry, platform::TargetFile &file) const;
    // A disc file's recording time (local HHMMSS and DDMMYYYY); audio tracks have none.
    static bool OpticalFileTime(const FoundEntry *entry, qint64 *secondsUtc);

    // The run's progress as a window should follow it: the latest texts and
    // values at most every 40 ms, the after-save updates in batches.
    SavingProgressFeed &ProgressFeed() const { return *m_feed; }

    // --- Run state read by tests and tools -------------------------------------------
    quint32 SavedCount() const { return m_savedCount; }
    quint32 FailedCount() const { return quint32(m_failures.size()); }
    quint64 SavedBytes() const { return m_savedBytes; }
    QStringList Failures() const { return m_failures; }
    // The entries Failures() names (not saved, or not saved whole).
    QSet<const FoundEntry *> FailedEntries() const { return m_failedEntries; }
    QString StopReason() const { return m_stopReason; }
    QString RootFolderPath() const { return rootFolderPath; }
    // The name rule of the run's destination, and the names the run changed
    // to fit it, one line each: "<saved path>\t<found name>". When there are
    // any, the run lists them in "Changed names.txt" beside "#Root" (or
    // beside the archive), never over a file already there.
    NameRule TargetNameRule() const { return m_nameRule; }
    QStringList ChangedNames() const { return m_changedNames; }
    QString ChangedNamesLog() const { return m_changedNamesLog; }

    // --- Hash logs and the case report (SaveHashLog.cpp) ------------------------------
    // After a file saved plainly (no archive, no other worker busy, the
    // "SaveHashInLog" setting on when the run started): "<saved name>.cfg"
    // beside it with the values FileHashTable holds for the entry
    // (saving/HashLogText.h); nothing without a value, for a system file
    // while "IgnoreSystemFilesHash" is on, or when the file-exists answer
    // skips it. A log that cannot be written is listed in LogProblems().
    void WriteHashLogFile(FoundEntry *entry);
    quint32 LogsWritten() const { return m_logsWritten; }
    QStringList LogProblems() const { return m_logProblems; }
    // Where this run wrote the entry's file: its path below "#Root" ("a/b/name",
    // the name as written, "Copy1_..." when it was renamed); empty when the
    // run did not write it plainly. Kept, with TookFile's record, only for a
    // run that writes a report (a writer installed) or whose caller asked
    // with KeepSavedPaths before it started: otherwise the run holds nothing
    // for each file it saved, and its memory does not grow with their count.
    QString SavedRelativePath(const FoundEntry *entry) const { return m_savedPaths.value(entry); }
    // Whether this run took the file (marked in the view and in the save's
    // scope), saved or not; the loop clears a file's mark once it is saved,
    // so the report asks this instead of the marks.
    bool TookFile(const FoundEntry *entry) const { return m_runFiles.contains(entry); }
    void KeepSavedPaths(bool keep) { m_keepPathsAsked = keep; }
    // Where the file's data starts on the source, in bytes, as its saver
    // reads it (FileSystemReader::FirstDataByte of the run's reader, the
    // optical reader's for a disc); -1 where there is no such place (an
    // empty file, resident or inline data, a logical image's item).
    qint64 FileOffset(const FoundEntry &entry) const;
    // Draws the forensic case report of the run; installed by the program
    // (the report needs QtGui, the saving engine does not). It gets the
    // thread, the folder in which "#Forensic Report" goes and returns the
    // report's path, or an empty path and why in *problem.
    using ReportWriter = std::function<QString(QSavingFilesThread &thread, const QString &folder, QString *problem)>;
    static void InstallReportWriter(const ReportWriter &writer);
    static bool HasReportWriter();
    QString ReportPath() const { return m_reportPath; }
    QString ReportProblem() const { return m_reportProblem; }
    // Report progress, emitted by the report writer on this thread.
    void EmitReportInit(unsigned long count) { emit OnReportSaveInit(count); }
    void EmitReportProgress(unsigned long done) { emit SavingProgress(done); }

    // Fields, in the order the program reads them.
    QString targetPath;
    quint8 zipOutput = 0;
    quint8 zipSingleFile = 0;
    quint8 wholeSelection = 0;
    quint8 hashOnly = 0;
    quint8 fileSysKind = 0;
    quint8 saveScope = 0;
    quint8 fatChainState = 0;
    quint8 fatSectorsPerCluster = 0;
    quint8 opticalSectorsPerRead = 0;
    QString zipPath;
    QString currentFolderPath;
    QString currentFileName;
    quint32 rootId = 0;
    quint32 progressGranularity = 20;
    quint32 markedCount = 0;
    quint32 extBlockSectors = 0;
    quint16 clusterSectors = 0;
    void *itemList = nullptr;
    FoundEntry *rootEntry = nullptr;
    qint64 subProgressThreshold = 512000;
    quint8 removableSource = 0;
    quint32 sectorUnits = 1;
    qint32 readErrorReply = 10;
    qint32 readErrorForAll = 0;
    QString rootFolderPath;
    // The hashing engine object of the file being hashed, null between files.
    FileHasher *currentHash = nullptr;

signals:
    void ProcessStart();
    void HashProcessStart();
    void HashProcessFinish(bool stopped);
    void ProcessFinish(bool stopped);
    void OnUncheckAllSelectedItem(unsigned long count);
    void StepPrgTempVal(unsigned long);
    void SavingProgress(unsigned long index);
    void StepPrgValue();
    void StepPrgTempCurrVal(unsigned long);
    void SetProgressRange(unsigned long);
    void SetProgressMsg1(const QString &);
    void SetProgressMsg2(const QString &);
    void SetProgressMsg3(const QString &);
    void StepPrgTemp();
    void SetProgressTemp(unsigned long pieces);
    void ShowHideProgressTemp(bool);
    void SetStatusText(bool);
    void CheckUncheckListAfterSave(ListUpdateRecord *record, int grey);
    void CheckUncheckDirAfterSave(unsigned long id, int grey, quint8 fsKind);
    // Blocking: the receiver sets one of GlobalApp::FileExistAnswers and, for
    // "Rename", writes the new name (cleaned again here) into *newName.
    // `fileName` is the found name on the first question of a file (the
    // taken typed name after that); `folderPath` the folder being written.
    void FileExistAction(QString *newName, const QString &fileName, const QString &folderPath);
    // Questions: the progress feed is flushed before one is asked, so the
    // window shows where the run stands.
    void AbortSaving(const QString &fileName, int *answer);
    void ErrorInfoMsg(int *reply, int *forAll, const QString &message);
    void OnReportSaveInit(unsigned long count);
    // After ProcessFinish: what the run saved and, one line each
    // ("<path>: <reason>"), the files it could not save whole; `stopReason`
    // is empty unless the run ended early for a reason of its own (the
    // destination is full, lies on the source, cannot be created).
    void RunSummary(unsigned long saved, unsigned long failed, qulonglong bytes, const QStringList &failedFiles,
                    const QString &stopReason);

protected:
    void run() override;

private:
    static int GetEntryNameUnits(const char16_t *name);
    // During a run a setter only asks it to stop: true then.
    bool StopIfRunning();
    // Reads `sectors` volume-relative sectors; false when the read failed.
    using SectorReader = std::function<bool(quint64 sector, quint32 count, void *buffer)>;
    enum class CopyEnd { Done, Aborted, WriteFailed };
    struct CopyResult
    {
        CopyEnd end = CopyEnd::Done;
        quint64 written = 0;
        quint64 unreadableSectors = 0;
        quint64 missingBytes = 0;     // the file's bytes that lie outside the source
        QString broken;               // why the walk could not go through the whole file
        int error = 0;
    };
    // A walk that found none of the file's data (its runs point outside the
    // volume, its record is gone): nothing of it may stand in the
    // destination, least of all an empty file that passes for the recovered
    // one. A file that is empty on the volume walks without a break and is
    // still written.
    static bool NothingLocated(const CopyResult &r);
    using ByteSink = std::function<bool(const quint8 *data, qint64 bytes, int *error)>;
    // One walk over a file's data into whichever sink the output needs
    // (plain target, shared archive, archive of its own).
    using CopyWalk = std::function<CopyResult(const ByteSink &sink)>;

    CopyResult CopyPieces(const std::vector<SavePiece> &pieces, quint64 size, quint32 sectorBytes,
                          const SectorReader &read, const ByteSink &sink);
    // Byte runs (first sector, bytes) one after another, `chunkSectors` a
    // read, nothing read at or past `sourceEnd` (0: no known end);
    // SavingProgress in per cent of all runs' bytes.
    // `report` false: no progress signals and no abort question (previews).
    CopyResult CopyByteRuns(const std::vector<std::pair<qint64, quint64>> &runs, quint32 chunkSectors,
                            quint32 sectorBytes, qint64 sourceEnd, const SectorReader &read, const ByteSink &sink,
                            bool report = true);
    // A reader's walk over a file (fs/common/ContentFeed.h) into `sink`,
    // with the stop question before every piece and progress in per cent
    // of `size`; nothing past `size` is written unless `sizeIsEstimate`
    // (a joined movie, whose pieces end it).
    using ContentWalk = std::function<ContentFeedResult(const ContentSink &sink)>;
    CopyResult CopyContent(const ContentWalk &walk, quint64 size, const ByteSink &sink, bool sizeIsEstimate = false);
    // A file whose bytes a reader's walk gives, into the run's output; then
    // `previews` (its embedded previews, also when it was skipped) and the
    // end of the file. False without writing on a stop or a size that is
    // not valid (the latter reported).
    bool SaveWalkedFile(FoundEntry *entry, const ContentWalk &walk, const std::function<void()> &previews);
    bool WritePieces(FoundEntry *entry, const std::vector<SavePiece> &pieces, quint64 coveredBytes,
                     quint32 sectorBytes, const SectorReader &read);
    // Where the FAT and exFAT savers and hashers read a file: its pieces,
    // or `notHandled` when its data cannot be located.
    struct PiecePlan
    {
        std::vector<SavePiece> pieces;
        quint64 size = 0;
        quint32 sectorBytes = 512;
        SectorReader read;
        QString notHandled;
        // Why the bytes past the pieces are missing, "%1" their count; empty:
        // they lie outside the source.
        QString missingReason;
    };
    // `deletedFolder`: the file lies in a deleted folder (the FAT saver then
    // reads consecutive clusters; its hasher follows the chain of a live entry).
    PiecePlan PlanFatPieces(FoundEntry *entry, quint8 deletedFolder);
    PiecePlan PlanExFatPieces(FoundEntry *entry, quint8 deletedFolder);
    // The saver's end: the plan hashed (hasher `hasherCode`) and written.
    bool SavePlan(FoundEntry *entry, const PiecePlan &plan, quint8 hasherCode);
    // The previews of a photo its file system's records locate, read through
    // the pieces the photo was saved from (a fragmented photo's preview may
    // lie in any of them); photos located by position read from their first
    // sector on.
    void SaveExtentFile(FoundEntry *entry, const QString &photoName, const PiecePlan &plan);
    // The previews of a photo read through its reader's own walk over its
    // data (an NTFS run list), so that a fragmented photo's preview comes
    // from the clusters that hold it.
    void SaveExtentFile(FoundEntry *entry, const QString &photoName, const ContentWalk &walk);
    // Where bytes [offset, offset + length) of the photo lie: runs of source
    // sectors, `*skip` bytes into the first.
    using PreviewLocator =
        std::function<std::vector<std::pair<qint64, quint64>>(quint64 offset, quint64 length, quint32 *skip)>;
    void WritePreviews(FoundEntry *entry, const QString &photoName, quint32 sectorBytes, qint64 sourceEnd,
                       const SectorReader &read, const PreviewLocator &locate);
    // Bytes [offset, offset + length) of the photo into `sink`.
    using PreviewBytes = std::function<CopyResult(quint64 offset, quint64 length, const ByteSink &sink)>;
    void WritePreviews(FoundEntry *entry, const QString &photoName, const PreviewBytes &bytes);
    // The previews of a photo on an ext volume, located through the photo's
    // data runs (its blocks need not follow one another).
    void SaveExtPreviews(FoundEntry *entry, const QString &photoName);
    // The previews of a BTRFS photo: a camera raw photo listed by its inode
    // through the walk over the preview's bytes alone, a photo found by its
    // content through `walk` from its first sector.
    void SaveBtrfsPreviews(FoundEntry *entry, const QString &photoName, const ContentWalk &walk);
    // The bytes of a disc file or audio track (with `waveHeader` the
    // track's PCM header first) into `sink` along the reader's sector list.
    CopyResult CopyOpticalFile(const FoundEntry &entry, bool waveHeader, const ByteSink &sink);
    // The bad-sector question for `sector`, or the answer remembered for
    // all files; one of ErrorInfoReply.
    int AskReadError(quint32 sector);
    // The hasher's end: the plan's pieces into the current hash.
    bool HashPlan(FoundEntry *entry, const PiecePlan &plan);
    // The hasher's end of a walk: true when the file was read whole; what
    // kept it from a value (not a stop) goes to the run summary.
    bool HashWalkEnded(const FoundEntry *entry, const CopyResult &result);
    // The hash sink of the current hasher.
    ByteSink HashSink();
    // The output of the run for the current file (AnnounceFile) fed by `walk`.
    bool WriteWalk(FoundEntry *entry, const CopyWalk &walk);
    bool WritePlain(FoundEntry *entry, const CopyWalk &walk);
    bool WriteClustersToZip(FoundEntry *entry, const CopyWalk &walk);
    bool WriteClustersToOwnZip(FoundEntry *entry, const CopyWalk &walk);
    // False when the entry cannot be opened; `result` holds the copy otherwise.
    bool WriteZipEntry(QuaZip &zip, const QString &entryName, const CopyWalk &walk, CopyResult &result);
    // The shared archive's entry for `cleanedName` in the current folder.
    QString SharedZipEntryName(const QString &cleanedName);
    // An archive of its own holding one entry; false when it cannot be made.
    bool WriteOwnArchive(platform::TargetFile &file, const QString &entryName, const FoundEntry *timesOf,
                         const CopyWalk &walk, CopyResult &result);
    // One preview written under `fileName` in the current folder or archive;
    // the path written, empty when nothing was.
    QString WriteEmbeddedPreview(const FoundEntry *photo, const QString &fileName, const CopyWalk &walk);
    // A copy that went through to its end (or was aborted): a damaged file is
    // listed as failed, a whole one counted saved; its bytes count either way.
    // A file found by its content counts saved only when its first bytes
    // and its size are those it was found with (saving/FoundByContentCheck.h).
    void CountCopy(const FoundEntry *entry, const CopyResult &result);
    // The file found by its content that WriteWalk writes now (null for any
    // other), and the first bytes written of it.
    const FoundEntry *m_contentFind = nullptr;
    QByteArray m_writtenHead;
    // The plan's reason for missing bytes while its file is copied or hashed.
    QString m_missingReason;
    // The HFS+ and APFS savers' and hashers' common road over a reader's
    // walk (`resourceFork`: an HFS+ resource fork follows the data).
    bool SaveMacEntry(FoundEntry *entry, quint8 hasherCode, const ContentWalk &walk, bool resourceFork);
    bool HashMacEntry(FoundEntry *entry, bool askOnStop, const ContentWalk &walk);
    // The resource fork of an HFS+ file beside its saved data fork; true
    // when there is none or it was written whole.
    bool SaveHfsResourceFork(FoundEntry *entry);
    // The abort question; false when reading must stop at once.
    bool PollStop();
    void AfterFile();
    void RecordFailure(const FoundEntry *entry, const QString &reason);
    // `removed`: the file the write cut short was taken away again.
    void RecordWriteError(const FoundEntry *entry, int error, bool removed = false);
    // Ends the run for want of space: `why`, then what was saved.
    void StopForSpace(const QString &why);
    // Whether the destination has `bytes` free (statvfs). Before the run
    // (`entry` null) a refusal only sets the stop reason; before a file it
    // records the file as not saved and stops the run. Before a file the
    // last answer stands in while it leaves a wide margin (RoomFor's body).
    bool RoomFor(quint64 bytes, const FoundEntry *entry);
    static constexpr quint64 kSpaceMargin = 64 << 20;
    static constexpr quint64 kSpaceBlock = 4096;
    bool m_spaceKnown = false;
    quint64 m_spaceFree = 0;  // the destination's last answer
    quint64 m_spaceSpent = 0; // what the run may have taken since
    QElapsedTimer m_spaceAsked;
    // The bytes of the source volume the run saves from (the largest
    // quint64 when not known).
    quint64 SourceVolumeBytes() const;
    // The reader of the run's volume (FAT to BTRFS); null for other kinds.
    FileSystemReader *VolumeReader() const;
    // What saving `entry` may take on the destination.
    quint64 SpaceNeeded(const FoundEntry &entry) const;
    // What saving the files of the run may take.
    quint64 MarkedFileBytes(quint8 wholeSelection) const;
    // The save filter and the deleted-files scope of the run.
    bool InSaveScope(const FoundEntry &entry) const;
    QString EntryPath(const FoundEntry *entry) const;
    bool CheckDestination(const QString &destination);
    void AnnounceFile(const FoundEntry *entry, quint64 pieces);
    bool EntryChecked(const FoundEntry *entry) const;
    void SetViewMark(FoundEntry *entry, quint8 value) const;
    quint8 ViewMark(const FoundEntry *entry) const;

    SavingProgressFeed *m_feed;
    QMutex runLock;
    QWaitCondition wakeCondition;
    // The open folder of each walk level (plain runs and archives per file).
    std::vector<std::unique_ptr<platform::TargetFolder>> m_folders;
    std::unique_ptr<platform::TargetFolder> m_destination;
    NameRule m_nameRule = NameRule::Posix; // of the destination's file system
    // The rule of names written now: the destination's, or Posix into the shared archive.
    NameRule WrittenNameRule() const;
    // Lists `folder`/`savedName` when the rule changed `foundName` into `cleanedName`.
    void NoteChangedName(const QString &foundName, const QString &cleanedName, const QString &folder,
                         const QString &savedName);
    // AnnounceFile's texts, built once: the folder's path and "File: ".
    const platform::TargetFolder *m_announcedFolder = nullptr;
    QString m_announcedFolderPath;
    QString m_fileLabel;
    void WriteChangedNamesLog();
    QStringList m_changedNames;
    QString m_changedNamesLog;
    // Hash logs and the report of the run.
    bool m_logsOn = false;
    quint32 m_logsWritten = 0;
    QStringList m_logProblems;
    QHash<const FoundEntry *, QString> m_savedPaths;
    QSet<const FoundEntry *> m_runFiles;
    bool m_keepPathsAsked = false;
    bool m_keepRecords = false; // this run fills m_savedPaths and m_runFiles
    // The path below "#Root" of the file saved last, for its hash log.
    QString m_lastSavedPath;
    const FoundEntry *m_lastSaved = nullptr;
    void NoteSavedPath(const FoundEntry *entry, const QString &folderPath, const QString &name);
    QString m_reportPath;
    QString m_reportProblem;
    void WriteReport();
    // "a/b/name" for `name` in the folder at `folderPath` below "#Root"
    // ("name" in "#Root" itself).
    QString PathBelowRoot(const QString &folderPath, const QString &name) const;
    // The shared archive of a single-archive run and its folder stack.
    QuaZip *zip = nullptr;
    QFile *m_zipFile = nullptr;
    std::unique_ptr<ZipNameBook> m_zipNames;
    QStringList m_zipFolders;
    // Folders on the current walk path (parent cycles end the walk).
    QSet<quint64> m_walkPath;
    // Answer 1 to the abort question: end the run after this file.
    bool m_stopAfterFile = false;
    bool m_walked = false; // the run reached the folder walk
    // The image file or device being read: never a target, whatever the answer.
    QString m_sourcePath;
    // Results of the run.
    quint32 m_savedCount = 0;
    quint64 m_savedBytes = 0;
    QStringList m_failures;
    QSet<const FoundEntry *> m_failedEntries;
    QString m_stopReason;
};

// The device number of the selected source for ReadWriteSectors; for an image
// source it records the image path and the image-file mode and returns 0.
quint8 GetSourceDeviceNumber();
