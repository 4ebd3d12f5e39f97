// The repair of the checked photos: the source rows of the result list, the
// run on the repair thread with its output rows and row states, Stop, Back,
// the thumbnail switch and the progress slots of the second page.
#include "photo_repair/ui/BrowseRepairDlg.h"

#include "photo_repair/engine/PhotoRoads.h"
#include "photo_repair/engine/RepairState.h"
#include "photo_repair/engine/SaveFile.h"
#include "photo_repair/ui/PhotoAnswers.h"
#include "photo_repair/ui/PhotoDialogs.h"
#include "photo_repair/ui/ResultRows.h"
#include "photo_repair/ui/ToolBarFlags.h"
#include "ui/repair_kit/RepairProgram.h"
#include "ui/repair_kit/RepairWidgets.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGraphicsView>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidgetItemIterator>

using namespace resultrows;

namespace {

// What an output row is called.
enum class OutputLabel
{
    // Stands for a row whose kind is not decided; LabelText turns it into an empty text, so the
    // column stays blank.
    None,
    Repaired,
    Extracted,
    Thumbnail,
};

// Each pairing of label and damage is a complete text for tr, so no translation has to be joined
// from pieces. The context is that of BrowseRepairDlg although this is a free function.
QString LabelText(OutputLabel label, bool damaged)
{
    switch (label) {
    case OutputLabel::Repaired:
        return damaged ? BrowseRepairDlg::tr("Repaired with visible damage") : BrowseRepairDlg::tr("Repaired");
    case OutputLabel::Extracted:
        return damaged ? BrowseRepairDlg::tr("Extracted with visible damage") : BrowseRepairDlg::tr("Extracted");
    case OutputLabel::Thumbnail:
        return damaged ? BrowseRepairDlg::tr("Thumbnail with visible damage") : BrowseRepairDlg::tr("Thumbnail");
    case OutputLabel::None:
        break;
    }
    return QString();
}

// One output row as the loop decided it.
struct OutputChild
{
    QString name;        // without any "/"
    OutputLabel label = OutputLabel::None;
    bool damaged = false;
    // When set, the row is given the state OutputRow, otherwise NotProcessed.
    // OnThumbnailHideChkBox goes by that state when it chooses which rows to hide, so the flag
    // affects more than the label.
    bool stateFour = false;
    QString resolution;  // width "x" height; empty for HEIC
    QString verdict;     // the decoder's verdict in words
    // Used to tell the photo from its thumbnails on the road that is neither JPEG nor HEIC. It
    // stays 0 when the size cannot be read, so such a picture loses the comparison to one with a
    // known width.
    int width = 0;
};

// Why a photo gave nothing, in a sentence.
QString NothingMadeText(const RepairOutcome &outcome)
{
    switch (outcome.status) {
    case RepairOutcome::Status::CannotOpen:
        return BrowseRepairDlg::tr("The photo cannot be read: %1.").arg(outcome.reason);
    case RepairOutcome::Status::TooLarge:
        return BrowseRepairDlg::tr("The photo is 2 GiB or larger and is not read.");
    case RepairOutcome::Status::NotAvailable:
        return BrowseRepairDlg::tr("The repair of this kind of photo is not available yet.");
    case RepairOutcome::Status::NoRoad:
        return BrowseRepairDlg::tr("No repair exists for this kind of file.");
    case RepairOutcome::Status::Ran:
        break;
    }
    // Only a repair that did run gets this far: the other states have returned their own sentence.
    // The engine's reason is quoted when it gave one.
    if (!outcome.reason.isEmpty())
        return BrowseRepairDlg::tr("Nothing could be repaired: %1.").arg(outcome.reason);
    return BrowseRepairDlg::tr("Nothing could be repaired or extracted from this photo.");
}

// The tag may stand anywhere in the name: "IMG_[T2].jpg" matches, "IMG_[T5].jpg" and "IMG_T2.jpg"
// do not. The expression is built once, on the first call.
bool IsThumbnailName(const QString &name)
{
    static const QRegularExpression kTag(QStringLiteral("_\\[T[1-4]\\]"));
    return kTag.match(name).hasMatch();
}

} // namespace

ResultRowState BrowseRepairDlg::RowState(const QTreeWidgetItem *row)
{
    // The state lives as a number in the text of column 4. An empty or unreadable text becomes 0
    // and so the state with that number, while a null row is treated the same way; a number
    // outside 0 to 7, such as 9, gives NotProcessed.
    const int code = row ? row->text(4).toInt() : 0;
    return code >= 0 && code <= 7 ? ResultRowState(code) : ResultRowState::NotProcessed;
}

