// The end of a repair run (the completion notice, the row buttons' final
// form and the Save button), the preview of a clicked result row, the idle
// state after a stopped run, and the More Tools entries that start a
// sibling program.
#include "photo_repair/ui/BrowseRepairDlg.h"

#include "photo_repair/engine/PhotoRoads.h"
#include "photo_repair/engine/RepairState.h"
#include "photo_repair/ui/PhotoAnswers.h"
#include "photo_repair/ui/PhotoDialogs.h"
#include "photo_repair/ui/ResultRows.h"
#include "photo_repair/ui/ToolBarFlags.h"
#include "platform/Platform.h"
#include "ui/repair_kit/RepairWidgets.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImageReader>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidgetItemIterator>

using namespace resultrows;

namespace {

// The files the preview can show once repaired (upper-cased suffixes).
bool IsPreviewableSuffix(const QString &upper)
{
    // HEIC and HEIF are absent here although the photo list accepts them, so a run whose result
    // rows hold nothing but such files ends with the notSupported hint.
    static const char *const kSuffixes[] = {"JPG", "JPEG", "NRW", "CR2", "ARW", "DNG", "ERF", "MRW",
                                            "NEF", "ORF",  "PEF", "RW2", "SR2", "SRF", "RAF", "TIFF",
                                            "TIF", "CRW",  "CR3", "SRW", "BAY", "RAW"};
    for (const char *suffix : kSuffixes) {
        if (upper == QLatin1String(suffix))
            return true;
    }
    return false;
}

// The label keeps the picture it had when HintPicture returns an empty name, that is, for a scale
// or language without pictures.
void SetHint(QLabel *label, const QString &stem)
{
    const QString name = BrowseRepairDlg::HintPicture(stem, gRepairProgram.Scale, gRepairProgram.LanguageCode());
    if (!name.isEmpty())
        label->setPixmap(QPixmap(name));
}

// The tag may stand anywhere in the name and is compared with its case. OnItemClicked uses the
// answer to choose the folder a result is read from.
bool IsThumbnailTag(const QString &name)
{
    return name.contains(QLatin1String("_[T1]")) || name.contains(QLatin1String("_[T2]"))
           || name.contains(QLatin1String("_[T3]"));
}

} // namespace

// Builds the resource name as folder by scale, then stem, then lower-case language code. With stem
// "preview", scale 1.25 and language "DE" the result is ":/images/120-DPI/previewde.png". An
// unlisted language or scale gives an empty string, which callers must check for.
QString BrowseRepairDlg::HintPicture(const QString &stem, float scale, const QString &language)
{
    // The match is exact and upper-case; any other code leaves the variable empty and ends in the
    // early return below.
    static const char *const kCodes[] = {"EN", "DE", "FR", "IT", "ES", "CN", "JA", "KO", "DU", "BR", "HI"};
    QString code;
    for (const char *known : kCodes) {
        if (language == QLatin1String(known))
            code = language.toLower();
    }
    // 1.0 and 1.25 must match exactly, while 1.5 and everything above share one folder. A scale
    // such as 1.1 finds no folder.
    const char *folder = scale == 1.0f ? "96-DPI" : scale == 1.25f ? "120-DPI" : scale >= 1.5f ? "144-DPI" : nullptr;
    if (!folder || code.isEmpty())
        return QString();
    // Korean pictures have a folder level of their own: "preview1" at scale 1.0 becomes
    // ":/images/Korean/96-DPI/preview1ko.png".
    QString name = QStringLiteral(":/images/") + (code == QLatin1String("ko") ? QStringLiteral("Korean/") : QString())
                   + QLatin1String(folder) + QLatin1Char('/') + stem + code;
    // This stem alone carries a number after the language code. The three Asian codes keep 100 at
    // any scale, although their folder still follows the scale: at 1.5, "fr" gives
    // "144-DPI/notSupportedfr150" and "ja" gives "144-DPI/notSupportedja100".
    if (stem == QLatin1String("notSupported")) {
        const bool asian = code == QLatin1String("cn") || code == QLatin1String("ja") || code == QLatin1String("ko");
        name += asian || scale == 1.0f ? QStringLiteral("100") : scale == 1.25f ? QStringLiteral("125") : QStringLiteral("150");
    }
    return name + QStringLiteral(".png");
}

