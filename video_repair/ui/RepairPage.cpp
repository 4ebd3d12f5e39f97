// The repair page's run: its start from the checked videos, the progress
// the job reports, the outcome of each row once the job ended or was
// stopped, the explanation of a row that cannot be saved, and the way back
// to the video list with the clean-up of what the repair wrote.
#include "video_repair/ui/VideoRepairWindow.h"

#include "core/window/WindowHelpers.h"
#include "platform/LinkOpener.h"
#include "ui/repair_kit/RepairProgram.h"
#include "ui/repair_kit/RepairWidgets.h"
#include "video_repair/engine/VideoRepairState.h"
#include "video_repair/ui/KinoveldProgram.h"
#include "video_repair/ui/VideoMessageDialogs.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QUrl>
#include <QtDebug>

namespace {

const QString kBlue = QStringLiteral("blue");

// Missing and Empty are kept apart because OnRepairFinish treats them differently: both fail the
// row, but a missing file also takes away the row's check box.
enum class OutputCheck { Present, Empty, Missing };

// Looks only at presence and size, so a one-byte file already counts as Present and the content is
// not examined. A folder at that path is Missing, because isFile() is false for it, and so is an
// empty path.
OutputCheck CheckOutput(const QString &path)
{
    const QFileInfo output(path);
    if (path.isEmpty() || !output.isFile())
        return OutputCheck::Missing;
    return output.size() > 0 ? OutputCheck::Present : OutputCheck::Empty;
}

QFont RowFont(bool semibold)
{
    return semibold ? QFont(QStringLiteral("Segoe UI Semibold"), 10) : QFont(QStringLiteral("Segoe UI"), 10);
}

} // namespace

// The repaired file of a video: in the chosen folder's "Repaired" when that
// folder exists, else beside the video.
static QString RepairedPathOf(const QString &source)
{
    const QString custom = gVideoRepair.CustomRepairFolder.Get();
    const QFileInfo info(source);
    // The chosen folder counts only if it exists as a directory at this moment; otherwise the
    // source's own folder is used. For /videos/a.mov and no chosen folder the result is
    // /videos/Repaired/a.mov, and with an existing /out it is /out/Repaired/a.mov. Nothing is
    // created here, only the path is built.
    const QString base = !custom.isEmpty() && QFileInfo(custom).isDir() ? QFileInfo(custom).absoluteFilePath()
                                                                         : info.absolutePath();
    return base + QStringLiteral("/Repaired/") + info.fileName();
}

