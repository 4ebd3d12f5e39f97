// The scan result page (page 9 of the main window). The main window builds a
// fresh page for every scan and drops the old one with deleteLater; the page
// holds the scan threads of the readers, the saving thread and its small
// view threads as members, shows the progress of the running scan and,
// afterwards, the found entries in its left lists and right pane. The
// readers' threads with their wiring and start (ResultPageReaders), the
// preview of a found file (ResultPagePreviewer), the progress side of a
// saving run (ResultPageSaver), the end of a big scan over several turns
// (ResultPageEndPass) and the marks the deleted-files and tag lists leave
// in the model (ResultPageMemberMarks) are parts it holds; what a finished
// scan shows is decided by ScanOutcome.
//
// What the page changes outside itself while it is built: it becomes
// GlobalApp::ScanResultPageSelf, empties the File Type view's list of
// extension folders, clears the stop requests (through its thread members)
// and prepares the main window's scan bar. Destroying it stops and waits for
// every thread it holds, the saving run included.
#pragma once

#include "core/SupportTicket.h"
#include "fs/common/ScanRequest.h"
#include "model/FoundTreeFeed.h"
#include "saving/QSavingFilesThread.h"
#include "saving/SaveDestination.h"
#include "saving/ThreadForSavingScanInfo.h"
#include "ui/kit/ResultPageServices.h"
#include "ui/kit/ScanBarPages.h"
#include "ui/kit/SwitchToDeepScanDialog.h"
#include "ui/results/DetachedItemBin.h"
#include "ui/results/KeptMemberList.h"
#include "ui/results/ResultPageEndPass.h"
#include "ui/results/ResultPageMemberMarks.h"
#include "ui/results/ResultPagePreviewer.h"
#include "ui/results/ResultPageReaders.h"
#include "ui/results/ResultPageState.h"
#include "ui/results/ResultPageThreads.h"
#include "ui/results/SavingRun.h"
#include "ui/results/ScanRoads.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QPair>
#include <QPoint>
#include <QRect>
#include <QDateTime>
#include <QString>
#include <QTreeWidgetItemIterator>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class CustomHeader;
class CustomSearchWidget;
class FileMask;
class FolderTreeItems;
class MacSplitter;
class MyButton;
class MyLeftTreeWidget;
class MyListWidget;
class MyOverrideButton;
class MyRightTreeWidget;
class PopupMenu;
class ProgressDlg;
class QAction;
class QFrame;
class QGridLayout;
class QIODevice;
class QImage;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTimer;
class QPreviewWindow;
class QTreeWidget;

class QTreeWidgetItem;
class QSavingProgress;
class ResultPageSaver;
struct AfterSaveBatch;
struct OfficeConversionResult;
struct DetailsListing;
class QListWidgetItem;
struct Drive;
struct FoundEntry;
struct FoundEntryExtent;
struct ScanEndFacts;
struct VolumeRecord;
struct MemberListBytes;
class QModelIndex;
class TaggingWdgt;

// What one left list holds: its items (all levels) and, for the deleted
// and tag lists, their files and bytes (the folder tree and the File Type
// list use the model's totals).
struct ListFoundTotals
{
    quint32 ItemCount = 0;
    quint32 FileCount = 0;
    quint64 TotalBytes = 0;
};

// The marked totals of one left list and their published copy, which the
// recover flow reads.
struct ListSelectionCounters
{
    qint64 MarkedBytes = 0;
    qint32 MarkedFiles = 0;
    qint32 MarkedFolders = 0;
    qint64 SelBytes = 0;
    qint64 SelFiles = 0;
    qint64 SelFolders = 0;
};

// The page's label rule: a text wider than `label` is shown elided at the
// right and becomes the tool tip; a text that fits is shown whole without
// a tool tip. `width` < 0 takes the label's own width.
void SetFittedText(QLabel *label, const QString &text, int width = -1);

// Whether a scan of `drive` shows the folder tree first: no source, a whole
// disk or disk image (kinds 0, 4, 6, 9) or a lost FAT volume; never an
// optical disc.
bool StartsInFolderTree(const Drive *drive, bool optical);

// The fields of the support-ticket record of this program
// (GlobalApp::ScanWorkBlock); nothing happens without a record.
void WriteTicketField(TicketField field, const QString &text);
QString TicketFieldText(TicketField field);
// The ticket's "filesystem" text of a FileSysKind ("FAT32", "NTFS", ...);
// empty for a kind without a reader.
QString TicketFileSystem(quint8 fileSysKind);

// The time texts of a running scan: "hh:mm:ss time elapsed" (empty under one
// second) and "hh:mm:ss time left" from the progress (empty at 0, past the
// maximum or under one second).
struct ScanTimeTexts
{
    QString elapsed;
    QString left;
    // "elapsed, left", either alone, or empty.
    QString Joined() const;
};
ScanTimeTexts ComputeScanTimeTexts(qint64 elapsedMs, quint32 value, quint32 maximum);

// Whether an entry found under `parentId` belongs to the scanned source:
// every entry of an optical disc; every entry under the root of the
// source's file system; otherwise an entry of file-system kind `fsKind`.
bool EntryMatchesSource(const FoundEntry &entry, quint32 parentId, int fsKind);