// Blocks until the notice is closed. The widget passed as over has to be a window, because a
// child's geometry is relative to its parent and not to the screen. A window at x 100 that is 800
// wide puts a 300 wide notice at x 350.
void BrowseRepairDlg::ShowNotice(QWidget *over, const QString &title, const QString &text)
{
    repairFinishDialog notice(this);
    notice.ShowAsNotice(title, text);
    const QRect area = over->geometry();
    notice.move(area.x() + (area.width() - notice.width()) / 2, area.y() + (area.height() - notice.height()) / 2);
    notice.exec();
}

// Walks the whole result tree, children included, and hands work each row that has a record,
// together with its state and button. The return value counts the OutputRow rows whether or not
// they have a button; both callers use it to decide if there is anything to save.
int BrowseRepairDlg::ForEachSourceButton(
    const std::function<void(QTreeWidgetItem *, ResultRowState, CustomButton *)> &work)
{
    int outputs = 0;
    for (QTreeWidgetItemIterator it(m_resultList); *it; ++it) {
        QTreeWidgetItem *row = *it;
        // The state is read before work runs, so a callback may change the row's state without
        // disturbing the count or the switch it is in. It must not add or delete rows, since the
        // iterator is still standing on this one.
        const ResultRowState state = RowState(row);
        if (state == ResultRowState::OutputRow)
            ++outputs;
        // Rows without a record keep their state and button.
        const int position = row->text(6) == QLatin1String("1") ? RecordPositionOf(row) : -1;
        // The position indexes m_rowButtons directly, so that list needs an entry for each
        // position RecordPositionOf can return.
        if (position >= 0)
            work(row, state, m_rowButtons.at(position)->button);
    }
    return outputs;
}

// --- completion -------------------------------------------------------------------------------

