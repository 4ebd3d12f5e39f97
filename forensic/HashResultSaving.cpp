// The saving of the hash result page: the question, the checks of the HTML
// path, the HTML list with hash values (written here, in the GUI thread,
// folder by folder) and the hash logs (on the saving worker), and the
// notice of what was saved and what could not be.
#include "forensic/ForensicHashResultWdgt.h"

#include "core/GlobalApp.h"
#include "core/SizeOfDrive.h"
#include "core/StartupChoices.h"
#include "core/window/MainWindowLink.h"
#include "core/window/WindowHelpers.h"
#include "forensic/HashSaveConfirmDlg.h"
#include "raid_vm/SourcePageLook.h"
#include "ui/kit/MsgIconKind.h"
#include "ui/kit/SaveMessageWdgt.h"
#include "ui/kit/ResultViews.h"
#include "ui/results/ExportPlaceholders.h"
#include "ui/results/ExportRecordText.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSaveFile>
#include <QTreeWidgetItemIterator>

namespace {

QWidget *NoticeParent(QWidget *page) { return MainWindowWidget() ? MainWindowWidget() : page; }

} // namespace

QString ForensicHashResultWdgt::SanitizeFileName(const QString &name)
{
    return ExportNameText(name);
}

QTreeWidgetItem *ForensicHashResultWdgt::FindOrAddChildItem(QTreeWidgetItem *parent, const QString &text)
{
    for (int i = 0; i < parent->childCount(); ++i) {
        if (parent->child(i)->text(0) == text)
            return parent->child(i);
    }
    auto *item = new QTreeWidgetItem(parent);
    item->setText(0, text);
    return item;
}

QString ForensicHashResultWdgt::GetChildFolderNumbers(const QTreeWidgetItem *item)
{
    QStringList numbers;
    for (int i = 0; i < item->childCount(); ++i)
        numbers << item->child(i)->text(11).trimmed();
    return numbers.join(QLatin1Char('*'));
}

void ForensicHashResultWdgt::BuildFolderTree()
{
    m_folderKeys.clear();
    QTreeWidgetItem *root = FolderTree->invisibleRootItem();
    for (int r = 0; r < m_results.Size(); ++r) {
        const QString &display = m_results.At(r).displayPath;
        const int cut = display.lastIndexOf(QLatin1Char('/'));
        const QString folder = cut < 0 ? display : display.left(cut);
        QTreeWidgetItem *item = root;
        QStringList walked;
        for (const QString &part : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            item = FindOrAddChildItem(item, part);
            walked << part;
            item->setData(0, Qt::UserRole, QLatin1Char('/') + walked.join(QLatin1Char('/')));
        }
        if (item == root)
            continue;
        QStringList &keys = m_folderKeys[item];
        if (!keys.contains(folder))
            keys << folder;
    }
    int number = 0;
    for (QTreeWidgetItemIterator it(FolderTree); *it; ++it, ++number) {
        QTreeWidgetItem *item = *it;
        item->setText(10, item->parent() ? item->parent()->text(10) + QLatin1Char('\\') + SanitizeFileName(item->text(0))
                                         : item->text(0));
        item->setText(11, QString::number(number));
    }
}

bool ForensicHashResultWdgt::ExportHashHtml(const QString &path)
{
    m_htmlError.clear();
    m_htmlExporting = true;
    const auto done = qScopeGuard([this] { m_htmlExporting = false; });
    BuildFolderTree();
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        m_htmlError = tr("The HTML hash list %1 could not be written: %2.").arg(path, out.errorString());
        return false;
    }
    QFile head(gApp.HashHtmlHeaderStartPath);
    if (head.open(QIODevice::ReadOnly))
        out.write(head.readAll());

    const QString fileKind = tr("File");
    const ExportRowTexts folderRow{tr("Folder"), QStringLiteral("--"), QStringLiteral("--"), {}};
    quint64 files = 0;
    quint64 total = 0;
    for (QTreeWidgetItemIterator it(FolderTree); *it; ++it) {
        QCoreApplication::processEvents();
        const QTreeWidgetItem *item = *it;
        FolderRecordText record(item->text(10), true);
        record.SetFolder(folderRow);
        for (const QString &key : m_folderKeys.value(item)) {
            for (quint32 number : m_results.FolderFiles(key)) {
                const HashResultRecord *file = m_results.Find(number);
                if (!file)
                    continue;
                const QFileInfo info(file->path);
                const quint64 size = info.exists() ? quint64(info.size()) : 0;
                ExportRowTexts row{fileKind, QStringLiteral("--"), QStringLiteral("--"), {}};
                if (file->unreadable || file->values.isEmpty()) {
                    for (int i = 0; i < m_codes.size(); ++i)
                        row.hashes << QString();
                } else {
                    for (const HashResultValue &value : file->values)
                        row.hashes << QString::fromLatin1(value.hex);
                }
                record.AddFile(SanitizeFileName(info.fileName()), size, row);
                ++files;
                total += size;
            }
        }
        record.Finish(GetChildFolderNumbers(item));
        out.write(record.Bytes());
    }

    QFile tail(gApp.HashHtmlHeaderEndPath);
    if (tail.open(QIODevice::ReadOnly)) {
        QByteArray bytes = tail.readAll();
        const int zero = bytes.indexOf('\0');
        if (zero >= 0)
            bytes.truncate(zero);
        QString text = QString::fromUtf8(bytes);
        const QString summary = tr("Total files: ") + QString::number(files) + QStringLiteral(", ")
                                + tr("Total files size: ") + SizeOfDrive(qint64(total));
        for (const auto &placeholder : HashListPlaceholders(summary, QDateTime::currentDateTime()))
            text.replace(placeholder.first, placeholder.second, Qt::CaseSensitive);
        out.write(text.toUtf8());
    }
    if (!out.commit()) {
        m_htmlError = tr("The HTML hash list %1 could not be written: %2.").arg(path, out.errorString());
        return false;
    }
    if (!m_logChosen)
        ShowSavedNotice(tr("Hash values saved in the HTML."), path);
    return true;
}

