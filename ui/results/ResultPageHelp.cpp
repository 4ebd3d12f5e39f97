// The result page's Help, About, lab-service offer and scanning-details
// link, its press handling, and the tool-bar buttons that drop their hover
// look when a menu opens.
#include "ui/results/ResultPageLeave.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/WindowHelpers.h"
#include "platform/HelpManual.h"
#include "platform/LinkOpener.h"
#include "ui/kit/DialogDrag.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/LinkMessages.h"
#include "ui/kit/MsgIconKind.h"
#include "ui/main/AboutDlg.h"
#include "lab/LabServiceDlg.h"
#include "ui/main/MainWindow.h"
#include "ui/main/PE_HelpDialog.h"
#include "ui/results/ScanResultPageWdgt.h"

#include "platform/Platform.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <QMouseEvent>

// Chooses which help document fits the page's current state, opens it, and opens the page's other
// dialogs. OpenHelp goes from the most specific source to the least: the installed manual at the
// anchor from HelpAnchor, then OpenHelpTopic with a numbered topic, and last a message that no
// manual is there. HelpAnchor is derived from HelpTopic, so both routes lead to the same subject.
// Most of the dialog handlers set gApp.DialogParent first and centre on the main window, or on the
// page when there is none.
bool OpenHelpTopic(const QString &code, int topic, QWidget *opener)
{
    const QString folder = gApp.AppDirPath.isEmpty() ? platform::DataDir() : gApp.AppDirPath;
    const QString html = folder + QStringLiteral("/Help_") + code + QStringLiteral(".html");
    if (QFileInfo(html).isFile()) {
        QUrl address = QUrl::fromLocalFile(html);
        // The topic becomes the fragment of the address, so topic 3 opens the HTML file at
        // "#topic3".
        address.setFragment(QStringLiteral("topic") + QString::number(topic));
        OpenLinkOrSay(address, opener);
        return true;
    }
    const QString pdf = folder + QStringLiteral("/Help_") + code + QStringLiteral(".pdf");
    // False means that nothing was opened, and OpenHelp then shows its message instead.
    if (!QFileInfo(pdf).isFile())
        return false;
    auto *viewer = new PE_HelpDialog(gApp.GetCurrentPageId(), opener);
    if (gApp.MainWnd)
        CenterWidgetOnRect(viewer, gApp.MainWnd->geometry());
    viewer->PdfPath = pdf;
    viewer->CurrentPage = 1;
    viewer->ShowPdfPagePreview(pdf);
    viewer->setWindowModality(Qt::ApplicationModal);
    // show() returns at once, so the viewer lives on the heap and deletes itself when it is
    // closed.
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->show();
    return true;
}

int ScanResultPageWdgt::HelpTopic()
{
    // The state of the scan picks the topic: while one runs the answer is 2, or 4 for data
    // recovery with edition code 7; otherwise it is 3 or 5.
    const bool running = gApp.ScanRunning != 0;
    if (gApp.Product == ProductDataRecovery && gApp.EditionCode == 7)
        return running ? 4 : 5;
    return running ? 2 : 3;
}

QString ScanResultPageWdgt::HelpAnchor()
{
    switch (HelpTopic()) {
    case 2: return QStringLiteral("scan-running");
    case 3: return QStringLiteral("scan-results");
    case 4: return QStringLiteral("forensic-scan-running");
    default: return QStringLiteral("forensic-scan-results");
    }
}

// The installed manual's section first, then a help document beside the
// program.
void ScanResultPageWdgt::OpenHelp()
{
    if (gApp.Product != ProductDataRecovery && gApp.Product != ProductPhotoRecovery)
        return;
    const QUrl manual = platform::ManualPageUrl(
        gApp.Product == ProductPhotoRecovery ? QStringLiteral("lumarine") : QStringLiteral("salvorix"), HelpAnchor());
    if (!manual.isEmpty()) {
        OpenLinkOrSay(manual, this);
        return;
    }
    if (OpenHelpTopic(LanguageCode(ActiveLanguage()), HelpTopic(), this))
        return;
    gApp.DialogParent = gApp.MainWnd;
    gApp.ShowSmallMessageDlg(MsgIconInformation, tr("Help"), platform::ManualMissingText(), 1,
                             gApp.MainWnd ? gApp.MainWnd->geometry() : geometry(), this);
}

void ScanResultPageWdgt::OnAbout()
{
    gApp.DialogParent = gApp.MainWnd;
    // exec() blocks until the dialog is closed, so it can live on the stack; the lab-service
    // dialog is only shown and has to outlive its handler.
    AboutDlg dialog(gApp.GetCurrentPageId(), this);
    CenterWidgetOnRect(&dialog, gApp.MainWnd ? gApp.MainWnd->geometry() : geometry());
    dialog.exec();
}

void ScanResultPageWdgt::OnLabServices()
{
    gApp.DialogParent = gApp.MainWnd;
    auto *dialog = new LabServiceDlg(gApp.GetCurrentPageId(), this);
    CenterWidgetOnRect(dialog, gApp.MainWnd ? gApp.MainWnd->geometry() : geometry());
    dialog->ApplyThemeTextColor();
    dialog->show();
}

void ScanResultPageWdgt::OpenScanningDetails()
{
    gApp.DialogParent = gApp.MainWnd;
    if (gApp.MainWnd)
        gApp.MainWnd->ShowScanDetailsPanel();
}

void ScanResultPageWdgt::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // Distance from the frame's corner to the cursor, in screen coordinates; a move handler
        // can subtract it from the cursor position to place the window.
        m_DragOffset = event->globalPos() - frameGeometry().topLeft();
        DialogDragActive = false;
        if (QRect(0, 0, width(), height()).contains(event->pos())) {
            DialogDragActive = true;
            RaiseVisibleTopWindows();
        }
    }
    // The main window's own press handling decides about dragging.
    QMainWindow::mousePressEvent(event);
}

namespace {

void DropHover(QWidget *button)
{
    // An open popup takes the mouse, so the button may get no Leave event of its own and would
    // stay drawn as hovered. sendEvent delivers synchronously, which is why a stack event will do.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button, &leave);
    button->update();
}

} // namespace

void ScanResultPageWdgt::OnEventMenuShow()
{
    DropHover(m_pViewTypeButton);
}

void ScanResultPageWdgt::OnMenuBtnEventMenuShow()
{
    DropHover(m_pMoreOptionsButton);
}

void ScanResultPageWdgt::WireLeaveAndHelp()
{
    connect(m_pBackButton, &QPushButton::clicked, this, &ScanResultPageWdgt::OnBack);
    connect(m_pHelpButton, &QPushButton::clicked, this, &ScanResultPageWdgt::OpenHelp);
    // Pressing one of these buttons clears the hover look of the view button, whichever button was
    // pressed.
    for (MyButton *button : std::initializer_list<MyButton *>{m_pBackButton, m_pHelpButton, m_pFindButton,
                                                              m_pFindExpandButton, m_pViewTypeButton})
        connect(button, &MyButton::MousePressed, this, &ScanResultPageWdgt::OnEventMenuShow);
}