// --- start of a run (GUI thread) ----------------------------------------------------------------

void BrowseRepairDlg::OnSaveWindow()
{
    CreateLanguageMenu2();
    // One number links a row to its button: it is stored in the button, in column 5 and in the
    // record. Numbering restarts with each list, so the third checked photo gets 10002, and its
    // record is entry 2 of m_rowButtons.
    m_nextButtonId = 10000;
    m_resultPageActive = true;
    // This becomes the number of source rows, which RepairCheckedFiles uses as its loop limit. The
    // run relies on row r and entry r of m_rowButtons being the same photo, so both lists must be
    // empty here; OnClickedBackBtn empties them.
    m_queuedFileCount = 0;
    const int buttonWidth = ListsLanguage({"DE", "FR", "IT", "ES", "CN"}) ? 180 : 110;
    const QSize rowSize(Scaled(20), Scaled(20));
    for (QTreeWidgetItemIterator it(m_photoList); *it; ++it) {
        const QTreeWidgetItem *photo = *it;
        if (photo->checkState(0) != Qt::Checked)
            continue;
        auto *row = new QTreeWidgetItem(m_resultList);
        row->setText(0, photo->text(0));
        // The path moves from column 1 of the photo list to column 2 here, and the repair thread
        // later asks for it there.
        row->setText(2, photo->text(1));
        row->setToolTip(0, NameTip(row));
        row->setCheckState(0, Qt::Checked);
        auto *button = new CustomButton(m_resultList);
        button->setMouseTracking(true);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setFixedSize(Scaled(buttonWidth), Scaled(20));
        // The tree takes ownership of the button and deletes it along with its row, so the pointer
        // kept in the record is valid only while the row exists.
        m_resultList->setItemWidget(row, 1, button);
        button->ID = m_nextButtonId;
        row->setText(5, QString::number(m_nextButtonId));
        row->setText(6, QStringLiteral("1"));
        auto record = std::make_shared<RowButtonRecord>();
        record->id = m_nextButtonId;
        record->name = photo->text(0).toUtf8();
        record->button = button;
        m_rowButtons.append(record);
        connect(button, &CustomButton::MousePressed, this, &BrowseRepairDlg::OnClickAddReference);
        for (int column : {0, 1, 2, 3, 5})
            row->setSizeHint(column, rowSize);
        for (int column = 0; column <= 3; ++column)
            row->setFont(column, RowFont());
        ++m_nextButtonId;
        ++m_queuedFileCount;
    }
    ShowLabl->show();
    SelectAll_labl->setEnabled(false);
    checkBox1_2->setEnabled(false);
    UpdateBtn_2->setEnabled(false);
    // The thumbnail box starts checked and locked, so rows are visible as they arrive; it is
    // released by OnThumbChbox.
    ThumbChkbx->setCheckState(Qt::Checked);
    ThumbChkbx->setEnabled(false);
    // The list stays locked for the length of the run, until SwitchToOriginalState opens it again.
    m_resultList->setEnabled(false);
    RepairFilesProcess();
}

void BrowseRepairDlg::ShowRepairingHeading()
{
    label_7->setText(tr("This may take a while, depending on the number of photos and their file size. Please wait "
                        "while the process is completed."));
    // Measured in Segoe UI; in the font standing in for it the text may
    // take a second line, for which the space above the boxes is free.
    const int needed = label_7->heightForWidth(label_7->width());
    if (needed > label_7->height()) {
        label_7->setFixedHeight(needed); // the layout fixes every size
        label_7->raise(); // over the empty lower part of the heading's rectangle
    }
    QFont heading(QStringLiteral("Segoe UI Semibold"), 10);
    heading.setWeight(QFont::Bold);
    label->setFont(heading);
    label->setText(tr("Repairing selected photos"));
}

void BrowseRepairDlg::RepairFilesProcess()
{
    HelpContextFlags::HelpRepairing = 1;
    HelpContextFlags::HelpPhotosAdded = 0;
    AddFilesBtnN->hide();
    RemovFileBtnN->hide();
    StartRepairFilesBtnN->hide();
    BackBtn->setEnabled(false);
    for (QWidget *item : std::initializer_list<QWidget *>{AbutBtn_2, HelpBtn_2, UpdateBtn_2, SeperateLbl_2,
                                                           SeperateLbl_6, SeperateLbl_7, SeperateLbl_8})
        item->show();
    ShowRepairingHeading();
    // The owner has to be set before the thread is started below, not after.
    m_thread.Owner = this;
    // This method runs again for each new run on the same thread object. Without the unique
    // connection the slot would be called twice after the second run, three times after the third,
    // and so on.
    connect(&m_thread, &QRepairThread::ProcessCompleted, this, &BrowseRepairDlg::SwitchToOriginalState,
            Qt::UniqueConnection);
    m_thread.StartOrResume();
}