// Starts a run in three steps: the page flags and widgets are put into the busy state, the repair
// view is rebuilt with one row per checked video, and the list of sources goes to RepairThread.
// Back, Select_All and the repair view stay disabled until OnRepairFinish or OnProcessAborted
// enables them again.
void VideoRepairWindow::OnRepairMOVFiles()
{
    // A stop request left over from an earlier run must not reach this one. ShowRowsWhileBusy, for
    // example, quits before its first row while this flag is set.
    gVideoRepair.RepairStopRequested = false;
    gKinoveld.LeaveQuestionMode = false;
    gKinoveld.RepairPageShown = true;
    gKinoveld.RepairPageFinished = false;
    gKinoveld.SaveDialogOpened = false;
    gKinoveld.HelpTopicRepair = true;
    gKinoveld.StartPageShown = false;
    gKinoveld.HelpTopicAddFiles = false;

    AddFile_frame->hide();
    frame_2->show();
    BackBtn->show();
    BackBtn->setEnabled(false);
    CreateMenuBar2();
    // isVisibleTo() asks whether the button would show once frame_2 is shown, so the answer does
    // not depend on the window being on screen yet. The language button follows the state of its
    // neighbour.
    if (AbutBtn_2->isVisibleTo(frame_2)) {
        LanguageBtn_2->show();
    } else {
        LanguageBtn_2->hide();
        LanguageBtn_2->setEnabled(false);
    }
    UpdateBtn_1->setEnabled(false);
    UpdateBtn_2->setEnabled(false);

    // The list may still hold the video of an earlier advance repair. Without the clearing, that
    // path would be queued in front of the videos checked now.
    PendingAdvanceRepair.clear();
    for (QWidget *hidden : std::initializer_list<QWidget *>{ChnageLoc_Btn_2, chnageLoc_Labl_2, MainString_labl_2,
                                                            referenceLinkBtn, Frame2_ListLabl})
        hidden->hide();
    Select_All->setTristate(false);
    Select_All->setCheckState(Qt::Checked);
    Select_All->setEnabled(false);
    stringLabl->setText(tr("Repairing selected videos"));
    stringLabl_2->setText(tr("This may take a while, depending on the number of videos and their file size. Please "
                             "wait while the process is completed."));

    RepairView->clear();
    for (const RepairViewRecord &record : qAsConst(RepairViewRecords))
        delete record.Button;
    // Rows and records are matched by position through RecordOfRow(i), so both containers are
    // emptied together before new rows are added. Clearing just one would pair new rows with old
    // buttons.
    RepairViewRecords.clear();
    RepairView->show();
    // This method runs once per repair, while the view lives on. The unique connection keeps a
    // second run from adding another link, which would call OnDoubleClicked twice for one double
    // click.
    connect(RepairView, &QTreeWidget::itemDoubleClicked, this, &VideoRepairWindow::OnDoubleClicked,
            Qt::UniqueConnection);
    SetRepairViewHeaders();
    const float scale = gRepairProgram.Scale;
    const auto scaled = [scale](int length) { return int(length * scale); };
    RepairView->setGeometry(scaled(22), scaled(170), scaled(805), scaled(265));
    RepairView->header()->show();
    RepairView->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    RepairView->setAutoFillBackground(true);
    RepairView->setAlternatingRowColors(true);
    RepairView->setTextElideMode(Qt::ElideMiddle);
    RepairView->setSelectionMode(QAbstractItemView::SingleSelection);
    const int language = KinoveldLanguage(gRepairProgram.ProductKey()->Value(QStringLiteral("LanguageType"), 0).toInt());
    int widths[7];
    RepairViewColumnWidths(language, widths);
    // The widths come as seven consecutive numbers, but the columns they belong to are not
    // consecutive. For example, widths[3] goes to column 6 and widths[6] to column 9; columns 3 to
    // 5 get no width here.
    const int columns[7] = {0, 1, 2, 6, 7, 8, 9};
    for (int i = 0; i < 7; ++i)
        RepairView->setColumnWidth(columns[i], scaled(widths[i]));
    RepairView->setStyleSheet(VideoListHeaderSheet(scale));
    RepairView->setFont(RowFont(true));

    const QSize buttonSize = language == 0 ? QSize(118, 20) : QSize(180, 20);
    for (int i = 0; i < VideoList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *video = VideoList->topLevelItem(i);
        if (video->checkState(0) != Qt::Checked)
            continue;
        const QString source = video->text(1);
        // The number handed over is the video's index in VideoList, not the row's index in the
        // repair view. With videos 0 and 2 checked, the second repair row is created with 2, so
        // row numbers and these numbers must not be swapped for each other.
        QTreeWidgetItem *row = AddQueuedRepairRow(unsigned(i), source, RepairedPathOf(source));
        row->setText(2, video->text(2));
        row->setTextAlignment(2, 0x86);
        row->setText(6, video->text(7));
        row->setText(7, video->text(8));
        for (int column : {0, 1, 2, 3, 6, 7, 8, 9})
            row->setSizeHint(column, QSize(20, 20));
        for (int column : {0, 1, 2, 3, 6, 7})
            row->setFont(column, RowFont(false));
        // The record of the row just added is the last one, so this has to run before the next
        // AddQueuedRepairRow call.
        CustomButton *button = RepairViewRecords.last().Button;
        button->setFixedSize(buttonSize);
        connect(button, &CustomButton::MousePressed, this, &VideoRepairWindow::OnClickPreviewBtn);
        // Whatever the list's name suggests, in this method it collects the sources of the whole
        // first run, in row order. OnClickPreviewBtn later empties it and reuses it for the one
        // video whose advance repair is opened.
        PendingAdvanceRepair << source;
    }
    PreviewBtn->hide();
    saveBtn->hide();
    // The view is locked before the job starts, so no row can be clicked or rechecked while its
    // result is still open.
    RepairView->setEnabled(false);
    RepairThread.RepairFiles(PendingAdvanceRepair);
}

// Shows which video is being worked on. A text wider than the label is shortened in the middle,
// which keeps the start of the name and its suffix readable, and the full text moves to the
// tooltip.
void VideoRepairWindow::OnFileNameLabel(const QString &fileName)
{
    FileNameLabl->show();
    const QString text = tr("Repairing ") + fileName;
    const QFontMetrics metrics(FileNameLabl->font());
    if (metrics.horizontalAdvance(text) > FileNameLabl->width()) {
        FileNameLabl->setText(metrics.elidedText(text, Qt::ElideMiddle, FileNameLabl->width()));
        FileNameLabl->setToolTip(text);
    } else {
        FileNameLabl->setText(text);
        // The tooltip is cleared on purpose: otherwise a short name would keep the tooltip of the
        // long name shown before it.
        FileNameLabl->setToolTip(QString());
    }
    // An advance repair shows no overall progress. The flag is read for each new file name, so the
    // widgets come back by themselves with the first file of an ordinary run.
    const bool advance = gVideoRepair.ReferenceRepairMode;
    for (QWidget *widget : std::initializer_list<QWidget *>{overAllProgess_2, OverAllProgessLabl, PercentLabl})
        widget->setVisible(!advance);
}

void VideoRepairWindow::OnOverAllProgressBarMax(uint videos)
{
    overAllProgess_2->reset();
    // The progress bar takes a signed int. Without the cap, a count above INT_MAX would be
    // converted to a negative maximum.
    overAllProgess_2->setMaximum(int(qMin<uint>(videos, INT_MAX)));
}

