#include "raid_vm/VirtualSourceClose.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/MainWindowLink.h"
#include "core/window/WindowHelpers.h"
#include "platform/Platform.h"
#include "platform/SettingsStore.h"
#include "ui/kit/ExtendedMessageDlg.h"
#include "ui/kit/MsgIconKind.h"
#include "lab/LabConsultDlg.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>

namespace {

QRect MainWindowArea(const QWidget *page)
{
    if (QWidget *window = MainWindowWidget())
        return window->geometry();
    return page ? page->geometry() : QRect();
}

QString CloseQuestion(bool raidPage)
{
    const char *context = "VirtualSourceClose";
    if (gApp.Product == ProductPhotoRecovery)
        return QCoreApplication::translate(context, "Do you want to close Lumarine ?");
    if (raidPage && gApp.EditionCode == 6)
        return QCoreApplication::translate(context, "Do you want to close Corvanta ?");
    if (raidPage && gApp.EditionCode == 7)
        return QCoreApplication::translate(context, "Do you want to close Tessarch ?");
    return QCoreApplication::translate(context, "Do you want to close Salvorix ?");
}

} // namespace

bool VirtualSourceWorkerRuns()
{
    return gApp.WorkerBusy || gApp.ScanRunning;
}

bool AskCloseProgram(QWidget *page, bool raidPage)
{
    gApp.DialogParent = MainWindowWidget();
    ExtendedMessageDlg dialog(gApp.GetCurrentPageId(), MsgIconQuestion, raidPage ? nullptr : page);
    dialog.setObjectName(QStringLiteral("CloseQuestion"));
    CenterWidgetOnRect(&dialog, MainWindowArea(page));
    dialog.SetTitle(QCoreApplication::translate("VirtualSourceClose", "Exit"));
    QTextEdit *text = dialog.textEdit;
    QTextCursor cursor(text->document());
    cursor.movePosition(QTextCursor::Start);
    text->clear();
    text->setAlignment(Qt::AlignLeft);
    QTextCharFormat format;
    format.setFont(QFont(QStringLiteral("Roboto"), 10));
    cursor.insertBlock();
    cursor.insertBlock();
    cursor.insertText(CloseQuestion(raidPage), format);
    cursor.insertBlock();
    dialog.YesButton->show();
    dialog.NoButton->show();
    dialog.ProceedButton->hide();
    dialog.CancelButton->hide();
    return dialog.exec() == QDialog::Accepted && dialog.YesButton->isChecked();
}

void QuitFromVirtualSourcePage(QWidget *page)
{
    const std::unique_ptr<platform::SettingsStore> key =
        platform::Settings().Open(platform::SettingsLocationForRegistryPath(gApp.SettingsRegPath));
    if (key && key->Value(QStringLiteral("LabConsultation"), false).toBool())
        OfferLabConsultationOnClose(page);
    else
        CloseAllAndQuit(page);
}

void OfferLabConsultationOnClose(QWidget *page)
{
    if (RunLabConsultationOffer(page, MainWindowArea(page)))
        CloseAllAndQuit(page);
}

void ConfirmVirtualSourceClose(QWidget *page, bool raidPage)
{
    if (VirtualSourceWorkerRuns())
        return;
    if (AskCloseProgram(page, raidPage))
        QuitFromVirtualSourcePage(page);
}
