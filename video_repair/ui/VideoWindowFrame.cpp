// The main window's frame: the help pages, the update check, the stored
// geometry, the exit question and its clean-up, and the language pass that
// sets again what the form's retranslation does not carry.
#include "video_repair/ui/VideoRepairWindow.h"

#include "core/StartupChoices.h"
#include "core/window/WindowHelpers.h"
#include "platform/HelpManual.h"
#include "platform/LinkOpener.h"
#include "platform/Platform.h"
#include "platform/SettingsStore.h"
#include "ui/repair_kit/AboutDlg.h"
#include "ui/repair_kit/RepairProgram.h"
#include "ui/repair_kit/RepairWidgets.h"
#include "video_repair/engine/VideoRepairState.h"
#include "video_repair/ui/KinoveldProgram.h"
#include "video_repair/ui/VideoMessageDialogs.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

namespace {

int Scaled(int pixels)
{
    return int(float(pixels) * gRepairProgram.Scale);
}

QFont ButtonFont()
{
    QFont font(QStringLiteral("Segoe UI Semibold"), 10);
    font.setWeight(QFont::Bold);
    return font;
}

void SetButtonText(QPushButton *button, const QColor &colour)
{
    QPalette palette = button->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::ButtonText, colour);
    button->setPalette(palette);
}

} // namespace

QString VideoRepairWindow::HelpPageAddress(const QString &site, int language, const QString &topic)
{
    return site + QStringLiteral("/help/kinoveld-6-windows-standard-") + RepairProgram::HelpPageCode(language)
           + QLatin1Char('-') + topic + QStringLiteral(".html");
}

// The topic follows the user's steps; without one the page opened last
// opens again, and before the first nothing does. The installed manual's
// page comes first; without it the maker's help site, when the product
// names one.
void VideoRepairWindow::OpenHelp()
{
    const char *topic = gKinoveld.StartPageShown            ? "about-kinoveld"
                        : gKinoveld.HelpTopicAddFiles       ? "adding-files-for-repair"
                        : gKinoveld.HelpTopicPreviewSave    ? "previewing-and-saving-files"
                        : gKinoveld.HelpTopicAdvancedRepair ? "performing-advanced-repair"
                        : gKinoveld.HelpTopicRepair         ? "repairing-corrupt-files"
                                                            : nullptr;
    if (topic) {
        const QUrl manual = platform::ManualPageUrl(QStringLiteral("kinoveld"), QLatin1String(topic));
        // The maker's help site is a setting of the product; none is built in.
        const QString site = gRepairProgram.HelpSite();
        if (!manual.isEmpty()) {
            HelpPageUrl = manual.toString();
        } else if (platform::IsWebLink(QUrl(site))) {
            HelpPageUrl = HelpPageAddress(site, gRepairProgram.LanguageIndex(), QLatin1String(topic));
        } else {
            Notify(platform::ManualMissingText());
            return;
        }
    }
    if (HelpPageUrl.isEmpty())
        return;
    if (!platform::Links().Open(QUrl(HelpPageUrl)))
        Notify(tr("No web browser was found to open the help page."));
}

void VideoRepairWindow::onUpdateWizard()
{
    gKinoveld.UpdateCheckRequested = true;
    QWidget *checker = CreateUpdateChecker ? CreateUpdateChecker(this) : nullptr;
    if (!checker) {
        gKinoveld.UpdateCheckRequested = false;
        ShowMessage(RepairFinishedDialog, RepairFinishedDialog->repairedLabl, tr("Updates are not available yet."));
        return;
    }
    CenterWidgetOnRect(checker, geometry());
    checker->hide();
}

// Written on every resize and never read back: the window always opens
// centred at its own size.
void VideoRepairWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const std::unique_ptr<platform::SettingsStore> store =
        platform::Settings().Open({QStringLiteral("Vorlith"), QStringLiteral("VorlithOrvidelVideoRepair")});
    store->SetValue(QStringLiteral("geometry"), saveGeometry());
    store->Sync();
}

bool VideoRepairWindow::AnyRowNotRepaired() const
{
    for (int i = 0; i < RepairView->topLevelItemCount(); ++i) {
        if (RepairView->topLevelItem(i)->text(ResultColumn) == QLatin1String("0"))
            return true;
    }
    return false;
}

