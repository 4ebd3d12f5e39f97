// The main window's page transitions: the outgoing page slides away for
// 180 ms, then the target page slides in; vertical by page-id order,
// forward to the left, back to the right. GlobalApp::PageTransitionBusy
// keeps the option menu and the scan bar from starting another switch
// meanwhile.
#include "ui/main/MainWindow.h"

#include "core/GlobalApp.h"
#include "core/window/WindowHelpers.h"
#include "disk/DrivePurge.h"
#include "forensic/ForensicCalculateHashWdgt.h"
#include "forensic/ForensicDiskImageWdgt.h"
#include "forensic/ForensicHashResultWdgt.h"
#include "forensic/ForensicHashSettingsWdgt.h"
#include "forensic/ForensicImagingWdgt.h"
#include "forensic/engine/ForensicImagingOptions.h"
#include "imaging/ImageCreationWdgt.h"
#include "imaging/LostVolumeScanWdgt.h"
#include "raid_vm/RAIDZozozudi.h"
#include "raid_vm/VirtualMachineDriveWindow.h"
#include "signatures/editor/RawFileFormatsWdgt.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/OptionButtons.h"
#include "ui/main/CustomZozozudiOptionWidget.h"
#include "ui/main/FloatingPanels.h"
#include "ui/main/GeneralWdgt.h"
#include "ui/setup/RecoverFromWdgt.h"

#include <QEasingCurve>
#include <QGridLayout>

namespace {

constexpr int kSlideMs = 180;

bool In(int page, std::initializer_list<int> pages)
{
    for (int p : pages) {
        if (p == page)
            return true;
    }
    return false;
}

bool VerticalOut(int page)
{
    return In(page, {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 15, 17, 18, 19, 20, 23, 27, 28});
}
bool VerticalIn(int page)
{
    return In(page, {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 13, 15, 17, 18, 19, 20, 23, 27, 28});
}
bool ForwardOut(int page)
{
    return In(page, {2, 4, 5, 6, 10, 12, 13, 14, 15, 16, 18, 19, 21, 22, 23, 24, 25, 26});
}
bool ForwardIn(int page)
{
    return In(page, {10, 11, 12, 14, 16, 18, 19, 21, 22, 23, 24, 25, 26});
}
bool BackOut(int page)
{
    return In(page, {10, 11, 12, 14, 16, 21, 22, 23, 24, 25, 26});
}
// The scan-bar mode a page takes when it slides back in; 0 for a page the
// back slide does not serve, -1 for page 26, which keeps the bar's mode.
int BackInMode(int page)
{
    switch (page) {
    case 2: return 2;
    case 4: return 8;
    case 5: return 3;
    case 6: return 7;
    case 10: return 5;
    case 12: return 10;
    case 13: return 12;
    case 14: return 13;
    case 15: return 18;
    case 16: return 19;
    case 18: return 22;
    case 19: return 20;
    case 22: return 25;
    case 23: return 28;
    case 24: return 30;
    case 25: return 29;
    case 26: return -1;
    default: return 0;
    }
}

bool IsForensicEdition()
{
    return gApp.EditionCode == 6 || gApp.EditionCode == 7;
}

} // namespace

QPropertyAnimation *MainWindow::Slide(QWidget *page, const QPoint &from, const QPoint &to, void (MainWindow::*next)())
{
    // A slide of this page that still runs (a switch started while the
    // page came in) ends at its place first, so that two animations never
    // move one page.
    if (QPointer<QPropertyAnimation> running = m_slides.value(page)) {
        running->disconnect(this);
        running->stop();
        page->move(0, 0);
    }
    auto *animation = new QPropertyAnimation(page, "pos", this);
    animation->setDuration(kSlideMs);
    animation->setEasingCurve(QEasingCurve::Linear);
    animation->setStartValue(from);
    animation->setEndValue(to);
    m_slides.insert(page, animation);
    if (next)
        connect(animation, &QPropertyAnimation::finished, this, next);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
}

// --- Entry points and first steps --------------------------------------------------------