// The bar and the percent label are fed separately: done moves the bar against the maximum set by
// OnOverAllProgressBarMax, while percent is printed as received and not derived from the bar.
void VideoRepairWindow::OnOverAllProgressValue(uint done, uint percent)
{
    overAllProgess_2->setValue(int(qMin<uint>(done, INT_MAX)));
    PercentLabl->setText(QString::number(percent) + QLatin1Char('%'));
}

// Gives a row's button the look of a link. A null button is accepted, so callers can pass a
// record's button unchecked. The blue is set for the active colour group alone; the inactive and
// disabled groups keep their colours.
void VideoRepairWindow::StyleOutcomeButton(CustomButton *button)
{
    if (!button)
        return;
    QFont font(QStringLiteral("Segoe UI Semibold"), 10);
    font.setUnderline(true);
    button->setFont(font);
    QPalette palette = button->palette();
    palette.setColor(QPalette::Active, QPalette::ButtonText, QColor(kBlue));
    button->setPalette(palette);
}

// Each repaired row is checked against its file: a missing or empty one
// makes the row "Failed" and leaves it out of saving.
void VideoRepairWindow::OnRepairFinish()
{
    // Ends the busy state of a run, then settles each row by its result text: "0" becomes not
    // repaired, "1" is verified on disk, and a row with another text is left as it is.
    // OnRepairRefrenceFile also calls this directly when it has no job to start.
    for (QWidget *hidden : std::initializer_list<QWidget *>{FileProgress, overAllProgess_2, stopBtn,
                                                            OverAllProgessLabl, FileNameLabl})
        hidden->hide();
    BackBtn->show();
    BackBtn->setEnabled(true);
    gKinoveld.RepairPageFinished = true;
    gVideoRepair.RepairJobRunning = false;
    LanguageBtn_2->setEnabled(false);
    stringLabl->setText(tr("Repair Process Completed"));
    stringLabl_2->setText(tr("Click on the 'Save Repaired Files' to save all your repaired videos. Click the "
                             "'Preview' under Action column to preview repaired videos. "));
    PreviewBtn->hide();
    Select_All->setTristate(false);
    Select_All->setCheckState(Qt::Checked);
    Select_All->setEnabled(true);
    UpdateBtn_1->setEnabled(true);
    UpdateBtn_2->setEnabled(true);
    saveBtn->show();
    PercentLabl->hide();
    // QProcess::close() kills a player that is still running, so a preview opened earlier does not
    // outlive the start of the result view.
    if (gKinoveld.PreviewProcess)
        gKinoveld.PreviewProcess->close();
    RepairView->setEnabled(true);
    referenceLinkBtn->setFocusPolicy(Qt::NoFocus);

    for (int i = 0; i < RepairView->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = RepairView->topLevelItem(i);
        CustomButton *button = RecordOfRow(i).Button;
        const QString result = row->text(ResultColumn);
        if (result == QLatin1String("0")) {
            SetRowStatus(row, RepairRowState::NotRepaired, QColor(kBlue));
            row->setFont(StatusColumn, RowFont(true));
            gKinoveld.HelpTopicAdvancedRepair = true;
            StyleOutcomeButton(button);
            if (button) {
                button->show();
                button->setEnabled(true);
            }
        } else if (result == QLatin1String("1")) {
            qDebug().noquote() << "Value at column 11:" << row->text(OutputColumn);
            StyleOutcomeButton(button);
            // A result of "1" is the job's own report. The row counts as repaired only if the file
            // is there and has content, which is why the disk is asked before the status is set.
            const OutputCheck check = CheckOutput(row->text(OutputColumn));
            if (check == OutputCheck::Present) {
                if (button) {
                    button->show();
                    button->setEnabled(true);
                }
                SetRowStatus(row, RepairRowState::Repaired, Qt::black);
                continue;
            }
            if (button) {
                button->SetWithheld(true);
                button->setEnabled(false);
            }
            SetRowStatus(row, RepairRowState::Failed, Qt::black);
            // The result column of a failed row still says "1", and OnCustomLocation saves rows
            // with "1" that are checked. Removing the check is therefore what keeps this row out
            // of the save.
            row->setCheckState(NameColumn, Qt::Unchecked);
            // With no file at all the row is also disabled and can no longer be checked. A row
            // with an empty file stays clickable; OnRepairItemClicked then unchecks it again and
            // explains why.
            if (check == OutputCheck::Missing)
                row->setFlags(row->flags() & ~(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled));
        }
    }
    const int checked = CheckedRepairRows();
    const int unchecked = RepairView->topLevelItemCount() - checked;
    // Select_All stands for at least one checked row here, not for all of them: with 5 rows and 2
    // unchecked it is still checked. The partial state is first used by OnRepairItemClicked.
    if (unchecked == 0) {
        Select_All->setCheckState(Qt::Checked);
    } else if (checked == 0) {
        Select_All->setCheckState(Qt::Unchecked);
        saveBtn->setEnabled(false);
    } else {
        Select_All->setCheckState(Qt::Checked);
        saveBtn->setEnabled(true);
    }
    ShowMessage(RepairFinishedDialog, RepairFinishedDialog->repairedLabl,
                tr("Repair process completed.\nCheck 'Status' column to view the repair outcome."));
    if (StopConfirmDialog)
        StopConfirmDialog->hide();
    // This is the deciding setting of the save button, whichever branch ran above. It also covers
    // an empty view, where unchecked is 0 and Select_All ends up checked although there is nothing
    // to save.
    saveBtn->setEnabled(checked > 0);
    BackBtn->setEnabled(true);
}