// "12.34 GB" (TB, GB, MB or KB; at most two decimals, cut not rounded).
QString SizeOfDriveText(qint64 bytes);

class ScanResultPageWdgt : public QMainWindow, public ResultPageServices, public ScanBarRecoverPage
{
    Q_OBJECT
public:
    explicit ScanResultPageWdgt(QWidget *parent = nullptr);
    ~ScanResultPageWdgt() override;

    // --- ResultPageServices ------------------------------------------------------
    void OnLeftTreeKeyPressed() override;
    void OnRightTreeKeyPressed() override;
    void OnListKeyPressed() override;
    QMenu *BuildTagMenu() override;
    QAction *RecoverAction() override;
    // Asked by the main window when the program is closed over the page;
    // the page ends the program itself when the user agrees.
    void ConfirmClose();

    // --- Preview of a found file (ResultPagePreviewer) ---------------------------------
    ResultPagePreviewer &Previewer() { return *m_pPreviewer; }
    QPreviewWindow *PreviewWindow() const { return m_pPreviewer->Window(); }
    void ShowPDFNextPage() override;
    void ShowPDFPreviousPage() override;
    // A preview reads through the scan's reader: while a running scan is
    // paused, this waits (the user's input held) until the scan stands
    // still at its pause, it goes on, is stopped or ends.
    void WaitUntilPausedScanStands();

    // --- Preparing a scan -----------------------------------------------------------
    // Once on every new page, before its starter: every per-scan flag,
    // counter and view back at its start value and the scanning look shown.
    void InitScanView();
    void ResetScanState();
    void ClearResultViews();
    // The left list a new scan shows first: the folder tree for signature
    // scans (disk kinds 0, 4, 6, 9), lost FAT volumes and no source, the
    // File Type tree otherwise.
    void SelectInitialListMode();

    // --- End of a scan -----------------------------------------------------------------
    // Marks every found entry and every item of the left lists, the thumbnail
    // list and the right tree as checked (one pass each, signals held back).
    void MarkAllFoundChecked();
    // The current list's totals into its counters and GlobalApp's mirror.
    void StoreScanTotals();
    void SetListTotals(int list, qint64 bytes, qint32 files, qint32 folders);
    // "Marked ..." while all three marked values of the current list are
    // non-zero, else its found text; nothing while a job runs.
    void UpdateStatusLine();
    void UpdateStatusAfterSave();
    // The folder (list 2: the File Type parent) of the entry `id` with a
    // flag of `mask` that belongs to the source; 0 when there is none.
    quint32 FindLinkedEntryId(quint32 id, quint8 mask, int fsKind) const;
    void ShowScanCompleted();
    void ShowScanAborted();
    void FillDetailsForRoot();
    // The list buttons a finished scan of this source offers.
    void EnableListButtonsForSource(bool fileListOffered);

    // --- Right pane details listings (one folder's rows at a time) ------------------
    // `leftItem` is an item of the current left list: its column 1 holds the
    // folder id, 7 the File Type level, 8 the FoundFsKind.
    void FillDetailsForFolderTree(QTreeWidgetItem *leftItem);
    void FillDetailsForTypeCategories(quint32 folderId, quint32 fsKind);
    void FillDetailsForTypeExtensions(quint32 folderId, quint32 fsKind);
    void FillDetailsForTypeFiles(quint32 folderId, quint32 fsKind);
    void FillDetailsForDeletedList(quint32 folderId, quint32 fsKind);
    void FillDetailsForTagList(quint32 folderId, quint32 fsKind);
    void FillDetailsForFolderContents(QTreeWidgetItem *leftItem);
    static QString GetFileTypeName(quint32 id);
    // The right header's box from the rows' check states.
    void UpdateHeaderCheckState();

    // --- Moving between lists and folders ------------------------------------------
    // Selects the current list's item of `id`, expands it and its ancestors
    // and scrolls to it.
    void RevealLeftTreeItem(quint32 id);
    // What the deleted and tag lists keep while another list is shown (the
    // user's check marks among it), and the lists made again from it.
    void BackupDeletedListTree();
    void BackupTagListTree();
    // The deleted list made anew from what it kept; its passes cut in steps
    // with `turns`. Returns the items made.
    int RestoreDeletedListTree(const KeptMemberList::Turns *turns = nullptr);
    void RestoreTagListTree();

    // --- The deleted-files list (DeletedList.cpp) ----------------------------------------
    // The build's steps: the deleted files and their folders marked in the
    // model (the marks of the last build cleared first), the folder tree's
    // path markers, the list's folders marked.
    void MarkDeletedEntries();
    void MarkFolderTreePaths();
    void MarkDeletedListFolders();
    void ClearDeletedListMarks();
    // Byte 96 of the record (id, kind) under its linked parent.
    void SetLinkedDeletedFlag(quint32 id, quint8 value, quint8 mask, quint8 fsKind);
    // The list's files and bytes counted again from the shown list.
    void RecountDeletedListTotals();
    // The first folder in the right pane, expanded.
    void ShowFirstDeletedListFolder();
    // "No deleted data found...", or the deep-scan offer after a quick scan.
    void ShowEmptyDeletedList();
    bool DeletedListDeepScanOffered() const;
    // The marks either member list (the deleted or the tag list) leaves in
    // the model, with the ids its last build marked.
    ResultPageMemberMarks m_MemberMarks{*this};
    // The steps of either member list, told apart by the bytes they mark.
    void BuildMemberList(const MemberListBytes &list);
    void ShowFirstListFolder(const MemberListBytes &list);
    MyLeftTreeWidget *ShownTreeOf(const MemberListBytes &list) const;
    KeptMemberList &KeptListOf(const MemberListBytes &list);

