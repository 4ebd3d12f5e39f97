// The main window's side of a scan: a fresh result page for every scan and
// every saved scan opened, the window in its result state (chrome, scan bar
// with the ring, option menu and other pages hidden), the window geometry
// stored and given to the page, and the scan the chosen source needs.
#include "ui/main/MainWindow.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "disk/BitLockerUnlock.h"
#include "disk/DriveRecords.h"
#include "fs/common/ScanRequest.h"
#include "fs/optical/VolumeDisc.h"
#include "platform/Platform.h"
#include "platform/SettingsStore.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitLabels.h"
#include "ui/kit/PopupMenus.h"
#include "ui/kit/ThemedMenuStyle.h"
#include "ui/main/CustomScanWidget.h"
#include "ui/main/CustomZozozudiOptionWidget.h"
#include "ui/main/FloatingPanels.h"
#include "ui/main/ScanDetailsWdgt.h"
#include "ui/main/ThemeChrome.h"
#include "ui/main/WindowFrame.h"
#include "ui/main/myCustomWidgetAction.h"
#include "ui/results/ScanResultPageWdgt.h"
#include "ui/setup/ApfsPasswordQuestion.h"
#include "ui/setup/RecoverFromWdgt.h"

#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>

namespace {

// One fixed column for every result page, so a new page takes the cell its predecessor has just
// left.
constexpr int kResultPageColumn = 15;

// The volume kinds that take a quick or deep scan. Whole disks and disk images are sorted out
// before this is asked, and a kind missing here gets no scan.
bool IsVolumeKindScanned(quint8 kind)
{
    switch (kind) {
    case 1: case 2: case 3: case 7: case 10: case 13: case 14: case 17: case 18: case 19:
    case 24: case 25: case 26: case 27: return true;
    default: return false;
    }
}

} // namespace

// The order of the tests matters. An optical source is settled first and needs no drive; after
// that a null drive means no scan. Disks and disk images are always scanned raw, whatever `deep`
// says, and only listed volume kinds follow the flag.
MainWindow::ScanChoice MainWindow::ScanChoiceFor(const Drive *drive, bool optical, bool deep)
{
    if (optical)
        return deep ? ScanChoice::Deep : ScanChoice::Quick;
    if (!drive)
        return ScanChoice::None;
    switch (drive->Kind) {
    case DriveKindFixedDisk:
    case DriveKindRemovableDisk:
    case DriveKindDiskImage:
    case DriveKindRemovableDiskImage: return ScanChoice::Raw;
    default: break;
    }
    if (!IsVolumeKindScanned(drive->Kind))
        return ScanChoice::None;
    // "Lost Drive" regions and raw image volumes have no file system to
    // read quickly.
    const VolumeRecord *volume = drive->Volume();
    // Both conditions must hold. Such a region gets a deep scan even with `deep` false, while a
    // drive without a volume record simply follows the flag.
    if (volume && volume->RawRegion == 16 && volume->FileSysKind == FileSysFat)
        return ScanChoice::Deep;
    return deep ? ScanChoice::Deep : ScanChoice::Quick;
}

// Only DriveKindDiskImage goes raw here. Every other drive, a null one included, follows the flag,
// so the answer is never None.
MainWindow::ScanChoice MainWindow::ForensicScanChoiceFor(const Drive *drive, bool deep)
{
    if (drive && drive->Kind == DriveKindDiskImage)
        return ScanChoice::Raw;
    return deep ? ScanChoice::ForensicDeep : ScanChoice::ForensicQuick;
}

void MainWindow::RecreateScanResultPage()
{
    if (ScanResultPageWdgt *old = gApp.ScanResultPage) {
        // Whatever the old page still sends (its threads wind down in its
        // destructor) reaches nobody.
        QObject::disconnect(old, nullptr, nullptr, nullptr);
        PageGrid->removeWidget(old);
        old->hide();
        // Deletion waits for the event loop, so a call that is still running inside the old page
        // can return first.
        old->deleteLater();
        gApp.ScanResultPage = nullptr;
    }
    auto *page = new ScanResultPageWdgt(PageArea);
    // The global is set before InitScanView, so code running from there already finds the new
    // page.
    gApp.ScanResultPage = page;
    PageGrid->addWidget(page, 0, kResultPageColumn, Qt::Alignment());
    MoreToolsButton->hide();
    page->InitScanView();
    // Made anew for each page, because the connections of the old one were cut with it.
    connect(page, &ScanResultPageWdgt::OnGoBack, this, &MainWindow::OnThisPage);
}