void BrowseRepairDlg::OnCompletionMsgBox()
{
    // The order matters in this method: hint and labels are set first so they are ready behind the
    // notice, the notice then runs, and only after it returns are the list, the Save button and
    // the row buttons brought to their final form.
    HelpContextFlags::HelpPreviewSave = 1;
    HelpContextFlags::HelpRepairing = 0;
    HelpContextFlags::HelpPhotosAdded = 0;
    bool previewable = false;
    // One previewable file is enough, so the walk stops at the first. The suffix is what follows
    // the last dot of the path in column 2; for "/a.b/photo" that is "B/PHOTO", which matches
    // nothing, so a dot in a folder name does no harm.
    for (QTreeWidgetItemIterator it(m_resultList); *it && !previewable; ++it) {
        const QString path = (*it)->text(2);
        const int dot = path.lastIndexOf(QLatin1Char('.'));
        previewable = !path.isEmpty() && dot >= 0 && IsPreviewableSuffix(path.mid(dot + 1).toUpper());
    }
    SetHint(Preview_Label, previewable ? QStringLiteral("preview1") : QStringLiteral("notSupported"));
    label->setText(tr("Repair process completed."));
    label_7->setText(tr("Click on the 'Save Repaired Files' to save all your repaired photos. Click the file to preview "
                        "it. "));

    QString message = tr("Repair process completed.\n\nThumbnails are listed as 'filename_Tx' if available.\nThumbnails "
                         "are small sized images of large JPEGs.");
    // The count is of the photos that offer Advance Repair: one rule for both.
    int invalid = 0;
    // Only top-level rows are looked at, and each matching state adds 1: two Failed rows, one
    // SampleTried and one Repaired give 3.
    for (int r = 0; r < m_resultList->topLevelItemCount(); ++r) {
        const ResultRowState state = RowState(m_resultList->topLevelItem(r));
        invalid += state == ResultRowState::Failed || state == ResultRowState::QueuedForSample
                   || state == ResultRowState::SampleTried;
    }
    if (invalid > 0)
        message += QLatin1Char('\n') + (invalid == 1 ? tr("1 invalid file") : tr("%1 invalid files").arg(invalid));
    {
        // The block ends the notice's life before the controls below are switched.
        repairFinishDialog notice(this);
        notice.repairedLabl->setText(message);
        const QRect window = geometry();
        notice.move(window.x() + (window.width() - notice.width()) / 2,
                    window.y() + (window.height() - notice.height()) / 2);
        // When RunCompletionNotice is set it receives the prepared notice in place of the modal
        // exec().
        if (RunCompletionNotice)
            RunCompletionNotice(notice);
        else
            notice.exec();
    }

    SelectAll_labl->setEnabled(true);
    checkBox1_2->setEnabled(true);
    checkBox1_2->setChecked(true);
    for (QWidget *widget : std::initializer_list<QWidget *>{progressBar, label_RepairFileName, Percnt_Label,
                                                             StopRepairProcessBtn})
        widget->hide();
    m_resultList->setEnabled(true);
    SaveRepairBtn->show();
    // Provisional: the last line of this method decides again, once the output rows are counted.
    SaveRepairBtn->setEnabled(true);
    RepairState::SampleJpegChosen = 0;
    for (QWidget *widget : std::initializer_list<QWidget *>{BackBtn, ShowLabl, ThumbChkbx, SelectAll_labl,
                                                             checkBox1_2, UpdateBtn, UpdateBtn_2})
        widget->setEnabled(true);

    // Only the buttons change here, the row states stay as the run left them. There is no default
    // case, so a state not listed would leave its button untouched.
    const int savable = ForEachSourceButton([](QTreeWidgetItem *, ResultRowState state, CustomButton *button) {
        switch (state) {
        case ResultRowState::Failed:
        case ResultRowState::QueuedForSample:
        case ResultRowState::SampleTried:
            // These are the same three states the invalid count above uses; change both together,
            // or the notice will disagree with the number of links shown.
            MakeAdvanceRepairLink(button, Qt::blue);
            break;
        case ResultRowState::Repaired:
        case ResultRowState::NoOutput:
        case ResultRowState::OutputRow:
            SetButtonText(button, Qt::red);
            button->setText(QString());
            button->hide();
            button->setEnabled(false);
            break;
        case ResultRowState::Stopped:
            // The button serves as a plain label here: it is visible with its text but disabled,
            // so it cannot be clicked.
            button->setFont(RowFont(true));
            button->setStyleSheet(QStringLiteral("text-align: left;"));
            SetButtonText(button, Qt::red);
            button->setText(tr("Aborted"));
            button->show();
            button->setEnabled(false);
            break;
        case ResultRowState::NotProcessed:
            // Nothing to do on such a row: no button that does nothing.
            button->setText(QString());
            button->hide();
            button->setEnabled(false);
            break;
        }
    });
    // With no output row the Save button stays visible but greyed out.
    SaveRepairBtn->setEnabled(savable > 0);
}

// --- preview ----------------------------------------------------------------------------------

