// The repair page's list while a job reports: the row taken up, each
// video's outcome on its own row, the failed rows locked for an advance
// run, the stop question, the select-all box and the hand-off of the save
// dialog.
#include "video_repair/ui/VideoRepairWindow.h"

#include "core/window/WindowHelpers.h"
#include "platform/FileAttributes.h"
#include "ui/repair_kit/RepairProgram.h"
#include "ui/repair_kit/RepairWidgets.h"
#include "video_repair/engine/VideoRepairState.h"
#include "video_repair/ui/KinoveldProgram.h"
#include "video_repair/ui/VideoMessageDialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QtDebug>

namespace {

// The status cell's role that holds what a partial repair kept.
constexpr int kKeptPartRole = Qt::UserRole + 1;

// The queue cell's marks. A row starts at "4" and turns to "5" when the job takes it up; nothing
// here sets it back. That is what lets the search for the next video pass over rows already begun.
const QString kQueued = QStringLiteral("4");
const QString kTakenUp = QStringLiteral("5");

// Compares cleaned paths as text, with case and without touching the disk: C:/v/x/../a.mp4 equals
// C:/v/a.mp4. The test for empty keeps two rows without a path from counting as the same video.
bool SamePath(const QString &a, const QString &b)
{
    return !a.isEmpty() && QDir::cleanPath(a) == QDir::cleanPath(b);
}

// A repaired file counts once it is there and holds something.
bool OutputPresent(const QString &path)
{
    // A new QFileInfo looks at the disk on each call, so an output deleted since its repair counts
    // as missing.
    const QFileInfo output(path);
    return output.isFile() && output.size() > 0;
}

// Gives the row buttons the look of links.
QFont UnderlinedButtonFont()
{
    QFont font(QStringLiteral("Segoe UI Semibold"), 10);
    font.setUnderline(true);
    return font;
}

// Returns the untranslated source text. The macro only marks it for the catalogue; SetRowStatus
// translates it, so the context named here has to stay that of the window class. With no default
// branch, a compiler can warn when a new state lacks its text.
const char *StatusText(RepairRowState state)
{
    switch (state) {
    case RepairRowState::Queued:
        return QT_TRANSLATE_NOOP("VideoRepairWindow", "Queued");
    case RepairRowState::Processing:
        return QT_TRANSLATE_NOOP("VideoRepairWindow", "Processing");
    case RepairRowState::Repaired:
        return QT_TRANSLATE_NOOP("VideoRepairWindow", "Completed");
    case RepairRowState::NotRepaired:
        return QT_TRANSLATE_NOOP("VideoRepairWindow", "Awaiting Action");
    case RepairRowState::Failed:
        return QT_TRANSLATE_NOOP("VideoRepairWindow", "Failed");
    case RepairRowState::Aborted:
        return QT_TRANSLATE_NOOP("VideoRepairWindow", "Aborted");
    }
    return "";
}

} // namespace

// Adds a row, its button and its record together, each at the end of its list. Row i and record i
// therefore belong together, and RecordOfRow relies on this: sorting the view, or removing a row
// without its record, would pair buttons with the wrong videos.
QTreeWidgetItem *VideoRepairWindow::AddQueuedRepairRow(unsigned int id, const QString &sourcePath,
                                                       const QString &outputPath)
{
    // Column indexes start at 0, so holding QueueColumn takes QueueColumn + 1 columns.
    if (RepairView->columnCount() < QueueColumn + 1)
        SetRepairViewHeaders();
    auto *row = new QTreeWidgetItem(RepairView);
    row->setText(NameColumn, QFileInfo(sourcePath).fileName());
    // The columns cut long names in the middle; the tips hold them whole.
    row->setToolTip(NameColumn, sourcePath);
    row->setToolTip(1, sourcePath);
    row->setCheckState(NameColumn, Qt::Checked);
    row->setText(OutputColumn, outputPath);
    // An invalid colour tells SetRowStatus to leave the cell's colour as it is.
    SetRowStatus(row, RepairRowState::Queued, QColor());
    row->setText(ProgressColumn, QStringLiteral("0"));
    row->setText(SourceColumn, sourcePath);
    row->setText(QueueColumn, kQueued);
    auto *button = new CustomButton(RepairView);
    button->ID = id;
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // The view takes ownership of the button here, so it must not be deleted elsewhere.
    RepairView->setItemWidget(row, ActionColumn, button);
    RepairViewRecords.append(RepairViewRecord{id, sourcePath, button});
    return row;
}