// Counts fully checked rows on each call instead of keeping a counter, so the number stays right
// whichever method changed a check. An empty view gives 0.
int VideoRepairWindow::CheckedRepairRows() const
{
    int checked = 0;
    for (int i = 0; i < RepairView->topLevelItemCount(); ++i)
        checked += RepairView->topLevelItem(i)->checkState(NameColumn) == Qt::Checked ? 1 : 0;
    return checked;
}

// Rows the job had not finished are "Aborted"; the others keep their
// outcome.
void VideoRepairWindow::OnProcessAborted()
{
    // Unlocks the page after a stop. Rows whose progress text is "0" or "1" count as unfinished
    // and become aborted; the remaining rows are settled by their result text, as after a normal
    // end.
    RepairView->setEnabled(true);
    FileProgress->hide();
    stopBtn->hide();
    LanguageBtn_2->setEnabled(false);
    referenceLinkBtn->hide();
    Select_All->show();
    Select_All->setTristate(false);
    Select_All->setCheckState(Qt::Checked);
    Select_All->setEnabled(true);
    PreviewBtn->hide();
    PreviewBtn->setEnabled(false);
    UpdateBtn_1->setEnabled(true);
    UpdateBtn_2->setEnabled(true);
    // The sample chosen for an advance repair is forgotten here and in the two clears below.
    // Otherwise the next advance repair could start with the choice of the stopped one.
    gKinoveld.ApplyReferenceToAll = false;
    saveBtn->show();
    for (QWidget *hidden : std::initializer_list<QWidget *>{overAllProgess_2, FileNameLabl, OverAllProgessLabl,
                                                            PercentLabl})
        hidden->hide();
    BackBtn->setEnabled(true);
    gKinoveld.ReferenceFileChoice.clear();
    gKinoveld.ChosenReferencePath.clear();
    gVideoRepair.RepairJobRunning = false;

    // The stream routes' outputs of the stopped job go, when this program
    // wrote them.
    const QStringList streamOutputs = gVideoRepair.ReferenceOutputList.Get();
    if (!streamOutputs.isEmpty())
        gVideoRepair.RemoveWrittenFiles(&streamOutputs);

    bool completed = false;
    // settled becomes true with the first row that had finished, completed with the first repaired
    // one. Together with the count of checked rows they decide about saving after the loop.
    bool settled = false;
    for (int i = 0; i < RepairView->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = RepairView->topLevelItem(i);
        CustomButton *button = RecordOfRow(i).Button;
        const QString progress = row->text(ProgressColumn);
        const bool unfinished = progress == QLatin1String("0") || progress == QLatin1String("1");
        settled = settled || !unfinished;
        const auto showButton = [&] {
            StyleOutcomeButton(button);
            if (button) {
                button->show();
                button->setEnabled(true);
            }
        };
        if (unfinished) {
            SetRowStatus(row, RepairRowState::Aborted, Qt::red);
            row->setText(QueueColumn, QStringLiteral("-1"));
            // An aborted row has no result to save, so its check goes and CheckedRepairRows no
            // longer counts it.
            row->setCheckState(NameColumn, Qt::Unchecked);
            saveBtn->show();
            saveBtn->setEnabled(true);
            showButton();
            continue;
        }
        const QString result = row->text(ResultColumn);
        if (result == QLatin1String("0")) {
            showButton();
            row->setTextAlignment(StatusColumn, Qt::AlignTop);
            SetRowStatus(row, RepairRowState::NotRepaired, QColor(kBlue));
            saveBtn->show();
            // Only an ordinary run announces completion and relabels the button. In an advance
            // repair the row was already marked as not repaired before, and the texts on the page
            // stay.
            if (!gVideoRepair.ReferenceRepairMode) {
                stringLabl->setText(tr("Repair Process Completed"));
                stringLabl_2->setText(tr("Click on the 'Save Repaired Files' to save all your repaired videos. Click "
                                         "the 'Preview' under Action column to preview repaired videos. "));
                if (button)
                    button->setText(tr("Advance Repair"));
            }
        } else if (result == QLatin1String("1")) {
            showButton();
            SetRowStatus(row, RepairRowState::Repaired, Qt::black);
            completed = true;
        }
    }
    // Overrides the enabling done inside the loop. Stopped during the first of three videos, all
    // rows are aborted and completed is false, so saving is off. Stopped during the second, the
    // first row is repaired and, if it is still checked, saving is on.
    saveBtn->setEnabled(settled && completed && CheckedRepairRows() > 0);
}

