// Hashes of the marked files on the result page: "Generate Hash" with its
// confirmation, the hash-only run of the saving worker followed in its own
// progress window, the count of hash values among the found files, and the
// HTML list with hash values written after a saving run.
#include "ui/results/ScanResultPageWdgt.h"

#include "core/FileHashing.h"
#include "core/HashAlgorithmTable.h"
#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/MainWindowLink.h"
#include "core/window/WindowHelpers.h"
#include "model/FoundEntry.h"
#include "platform/Platform.h"
#include "platform/SettingsStore.h"
#include "saving/ScanInfoRecentList.h"
#include "ui/kit/ExtendedMessageDlg.h"
#include "ui/kit/MsgIconKind.h"
#include "ui/kit/ResultViews.h"
#include "ui/results/DetailsRows.h"
#include "ui/results/ExportFileList.h"
#include "ui/results/ExportShared.h"
#include "ui/results/SavingRunDialogs.h"
#include "ui/results/ResultPageState.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QMutexLocker>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>

namespace {

QRect MainArea(QWidget *fallback)
{
    return MainWindowWidget() ? MainWindowWidget()->geometry() : fallback->geometry();
}

} // namespace

qint64 ScanResultPageWdgt::MarkedFilesOfShownList() const
{
    const quint32 view = gApp.ResultViewMode;
    if (view < 1 || view > 4)
        return 0;
    return gPageState.SelectionTotals.Files[view - 1];
}

void ScanResultPageWdgt::OnGetHashOfSelectedFiles()
{
    gApp.DialogParent = MainWindowWidget();
    if (MarkedFilesOfShownList() <= 0) {
        gApp.ShowSmallMessageDlg(MsgIconInformation, tr("No files selected."),
                                 tr("Select files to generate hashes using the specified hashing algorithm in "
                                    "Forensic Settings."),
                                 1, MainArea(this), this);
        return;
    }
    if (AnyJobRunning())
        return;
    ExtendedMessageDlg ask(gApp.GetCurrentPageId(), MsgIconInformation, this);
    CenterWidgetOnRect(&ask, MainArea(this));
    ask.SetTitle(tr("Generate Hash"));
    ask.textEdit->clear();
    ask.textEdit->setAlignment(Qt::AlignLeft);
    QTextCursor cursor = ask.textEdit->textCursor();
    QTextCharFormat bold;
    bold.setFont(QFont(QStringLiteral("Roboto"), 11, 75));
    QTextCharFormat body;
    body.setFont(QFont(QStringLiteral("Roboto"), 10));
    cursor.insertBlock();
    cursor.insertText(tr("This will generate the hash for all selected files."), bold);
    cursor.insertBlock();
    cursor.insertBlock();
    cursor.insertText(tr("Hashes for all selected files will be created using the hashing algorithm specified in "
                         "the Forensic Settings."),
                      body);
    ask.YesButton->hide();
    ask.NoButton->hide();
    ask.CancelButton->show();
    ask.ProceedButton->setText(tr("Proceed"));
    ask.ProceedButton->show();
    if (ask.exec() != QDialog::Accepted || !ask.ProceedButton->isChecked())
        return;
    SetupHashColumns(true);
    WireHashRun();
    m_SavingFilesThread.SetHashParams();
}

void ScanResultPageWdgt::WireHashRun()
{
    if (m_bHashRunWired)
        return;
    m_bHashRunWired = true;
    QSavingFilesThread *t = &m_SavingFilesThread;
    connect(t, &QSavingFilesThread::HashProcessStart, this, &ScanResultPageWdgt::OnHashProcessStart);
    connect(t, &QSavingFilesThread::HashProcessFinish, this, &ScanResultPageWdgt::OnHashProcessFinish);
    // The progress of the run reaches its window while one is open.
    connect(t, &QSavingFilesThread::SetProgressMsg1, this, [this](const QString &text) {
        if (m_pHashProgress)
            m_pHashProgress->prgMsg1->setPlainText(text);
    });
    connect(t, &QSavingFilesThread::SetProgressMsg3, this, [this](const QString &text) {
        if (m_pHashProgress)
            m_pHashProgress->prgMsg3->setPlainText(
                QFontMetrics(m_pHashProgress->prgMsg3->font())
                    .elidedText(text, Qt::ElideMiddle, m_pHashProgress->prgMsg3->width()));
    });
    connect(t, &QSavingFilesThread::SetProgressRange, this, [this](unsigned long maximum) {
        if (m_pHashProgress) {
            m_pHashProgress->prgBarMain->reset();
            m_pHashProgress->prgBarMain->setRange(0, int(qMin<unsigned long>(maximum, INT_MAX)));
        }
    });
    connect(t, &QSavingFilesThread::SavingProgress, this, [this](unsigned long value) {
        if (m_pHashProgress)
            m_pHashProgress->prgBarMain->setValue(int(qMin<unsigned long>(value, INT_MAX)));
    });
}