// Refused while a job runs. With a video still awaiting its advance repair
// Yes stays for it and No leaves; otherwise Yes leaves and No stays. A
// question closed without an answer (Escape) counts as No.
void VideoRepairWindow::closeEvent(QCloseEvent *event)
{
    if (gVideoRepair.RepairJobRunning) {
        repairFinishDialog running(this, 0, 0);
        running.repairedLabl->setText(tr("Application Running! ") + QLatin1Char('\n')
                                      + tr("Please halt the current process to Exit."));
        const QString folder = RepairProgram::PictureFolderOf(gRepairProgram.Scale, RepairProduct::Kinoveld);
        if (!folder.isEmpty())
            running.label_2->setStyleSheet(QStringLiteral("border-image:url(%1Info.png);").arg(folder));
        CenterWidgetOnRect(&running, geometry());
        running.exec();
        event->ignore();
        return;
    }
    const bool advanceQuestion = gKinoveld.RepairPageShown && AnyRowNotRepaired();
    CloseDialog->label_2->setText(
        advanceQuestion ? tr("Do you want to run advance repair on the severely corrupted files before exiting?")
                        : tr("Are you sure you want to exit?"));
    CenterWidgetOnRect(CloseDialog, geometry());
    gKinoveld.CloseDialogChoice.clear();
    CloseDialog->exec();
    const bool yes = gKinoveld.CloseDialogChoice == QLatin1String("YesBtn");
    if (yes == advanceQuestion) {
        event->ignore();
        return;
    }
    RemoveUnsavedOutputs();
    ReleaseDialogs();
    // The player this program started; a repair's ffmpeg ends with the job,
    // which is not running here (the repair thread's stop kills it).
    if (gKinoveld.PreviewProcess && gKinoveld.PreviewProcess->state() != QProcess::NotRunning)
        gKinoveld.PreviewProcess->kill();
    event->accept();
}

// Unless the user kept them, what the repair wrote goes: the files it
// recorded and the work folders it created, once empty. Anything else in
// those folders (a user's own "Repaired" folder beside the videos) stays.
void VideoRepairWindow::RemoveUnsavedOutputs()
{
    if (gKinoveld.SaveAtSourceLocation)
        return;
    gVideoRepair.RemoveWrittenFiles();
}

void VideoRepairWindow::ReleaseDialogs()
{
    delete findChild<AboutDlg *>(QString(), Qt::FindDirectChildrenOnly);
    delete StopConfirmDialog;
    StopConfirmDialog = nullptr;
    delete SaveDialog;
    SaveDialog = nullptr;
    delete ReferenceRepairedDialog;
    ReferenceRepairedDialog = nullptr;
    delete CloseDialog;
    CloseDialog = nullptr;
    delete gKinoveld.ReferenceDialog.data();
}

// ---------------------------------------------------------------------------
// The language pass

void VideoRepairWindow::RepairViewColumnWidths(int language, int widths[7])
{
    // Columns 0, 1, 2, 6, 7, 8, 9 by UiLanguage.
    static const int kWidths[kLanguageCount][7] = {
        {160, 85, 85, 115, 115, 115, 120}, {120, 100, 80, 110, 110, 120, 100}, {120, 100, 70, 125, 110, 130, 100},
        {120, 80, 100, 110, 110, 120, 110}, {120, 100, 80, 125, 110, 120, 110}, {140, 100, 80, 120, 120, 100, 110},
        {140, 100, 80, 120, 120, 100, 110}, {140, 100, 80, 120, 120, 100, 110}, {120, 100, 80, 120, 120, 100, 110},
        {120, 100, 80, 120, 120, 100, 110}, {120, 100, 80, 120, 120, 100, 110},
    };
    const int *row = kWidths[KinoveldLanguage(language)];
    std::copy(row, row + 7, widths);
}

void VideoRepairWindow::VideoListWidthsAfterSwitch(int language, int widths[5])
{
    // Columns 0, 1, 2, 7, 8 by UiLanguage.
    static const int kWidths[kLanguageCount][3] = {
        {180, 150, 70}, {160, 130, 110}, {160, 150, 90}, {160, 150, 130}, {160, 150, 90}, {180, 150, 70},
        {180, 150, 70}, {180, 150, 70},  {180, 150, 70}, {180, 150, 120}, {180, 150, 70},
    };
    const int *row = kWidths[KinoveldLanguage(language)];
    std::copy(row, row + 3, widths);
    widths[3] = widths[4] = 130;
}

void VideoRepairWindow::SetRepairViewHeaders()
{
    RepairView->setHeaderLabels({tr(" File Name"), tr("  Path"), tr(" Size (MB)"), tr("FileID"), tr("ParentID"),
                                 tr("TemporaryPath"), tr(" Modified Date"), tr(" Created Date"), tr(" Status"),
                                 tr(" Action"), tr(" Action2"), tr("Repairing status"), tr("Source Path"), tr("")});
    for (int column : {3, 4, 5, 10, 11, 12, 13})
        RepairView->setColumnHidden(column, true);
}

void VideoRepairWindow::SetVideoListHeaders()
{
    VideoList->setHeaderLabels({tr(" File Name"), tr(" Path"), tr(" Size (MB)"), tr("FileID"), tr("ParentID"),
                                tr("Status"), tr("TemporaryPath"), tr(" Modified Date"), tr(" Created Date")});
}

