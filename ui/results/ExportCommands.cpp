// "Export File List" on the result page: the file asked for, the refusal of
// a file on the scanned source, the switch to the folder tree, the numbered
// tree written as the HTML list with the wait dialog, and the outcome.
#include "ui/results/ScanResultPageWdgt.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/MainWindowLink.h"
#include "core/window/WindowHelpers.h"
#include "saving/ScanInfoRecentList.h"
#include "ui/kit/ExtendedSmallMessageDlg.h"
#include "ui/kit/MsgIconKind.h"
#include "ui/kit/ProgressDlg.h"
#include "ui/kit/ResultViews.h"
#include "ui/results/DetailsRows.h"
#include "ui/results/ExportFileList.h"
#include "ui/results/ExportShared.h"
#include "ui/setup/SetupPageFrame.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTextEdit>
#include <QTreeWidget>

namespace {

QRect MainArea(QWidget *fallback)
{
    return MainWindowWidget() ? MainWindowWidget()->geometry() : fallback->geometry();
}

void ShowWait(ProgressDlg *dialog, QWidget *page, const QString &message, const QString &title, int maximum)
{
    gApp.DialogParent = MainWindowWidget();
    CenterWidgetOnRect(dialog, MainArea(page));
    dialog->progressBar->reset();
    dialog->progressBar->setRange(0, maximum);
    dialog->InfoLabel->setText(message);
    if (QLabel *label = dialog->TitleTextLabel())
        label->setText(title);
    dialog->ApplyThemeTextColor();
    dialog->StartBusyAnimation();
    dialog->show();
}

void HideWait(ProgressDlg *dialog)
{
    dialog->StopBusyAnimation();
    dialog->hide();
}

} // namespace

QString ScanResultPageWdgt::AskExportFileName()
{
    const QString name = ExportDefaultName(QDateTime::currentDateTime());
    const QString caption = tr("Save File List");
    const QString filter = QStringLiteral("(*.htm)");
    if (ExportFileAnswer)
        return ExportFileAnswer(name);
    if (ActiveLanguage() == LanguageEN) {
        QFileDialog system(nullptr, caption, name, filter);
        system.setAcceptMode(QFileDialog::AcceptSave);
        system.setFileMode(QFileDialog::AnyFile);
        system.selectFile(name);
        return RunSystemFileDialog(system);
    }
    const QString withSuffix = name.endsWith(QLatin1String(".htm")) ? name : name + QStringLiteral(".htm");
    QFileDialog dialog(nullptr, caption, QDir::rootPath() + withSuffix, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    ApplyThemedFileDialogLook(dialog);
    const QStringList desktop = QStandardPaths::standardLocations(QStandardPaths::DesktopLocation);
    if (!desktop.isEmpty())
        dialog.setDirectory(desktop.first());
    dialog.selectFile(withSuffix);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

bool ScanResultPageWdgt::RefuseExportOnSource(const QString &path)
{
    if (!PathOnScanSource(path, gApp.SelectedDrive))
        return false;
    gApp.DialogParent = MainWindowWidget();
    gApp.ShowSmallMessageDlg(MsgIconInformation, tr("Invalid Destination"),
                             tr("You can't save on the partition from which you are recovering data. Select a "
                                "different partition to proceed."),
                             2, MainArea(this), this);
    return true;
}

bool ScanResultPageWdgt::WriteFolderTreeHtml(const QString &path, bool hashes,
                                             const std::function<PlaceholderList(int folders)> &placeholders,
                                             QString *error)
{
    if (gApp.ResultViewMode != 1) {
        ShowWait(m_pProgressDlg, this, tr("Switching to Tree View. Please wait..."), tr("Switching View"), 100);
        m_pProgressDlg->progressBar->setValue(90);
        OnNormalList();
        HideWait(m_pProgressDlg);
        if (gApp.ResultViewMode != 1) {
            *error = tr("The folder tree could not be shown. Try again when the list is filled.");
            return false;
        }
    }
    m_nNumberedTreeItems = NumberFolderTreeItems(*m_pNormalListTree);
    HtmlListJob job;
    job.headPath = hashes ? gApp.HashHtmlHeaderStartPath : gApp.HtmlHeaderStartPath;
    job.tailPath = hashes ? gApp.HashHtmlHeaderEndPath : gApp.HtmlHeaderEndPath;
    job.outPath = path;
    job.hashes = hashes;
    job.sourceKind = GetSourceFileSysKind();
    job.yearFirst = YearFirstDates();
    job.placeholders = placeholders(m_nNumberedTreeItems);
    ProgressDlg *wait = m_pProgressDlg;
    job.progress = [wait](int n) {
        if (n < 10 || n % 16 == 0)
            QCoreApplication::processEvents();
        wait->progressBar->setValue(n);
    };
    ShowWait(wait, this, tr("Saving Tree in HTML format. Please wait..."), tr("Saving Tree"), m_nNumberedTreeItems);
    const HtmlListResult result = WriteHtmlList(*m_pNormalListTree, job);
    HideWait(wait);
    if (!result.written)
        *error = result.error;
    return result.written;
}

void ScanResultPageWdgt::OnSaveInHTMLWindow()
{
    if (AnyJobRunning() || gApp.FoundChildrenIndex.isEmpty())
        return;
    const QString path = AskExportFileName();
    RaiseVisibleTopWindows();
    if (path.isEmpty() || RefuseExportOnSource(path))
        return;
    QString error;
    const auto placeholders = [](int folders) {
        return FileListPlaceholders(ExportSummaryText(gApp.FoundFileCount, folders, gApp.FoundTotalBytes,
                                                      ActiveLanguage() == LanguageKO),
                                    ReadSupportLink(), QDateTime::currentDateTime());
    };
    if (!WriteFolderTreeHtml(path, false, placeholders, &error)) {
        gApp.ShowSmallMessageDlg(MsgIconInformation, tr("Export File List"),
                                 tr("The file list could not be exported.") + QLatin1Char(' ') + error, 2,
                                 MainArea(this), this);
        return;
    }
    auto *done = new ExtendedSmallMessageDlg(gApp.GetCurrentPageId(), MsgIconInformation, this);
    done->setAttribute(Qt::WA_DeleteOnClose);
    done->SetTitle(tr("Export File List"));
    CenterWidgetOnRect(done, MainArea(this));
    done->textEdit->clear();
    done->textEdit->setAlignment(Qt::AlignLeft);
    done->textEdit->append(QString());
    done->textEdit->append(QString());
    done->textEdit->append(tr("File list exported successfully."));
    done->OkButton->show();
    done->ViewDetailsButton->hide();
    done->show();
}
