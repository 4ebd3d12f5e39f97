#include "ui/results/ScanResultPageWdgt.h"
#include "ui/results/ResultPageSaver.h"

#include "core/GlobalApp.h"
#include "disk/BitLockerUnlock.h"
#include "disk/DriveRecords.h"
#include "fs/fat/CexFAT.h"
#include "fs/fat/DosPartition.h"
#include "fs/ext_btrfs/BTRFS.h"
#include "fs/ext_btrfs/LinuxFileSys.h"
#include "fs/hfs_apfs/MacFileSys.h"
#include "fs/hfs_apfs/QAPFS.h"
#include "fs/logical_image/CloudFileSys.h"
#include "fs/ntfs/NTFileSys.h"
#include "fs/optical/CDFilesys.h"
#include "saving/ProgramReaders.h"
#include "saving/SavingProgressFeed.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/MacSplitter.h"
#include "ui/kit/ResultViews.h"
#include "ui/main/FloatingPanels.h"
#include "ui/main/MainWindow.h"
#include "ui/preview/QPreviewWindow.h"
#include "ui/results/FolderTreeItems.h"
#include "core/window/WindowHelpers.h"
#include "ui/results/ResultPageLayout.h"

#include <QAction>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>

ResultPageState gPageState;

void SetFittedText(QLabel *label, const QString &text, int width)
{
    if (!label)
        return;
    const int room = width < 0 ? label->width() : width;
    const QFontMetrics metrics(label->font());
    if (metrics.horizontalAdvance(text) > room) {
        label->setText(metrics.elidedText(text, Qt::ElideRight, room));
        label->setToolTip(text);
    } else {
        label->setText(text);
        label->setToolTip(QString());
    }
}

CustomScanWidget *MainScanBar()
{
    return gApp.MainWnd ? gApp.MainWnd->ScanBar : nullptr;
}

QLabel *ScanDetailsLabel(const char *objectName)
{
    if (!gApp.MainWnd || !gApp.MainWnd->ScanDetailsPanel)
        return nullptr;
    return gApp.MainWnd->ScanDetailsPanel->findChild<QLabel *>(QLatin1String(objectName));
}

ScanResultPageWdgt::ScanResultPageWdgt(QWidget *parent) : QMainWindow(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ScanResultPageWidget"));
    // The page's own size is not scaled; its contents are.
    resize(1050, 553);
    setMinimumSize(1050, 553);
    auto *centralwidget = new QWidget(this);
    centralwidget->setObjectName(QStringLiteral("centralwidget"));
    setCentralWidget(centralwidget);
    setWindowTitle(QString());
    setWindowFlags(Qt::FramelessWindowHint);

    gApp.ScanResultPageSelf = this;
    RegisterResultPage(this);
    m_nTopBarHeight = 28;
    gApp.TypeExtensionIdList.clear();
    gApp.DialogParent = gApp.MainWnd;

    BuildTopBar();
    CreateMenuActions();
    BuildMoreOptionsMenu();
    BuildViewMenu();
    BuildResultViews();
    BuildListButtons();

    m_pSplitter = new MacSplitter;
    m_pSplitter->setObjectName(QStringLiteral("ResultSplitter"));
    m_pSplitter->setChildrenCollapsible(false);

    PrepareScanBar();
    BuildProgressArea();
    BuildPageBackground();
    BuildLeftPane();

    m_pTreeItems = std::make_unique<FolderTreeItems>(
        m_TreeFeed, ResultTrees{m_pNormalListTree, m_pFileListTree, m_pDeletedListTree, m_pTagListTree},
        ResultViewButtons{m_pClassicListButton, m_pFileListButton, m_pDeletedListButton});
    ForEachProgramReader([this](auto &reader) { reader.SetTreeFeed(&m_TreeFeed); });

    // The saving run's progress side, wired with the page's signals.
    m_pSaver = std::make_unique<ResultPageSaver>(*this);
    WireSignals();
    WireNavigation();
    WireTagList();
    InstallCentralWidget();
    // A window of its own (no parent), hidden until a preview shows it.
    m_pPreviewer = std::make_unique<ResultPagePreviewer>(*this);
}