    // --- Tags, bookmark and the tag list (TagList.cpp) ------------------------------------
    // The icon of a tag number (1 to 7 the colours, 8 the bookmark), an
    // empty icon for any other value.
    static QIcon GetTagIcon(quint8 tag);
    // Tags the first selected file of the current view with `tag`.
    void ApplyTagToSelection(quint8 tag);
    void TagDetailsRow(QTreeWidgetItem *row, quint8 tag);
    void TagListViewItem(QListWidgetItem *item, quint8 tag);
    void MarkTaggedEntries();
    void MarkTagListFolders();
    void ClearTagListMarks();
    void SetLinkedTagListFlag(quint32 id, quint8 value, quint8 mask, quint8 fsKind);
    void WireTagList();
    // The tag numbers the tag popup's OK chose, in order.
    QList<quint32> m_ChosenTags;
    // The tag menu's actions, tag 1 to 8.
    QList<QAction *> m_TagActions;
    // Test seam: when set, runs the tag popup in place of its modal run and
    // returns what exec() would.
    std::function<int(TaggingWdgt &popup)> TagPopupRun;
    // --- Thumbnail and column views (ResultPageThumbs.cpp) ------------------------------
    // The picture of an entry by its name, flag byte and deleted byte: the
    // page's pictures for folders, deleted files, names without a dot and
    // audio tracks, else the desktop's icon for the text after the first
    // dot (cached under "1." and that text); null when there is none.
    static QIcon GetItemIcon(const QString &name, quint8 flags, quint8 deleted);
    static bool HasCachedIcon(const QString &key);

    // --- Thumbnails of found pictures (ResultPageThumbPass.cpp) -------------------------
    // The thumbnail list's scroll bar moved: with "ShowThumbPreview" set and
    // a value other than 0 (the very top), a render pass is queued; nothing
    // while the right pane is being filled.
    void OnStepChange(int value);
    // In the thumbnail view, the convert thread is started; its ConvertImage
    // brings OnVerticalSliderChanged to the GUI thread.
    void OnVerticalSliderChangedThread();
    // The render pass: from the first item on, type icons redrawn at the
    // thumbnail size and visible picture items rendered from their found
    // files, each once per thumbnail size; it ends at the first picture
    // item below the visible area or when the thumbnail view is left. The
    // scroll bar is held and PreviewExtractBusy set while it runs.
    void OnVerticalSliderChanged();

    // --- Marks (ResultPageChecks.cpp) ------------------------------------------------
    // One entry's CheckCode (1, 2 or 3) in the current list, found under the
    // folder that holds it; a file is counted in the list's marked totals.
    void UpdateLinkListOnRightFileCheck(unsigned long fileId, char checkCode, unsigned int fsKind);
    void UpdateLinkListOnFolderCheck(quint32 folderId, quint8 checkCode, int fsKind);
    // A left item's new state carried to the model, its descendants (or the
    // whole list for a top-level item) and its ancestors.
    void ApplyLeftItemCheck(QTreeWidgetItem *item);
    void ApplyListItemCheck(QListWidgetItem *item);
    void ApplyCheckToAll(quint8 checkCode);
    void ApplyCheckToDescendants(QTreeWidgetItem *item, quint8 checkCode);
    void UpdateAncestorCheckStates(QTreeWidgetItem *item);
    // Marked folders of the current list from its left tree.
    void RecountLeftChecks();
    // The current list's counters into their published copy and the mirror.
    void PublishSelectionTotals();
    // Column 5 of every item of the current left tree from its state (the
    // second form waits while a job runs).
    void StoreLeftCheckTexts();
    void StoreLeftCheckTextsWhenIdle();
    quint64 GetLeftRootParentId() const;

    // --- Right tree columns --------------------------------------------------------
    // Labels, hash columns (when two algorithms are chosen and hashing runs
    // during scans or `showHashes`) and the matching width and header presets.
    void SetupHashColumns(bool showHashes);
    void SetDetailsColumnWidths();
    void SetHashColumnWidths();
    void SetDetailsHeaderColumns();
    void SetHashHeaderColumns();

    // The feed the readers post their tree items to while this page is the
    // current one, and the items made from it.
    FoundTreeFeed &TreeFeed() { return m_TreeFeed; }