// Explains a row that cannot be saved and brings Select_All and the save button in line with the
// checks. The clicked column does not matter.
void VideoRepairWindow::OnRepairItemClicked(QTreeWidgetItem *item, int)
{
    if (!item)
        return;
    const QString result = item->text(ResultColumn);
    if (result == QLatin1String("0")) {
        item->setCheckState(NameColumn, Qt::Unchecked);
        saveBtn->show();
        saveBtn->setEnabled(false);
        ReferenceRepairedDialog->label_2->setFont(RowFont(true));
        ShowMessage(ReferenceRepairedDialog, ReferenceRepairedDialog->label_2,
                    tr("This video is severely damaged. Run advance repair option to repair it before saving."));
        ReferenceRepairedDialog->close();
    } else if (result == QLatin1String("1") && CheckOutput(item->text(OutputColumn)) != OutputCheck::Present) {
        item->setCheckState(NameColumn, Qt::Unchecked);
        saveBtn->show();
        saveBtn->setEnabled(false);
        ReferenceRepairedDialog->label_2->setFont(RowFont(true));
        ShowMessage(ReferenceRepairedDialog, ReferenceRepairedDialog->label_2,
                    tr("This video is severely corrupted and cannot be repaired."));
        ReferenceRepairedDialog->close();
    }
    const int rows = RepairView->topLevelItemCount();
    const int unchecked = rows - CheckedRepairRows();
    // The button is recomputed from all rows, which replaces the disabling above: a click on a
    // damaged row must not block saving other checked rows. Of 4 rows with 1 unchecked, saving is
    // on and Select_All is partial; with 4 unchecked, both are off.
    saveBtn->setEnabled(unchecked < rows);
    Select_All->setTristate(true);
    Select_All->setCheckState(unchecked == 0      ? Qt::Checked
                              : unchecked == rows ? Qt::Unchecked
                                                  : Qt::PartiallyChecked);
    // A row that never finished turns saving off even when other rows are checked. This comes last
    // so that the recomputed state does not override it.
    const QString progress = item->text(ProgressColumn);
    if (progress == QLatin1String("0") || progress == QLatin1String("1"))
        saveBtn->setEnabled(false);
}

// The leave-page question; leaving rebuilds nothing on the video list,
// whose rows and checks stay.
void VideoRepairWindow::OnBackBtnClicked()
{
    gKinoveld.LeaveQuestionMode = true;
    gKinoveld.HelpTopicRepair = false;
    gKinoveld.ApplyReferenceToAll = false;
    UpdateLanguageMenu();
    UpdateLanguageMenu2();
    // Taken once and kept, because it chooses the question and also decides below what the answer
    // means.
    const bool advanceQuestion = AnyRowNotRepaired();
    QuestionDlgClass question(this);
    question.label_2->setFont(RowFont(true));
    question.SetMessage(advanceQuestion
                            ? tr("Do you want to run advance repair on the severely corrupted video before leaving "
                                 "this page?")
                            : tr("This action will clear repair results.\nDo you want to go back to previous screen?"));
    CenterWidgetOnRect(&question, geometry());
    question.exec();
    gKinoveld.LeaveQuestionMode = false;
    // The two questions read the answer in opposite ways. With a not-repaired row, Yes means
    // running the advance repair, so the page stays, and No leaves. Without one, Yes leaves and No
    // stays. In both cases staying is exactly when the answer equals advanceQuestion.
    if (gKinoveld.QuestionAnswerYes == advanceQuestion)
        return;

    gKinoveld.HelpTopicAddFiles = true;
    gKinoveld.StartPageShown = false;
    gKinoveld.RepairPageShown = false;
    gKinoveld.HelpTopicAdvancedRepair = false;
    gKinoveld.HelpTopicPreviewSave = false;
    gKinoveld.HelpTopicRepair = !advanceQuestion;
    frame_2->hide();
    for (QWidget *shown : std::initializer_list<QWidget *>{AddFile_frame, AddFileBtn, VideoList, RemoveBtn, RepairBtn,
                                                           SelectAllBtn})
        shown->show();
    for (QWidget *hidden : std::initializer_list<QWidget *>{pushButton, ChnageLoc_Btn, chnageLoc_Labl,
                                                            MainString_labl, Frame1_ListLabl_2, BackBtn})
        hidden->hide();
    RepairView->clear();
    for (const RepairViewRecord &record : qAsConst(RepairViewRecords))
        delete record.Button;
    RepairViewRecords.clear();
    // This copy of a record may still point to one of the buttons just deleted, so it is replaced
    // by an empty one.
    CurrentRowButton = RepairViewRecord();
    PendingAdvanceRepair.clear();
    PercentLabl->setText(QStringLiteral("0%"));
    // Back to ordinary mode: if the flag stayed set, OnFileNameLabel would hide the overall
    // progress in the next run.
    gVideoRepair.ReferenceRepairMode = false;
    // What the repair wrote goes unless the save dialog was opened (the
    // files may be kept where they are).
    if (gVideoRepair.StreamRouteUsed && !gKinoveld.SaveDialogOpened)
        gVideoRepair.RemoveWrittenFiles();
}