void ForensicHashResultWdgt::SaveHashResults()
{
    if (JobRunning() || m_results.IsEmpty())
        return;
    m_htmlWritten = false;
    m_logChosen = false;
    m_htmlPath.clear();
    m_htmlError.clear();
    // One dialog per request; it goes when the answers are read.
    HashSaveConfirmDlg dialog(gApp.GetCurrentPageId(), this);
    CenterWidgetOnRect(&dialog, source_page::MainWindowArea());
    dialog.SetThemePalette();
    dialog.ResetChoices();
    if (m_beforeSaveDialog)
        m_beforeSaveDialog(dialog);
    const bool proceed = dialog.exec() == QDialog::Accepted && dialog.ProceedButton->isChecked();
    const bool html = dialog.ExportHashCheckBox->isChecked();
    const QString path = dialog.PathLineEdit->text();
    m_logChosen = proceed && dialog.SaveHashInLogCheckBox->isChecked();
    if (!proceed)
        return;

    if (html) {
        const QString choose = tr("Choose a valid destination to save file list with the hash values.");
        const QFileInfo info(path);
        const QString name = info.fileName().trimmed();
        QString title;
        QString text = choose;
        if (path.isEmpty()) {
            title = tr("No Destination Selected");
        } else if (!QDir(info.absolutePath()).exists()) {
            title = tr("Invalid Destination");
        } else if (name.size() < 4 || name.right(4).compare(QLatin1String(".htm"), Qt::CaseInsensitive) != 0) {
            title = tr("Invalid File Name");
            text = tr("The file name has no extension.");
        }
        if (!title.isEmpty()) {
            gApp.DialogParent = MainWindowWidget();
            gApp.ShowSmallMessageDlg(MsgIconInformation, title, text, 1, source_page::MainWindowArea(),
                                     NoticeParent(this));
            m_logChosen = false;
            return;
        }
        // The name as checked: blanks around it are not part of the file's name.
        m_htmlPath = info.absolutePath() + QLatin1Char('/') + name;
        m_htmlWritten = ExportHashHtml(m_htmlPath);
        if (!m_htmlWritten && !m_logChosen)
            ShowSaveProblems(MsgIconWarning, QString(), {m_htmlError});
    }
    if (m_logChosen)
        m_saveWorker.StartSaving(&m_results, m_codes);
}

void ForensicHashResultWdgt::HashSaveComplete(bool aborted)
{
    if (aborted) {
        gApp.DialogParent = MainWindowWidget();
        gApp.ShowSmallMessageDlg(MsgIconInformation, tr("Save hash"), tr("Hash saving process aborted."), 1,
                                 source_page::MainWindowArea(), NoticeParent(this));
        return;
    }
    QStringList problems = m_saveWorker.Failures();
    if (!m_htmlError.isEmpty())
        problems.prepend(m_htmlError);
    const int written = m_saveWorker.LogsWritten();
    const QStringList renamed = m_saveWorker.Renamed();
    const QString htmlSaved = m_htmlWritten ? tr("The HTML hash list was saved as %1.").arg(m_htmlPath) : QString();
    if (problems.isEmpty()) {
        const QString text =
            m_htmlWritten ? tr("Hash values saved in the logs and HTML.") : tr("Hash values saved in the logs.");
        if (renamed.isEmpty())
            ShowSavedNotice(text, m_htmlWritten ? m_htmlPath : QString());
        else
            // Too long for the notice's line: the names in a message of their own.
            ShowSaveProblems(MsgIconInformation, htmlSaved.isEmpty() ? text : text + QLatin1Char(' ') + htmlSaved,
                             renamed);
        return;
    }
    QStringList saved;
    if (m_htmlWritten)
        saved << htmlSaved;
    if (written > 0)
        saved << tr("Hash logs saved: %1 of %2.").arg(written).arg(m_results.Size());
    else
        saved << tr("No hash log was saved.");
    ShowSaveProblems(MsgIconWarning, saved.join(QLatin1Char(' ')), renamed + problems);
}

void ForensicHashResultWdgt::ShowSavedNotice(const QString &text, const QString &htmlPath)
{
    auto *notice = new SaveMessageWdgt(gApp.GetCurrentPageId(), this);
    notice->setObjectName(QStringLiteral("HashSavedNotice"));
    notice->setAttribute(Qt::WA_DeleteOnClose);
    CenterWidgetOnRect(notice, source_page::MainWindowArea());
    notice->ApplyThemeTextColor();
    notice->HashDescLabel->setText(text);
    notice->DataZozozudiDescLabel->hide();
    notice->RecoverDataClickButton->hide();
    if (htmlPath.isEmpty())
        notice->HashClickButton->hide();
    else
        notice->SetHashFilePath(htmlPath);
    notice->show();
}

void ForensicHashResultWdgt::ShowSaveProblems(int icon, const QString &saved, const QStringList &problems)
{
    QString text = saved;
    for (const QString &problem : problems)
        text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + problem;
    gApp.DialogParent = MainWindowWidget();
    gApp.ShowSmallMessageDlg(icon, tr("Save hash"), text, 1, source_page::MainWindowArea(),
                             NoticeParent(this));
}
