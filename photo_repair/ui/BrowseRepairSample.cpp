// The repair with a sample file behind a failed row's "Advance Repair"
// button: the advice, the sample file dialog, and the two sample runs on the
// repair thread (JPEG: one photo or every failed JPEG; HEIC: the clicked
// photo). A photo counts as repaired only when its output is there and
// decodes (JPEG by libjpeg-turbo, HEIC by libheif); otherwise its row stays
// in state 7 with its button.
#include "photo_repair/ui/BrowseRepairDlg.h"

#include "photo_repair/engine/PhotoRoads.h"
#include "photo_repair/engine/RepairState.h"
#include "photo_repair/engine/JpgRepair.h"
#include "photo_repair/ui/PhotoAnswers.h"
#include "photo_repair/ui/PhotoDialogs.h"
#include "photo_repair/ui/ResultRows.h"
#include "ui/repair_kit/RepairWidgets.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGraphicsView>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidgetItemIterator>

using namespace resultrows;

namespace {

// Groups the three states in which a row still offers the sample repair: failed, queued for a
// sample, and tried with one. Including the last two lets the user try again with another sample
// after a stopped or unsuccessful run. Repaired and OutputRow are left out, so a repaired photo is
// not picked up again.
bool IsFailedState(ResultRowState state)
{
    return state == ResultRowState::Failed || state == ResultRowState::QueuedForSample
           || state == ResultRowState::SampleTried;
}

} // namespace

// Turns a slice count into the name put into the HEIC advice text. The names are inserted as they
// stand, without tr(). A count of 48 gives "sample HEIC image standard '"; an unlisted count gives
// an empty string, so the sentence simply names no kind.
QString BrowseRepairDlg::HeicSampleKind(int slices)
{
    switch (slices) {
    case 6:
    case 35:
        return QStringLiteral("standard_selfie");
    case 22:
        return QStringLiteral("FullPhoto_selfie");
    case 25:
        return QStringLiteral("square_selfieIphone_OR_FullPhotoAndroid");
    case 26:
        return QStringLiteral("selfie_one_ratio_one");
    case 28:
        return QStringLiteral("selfie_nine_ratio_Sixteen");
    case 29:
        return QStringLiteral("selfie_Nine_ratio_Sixteen");
    case 31:
        return QStringLiteral("selfie_Three_Ratio_Four");
    case 33:
    case 51:
        return QStringLiteral("FullPhoto");
    case 36:
        return QStringLiteral("square_Iphone_OR_selfieThreeRatioFour_Android");
    case 37:
    case 50:
        return QStringLiteral("one_Ratio_one");
    case 40:
        return QStringLiteral("nine_ratio_Sixteen");
    case 41:
    case 61:
        return QStringLiteral("Nine_Ratio_Sixteen");
    case 43:
        return QStringLiteral("selfie_four_ratio_five");
    case 48:
        return QStringLiteral("standard");
    case 49:
    case 71:
        return QStringLiteral("Three_RatioFour");
    case 267:
    case 433:
        return QStringLiteral("High_MP_Camera");
    default:
        break;
    }
    return QString();
}

// Finds a photo's own row by exact path among the top-level rows marked "1" in column 6; the first
// match wins. It reads the tree widget, so it belongs on the GUI thread, and the sample runs call
// it from inside posted lambdas. Null means that the row is gone, and callers have to test for it.
QTreeWidgetItem *BrowseRepairDlg::SourceRowOf(const QString &path) const
{
    for (int i = 0; i < m_resultList->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = m_resultList->topLevelItem(i);
        if (row->text(6) == QLatin1String("1") && row->text(2) == path)
            return row;
    }
    return nullptr;
}

// Returns an index into m_rowButtons, not the button id. The id is the number in column 5, and the
// two can differ. A null source or a text that is no number is looked up as id 0, and -1 means
// that no record carries the id.
int BrowseRepairDlg::RecordPositionOf(const QTreeWidgetItem *source) const
{
    const quint32 id = source ? source->text(5).toUInt() : 0;
    for (int i = 0; i < m_rowButtons.size(); ++i) {
        if (m_rowButtons.at(i)->id == id)
            return i;
    }
    return -1;
}

// --- the dialogs (GUI thread) -------------------------------------------------------------------