    // --- Starting a scan (after InitScanView; one per page) ----------------------------
    // Each start takes the request the user's choice made; without one, the
    // current selection in that mode.
    void StartQuickScan(const ScanRequest &request = ScanRequest::ForSelection(ScanRequest::Mode::Quick));
    void StartDeepScan(const ScanRequest &request = ScanRequest::ForSelection(ScanRequest::Mode::Deep));
    void StartRawScan(const ScanRequest &request = ScanRequest::ForSelection(ScanRequest::Mode::Signature));
    void StartForensicImageScan(bool deep);
    void StartLoadScanInfo(const QString &path);
    void StartLoadScanInfoForDrive(const QString &path, const QString &optionText, bool optionFlag);
    // The text the APFS reader is handed with an encrypted volume's start;
    // cleared by the start, never stored elsewhere.
    void SetScanLocationPath(const QString &text);
    // A reader switches its quick scan to its deep scan: the notice, or
    // the not-available message and a stop when it has no deep road yet.
    // `formatted`: the volume's own structures were sound and listed
    // nothing, and the notice says the volume looks formatted.
    void OnReaderSwitchesToDeepScan(quint8 fileSysKind, bool flag, bool formatted = false);

    // A two-line rich-text notice (title 15 pt white, text 13 pt grey).
    static QString BuildTwoLineRichText(const QString &title, const QString &text);

    // Test seam: when set, called in place of starting a reader's thread
    // (after the road was found available). Unset in the program.
    std::function<void(quint8 fileSysKind, ScanRoad road, quint8 mode)> ReaderStartStandIn;
    FolderTreeItems *TreeItems() const { return m_pTreeItems.get(); }

    // --- Recover command (SavingCommand.cpp) ----------------------------------------------
    // 0 Recover button, 1 preview window, 2 context menu.
    quint8 RecoverOrigin = 0;
    // The preview's and the context menu's road: destination first, then
    // the selected right-pane item is marked (origin 1 clears every other
    // mark first) and saved with what is marked.
    void RecoverSelectedItem(quint8 origin);
    // False after telling the user why: the destination lies on the scanned
    // storage, or holds less free room than `required`.
    bool CheckSaveDestination(const QString &destination, const Drive *source, qint64 required);
    bool CheckOpticalSaveDestination(const QString &destination, qint64 required);
    // The marked and the found summary of the current list for the run's report.
    void BuildSelectionSummary();
    // Every found entry's view marks cleared (with the wait dialog), then ResetMarksAfterSave.
    void UncheckAllEntries();
    // Every mark of the views and every marked counter cleared.
    void ResetMarksAfterSave();
    // The system questions of the destination checks (tests put fakes in).
    DestinationProbe DestinationChecks = SystemDestinationProbe();
    QSavingFilesThread &SavingThread() { return m_SavingFilesThread; }
    // The saving run's progress dialog, questions and reported outcome.
    ResultPageSaver &Saver() { return *m_pSaver; }
    // The count of saved files with hash values for the hash row of the
    // outcome (the hash export's count; 0 while none is set).
    std::function<int()> HashCountForOutcome;

    // --- Threads (members by value; see the destructor) ---------------------------
    ResultPageReaders &Readers() { return m_Readers; }
    ResultPageReaders m_Readers;
    QConvertImageThread m_ConvertImageThread;

    // --- Menus and actions ------------------------------------------------------------
    QMenu *m_pTagMenu = nullptr;
    QAction *m_pRecoverAction = nullptr;
    QAction *m_pExportFileListAction = nullptr;
    QAction *m_pGenerateHashAction = nullptr;
    QAction *m_pAboutAction = nullptr;
    QAction *m_pSaveScanAction = nullptr;
    QAction *m_pSupportTicketAction = nullptr;

    // --- Widgets ----------------------------------------------------------------------
    QGridLayout *m_pPageLayout = nullptr;
    PopupMenu *m_pMoreOptionsMenu = nullptr;
    QLabel *m_pTagEmptyPanel = nullptr;
    QLabel *m_pNoTaggedItemsLabel = nullptr;
    QLabel *m_pDeletedEmptyPanel = nullptr;
    QLabel *m_pNoDeletedDataLabel = nullptr;
    QLabel *m_pRunLabel = nullptr;
    QPushButton *m_pDeletedDeepScanButton = nullptr;
    MyLeftTreeWidget *m_pNormalListTree = nullptr;
    MyLeftTreeWidget *m_pFileListTree = nullptr;
    MyLeftTreeWidget *m_pDeletedListTree = nullptr;
    MyLeftTreeWidget *m_pTagListTree = nullptr;
    // The deleted and tag lists as kept while another list is shown.
    KeptMemberList m_KeptDeletedList;
    KeptMemberList m_KeptTagList;
    // The items of the deleted list left, deleted over the next event turns.
    DetachedItemBin m_LeftItemBin;
    MyRightTreeWidget *m_pRightTree = nullptr;
    QFrame *m_pLeftPaneFrame = nullptr;
    MacSplitter *m_pSplitter = nullptr;
    CustomHeader *m_pRightTreeHeader = nullptr;
    MyButton *m_pDeepScanLinkButton = nullptr;
    QLabel *m_pDeepScanCaption = nullptr;
    MyButton *m_pScanDetailsLinkButton = nullptr;
    QLabel *m_pScanDetailsCaption = nullptr;
    QGridLayout *m_pLeftTreesLayout = nullptr;
    QGridLayout *m_pListButtonsLayout = nullptr;
    QFrame *m_pListButtonsFrame = nullptr;

    QString m_strScanSourceText;
    QString m_strApfsPassword;