// Writes the state twice: as translated text for the user and as a number under UserRole for the
// code. Read it back through RowState, since the text changes with the language. The kept part
// must be stored or cleared before the call, because it decides the wording: with "audio" stored,
// a repaired row reads "Partly repaired: audio" instead of "Completed".
void VideoRepairWindow::SetRowStatus(QTreeWidgetItem *row, RepairRowState state, const QColor &colour)
{
    const QString kept = KeptPart(row);
    if (state == RepairRowState::Repaired && !kept.isEmpty())
        row->setText(StatusColumn, tr("Partly repaired: %1").arg(kept));
    else
        row->setText(StatusColumn, tr(StatusText(state)));
    row->setData(StatusColumn, Qt::UserRole, int(state));
    if (colour.isValid())
        row->setForeground(StatusColumn, colour);
}

// A cell that was given no state converts to 0 and so reads as whichever state has that value.
RepairRowState VideoRepairWindow::RowState(const QTreeWidgetItem *row)
{
    return RepairRowState(row->data(StatusColumn, Qt::UserRole).toInt());
}

// Empty means that no partial result is recorded: the row was repaired whole, or has no repaired
// outcome.
QString VideoRepairWindow::KeptPart(const QTreeWidgetItem *row)
{
    return row->data(StatusColumn, kKeptPartRole).toString();
}

QString VideoRepairWindow::PartlyRepairedLines(const QStringList &partly)
{
    // One heading line, then one line for each entry, so two videos make three lines.
    return tr("Partly repaired, not whole:") + QLatin1Char('\n') + partly.join(QLatin1Char('\n'));
}

// Copies the record into the member CurrentRowButton and returns a reference to that member. The
// next call overwrites it, so take what is needed at once and do not hold the reference across
// calls. An index out of range gives the blank record, which is why callers test Button before
// using it.
const RepairViewRecord &VideoRepairWindow::RecordOfRow(int index)
{
    static const RepairViewRecord kNone;
    CurrentRowButton = index >= 0 && index < RepairViewRecords.size() ? RepairViewRecords.at(index) : kNone;
    return CurrentRowButton;
}

// Gives the button the look of its row's outcome and shows it again after OnWriteProcessingStatus
// hid it. A null button is accepted and ignored.
void VideoRepairWindow::StyleActionButton(CustomButton *button, const QString &text, const char *sheet,
                                          const QColor &colour)
{
    if (!button)
        return;
    button->setFont(UnderlinedButtonFont());
    button->setStyleSheet(QLatin1String(sheet));
    button->setText(text);
    QPalette palette = button->palette();
    // Only the active colour group changes; the inactive and disabled groups keep their own text
    // colour.
    palette.setColor(QPalette::Active, QPalette::ButtonText, colour);
    button->setPalette(palette);
    button->SetWithheld(false); // a new outcome of its row
    button->show();
}