// ---------------------------------------------------------------------------
// Preview and the advance repair's opener

void VideoRepairWindow::OnClickPreviewBtn(unsigned int id)
{
    // One slot serves the buttons of all rows; the id tells which record was pressed. A result of
    // "1" plays the output, "0" opens the advance repair for the source, and a row with neither
    // text does nothing.
    gKinoveld.HelpTopicPreviewSave = true;
    gKinoveld.HelpTopicAdvancedRepair = false;
    gKinoveld.HelpTopicRepair = false;
    gKinoveld.StartPageShown = false;
    gKinoveld.HelpTopicAddFiles = false;
    // Emptying the list first is what separates the two uses: after a preview it is still empty
    // and the method ends before the dialog part.
    PendingAdvanceRepair.clear();
    for (int i = 0; i < RepairView->topLevelItemCount() && i < RepairViewRecords.size(); ++i) {
        const RepairViewRecord &record = RecordOfRow(i);
        if (record.Id != id)
            continue;
        const QTreeWidgetItem *row = RepairView->topLevelItem(i);
        const QString result = row->text(ResultColumn);
        if (result == QLatin1String("1")) {
            QString path = row->text(OutputColumn);
            const QFileInfo info(path);
            qDebug().noquote() << "preview of a" << info.suffix().toUpper() << "video";
            // A DAT video's repair writes a MOV file beside it.
            if (info.suffix().toUpper() == QLatin1String("DAT")) {
                // For a row output of /v/Repaired/clip.DAT the player gets /v/Repaired/clip.mov.
                // The suffix is compared in upper case, so "dat" and "DAT" are treated alike.
                const QString stem = info.fileName().split(QLatin1Char('.'), Qt::SkipEmptyParts).value(0);
                path = info.absolutePath() + QLatin1Char('/') + stem + QStringLiteral(".mov");
            }
            ShowPreviewPlayer(path);
        } else if (result == QLatin1String("0")) {
            gKinoveld.AdvanceRepairFileName = row->text(NameColumn);
            PendingAdvanceRepair << record.SourcePath;
        }
    }
    if (PendingAdvanceRepair.isEmpty() || PendingAdvanceRepair.first().isEmpty())
        return;
    // The sample dialog is kept between uses, so the path and check box of the previous video are
    // reset. Its repair button starts disabled again.
    if (ReferenceFileDlg *reference = gKinoveld.ReferenceDialog) {
        reference->RefPath_Edit->clear();
        reference->refe_CheckBox->setChecked(false);
        reference->refe_CheckBox->setEnabled(false);
        reference->RefRepairBtn->setEnabled(false);
    }
    // The previous dialog is deleted before a new one is made, so at most one exists. On the first
    // use the pointer is null, and deleting null does nothing.
    delete m_advancedRepair.data();
    m_advancedRepair = new AdvancedRepairDlg(this, PendingAdvanceRepair.first());
    CenterWidgetOnRect(m_advancedRepair, geometry());
    m_advancedRepair->exec();
}

// Only a double click on the output path itself plays the file, and a row without an output path
// is ignored.
void VideoRepairWindow::OnDoubleClicked(QTreeWidgetItem *item, int column)
{
    if (!item || column != OutputColumn || item->text(OutputColumn).isEmpty())
        return;
    ShowPreviewPlayer(item->text(OutputColumn));
}

// Plays a file in one of two ways: through the system's own handler when no player path is set, or
// in a child process that is kept and reused. With a player kind other than 3 it stops after the
// log line.
void VideoRepairWindow::ShowPreviewPlayer(const QString &path)
{
    const QString file = QFileInfo(path).absoluteFilePath();
    qDebug().noquote() << "preview:" << file;
    if (gKinoveld.PlayerKind != 3)
        return;
    if (gKinoveld.PlayerPath.isEmpty()) {
        if (!platform::Links().Open(QUrl::fromLocalFile(file)))
            Notify(tr("No video player was found to play %1.").arg(file));
        return;
    }
    // Created at the first preview and kept in shared state, so that OnRepairFinish can close it
    // later.
    if (!gKinoveld.PreviewProcess)
        gKinoveld.PreviewProcess = new QProcess;
    QProcess *player = gKinoveld.PreviewProcess;
    if (player->state() != QProcess::NotRunning)
        return; // one player at a time
    // The player gets an empty input and so cannot read from, or wait on, the input of this
    // program.
    player->setStandardInputFile(QProcess::nullDevice());
    // The absolute path begins with "/": it never reads as an option.
    player->start(gKinoveld.PlayerPath, {QStringLiteral("-nofs"), file}, QIODevice::ReadWrite);
}

// ---------------------------------------------------------------------------
// Saving into a chosen folder

