// The main window's ways out to help and support, its About box, the
// hand-over to the bootable media creator, and closing the program.
#include "ui/main/MainWindow.h"

#include "core/CompanionLaunch.h"
#include "core/GlobalApp.h"
#include "core/LanguageValues.h"
#include "core/StartupChoices.h"
#include "core/SupportTicket.h"
#include "core/window/WindowHelpers.h"
#include "forensic/ForensicHashResultWdgt.h"
#include "forensic/ForensicImagingWdgt.h"
#include "imaging/ImageCreationWdgt.h"
#include "imaging/LostVolumeScanWdgt.h"
#include "platform/HelpManual.h"
#include "platform/LinkOpener.h"
#include "platform/Platform.h"
#include "platform/SystemInfo.h"
#include "raid_vm/RAIDZozozudi.h"
#include "raid_vm/VirtualMachineDriveWindow.h"
#include "raid_vm/VirtualMachineWindow.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/LinkMessages.h"
#include "ui/kit/MsgIconKind.h"
#include "ui/main/FloatingPanels.h"
#include "ui/main/AboutDlg.h"
#include "ui/main/CustomScanWidget.h"
#include "ui/main/CustomZozozudiOptionWidget.h"
#include "lab/LabConsultDlg.h"
#include "lab/LabServiceDlg.h"
#include "ui/main/PE_HelpDialog.h"
#include "ui/results/ScanResultPageWdgt.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QTextCursor>
#include <QTextEdit>

namespace {

// The user guide's sets: the page that introduces the user interface lies
// under these folders, one file per language ("<code>-getting-familiar-
// with-user-interface.html"). The installation's hosts take the place of
// these placeholders.
enum HelpSet { NoHelpSet, DataSet1, DataSet2, DataSet3, DataSet4, PhotoSet };

const char *HelpSetFolder(HelpSet set)
{
    switch (set) {
    case DataSet1: return "https://guide.salvorix.example/standard/";
    case DataSet2: return "https://guide.salvorix.example/professional/";
    case DataSet3: return "https://guide.salvorix.example/premium/";
    case DataSet4: return "https://guide.salvorix.example/technician/";
    case PhotoSet: return "https://guide.lumarine.example/";
    case NoHelpSet: break;
    }
    return nullptr;
}

HelpSet HelpSetFor(quint8 product, quint8 edition)
{
    if (product == ProductDataRecovery) {
        switch (edition) {
        case 1: return DataSet1;
        case 2:
        case 5: return DataSet2;
        case 3: return DataSet3;
        case 4:
        case 6: return DataSet4;
        default: return NoHelpSet;
        }
    }
    if (product == ProductPhotoRecovery && (edition == 1 || edition == 2 || edition == 3 || edition == 5))
        return PhotoSet;
    return NoHelpSet;
}

bool AnyBusyFlag()
{
    return gApp.SavingInProgress || gApp.RightPaneFillBusy || gApp.PreviewExtractBusy || gApp.CheckPropagationBusy;
}

std::unique_ptr<platform::SettingsStore> OpenProductKey()
{
    return platform::Settings().Open(platform::SettingsLocationForRegistryPath(gApp.SettingsRegPath));
}

} // namespace

QString MainWindow::OnlineHelpAddress(quint8 product, quint8 edition, int language)
{
    const char *folder = HelpSetFolder(HelpSetFor(product, edition));
    const QString code = OnlineLanguageCode(language);
    if (!folder || code.isEmpty())
        return QString();
    return QLatin1String(folder) + code + QStringLiteral("-getting-familiar-with-user-interface.html");
}

// The installed manual's page first, then the edition's online guide.
void MainWindow::OpenMainHelp()
{
    if (gApp.Product == ProductDataRecovery && gApp.PeBuild) {
        OpenHelpViewer(this);
        return;
    }
    const QUrl manual = platform::ManualPageUrl(
        gApp.Product == ProductPhotoRecovery ? QStringLiteral("lumarine") : QStringLiteral("salvorix"),
        QStringLiteral("user-interface"));
    if (!manual.isEmpty()) {
        OpenLinkOrSay(manual, this);
        return;
    }
    const QString address = OnlineHelpAddress(gApp.Product, gApp.EditionCode, ActiveLanguage());
    if (address.isEmpty()) {
        SayLinkMissing(platform::ManualMissingText(), this);
        return;
    }
    OpenLinkOrSay(QUrl(address, QUrl::TolerantMode), this);
}

void MainWindow::OnGenerateTicket()
{
    WriteTicketField(gApp.ScanWorkBlock, TicketField::System, platform::System().SystemName());
    // Only a web form of the installation's may receive the facts.
    QUrl form(ReadProductKeyLanguageValue(QStringLiteral("SubmitSupportTicketLink")), QUrl::TolerantMode);
    if (!platform::IsWebLink(form)) {
        SayLinkMissing(tr("No support ticket form is set up for this installation."), this);
        return;
    }
    form.setQuery(TicketQuery(gApp.ScanWorkBlock));
    OpenLinkOrSay(form, this);
}

void MainWindow::OnViewSupport()
{
    const QUrl page(ReadProductKeyLanguageValue(QStringLiteral("SupportLink")), QUrl::TolerantMode);
    if (platform::IsWebLink(page))
        OpenLinkOrSay(page, this);
    else
        SayLinkMissing(tr("No support page is set up for this installation."), this);
}