void ScanResultPageWdgt::OnHashProcessStart()
{
    gApp.DialogParent = MainWindowWidget();
    delete m_pHashProgress;
    // The saving run's progress window in its hash form: its title, and
    // Stop asks whether to abort the hash generation.
    m_pHashProgress = new QSavingProgress(gApp.GetCurrentPageId(), true, this);
    for (QTextEdit *line : {m_pHashProgress->prgMsg1, m_pHashProgress->prgMsg2, m_pHashProgress->prgMsg3})
        line->clear();
    m_pHashProgress->prgBarMain->reset();
    m_pHashProgress->prgBarTemp->hide();
    m_pHashProgress->stopBtn->setEnabled(true);
    CenterWidgetOnRect(m_pHashProgress, MainArea(this));
    m_pHashProgress->show();
}

void ScanResultPageWdgt::OnHashProcessFinish(bool aborted)
{
    if (m_pHashProgress) {
        m_pHashProgress->hide();
        m_pHashProgress->deleteLater();
        m_pHashProgress = nullptr;
    }
    ResetMarksAfterSave();
    gApp.DialogParent = MainWindowWidget();
    gApp.ShowSmallMessageDlg(MsgIconInformation, tr("Create Hash"),
                             aborted ? tr("Hash creation of the selected files has been aborted.")
                                     : tr("Hash of selected files created successfully. Refresh the folder or "
                                          "choose it again to view the file hashes."),
                             1, MainArea(this), this);
}

qint64 ScanResultPageWdgt::GetHashCountIfExist() const
{
    const quint8 sourceKind = GetSourceFileSysKind();
    qint64 count = 0;
    for (QTreeWidgetItemIterator it(m_pNormalListTree); *it; ++it) {
        const quint32 id = (*it)->text(1).toUInt();
        const quint32 kind = (*it)->text(8).toUInt();
        QList<FoundEntry *> children;
        {
            QMutexLocker lock(&gApp.FoundModelMutex);
            children = gApp.FoundChildrenIndex.values(id);
        }
        for (const FoundEntry *e : qAsConst(children)) {
            if (e->parentId != id || IsFolderEntry(*e) || !MatchesFolderFileSystem(id, kind, *e, sourceKind))
                continue;
            for (const QString &text : EntryHashTexts(*e)) {
                if (!text.isEmpty() && ++count > 2)
                    return 3;
            }
        }
    }
    return count;
}

bool ScanResultPageWdgt::OnSaveHashInHTMLWindow(const QString &root)
{
    m_strHashListPath.clear();
    m_strHashListError.clear();
    std::unique_ptr<platform::SettingsStore> store = platform::Settings().Open(UserStoreLocation(gApp.Product));
    if (!store || !store->Value(QStringLiteral("SaveHashInHTML"), false).toBool())
        return false;
    const int place = store->Value(QStringLiteral("SaveHashInHTMLLocValue"), 0).toInt();
    QString folder;
    if (place == 1)
        folder = root;
    else if (place == 2)
        folder = store->Value(QStringLiteral("HTMLCustomLocPath")).toString();
    // No place (an empty chosen folder included): nothing is written.
    if (folder.isEmpty())
        return false;
    const QString path = folder + QLatin1Char('/') + ExportDefaultName(QDateTime::currentDateTime())
                         + QStringLiteral(".htm");
    if (PathOnScanSource(path, gApp.SelectedDrive)) {
        m_strHashListError = tr("The hash list was not written: its folder lies on the scanned source.");
        return false;
    }
    const auto placeholders = [](int folders) {
        return HashListPlaceholders(ExportSummaryText(gApp.FoundFileCount, folders, gApp.FoundTotalBytes,
                                                      ActiveLanguage() == LanguageKO),
                                    QDateTime::currentDateTime());
    };
    QString error;
    if (!WriteFolderTreeHtml(path, true, placeholders, &error)) {
        m_strHashListError = tr("The hash list could not be written.") + QLatin1Char(' ') + error;
        return false;
    }
    m_strHashListPath = path;
    return true;
}

void ScanResultPageWdgt::ApplyHashListOutcome(SavedHashRow &row, const QString &root, bool logOn)
{
    if (OnSaveHashInHTMLWindow(root)) {
        row.hashPath = m_strHashListPath;
        return;
    }
    // Nothing was written: never claimed as saved in the HTML.
    row.hashPath.clear();
    row.buttonShown = false;
    row.labelShown = true;
    if (!m_strHashListError.isEmpty())
        row.label = m_strHashListError;
    else if (logOn)
        row.label = tr("Hash values saved in the logs.");
    else
        row.label = tr("No hash list was written: no folder is chosen for it.");
}