void BrowseRepairDlg::OnItemClicked(QTreeWidgetItem *item, int)
{
    if (!item)
        return;
    // A click on any column opens or closes the row; on a row without children this shows nothing.
    item->setExpanded(!item->isExpanded());

    int listed = 0, checkedSavable = 0, checked = 0;
    for (QTreeWidgetItemIterator it(m_resultList); *it; ++it) {
        const QTreeWidgetItem *row = *it;
        const ResultRowState state = RowState(row);
        // A row that was never given a check box has no check state data and counts as unticked.
        const bool on = row->checkState(0) == Qt::Checked && row->data(0, Qt::CheckStateRole).isValid();
        if (state == ResultRowState::OutputRow || state == ResultRowState::Stopped || state == ResultRowState::Failed)
            ++listed;
        if (on && state == ResultRowState::OutputRow)
            ++checkedSavable;
        if (on && (state == ResultRowState::OutputRow || state == ResultRowState::Stopped))
            ++checked;
    }
    checkBox1_2->setTristate(true);
    SaveRepairBtn->setEnabled(checkedSavable >= 1 || (listed == 0 && checkedSavable == 0));
    // With four output rows in the list, three ticked give the partial mark, four the full tick
    // and none an empty box.
    checkBox1_2->setCheckState(checked > 0 && checked < listed ? Qt::PartiallyChecked
                               : checked == listed            ? Qt::Checked
                                                              : Qt::Unchecked);

    // Without a work folder there is nothing to load, but the tick and button updates above have
    // already been made.
    if (RepairState::WorkFolder.isEmpty())
        return;
    const QString name = item->text(0);
    // The file is found by the name in column 0, not by the path in column 2. With the work folder
    // "/w", the row "a_[T1].jpg" is read from "/w/Thumbnail Repaired/a_[T1].jpg".
    const QString path = IsThumbnailTag(name) ? RepairState::WorkFolder + QStringLiteral("/Thumbnail Repaired/") + name
                                              : RepairState::WorkFolder + QLatin1Char('/') + name;
    const QString suffix = QFileInfo(path).completeSuffix().toUpper();
    // A row without "4" in column 4 is not loaded at all. That case and a file that fails to
    // decode both come out as a null image, so one test below covers them.
    const QImage image = item->text(4) == QLatin1String("4") ? QImage(path) : QImage();
    if (image.isNull()) {
        SetHint(Preview_Label, suffix == QLatin1String("HEIC") ? QStringLiteral("notSupported") : QStringLiteral("preview"));
        // The hint replaces the photo shown before.
        graphicsView->hide();
        // The scene of the last photo stays set on the hidden view until the next preview replaces
        // it.
        Preview_Label->show();
        return;
    }

    const float scale = gRepairProgram.Scale;
    // The preview area is 420 by 310 at scale 1.0, and 630 by 465 at 1.5.
    const QSize area(int(420 * scale), int(310 * scale));
    const QPixmap pixmap = QPixmap::fromImage(image.convertToFormat(QImage::Format_RGB16));
    const QSize size = QImageReader(path).size();
    graphicsView->setFixedSize(area);
    // Kept until the new scene is in place, then deleted on the last line. Scenes are children of
    // the view, so without that delete each click would leave one more behind. On the first
    // preview this is null, which delete accepts.
    QGraphicsScene *previous = graphicsView->scene();
    auto *scene = new QGraphicsScene(graphicsView);
    Preview_Label->hide();
    QRectF target;
    // A large photo is shrunk to the scaled area: 4000 by 3000 at scale 1.5 becomes 620 by 465,
    // and the target is exactly that picture.
    if (size.width() >= 420 || size.height() >= 310) {
        m_previewItem = scene->addPixmap(pixmap.scaled(area, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        target = scene->itemsBoundingRect();
    } else {
        const QSize fit = suffix == QLatin1String("HEIC") ? QSize(420, 310) : size;
        m_previewItem = scene->addPixmap(pixmap.scaled(fit, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        // For a small photo the target is the whole area instead of the picture, so that fitInView
        // does not blow it up to fill the view.
        target = QRectF(0, 0, area.width(), area.height());
    }
    scene->setSceneRect(target);
    graphicsView->setScene(scene);
    graphicsView->show();
    // Fitted once shown, to the viewport's real size, keeping the picture's
    // proportions: the whole photo in view, never stretched or cut.
    graphicsView->fitInView(target, Qt::KeepAspectRatio);
    delete previous;
}

// --- a stopped run ----------------------------------------------------------------------------

void BrowseRepairDlg::OnAbortProcess()
{
    // Dropped first, so that an answer given for the whole of this run does not decide for the
    // next one.
    PhotoAnswers::ApplySampleToAll = 0;
    SwitchToOriginalState();
    // Unlike the completion pass, this one also changes rows: whichever of the three states a
    // photo without a result had, it goes back to QueuedForSample, and its button is left as it
    // is. Stopped and NotProcessed fall to the default and keep both state and button.
    const int savable = ForEachSourceButton([](QTreeWidgetItem *row, ResultRowState state, CustomButton *button) {
        switch (state) {
        case ResultRowState::Failed:
        case ResultRowState::QueuedForSample:
        case ResultRowState::SampleTried:
            SetState(row, ResultRowState::QueuedForSample);
            break;
        case ResultRowState::NoOutput:
        case ResultRowState::OutputRow:
        case ResultRowState::Repaired:
            button->hide();
            button->setEnabled(false);
            break;
        default:
            break;
        }
    });
    // Any repaired file can be saved, whichever row comes last.
    SaveRepairBtn->setEnabled(savable > 0);
    if (m_thread.isRunning())
        qCDebug(lcPhotoRepair) << "Thread still Running";
    for (QWidget *widget : std::initializer_list<QWidget *>{checkBox1_2, label_2, SelectAll_labl, ShowLabl})
        widget->setEnabled(true);

    // The per-run state back to idle; nothing is freed or closed here.
    ResetTableValues();
    // Both the Once and the All answers go, so that neither kind is carried into a later run.
    RepairState::OverwriteOnce = RepairState::RenameOnce = RepairState::SkipOnce = 0;
    RepairState::OverwriteAll = RepairState::RenameAll = RepairState::SkipAll = 0;
    RepairState::FolderCancelled = 0;
    RepairState::FolderRenamed = 0;
    // WorkFolder is not in this list. OnItemClicked depends on it and shows no preview when it is
    // empty.
    for (QString *text : {&RepairState::InputPath, &RepairState::CurrentFileName, &RepairState::CurrentSuffix,
                          &RepairState::OutputPath, &RepairState::TempFilePath, &RepairState::RepairedFilePath,
                          &RepairState::RepairedFileName})
        text->clear();
}

// --- sibling programs -------------------------------------------------------------------------

void BrowseRepairDlg::LaunchSibling(const char *windowsName, int &launched)
{
    // The callers pass the Windows file name; the platform layer turns it into the name used on
    // this system, which is also the one the failure notice shows.
    const QString name = platform::SiblingProgramName(QLatin1String(windowsName));
    const QString folder = platform::Paths().ApplicationDir();
    // This changes the working directory of the whole process, and it stays changed when the start
    // fails.
    QDir::setCurrent(folder);
    // By its absolute path, never through a shell or the search path.
    if (!platform::Companions().StartDetached(QDir(folder).filePath(name), folder)) {
        // On failure the launched flag is left alone and this program keeps running.
        ShowNotice(this, windowTitle(), tr("%1 is not available on this system.").arg(name));
        return;
    }
    // Set before quitting, so the flag already holds when the application winds down.
    launched = 1;
    // QuitProgram, when set, replaces the normal quit. QCoreApplication::quit() only asks the
    // event loop to end, so code after this call still runs.
    if (QuitProgram)
        QuitProgram();
    else
        QCoreApplication::quit();
}

// This entry and the three after it differ only in the program name and in the member that
// LaunchSibling sets to 1 once the start has succeeded.
void BrowseRepairDlg::LaunchDataZozozudi()
{
    LaunchSibling("Salvorix.exe", m_dataRecoveryLaunched);
}

void BrowseRepairDlg::LaunchVideoRepair()
{
    LaunchSibling("Kinoveld.exe", m_videoRepairLaunched);
}

void BrowseRepairDlg::LaunchDriveMonitor()
{
    LaunchSibling("Spindlewarde.exe", m_driveMonitorLaunched);
}

void BrowseRepairDlg::LaunchPhotoZozozudi()
{
    LaunchSibling("Lumarine.exe", m_photoRecoveryLaunched);
}