    MyListWidget *m_pThumbList = nullptr;
    QFrame *m_pThumbHeaderFrame = nullptr;
    QLabel *m_pStatusLineLabel = nullptr;
    QGridLayout *m_pBottomAreaLayout = nullptr;

    quint8 m_bRecoverFlowFlag = 0;

    MyOverrideButton *m_pClassicListButton = nullptr;
    MyOverrideButton *m_pFileListButton = nullptr;
    MyOverrideButton *m_pDeletedListButton = nullptr;
    MyOverrideButton *m_pTagListButton = nullptr;
    QLabel *m_pListSeparator1 = nullptr;
    QLabel *m_pListSeparator2 = nullptr;
    QLabel *m_pListSeparator3 = nullptr;
    CustomSearchWidget *m_pSearchWidget = nullptr;
    QLabel *m_pPageBackground = nullptr;
    QFrame *m_pRightPaneFrame = nullptr;
    QGridLayout *m_pRightPaneLayout = nullptr;
    QLabel *m_pLookingInLabel = nullptr;
    QLabel *m_pLookingInValue = nullptr;
    QLabel *m_pScanStatusLabel = nullptr;
    QLabel *m_pScanStatusValue = nullptr;
    QLabel *m_pFilesFoundLabel = nullptr;
    QLabel *m_pFilesFoundValue = nullptr;
    QLabel *m_pTimeValue = nullptr;
    QLabel *m_pPhaseLabel = nullptr;

    // One per ResultListMode (index 0: folder tree ... 3: tag list), and the
    // byte and file totals of the deleted and tag lists.
    std::array<ListSelectionCounters, 4> m_Selection{};
    quint64 m_nDeletedListBytes = 0;
    quint32 m_nDeletedListFiles = 0;
    quint64 m_nTagListBytes = 0;
    quint32 m_nTagListFiles = 0;
    quint32 m_nRightPaneListed = 0;
    quint32 m_nRightPaneFolders = 0;

    quint32 m_nRightTreeColumns = 18;
    std::array<ListFoundTotals, 4> m_Found{};

    SwitchToDeepScanDialog m_SwitchToDeepScanDlg;

    QString m_strElapsedText;
    QString m_strTimeLeftText;
    quint32 m_nProgressMax = 0;

    ProgressDlg *m_pProgressDlg = nullptr;
    FileMask *m_pFileMask = nullptr;

    QFilterThread m_DeletedFilterThread;
    QFilterThread m_TagFilterThread;
    QSavingFilesThread m_SavingFilesThread;
    QTreeExpandThread m_TreeExpandThread;
    ThreadForSavingScanInfo m_ScanInfoThread;

    // --- Saving the scan information (ScanInfoSaving.cpp) -------------------------------
    // True when the scan-information file may be written at `path`; shows
    // the refusal itself.
    bool CheckScanInfoDestination(const QString &path);
    // Records a saved file in the user store's recent list.
    static void AddRecentScanInfo(const QString &path);
    // Frees the whole result model (the wait dialog follows it) and resets
    // the readers.
    void CleanFoundLists();
    // The same release with the wait dialog left open: the deep-scan switch
    // closes it once the page shows its scanning look again.
    void ResetResultAndEngines();
    // The page back in its scanning look for a deep scan of the same source
    // (the File Type tree shown, the details view, the find box closed).
    void PrepareDeepScanView();
    // The records of the cursor entry, then the cursor moves on: a writer
    // of one entry at a time for m_ScanInfoThread's EntryWriter (the page
    // leaves it unset and the thread writes in blocks).
    bool WriteEntriesToScanFile(QIODevice &file);
    // The file the save in hand writes; the recent list takes it once saved.
    QString m_strScanInfoPath;
    // The thread's last word on the save in hand (why it failed).
    QString m_strScanInfoError;
    // A load was started and has not ended yet.
    bool m_bScanInfoLoadPending = false;
    // Test seam: when set, asked for the file in place of the file dialog
    // (the default path in, the answer out).
    std::function<QString(const QString &defaultPath)> ScanInfoFileAnswer;

    int m_nPreviewState = 1;

    // --- Top bar ----------------------------------------------------------------------
    quint32 m_nTopBarHeight = 28;
    QLabel *m_pTopBar = nullptr;
    MyOverrideButton *m_pBackButton = nullptr;
    MyButton *m_pViewTypeButton = nullptr;
    MyButton *m_pHelpButton = nullptr;
    MyButton *m_pFindButton = nullptr;
    MyButton *m_pFindExpandButton = nullptr;
    QLabel *m_pFindSpacer = nullptr;
    PopupMenu *m_pViewMenu = nullptr;
    MyButton *m_pMoreOptionsButton = nullptr;
    MyButton *m_pLabServicesButton = nullptr;
    QAction *m_pIconsViewAction = nullptr;
    QAction *m_pDetailsViewAction = nullptr;
    QAction *m_pListViewAction = nullptr;

    QPoint m_DragOffset;

    QProgressBar *m_pItemLoadProgress = nullptr;
    MyButton *m_pItemStopButton = nullptr;

    QList<QString> m_TempPreviewFiles;

