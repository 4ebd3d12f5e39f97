// "Save Repaired Files": the folder the user picks, the folder and
// file-exists questions, the copy of every checked, visible result row from
// the work folder into "RepairedFiles" there, and the saving-finished
// dialog, which tells how many files were written and why any was not.
// The work folder and the damaged originals are only read.
#include "photo_repair/ui/BrowseRepairDlg.h"

#include "core/window/WindowHelpers.h"
#include "photo_repair/engine/RepairState.h"
#include "photo_repair/engine/SaveFile.h"
#include "photo_repair/engine/SaveResults.h"
#include "photo_repair/ui/PhotoDialogs.h"
#include "photo_repair/ui/SaveDialogs.h"
#include "ui/repair_kit/RepairWidgets.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QTreeWidgetItem>
#include <QTreeWidgetItemIterator>

namespace {

// A row the user sees: neither it nor a row above it is hidden.
bool Visible(const QTreeWidgetItem *row)
{
    for (; row; row = row->parent()) {
        if (row->isHidden())
            return false;
    }
    return true;
}

bool Checked(const QTreeWidgetItem *row)
{
    return row->data(0, Qt::CheckStateRole).isValid() && row->checkState(0) == Qt::Checked;
}

// The results a save copies: repaired JPEGs and their thumbnails, rebuilt
// HEIC photos. Other rows (a camera file's own row) have no file to copy.
bool HasResultFile(const QString &suffix)
{
    const QString upper = suffix.toUpper();
    return upper == QLatin1String("JPG") || upper == QLatin1String("JPEG") || upper == QLatin1String("HEIC")
           || upper == QLatin1String("HEIF");
}

} // namespace

void BrowseRepairDlg::SaveImage()
{
    const QString caption = tr("Select Folder");
    const QString start = QDir::homePath();
    const QString chosen = ChooseFolder ? ChooseFolder(this, caption, start)
                                        : QFileDialog::getExistingDirectory(this, caption, start,
                                                                            QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty())
        return;
    const QString root = QDir::cleanPath(chosen);

    // This save's two questions, centred on the window; the next save makes
    // new ones.
    auto folderQuestion = std::make_unique<FolderExist>(root, QStringLiteral("RepairedFiles"));
    auto fileQuestion = std::make_unique<AlreadyExistFileDlg>();
    CenterWidgetOnRect(folderQuestion.get(), geometry());
    CenterWidgetOnRect(fileQuestion.get(), geometry());
    RepairState::FolderExistDialog = std::move(folderQuestion);
    RepairState::FileExistDialog = std::move(fileQuestion);

    if (BeginSavingResults(root)) {
        const SaveOutcome outcome = SaveCheckedRepairedFiles(RepairState::WorkFolder);
        if (outcome.handled > 0) {
            SavingFinishDlg finished(this, root + QLatin1Char('/') + RepairState::OutputFolderName);
            finished.ShowOutcome(outcome.written, outcome.tried, outcome.failures);
            CenterWidgetOnRect(&finished, geometry());
            if (RunSavingFinish)
                RunSavingFinish(finished);
            else
                finished.exec();
        }
    }
    RepairState::FolderExistDialog.reset();
    RepairState::FileExistDialog.reset();
}

BrowseRepairDlg::SaveOutcome BrowseRepairDlg::SaveCheckedRepairedFiles(const QString &workFolder)
{
    SaveOutcome outcome;
    const bool heicResults = QFileInfo(workFolder + QStringLiteral("/HEIC_Repaired")).isDir();
    // A level that cannot be made fails the copies into it, each with the
    // reason.
    MakeOutputSubfolders(heicResults);

    for (QTreeWidgetItemIterator it(m_resultList); *it; ++it) {
        QTreeWidgetItem *row = *it;
        if (!Checked(row) || !Visible(row))
            continue;
        const QString name = row->text(0);
        const QString suffix = QFileInfo(name).suffix();
        if (HasResultFile(suffix)) {
            ++outcome.tried;
            QString error;
            if (CopyResultToDestination(name, suffix, nullptr, &error))
                ++outcome.written;
            else
                outcome.failures << tr("%1: %2").arg(name, error);
        }
        row->setCheckState(0, Qt::Unchecked);
        ++outcome.handled;
        checkBox1_2->setCheckState(Qt::Unchecked);
    }

    SaveRepairBtn->show();
    SaveRepairBtn->setEnabled(false);
    for (QTreeWidgetItemIterator it(m_resultList); *it; ++it) {
        if (Checked(*it))
            (*it)->setCheckState(0, Qt::Unchecked);
    }
    RepairState::FolderOverwrite = 0;
    return outcome;
}