void MainWindow::AnimatePageChange()
{
    const unsigned target = unsigned(TargetPage), current = unsigned(CurrentPage);
    if (target > current) {
        SlidePageUp();
    } else if (target < current) {
        SlidePageDown();
    } else if (target == (IsForensicEdition() ? unsigned(PageForensicDriveList) : unsigned(PageWhatToRecover))) {
        ShowHomePageAtOnce();
    } else if (!IsForensicEdition() && target == unsigned(PageRecoverFrom)) {
        SlidePageUp();
    } else {
        gApp.PageTransitionBusy = false;
        SyncOptionSelection();
    }
}

void MainWindow::SlidePageUp()
{
    QWidget *page = PageWidget(CurrentPage);
    if (!page || !VerticalOut(CurrentPage)) {
        BottomToTop();
        return;
    }
    RestylePage(CurrentPage);
    page->show();
    PageGrid->activate();
    Slide(page, QPoint(0, 0), QPoint(0, -page->height() / 2), &MainWindow::BottomToTop);
}

void MainWindow::SlidePageDown()
{
    QWidget *page = PageWidget(CurrentPage);
    if (!page || !VerticalOut(CurrentPage)) {
        TopToBottom();
        return;
    }
    RestylePage(CurrentPage);
    page->show();
    PageGrid->activate();
    Slide(page, QPoint(0, 0), QPoint(0, page->height()), &MainWindow::TopToBottom);
}

void MainWindow::SlidePageForward()
{
    QWidget *page = PageWidget(CurrentPage);
    if (!page || !ForwardOut(CurrentPage)) {
        LeftToRightPhase1();
        return;
    }
    RestylePage(CurrentPage);
    page->show();
    PageGrid->activate();
    Slide(page, QPoint(0, 0), QPoint(-page->width() / 2, 0), &MainWindow::LeftToRightPhase1);
}

void MainWindow::SlidePageBack()
{
    QWidget *page = PageWidget(CurrentPage);
    if (!page || !BackOut(CurrentPage)) {
        RightToLeftPhase1();
        return;
    }
    RestylePage(CurrentPage);
    page->show();
    PageGrid->activate();
    Slide(page, QPoint(0, 0), QPoint(page->width() / 2, 0), &MainWindow::RightToLeftPhase1);
}

// --- Second steps ------------------------------------------------------------------------

void MainWindow::PageOut()
{
    if (CurrentPage != PageScanResult) {
        if (QWidget *page = PageWidget(CurrentPage))
            page->hide();
    }
    CurrentPage = TargetPage;
}

QPropertyAnimation *MainWindow::SlideIn(bool inSet, QPoint (*from)(const QSize &page))
{
    QWidget *page = PageWidget(CurrentPage);
    if (!page)
        return nullptr;
    page->show();
    // The grid sizes a page only once it is shown; the slide reads its size.
    PageGrid->activate();
    if (!inSet) {
        // A page the step does not serve comes at once.
        page->move(0, 0);
        return nullptr;
    }
    const QPoint start = from(page->size());
    page->move(start);
    return Slide(page, start, QPoint(0, 0), nullptr);
}

void MainWindow::VerticalSlideIn(QPoint (*from)(const QSize &page))
{
    PageOut();
    QWidget *page = PageWidget(CurrentPage);
    if (page && VerticalIn(CurrentPage)) {
        if (CurrentPage == PageGeneral)
            GeneralPage->LoadSettings();
        else if (CurrentPage == PageRawFileFormats)
            RawFileFormatsPage->ShowSelectFileType();
        RestylePage(CurrentPage);
        if (CurrentPage == PageForensicHashSettings)
            ForensicHashSettingsPage->LoadSettings();
        else if (CurrentPage == PageForensicCalculateHash)
            ForensicCalculateHashPage->ClearFileList();
    }
    SlideIn(page && VerticalIn(CurrentPage), from);
    if (CurrentPage == PageRecoverFrom)
        RecoverFromPage->OnPageSlideFinished();
    gApp.PageTransitionBusy = false;
    SyncOptionSelection();
}

void MainWindow::BottomToTop()
{
    VerticalSlideIn([](const QSize &size) { return QPoint(0, size.height()); });
}

void MainWindow::TopToBottom()
{
    VerticalSlideIn([](const QSize &size) { return QPoint(0, -size.height() / 2); });
}

