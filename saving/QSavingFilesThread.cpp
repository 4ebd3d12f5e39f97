/*
 * Copies the marked files of a scan to a folder, a shared archive or one archive per file, or only
 * hashes them. A setter fills the job and starts the thread; run() resets the state, checks the
 * destination and lets SaveSelection walk the folders, with SaveEntry saving the files of each. A
 * saver per file system finds the data, and WritePieces and WriteWalk pass it through a sink to
 * the plain or archive writer. RecordFailure collects the files that keep their marks. Answers and
 * stop requests travel through gApp and through pointers in signals.
 */
#include "saving/QSavingFilesThread.h"

#include "fs/common/SequentialReads.h"

#include "saving/SaveDestination.h"
#include "saving/FoundByContentCheck.h"

#include <QMetaMethod>

#include "core/ForensicSettings.h"
#include "core/FoundChildren.h"
#include "core/GlobalApp.h"
#include "core/TimeConverters.h"
#include "disk/DriveRecords.h"
#include "disk/SectorAccess.h"
#include "fs/common/ContentFeed.h"
#include "fs/common/FileSystemReader.h"
#include "fs/fat/CexFAT.h"
#include "fs/ext_btrfs/BTRFS.h"
#include "fs/ext_btrfs/LinuxFileSys.h"
#include "fs/fat/DosPartition.h"
#include "fs/hfs_apfs/MacFileSys.h"
#include "fs/hfs_apfs/QAPFS.h"
#include "fs/ntfs/NTFileSys.h"
#include "fs/optical/CDFilesys.h"
#include "model/FoundEntry.h"
#include "platform/TargetFiles.h"
#include "saving/SaveNames.h"
#include "saving/SavingProgressFeed.h"
#include "saving/ScanInfoRecentList.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>
#include <zlib.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMetaType>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace {

// Compared with an entry's dataStart. An entry that holds this value keeps its stamps as FILETIME
// halves, and the FAT and exFAT savers send it to the NTFS remnant path.
constexpr quint64 kFileTimeMark = 0xFFFFFE;
// The contiguous paths read 16384 sectors of 512 bytes (8 MiB) at a time;
// runs of neighbouring clusters are read in pieces of the same size.
constexpr quint32 kChunkBytes = 16384u * 512u;
// Deepest folder nesting walked; deeper levels are a damaged tree.
constexpr int kMaxWalkDepth = 1024;

// A zero unit count is read as one, which keeps divisions such as 16384 / Units(u) defined.
quint32 Units(quint32 u)
{
    return u == 0 ? 1 : u;
}

bool IsDiskSourceKind(quint8 kind)
{
    return kind == DriveKindFixedDisk || kind == DriveKindRemovableDisk || kind == DriveKindDiskImage
        || kind == DriveKindRemovableDiskImage;
}

bool IsVolumeSourceKind(quint8 kind)
{
    switch (kind) {
    case 1: case 2: case 3: case 7: case 10: case 13: case 14:
    case 17: case 18: case 19: case 24: case 25: case 26: case 27:
        return true;
    default:
        return false;
    }
}

// Pieces of `sectorsPerCluster` sectors at the clusters' first sectors plus
// `offset`; neighbouring clusters are joined into reads of up to 8 MiB when
// no offset shifts them.
std::vector<SavePiece> ClusterPieces(const std::vector<quint32> &clusters, quint32 sectorsPerCluster,
                                     quint32 sectorBytes, quint32 offset,
                                     const std::function<quint64(quint32)> &toSector)
{
    std::vector<SavePiece> pieces;
    if (sectorsPerCluster == 0 || sectorBytes == 0)
        return pieces;
    // At least one cluster, so a cluster larger than the chunk stays one piece. With 512-byte
    // sectors the limit is 16384 sectors, with 4096-byte sectors 2048.
    const quint32 maxSectors = std::max<quint32>(sectorsPerCluster, kChunkBytes / sectorBytes);
    for (size_t i = 0; i < clusters.size(); ++i) {
        const quint64 sector = toSector(clusters[i]) + offset;
        // Joins only when both the cluster numbers and the sectors follow on directly. Clusters 5,
        // 6, 7 and 9 of 8 sectors each give a piece of 24 sectors and one of 8. A non-empty
        // `pieces` means i is at least 1, so clusters[i - 1] exists.
        if (offset == 0 && !pieces.empty() && clusters[i] == clusters[i - 1] + 1
            && pieces.back().sector + pieces.back().sectors == sector
            && pieces.back().sectors + sectorsPerCluster <= maxSectors) {
            pieces.back().sectors += sectorsPerCluster;
            continue;
        }
        pieces.push_back({sector, sectorsPerCluster});
    }
    return pieces;
}

// Pieces of one chunk each over `totalSectors` sectors from `first`, ending
// at `limit` (the volume's end; 0: no known end).
std::vector<SavePiece> ChunkPieces(quint64 first, quint64 totalSectors, quint32 chunkSectors, quint64 limit)
{
    std::vector<SavePiece> pieces;
    if (chunkSectors == 0)
        return pieces;
    if (limit) {
        if (first >= limit)
            return pieces;
        // Cuts the run at the volume's end: 50 sectors from 100 with a limit of 120 leave 20. The
        // subtraction cannot wrap, since `first` is below the limit here.
        totalSectors = std::min(totalSectors, limit - first);
    }
    // The last piece takes what is left: 40000 sectors in chunks of 16384 give 16384, 16384 and
    // 7232.
    for (quint64 done = 0; done < totalSectors; done += chunkSectors)
        pieces.push_back({first + done, quint32(std::min<quint64>(chunkSectors, totalSectors - done))});
    return pieces;
}


QString ErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QFile::Permissions FilePermissions()
{
    return QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup
        | QFile::ReadOther;
}

QFile::Permissions FolderPermissions()
{
    return FilePermissions() | QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;
}

// A new archive: UTF-8 names, zip64 where needed.
bool CreateArchive(QuaZip &archive)
{
    archive.setUtf8Enabled(true);
    archive.setZip64Enabled(true);
    return archive.open(QuaZip::mdCreate);
}

// The entry is stamped with the moment of writing, not with the found file's own date.
QuaZipNewInfo EntryInfo(const QString &entryName, QFile::Permissions permissions)
{
    QuaZipNewInfo info(entryName);
    info.dateTime = QDateTime::currentDateTime();
    info.setPermissions(permissions);
    return info;
}

} // namespace

QSavingFilesThread::QSavingFilesThread(QObject *parent)
    : QThread(parent), m_feed(new SavingProgressFeed(this)), m_zipNames(new ZipNameBook)
{
    // The signals carry these pointer types to another thread; a queued or blocking connection
    // needs them registered under these names.
    qRegisterMetaType<ListUpdateRecord *>("ListUpdateRecord*");
    qRegisterMetaType<QString *>("QString*");
    qRegisterMetaType<int *>("int*");
    gApp.SavingStopRequested = 0;
}

QSavingFilesThread::~QSavingFilesThread() = default;

// --- Setters ---------------------------------------------------------------------------------

namespace {

// Step 2-4 of both setters: the source's kind and the progress sizes.
void TakeSourceKind(QSavingFilesThread &t)
{
    const Drive *drive = gApp.SelectedDrive;
    // The optical flag is tested before the selected drive's kind, so a drive still selected from
    // earlier does not decide the file system.
    if (gApp.OpticalSourceSelected) {
        t.fileSysKind = 5;
    } else if (drive && IsVolumeSourceKind(drive->Kind) && drive->Volume()) {
        const VolumeRecord *v = drive->Volume();
        // A volume the system reports as RAW (file-system code 4) is read as FAT.
        t.fileSysKind = v->FsCode == 4 ? quint8(2) : v->FileSysKind;
        t.sectorUnits = Units(v->SectorUnits);
    } else if (drive && IsDiskSourceKind(drive->Kind) && drive->Disk()) {
        // A whole disk or its image takes kind 2, so its finds go through SaveFatEntry, which
        // tells places on the source from places in a volume.
        t.fileSysKind = 2;
        t.sectorUnits = Units(drive->Disk()->SectorUnits);
    }
    t.removableSource = 0;
    if (!gApp.OpticalSourceSelected && drive && (drive->Kind == DriveKindVolume || drive->Kind == DriveKindVolumeImage)
        && drive->Volume()) {
        // The mark that IsJoinedVideo depends on is set only here, for a volume or volume image
        // whose type text names it removable.
        if (drive->Volume()->GetTypeText().left(32).toLatin1().contains("REMOVABLE")) {
            t.removableSource = 1;
            t.sectorUnits = Units(drive->Volume()->SectorUnits);
        }
    }
    if (gApp.ImageFileMode) {
        t.progressGranularity = 50;
        t.subProgressThreshold = 1048576;
    } else {
        t.progressGranularity = 20;
        t.subProgressThreshold = 512000;
    }
}

} // namespace

bool QSavingFilesThread::StopIfRunning()
{
    if (!isRunning())
        return false;
    // A run is going: it only receives a stop request; no second run starts.
    gApp.SavingStopRequested = 1;
    // The request is stored before the wake, so a run waiting on the condition finds it there.
    wakeCondition.wakeAll();
    return true;
}

void QSavingFilesThread::SetSavingParams(const QString &target, quint8 zipOut, quint8 zipSingle, quint8 whole,
                                         quint8 scope, void *items, FoundEntry *root, quint32 marked)
{
    // The fields below are written only while no run is going, because the run reads them without
    // a lock.
    if (StopIfRunning())
        return;
    hashOnly = 0;
    targetPath = target;
    zipOutput = zipOut;
    zipSingleFile = zipSingle;
    wholeSelection = whole;
    saveScope = scope;
    markedCount = marked;
    itemList = items;
    rootEntry = root;
    rootId = root ? root->id : 0;
    // Makes the first folder that SaveSelection enters the "#Root" folder of the destination; the
    // flag falls once that folder is open.
    gApp.CreateRootFolderPending = 1;
    TakeSourceKind(*this);
    start(QThread::LowPriority);
}

void QSavingFilesThread::SetHashParams()
{
    if (StopIfRunning())
        return;
    hashOnly = 1;
    zipOutput = 0;
    TakeSourceKind(*this);
    start(QThread::LowPriority);
}

// --- Run -------------------------------------------------------------------------------------