void MainWindow::ApplyResultChrome()
{
    if (gApp.Theme == ThemeVibrant) {
        CentralFrame->setStyleSheet(QStringLiteral(
            "background: qlineargradient(x1:0 y1:0, x2:0 y2:1, stop:0 #6D8DBD, stop:1 #3B4172);"));
        // Both stops have the colour the frame's gradient starts with, so the two bars are flat
        // and blend into its upper edge.
        const QString bar = QStringLiteral(
            "background: qlineargradient(x1:0 y1:0, x2:0 y2:1, stop:0 #6D8DBD, stop:1 #6D8DBD);");
        TitleBar->setStyleSheet(bar);
        ToolbarStrip->setStyleSheet(bar);
    } else {
        ApplyChromeSheets(PageScanResult);
    }
}

void MainWindow::PlaceScanBarForResultPage()
{
    const QRect window = geometry();
    const float s = gApp.UiScale;
    const float k = kScanBarLift;
    const int bottom = window.y() + window.height();
    // Centres the action button on the window: with the window at x = 100, 1000 wide, and a button
    // of 80, the bar goes to 100 + 500 - 40 = 560. The point is in screen coordinates, and
    // PanelPoint converts it when the bar is embedded in the window.
    ScanBar->move(PanelPoint(ScanBar, QPoint(window.x() + window.width() / 2 - ScanBar->m_pActionButton->width() / 2,
                  int(float(bottom) - s * k))));
    ScanBar->show();
    ScanBar->raise();
    if (ScanDetailsPanel->isVisible())
        ScanDetailsPanel->move(PanelPoint(ScanDetailsPanel, QPoint(int(float(window.x()) + 200.0f * s), int(float(bottom) - 200.0f * s))));
}

// Brings up a fresh page and the result look but starts nothing; both callers start their scan
// afterwards.
void MainWindow::EnterResultPage()
{
    RecreateScanResultPage();
    PrepareScanResultDisplay();
    OptionMenu->hide();
}

void MainWindow::ShowScanResultPage()
{
    EnterResultPage();
    StartScanForSelection();
}

void MainWindow::WriteWindowGeometry()
{
    std::unique_ptr<platform::SettingsStore> store = platform::Settings().Open(GeometryStoreLocation());
    if (!store)
        return;
    store->SetValue(QStringLiteral("geometry"), saveGeometry());
    store->SetValue(QStringLiteral("state"), saveState(0));
    // The values must be out before SettleResultPage opens the same location again and reads the
    // geometry back.
    store->Sync();
}

// Gives the page the geometry that WriteWindowGeometry stored, so that call has to come first;
// otherwise the page would get the values of an earlier one.
void MainWindow::SettleResultPage()
{
    ScanResultPageWdgt *page = gApp.ScanResultPage;
    std::unique_ptr<platform::SettingsStore> store = platform::Settings().Open(GeometryStoreLocation());
    // An empty or damaged value is refused and leaves the page as it is.
    if (store && page)
        page->restoreGeometry(store->Value(QStringLiteral("geometry")).toByteArray());
    ApplyTitlePalette();
    ToolbarStrip->hide();
    if (MoreOptionsMenu)
        SetThemedMenuStyle(MoreOptionsMenu, PageScanResult);
}

void MainWindow::RunScanChoice(ScanChoice choice)
{
    // Without a page there is nothing to start. Each request is built from the selection at this
    // moment, and a raw scan uses the Signature mode.
    ScanResultPageWdgt *page = gApp.ScanResultPage;
    if (!page)
        return;
    using Mode = ScanRequest::Mode;
    switch (choice) {
    case ScanChoice::Raw: page->StartRawScan(ScanRequest::ForSelection(Mode::Signature)); break;
    case ScanChoice::Quick: page->StartQuickScan(ScanRequest::ForSelection(Mode::Quick)); break;
    case ScanChoice::Deep: page->StartDeepScan(ScanRequest::ForSelection(Mode::Deep)); break;
    case ScanChoice::ForensicQuick: page->StartForensicImageScan(false); break;
    case ScanChoice::ForensicDeep: page->StartForensicImageScan(true); break;
    case ScanChoice::None: break;
    }
}