    // The last composed phase notice (shown nowhere yet).
    QString m_strPhaseNotice;
    // The not-available message told the user why the scan ended: the end
    // shows no second notice.
    bool m_bEndExplained = false;
    // The quick scan found the volume formatted and went on to the deep
    // scan: what it finds lies in rebuilt and nameless folders, and the end
    // opens the File Type list first where the source offers it.
    bool m_bFormattedVolume = false;
    // The end of a big scan under way over several turns.
    ResultPageEndPass m_EndPass;
    // The end of a big scan marks its entries and items over several turns
    // of the event loop: true until that is done and the root shown.
    bool EndOfScanPending() const { return m_EndPass.active; }
    void ContinueEndPass(quint32 generation);
    // What the end of a scan is decided from, the lists holding these items.
    ScanEndFacts EndFacts(quint32 folderItems, quint32 typeItems) const;
    void FinishEndOfScan();
    void CancelEndPass();
    // A sort of the details rows is under way (SortListedRows); a header
    // click came meanwhile.
    bool m_bSortingRows = false;
    bool m_bSortAgain = false;

signals:
    // The user leaves the page (the main window shows the page the scan
    // started from).
    void OnGoBack();
    // The end of a start that found no reader for its road, sent like a
    // reader's end of run.
    void HideMacFileSysWidget(const QString &);
    void SetExpandedTree();
    void ShowRootChildItems(bool);
    // Raised by the readers from their scan threads.
    void ShowSwitchToDeepScanMode(bool);
    // Recover command: the save sequence, and the uncheck-all pass of the
    // preview window's Recover.
    void OnSave();
    void UncheckAllSelectedItemForPreviewSaving(unsigned long count);
    void UncheckAllProgress(unsigned long done);
    void UncheckAllFinish();
    // A saving run's folder and row updates and status refresh.
    void SetCheckUNCHECKEDDirAfterSave(unsigned long id, int gray, quint8 fsKind);
    void SetCheckUNCHECKEDListAfterSave(ListUpdateRecord *record, int gray);
    void StatusUpdateAfterSave(bool marked);
    // The save of the scan information: 0 closing the program, 1 leaving
    // the page, 3 the "Save Scan" command.
    void SaveScanInfo(unsigned int reason);
    // The release of the result model (CleanFoundLists).
    void CleanListStarted(unsigned long total);
    void CleanListProgress(unsigned long done);
    void CleanListFinished();

public slots:
    // The recover command: the Recover button (marked data of the current
    // list), the preview window and the context menu (the selected item).
    void OnRecover() override;
    virtual void OnRecoverFilesOnRightClick();
    void OnRecoverSelectedFiles() override;
    void OnSaveFiles();
    void OnUncheckAllSelectedItemForPreviewSaving(unsigned long count);
    void OnUncheckAllProgress(unsigned long done);
    void OnUncheckAllFinish();
    // The saving run's file-exists question (blocking-queued: the worker
    // waits until the dialog has answered).
    void onFileExistAction(QString *newName, const QString &fileName, const QString &folderPath);
    // --- The saving run (SavingRun.cpp) ---
    void onCheckUNCHECKEDDirAfterSave(unsigned long id, int gray, quint8 fsKind);
    void onCheckUNCHECKEDListAfterSave(ListUpdateRecord *record, int gray);
    void OnSetCheckUNCHECKEDDirAfterSave(unsigned long id, int gray, quint8 fsKind);
    void OnSetCheckUNCHECKEDListAfterSave(ListUpdateRecord *record, int gray);
    // A batch of the run's after-save updates, applied in order.
    void OnSavingAfterSaveUpdates(AfterSaveBatch *batch);
    void OnSetStatusUpdateAfterSave(bool marked);
    void OnSavingProcessFinish(bool aborted);
    // The hash logs and the case report the run could not write, one line
    // each (at most five logs named); empty when everything was written.
    QString UnwrittenRunFiles() const;
    // The page's controls whose roads arrive with later work.
    void OnMousePressed();
    void OnMenuBtnEventMenuShow();
    void OnEventMenuShow();
    void OnLabServices();
    void OnItemStop();
    void OpenScanningDetails();
    void OnDeepScan();
    void OnSaveScanWindow();
    void OnSaveInHTMLWindow();
    void OnGetHashOfSelectedFiles();
    void OnGenerateTicket();
    void OnAbout();
    void OnDetailsViewClicked();
    // The top bar's Find button opens the search box in its place; the
    // small button beside the box closes it again (FindPageSlots.cpp).
    void OnFindExpand();
    void OnFindReduce();
    void OnNormalList();
    void OnFileList();
    // The Deleted List button: restores the list, or starts its build
    // (OnFilterStart, through the first filter thread).
    void OnFilteredList();
    void OnFilterStart();
    // The "Tag/bookmark" menu's entries, the tag-list button with its tag
    // popup, the tag list's build (through the second filter thread) and
    // its column width.
    void OnTag1Clicked(bool);
    void OnTag2Clicked(bool);
    void OnTag3Clicked(bool);
    void OnTag4Clicked(bool);
    void OnTag5Clicked(bool);
    void OnTag6Clicked(bool);
    void OnTag7Clicked(bool);
    void OnBookMarkClicked(bool);
    void OnTagList();
    void OnTaggingStart();
    void TagList_scroll_area(const QModelIndex &index);
    // A click on a left item (and Space on the selected one) lists it.
    void OnRightTreeWidgetItemShow(QTreeWidgetItem *item, int column);
    // A double click on a right row: a folder is revealed and listed.
    void OpenFolderContents(QTreeWidgetItem *row, int column);
    void OnThumbViewClicked();
    // The contents of a left folder as tiles or column items.
    void ShowRightThumbAndListWidgetItem(QTreeWidgetItem *item);
    // A double click on a tile: a folder is revealed and listed.
    void OpenFolderContentsInColumnView(QListWidgetItem *item);
    // A click on a right row's, a thumbnail's or the header's check box.
    void CheckedRightTreeWidgetItem(QTreeWidgetItem *item, int column);
    void ListItemSelectionChanged(QListWidgetItem *item);
    void OnHeaderCheckBoxClicked(bool checked);
    void OnColumnViewClicked();
    void OnStop();
    void OnPause();
    // Back: refused while the views work, a notice while a job runs, else
    // the result is freed (after the save offer where something is new).
    void OnBack();
    // The local help document at the topic of the product and job state.
    void OpenHelp();
    // The end of a reader's (or a start's) run: the result browser, then
    // the summary (completed) or the stop notice.
    void OnHideMacFileSysWidget(const QString &);
    void ShowRootChild(bool completed);
    // After the scan of a location (the folder and the chain above it, or
    // the whole volume where the reader has no folder mode): the folder's
    // item selected and expanded, its contents listed.
    void OpenAtLocationFolder();