void QSavingFilesThread::run()
{
    // Held until run() returns, so whoever else takes this lock waits for the end of the whole
    // run.
    QMutexLocker lock(&runLock);
    // Many small files read one after another from an image file: their
    // blocks come through a window read ahead (fs/common/SequentialReads.h).
    SequentialReads window;
    // The same thread object can be started again, so counters, failures, cached paths and answers
    // of the previous run are dropped before anything is saved.
    m_feed->Reset();
    gApp.SavingInProgress = 1;
    gApp.SavingStopRequested = 0;
    m_hashJob = CurrentHashJobChoice();
    // An answer such as "Overwrite All" holds for one run only.
    for (auto &a : gApp.FileExistAnswers)
        a = 0;
    readErrorReply = 10;
    readErrorForAll = 0;
    m_savedCount = 0;
    m_savedBytes = 0;
    m_failures.clear();
    m_changedNames.clear();
    m_changedNamesLog.clear();
    // Stands until the destination is open and its file system can be asked for its own rule.
    m_nameRule = NameRule::Posix;
    m_failedEntries.clear();
    m_stopReason.clear();
    m_stopAfterFile = false;
    m_walkPath.clear();
    m_walked = false;
    m_logsOn = gApp.SaveHashInLogOn != 0;
    m_logsWritten = 0;
    m_logProblems.clear();
    m_savedPaths.clear();
    m_runFiles.clear();
    // Decides whether SaveEntry collects the files it tries in m_runFiles.
    m_keepRecords = m_keepPathsAsked || HasReportWriter();
    m_announcedFolder = nullptr;
    m_announcedFolderPath.clear();
    m_fileLabel.clear();
    m_spaceKnown = false;
    m_spaceAsked.invalidate();
    m_lastSavedPath.clear();
    m_lastSaved = nullptr;
    m_reportPath.clear();
    m_reportProblem.clear();
    // A hash run leaves the root folder path of the last save in place.
    if (!hashOnly)
        rootFolderPath.clear();
    m_folders.clear();
    m_zipFolders.clear();
    m_zipNames->Clear();

    // Takes the geometry from the reader of the source's kind. PlanFatPieces and PlanExFatPieces
    // fetch theirs again for each file, so a reader that changes meanwhile is still followed.
    switch (fileSysKind) {
    case 2:
        if (gApp.FatReader) {
            fatSectorsPerCluster = gApp.FatReader->SectorsPerCluster;
            fatChainState = gApp.FatReader->FatGeometrySource;
        }
        break;
    case 3:
        if (gApp.ExFatReader) {
            clusterSectors = quint16(gApp.ExFatReader->SectorsPerCluster);
            fatChainState = gApp.ExFatReader->FatState;
        }
        break;
    case 4:
        if (gApp.NtfsReader)
            clusterSectors = gApp.NtfsReader->SectorsPerCluster;
        break;
    case 5:
        if (gApp.CdReader)
            opticalSectorsPerRead = gApp.CdReader->SectorsPerRead;
        break;
    default:
        break;
    }

    // A hash run needs no destination, walk or report; its summary carries only failures and the
    // stop reason.
    if (hashOnly) {
        emit HashProcessStart();
        emit SetProgressMsg1(tr("Creating hash of selected files..."));
        emit SetProgressRange(static_cast<unsigned long>(gApp.FoundIdIndex.size()));
        HashSelection();
        emit HashProcessFinish(gApp.SavingStopRequested != 0);
        emit RunSummary(0, static_cast<unsigned long>(m_failures.size()), 0, m_failures, m_stopReason);
    } else {
        emit ProcessStart();
        if (!targetPath.endsWith(QLatin1Char('/')))
            targetPath += QLatin1Char('/');
        emit SetProgressMsg1(tr("Saving Files..."));
        emit SetProgressRange(markedCount);

        // The destination is checked before the space. Passing no entry makes RoomFor judge the
        // marked files as a whole and refuse the run before anything is created.
        if (CheckDestination(targetPath) && RoomFor(MarkedFileBytes(wholeSelection), nullptr)) {
            int error = 0;
            // The destination itself, one level, may be new.
            QDir().mkdir(targetPath);
            m_destination.reset(new platform::TargetFolder(platform::TargetFolder::OpenPath(targetPath, &error)));
            if (m_destination->IsOpen())
                m_nameRule = NameRuleOfFolder(m_destination->Descriptor());
            if (!m_destination->IsOpen()) {
                m_stopReason = tr("The destination folder cannot be opened: %1").arg(ErrorText(error));
            } else if (zipOutput && zipSingleFile) {
                // An earlier "Recovered Data.zip" is never replaced without an answer.
                const TargetChoice choice =
                    GetUniqueFileName(*m_destination, QStringLiteral("Recovered Data.zip"), 0);
                // For a Skip choice OpenTarget returns a file that is not open, so Skip has to be
                // tested first; otherwise a kept archive would be reported as one that cannot be
                // created.
                platform::TargetFile file = OpenTarget(*m_destination, choice, &error);
                if (choice.action == TargetAction::Skip) {
                    m_stopReason = tr("\"%1\" exists already and was kept.").arg(choice.name);
                } else if (!file.IsOpen()) {
                    m_stopReason = tr("The archive \"%1\" cannot be created: %2").arg(choice.name, ErrorText(error));
                } else {
                    zipPath = targetPath + choice.name;
                    m_zipFile = new QFile;
                    // Release hands the descriptor over and AutoCloseHandle makes this QFile its
                    // owner, so the descriptor is closed with the QFile.
                    m_zipFile->open(file.Release(), QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
                    zip = new QuaZip(m_zipFile);
                    if (!CreateArchive(*zip)) {
                        m_stopReason = tr("The archive \"%1\" cannot be created.").arg(choice.name);
                    } else {
                        m_walked = true;
                        SaveSelection(rootEntry, itemList, rootId, targetPath, 0);
                        // Closing writes the archive's directory, so an error there shows only
                        // now. A stop reason set during the walk says more and is kept.
                        zip->close();
                        if (zip->getZipError() != ZIP_OK && m_stopReason.isEmpty())
                            m_stopReason = tr("The archive \"%1\" could not be completed.").arg(choice.name);
                    }
                    // The archive object goes before the device it writes through.
                    delete zip;
                    zip = nullptr;
                    delete m_zipFile;
                    m_zipFile = nullptr;
                }
                m_zipFolders.clear();
            } else {
                m_walked = true;
                SaveSelection(rootEntry, itemList, rootId, targetPath, 0);
            }
            m_folders.clear();
            // The log is created through m_destination, so it has to be written before the reset
            // that follows.
            WriteChangedNamesLog();
            m_destination.reset();
        }
        // When no walk took place (the destination was refused or cannot be
        // used) nothing was saved, there is no report and every mark stays.
        // The report lists the marked files, so it comes before the marks
        // are cleared, also after a stop.
        if (m_walked) {
            WriteReport();
            MarkAllEntriesSaved();
        }
        // The summary first: the page shows it when the run's end arrives.
        emit RunSummary(m_savedCount, static_cast<unsigned long>(m_failures.size()), m_savedBytes, m_failures,
                        m_stopReason);
        // The finish signal reports whether the run was stopped, so the flag is cleared only after
        // it.
        emit ProcessFinish(gApp.SavingStopRequested != 0);
    }
    gApp.SavingInProgress = 0;
    gApp.SavingStopRequested = 0;
}

bool QSavingFilesThread::CheckDestination(const QString &destination)
{
    // The scanned disk left after the scan and its number leads to another
    // device: nothing is read from that one under the scan's names.
    if (const QString changed = ScannedSourceChange(); !changed.isEmpty()) {
        m_stopReason = changed;
        return false;
    }
    m_sourcePath = SourceStoragePath(gApp.SelectedDrive, gApp.OpticalSourceSelected != 0);
    // Without a storage path for the source there is nothing to compare the destination with, and
    // the check passes.
    if (m_sourcePath.isEmpty() || !platform::DestinationOverlapsSource(destination, m_sourcePath))
        return true;
    m_stopReason = tr("The destination lies on the drive or image being recovered. Choose a folder on another "
                      "drive.");
    return false;
}

// --- Walk ------------------------------------------------------------------------------------

quint8 QSavingFilesThread::ViewMark(const FoundEntry *e) const
{
    switch (gApp.ResultViewMode) {
    case 1: return e->treeMark;
    case 2: return e->typeMark;
    case 3: return e->inDeletedList ? e->deletedMark : 0;
    case 4: return e->tagged ? e->tagMark : 0;
    default: return 0;
    }
}

// Must write the field that ViewMark reads for the same view; otherwise a saved file would still
// look checked to the walk.
void QSavingFilesThread::SetViewMark(FoundEntry *e, quint8 value) const
{
    switch (gApp.ResultViewMode) {
    case 1: e->treeMark = value; break;
    case 2: e->typeMark = value; break;
    case 3: if (e->inDeletedList) e->deletedMark = value; break;
    case 4: if (e->tagged) e->tagMark = value; break;
    default: break;
    }
}

bool QSavingFilesThread::EntryChecked(const FoundEntry *e) const
{
    // A partly marked entry does not count as checked; that state matters to BuildChildList, which
    // descends into such folders.
    return ViewMark(e) == kMarkChecked;
}

// Lists the children of one folder as the current view sees them. With `whole` at 1 the marks are
// ignored; otherwise checked and partly marked children are returned, and SaveEntry tests the
// files again for a full mark.
std::vector<FoundEntry *> QSavingFilesThread::BuildChildList(quint32 folderId, quint8 whole,
                                                             quint8 folderFsKind) const
{
    std::vector<FoundEntry *> out;
    const quint32 view = gApp.ResultViewMode;
    if (view < 1 || view > 4)
        return out;
    QList<FoundEntry *> children = FoundChildren(folderId);
    std::reverse(children.begin(), children.end()); // discovery order
    // The id under which each file-system kind keeps its root folder; 0 means no such id and
    // switches off the exception made for it below.
    quint32 rootParent = 0;
    switch (fileSysKind) {
    case 7: case 8: case 9: case 11: rootParent = 2; break;
    case 2: case 3: case 6: rootParent = 1; break;
    case 4: case 10: rootParent = 5; break;
    default: break;
    }
    for (FoundEntry *c : children) {
        if (!c)
            continue;
        quint8 mark = 0;
        switch (view) {
        case 1:
            if (c->parentId != folderId)
                continue;
            mark = c->treeMark;
            break;
        case 2:
            if (c->typeParentId != folderId || folderId == 0)
                continue;
            mark = c->typeMark;
            break;
        case 3:
            if (!c->inDeletedList || c->parentId != folderId)
                continue;
            mark = c->deletedMark;
            break;
        case 4:
            if (!c->tagged || c->parentId != folderId)
                continue;
            mark = c->tagMark;
            break;
        }
        // Partly marked folders have to stay in the list, since checked files may lie below them.
        if (whole != 1 && mark != kMarkChecked && mark != kMarkPartly)
            continue;
        if (view != 2 && c->id == 0 && c->parentId == 0)
            continue;
        // A folder listed as its own child (the root under parent 0 when the
        // walk starts at 0, or a damaged record) is not a child.
        if (IsFolderEntry(*c) && c->id == folderId && c->parentId == folderId)
            continue;
        // Ids repeat between file-system kinds, so a child must have its folder's kind. Records
        // directly below the root are let through: on a source of kind 4, a FAT record with parent
        // 5 is still listed.
        if (view != 2 && !gApp.OpticalSourceSelected && c->fsKind != folderFsKind
            && !(rootParent && c->parentId == rootParent))
            continue;
        out.push_back(c);
    }
    return out;
}

// Saves one folder: it is created or entered, its files are written, then its subfolders are
// walked by recursion. A false result concerns this folder only, as the caller's loop goes on with
// the next child.
bool QSavingFilesThread::SaveSelection(FoundEntry *folder, void *items, quint32 folderId, QString name,
                                       quint8 deletedFolder)
{
    const bool single = zipOutput && zipSingleFile;
    const quint8 folderKind = folder ? folder->fsKind : 0;
    // Kind and id together name a folder: kind 4 with id 5 gives 0x400000005. The id alone could
    // belong to two folders of different file systems.
    const quint64 key = (quint64(folderKind) << 32) | folderId;
    // A parent cycle in a damaged tree, or nesting no real volume has.
    if (m_walkPath.contains(key) || m_walkPath.size() >= kMaxWalkDepth)
        return false;

    if (single)
        m_zipFolders.push_back(name);
    const std::vector<FoundEntry *> children = BuildChildList(folderId, wholeSelection, folderKind);

    QString shownName = name;
    if (!single) {
        int error = 0;
        platform::TargetFolder entered;
        if (gApp.CreateRootFolderPending) {
            shownName = tr("#Root");
            // The translated folder name is ours, "#" and all; only a text that
            // is no single name is cleaned.
            const QString rootName = shownName.contains(QLatin1Char('/')) || shownName.startsWith(QLatin1Char('.'))
                    || shownName.isEmpty()
                ? SafeName(shownName, 0, m_nameRule)
                : shownName;
            // Entered through the open destination, not by a path text. The pending flag is
            // cleared only on success, so it stays set when the folder cannot be made.
            entered = m_destination->EnterChild(rootName, &error);
            if (entered.IsOpen()) {
                rootFolderPath = entered.Path();
                gApp.CreateRootFolderPending = 0;
            }
        } else {
            shownName = SafeName(name, folderId, m_nameRule);
            if (!m_folders.empty()) {
                QString enteredName = shownName;
                // Each folder is opened from its already open parent, which keeps the walk in the
                // tree it created.
                entered = m_folders.back()->EnterChild(enteredName, &error);
                // Something that is no folder (a file saved here, a link) has
                // the name: the folder goes beside it as "Copy<n>_<name>".
                for (quint32 n = 1; !entered.IsOpen() && (error == ENOTDIR || error == ELOOP) && n < 100; ++n) {
                    enteredName = PrefixedName(QStringLiteral("Copy%1_").arg(n), shownName, m_nameRule);
                    entered = m_folders.back()->EnterChild(enteredName, &error);
                }
                if (entered.IsOpen())
                    NoteChangedName(name, shownName, m_folders.back()->Path(), enteredName);
            }
        }
        if (!entered.IsOpen()) {
            const QString where = m_folders.empty() ? targetPath + shownName
                                                    : m_folders.back()->Path() + QLatin1Char('/') + shownName;
            // An open that failed without an error code is shown as EINVAL, so the message does
            // not name a success.
            m_failures << tr("%1: the folder cannot be created (%2)").arg(where, ErrorText(error ? error : EINVAL));
            // Without any open folder it is the root that failed, and no file can be saved; that
            // becomes the reason for the whole run.
            if (m_folders.empty())
                m_stopReason = tr("The folder \"%1\" cannot be created.").arg(where);
            return false;
        }
        m_folders.emplace_back(new platform::TargetFolder(std::move(entered)));
        m_announcedFolder = nullptr; // a new folder may take a freed one's address
        currentFolderPath = m_folders.back()->Path() + QLatin1Char('/');
    } else {
        // The first element of m_zipFolders is the destination path that run() passed in, not a
        // folder of the archive, hence mid(1).
        currentFolderPath = targetPath + ZipNameBook::FolderPath(m_zipFolders.mid(1));
        if (folderId == rootId && m_zipFolders.size() == 1)
            shownName = tr("#Root");
    }
    emit SetProgressMsg2(tr("Folder") + QStringLiteral(": ") + QDir::toNativeSeparators(currentFolderPath));

    // The folder's own files come first, while currentFolderPath still names this folder; the
    // recursion below changes it.
    bool result = SaveEntry(children, deletedFolder);

    // Goes out by address from this stack frame, so a receiver must be done with it when the emit
    // returns.
    ListUpdateRecord record;
    record.name = folderId == 0 ? tr("#Root") : shownName;
    record.id = folderId;
    record.itemList = items;
    // A listed id is stored under itself. Folder 0 passes even when absent, because the default
    // value equals it.
    const bool listed = gApp.CheckedListIds.value(folderId, 0) == folderId;
    if (listed)
        emit CheckUncheckListAfterSave(&record, 1);
    emit CheckUncheckDirAfterSave(folderId, 1, folderKind);

    // The set holds the folders of the current branch only. A tree 7, 9, 7 is refused at the
    // second 7, while the same folder on two separate branches is accepted, since its key is
    // removed after the loop.
    m_walkPath.insert(key);
    for (FoundEntry *child : children) {
        if (gApp.SavingStopRequested)
            break;
        if (!IsFolderEntry(*child))
            continue;
        bool accepted = false;
        switch (gApp.ResultViewMode) {
        case 1: accepted = child->id != 0 || child->parentId != 0; break;
        case 2: accepted = true; break;
        case 3: accepted = child->inDeletedList != 0; break;
        case 4: accepted = child->tagged != 0; break;
        default: break;
        }
        if (accepted) {
            const int units = GetEntryNameUnits(child->name);
            result = SaveSelection(child, nullptr, child->id,
                                   child->name ? QString::fromUtf16(child->name, units) : QString(),
                                   child->entryFlags & kEntryDeleted);
        }
    }
    m_walkPath.remove(key);

    // The second pair of signals, with 0, reports the folder as done. After a stop it is left out,
    // because subfolders may not have been walked.
    if (!gApp.SavingStopRequested) {
        if (listed)
            emit CheckUncheckListAfterSave(&record, 0);
        emit CheckUncheckDirAfterSave(folderId, 0, folderKind);
    }
    if (!single) {
        // Dropping the last element closes the folder and makes its parent the target again. The
        // cached pointer is cleared because AnnounceFile compares addresses.
        m_folders.pop_back();
        m_announcedFolder = nullptr;
    } else {
        m_zipFolders.pop_back();
    }
    return result;
}

int QSavingFilesThread::GetEntryNameUnits(const char16_t *name)
{
    // Counts up to the terminator or the fixed limit, so a name without a terminator is not read
    // past its array. A null name has 0 units.
    int n = 0;
    while (name && n < kMaxEntryNameUnits && name[n] != 0)
        ++n;
    return n;
}

// Saves the files of one folder and clears the view mark of those that are done; folders in the
// list are left to SaveSelection. The result is true also after a stop or failed files, which are
// told by the flag and the failure list.
bool QSavingFilesThread::SaveEntry(const std::vector<FoundEntry *> &list, quint8 deletedFolder)
{
    for (FoundEntry *e : list) {
        if (gApp.SavingStopRequested)
            return true;
        if (!e || IsFolderEntry(*e))
            continue;
        // 0 takes checked files and 1 takes all; any other value takes none.
        if (wholeSelection == 0) {
            if (!EntryChecked(e))
                continue;
        } else if (wholeSelection != 1) {
            continue;
        }
        // A file outside the scope or the extension filter is not written, yet it goes on to the
        // code below and loses its mark like a saved one.
        if (InSaveScope(*e)) {
            // Noted before the attempt, so files that fail are among the run's files too.
            if (m_keepRecords)
                m_runFiles.insert(e);
            bool ok = false;
            switch (fileSysKind) {
            case 2: ok = SaveFatEntry(e, deletedFolder); break;
            case 3: ok = SaveExFatEntry(e, deletedFolder); break;
            case 4: ok = SaveNtfsEntry(e, deletedFolder); break;
            case 5: ok = SaveOpticalEntry(e, deletedFolder); break;
            case 6: ok = SaveExtEntry(e, deletedFolder); break;
            // Classic HFS volumes are read by the HFS+ reader.
            case 7: case 8: ok = SaveHfsEntry(e, deletedFolder); break;
            case 9: ok = SaveApfsEntry(e, deletedFolder); break;
            case 10: ok = SaveBtrfsEntry(e, deletedFolder); break;
            case 11: ok = SaveCloudEntry(e, deletedFolder); break;
            // A file of a kind no saver knows is a failure the summary
            // counts, never a file passed over in silence.
            default: ok = SaveNotHandled(e, tr("this program cannot save files of this file system")); break;
            }
            // A file not saved whole (cut short, damaged) keeps its mark
            // for a retry.
            if (!ok || m_failedEntries.contains(e))
                continue;
            // Logs go beside plain files only; with archive output there is no saved file to put
            // one next to.
            if (m_logsOn && !zipOutput && !gApp.WorkerBusy && !gApp.ScanPaused)
                WriteHashLogFile(e);
        }
        if (e->entryFlags & 0xC0) {
            emit CheckUncheckDirAfterSave(e->id, 0, e->fsKind);
            // The page reads the entry's mark, which changes next.
            m_feed->Flush();
        }
        SetViewMark(e, kMarkUnchecked);
        if (gApp.CheckedListIds.value(e->id, 0) == e->id) {
            ListUpdateRecord record;
            record.name = e->name ? QString::fromUtf16(e->name, GetEntryNameUnits(e->name)) : QString();
            record.id = e->id;
            emit CheckUncheckListAfterSave(&record, 0);
        }
        emit SetStatusText(true);
    }
    return true;
}

// Clears the marks of all four views over the whole index, not just of what the walk reached.
// Failed files and the folders above them are left out.
void QSavingFilesThread::MarkAllEntriesSaved()
{
    emit OnUncheckAllSelectedItem(static_cast<unsigned long>(gApp.FoundIdIndex.size()));
    // Files that could not be saved keep their marks, and so do the folders
    // above them, so that the user can try them again.
    QSet<quint64> keep;
    for (const FoundEntry *f : qAsConst(m_failedEntries)) {
        quint32 parent = f->parentId;
        // Climbs from a failed file to the root. In folder 30 below 12 below 5, the keys 30, 12
        // and 5 are kept; a folder that is its own parent ends the climb, as does an id without a
        // folder entry, which leaves `next` at 0. The guard ends longer cycles.
        for (int guard = 0; guard < kMaxWalkDepth && parent != 0; ++guard) {
            const quint64 k = (quint64(f->fsKind) << 32) | parent;
            // A folder already kept has had its parents kept as well, so files sharing a folder
            // climb only once.
            if (keep.contains(k))
                break;
            keep.insert(k);
            quint32 next = 0;
            for (const FoundEntry *p : gApp.FoundIdIndex.values(parent))
                if (p && IsFolderEntry(*p) && p->fsKind == f->fsKind) {
                    next = p->parentId;
                    break;
                }
            if (next == parent)
                break;
            parent = next;
        }
    }
    unsigned long i = 0;
    for (auto it = gApp.FoundIdIndex.cbegin(); it != gApp.FoundIdIndex.cend(); ++it, ++i) {
        // One signal per 4096 entries keeps a large index from flooding the page.
        if (i % 4096 == 0)
            emit SavingProgress(i);
        FoundEntry *e = it.value();
        if (!e || m_failedEntries.contains(e))
            continue;
        if (IsFolderEntry(*e) && keep.contains((quint64(e->fsKind) << 32) | e->id))
            continue;
        // A file saved from one view is unmarked in the others as well, so switching views does
        // not offer it again.
        e->treeMark = e->typeMark = e->deletedMark = e->tagMark = kMarkUnchecked;
        e->selectionView = 0;
        e->viewReserved = 0;
        e->typeViewMarked = 0;
    }
}

// --- Shared frame ----------------------------------------------------------------------------

QString QSavingFilesThread::EntryPath(const FoundEntry *e) const
{
    return currentFolderPath + SafeName(e ? e->name : nullptr, e ? e->id : 0, WrittenNameRule());
}

NameRule QSavingFilesThread::WrittenNameRule() const
{
    // Names inside the shared archive do not touch the destination's file system and take the
    // Posix rule. An archive per file is itself named on the destination, so there the folder's
    // rule holds.
    return zipOutput && zipSingleFile ? NameRule::Posix : m_nameRule;
}

void QSavingFilesThread::NoteChangedName(const QString &foundName, const QString &cleanedName,
                                         const QString &folder, const QString &savedName)
{
    // Asked for every file saved: nothing is built unless the name changed.
    const int end = foundName.indexOf(QChar(0));
    const QStringView found = end < 0 ? QStringView(foundName) : QStringView(foundName).left(end);
    // The cleaned name is compared, not the saved one: a "Copy1_" prefix or a name the user chose
    // does not bring a line by itself.
    if (QStringView(cleanedName) != found)
        m_changedNames << folder + QLatin1Char('/') + savedName + QLatin1Char('\t') + found.toString();
}

void QSavingFilesThread::WriteChangedNamesLog()
{
    if (m_changedNames.isEmpty() || !m_destination || !m_destination->IsOpen())
        return;
    QByteArray text = tr("Names changed to fit the destination's file system (saved as, then found as):")
                          .toUtf8()
        + '\n';
    for (const QString &line : qAsConst(m_changedNames))
        text += line.toUtf8() + '\n';
    // Never over a file of the user's: the first free name.
    const QString base = tr("Changed names");
    int error = 0;
    // Tries "Changed names.txt", then "Changed names (2).txt" and so on. Creating the file is
    // itself the test, so a name taken meanwhile answers EEXIST and the next one is tried; any
    // other error ends the attempt with a failure line.
    for (int n = 1; n < 100; ++n) {
        const QString numbered =
            n == 1 ? base + QStringLiteral(".txt") : QStringLiteral("%1 (%2).txt").arg(base).arg(n);
        const QString name = SafeName(numbered, 0, m_nameRule);
        platform::TargetFile file = m_destination->CreateNew(name, &error);
        if (!file.IsOpen() && error == EEXIST)
            continue;
        if (!file.IsOpen() || !file.WriteAll(text.constData(), text.size(), &error) || !file.Close(&error))
            m_failures << m_destination->Path() + QLatin1Char('/') + name
                    + tr(": the list of changed names cannot be written (%1)").arg(ErrorText(error ? error : EIO));
        else
            m_changedNamesLog = m_destination->Path() + QLatin1Char('/') + name;
        return;
    }
}

// Adds the line for the summary and puts the entry in the set that keeps its mark. One file may
// bring several lines but stays one member of the set.
void QSavingFilesThread::RecordFailure(const FoundEntry *e, const QString &reason)
{
    m_failures << EntryPath(e) + QStringLiteral(": ") + reason;
    m_failedEntries.insert(e);
}

void QSavingFilesThread::RecordWriteError(const FoundEntry *e, int error, bool removed)
{
    RecordFailure(e, tr("writing failed (%1)").arg(ErrorText(error)));
    // A full disk or an exhausted quota would hit the following files too, so it ends the run;
    // other write errors cost only this file.
    if (error == ENOSPC || error == EDQUOT)
        StopForSpace(removed ? tr("The destination is full; the file being written was removed.")
                             : tr("The destination is full."));
}

void QSavingFilesThread::StopForSpace(const QString &why)
{
    m_stopReason = why + QLatin1Char(' ')
                   + tr("Saving was stopped after %1 files (%2) were saved.")
                         .arg(m_savedCount)
                         .arg(GlobalApp::FormatSize(m_savedBytes));
    // The loops of SaveSelection and SaveEntry end at their next look at this flag, without the
    // question that PollStop puts to the user.
    gApp.SavingStopRequested = 1;
    gApp.SavingInProgress = 0;
}

// Answers whether `bytes` fit on the destination. With an entry, a refusal is recorded against
// that file and stops the run; without one, it is the check of the whole selection before anything
// is written.
bool QSavingFilesThread::RoomFor(quint64 bytes, const FoundEntry *e)
{
    // What a file may take on the destination beyond its bytes: its last
    // block and its records, counted high.
    const auto taken = [](quint64 n) {
        // Whole blocks plus two: an empty file counts as 2 blocks, one of exactly 3 blocks as 5.
        // Near the top of the range the size is returned as it is, so the rounding cannot
        // overflow.
        return n > std::numeric_limits<quint64>::max() - 2 * kSpaceBlock ? n : (n / kSpaceBlock + 2) * kSpaceBlock;
    };
    // Before a file the system's last answer may do: while it, less what
    // the run has written since, leaves more than kSpaceMargin over the
    // file and it is less than a second old (another writer may take some
    // meanwhile). A run of many small files would otherwise ask once a file.
    if (e && m_spaceKnown && m_spaceAsked.isValid() && m_spaceAsked.elapsed() < 1000 && m_spaceFree > m_spaceSpent
        && m_spaceFree - m_spaceSpent > bytes && m_spaceFree - m_spaceSpent - bytes > kSpaceMargin) {
        // Charging each accepted file to the sum lets the old answer stand for a run of small
        // files. The tests above compare before each subtraction, so the unsigned differences
        // cannot wrap.
        m_spaceSpent += taken(bytes);
        return true;
    }
    bool known = false;
    // Through the open destination's descriptor once the run has it (one
    // call, no walk of the path).
    const quint64 free = m_destination && m_destination->IsOpen() ? m_destination->FreeBytes(&known)
                                                                  : platform::FreeBytesAt(targetPath, &known);
    // Only an answer from the open destination is reused. The check of the whole selection runs
    // before that folder is open, so its figure is not kept for the first file.
    m_spaceKnown = known && m_destination && m_destination->IsOpen();
    m_spaceFree = free;
    // Starts at this file's share, because the answer was taken before the file is written.
    m_spaceSpent = taken(bytes);
    m_spaceAsked.start();
    // A destination whose space cannot be asked is left to the writes' own errors.
    if (!known || free >= bytes)
        return true;
    const QString needed = GlobalApp::FormatSize(bytes);
    const QString room = GlobalApp::FormatSize(free);
    if (!e) {
        m_stopReason = tr("The marked files need %1 but the destination has only %2 free. Nothing was saved.")
                           .arg(needed, room);
        return false;
    }
    RecordFailure(e, tr("not saved: it needs %1 and the destination has %2 free").arg(needed, room));
    StopForSpace(tr("The destination has only %1 free and the next file needs %2.").arg(room, needed));
    return false;
}

bool QSavingFilesThread::InSaveScope(const FoundEntry &e) const
{
    // An empty filter list lets every name through to the scope test.
    if (!gApp.SaveFilterList.isEmpty()
        && !GlobalApp::IsExtensionInList(e.name, &gApp.SaveFilterList, gApp.SaveFilterExclude))
        return false;
    switch (saveScope) {
    case ScopeExcludeDeleted: return !IsDeletedEntry(e);
    case ScopeIncludeDeleted: return true;
    case ScopeOnlyDeleted: return IsDeletedEntry(e);
    // An unknown scope saves nothing.
    default: return false;
    }
}

// Optical and cloud sources get no reader here, so SourceVolumeBytes sets no limit for them.
FileSystemReader *QSavingFilesThread::VolumeReader() const
{
    switch (fileSysKind) {
    case 2: return gApp.FatReader;
    case 3: return gApp.ExFatReader;
    case 4: return gApp.NtfsReader;
    case 6: return gApp.ExtReader;
    case 7: case 8: return gApp.HfsReader;
    case 9: return gApp.ApfsReader;
    case 10: return gApp.BtrfsReader;
    default: return nullptr;
    }
}

quint64 QSavingFilesThread::SourceVolumeBytes() const
{
    const FileSystemReader *reader = VolumeReader();
    // An unknown volume size becomes the largest number, which leaves the entry's own size in
    // force where SpaceNeeded takes the smaller one.
    if (!reader || reader->SourceSectors <= 0)
        return std::numeric_limits<quint64>::max();
    return quint64(reader->SourceSectors) * reader->SectorBytes();
}

quint64 QSavingFilesThread::SpaceNeeded(const FoundEntry &e) const
{
    // A size the savers refuse writes nothing; a damaged one larger than
    // the whole volume is cut by the walk to what the volume holds (only
    // holes of a sparse file go further, and the writes' errors tell those).
    if (qint64(e.size) < 0)
        return 0;
    // A damaged record of 1 TiB on a volume of 64 GiB is counted as 64 GiB, so it does not block
    // the run for space the copy would not take.
    return qMin(e.size, SourceVolumeBytes());
}

quint64 QSavingFilesThread::MarkedFileBytes(quint8 whole) const
{
    // The sum stops at the largest number instead of wrapping, which would make an enormous
    // selection look small. The conditions follow those of SaveEntry; files that one counts and
    // the other does not would make the space check wrong.
    quint64 total = 0;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        if (!IsFolderEntry(*e) && (whole == 1 || EntryChecked(e)) && InSaveScope(*e))
            total += qMin<quint64>(SpaceNeeded(*e), std::numeric_limits<quint64>::max() - total);
    return total;
}

bool QSavingFilesThread::SaveNotHandled(FoundEntry *e, const QString &why)
{
    RecordFailure(e, tr("not handled: %1").arg(why));
    return false;
}

// Returns true when the copy may go on. The block loops call it before each read, so a stop
// request is answered in the middle of a large file.
bool QSavingFilesThread::PollStop()
{
    if (!gApp.SavingStopRequested)
        return true;
    // A hash run ends without a question, as it leaves no half-written file to decide about.
    if (hashOnly)
        return false;
    // Nobody to ask (a run without a page): stop at once. A page that closes
    // the question without an answer leaves it at -1: the stop request stays
    // pending and the question comes again before the next block.
    const bool asked = isSignalConnected(QMetaMethod::fromSignal(&QSavingFilesThread::AbortSaving));
    int answer = asked ? -1 : int(AbortImmediately);
    m_feed->Flush();
    emit AbortSaving(currentFileName, &answer);
    // The connection is tested again after the emit, because the page may have gone while the
    // question was open. Without a listener an unanswered -1 falls through and ends the copy.
    if (asked && (answer < AbortContinue || answer > AbortImmediately)
        && isSignalConnected(QMetaMethod::fromSignal(&QSavingFilesThread::AbortSaving)))
        return true;
    if (answer == AbortContinue || answer == AbortAfterThisFile) {
        // Both answers let the current file finish, so the request is withdrawn. For "after this
        // file" AfterFile raises it again once the file is closed.
        gApp.SavingStopRequested = 0;
        gApp.SavingInProgress = 1;
        if (answer == AbortAfterThisFile)
            m_stopAfterFile = true;
        return true;
    }
    gApp.SavingInProgress = 0;
    return false;
}

void QSavingFilesThread::AfterFile()
{
    // Turns the noted answer back into a stop request between two files, where the walk ends
    // without a cut file.
    if (m_stopAfterFile) {
        m_stopAfterFile = false;
        gApp.SavingStopRequested = 1;
        gApp.SavingInProgress = 0;
    }
}

void QSavingFilesThread::AnnounceFile(const FoundEntry *e, quint64 pieces)
{
    emit ShowHideProgressTemp(true);
    // A hash run before the file may have set the folder path to the
    // model's; the target folder's text is built once per folder.
    if (!zipOutput || !zipSingleFile) {
        const platform::TargetFolder *folder = m_folders.empty() ? nullptr : m_folders.back().get();
        // The cache is keyed by the folder's address, so SaveSelection clears it whenever a folder
        // is pushed or popped. The isNull test covers the first call of a run without an open
        // folder, when both pointers are null.
        if (folder != m_announcedFolder || m_announcedFolderPath.isNull()) {
            m_announcedFolder = folder;
            m_announcedFolderPath = folder ? folder->Path() + QLatin1Char('/') : targetPath;
        }
        currentFolderPath = m_announcedFolderPath;
    }
    currentFileName = e->name ? QString::fromUtf16(e->name, GetEntryNameUnits(e->name)) : QString();
    // Translated once per run; run() clears the label, which makes it null again.
    if (m_fileLabel.isNull())
        m_fileLabel = tr("File") + QStringLiteral(": ");
    emit SetProgressMsg3(m_fileLabel + currentFileName);
    Q_UNUSED(pieces);
}

// Decides the name a file is written under, and whether an existing one is kept, replaced or
// avoided. Nothing is created here, so the caller still has to open the choice with OpenTarget.
QSavingFilesThread::TargetChoice QSavingFilesThread::GetUniqueFileName(const platform::TargetFolder &folder,
                                                                       const QString &name, quint32 id,
                                                                       const QString &suffix)
{
    TargetChoice choice;
    const QString cleaned = SafeName(name, id, m_nameRule);
    const auto chosen = [&]() {
        if (choice.action != TargetAction::Skip)
            NoteChangedName(name, cleaned, folder.Path(), choice.name);
        return choice;
    };
    // The suffix is added before the fitting, so the length limit holds for the name as written,
    // ".zip" included.
    const QString first = FitName(cleaned + suffix);
    if (!folder.Exists(first)) {
        choice.action = TargetAction::Create;
        choice.name = first;
        return chosen();
    }
    choice.existed = true;
    auto &answers = gApp.FileExistAnswers;
    // A renamed target that exists as well brings the question again (a few times).
    QString asked = first;
    for (int attempt = 0; attempt < 8; ++attempt) {
        // An answer "for all" is used without asking. Otherwise the three single answers are
        // cleared first, so that the reply to an earlier file is not taken for this one.
        if (!answers[AnswerSkipAll] && !answers[AnswerRenameAll] && !answers[AnswerOverwriteAll]) {
            answers[AnswerSkip] = 0;
            answers[AnswerRename] = 0;
            answers[AnswerOverwrite] = 0;
            QString newName;
            m_feed->Flush();
            // The first question shows the name as found, later ones the new name that turned out
            // to be taken. The reply is read right after the emit, so the receiver must have
            // filled `newName` and the answers by then.
            emit FileExistAction(&newName, attempt == 0 ? name + suffix : asked, folder.Path());
            if (answers[AnswerRename]) {
                // A typed name goes through the same cleaning and fitting as a found one.
                const QString renamed = FitName(SafeName(newName, id, m_nameRule) + suffix);
                if (!folder.Exists(renamed)) {
                    choice.action = TargetAction::Create;
                    choice.name = renamed;
                    return chosen();
                }
                // From here the question is about the new name, so an "Overwrite" in the next
                // round replaces that file and not the first one.
                asked = renamed;
                continue;
            }
        }
        if (answers[AnswerOverwrite] || answers[AnswerOverwriteAll]) {
            // The image being read may sit where a target goes: it is never replaced.
            if (!m_sourcePath.isEmpty()
                && folder.Identity(asked).Overlaps(platform::IdentityOfPath(m_sourcePath))) {
                m_failures << folder.Path() + QLatin1Char('/') + asked
                        + tr(": is the source being read and was not replaced");
                return chosen();
            }
            choice.action = TargetAction::Overwrite;
            choice.name = asked;
            return chosen();
        }
        if (answers[AnswerRenameAll]) {
            // Takes the first free number: with "a.txt" and "Copy1_a.txt" present the result is
            // "Copy2_a.txt". The prefix goes before the cleaned name and the suffix behind it.
            for (quint32 n = 1; n < 100000; ++n) {
                const QString candidate =
                    FitName(PrefixedName(QStringLiteral("Copy%1_").arg(n), cleaned, m_nameRule) + suffix);
                if (!folder.Exists(candidate)) {
                    choice.action = TargetAction::Create;
                    choice.name = candidate;
                    return chosen();
                }
            }
            return chosen();
        }
        // Skip, Skip All, or no answer at all: the existing file stays.
        return chosen();
    }
    return chosen();
}

// Opens the target for a file, asking about existing names only when needed. `never` is a name
// that may not be used, whether free or chosen by the user.
platform::TargetFile QSavingFilesThread::OpenUniqueTarget(const platform::TargetFolder &folder, const QString &name,
                                                          quint32 id, const QString &suffix, TargetChoice *choice,
                                                          int *error, const QString &never)
{
    const QString cleaned = SafeName(name, id, m_nameRule);
    const QString first = FitName(cleaned + suffix);
    if (first != never) {
        // Creating at once spares the separate existence check in the usual case, and no other
        // program can take the name between a check and the creation.
        platform::TargetFile file = folder.CreateNew(first);
        if (file.IsOpen()) {
            *choice = TargetChoice();
            choice->action = TargetAction::Create;
            choice->name = first;
            NoteChangedName(name, cleaned, folder.Path(), first);
            return file;
        }
    }
    *choice = GetUniqueFileName(folder, name, id, suffix);
    // A choice that lands on the forbidden name is turned into a skip, so the caller leaves that
    // file alone.
    if (choice->action == TargetAction::Skip || (!never.isEmpty() && choice->name == never)) {
        choice->action = TargetAction::Skip;
        return {};
    }
    return OpenTarget(folder, *choice, error);
}

platform::TargetFile QSavingFilesThread::OpenTarget(const platform::TargetFolder &folder,
                                                    const TargetChoice &choice, int *error)
{
    switch (choice.action) {
    // CreateNew fails when the name has appeared since the choice was made, so a newer file is not
    // overwritten unasked.
    case TargetAction::Create: return folder.CreateNew(choice.name, error);
    case TargetAction::Overwrite: return folder.OpenForOverwrite(choice.name, error);
    case TargetAction::Skip: break;
    }
    return platform::TargetFile();
}

// Finds the modification time to put on the saved file, in seconds since 1970 UTC. Which fields
// hold it depends on the entry's kind, its flags and the source. False means no usable stamp, and
// SetTargetFileTimes then leaves the file's time alone.
bool QSavingFilesThread::TargetFileTime(const FoundEntry *e, qint64 *secondsUtc) const
{
    if (fileSysKind == 5 && e->fsKind == FsOpticalNode)
        return OpticalFileTime(e, secondsUtc);
    // HFS+ catalog stamps count seconds from 1904-01-01 UTC; the APFS
    // reader keeps seconds since 1970.
    if (!(e->entryFlags & kEntryRemnantOrSignature) && (e->fsKind == FsHfsPlus || e->fsKind == FsApfs)) {
        // The distance between the two epochs in seconds: an HFS+ stamp of 2082844860 becomes 60.
        constexpr qint64 kHfsEpochToUnix = 2082844800;
        const qint64 stamp = e->modifiedTimeLow;
        // Zero means no stamp, and an HFS+ stamp before 1970 would come out negative; neither is
        // used.
        if (stamp == 0 || (e->fsKind == FsHfsPlus && stamp < kHfsEpochToUnix))
            return false;
        *secondsUtc = e->fsKind == FsHfsPlus ? stamp - kHfsEpochToUnix : stamp;
        return true;
    }
    SystemTime st;
    bool ok = false;
    const auto fatWords = [&](quint32 time, quint32 date) {
        // The date word goes into the upper half and the time word into the lower: date 0x5821 and
        // time 0x6000 give 0x58216000. A zero date is no date.
        return date != 0 && DosDateTimeToSystemTime(st, (date << 16) | (time & 0xFFFF));
    };
    // NTFS records (also those found inside FAT-family volumes) keep FILETIME
    // stamps; FAT directory records found inside an NTFS volume FAT words.
    if (e->fsKind == FsNtfs && !(e->entryFlags & kEntryRemnantOrSignature)) {
        // Decided by the entry's own kind and not by the source's, so an NTFS record is read alike
        // on any volume.
        ok = FileTimePartsToSystemTime(st, e->modifiedTimeLow, e->modifiedTimeHigh);
    } else if (e->entryFlags & kEntryRemnantOrSignature) {
        // A find without a stamp keeps the time it is written at.
        ok = (e->createdTimeLow | e->createdTimeHigh) != 0
            && FileTimePartsToSystemTime(st, e->createdTimeLow, e->createdTimeHigh);
    } else if (fileSysKind == 2 || (fileSysKind == 4 && e->fsKind == FsFat)) {
        // The same two fields hold either FILETIME halves or DOS words; the mark in dataStart
        // tells which.
        ok = e->dataStart == kFileTimeMark ? FileTimePartsToSystemTime(st, e->modifiedTimeLow, e->modifiedTimeHigh)
                                           : fatWords(e->modifiedTimeLow, e->modifiedTimeHigh);
    } else if (fileSysKind == 3) {
        // Three layouts share the pair on an exFAT source: the mark means FILETIME halves, any
        // other non-zero dataStart means separate DOS words, and zero means the reader's packed
        // stamp.
        if (e->dataStart == kFileTimeMark) {
            ok = FileTimePartsToSystemTime(st, e->modifiedTimeLow, e->modifiedTimeHigh);
        } else if (e->dataStart != 0) {
            ok = fatWords(e->modifiedTimeLow, e->modifiedTimeHigh);
        } else {
            // The exFAT reader keeps the packed stamp in one word of the pair.
            const quint32 packed = e->modifiedTimeLow ? e->modifiedTimeLow : e->modifiedTimeHigh;
            ok = packed != 0 && DosDateTimeToSystemTime(st, packed);
        }
    } else if (fileSysKind == 6 || fileSysKind == 10) {
        // FAT records found inside the volume keep their DOS words; the
        // volume's own files their modification seconds since 1970 UTC.
        if (e->fsKind == FsFat) {
            ok = fatWords(e->modifiedTimeLow, e->modifiedTimeHigh);
        } else if ((e->fsKind == FsExt || e->fsKind == FsBtrfs) && e->modifiedTimeLow != 0) {
            *secondsUtc = qint64(e->modifiedTimeLow);
            return true;
        }
    }
    if (!ok || st.year == 0)
        return false;
    // Local stamps of FAT and exFAT are written as if they were UTC.
    const QDateTime t(QDate(st.year, st.month, st.day), QTime(st.hour, st.minute, st.second), Qt::UTC);
    // Catches impossible fields such as month 13 before they become a number.
    if (!t.isValid())
        return false;
    *secondsUtc = t.toSecsSinceEpoch();
    return true;
}

void QSavingFilesThread::SetTargetFileTimes(const FoundEntry *e, platform::TargetFile &file) const
{
    qint64 seconds = 0;
    if (TargetFileTime(e, &seconds))
        file.SetModifiedTime(seconds);
}

namespace {

// Reads `count` sectors into `buffer`; where that fails, sector by sector,
// and what stays unreadable is zeroed. Returns the unreadable sectors.
// `count` sectors, retried one by one where the read fails (the ones that
// stay unreadable zeroed and counted); `*tried` as ReadSectorsRetrying's.
quint64 ReadOrZero(const std::function<bool(quint64, quint32, void *)> &read, quint64 sector, quint32 count,
                   quint8 *buffer, quint32 sectorBytes, quint32 *tried)
{
    // Adapts the reader to the shared retry routine, which uses signed sectors and another order
    // of arguments. Negative sectors are refused before the conversion to unsigned could make them
    // huge.
    const SectorRead each = [&read](qint64 at, quint8 *into, quint32 sectors) {
        return at >= 0 && read(quint64(at), sectors, into);
    };
    return ReadSectorsRetrying(each, qint64(sector), buffer, count, sectorBytes, tried);
}

bool AllocateBuffer(std::vector<quint8> &buffer, size_t bytes)
{
    // Turns a failed allocation into a result, so one file ends with ENOMEM. An exception that
    // left run() would end the program.
    try {
        buffer.assign(bytes, 0);
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

} // namespace

// Copies the pieces in order until `size` bytes have gone to the sink. Unreadable sectors are
// passed on as zeros and counted, so the data behind them keeps its position in the file.
QSavingFilesThread::CopyResult QSavingFilesThread::CopyPieces(const std::vector<SavePiece> &pieces, quint64 size,
                                                              quint32 sectorBytes, const SectorReader &read,
                                                              const ByteSink &sink)
{
    CopyResult r;
    emit SetProgressTemp(static_cast<unsigned long>(pieces.size()));
    // One buffer, sized for the largest piece, serves the whole copy.
    quint32 largest = 0;
    for (const SavePiece &p : pieces)
        largest = std::max(largest, p.sectors);
    std::vector<quint8> buffer;
    if (!AllocateBuffer(buffer, size_t(largest) * sectorBytes)) {
        r.end = CopyEnd::WriteFailed;
        r.error = ENOMEM;
        return r;
    }
    quint64 remaining = size;
    for (const SavePiece &p : pieces) {
        if (remaining == 0)
            break;
        // A retry that Stop ended is answered first; a run that goes on
        // reads the piece on from the first sector not tried.
        quint64 sector = p.sector;
        quint32 sectors = p.sectors;
        while (sectors > 0 && remaining > 0) {
            if (!PollStop()) {
                r.end = CopyEnd::Aborted;
                break;
            }
            quint32 tried = sectors;
            r.unreadableSectors += ReadOrZero(read, sector, sectors, buffer.data(), sectorBytes, &tried);
            // The last piece is read in full sectors but cut to the file's size: 5000 bytes over
            // two pieces of 4096 are passed on as 4096 and 904.
            const quint64 n = std::min(remaining, quint64(tried) * sectorBytes);
            if (!sink(buffer.data(), qint64(n), &r.error)) {
                r.end = CopyEnd::WriteFailed;
                break;
            }
            r.written += n;
            remaining -= n;
            // Advances by what was tried, which is less than the piece when a stop ended the
            // retries. The next round asks PollStop before it reads on.
            sector += tried;
            sectors -= tried;
        }
        if (r.end != CopyEnd::Done)
            break;
        if (qint64(size) > subProgressThreshold)
            emit StepPrgTemp();
    }
    // Bytes the pieces did not cover: 8192 bytes of pieces for a size of 10000 leave 1808 missing.
    // After an abort or a failed write the rest is not missing from the source, so it is not
    // counted.
    if (r.end == CopyEnd::Done)
        r.missingBytes = remaining;
    return r;
}

// Copies runs given as first sector and byte length, at most `chunkSectors` at a time. With
// `report` false it sends no progress and does not ask about a stop.
QSavingFilesThread::CopyResult QSavingFilesThread::CopyByteRuns(const std::vector<std::pair<qint64, quint64>> &runs,
                                                                quint32 chunkSectors, quint32 sectorBytes,
                                                                qint64 sourceEnd, const SectorReader &read,
                                                                const ByteSink &sink, bool report)
{
    CopyResult r;
    if (report)
        emit SetProgressTemp(100);
    if (chunkSectors == 0 || sectorBytes == 0)
        return r;
    // Needed ahead for the percentage, and to skip the buffer when no run has bytes.
    quint64 total = 0;
    for (const auto &run : runs)
        total += run.second;
    std::vector<quint8> buffer;
    if (total > 0 && !AllocateBuffer(buffer, size_t(chunkSectors) * sectorBytes)) {
        r.end = CopyEnd::WriteFailed;
        r.error = ENOMEM;
        return r;
    }
    quint64 done = 0;
    for (const auto &run : runs) {
        qint64 sector = run.first;
        quint64 left = run.second;
        // A negative sector stands for a run without a place: its bytes count as missing and
        // nothing goes to the sink for them.
        if (sector < 0) {
            r.missingBytes += left;
            continue;
        }
        while (left > 0) {
            if (report && !PollStop()) {
                r.end = CopyEnd::Aborted;
                return r;
            }
            // Only the sectors the run still needs, and none past the source.
            quint64 want = std::min<quint64>(chunkSectors, (left + sectorBytes - 1) / sectorBytes);
            if (sourceEnd > 0) {
                // The rest of this run lies past the source's end and is missing; the following
                // runs are still tried.
                if (sector >= sourceEnd) {
                    r.missingBytes += left;
                    break;
                }
                want = std::min<quint64>(want, quint64(sourceEnd - sector));
            }
            // Keeps the bytes of the previous round from being passed on should a read leave part
            // of the buffer untouched.
            std::memset(buffer.data(), 0, buffer.size());
            quint32 tried = quint32(want);
            r.unreadableSectors
                += ReadOrZero(read, quint64(sector), quint32(want), buffer.data(), sectorBytes, &tried);
            want = tried; // a retry that Stop ended: the next round asks first
            const quint64 n = std::min<quint64>(left, want * sectorBytes);
            if (!sink(buffer.data(), qint64(n), &r.error)) {
                r.end = CopyEnd::WriteFailed;
                return r;
            }
            r.written += n;
            left -= n;
            done += n;
            sector += qint64(want);
            // `total` cannot be 0 here, since this loop runs only for a run that has bytes.
            const quint64 percent = 100 * done / total;
            // A hash-only run counts entries, not bytes.
            if (report && percent && !hashOnly)
                emit SavingProgress(static_cast<unsigned long>(percent));
        }
    }
    return r;
}

bool QSavingFilesThread::WritePieces(FoundEntry *e, const std::vector<SavePiece> &pieces, quint64 size,
                                     quint32 sectorBytes, const SectorReader &read)
{
    // Comes before the writing because it sets currentFileName, from which the writers build the
    // target's name.
    AnnounceFile(e, pieces.size());
    const bool ok = WriteWalk(e, [&](const ByteSink &sink) { return CopyPieces(pieces, size, sectorBytes, read, sink); });
    // After the file is closed, so that "stop after this file" takes effect here and not in the
    // middle.
    AfterFile();
    return ok;
}

// The common way of all copies to the destination: check the space, set up the content check, then
// choose the writer. The walk produces the bytes and does not know where they go.
bool QSavingFilesThread::WriteWalk(FoundEntry *e, const CopyWalk &walk)
{
    // A single "Skip" belongs to the file before this one.
    gApp.FileExistAnswers[AnswerSkip] = 0;
    // Checked again before every file: the destination may fill from outside.
    if (!RoomFor(SpaceNeeded(*e), e))
        return false;
    // A file found by its content: its first bytes as written, for the
    // check that it is what was found (CountCopy).
    m_contentFind = IsFoundByContent(*e) ? e : nullptr;
    m_writtenHead.clear();
    // Wraps the sink so that the first bytes are kept as they pass, which saves reading the
    // written file back for the check in CountCopy.
    const CopyWalk watched = [this, &walk](const ByteSink &sink) {
        // Emptied at the start of the walk too, so a walk run again does not add to an old head.
        m_writtenHead.clear();
        return walk([this, &sink](const quint8 *data, qint64 bytes, int *error) {
            if (m_contentFind && m_writtenHead.size() < kFoundByContentHeadBytes && bytes > 0)
                m_writtenHead.append(reinterpret_cast<const char *>(data),
                                     int(qMin<qint64>(bytes, kFoundByContentHeadBytes - m_writtenHead.size())));
            return sink(data, bytes, error);
        });
    };
    // The shared archive, an archive per file, or the plain file, in this order; zipSingleFile
    // counts only together with zipOutput.
    if (zipOutput && zipSingleFile)
        return WriteClustersToZip(e, watched);
    if (zipOutput)
        return WriteClustersToOwnZip(e, watched);
    return WritePlain(e, watched);
}

namespace {

// The damage report of a copy that went through to its end; `missingReason`
// ("%1" the count) says why missing bytes are, where it is known.
QString CopyDamage(quint64 unreadable, quint64 missing, const QString &broken, bool aborted,
                   const QString &missingReason)
{
    QStringList parts;
    if (!broken.isEmpty())
        parts << broken;
    if (unreadable)
        parts << QObject::tr("%1 unreadable sectors written as zeros").arg(unreadable);
    // After an abort the remaining bytes were not tried, so they are not reported as missing from
    // the source.
    if (!aborted && missing)
        parts << (missingReason.isEmpty() ? QObject::tr("%1 bytes lie outside the source and are missing")
                                          : missingReason)
                     .arg(missing);
    return parts.join(QStringLiteral("; "));
}

} // namespace

bool QSavingFilesThread::NothingLocated(const CopyResult &r)
{
    // An empty file writes nothing either, but has no `broken` text and is saved as empty. Failed
    // writes are excluded because they are handled by their own error.
    return r.written == 0 && !r.broken.isEmpty() && r.end != CopyEnd::WriteFailed;
}

// Turns the result of a copy into either one more saved file or a failure that keeps its mark. Any
// damage text makes it a failure, even when the file stays on the destination.
void QSavingFilesThread::CountCopy(const FoundEntry *e, const CopyResult &r)
{
    QString damage =
        CopyDamage(r.unreadableSectors, r.missingBytes, r.broken, r.end == CopyEnd::Aborted, m_missingReason);
    // The listing cut the recorded size to the mapped data; the copy holds that much.
    const QString beyond = QString::fromLatin1(kSizeBeyondDataText);
    // The text is added once, in front, unless the walk has already reported it.
    if ((e->entryFlags & kEntrySizeBeyondData) && !damage.contains(beyond))
        damage = damage.isEmpty() ? beyond : beyond + QStringLiteral("; ") + damage;
    // A file cut short by "Abort Immediately" stays on the destination
    // (partial data can help) but must not pass for a whole one.
    if (r.end == CopyEnd::Aborted)
        damage = tr("incomplete, saving was stopped after %1 bytes").arg(r.written)
                 + (damage.isEmpty() ? QString() : QStringLiteral("; ") + damage);
    // A file found by its content is saved only when what was written is
    // what was found: its type's signature first, its size.
    if (damage.isEmpty() && e == m_contentFind)
        damage = FoundByContentMismatch(*e, m_writtenHead, r.written, IsJoinedVideo(*e));
    if (!damage.isEmpty())
        RecordFailure(e, damage);
    else
        ++m_savedCount;
    // Bytes of damaged copies count too, so this sum may grow while m_savedCount does not.
    m_savedBytes += r.written;
}

// Returns true also for a damaged copy, which CountCopy records as a failure; false means that no
// file was left.
bool QSavingFilesThread::WritePlain(FoundEntry *e, const CopyWalk &walk)
{
    if (m_folders.empty())
        return false;
    const platform::TargetFolder &folder = *m_folders.back();
    TargetChoice choice;
    int error = 0;
    platform::TargetFile file = OpenUniqueTarget(folder, currentFileName, e->id, QString(), &choice, &error);
    // No failure is recorded for a skipped file: keeping the existing one was the user's answer or
    // a case GetUniqueFileName has already reported.
    if (choice.action == TargetAction::Skip)
        return false;
    if (!file.IsOpen()) {
        RecordFailure(e, error == EINVAL && choice.action == TargetAction::Overwrite
                             ? tr("\"%1\" is not a regular file and was not replaced").arg(choice.name)
                             : tr("the file cannot be created (%1)").arg(ErrorText(error)));
        return false;
    }
    const CopyResult r = walk([&file](const quint8 *data, qint64 bytes, int *err) {
        return file.WriteAll(data, bytes, err);
    });
    // Set after the last write, which would change the time again, and before the close, since it
    // goes through the open file.
    SetTargetFileTimes(e, file);
    int closeError = 0;
    const bool closed = file.Close(&closeError);
    // A file cut short by a failed write is not left to pass for the recovered one.
    if (r.end == CopyEnd::WriteFailed || !closed) {
        // A close can report a write that failed late, so it leads to the same removal as a failed
        // write.
        folder.RemoveFile(choice.name);
        RecordWriteError(e, r.end == CopyEnd::WriteFailed ? r.error : closeError, true);
        return false;
    }
    // An empty file whose data was not found is taken away again, and its path is not noted.
    // CountCopy still runs and records the reason.
    if (NothingLocated(r))
        folder.RemoveFile(choice.name);
    else
        NoteSavedPath(e, folder.Path(), choice.name);
    CountCopy(e, r);
    return true;
}

// Writes one entry into an open archive. False means that the entry could not be opened; a failed
// write is told through `r` instead, so callers test both.
bool QSavingFilesThread::WriteZipEntry(QuaZip &archive, const QString &entryName, const CopyWalk &walk,
                                       CopyResult &r)
{
    const QuaZipNewInfo info = EntryInfo(entryName, FilePermissions());
    QuaZipFile out(&archive);
    // The entry is opened with the first bytes: a file whose data could not
    // be located leaves no entry behind.
    enum class Entry { NotYet, Open, Refused } entry = Entry::NotYet;
    const auto open = [&]() {
        // Opens on the first call and remembers a refusal, so it is not tried again for later
        // blocks. The negative window size gives a raw deflate stream, the form a zip entry holds.
        if (entry == Entry::NotYet)
            entry = out.open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, Z_DEFAULT_COMPRESSION, false,
                             -MAX_WBITS, 8, Z_DEFAULT_STRATEGY)
                        ? Entry::Open
                        : Entry::Refused;
        return entry == Entry::Open;
    };
    r = walk([&out, &open](const quint8 *data, qint64 bytes, int *err) {
        if (!open()) {
            *err = EIO;
            return false;
        }
        // A short write is a failure; when errno is 0 the error becomes EIO, so that the caller
        // does not get an error without a code.
        if (out.write(reinterpret_cast<const char *>(data), bytes) == bytes)
            return true;
        *err = errno ? errno : EIO;
        return false;
    });
    if (entry == Entry::NotYet && NothingLocated(r))
        return true;
    // An empty file never calls the sink, so its entry is opened here and stays in the archive
    // with 0 bytes.
    if (!open())
        return false;
    out.close();
    // Closing flushes the compressed rest, so an error may show only now. An earlier write error
    // is kept, as it names the cause.
    if (r.end != CopyEnd::WriteFailed && out.getZipError() != ZIP_OK) {
        r.end = CopyEnd::WriteFailed;
        r.error = errno ? errno : EIO;
    }
    return true;
}

QString QSavingFilesThread::SharedZipEntryName(const QString &cleanedName)
{
    // Skips the destination path at the front, so that folder names in the archive start below it.
    const QString folderPath = ZipNameBook::FolderPath(m_zipFolders.mid(1));
    // Each folder entry once; an empty top-level entry is not written.
    for (const QString &folderEntry : m_zipNames->NewFolderEntries(folderPath)) {
        const QuaZipNewInfo info = EntryInfo(folderEntry, FolderPermissions());
        QuaZipFile dir(zip);
        // Method 0 stores the folder entry without compression, and it is closed without data.
        if (dir.open(QIODevice::WriteOnly, info, nullptr, 0, 0, 0))
            dir.close();
    }
    return m_zipNames->FileEntry(folderPath, cleanedName);
}

bool QSavingFilesThread::WriteClustersToZip(FoundEntry *e, const CopyWalk &walk)
{
    // After a stop request no new entry is begun in the shared archive.
    if (!zip || gApp.SavingStopRequested)
        return false;
    const QString cleaned = SafeName(currentFileName, e->id);
    const QString entryName = SharedZipEntryName(cleaned);
    NoteChangedName(currentFileName, cleaned, zipPath, entryName);
    CopyResult r;
    // An entry that cannot be opened costs this file only; the archive is still used for the next
    // one.
    if (!WriteZipEntry(*zip, entryName, walk, r)) {
        RecordFailure(e, tr("the archive entry cannot be opened"));
        return false;
    }
    if (r.end == CopyEnd::WriteFailed) {
        // The partial entry cannot be taken out of the shared archive, so the message does not
        // speak of a removed file.
        RecordWriteError(e, r.error);
        // The shared archive cannot take more once a write failed.
        gApp.SavingStopRequested = 1;
        // RecordWriteError may already have given the full destination as the reason, which is
        // kept.
        if (m_stopReason.isEmpty())
            m_stopReason = tr("Writing the archive failed. Saving was stopped.");
        return false;
    }
    CountCopy(e, r);
    return true;
}

// Writes an archive with a single entry into an open file and closes that file. False means that
// the archive or its entry could not be opened; write and close errors come back in `r`.
bool QSavingFilesThread::WriteOwnArchive(platform::TargetFile &file, const QString &entryName,
                                         const FoundEntry *timesOf, const CopyWalk &walk, CopyResult &r)
{
    bool ok = false;
    {
        QFile device;
        // DontCloseHandle leaves the descriptor with `file`, which is still needed after this
        // block for the time stamp and the close.
        device.open(file.Descriptor(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle);
        QuaZip archive(&device);
        if (CreateArchive(archive)) {
            ok = WriteZipEntry(archive, entryName, walk, r);
            archive.close();
            if (ok && r.end != CopyEnd::WriteFailed && archive.getZipError() != ZIP_OK) {
                r.end = CopyEnd::WriteFailed;
                r.error = EIO;
            }
        }
    }
    // Outside the block, because closing the archive writes its directory and would change the
    // time again.
    SetTargetFileTimes(timesOf, file);
    int closeError = 0;
    // A close error is reported only when nothing failed before, so the first cause stays visible.
    if (!file.Close(&closeError) && ok && r.end != CopyEnd::WriteFailed) {
        r.end = CopyEnd::WriteFailed;
        r.error = closeError ? closeError : EIO;
    }
    return ok;
}

bool QSavingFilesThread::WriteClustersToOwnZip(FoundEntry *e, const CopyWalk &walk)
{
    if (m_folders.empty() || gApp.SavingStopRequested)
        return false;
    const platform::TargetFolder &folder = *m_folders.back();
    // The question concerns the archive that is written, "<name>.zip".
    const TargetChoice choice = GetUniqueFileName(folder, currentFileName, e->id, QStringLiteral(".zip"));
    if (choice.action == TargetAction::Skip)
        return false;
    int error = 0;
    platform::TargetFile file = OpenTarget(folder, choice, &error);
    if (!file.IsOpen()) {
        RecordFailure(e, tr("the archive cannot be created (%1)").arg(ErrorText(error ? error : EINVAL)));
        return false;
    }
    // The entry is called after the archive without its ending, so a renamed "Copy1_a.txt.zip"
    // holds "Copy1_a.txt". A name that was nothing but ".zip" leaves an empty text and gets a
    // made-up name.
    QString entryName = choice.name;
    if (entryName.endsWith(QLatin1String(".zip")))
        entryName.chop(4);
    if (entryName.isEmpty())
        entryName = SafeName(QString(), e->id);
    CopyResult r;
    if (!WriteOwnArchive(file, entryName, e, walk, r)) {
        RecordFailure(e, tr("the archive cannot be created"));
        return false;
    }
    if (r.end == CopyEnd::WriteFailed) {
        // An archive cut short by a failed write is removed like a plain file; the next file gets
        // an archive of its own, so the run can go on unless space ran out.
        folder.RemoveFile(choice.name);
        RecordWriteError(e, r.error ? r.error : EIO, true);
        return false;
    }
    if (NothingLocated(r))
        folder.RemoveFile(choice.name);
    else
        NoteSavedPath(e, folder.Path(), choice.name);
    CountCopy(e, r);
    return true;
}

// --- FAT and exFAT savers ----------------------------------------------------------------------

bool QSavingFilesThread::IsJoinedVideo(const FoundEntry &e) const
{
    // Needs removableSource, which TakeSourceKind sets for a removable volume; on other sources
    // the same kind of find goes through the ordinary plan.
    return (e.entryFlags & kEntryRemnantOrSignature) && (e.detailFlags & 0x40) && removableSource
        && e.rawDetail >= 1 && e.rawDetail <= 8;
}

// The order of the tests matters: places on the source and joined videos are taken out first, then
// NTFS records, and what remains is planned from clusters or volume sectors. Each branch hashes
// before it writes, and a false from the hash step ends the file.
bool QSavingFilesThread::SaveFatEntry(FoundEntry *e, quint8 deletedFolder)
{
    CDosPartition *fat = gApp.FatReader;
    if (!fat)
        return SaveNotHandled(e, tr("the FAT reader is not available"));
    // A find of the signature scan of a whole disk or a lost drive lies on the source.
    const FoundPlace place = fat->PlaceOf(*e);
    if (std::holds_alternative<SourceSector>(place)) {
        if (!HashBeforeSaving(e, 1))
            return false;
        return SaveRawFoundFile(e, deletedFolder);
    }
    if (std::holds_alternative<VolumeSector>(place) && IsJoinedVideo(*e)) {
        if (!HashBeforeSaving(e, 1))
            return false;
        return SaveJoinedVideoFile(e);
    }
    // NTFS file records the deep scan found inside the volume.
    if (e->fsKind == FsNtfs || e->dataStart == kFileTimeMark) {
        if (!HashBeforeSaving(e, 1))
            return false;
        return SaveNtfsRemnantEntry(e, *fat, fat->NtfsRemnantClusterSectors);
    }
    if (gApp.SavingStopRequested)
        return false;
    emit StepPrgValue();
    return SavePlan(e, PlanFatPieces(e, deletedFolder), 1);
}

// Hashes and writes a planned file. A plan that names a reason for refusal ends here, before
// anything is read or created.
bool QSavingFilesThread::SavePlan(FoundEntry *e, const PiecePlan &plan, quint8 hasherCode)
{
    if (!plan.notHandled.isEmpty())
        return SaveNotHandled(e, plan.notHandled);
    if (!HashBeforeSaving(e, hasherCode))
        return false;
    // CountCopy reads this member while WritePieces runs, so it is set before and cleared after;
    // left in place it would explain the next file's missing bytes.
    m_missingReason = plan.missingReason;
    const bool ok = WritePieces(e, plan.pieces, plan.size, plan.sectorBytes, plan.read);
    m_missingReason.clear();
    // Must follow WritePieces, which sets currentFileName through AnnounceFile.
    SaveExtentFile(e, currentFileName, plan);
    return ok;
}

QSavingFilesThread::PiecePlan QSavingFilesThread::PlanFatPieces(FoundEntry *e, quint8 deletedFolder)
{
    PiecePlan plan;
    CDosPartition *fat = gApp.FatReader;
    // Taken from the reader again, since the choices below depend on the current geometry.
    fatSectorsPerCluster = fat->SectorsPerCluster;
    fatChainState = fat->FatGeometrySource;
    // Sizes from 2^63 up turn negative as signed numbers and are refused as damaged.
    if (qint64(e->size) < 0) {
        plan.notHandled = tr("the recorded size is not valid");
        return plan;
    }
    const quint64 size = e->size;
    const quint32 sectorBytes = fat->SectorBytes();
    plan.size = size;
    plan.sectorBytes = sectorBytes;
    // Captures the reader by pointer, so the plan must not be used after that reader is deleted.
    plan.read = [fat](quint64 sector, quint32 count, void *buffer) {
        return sector <= quint64(std::numeric_limits<qint64>::max())
            && fat->ReadVolumeSectors(qint64(sector), count, buffer);
    };
    // An empty file has no pieces but is no refusal: it is still created with 0 bytes.
    if (size == 0)
        return plan;
    // The number of volume sectors in 8 MiB: 16384 for 512-byte sectors, 2048 when a sector has 8
    // units.
    const quint32 chunk = 16384 / Units(fat->SectorUnits);
    const quint64 volumeEnd = fat->VolumeSectorCount > 0 ? quint64(fat->VolumeSectorCount) : 0;
    // Rounded up: 1025 bytes in 512-byte sectors need 3.
    const quint64 sectors = (size + sectorBytes - 1) / sectorBytes;
    const FoundPlace place = fat->PlaceOf(*e);

    // A find by content is the run its size finder read, from the sector
    // where its signature lies; nothing of it past the volume's end.
    if (const VolumeSector *start = std::get_if<VolumeSector>(&place)) {
        plan.pieces = ChunkPieces(start->Value() + e->sectorOffset, sectors, chunk, volumeEnd);
        return plan;
    }
    const ClusterNumber *first = std::get_if<ClusterNumber>(&place);
    if (!first) {
        plan.notHandled = tr("the data of this kind of entry cannot be located");
        return plan;
    }
    const bool synthetic = fat->SectorsPerCluster == 1 && fat->FatSize == 1 && fat->ReservedSectors == 0
        && fat->RootDirSectors == 0 && fatChainState == FatNotTrusted;
    if (synthetic) {
        const quint64 cluster = first->Value();
        const quint64 start = quint64(fat->ReservedSectors) + 2ull * fat->FatSize + fat->RootDirSectors
            + quint64(fat->SectorsPerCluster) * (cluster >= 2 ? cluster - 2 : 0) + e->sectorOffset;
        plan.pieces = ChunkPieces(start, sectors, chunk, volumeEnd);
    } else if (fat->SectorsPerCluster) {
        // A deleted file (or one in a deleted folder) has lost its chain: its
        // first cluster and the free ones after it.
        const bool chainLost = IsDeletedEntry(*e) || deletedFolder;
        quint32 bytes = 0;
        quint64 taken = 0; // clusters after the first one that other files hold
        // Without a trusted FAT the chain comes from GetClusterChain, for a deleted file from
        // DeletedFileChain, and otherwise from the FAT itself. `bytes` receives the list's length
        // in bytes, 4 per cluster.
        quint32 *list = fatChainState == FatNotTrusted ? fat->GetClusterChain(*first, &bytes, qint64(size), true)
                        : chainLost                    ? fat->DeletedFileChain(*first, &bytes, qint64(size), &taken)
                                                       : fat->FollowFatChain(*first, &bytes, false, 0);
        std::vector<quint32> clusters;
        for (quint32 i = 0; list && i < bytes / 4; ++i) {
            // A chain leaves the volume: the rest of the file is not there.
            if (list[i] < 2 || (fat->ClusterLimit && list[i] > fat->ClusterLimit))
                break;
            clusters.push_back(list[i]);
        }
        // The list was allocated for the caller and is freed after the copy; deleting a null list
        // is harmless.
        delete[] list;
        plan.pieces = ClusterPieces(clusters, fat->SectorsPerCluster, sectorBytes, e->sectorOffset,
                                    [fat](quint32 c) { return quint64(fat->ClusterToSector(c)); });
        // A deleted file whose free clusters ran out before its size, past
        // at least as many that other files took since: those held the rest.
        const quint64 clusterBytes = quint64(fat->SectorsPerCluster) * sectorBytes;
        // 100000 bytes in clusters of 4096 want 25. With 20 found, 5 are lacking, and the text is
        // used only if at least 5 clusters were seen in other files.
        const quint64 wanted = (size + clusterBytes - 1) / clusterBytes;
        const quint64 lacking = wanted - qMin<quint64>(clusters.size(), wanted);
        if (lacking && taken >= lacking)
            plan.missingReason = tr("%1 bytes are missing: its later clusters are in use by other files");
    }
    return plan;
}

// Follows SaveFatEntry with the exFAT reader and passes hasher code 3 where the FAT paths pass 1.
bool QSavingFilesThread::SaveExFatEntry(FoundEntry *e, quint8 deletedFolder)
{
    CexFAT *x = gApp.ExFatReader;
    if (!x)
        return SaveNotHandled(e, tr("the exFAT reader is not available"));
    const bool byPosition = e->entryFlags & kEntryRemnantOrSignature;
    if (byPosition && IsJoinedVideo(*e)) {
        if (!HashBeforeSaving(e, 3))
            return false;
        return SaveJoinedVideoFile(e);
    }
    if (gApp.SavingStopRequested)
        return false;
    if (e->fsKind == FsNtfs || e->dataStart == kFileTimeMark) {
        if (!HashBeforeSaving(e, 3))
            return false;
        return SaveNtfsRemnantEntry(e, *x, x->NtfsRemnantCluster);
    }
    const PiecePlan plan = PlanExFatPieces(e, deletedFolder);
    emit StepPrgValue();
    return SavePlan(e, plan, 3);
}

// Locates an exFAT file's data. Entries of the volume itself are planned from their clusters, FAT
// records found inside it from their own base; any other kind is refused unless it is empty.
QSavingFilesThread::PiecePlan QSavingFilesThread::PlanExFatPieces(FoundEntry *e, quint8 deletedFolder)
{
    PiecePlan plan;
    CexFAT *x = gApp.ExFatReader;
    clusterSectors = quint16(x->SectorsPerCluster);
    fatChainState = x->FatState;
    if (qint64(e->size) < 0) {
        plan.notHandled = tr("the recorded size is not valid");
        return plan;
    }
    const bool byPosition = e->entryFlags & kEntryRemnantOrSignature;
    const quint64 size = e->size;
    const quint32 sectorBytes = Units(x->SectorUnits) * 512;
    const quint64 volumeSectors = x->VolumeLength > 0 ? quint64(x->VolumeLength) : 0;
    const quint32 firstCluster = quint32(e->location);
    plan.size = size;
    plan.sectorBytes = sectorBytes;
    plan.read = [x, volumeSectors](quint64 sector, quint32 count, void *buffer) {
        // Written as a subtraction so that sector plus count cannot overflow. A block crossing the
        // end is refused whole, and the retry then takes its sectors singly, so those inside the
        // volume are still read. An unknown length skips the test.
        if (volumeSectors && (sector >= volumeSectors || count > volumeSectors - sector))
            return false;
        return x->ReadVolumeSectors(sector, count, buffer);
    };

    if (e->fsKind == FsExFat) {
        std::vector<quint32> chain;
        if (size > 0 && x->SectorsPerCluster) {
            // The FAT is followed only for a live file in a live folder whose flag asks for it and
            // while the volume has a FAT; for all others FileDataClusters is told not to follow
            // it.
            const bool followFat = !IsDeletedEntry(*e) && !byPosition && (e->entryFlags & kEntryCompressedOrFatChain)
                && !deletedFolder && fatChainState != ExFatNoFat;
            chain = x->FileDataClusters(*e, followFat);
        }
        std::vector<quint32> clusters;
        for (const quint32 c : chain) {
            // Clusters are numbered from 2, so a volume with 1000 clusters ends at 1001. The chain
            // is cut at the first number outside, and CopyPieces counts the rest of the size as
            // missing.
            if (c < 2 || quint64(c) > quint64(x->ClusterCount) + 1)
                break;
            clusters.push_back(c);
        }
        plan.pieces = ClusterPieces(clusters, x->SectorsPerCluster, sectorBytes, e->sectorOffset,
                                    [x](quint32 c) { return x->ClusterToSector(c); });
    } else if (e->fsKind == FsFat) {
        // A FAT record found inside the volume: consecutive clusters counted
        // from its own base with its own cluster size.
        if (size > 0) {
            // Without a cluster size the start cannot be computed, so the entry is refused instead
            // of read from a wrong place.
            if (e->sectorsPerCluster == 0) {
                plan.notHandled = tr("the data of this kind of entry cannot be located");
            } else {
                // With a base of 2048, 8 sectors per cluster and first cluster 5, the data starts
                // at 2048 + 40 = 2088. The product is taken in 64 bits.
                const quint64 first = e->dataStart + quint64(e->sectorsPerCluster) * firstCluster;
                plan.pieces = ChunkPieces(first, (size + sectorBytes - 1) / sectorBytes,
                                          16384 / Units(x->SectorUnits), volumeSectors);
            }
        }
    } else if (size > 0) {
        plan.notHandled = tr("the data of this kind of entry cannot be located");
    }
    return plan;
}

// --- Source device ---------------------------------------------------------------------------

quint8 GetSourceDeviceNumber()
{
    const Drive *drive = gApp.SelectedDrive;
    if (gApp.OpticalSourceSelected || !drive)
        return 0;
    switch (drive->Kind) {
    case DriveKindFixedDisk:
    case DriveKindRemovableDisk:
        return drive->Disk() ? drive->Disk()->DriveNumber : 0;
    case DriveKindVolume: case DriveKindFoundPartition: case DriveKindRebuiltPartition:
    case DriveKindVirtualRaidVolume: case DriveKindFoundPartition18: case DriveKindFoundPartition19:
    case DriveKindLinuxVolume: case DriveKindMacPartition: case DriveKindApfsVolume:
    case DriveKindNasBtrfsVolume:
        return drive->Volume() ? drive->Volume()->DriveNumber : 0;
    case DriveKindOpticalDisc:
        // The record of an optical drive is read as a single byte, its first one.
        return drive->Record ? *static_cast<const quint8 *>(drive->Record) : 0;
    case DriveKindDiskImage: case DriveKindVolumeImage: case DriveKindOpticalImage:
    case DriveKindRemovableDiskImage: case DriveKindImageVolume: case DriveKindImageFoundPartition:
    case DriveKindImageRebuiltPartition:
        // For images the call also changes shared state: it stores the path, cut to 255 units, and
        // switches on the image mode, which TakeSourceKind reads for its progress sizes.
        gApp.ImageFilePath = drive->GetImagePath().left(255);
        gApp.ImageFileMode = 1;
        return 0;
    default:
        return 0;
    }
}