void BrowseRepairDlg::OnClickAddReference(unsigned int id)
{
    RepairState::AbortRequested = 0;
    graphicsView->hide();
    Preview_Label->clear();
    Preview_Label->show();
    // The sample dialog is a member reused from click to click, so the path and tick of the
    // previous photo are cleared here.
    m_referenceDlg->RefPath_Edit->clear();
    m_referenceDlg->refe_CheckBox->setChecked(false);
    m_referenceDlg->refe_CheckBox->setEnabled(false);
    m_clickedButtonId = id;
    // Emptied before the search, so that an empty queue afterwards means no failed row belongs to
    // the button.
    m_sampleQueue.clear();

    // The clicked button's row, while it is one that failed.
    for (const auto &record : m_rowButtons) {
        if (record->id != id)
            continue;
        for (int i = 0; i < m_resultList->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *row = m_resultList->topLevelItem(i);
            // The state is tested again at click time: a row repaired since its button appeared
            // leaves the queue empty, and no dialog opens.
            if (row->text(5).toUInt() == id && IsFailedState(RowState(row))) {
                m_sampleQueue << row->text(2);
                m_sampleSuffix = QFileInfo(row->text(2)).suffix();
                break;
            }
        }
        break;
    }
    if (m_sampleQueue.isEmpty())
        return; // the row is no longer one that failed

    AdvancedRepairDlg advice(this, QString(), m_referenceDlg);
    advice.FileSuffix = m_sampleSuffix;
    QFont font(QStringLiteral("Segoe UI Semibold"), 10);
    font.setBold(true);
    advice.label->setFont(font);
    const QString upper = m_sampleSuffix.toUpper();
    // Comparing in upper case accepts "jpg", "Jpg" and "JPG" alike. A suffix that matches neither
    // branch leaves the label as the dialog's constructor left it.
    if (upper == QLatin1String("JPG") || upper == QLatin1String("JPEG")) {
        advice.label->setText(
            tr("Advance Repair\n\nUse this option to repair severely damaged JPEG. \nClick Next to add a 'sample JPEG' of "
               "the same format,\nshot using the same device. The sample and the damaged JPEGs remain unchanged during "
               "repair process."));
    } else if (upper == QLatin1String("HEIC") || upper == QLatin1String("HEIF")) {
        // The count is taken from the damaged photo itself, so the advice can name the kind of
        // sample to look for.
        const int slices = int(jpg_repair().CheckHeicSample(m_sampleQueue.first()));
        advice.label->setText(tr("Advance Repair\n\nUse this option to repair severely damaged HEIC image. \nClick Next "
                                 "to add a ' sample HEIC image")
                              + QLatin1Char(' ') + HeicSampleKind(slices) + QStringLiteral(" '")
                              + tr(" of the same format. The sample and the damaged HEIC remain unchanged during repair "
                                   "process."));
    }
    const QRect window = geometry();
    // Half of the spare width and height goes on each side. With the window at x 100 and 1000
    // wide, a 502 wide dialog lands at 100 + 498 / 2 = 349.
    advice.move(window.x() + (window.width() - advice.width()) / 2,
                window.y() + (window.height() - advice.height()) / 2);
    advice.exec();
}

// Copies the tick into a shared flag, because RepairJpegWithSample runs on the repair thread and
// must not read a widget there.
void BrowseRepairDlg::OnRefe_CheckBoxClicked()
{
    PhotoAnswers::ApplySampleToAll = m_referenceDlg->refe_CheckBox->isChecked() ? 1 : 0;
}

// Starts a sample run on the repair thread. It returns without a message when no sample is chosen,
// no photo is queued, the thread is still busy, or the sample is neither JPEG nor HEIC.
void BrowseRepairDlg::ReferenceRepairProcess()
{
    if (PhotoAnswers::SampleFilePath.isEmpty() || m_sampleQueue.isEmpty() || m_thread.isRunning())
        return;
    // The kind of the chosen sample decides the run.
    const PhotoRoad road = PhotoRoadOf(QFileInfo(PhotoAnswers::SampleFilePath).suffix());
    // Both flags are written each time, so at most one is 1 and a HEIC choice clears an earlier
    // JPEG choice.
    RepairState::SampleJpegChosen = road == PhotoRoad::Jpeg ? 1 : 0;
    RepairState::SampleHeicChosen = road == PhotoRoad::Heic ? 1 : 0;
    if (road != PhotoRoad::Jpeg && road != PhotoRoad::Heic)
        return;
    m_thread.Owner = this;
    // This line runs again for each sample run. Without the unique connection, the second run
    // would call SwitchToOriginalState twice.
    connect(&m_thread, &QRepairThread::ProcessCompleted, this, &BrowseRepairDlg::SwitchToOriginalState,
            Qt::UniqueConnection);
    // Comes last, since the new thread may look at the owner and the two flags as soon as it runs.
    m_thread.StartOrResume();
}