    // --- Progress, phases and questions of a running scan ------------------------------
    void ResetProgress();
    void SetMaxProgress_NTFS(unsigned long maximum);
    void SetSearchFoldersProgress_NTFS(unsigned long value);
    void SetStatusMsg_NTFS(bool);
    void StopProcessNTFS(int enable);
    void OnPhaseMsgStart(unsigned int step);
    void OnPhaseMsgEnd();
    void ProcessInfo(const QString &text);
    // Blocking connections: the reader waits until the dialog has answered
    // (2 continue, 1 abort, -1 closed otherwise).
    void BadSectorAlert(int *answer);
    void LowMemoryWarningAlert(int *answer);
    void ContinueWithLowMemory();
    // The APFS reader could not open the volume: "Scan Failed".
    void FailedToScan();
    void OnSwitchToDeepScanMode(bool flag);
    void ShowSwitchNotice(const QString &text);
    void OnSwitchToDeepScanModeClose();
    void OnCleanListStarted(unsigned long total);
    void OnCleanListProgress(unsigned long done);
    void OnCleanListFinished();
    // Titled "Cannot Scan" unless `title` is given.
    void ShowNotAvailableMessage(const QString &message, const QString &title = QString());

    // --- Saving the scan information ------------------------------------------------------
    void OnSaveScanInfo(unsigned int reason);
    void OnSaveScanMaxProgressValue(unsigned long maximum);
    void OnSaveScanProgressValue(unsigned long value);
    void OnScanFileStatus(const QString &text);
    void OnAbortProcess_SaveScan(unsigned int reason);
    void OnCompleteProcess_SaveScan(unsigned int reason);

public:
    // --- HTML exports (ExportCommands.cpp) ------------------------------------------------
    // Test seam: answers the file question of "Export File List" (the
    // proposed name in, the chosen path or nothing out). Unset in the program.
    std::function<QString(const QString &defaultName)> ExportFileAnswer;
    QString AskExportFileName();
    // True after telling the user: `path` lies on the scanned source.
    bool RefuseExportOnSource(const QString &path);
    // The folder tree shown, numbered and written as the HTML list at
    // `path` with the wait dialog; the tail's placeholders are made for the
    // numbered count. False with the reason when nothing was written.
    bool WriteFolderTreeHtml(const QString &path, bool hashes,
                             const std::function<QList<QPair<QString, QString>>(int folders)> &placeholders,
                             QString *error);
    int m_nNumberedTreeItems = 0;

    // --- Hashes of marked files (HashCommands.cpp) ---------------------------------------
    // The marked files of the list shown (0 for any other view mode).
    qint64 MarkedFilesOfShownList() const;
    void WireHashRun();
    void OnHashProcessStart();
    void OnHashProcessFinish(bool aborted);
    // Hash values among the found files of the folder tree: 0 to 3 (3 for
    // three or more).
    qint64 GetHashCountIfExist() const;
    // The HTML list with hash values under `root` or the chosen folder, as
    // the forensic settings ask; true when written (m_strHashListPath),
    // else m_strHashListError says why when a list was asked for.
    bool OnSaveHashInHTMLWindow(const QString &root);
    QString m_strHashListPath;
    QString m_strHashListError;
    // At the end of a saving run with hash values: the hash list written
    // (OnSaveHashInHTMLWindow under `root`) and the outcome's hash row told
    // what became of it (the list's file, or why none was written).
    void ApplyHashListOutcome(SavedHashRow &row, const QString &root, bool logOn);
    QSavingProgress *m_pHashProgress = nullptr;
    bool m_bHashRunWired = false;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Leaving the page (ResultPageLeave.cpp, ResultPageHelp.cpp).
    enum class LeaveAnswer { Yes, No, Cancel };
    LeaveAnswer AskLeaveQuestion(const QString &title, const QString &heading, const QString &body,
                                 bool withCancel);
    LeaveAnswer AskSaveScanOffer();
    void ShowLeaveNotice(const QString &title, const QString &heading, const QString &body);
    // The page's geometry under "geometry" in the geometry store.
    void StoreGeometry();
    // Restored, already saved or empty: leaving asks nothing.
    bool NothingToSave() const;
    // The leave question's warning for results that cannot be kept, with
    // the reason `notKept` (ThreadForSavingScanInfo::KeepRefusal) when given.
    static QString LostResultsText(const QString &notKept);
    void GoBackAfterRelease();
    // Frees the result, offers the in-lab service where it is switched on,
    // then ends the program.
    void QuitFromPage();
    static QString CloseQuestionText();
    static int HelpTopic();
    // The manual section of HelpTopic().
    static QString HelpAnchor();
    void WireLeaveAndHelp();