void VideoRepairWindow::ShowRowsWhileBusy()
{
    // Greys the rows and buttons with a result while saving or an advance repair runs.
    // OnProgressFinish and OnRepairFinish set the colours again.
    for (int i = 0; i < RepairView->topLevelItemCount(); ++i) {
        if (gVideoRepair.RepairStopRequested)
            break;
        QTreeWidgetItem *row = RepairView->topLevelItem(i);
        CustomButton *button = RecordOfRow(i).Button;
        const QString result = row->text(ResultColumn);
        if (result == QLatin1String("1")) {
            row->setTextAlignment(StatusColumn, Qt::AlignVCenter);
            SetRowStatus(row, RepairRowState::Repaired, QColor(QStringLiteral("gray")));
            row->setFont(StatusColumn, RowFont(true));
            StyleActionButton(button, tr("Preview"), "text-align:left;", Qt::gray);
        } else if (result == QLatin1String("0")) {
            row->setTextAlignment(StatusColumn, Qt::AlignVCenter);
            SetRowStatus(row, RepairRowState::NotRepaired, QColor(QStringLiteral("gray")));
            row->setFont(StatusColumn, RowFont(true));
            // Not-repaired rows lose their check here. Callers that want one checked have to do it
            // after this call, as OnRepairRefrenceFile does.
            row->setCheckState(NameColumn, Qt::Unchecked);
            StyleActionButton(button, tr("Advance Repair"), "text-align: left;", Qt::gray);
        }
    }
}

void VideoRepairWindow::OnCustomLocation(const QString &folder)
{
    // Locks the page, collects the outputs of the checked repaired rows and hands them to
    // SavingThread. Progress then arrives in OnProgressValue, the counts in OnSaveSummary, and
    // OnProgressFinish unlocks the page.
    const int checked = CheckedRepairRows();
    SaveDialog->close();
    ShowRowsWhileBusy();
    RepairView->setEnabled(false);
    BackBtn->setEnabled(false);
    FileProgress->reset();
    FileProgress->show();
    FileNameLabl->show();
    FileNameLabl->setText(tr("Wait while repaired files are being saved."));
    FileProgress->setMaximum(checked);
    Select_All->setEnabled(false);
    QStringList files;
    m_partlySaved.clear();
    for (int i = 0; i < RepairView->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = RepairView->topLevelItem(i);
        if (row->text(ResultColumn) == QLatin1String("1") && row->checkState(NameColumn) == Qt::Checked) {
            files << row->text(OutputColumn);
            // A repaired row can hold just a part of its video. Such rows are noted now, by name
            // and kept part, because OnProgressFinish names them in the end message and then
            // withholds the word "successfully".
            if (!KeptPart(row).isEmpty())
                m_partlySaved << row->text(NameColumn) + QStringLiteral(": ") + KeptPart(row);
        }
    }
    // The total is taken from the list really handed over, and the results of an earlier save are
    // cleared before the thread starts. The end message compares against exactly these values.
    m_filesToSave = files.size();
    m_filesSaved = 0;
    m_saveFailures.clear();
    SavingThread.SaveFiles(files, folder);
}

void VideoRepairWindow::OnProgressValue(uint index)
{
    FileProgress->setValue(int(qMin<uint>(index, INT_MAX)));
    // Switched off again with each step, so no second save can start during the copy.
    saveBtn->setEnabled(false);
    qDebug() << "saving" << FileProgress->value() << "of" << FileProgress->maximum();
}

void VideoRepairWindow::OnSaveSummary(uint saved, const QStringList &failures)
{
    // Only stores the outcome. It has to arrive before OnProgressFinish, which would otherwise
    // report the 0 set at the start of the save.
    m_filesSaved = saved;
    m_saveFailures = failures;
}