// The job names the video it takes up by its full path: the queued row of
// that video, or in an advance run the row it left not repaired. A name the
// list does not hold as a source falls back to the next queued row.
void VideoRepairWindow::OnWriteProcessingStatus(const QString &inputPath)
{
    // Once a stop is requested, late reports are dropped, so they cannot change rows that the
    // abort report is to mark.
    if (gVideoRepair.RepairStopRequested)
        return;
    // Forgotten before the search, so that a report without a match does not leave the previous
    // video's row as the target of the next outcome.
    m_processingRow = -1;
    const int rows = RepairView->topLevelItemCount();
    // Gives the first matching row from the top, or -1. The three searches below go from the
    // strictest match to the loosest, each running only when the one before found nothing.
    const auto find = [&](const std::function<bool(const QTreeWidgetItem *)> &match) {
        for (int i = 0; i < rows; ++i) {
            if (match(RepairView->topLevelItem(i)))
                return i;
        }
        return -1;
    };
    // Asking for the queued mark keeps duplicates apart: if a video stands in rows 0 and 2, the
    // first report turns row 0 to "5", and the second then finds row 2.
    int found = find([&](const QTreeWidgetItem *row) {
        return row->text(QueueColumn) == kQueued && SamePath(row->text(SourceColumn), inputPath);
    });
    if (found < 0)
        found = find([&](const QTreeWidgetItem *row) {
            return row->text(ResultColumn) == QLatin1String("0") && SamePath(row->text(SourceColumn), inputPath);
        });
    if (found < 0)
        found = find([](const QTreeWidgetItem *row) { return row->text(QueueColumn) == kQueued; });
    if (found < 0)
        return;
    m_processingRow = found;
    QTreeWidgetItem *row = RepairView->topLevelItem(found);
    // Such a row still has "1" in its progress cell from the first run, so ApplyResult can find it
    // without any change here.
    if (row->text(QueueColumn) != kQueued)
        return; // an advance run's row keeps its look until its outcome
    SetRowStatus(row, RepairRowState::Processing, QColor(QStringLiteral("gray")));
    // ApplyResult accepts a row as the target of an outcome only with this "1" in it.
    row->setText(ProgressColumn, QStringLiteral("1"));
    row->setText(QueueColumn, kTakenUp);
    // There is nothing to do with a row in work; its outcome brings the button back.
    if (CustomButton *button = RecordOfRow(found).Button)
        button->hide();
}

void VideoRepairWindow::OnWriteStatus(bool repaired, bool repairedOther, const QString &fileName, bool previewChoice)
{
    // Either kind of success counts as repaired. The pointer is used only during the call; a null
    // one, as in OnWriteAVIFileStatus, says that the report has no preview choice and leaves that
    // cell alone.
    ApplyResult(repaired || repairedOther, fileName, &previewChoice);
}

void VideoRepairWindow::OnWriteAVIFileStatus(bool hasVideo_Strh, const QString &fileName)
{
    ApplyResult(hasVideo_Strh, fileName, nullptr);
}