void MainWindow::LeftToRightPhase1()
{
    PageOut();
    QWidget *page = PageWidget(CurrentPage);
    const bool served = page && ForwardIn(CurrentPage);
    if (served)
        RestylePage(CurrentPage);
    QPropertyAnimation *in = SlideIn(served, [](const QSize &size) { return QPoint(size.width(), 0); });
    if (in)
        connect(in, &QPropertyAnimation::finished, this, &MainWindow::LeftToRightPhase1Finished);
    else
        LeftToRightPhase1Finished();
}

void MainWindow::LeftToRightPhase1Finished()
{
    switch (TargetPage) {
    case PageLostVolumeScan:
        if (FlowStartPage != PageResumeZozozudi)
            LostVolumeScanPage->StartSearch();
        break;
    case PageImageCreation:
        ImageCreationPage->ResetPage();
        ImageCreationPage->StartImaging(QString(ImageDestinationPath), QString::number(gApp.SegmentStart),
                                        QString::number(gApp.SegmentEnd));
        break;
    case PageVirtualMachineDrive: VirtualMachineDrivePage->LoadImagePartitions(); break;
    case PageRAIDZozozudi: RAIDZozozudiPage->RefreshDiskList(); break;
    case PageForensicHashResult: ForensicHashResultPage->StartHashing(); break;
    case PageForensicDiskImage: ForensicDiskImagePage->LoadDeepScanSetting(); break;
    case PageForensicImaging: ForensicImagingPage->StartCaseCreation(); break;
    // A new case starts from an empty options record.
    case PageForensicImageOptions: CreateForensicImagingOptions(); break;
    default: break;
    }
    gApp.PageTransitionBusy = false;
}

void MainWindow::RightToLeftPhase1()
{
    PageOut();
    QWidget *page = PageWidget(CurrentPage);
    const int mode = BackInMode(CurrentPage);
    const bool served = page && mode != 0;
    if (served) {
        RestylePage(CurrentPage);
        // Back on the virtual-machine page: the disks and volumes of the
        // image opened before go from the drive list.
        if (CurrentPage == PageVirtualMachine) {
            PurgeDriveList(DrivePurge::ScannedSource);
            RaiseVisibleTopWindows();
        }
    }
    SlideIn(served, [](const QSize &size) { return QPoint(-size.width(), 0); });
    PlaceScanBar();
    if (mode > 0) {
        ScanBar->m_pActionButton->SetItemId(unsigned(mode));
        ScanBar->SetMode(mode);
        ScanBar->m_pActionButton->setEnabled(true);
        ScanBar->m_pActionButton->show();
        ScanBar->show();
        WithdrawBarFromUnbuiltPage(CurrentPage);
    }
    gApp.PageTransitionBusy = false;
}

void MainWindow::ShowHomePageAtOnce()
{
    const int home = IsForensicEdition() ? PageForensicDriveList : PageWhatToRecover;
    HideOtherPages(home);
    if (QWidget *page = PageWidget(home)) {
        page->move(0, 0);
        page->show();
    }
    gApp.PageTransitionBusy = false;
    SyncOptionSelection();
}

void MainWindow::SyncOptionSelection()
{
    CustomOptionButton *entry = nullptr;
    switch (TargetPage) {
    case PageWhatToRecover: entry = OptionMenu->m_pWhatToRecover; break;
    case PageRecoverFrom: entry = OptionMenu->m_pRecoverFrom; break;
    case PageCreateZozozudiDrive: entry = OptionMenu->m_pRecoverNonBootPC; break;
    case PageResumeZozozudi: entry = OptionMenu->m_pResumeZozozudi; break;
    case PageCreateImage: entry = OptionMenu->m_pCreateImage; break;
    case PageZozozudiFromImage: entry = OptionMenu->m_pRecoverFromImage; break;
    case PageGeneral: entry = OptionMenu->m_pGeneral; break;
    case PageRawFileFormats: entry = OptionMenu->m_pAddRawFileFormats; break;
    case PageVirtualMachine: entry = OptionMenu->m_pVirtualMachineZozozudi; break;
    case PageRAIDMain: entry = OptionMenu->m_pRAIDZozozudi; break;
    case PageOnlineNASZozozudi: entry = OptionMenu->m_pRecoverNASOnline; break;
    case PageForensicDriveList: entry = OptionMenu->m_pCreateNewCase; break;
    default: break;
    }
    if (entry)
        entry->setChecked(true);
}