    // The builders, in the constructor's order.
    void BuildTopBar();
    void CreateMenuActions();
    void BuildMoreOptionsMenu();
    void BuildViewMenu();
    void BuildResultViews();
    void BuildRightTree();
    void BuildListButtons();
    void PrepareScanBar();
    void BuildProgressArea();
    void BuildPageBackground();
    void BuildLeftPane();
    void WireSignals();
    void InstallCentralWidget();
    // The shared procedure of the details listings.
    bool BeginDetailsListing();
    void RunDetailsListing(const DetailsListing &listing);
    void SortListedRows(int column, Qt::SortOrder order);
    void EndDetailsListing();
    void FillDetailsForMemberList(QTreeWidget *leftTree, quint32 mode, quint32 folderId, int fsKind);
    // Navigation helpers.
    void WireNavigation();
    QTreeWidget *CurrentLeftTree() const;
    void CheckListButtonOf(quint32 mode);
    void SwitchLeftList(quint32 target);
    void FillTypeLevel(QTreeWidgetItem *item);
    void ListLeftItem(QTreeWidgetItem *item);
    // The right pane's view: 0 details, 1 thumbnails, 2 column.
    void SwitchRightView(int view);
    // A left item's click in the thumbnail and column views.
    void ShowLeftItemAsTiles(QTreeWidgetItem *item);
    void WireChecks();
    // Counts (code 1) or uncounts (code 3) one file in list `mode`;
    // `previousCode` is the list's byte before the change.
    void CountMarkedFile(FoundEntry &entry, quint32 mode, quint8 checkCode, quint8 previousCode);
    void WireSavingSignals();
    void WireSavingRun();
    // After a run: marks the run kept in the model shown and counted again.
    void RestoreMarksKeptBySave();
    // The selected item's check mark as the user's click would set it.
    void MarkSelectedForRecover(QTreeWidgetItem *row, QListWidgetItem *tile);
    // The destination checks, the evidence details, the checked rows and
    // the start of the run; false when a check or the evidence step ended it.
    bool StartSavingRun(const QString &destination, qint64 markedBytes, qint32 markedFiles);
    void WireScanInfoThread();
    // Loads a saved scan on m_ScanInfoThread (the credential of a BitLocker
    // source with its key-file flag, else empty).
    void StartScanInfoLoad(const QString &path, const QString &credential, bool keyFileFlag);
    // After a save of reason 1 or 0: the model freed, then back or quit.
    void LeaveAfterScanInfoSaved(unsigned int reason);

    void ShowScanSource(const QString &sourceText);
    // The steps InitScanView and PrepareDeepScanView share: the per-scan
    // state reset, the scan bar, the phase, the status texts and fonts.
    void ShowScanningLook();
    // The deep scan's source text (volume text or image file name) with
    // its ticket fields; empty for other kinds.
    QString DeepSwitchSourceText(const Drive &drive);
    void WriteVolumeTicket(const VolumeRecord &volume, const QString &sourceText);
    void WriteImageTicket(const Drive &drive, const QString &path);
    // Starts the reader of `fileSysKind` on `road`, or ends the start with
    // the not-available message; true when a reader was started.
    bool StartReader(quint8 fileSysKind, ScanRoad road, quint8 mode);
    void EndStartWithoutEngine(const QString &message, const QString &title = QString());
    void StartOpticalScan();
    // A UDF volume of a disk or image (the selected drive) opened as a disc
    // and given the optical scan, or the start ended with why it cannot be
    // read; false for every other source.
    bool StartUdfVolumeScan();
    void StartPhaseRing(quint32 maximum);

    // The destructor's first step: asks every running job to stop, answers
    // nothing to a worker waiting in a question, and waits for all of them.
    void StopAndWaitForJobs();
    bool AnyJobRunning() const;

    // Made last in the constructor; its window goes before the threads.
    std::unique_ptr<ResultPagePreviewer> m_pPreviewer;
    std::unique_ptr<ResultPageSaver> m_pSaver;

    // Refreshes the found counts while a reader runs (the readers report
    // their entries through the model, not through a signal).
    QTimer *m_pFoundCountTimer = nullptr;

    // Destroyed before the thread members; the destructor has stopped
    // every thread by then.
    FoundTreeFeed m_TreeFeed;
    std::unique_ptr<FolderTreeItems> m_pTreeItems;
};