ScanResultPageWdgt::~ScanResultPageWdgt()
{
    StopAndWaitForJobs();
    WipeText(m_strApfsPassword);
    // No reader keeps a feed that goes with this page.
    ForEachProgramReader([this](auto &reader) {
        if (&reader.TreeFeed() == &m_TreeFeed)
            reader.SetTreeFeed(nullptr);
    });
    if (gApp.CdReader && gApp.CdReader->Feed == &m_TreeFeed)
        gApp.CdReader->Feed = nullptr;
    m_pTreeItems.reset();
    if (gApp.ScanResultPage == this)
        gApp.ScanResultPage = nullptr;
    if (gApp.ScanResultPageSelf == this)
        gApp.ScanResultPageSelf = nullptr;
    UnregisterResultPage(this);
    if (gApp.DialogParent == this)
        gApp.DialogParent = nullptr;
}

// The preview window's paging buttons reach the page through its services.
void ScanResultPageWdgt::ShowPDFNextPage()
{
    m_pPreviewer->ShowPDFNextPage();
}

void ScanResultPageWdgt::ShowPDFPreviousPage()
{
    m_pPreviewer->ShowPDFPreviousPage();
}

bool ScanResultPageWdgt::AnyJobRunning() const
{
    return m_Readers.AnyRunning() || m_SavingFilesThread.isRunning() || m_TreeExpandThread.isRunning()
           || m_DeletedFilterThread.isRunning() || m_TagFilterThread.isRunning() || m_ConvertImageThread.isRunning()
           || m_ScanInfoThread.isRunning();
}

void ScanResultPageWdgt::StopAndWaitForJobs()
{
    // A worker waiting in a blocking-queued question to this page waits for
    // an event the GUI thread will never deliver now: removing the event
    // releases the worker with its answer unset (-1), and it then sees the
    // stop. The requests are repeated while a job runs (the saving run
    // clears its request when its run begins), and a question posted after
    // a removal is removed on the next round.
    // A saving run released from a question finds nobody to ask and ends
    // (skip, abort at once) instead of asking again.
    // The run's questions go to the page and to its saver.
    const std::initializer_list<QObject *> receivers{this, m_pSaver.get()};
    for (QObject *receiver : receivers) {
        disconnect(&m_SavingFilesThread, nullptr, receiver, nullptr);
        disconnect(&m_SavingFilesThread.ProgressFeed(), nullptr, receiver, nullptr);
    }
    while (AnyJobRunning()) {
        m_Readers.RequestStop();
        if (m_SavingFilesThread.isRunning())
            gApp.SavingStopRequested = 1;
        if (m_ScanInfoThread.isRunning())
            gApp.ScanStopRequested = 1;
        for (QObject *receiver : receivers)
            QCoreApplication::removePostedEvents(receiver);
        m_Readers.Wait(5);
        for (QThread *thread : std::initializer_list<QThread *>{&m_SavingFilesThread, &m_TreeExpandThread,
                                                                &m_DeletedFilterThread, &m_TagFilterThread,
                                                                &m_ConvertImageThread, &m_ScanInfoThread})
            thread->wait(5);
    }
    for (QObject *receiver : receivers)
        QCoreApplication::removePostedEvents(receiver);
}

void ScanResultPageWdgt::PrepareScanBar()
{
    gApp.DialogParent = gApp.MainWnd;
    CustomScanWidget *bar = MainScanBar();
    if (!bar)
        return;
    if (bar->StopButtonOnOther)
        bar->StopButtonOnOther->hide();
    if (bar->StopButtonOnResult)
        bar->StopButtonOnResult->show();
    if (bar->PauseButton) {
        bar->PauseButton->show();
        bar->PauseButton->setChecked(false);
    }
}

