// The saving run: writes the files the user marked in the scan result views
// into a destination folder, as plain files below "#Root" or into zip
// archives, reading each file through the reader that found it.
//
// Rules of this system's side:
// - targets are created relative to one open folder per walk level
//   (platform/TargetFiles.h): never through the process's current folder,
//   never through a link in the destination, and an existing file is only
//   replaced after an "Overwrite" answer;
// - every name goes through SafeName (saving/SaveNames.h);
// - a destination on the source device, or on a file system mounted from
//   the image being read, is refused before anything is written;
// - unreadable sectors are written as zeros and counted, and every file that
//   could not be saved whole is listed in the run summary (RunSummary).
//
// Questions (file exists, abort) are blocking-queued signals: the receiver
// in the GUI thread writes the answer before the worker goes on. Without a
// receiver the safe answer holds: skip an existing target, abort at once.
#pragma once

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

#include <functional>
#include <memory>
#include <vector>

class QuaZip;
class QFile;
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
    // Readers whose savers have not arrived: the entry is reported "not handled".
    bool SaveNotHandled(FoundEntry *entry, const QString &why);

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

    // The entry's last-write time as this system stores it: seconds since
    // 1970 UTC; false when the entry has none usable.
    bool TargetFileTime(const FoundEntry *entry, qint64 *secondsUtc) const;
    void SetTargetFileTimes(const FoundEntry *entry, platform::TargetFile &file) const;

    // --- Run state read by tests and tools -------------------------------------------
    quint32 SavedCount() const { return m_savedCount; }
    quint32 FailedCount() const { return quint32(m_failures.size()); }
    quint64 SavedBytes() const { return m_savedBytes; }
    QStringList Failures() const { return m_failures; }
    QString StopReason() const { return m_stopReason; }
    QString RootFolderPath() const { return rootFolderPath; }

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
    void FileExistAction(QString *newName, const QString &fileName);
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
        int error = 0;
    };
    using ByteSink = std::function<bool(const quint8 *data, qint64 bytes, int *error)>;

    CopyResult CopyPieces(const std::vector<SavePiece> &pieces, quint64 size, quint32 sectorBytes,
                          const SectorReader &read, const ByteSink &sink);
    bool WritePieces(FoundEntry *entry, const std::vector<SavePiece> &pieces, quint64 coveredBytes,
                     quint32 sectorBytes, const SectorReader &read);
    bool WritePlain(FoundEntry *entry, const std::vector<SavePiece> &pieces, quint64 size, quint32 sectorBytes,
                    const SectorReader &read);
    bool WriteClustersToZip(FoundEntry *entry, const std::vector<SavePiece> &pieces, quint64 size,
                            quint32 sectorBytes, const SectorReader &read);
    bool WriteClustersToOwnZip(FoundEntry *entry, const std::vector<SavePiece> &pieces, quint64 size,
                               quint32 sectorBytes, const SectorReader &read);
    bool WriteZipEntry(QuaZip &zip, const QString &entryName, FoundEntry *entry,
                       const std::vector<SavePiece> &pieces, quint64 size, quint32 sectorBytes,
                       const SectorReader &read, CopyResult &result);
    // A copy that went through to its end (or was aborted): a damaged file is
    // listed as failed, a whole one counted saved; its bytes count either way.
    void CountCopy(const FoundEntry *entry, const CopyResult &result, quint64 size);
    // The abort question; false when reading must stop at once.
    bool PollStop();
    void AfterFile();
    void RecordFailure(const FoundEntry *entry, const QString &reason);
    void RecordWriteError(const FoundEntry *entry, int error);
    QString EntryPath(const FoundEntry *entry) const;
    bool CheckDestination(const QString &destination);
    void AnnounceFile(const FoundEntry *entry, quint64 pieces);
    bool EntryChecked(const FoundEntry *entry) const;
    void SetViewMark(FoundEntry *entry, quint8 value) const;
    quint8 ViewMark(const FoundEntry *entry) const;

    QMutex runLock;
    QWaitCondition wakeCondition;
    // The open folder of each walk level (plain runs and archives per file).
    std::vector<std::unique_ptr<platform::TargetFolder>> m_folders;
    std::unique_ptr<platform::TargetFolder> m_destination;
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