// The end message says what the copy really did.
void VideoRepairWindow::OnProgressFinish()
{
    for (int i = 0; i < RepairView->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = RepairView->topLevelItem(i);
        CustomButton *button = RecordOfRow(i).Button;
        const QString result = row->text(ResultColumn);
        // A failed row may still carry the result "1". Without the check of its state it would be
        // turned into a repaired row here and get its button back.
        if ((result != QLatin1String("0") && result != QLatin1String("1")) || RowState(row) == RepairRowState::Failed)
            continue;
        StyleOutcomeButton(button);
        if (button) {
            button->show();
            button->setEnabled(true);
        }
        if (result == QLatin1String("0")) {
            SetRowStatus(row, RepairRowState::NotRepaired, QColor(kBlue));
            row->setFont(StatusColumn, RowFont(true));
        } else {
            SetRowStatus(row, RepairRowState::Repaired, Qt::black);
        }
    }
    BackBtn->setEnabled(true);
    Select_All->setEnabled(true);
    // After a save the selection starts from nothing, so the save button stays off until a click
    // on a row enables it through OnRepairItemClicked.
    for (int i = 0; i < RepairView->topLevelItemCount(); ++i)
        RepairView->topLevelItem(i)->setCheckState(NameColumn, Qt::Unchecked);
    Select_All->setTristate(false);
    Select_All->setCheckState(Qt::Unchecked);
    FileNameLabl->hide();
    FileProgress->hide();
    saveBtn->setEnabled(false);
    // "Successfully" only when every file was saved and each holds its whole video.
    QString text;
    // With 3 files, 2 saved and 1 refused, the text is "2 of 3 repaired files saved." followed by
    // the "Not saved:" list. With 3 of 3 saved but one only partly repaired, the count is followed
    // by that video's line. The test for more than 0 keeps an empty save from being called
    // successful.
    if (m_saveFailures.isEmpty() && m_filesSaved > 0 && int(m_filesSaved) == m_filesToSave && m_partlySaved.isEmpty()) {
        text = tr("Repaired files saved successfully.");
    } else {
        text = tr("%1 of %2 repaired files saved.").arg(m_filesSaved).arg(m_filesToSave);
        if (!m_partlySaved.isEmpty())
            text += QLatin1Char('\n') + PartlyRepairedLines(m_partlySaved);
        if (!m_saveFailures.isEmpty())
            text += QLatin1Char('\n') + tr("Not saved:") + QLatin1Char('\n') + m_saveFailures.join(QLatin1Char('\n'));
    }
    ShowMessage(ReferenceRepairedDialog, ReferenceRepairedDialog->label_2, text);
    RepairView->setEnabled(true);
}

// ---------------------------------------------------------------------------
// Advance repair with a sample video

// The not-repaired videos whose suffix is the sample's, letter case aside.
void VideoRepairWindow::OnRefe_CheckBoxClicked()
{
    // The list is rebuilt whether the box is checked or not; ApplyReferenceToAll decides in
    // OnRepairRefrenceFile if it is used. With no dialog the flag becomes false.
    gKinoveld.SameFormatFailedList.clear();
    ReferenceFileDlg *reference = gKinoveld.ReferenceDialog;
    gKinoveld.ApplyReferenceToAll = reference && reference->refe_CheckBox->isChecked();
    const QString format =
        gKinoveld.ChosenReferencePath.isEmpty() ? QString() : QFileInfo(gKinoveld.ChosenReferencePath).suffix().toUpper();
    for (int i = 0; i < RepairView->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = RepairView->topLevelItem(i);
        if (row->text(ResultColumn) != QLatin1String("0"))
            continue;
        const QString source = row->text(SourceColumn);
        // Both suffixes are in upper case: a sample ref.MP4 picks up a.mp4 but not b.mov. With no
        // sample chosen, the format is empty and matches only sources that have no suffix.
        if (QFileInfo(source).suffix().toUpper() == format)
            gKinoveld.SameFormatFailedList << source;
    }
}

void VideoRepairWindow::OnRepairRefrenceFile()
{
    gVideoRepair.RepairStopRequested = false;
    // Set before the job starts, because OnFileNameLabel and OnProcessAborted read it to tell an
    // advance repair from an ordinary run.
    gVideoRepair.ReferenceRepairMode = true;
    LanguageBtn_2->setEnabled(false);
    UpdateBtn_2->setEnabled(false);
    PercentLabl->setText(QStringLiteral("0%"));
    if (gKinoveld.ReferenceDialog)
        gKinoveld.ReferenceDialog->hide();
    // Either all not-repaired videos of the sample's format are queued, or just the one the dialog
    // was opened for. If that path is empty too, the list stays empty.
    QStringList jobs;
    if (gKinoveld.ApplyReferenceToAll)
        jobs = gKinoveld.SameFormatFailedList;
    else if (!gKinoveld.AdvanceRepairPath.isEmpty())
        jobs << gKinoveld.AdvanceRepairPath;

    ShowRowsWhileBusy();
    for (int i = 0; i < RepairView->topLevelItemCount(); ++i) {
        if (RepairView->topLevelItem(i)->text(ResultColumn) == QLatin1String("0")) {
            stringLabl->setText(tr("Advance Repair Running"));
            stringLabl_2->setText(tr("Please wait while the 'Advance Repair' process is running."));
            break;
        }
    }
    // With nothing to do, no job would ever report its end, so the finish is run directly.
    // Otherwise the rows would stay grey and the update button disabled.
    if (jobs.isEmpty()) {
        OnRepairFinish();
        return;
    }
    // Checks the rows being repaired now, matched by file name. It must come after
    // ShowRowsWhileBusy, which has just unchecked the not-repaired rows; a row left unchecked
    // would not be offered for saving once its repair succeeds.
    for (const QString &path : qAsConst(jobs)) {
        const QString name = QFileInfo(path).fileName();
        for (int i = 0; i < RepairView->topLevelItemCount(); ++i) {
            QTreeWidgetItem *row = RepairView->topLevelItem(i);
            if (row->text(NameColumn) == name)
                row->setCheckState(NameColumn, Qt::Checked);
        }
    }
    RepairThread.RepairFiles(jobs);
}