// --- the sample runs (repair thread) ------------------------------------------------------------

bool BrowseRepairDlg::BeginSampleRun()
{
    // Stays false during the preparation; the callers raise it just before the repair work and
    // lower it again before they announce completion.
    m_runActive = false;
    emit ShowString();
    emit displayItem();
    emit EnableProgressBar();
    emit ShowProgress();
    // The earlier run's outputs stay: the folder is not emptied.
    const bool ready = BeginRepairRun(RepairState::WorkFolder);
    if (!ready) {
        // This function runs on the repair thread, while a message box has to be opened on the GUI
        // thread.
        PostToGuiThread([this] {
            ShowNotice(this, windowTitle(),
                       tr("The work folder for the repaired photos cannot be made, so no photo was repaired."));
        });
    }
    return ready;
}

// Repairs the clicked JPEG, or every failed one, with one sample. CompletionMsgBox is emitted on
// each way out, even when the run could not begin, whereas EndRepairRun is called only after a
// successful BeginSampleRun.
void BrowseRepairDlg::RepairJpegWithSample()
{
    const QString sample = PhotoAnswers::SampleFilePath;
    if (!BeginSampleRun()) {
        emit CompletionMsgBox();
        return;
    }
    QStringList queue = m_sampleQueue;
    if (PhotoAnswers::ApplySampleToAll) {
        // Every failed JPEG of the list, in list order, queued (state 6).
        const std::optional<QStringList> all = AskGuiThread<QStringList>([this] {
            QStringList paths;
            for (int i = 0; i < m_resultList->topLevelItemCount(); ++i) {
                QTreeWidgetItem *row = m_resultList->topLevelItem(i);
                // HEIC rows are passed over because a JPEG sample is of no use to them.
                if (row->text(6) == QLatin1String("1") && IsFailedState(RowState(row))
                    && PhotoRoadOf(QFileInfo(row->text(2)).suffix()) == PhotoRoad::Jpeg) {
                    paths << row->text(2);
                    SetState(row, ResultRowState::QueuedForSample);
                }
            }
            return paths;
        });
        // No answer from the GUI thread becomes an empty queue: the loop is skipped and the run
        // still ends in the normal way.
        queue = all.value_or(QStringList());
    }
    const quint32 count = quint32(queue.size());
    emit Showlabel();
    emit SetProgressBarValue(count);
    m_runActive = true;
    // Counts from 1 so that i can serve as the progress number; the queue index is therefore i -
    // 1.
    for (quint32 i = 1; i <= count; ++i) {
        if (LoopMustStop())
            break;
        const QString path = queue.at(int(i) - 1);
        // The lambda takes the path and not a row pointer, since the row may be gone when it runs.
        // The state is set before the repair, so a failed or stopped photo already has the state
        // that keeps its button.
        PostToGuiThread([this, path] {
            if (QTreeWidgetItem *row = SourceRowOf(path))
                SetState(row, ResultRowState::SampleTried);
        });
        const RepairOutcome outcome = RepairOneFileWithSample(sample, path);
        // Tested again after the repair, so that the result of a photo during which the user
        // stopped is not listed.
        if (LoopMustStop())
            break;
        ListSampleOutcome(path, outcome, false, i, count);
    }
    m_runActive = false;
    emit CompletionMsgBox();
    EndRepairRun();
}

// Follows the same steps as the JPEG run for the clicked photo alone. ApplySampleToAll is not
// consulted here.
void BrowseRepairDlg::RepairHeicWithSample()
{
    const QString sample = PhotoAnswers::SampleFilePath;
    if (!BeginSampleRun()) {
        emit CompletionMsgBox();
        return;
    }
    // value(0) gives an empty string for an empty queue, where at(0) would be out of range; the
    // repair is then skipped.
    const QString path = m_sampleQueue.value(0);
    emit Showlabel();
    emit SetProgressBarValue(1);
    m_runActive = true;
    if (!path.isEmpty() && !LoopMustStop()) {
        PostToGuiThread([this, path] {
            if (QTreeWidgetItem *row = SourceRowOf(path))
                SetState(row, ResultRowState::SampleTried);
        });
        const RepairOutcome outcome = RepairOneFileWithSample(sample, path);
        if (!LoopMustStop())
            ListSampleOutcome(path, outcome, true, 1, 1);
    }
    m_runActive = false;
    emit CompletionMsgBox();
    EndRepairRun();
}