// The heading of the repair page follows the job: an advance run, a first
// run, or none running.
void VideoRepairWindow::SetRepairHeadings()
{
    QString heading, detail;
    if (gVideoRepair.RepairJobRunning && gVideoRepair.ReferenceRepairMode) {
        heading = tr("Advance Repair Running");
        detail = tr("Please wait while the 'Advance Repair' process is running.");
    } else if (gVideoRepair.RepairJobRunning) {
        heading = tr("Repairing selected videos");
        detail = tr("This may take a while, depending on the number of videos and their file size. Please wait while "
                    "the process is completed.");
    } else {
        heading = tr("Repair Process Completed");
        detail = tr("Click on the 'Save Repaired Files' to save all your repaired videos. Click the 'Preview' under "
                    "Action column to preview repaired videos. ");
    }
    stringLabl->setText(QString());
    stringLabl->setText(heading);
    stringLabl_2->setText(QString());
    stringLabl_2->setText(detail);
}

// The outcomes' texts in the new language; queued, processing and failed
// rows keep theirs until their next change, and no marker changes.
void VideoRepairWindow::RetranslateRepairRows()
{
    for (int i = 0; i < RepairView->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = RepairView->topLevelItem(i);
        CustomButton *button = RecordOfRow(i).Button;
        if (RowState(row) == RepairRowState::Failed)
            continue;
        if (row->text(ResultColumn) == QLatin1String("1")) {
            row->setTextAlignment(StatusColumn, Qt::AlignVCenter);
            SetRowStatus(row, RepairRowState::Repaired, QColor());
            if (button) {
                button->setFont(ButtonFont());
                button->setText(tr("Preview"));
            }
        }
        if (row->text(ResultColumn) == QLatin1String("0")) {
            row->setTextAlignment(StatusColumn, Qt::AlignTop);
            SetRowStatus(row, RepairRowState::NotRepaired, QColor(QStringLiteral("blue")));
            if (button) {
                button->setStyleSheet(QStringLiteral("text-align: top left;"));
                button->setText(tr("Advance Repair"));
                button->setFixedSize(Scaled(180), Scaled(20));
                SetButtonText(button, QColor(QStringLiteral("blue")));
                QFont underlined(QStringLiteral("Segoe UI Semibold"), 10);
                underlined.setUnderline(true);
                button->setFont(underlined);
                button->show();
                button->setEnabled(true);
            }
        }
        if (row->text(QueueColumn) == QLatin1String("-1")) {
            SetRowStatus(row, RepairRowState::Aborted, QColor(QStringLiteral("red")));
            if (button) {
                button->setText(QString());
                button->setEnabled(false);
            }
        }
    }
}

void VideoRepairWindow::changeEvent(QEvent *event)
{
    if (event->type() != QEvent::LanguageChange) {
        QWidget::changeEvent(event);
        return;
    }
    retranslateUi(this);
    SetToolTips();
    for (QPushButton *flag : {LanguageBtn_1, LanguageBtn_2})
        flag->setToolTip(tr("Language"));
    SetTextsAndFonts();
    MoreToolBtn->setToolTip(tr("More Tools"));
    RecoverDataAction->setText(tr("Recover Data"));
    MonitorDriveAction->setText(tr("Monitor Drive"));
    RepairPhotoAction->setText(tr("Repair Photo"));
    RecoverPhotoAction->setText(tr("Recover Photo"));
    SetRepairHeadings();

    const int language = gRepairProgram.LanguageIndex();
    int listWidths[5];
    VideoListWidthsAfterSwitch(language, listWidths);
    const int listColumns[5] = {0, 1, 2, 7, 8};
    for (int i = 0; i < 5; ++i)
        VideoList->header()->resizeSection(listColumns[i], Scaled(listWidths[i]));

    RepairView->setGeometry(Scaled(22), Scaled(170), Scaled(805), Scaled(265));
    SetRepairViewHeaders();
    RetranslateRepairRows();

    // The form's retranslation empties the labels that carry pictures.
    ApplyPictures();
    const bool pictureStep = !RepairProgram::PictureFolderOf(gRepairProgram.Scale, RepairProduct::Kinoveld).isEmpty();
    add_filebtn->setStyleSheet(pictureStep ? m_addFileStyle : QString());
    if (gRepairProgram.Scale == 1.0f) {
        int widths[7];
        RepairViewColumnWidths(language, widths);
        const int columns[7] = {0, 1, 2, 6, 7, 8, 9};
        for (int i = 0; i < 7; ++i)
            RepairView->header()->resizeSection(columns[i], Scaled(widths[i]));
        if (CurrentRowButton.Button)
            CurrentRowButton.Button->setFixedSize(Scaled(180), Scaled(20));
    }
    if (ListShown) {
        SetVideoListHeaders();
        SetListPageTexts();
    }
    // The stored language and the layout of its table.
    ApplyWindowLayout();
    QWidget::changeEvent(event);
}