// The outcome belongs to the row taken up last when it carries the name;
// without one, to the first row of that name in processing. Other rows of
// the same video left not repaired count as repaired too once it is.
void VideoRepairWindow::ApplyResult(bool repaired, const QString &fileName, const bool *previewChoice)
{
    if (gVideoRepair.RepairStopRequested)
        return;
    const int rows = RepairView->topLevelItemCount();
    int result = -1;
    // The stored index is checked against the present row count, and the row against the reported
    // name, because the list may have changed since the video was taken up.
    if (m_processingRow >= 0 && m_processingRow < rows) {
        const QTreeWidgetItem *row = RepairView->topLevelItem(m_processingRow);
        if (row->text(NameColumn) == fileName && row->text(ProgressColumn) == QLatin1String("1"))
            result = m_processingRow;
    }
    for (int i = 0; i < rows && result < 0; ++i) {
        const QTreeWidgetItem *row = RepairView->topLevelItem(i);
        if (row->text(NameColumn) == fileName && row->text(ProgressColumn) == QLatin1String("1"))
            result = i;
    }
    // The processing row is used up, while the report row is kept for OnPartialRepair and
    // OnVideoReport, which follow for the same video. With no match it becomes -1, and both then
    // do nothing.
    m_processingRow = -1;
    m_reportRow = result;
    const QString source = result >= 0 ? RepairView->topLevelItem(result)->text(SourceColumn) : QString();
    const QString preview = previewChoice && *previewChoice ? QStringLiteral("1") : QStringLiteral("0");

    // Goes over all rows: the reported one gets the outcome, and others may inherit a success.
    for (int i = 0; i < rows; ++i) {
        QTreeWidgetItem *row = RepairView->topLevelItem(i);
        CustomButton *button = RecordOfRow(i).Button;
        if (i == result) {
            if (previewChoice)
                row->setText(PreviewColumn, preview);
            row->setData(StatusColumn, kKeptPartRole, QVariant()); // a new outcome, whole until told otherwise
            if (repaired) {
                row->setTextAlignment(StatusColumn, Qt::AlignVCenter);
                SetRowStatus(row, RepairRowState::Repaired, QColor(QStringLiteral("gray")));
                // Leaving "1" takes the row out of later searches by name, so a second video with
                // the same file name cannot overwrite this outcome.
                row->setText(ProgressColumn, QStringLiteral("2"));
                row->setText(ResultColumn, QStringLiteral("1"));
                StyleActionButton(button, tr("Preview"), "text-align:left;", Qt::gray);
            } else {
                row->setTextAlignment(StatusColumn, Qt::AlignTop);
                SetRowStatus(row, RepairRowState::NotRepaired, QColor(QStringLiteral("gray")));
                // The progress cell stays at "1" on purpose. The "0" here lets
                // OnWriteProcessingStatus find the row again for an advance run, and the "1" there
                // lets that run's outcome reach it.
                row->setText(ResultColumn, QStringLiteral("0"));
                // A video without a repaired file is taken out of the selection for saving.
                row->setCheckState(NameColumn, Qt::Unchecked);
                StyleActionButton(button, tr("Advance Repair"), "text-align: top left;", Qt::gray);
                if (button)
                    button->setEnabled(true);
            }
            continue;
        }
        if (!repaired || row->text(NameColumn) != fileName || row->text(ResultColumn) != QLatin1String("0"))
            continue;
        // The same video again: by its source when the report has a row,
        // else a row of the name that is not in processing.
        const bool sameVideo = result >= 0 ? SamePath(row->text(SourceColumn), source)
                                           : row->text(ProgressColumn) != QLatin1String("1");
        // Say /a/clip.mp4 has just been repaired. An earlier row of /a/clip.mp4 with result "0"
        // turns to "1", while a row of /b/clip.mp4 keeps its "0" although the names are equal.
        if (!sameVideo)
            continue;
        row->setTextAlignment(StatusColumn, Qt::AlignVCenter);
        SetRowStatus(row, RepairRowState::Repaired, QColor());
        row->setText(ResultColumn, QStringLiteral("1"));
        if (previewChoice)
            row->setText(PreviewColumn, preview);
        // The preview is offered on the reported row only, so the inherited rows lose their
        // button.
        if (button) {
            button->setText(QString());
            button->hide();
        }
    }
    // The buttons of the rows done so far answer again.
    for (int i = 0; i <= result; ++i) {
        // With no row found, result is -1 and the loop does not run. Rows below the reported one
        // keep their buttons as they are.
        if (CustomButton *button = RecordOfRow(i).Button)
            button->setEnabled(true);
    }
}

// Has to come after the outcome, which sets the report row and the "1" tested here, and before
// OnVideoReport, which clears that row. It replaces "Completed" with the partial wording.
void VideoRepairWindow::OnPartialRepair(const QString &fileName, const QString &kept)
{
    const int row = m_reportRow;
    if (row < 0 || row >= RepairView->topLevelItemCount())
        return;
    QTreeWidgetItem *item = RepairView->topLevelItem(row);
    if (item->text(NameColumn) != fileName || item->text(ResultColumn) != QLatin1String("1"))
        return;
    item->setData(StatusColumn, kKeptPartRole, kept);
    SetRowStatus(item, RepairRowState::Repaired, QColor());
}