void MainWindow::OnEmailSupport()
{
    // Address and subject stay parts of one mailto address: nothing in them
    // reaches a shell or adds further fields.
    QUrl mail;
    mail.setScheme(QStringLiteral("mailto"));
    mail.setPath(ReadProductKeyLanguageValue(QStringLiteral("SupportLink")));
    const QByteArray subject =
        QUrl::toPercentEncoding(ReadProductKeyLanguageValue(QStringLiteral("SubjectLink")));
    mail.setQuery(QStringLiteral("subject=") + QString::fromLatin1(subject), QUrl::StrictMode);
    if (mail.path().isEmpty())
        SayLinkMissing(tr("No support mail address is set up for this installation."), this);
    else
        OpenLinkOrSay(mail, this);
}

void MainWindow::PrepareChromeForJob()
{
    if (ScanBar) {
        ScanBar->StopButtonOnOther->show();
        ScanBar->StopButtonOnOther->setEnabled(true);
        ScanBar->StopButtonOnResult->hide();
        ScanBar->PauseButton->hide();
    }
    if (AboutAction)
        AboutAction->setEnabled(false);
    if (OptionMenu)
        OptionMenu->DisableOptions();
}

void MainWindow::RestoreChromeAfterJob()
{
    if (AboutAction)
        AboutAction->setEnabled(true);
    if (LabServicesButton) {
        const std::unique_ptr<platform::SettingsStore> productKey = OpenProductKey();
        LabServicesButton->setVisible(productKey && productKey->Value(QStringLiteral("LabService"), false).toBool());
    }
}

void MainWindow::OnLabServices()
{
    const int pageId = gApp.GetCurrentPageId();
    auto *dialog = new LabServiceDlg(pageId, this);
    CenterWidgetOnRect(dialog, geometry());
    dialog->ApplyThemeTextColor();
    dialog->show();
}

void MainWindow::OnCreateZozozudiDrive()
{
    // Leaving for the creator ends the program: not while files are saved
    // or the result views work.
    if (AnyBusyFlag()) {
        ScanBar->show();
        return;
    }
    hide();
    if (StartCompanionTool(LaunchRecoveryDriveCreator, CompanionBootableCreator)) {
        QCoreApplication::exit(0);
        return;
    }
    show();
    gApp.ShowSmallMessageDlg(MsgIconInformation, tr("Recover Non Boot PC"),
                             tr("The bootable media creator could not be started."), 0, geometry(), this);
}

void MainWindow::OnAbout()
{
    AboutDlg dialog(gApp.GetCurrentPageId(), this);
    CenterWidgetOnRect(&dialog, geometry());
    dialog.exec();
}

// --- Closing ----------------------------------------------------------------------------

void MainWindow::ConfirmPageClose(int pageId)
{
    switch (pageId) {
    case PageScanResult: gApp.ScanResultPage->ConfirmClose(); break;
    case PageLostVolumeScan: LostVolumeScanPage->ConfirmClose(); break;
    case PageImageCreation: ImageCreationPage->ConfirmClose(); break;
    case PageVirtualMachine: VirtualMachinePage->ConfirmClose(); break;
    case PageVirtualMachineDrive: VirtualMachineDrivePage->ConfirmClose(); break;
    case PageRAIDZozozudi: RAIDZozozudiPage->ConfirmClose(); break;
    case PageForensicHashResult: ForensicHashResultPage->ConfirmClose(); break;
    case PageForensicImaging: ForensicImagingPage->ConfirmExit(); break;
    default: break;
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    event->ignore();
    if (AnyBusyFlag()) {
        ScanBar->show();
        return;
    }
    if (gApp.ScanResultPage && gApp.ScanResultPage->isVisible()) {
        ScanBar->show();
        ConfirmPageClose(PageScanResult);
        return;
    }
    for (int pageId : {PageLostVolumeScan, PageImageCreation, PageVirtualMachine, PageVirtualMachineDrive,
                       PageRAIDZozozudi, PageForensicHashResult, PageForensicImaging}) {
        QWidget *page = PageWidget(pageId);
        if (page && page->isVisible()) {
            OptionMenu->show();
            ScanBar->show();
            ConfirmPageClose(pageId);
            return;
        }
    }
    OptionMenu->show();
    ScanBar->show();
    if (!OpenProductKey()->Value(QStringLiteral("LabConsultation"), false).toBool()) {
        QuitApplication();
        event->accept();
        return;
    }
    // The window closes only when the user ends the offer with Close; an
    // offer dismissed otherwise leaves the program as it was.
    QuitRequested = false;
    ShowLabConsultationPrompt();
    if (QuitRequested)
        event->accept();
}

void MainWindow::ShowLabConsultationPrompt()
{
    if (RunLabConsultationOffer(this, geometry()))
        QuitApplication();
}

void MainWindow::QuitApplication()
{
    QuitRequested = true;
    close();
    const QList<QPair<QWidget *, QPoint>> panels = gApp.TopWindowList;
    for (const auto &panel : panels) {
        if (panel.first)
            panel.first->close();
    }
    QCoreApplication::exit(0);
}