// Judges one photo's outputs and updates its row. It runs on the repair thread: the files are
// examined here and the tree is changed in posted lambdas. The names, paths and checks in the
// outcome belong together by index, and count must be at least 1 because it is a divisor.
void BrowseRepairDlg::ListSampleOutcome(const QString &path, const RepairOutcome &outcome, bool heic, quint32 done,
                                        quint32 count)
{
    // The first output that is there and decodes.
    int found = -1;
    for (int i = 0; i < outcome.outputNames.size() && found < 0; ++i) {
        // Visible damage counts as success, since only Failed is refused. With checks Failed,
        // RepairedWithDamage and an existing second file, found becomes 1, and later outputs are
        // not looked at.
        if (outcome.outputChecks.value(i).verdict != PhotoVerdict::Failed && QFileInfo(outcome.outputPaths.value(i)).isFile())
            found = i;
    }
    if (found < 0) {
        // Stays in state 7 with its button; the reason on the row.
        const QString why = outcome.reason.isEmpty()
                                ? tr("The sample did not repair this photo.")
                                : tr("The sample did not repair this photo: %1").arg(outcome.reason);
        PostToGuiThread([this, path, why] {
            if (QTreeWidgetItem *row = SourceRowOf(path)) {
                row->setToolTip(0, NameTip(row, why));
                row->setToolTip(1, why);
            }
        });
        return;
    }
    // Reached only for a repaired photo. Multiplying before the integer division matters: 2 of 3
    // gives 200 / 3 = 66, whereas 2 / 3 first would give 0.
    emit ShowProgressLabel(tr("Repairing file ") + QString::number(done) + QLatin1Char(' ') + tr("of") + QLatin1Char(' ')
                               + QString::number(count),
                           QString::number(100 * done / count) + QStringLiteral(" %"));
    if (count == 1)
        emit SetOverAllProgress(1);
    else
        emit SetOverAllProgressOne(done);

    // Column 0 is also the name that SaveCheckedRepairedFiles copies by, so it must hold a plain
    // file name: "/a.jpg" becomes "a.jpg".
    QString name = outcome.outputNames.at(found);
    name.remove(QLatin1Char('/'));
    const PhotoCheck check = outcome.outputChecks.value(found);
    const bool damaged = check.verdict == PhotoVerdict::RepairedWithDamage;
    QString resolution;
    // A HEIC row keeps an empty resolution; a JPEG whose size cannot be read shows "0x0".
    if (!heic) {
        // Read for its size only.
        const QSize size = QImageReader(outcome.outputPaths.at(found)).size();
        resolution = size.isValid() ? QStringLiteral("%1x%2").arg(size.width()).arg(size.height()) : QStringLiteral("0x0");
    }
    const QString verdict = damaged ? PhotoVerdictText(check.verdict) + QStringLiteral(": ") + check.decoderMessage
                                    : PhotoVerdictText(check.verdict);
    PostToGuiThread([this, path, name, resolution, heic, damaged, verdict] {
        QTreeWidgetItem *source = SourceRowOf(path);
        if (!source)
            return;
        // OnshowCustomButton is given the position in m_rowButtons, so the id from column 5 has to
        // be translated first.
        const int position = RecordPositionOf(source);
        if (position >= 0)
            OnshowCustomButton(quint32(position));
        // Constructing the row with its parent attaches it below the photo and hands over
        // ownership. It starts checked, so the next save includes it.
        auto *row = new QTreeWidgetItem(source);
        row->setCheckState(0, Qt::Checked);
        row->setText(0, name);
        row->setText(1, damaged ? tr("Repaired with visible damage") : tr("Repaired"));
        row->setText(3, resolution);
        row->setIcon(0, heic ? m_heicIcon : m_jpegIcon);
        row->setToolTip(0, NameTip(row, verdict));
        row->setToolTip(1, verdict);
        SetState(row, ResultRowState::OutputRow);
        // Takes the photo out of the failed states, so a later run over every failed JPEG skips
        // it.
        SetState(source, ResultRowState::Repaired);
        // Replaces the failure reason that an earlier attempt with another sample may have left in
        // the tooltips.
        source->setToolTip(0, NameTip(source));
        source->setToolTip(1, QString());
        RemoveCheckBox(source);
        m_hasFinishedRows = true;
        OnExpandThumb(source);
    });
}