void VideoRepairWindow::OnVideoReport(const QString &fileName, bool repaired, const QString &, const QString &detail)
{
    const int row = m_reportRow;
    // Cleared before any test, so each outcome takes at most one closing report and a stray one
    // cannot change an older row.
    m_reportRow = -1;
    if (row < 0 || row >= RepairView->topLevelItemCount())
        return;
    QTreeWidgetItem *item = RepairView->topLevelItem(row);
    if (item->text(NameColumn) != fileName)
        return;
    // A partial repair's cell tells what it kept; the tip says it whole.
    const QString kept = KeptPart(item);
    // A failure shows its detail, and a whole repair clears any tip left from an earlier failed
    // run. For a partial repair the cell's own text is repeated, because the column may cut it
    // short.
    item->setToolTip(StatusColumn, !repaired ? detail : kept.isEmpty() ? QString() : item->text(StatusColumn));
}

// Disabling the view already blocks all its buttons. Those of failed rows are also disabled one by
// one, because a widget disabled by itself stays so when its parent is enabled again.
void VideoRepairWindow::OndisableAddReferenceBtn()
{
    RepairView->setEnabled(false);
    for (int i = 0; i < RepairView->topLevelItemCount(); ++i) {
        if (RowState(RepairView->topLevelItem(i)) != RepairRowState::Failed)
            continue;
        if (CustomButton *button = RecordOfRow(i).Button)
            button->setEnabled(false);
    }
}

// ---------------------------------------------------------------------------
// Stop

void VideoRepairWindow::OnStop()
{
    StopDlg *dialog = StopConfirmDialog;
    CenterWidgetOnRect(dialog, geometry());
    // While this flag is set the current file is finished first, so the question must not promise
    // an immediate stop.
    if (gVideoRepair.FfmpegMuxRunning) {
        dialog->label_2->setText(tr("This process will stop after processing the current file."));
        dialog->label_6->setText(tr("Do you want to stop the process?"));
    } else {
        dialog->label_2->setText(tr("Do you want to stop the current process?"));
        dialog->label_6->setText(
            tr("You can't resume the process from this point. All the changes will be discarded. "));
    }
    // The dialog is reused and this code runs at each opening. Without the unique connection, the
    // second opening would make one click call the slot twice. Note the roles: OkBtn_2 stops the
    // job, OkBtn lets it go on.
    connect(dialog->OkBtn_2, &QPushButton::clicked, this, &VideoRepairWindow::OnStopProcess, Qt::UniqueConnection);
    connect(dialog->OkBtn, &QPushButton::clicked, this, &VideoRepairWindow::OnRunProcess, Qt::UniqueConnection);
    dialog->exec();
}

// The job polls the flag and ends; its abort report then marks the rows.
void VideoRepairWindow::OnStopProcess()
{
    // The same flag makes OnWriteProcessingStatus and ApplyResult ignore whatever the job still
    // reports.
    gVideoRepair.RepairStopRequested = true;
    gVideoRepair.ReferenceRepairMode = false;
    // Hiding the dialog also ends the exec call in OnStop.
    StopConfirmDialog->hide();
}

// Leaves the stop flag alone, so the job goes on as if nobody had asked.
void VideoRepairWindow::OnRunProcess()
{
    StopConfirmDialog->hide();
}

// ---------------------------------------------------------------------------
// Select All and saving at the source

void VideoRepairWindow::OnSelectAllClicked(bool checked)
{
    // After a click the box means all or none, so the partly checked state is taken out of the
    // cycle.
    Select_All->setTristate(false);
    bool anyChecked = false;
    for (int i = 0; i < RepairView->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = RepairView->topLevelItem(i);
        if (!checked) {
            if (row->checkState(NameColumn) == Qt::Checked)
                row->setCheckState(NameColumn, Qt::Unchecked);
            continue;
        }
        // Only repaired rows are set here, and only to what the disk bears out: a repaired row
        // whose output has vanished is unchecked. Rows without a repaired result keep the check
        // they had.
        if (row->text(ResultColumn) == QLatin1String("1"))
            row->setCheckState(NameColumn, OutputPresent(row->text(OutputColumn)) ? Qt::Checked : Qt::Unchecked);
        anyChecked = anyChecked || row->checkState(NameColumn) == Qt::Checked;
    }
    // Clearing the selection disables saving in any case; selecting all enables it only if at
    // least one row ended up checked.
    saveBtn->setEnabled(checked && anyChecked);
}