void ScanResultPageWdgt::WireSignals()
{
    gApp.DialogParent = gApp.MainWnd;

    // The readers.
    m_pFoundCountTimer = new QTimer(this);
    m_pFoundCountTimer->setInterval(250);
    connect(m_pFoundCountTimer, &QTimer::timeout, this, [this] { SetStatusMsg_NTFS(false); });
    m_Readers.Wire(*this, *m_pTreeItems, *m_pFoundCountTimer);
    connect(this, &ScanResultPageWdgt::ShowSwitchToDeepScanMode, this, &ScanResultPageWdgt::OnSwitchToDeepScanMode);
    WireScanInfoThread();
    // A start without a reader ends like a reader's run.
    connect(this, &ScanResultPageWdgt::HideMacFileSysWidget, this, &ScanResultPageWdgt::OnHideMacFileSysWidget);
    connect(this, &ScanResultPageWdgt::SetExpandedTree, m_pTreeItems.get(), &FolderTreeItems::OnExpandedTree);
    connect(this, &ScanResultPageWdgt::ShowRootChildItems, this, &ScanResultPageWdgt::ShowRootChild);
    WireSavingSignals();

    // Thumbnails of found pictures: a scroll of the thumbnail list queues a
    // pass, which the convert thread's signal brings to the GUI thread.
    connect(m_pThumbList->verticalScrollBar(), &QScrollBar::valueChanged, this, &ScanResultPageWdgt::OnStepChange);
    connect(&m_ConvertImageThread, &QConvertImageThread::ConvertImage, this,
            &ScanResultPageWdgt::OnVerticalSliderChanged);

    // Tree expansion requested from a scan thread, done in the GUI thread.
    connect(&m_TreeExpandThread, &QTreeExpandThread::SetExpandTree, m_pTreeItems.get(),
            [items = m_pTreeItems.get()](unsigned long id) { items->OnTreeItemExpand(quint32(id)); });

    // The scan bar's Stop and Pause.
    if (CustomScanWidget *bar = MainScanBar()) {
        if (bar->StopButtonOnResult)
            connect(bar->StopButtonOnResult, &QPushButton::clicked, this, &ScanResultPageWdgt::OnStop);
        if (bar->PauseButton)
            connect(bar->PauseButton, &QPushButton::clicked, this, &ScanResultPageWdgt::OnPause);
    }
    connect(m_pDeepScanLinkButton, &QPushButton::clicked, this, &ScanResultPageWdgt::OnDeepScan);
    WireLeaveAndHelp();

    // Presses and scrolling keep the floating panels above the main window.
    for (MyButton *button : std::initializer_list<MyButton *>{m_pBackButton, m_pHelpButton, m_pFindButton,
                                                              m_pFindExpandButton, m_pViewTypeButton,
                                                              m_pClassicListButton, m_pFileListButton,
                                                              m_pDeletedListButton, m_pTagListButton})
        connect(button, &MyButton::MousePressed, this, &ScanResultPageWdgt::OnMousePressed);
    for (MyLeftTreeWidget *tree : {m_pNormalListTree, m_pFileListTree, m_pDeletedListTree, m_pTagListTree})
        connect(tree, &MyLeftTreeWidget::MousePressed, this, &ScanResultPageWdgt::OnMousePressed);
    connect(m_pRightTree, &MyRightTreeWidget::MousePressed, this, &ScanResultPageWdgt::OnMousePressed);
    connect(m_pThumbList, &MyListWidget::MousePressed, this, &ScanResultPageWdgt::OnMousePressed);
    for (QAbstractScrollArea *view : std::initializer_list<QAbstractScrollArea *>{
             m_pNormalListTree, m_pFileListTree, m_pDeletedListTree, m_pTagListTree, m_pRightTree, m_pThumbList}) {
        for (QScrollBar *bar : {view->horizontalScrollBar(), view->verticalScrollBar()}) {
            bar->setContextMenuPolicy(Qt::NoContextMenu);
            connect(bar, &QScrollBar::sliderPressed, this, &ScanResultPageWdgt::OnMousePressed);
        }
    }
    // The details tree is the first view.
    m_pThumbList->clear();
    m_pThumbList->hide();
    m_pThumbHeaderFrame->hide();
}

// --- Window behaviour ------------------------------------------------------------------

void ScanResultPageWdgt::keyPressEvent(QKeyEvent *event)
{
    // Escape goes on to the parent; every other key stays here.
    if (event->key() == Qt::Key_Escape)
        event->ignore();
    else
        event->accept();
}

// --- ResultPageServices -----------------------------------------------------------------

// The tag menu lives with the tag list; the recover road comes with the
// recover flow; the views' Space handlers live with the marks.

QAction *ScanResultPageWdgt::RecoverAction()
{
    return m_pRecoverAction;
}

// --- Controls whose roads are not built yet ---------------------------------------------

void ScanResultPageWdgt::OnMousePressed()
{
    RaiseVisibleTopWindows();
}

void ScanResultPageWdgt::OnGenerateTicket()
{
    if (gApp.MainWnd)
        gApp.MainWnd->OnGenerateTicket();
}