void MainWindow::StartScanForSelection()
{
    WriteWindowGeometry();
    // A UDF volume an earlier scan read as a disc is no source of this one.
    ReleaseUdfVolumeDisc();
    const ScanChoice choice =
        ScanChoiceFor(gApp.SelectedDrive, gApp.OpticalSourceSelected != 0, gApp.DeepScanSelected != 0);
    // The password the Recover From page or another page's scan button
    // asked for goes to the page right before the start, which wipes it; no
    // other start ever sees it.
    QString password = RecoverFromPage ? RecoverFromPage->TakeApfsPassword() : QString();
    // Both sources are asked even when the first has a password, which then takes precedence, so
    // the second is not left over for a later scan.
    QString asked = TakeApfsScanPassword();
    // Swapping moves the text without making another copy; `asked` then holds the empty string,
    // and otherwise the password that was not needed.
    if (password.isEmpty())
        std::swap(password, asked);
    WipeText(asked);
    // Only a quick or deep scan is given the password. For a raw scan or none it is wiped below
    // without having been used.
    if (!password.isEmpty() && gApp.ScanResultPage && (choice == ScanChoice::Quick || choice == ScanChoice::Deep))
        gApp.ScanResultPage->SetScanLocationPath(password);
    RunScanChoice(choice);
    WipeText(password);
    SettleResultPage();
    gApp.ScanResultPage->show();
}

// Settles the page before the start, where StartScanForSelection does so after it, and hands over
// no password.
void MainWindow::ShowScanResultPageForForensicImage()
{
    EnterResultPage();
    WriteWindowGeometry();
    SettleResultPage();
    RunScanChoice(ForensicScanChoiceFor(gApp.SelectedDrive, gApp.DeepScanSelected != 0));
    gApp.ScanResultPage->show();
}

void MainWindow::PrepareScanResultDisplay()
{
    CloseMoreTools();
    PlaceScanBarForResultPage();
    // The progress ring takes the place of the action button while a scan runs;
    // PlaceFloatingPanels turns this round when it puts the bar in mode 4.
    ScanBar->m_pActionButton->hide();
    ScanBar->SetProgressMode(15, PageScanResult);
    ScanBar->ProgressFrame->show();
    ScanBar->show();
    ApplyResultChrome();
    HideOtherPages(PageScanResult);
    TargetPage = PageScanResult;
    if (OptionMenu->m_pForensicToolAction)
        OptionMenu->m_pForensicToolAction->SetPageStyle(PageScanResult);
}

// Unlike EnterResultPage, this puts the window in its result state first; the fresh page follows
// in LoadSavedScan.
void MainWindow::ShowResultPageForSavedScan(QString scanFile)
{
    PrepareScanResultDisplay();
    LoadSavedScan(scanFile);
}

void MainWindow::ShowResultPageForSavedVolumeScan(QString scanFile, QString credential, bool credentialKind)
{
    PrepareScanResultDisplay();
    LoadSavedVolumeScan(scanFile, credential, credentialKind);
}

void MainWindow::LoadSavedScan(QString scanFile)
{
    RecreateScanResultPage();
    WriteWindowGeometry();
    gApp.ScanResultPage->StartLoadScanInfo(scanFile);
    SettleResultPage();
    gApp.ScanResultPage->show();
}

// Same order as LoadSavedScan: new page, geometry stored, loading started, page settled, and only
// then shown. The credential and its kind are passed on unchanged.
void MainWindow::LoadSavedVolumeScan(QString scanFile, QString credential, bool credentialKind)
{
    RecreateScanResultPage();
    WriteWindowGeometry();
    gApp.ScanResultPage->StartLoadScanInfoForDrive(scanFile, credential, credentialKind);
    SettleResultPage();
    gApp.ScanResultPage->show();
}

void InvokeResultPageRecover()
{
    ScanResultPageWdgt *page = gApp.ScanResultPage;
    // A page that exists but is hidden behind another one is not asked to recover.
    if (!page || !page->isVisible())
        return;
    // The result page's Recover command saves the marked files.
    page->OnRecover();
}