// Switches the help topic to saving by setting one flag and clearing the others. This happens
// before exec, which returns only when the dialog is closed, so help asked for meanwhile finds the
// right topic.
void VideoRepairWindow::OnClickedSaveButton()
{
    gKinoveld.SaveDialogOpened = true;
    gKinoveld.HelpTopicPreviewSave = true;
    gKinoveld.HelpTopicAdvancedRepair = false;
    gKinoveld.HelpTopicRepair = false;
    gKinoveld.StartPageShown = false;
    gKinoveld.HelpTopicAddFiles = false;
    SaveDialog->Reset();
    CenterWidgetOnRect(SaveDialog, geometry());
    SaveDialog->exec();
}

// The files stay where the repair wrote them. Success is told only when a
// checked row's repaired file is really there.
void VideoRepairWindow::OnSavedMsg()
{
    gKinoveld.SaveAtSourceLocation = true;
    // Runs over the folders of all rows, not only the checked ones, so the outputs left at the
    // source can be seen.
    OnUnhide();
    bool kept = false;
    QStringList partly;
    for (int i = 0; i < RepairView->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = RepairView->topLevelItem(i);
        if (row->checkState(NameColumn) != Qt::Checked)
            continue;
        // Both are needed: the recorded success and a file that is there now and not empty.
        const bool there = row->text(ResultColumn) == QLatin1String("1") && OutputPresent(row->text(OutputColumn));
        kept = kept || there;
        if (there && !KeptPart(row).isEmpty())
            partly << row->text(NameColumn) + QStringLiteral(": ") + KeptPart(row);
        // Each checked row is cleared whether or not its file was found; the select-all box and
        // the save button below are reset to match.
        row->setCheckState(NameColumn, Qt::Unchecked);
    }
    Select_All->setCheckState(Qt::Unchecked);
    saveBtn->setEnabled(false);
    // Closed before the message opens, so the two dialogs do not stand over each other.
    SaveDialog->close();
    // The text for the case that no checked row had its file. One file found is enough for a
    // success text, and a partial one among them adds the list of what was kept.
    QString text = tr("No repaired file was there to keep: nothing was saved.");
    if (kept && partly.isEmpty())
        text = tr("Repaired files saved successfully.");
    else if (kept)
        text = tr("Repaired files saved.") + QLatin1Char('\n') + PartlyRepairedLines(partly);
    ShowMessage(ReferenceRepairedDialog, ReferenceRepairedDialog->label_2, text);
}

void VideoRepairWindow::OnUnhide()
{
    for (int i = 0; i < RepairView->topLevelItemCount(); ++i) {
        const QString output = RepairView->topLevelItem(i)->text(OutputColumn);
        if (output.isEmpty())
            continue;
        // The attribute is cleared on the folder that holds the output, not on the file. Rows
        // sharing a folder simply repeat the call.
        const QString folder = QFileInfo(output).absolutePath();
        if (!QFileInfo(folder).isDir())
            continue;
        QString why;
        // A failure is only logged and the loop goes on, so one locked folder does not keep the
        // others hidden.
        if (!platform::ClearHiddenAttribute(folder, &why))
            qDebug().noquote() << "work folder" << folder << "keeps its name:" << why;
    }
}

// The label has to belong to the dialog passed with it. The call blocks until the user closes the
// dialog, so finish changes to the list before it.
void VideoRepairWindow::ShowMessage(VideoDialog *dialog, QLabel *label, const QString &text)
{
    label->setText(QString());
    label->setText(text);
    CenterWidgetOnRect(dialog, geometry());
    dialog->exec();
}