// Applies the state of the select-all box to the rows, children included, and decides whether
// anything can be saved.
void BrowseRepairDlg::OnSaveCheckBoxbtnClicked(bool checked)
{
    PhotoAnswers::ApplySampleToAll = 0;
    checkBox1_2->setTristate(false);
    checkBox1_2->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    int savable = 0;
    for (QTreeWidgetItemIterator it(m_resultList); *it; ++it) {
        QTreeWidgetItem *row = *it;
        const ResultRowState state = RowState(row);
        // Rows in these states are to have no check box. Setting a check state, even an unchecked
        // one, would make Qt draw a box, so the row is stripped and passed over.
        if (state == ResultRowState::Failed || state == ResultRowState::Repaired
            || state == ResultRowState::QueuedForSample) {
            RemoveCheckBox(row);
            continue;
        }
        row->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
        // A stopped row is ticked along with the rest but does not count as savable. With one
        // output row and two stopped rows, checking gives 1 and enables Save; with the two stopped
        // rows alone, or when unchecking, the count is 0 and Save is disabled.
        if (checked && state != ResultRowState::Stopped)
            ++savable;
    }
    SaveRepairBtn->setEnabled(savable >= 1);
}

// --- the run (repair thread) --------------------------------------------------------------------

void BrowseRepairDlg::PostToGuiThread(std::function<void()> work)
{
    // The work runs later, on the dialog's thread, in the order in which it was posted. The caller
    // does not wait, so whatever the work needs must be captured by value: a reference to a local
    // of the repair thread would be gone by then.
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

// The run ends for either of two reasons: Stop was confirmed, or m_closing is set. The loop asks
// between its steps, so a true answer takes effect at the next of these checks.
bool BrowseRepairDlg::LoopMustStop() const
{
    return RepairState::AbortRequested != 0 || m_closing;
}

void BrowseRepairDlg::WakeWaitingLoop()
{
    // The condition that ends the wait must be set before this call, as OnStopProcess does.
    // Holding the mutex keeps the wake-up from slipping in between a waiter's test, made under the
    // same mutex, and its going to sleep.
    std::lock_guard<std::mutex> lock(m_waitMutex);
    m_waitWake.notify_all();
}

// Marks the row at which the run ended and those after it; finished rows before it keep their
// state. A stop at row 2 of 5 marks rows 2, 3 and 4. Children are included because row 2 may
// already have some outputs listed.
void BrowseRepairDlg::MarkStoppedFrom(int first)
{
    m_runActive = false;
    PostToGuiThread([this, first] {
        for (int i = first; i < m_resultList->topLevelItemCount(); ++i) {
            QTreeWidgetItem *row = m_resultList->topLevelItem(i);
            SetState(row, ResultRowState::Stopped);
            for (int c = 0; c < row->childCount(); ++c)
                SetState(row->child(c), ResultRowState::Stopped);
        }
    });
}

// Runs on the repair thread, so it touches no widget itself: what it shows goes out as signals or
// posted work, and what it needs from the list is asked of the GUI thread.
void BrowseRepairDlg::RepairCheckedFiles()
{
    m_runActive = false;
    // When the run cannot begin, the method does not return: the loop is skipped through its
    // condition, and the signals at the end still go out, so the page does not stay locked.
    const bool ready = BeginRepairRun();
    emit Showlabel();
    const int count = m_queuedFileCount;
    const quint32 n = quint32(count);
    emit SetProgressBarValue(n);
    emit displayItem();
    emit Showlabel();
    emit SetCheckBoxEnabled();
    if (!ready) {
        PostToGuiThread([this] {
            QMessageBox::warning(this, windowTitle(),
                                 tr("The work folder for the repaired photos cannot be made, so no photo was "
                                    "repaired."));
        });
    }

    // While this is true, OnsetCustomButton draws the Advance Repair link in grey instead of blue.
    m_runActive = true;
    quint32 begun = 0;
    struct SourceRow
    {
        bool checked = false;
        QString path;
    };
    for (int r = 0; ready && r < count; ++r) {
        if (LoopMustStop()) {
            MarkStoppedFrom(r);
            break;
        }
        // The row's values are copied on the GUI thread, since tree items must not be read from
        // here. There are two kinds of missing answer: a row that is gone comes back as an
        // unchecked SourceRow and is skipped, while no answer at all ends the run as a stop does.
        const std::optional<SourceRow> row = AskGuiThread<SourceRow>([this, r] {
            const QTreeWidgetItem *item = m_resultList->topLevelItem(r);
            return item ? SourceRow{item->checkState(0) == Qt::Checked, item->text(2)} : SourceRow{};
        });
        if (!row) {
            MarkStoppedFrom(r);
            break;
        }
        if (!row->checked)
            continue;
        ++begun;
        emit EnableProgressBar();
        qCDebug(lcPhotoRepair) << "repairing" << row->path;
        // The share is reckoned as a photo begins, not as it ends: with three photos the first
        // shows 100 * 1 / 3 = 33 % and the last shows 100 % while it is still being worked on.
        // Inside the loop n is at least 1, so the division cannot fail.
        emit ShowProgressLabel(tr("Repairing file ") + QString::number(begun) + QLatin1Char(' ') + tr("of")
                                   + QLatin1Char(' ') + QString::number(n),
                               QString::number(100 * begun / n) + QStringLiteral(" %"));
        if (n == 1)
            emit SetOverAllProgress(1);
        else
            emit SetOverAllProgressOne(begun);
        // Asked again because a stop may have come while the loop waited for the GUI thread, and
        // the step that follows can be long.
        if (LoopMustStop()) {
            MarkStoppedFrom(r);
            break;
        }
        // RepairPhoto takes the place of RepairOneFile when it is set; both deliver the same kind
        // of outcome.
        const RepairOutcome outcome = RepairPhoto ? RepairPhoto(row->path) : RepairOneFile(row->path);
        // A stop that came during the repair discards this photo's outcome: the row is marked
        // stopped, not listed. ListOutputs returns false for the same reason alone, never because
        // a photo gave nothing.
        if (LoopMustStop() || !ListOutputs(r, row->path, outcome)) {
            MarkStoppedFrom(r);
            break;
        }
    }

    // Posted after the work of ListOutputs and MarkStoppedFrom, this runs after it as well, so the
    // states it reads are those the loop left behind.
    PostToGuiThread([this] {
        for (QTreeWidgetItemIterator it(m_resultList); *it; ++it) {
            QTreeWidgetItem *row = *it;
            const ResultRowState state = RowState(row);
            if (state == ResultRowState::Repaired || state == ResultRowState::Failed) {
                row->setText(1, QString());
                row->setText(3, QString());
                RemoveCheckBox(row);
                // OnSetCheckBoxEnabled reads this flag to decide whether select-all can be used,
                // so this work is posted before that signal is emitted below.
                m_hasFinishedRows = true;
            } else {
                row->setCheckState(0, Qt::Checked);
            }
        }
    });
    emit ShowThumblabl();
    emit SetCheckBoxEnabled();
    emit ThumbChbox();
    emit SelectAllLable();
    emit CompletionMsgBox();
    m_runActive = false;
    // The loop is left by break and not by return, so a stopped run and one that could not begin
    // come through here too.
    EndRepairRun();
}

// Turns one photo's outcome into rows below source row r. It returns false only when the run has
// to stop; a photo without any usable output is reported in its row and still returns true.
bool BrowseRepairDlg::ListOutputs(int r, const QString &path, const RepairOutcome &outcome)
{
    const QString suffix = QFileInfo(path).suffix();
    const PhotoRoad road = PhotoRoadOf(suffix);
    const QString upper = suffix.toUpper();

    // Only what decodes is a result; a listed file that does not is left out.
    struct Usable
    {
        QString name;
        QString path;
        PhotoCheck check;
    };
    QVector<Usable> usable;
    for (int i = 0; i < outcome.outputNames.size(); ++i) {
        // The three lists are expected to run in step. Should one be shorter, value() gives a
        // default instead of reading past its end, and an empty path is no file, so that entry
        // drops out before the direct indexing below.
        const PhotoCheck check = outcome.outputChecks.value(i);
        if (check.verdict != PhotoVerdict::Failed && QFileInfo(outcome.outputPaths.value(i)).isFile())
            usable.append({outcome.outputNames[i], outcome.outputPaths[i], check});
    }
    // The first place matters later: OnThumbnailHideChkBox keeps the first child of a repaired row
    // visible. When thumbnails lead, the order is turned round: a_[T1], a_[T2], a becomes a,
    // a_[T2], a_[T1]. The test looks at the full list, so it holds even if the first output was
    // left out above.
    if (!outcome.outputNames.isEmpty() && outcome.outputNames.first().contains(QLatin1String("_[T1]")))
        std::reverse(usable.begin(), usable.end());

    // Failed offers Advance Repair, NoOutput does not. A JPEG with two listed outputs that both
    // fail to decode is Failed; a JPEG with no outputs and no invalid files is NoOutput. HEIC
    // without a usable output is Failed, and any other kind is NoOutput.
    const bool failed = usable.isEmpty()
                        && ((road == PhotoRoad::Jpeg && (outcome.invalidFiles > 0 || !outcome.outputNames.isEmpty()))
                            || road == PhotoRoad::Heic);
    if (usable.isEmpty()) {
        if (LoopMustStop())
            return false;
        // This signal counts rows from one, and its slot takes the one off again; showCustomButton
        // further down counts from zero. The two must not be mixed up.
        if (failed)
            emit setCustomButton(quint32(r + 1));
        // The sentence is made now because outcome is a reference to a local of the loop, which
        // may be gone when the posted work runs.
        const QString why = NothingMadeText(outcome);
        PostToGuiThread([this, r, failed, why] {
            QTreeWidgetItem *row = m_resultList->topLevelItem(r);
            if (!row)
                return;
            SetState(row, failed ? ResultRowState::Failed : ResultRowState::NoOutput);
            if (!failed) {
                // No Advance Repair here: the column says why instead.
                if (r < m_rowButtons.size()) {
                    // The button covers column 1, so it has to be hidden for the text set below to
                    // be seen.
                    m_rowButtons.at(r)->button->hide();
                    m_rowButtons.at(r)->button->setEnabled(false);
                }
                row->setText(1, tr("Not repaired"));
            }
            row->setToolTip(0, NameTip(row, why));
            row->setToolTip(1, why);
            RemoveCheckBox(row);
        });
        return true;
    }

    // The number picks the icon: 0 for JPEG, 1 for HEIC, 2 for the others. A file on the HEIC road
    // with a different suffix also gets 2.
    const int iconKind = road == PhotoRoad::Jpeg ? 0 : upper == QLatin1String("HEIC") ? 1 : 2;
    QVector<OutputChild> children;
    bool repaired = false;
    for (const Usable &output : usable) {
        // Rows already posted for this photo stay in the list; the caller's MarkStoppedFrom is
        // posted after them and marks them too.
        if (LoopMustStop())
            return false;
        OutputChild child;
        child.name = output.name;
        child.name.remove(QLatin1Char('/'));
        child.damaged = output.check.verdict == PhotoVerdict::RepairedWithDamage;
        child.verdict = child.damaged ? PhotoVerdictText(output.check.verdict) + QStringLiteral(": ")
                                            + output.check.decoderMessage
                                      : PhotoVerdictText(output.check.verdict);
        if (road != PhotoRoad::Heic) {
            // Read for its size only.
            const QSize size = QImageReader(output.path).size();
            // A size that cannot be read is shown as "0x0" and counts as width 0 when the widths
            // are compared.
            child.width = size.isValid() ? size.width() : 0;
            child.resolution = size.isValid() ? QStringLiteral("%1x%2").arg(size.width()).arg(size.height())
                                              : QStringLiteral("0x0");
        }
        bool hideButton = false;
        if (road == PhotoRoad::Jpeg) {
            if (IsThumbnailName(output.name)) {
                // Such an output matches the thumbnail pattern but gets no row: the loop moves on
                // before the child is added or posted.
                if (output.name.contains(QLatin1String("_[T4]")))
                    continue;
                child.label = OutputLabel::Thumbnail;
            } else {
                // A JPEG output without a thumbnail tag is the photo itself, so one of these is
                // enough to make the source row Repaired and to take its button away.
                child.label = OutputLabel::Repaired;
                hideButton = true;
            }
            child.stateFour = true;
            children.append(child);
        } else if (road == PhotoRoad::Heic) {
            // Only the first HEIC output is called Repaired. Later ones stay without a label and
            // in the state NotProcessed, so the thumbnail switch does not hide them below a
            // repaired row.
            if (children.isEmpty()) {
                child.label = OutputLabel::Repaired;
                child.stateFour = true;
                hideButton = true;
            }
            children.append(child);
        } else {
            children.append(child);
            // On this road the labels are provisional: a picture can be judged only against the
            // others, so earlier labels are revised as outputs arrive. A single output is
            // Extracted, whatever its width.
            const int c = children.size();
            if (c == 1) {
                children[0].label = OutputLabel::Extracted;
                children[0].stateFour = true;
                hideButton = true;
            } else if (c == 2) {
                // Widths 6000 and 160 give Extracted and Thumbnail. Equal widths, two unreadable
                // ones included, make both Extracted.
                const int w0 = children[0].width;
                const int w1 = children[1].width;
                children[0].label = w0 >= w1 ? OutputLabel::Extracted : OutputLabel::Thumbnail;
                children[1].label = w1 >= w0 ? OutputLabel::Extracted : OutputLabel::Thumbnail;
                children[1].stateFour = true;
            } else if (c == 3) {
                const int w0 = children[0].width;
                // Widths 6000, 160 and 1620 give Extracted and two Thumbnails. With 160, 6000 and
                // 1620 the first is not the widest, so the labels from the second step stand and
                // the third row has none. A fourth output changes no label.
                if (w0 > children[1].width && w0 > children[2].width) {
                    children[0].label = OutputLabel::Extracted;
                    children[1].label = children[2].label = OutputLabel::Thumbnail;
                    children[2].stateFour = true;
                }
            }
        }
        if (hideButton) {
            repaired = true;
            // Despite its name, this signal's slot hides the button and disables it.
            emit showCustomButton(quint32(r));
        }
        // The new row, and the labels of the rows before it as they stand now.
        PostToGuiThread([this, r, iconKind, children, repaired] {
            QTreeWidgetItem *source = m_resultList->topLevelItem(r);
            if (!source)
                return;
            const OutputChild &last = children.last();
            auto *row = new QTreeWidgetItem(source);
            row->setText(0, last.name);
            row->setIcon(0, iconKind == 0 ? m_jpegIcon : iconKind == 1 ? m_heicIcon : m_otherIcon);
            row->setCheckState(0, Qt::Unchecked);
            row->setText(3, last.resolution);
            row->setToolTip(0, NameTip(row, last.verdict));
            // The lambda holds its own copy of children as they stood at this output, so later
            // changes do not reach it. All rows so far are labelled anew, since the newest output
            // may have changed the labels before it. The second limit covers a source row that has
            // fewer children than expected.
            for (int c = 0; c < children.size() && c < source->childCount(); ++c) {
                QTreeWidgetItem *child = source->child(c);
                child->setText(1, LabelText(children[c].label, children[c].damaged));
                child->setToolTip(1, children[c].verdict);
                SetState(child, children[c].stateFour ? ResultRowState::OutputRow : ResultRowState::NotProcessed);
            }
            if (repaired)
                SetState(source, ResultRowState::Repaired);
            emit ExpandThumb(source);
        });
    }
    // A JPEG whose own picture did not decode, only its thumbnails: the
    // photo is not repaired, and Advance Repair may still repair it.
    const bool onlyThumbnails = road == PhotoRoad::Jpeg && !repaired;
    // The photo has output rows and is still marked Failed: thumbnails alone do not count as a
    // repair, so the link to Advance Repair is offered.
    if (onlyThumbnails)
        emit setCustomButton(quint32(r + 1));
    const QString why = onlyThumbnails ? tr("Only the thumbnail was recovered: the photo itself does not decode. "
                                            "Advance Repair with a sample photo may repair it.")
                                       : QString();
    PostToGuiThread([this, r, onlyThumbnails, why] {
        QTreeWidgetItem *source = m_resultList->topLevelItem(r);
        if (!source)
            return;
        if (onlyThumbnails) {
            SetState(source, ResultRowState::Failed);
            source->setToolTip(0, NameTip(source, why));
            source->setToolTip(1, why);
        }
        // The source row loses its box while its output rows keep theirs.
        RemoveCheckBox(source);
    });
    return true;
}

// --- the second page (GUI thread) ---------------------------------------------------------------

void BrowseRepairDlg::SwitchToOriginalState()
{
    // Undoes the locks set at the start of the run and changes Stop back to Save.
    m_resultList->setEnabled(true);
    progressBar->hide();
    label_RepairFileName->hide();
    Percnt_Label->hide();
    SaveRepairBtn->show();
    StopRepairProcessBtn->hide();
    for (QPushButton *button : {BackBtn, AbutBtn_2, HelpBtn_2, UpdateBtn_2})
        button->setEnabled(true);
}

void BrowseRepairDlg::OnClickedBackBtn()
{
    const QRect window = geometry();
    // Centres the question over the window: with the window at x = 100 and 800 wide, a question
    // 300 wide goes to 100 + (800 - 300) / 2 = 350.
    m_backQuestion->move(window.x() + (window.width() - m_backQuestion->width()) / 2,
                         window.y() + (window.height() - m_backQuestion->height()) / 2);
    m_backQuestion->exec();
    // The question clears the answer when it shows: only its own Yes counts.
    if (PhotoAnswers::CloseDialogSender != QLatin1String("YesBtn"))
        return;
    HelpContextFlags::StartOn(HelpContextFlags::HelpPhotosAdded);
    RepairState::SampleHeicChosen = 0;
    RepairState::SampleJpegChosen = 0;
    // The records go before the rows, because clearing the tree below also takes away the buttons
    // they point to.
    m_rowButtons.clear();
    m_hasFinishedRows = false;
    m_sampleQueue.clear();
    m_resultList->clear();
    Preview_Label->clear();
    graphicsView->hide();
    frame2->hide();
    PhotoAnswers::ApplySampleToAll = 0;
    label_7->clear();
    RepairState::OutputNames.clear();
    checkBox1->setEnabled(true);
    label_2->setEnabled(true);
    AddFilesBtnN->show();
    RemovFileBtnN->show();
    RemovFileBtnN->setEnabled(true);
    StartRepairFilesBtnN->show();
    StartRepairFilesBtnN->setEnabled(true);
    m_resultPageActive = false;
    frame->show();
    UpdateBtn->setEnabled(true);
    RepairState::InvalidFileCount = 0;
    // Just the last part of the path is passed on, so ".../Temp/Run1" becomes "Run1". Without a
    // work folder that name would be empty, hence the test.
    if (!RepairState::WorkFolder.isEmpty())
        RemoveTempSubfolder(QFileInfo(RepairState::WorkFolder).fileName());
}

void BrowseRepairDlg::StopProcess()
{
    const QRect window = geometry();
    m_stopQuestion->move(window.x() + (window.width() - m_stopQuestion->width()) / 2,
                         window.y() + (window.height() - m_stopQuestion->height()) / 2);
    // The run goes on while the question is open.
    m_stopQuestion->exec();
}

void BrowseRepairDlg::OnStopProcess()
{
    // The request is set before the loop is woken; a loop woken first could find no reason to stop
    // and go back to waiting.
    RepairState::AbortRequested = 1;
    m_stopQuestion->close();
    WakeWaitingLoop();
}

void BrowseRepairDlg::OnRunProcess()
{
    m_stopQuestion->close();
}

void BrowseRepairDlg::OnThumbnailHideChkBox(bool checked)
{
    if (checked) {
        ShowLabl->setEnabled(true);
        for (QTreeWidgetItemIterator it(m_resultList); *it; ++it) {
            // Rows with a resolution in column 3 are shown again. Source rows have that column
            // empty and are not hidden by this method in the first place.
            if (!(*it)->text(3).isEmpty())
                (*it)->setHidden(false);
        }
        return;
    }
    ShowLabl->show();
    ShowLabl->setEnabled(true);
    for (QTreeWidgetItemIterator it(m_resultList); *it; ++it) {
        QTreeWidgetItem *parent = *it;
        // The iterator visits the output rows as well; they have no children of their own and are
        // passed over.
        const int children = parent->childCount();
        if (children == 0)
            continue;
        const bool repaired = RowState(parent) == ResultRowState::Repaired;
        for (int c = 0; c < children && c < 5; ++c) {
            QTreeWidgetItem *child = parent->child(c);
            // The order of these cases decides the result. A lone output stays visible, and so
            // does the first one below a repaired row, even though its state is OutputRow. A
            // repaired JPEG with three output rows keeps the first and hides two; a failed one
            // with two thumbnails hides both.
            if (children == 1)
                child->setHidden(false);
            else if (c == 0 && repaired)
                child->setHidden(false);
            else if (RowState(child) == ResultRowState::OutputRow)
                child->setHidden(true);
            else if (repaired)
                child->setHidden(false);
        }
    }
}

void BrowseRepairDlg::OnSetProgressBarValue(unsigned int count)
{
    progressBar->reset();
    progressBar->setValue(0);
    // The value is already 0 when the range changes, so it lies inside any new range. A count of 0
    // makes the range 0 to 0, which Qt shows as a busy bar.
    progressBar->setRange(0, int(count));
}

void BrowseRepairDlg::OnSetOverAllProgress(unsigned int value)
{
    progressBar->setValue(int(value));
}

void BrowseRepairDlg::OnSetOverAllProgressOne(unsigned int value)
{
    progressBar->setValue(int(value));
}

void BrowseRepairDlg::OnEnableProgressBar()
{
    progressBar->show();
    BackBtn->setEnabled(false);
}

void BrowseRepairDlg::OnShowProgresslabel(const QString &progress, const QString &percent)
{
    label_RepairFileName->setText(progress);
    Percnt_Label->setText(percent);
}

// The labels are shown but emptied; their text comes with OnShowProgresslabel. The run asks for
// this twice at its start, which does no harm because a repeat gives the same result.
void BrowseRepairDlg::OnShowlabel()
{
    QFont font(QStringLiteral("Segoe UI Semibold"), 10);
    font.setWeight(QFont::Bold);
    for (QLabel *text : {label_RepairFileName, Percnt_Label}) {
        text->show();
        text->setFont(font);
        text->clear();
    }
    StopRepairProcessBtn->setFont(font);
    SaveRepairBtn->setFont(font);
    SetButtonText(StopRepairProcessBtn, Qt::white);
    SetButtonText(SaveRepairBtn, Qt::white);
    StopRepairProcessBtn->setText(tr("Stop"));
    SaveRepairBtn->setText(tr("Save Repaired Files"));
}

void BrowseRepairDlg::OnShowProgress()
{
    label_RepairFileName->hide();
    Percnt_Label->hide();
    // These are released in different places: the list and UpdateBtn_2 in SwitchToOriginalState,
    // UpdateBtn when going Back, and the label, the boxes and the select-all text by their own
    // slots at the end of the run. A widget added here needs such a place too.
    for (QWidget *widget : std::initializer_list<QWidget *>{m_resultList, ShowLabl, ThumbChkbx, SelectAll_labl,
                                                             checkBox1_2, UpdateBtn, UpdateBtn_2})
        widget->setEnabled(false);
}

// The counterpart of SwitchToOriginalState: here Stop takes the place of Save, there Save returns.
void BrowseRepairDlg::OnShowString()
{
    label_7->clear();
    label->clear();
    ShowRepairingHeading();
    SaveRepairBtn->hide();
    StopRepairProcessBtn->show();
    StopRepairProcessBtn->setEnabled(true);
    m_referenceDlg->close();
}

void BrowseRepairDlg::OnExpandThumb(QTreeWidgetItem *item)
{
    if (item)
        item->setExpanded(true);
}

void BrowseRepairDlg::OnsetCustomButton(unsigned int row)
{
    // Rows count from one here, so 0 is refused before the subtraction below could turn it into
    // -1.
    if (row == 0 || int(row) > m_rowButtons.size())
        return;
    CustomButton *button = m_rowButtons.at(int(row) - 1)->button;
    const int width = ListsLanguage({"DE", "FR", "IT", "ES", "CN", "DU"}) ? 180 : 110;
    button->setFixedSize(Scaled(width), Scaled(20));
    // The colour is chosen when the link is made: grey during a run, blue when none is active.
    MakeAdvanceRepairLink(button, m_runActive ? Qt::gray : Qt::blue);
}

void BrowseRepairDlg::OnshowCustomButton(unsigned int position)
{
    // Positions count from zero here, unlike in OnsetCustomButton, so a position equal to the size
    // is already past the end.
    if (int(position) >= m_rowButtons.size())
        return;
    CustomButton *button = m_rowButtons.at(int(position))->button;
    button->setText(QString());
    button->hide();
    button->setEnabled(false);
}

void BrowseRepairDlg::OnSelectAllLable()
{
    SelectAll_labl->setEnabled(true);
}

void BrowseRepairDlg::OnShowThumblabl()
{
    ShowLabl->setEnabled(true);
}

void BrowseRepairDlg::OnThumbChbox()
{
    ThumbChkbx->setEnabled(true);
}

void BrowseRepairDlg::OnSetCheckBoxEnabled()
{
    checkBox1_2->setChecked(true);
    // Select-all opens only when the last run left a repaired or failed row. At the start of a run
    // after Back the flag is false, so the same slot keeps the box locked then.
    checkBox1_2->setEnabled(m_hasFinishedRows);
}
