/*
 * Thins out the progress signals of a saving run before they reach a window. Direct connections
 * store the newest value of each kind and mark it in m_pending, while folder and row updates queue
 * up in m_batch. Due calls Flush once kGapMs has passed since the last one. No timer runs, so what
 * is held back waits for a later signal or for one of the run's start, finish, summary or report
 * signals, which flush at once.
 */
#include "saving/SavingProgressFeed.h"

#include <QMetaMethod>

#include <utility>

SavingProgressFeed::SavingProgressFeed(QSavingFilesThread *run) : QObject(run)
{
    qRegisterMetaType<AfterSaveBatch *>("AfterSaveBatch*");
    using T = QSavingFilesThread;
    const auto direct = Qt::DirectConnection;
    connect(run, &T::SetProgressMsg1, this, [this](const QString &text) {
        m_msg1 = text;
        m_pending |= Msg1;
        Due();
    }, direct);
    connect(run, &T::SetProgressMsg2, this, [this](const QString &text) {
        m_msg2 = text;
        m_pending |= Msg2;
        Due();
    }, direct);
    connect(run, &T::SetProgressMsg3, this, [this](const QString &text) {
        m_msg3 = text;
        m_pending |= Msg3;
        Due();
    }, direct);
    connect(run, &T::SetProgressRange, this, [this](unsigned long maximum) {
        m_mainRange = maximum;
        m_mainValue = 0;
        // Steps counted against the old range are dropped. Later steps set the value bit again,
        // and Flush sends the range ahead of them.
        m_pending = (m_pending | MainRange) & ~MainValue;
        Due();
    }, direct);
    connect(run, &T::StepPrgValue, this, [this] {
        ++m_mainValue;
        m_pending |= MainValue;
        Due();
    }, direct);
    connect(run, &T::SetProgressTemp, this, [this](unsigned long maximum) {
        m_tempRange = maximum;
        m_tempValue = 0;
        m_pending = (m_pending | TempRange) & ~TempValue;
        Due();
    }, direct);
    // Relative and absolute signals end in the same stored position: at 5, a single step gives 6,
    // a step of 10 gives 15, and an absolute 10 gives 10.
    const auto tempValue = [this](unsigned long value) {
        m_tempValue = value;
        m_pending |= TempValue;
        Due();
    };
    connect(run, &T::StepPrgTemp, this, [this, tempValue] { tempValue(m_tempValue + 1); }, direct);
    connect(run, &T::StepPrgTempVal, this, [this, tempValue](unsigned long step) { tempValue(m_tempValue + step); },
            direct);
    connect(run, &T::StepPrgTempCurrVal, this, tempValue, direct);
    connect(run, &T::SavingProgress, this, tempValue, direct);
    connect(run, &T::ShowHideProgressTemp, this, [this](bool shown) {
        m_tempShown = shown;
        m_pending |= TempShown;
        Due();
    }, direct);
    connect(run, &T::CheckUncheckDirAfterSave, this, &SavingProgressFeed::Folder, direct);
    connect(run, &T::CheckUncheckListAfterSave, this, &SavingProgressFeed::Row, direct);
    connect(run, &T::OnUncheckAllSelectedItem, this, &SavingProgressFeed::ListPassStarts, direct);
    // The run's own signals that a window acts on find everything before
    // them handed over.
    for (auto barrier : {&T::ProcessStart, &T::HashProcessStart})
        connect(run, barrier, this, &SavingProgressFeed::Flush, direct);
    // Slots run in the order they were connected, so a directly connected receiver sees the
    // flushed state first only if it connects after this constructor.
    for (auto barrier : {&T::ProcessFinish, &T::HashProcessFinish})
        connect(run, barrier, this, &SavingProgressFeed::Flush, direct);
    connect(run, &T::RunSummary, this, &SavingProgressFeed::Flush, direct);
    connect(run, &T::OnReportSaveInit, this, &SavingProgressFeed::Flush, direct);
    m_clock.start();
}

void SavingProgressFeed::Reset()
{
    m_pending = 0;
    m_batch.steps.clear();
    m_mainRange = m_mainValue = m_tempRange = m_tempValue = 0;
    m_tempShown = false;
    // Set one full gap back, so the first signal of the new run passes without delay.
    m_lastFlush = m_clock.elapsed() - kGapMs;
}

void SavingProgressFeed::Due()
{
    if (m_clock.elapsed() - m_lastFlush >= kGapMs)
        Flush();
}

void SavingProgressFeed::Folder(unsigned long id, int grey, quint8 fsKind)
{
    if (!isSignalConnected(QMetaMethod::fromSignal(&SavingProgressFeed::AfterSaveUpdates)))
        return;
    AfterSaveStep step;
    step.kind = AfterSaveStep::Folder;
    step.grey = grey;
    step.id = id;
    step.fsKind = fsKind;
    m_batch.steps.push_back(std::move(step));
    Due();
}

void SavingProgressFeed::Row(ListUpdateRecord *record, int grey)
{
    if (!record || !isSignalConnected(QMetaMethod::fromSignal(&SavingProgressFeed::AfterSaveUpdates)))
        return;
    AfterSaveStep step;
    step.kind = AfterSaveStep::Row;
    step.grey = grey;
    // Copied, because the step may be sent well after the emitting call has returned.
    step.record = *record;
    m_batch.steps.push_back(std::move(step));
    Due();
}

// Flushing first sends the waiting steps and the old bar values before the final pass. The new
// range is then stored without a pending bit, so it is not emitted, and later steps count from 0.
void SavingProgressFeed::ListPassStarts(unsigned long total)
{
    Flush();
    // The window restarts the file's bar for the final pass itself.
    m_tempRange = total;
    m_tempValue = 0;
}

void SavingProgressFeed::Flush()
{
    m_lastFlush = m_clock.elapsed();
    // The bits are cleared before anything is emitted, so a change that arrives while a receiver
    // runs stays marked for the next flush.
    const quint16 pending = std::exchange(m_pending, 0);
    if (pending & Msg1)
        emit SetProgressMsg1(m_msg1);
    if (pending & Msg2)
        emit SetProgressMsg2(m_msg2);
    if (pending & MainRange)
        emit SetProgressRange(m_mainRange);
    if (pending & MainValue)
        emit SetProgressValue(m_mainValue);
    if (pending & TempRange)
        emit SetProgressTemp(m_tempRange);
    if (pending & TempValue)
        emit SetProgressTempValue(m_tempValue);
    if (pending & TempShown)
        emit ShowHideProgressTemp(m_tempShown);
    if (pending & Msg3)
        emit SetProgressMsg3(m_msg3);
    if (!m_batch.steps.empty()) {
        // The batch lives on this stack frame, so a receiver must be done with the pointer when
        // the emit returns; a plain queued connection would read it too late. The swap leaves
        // m_batch empty for steps added meanwhile.
        AfterSaveBatch batch;
        batch.steps.swap(m_batch.steps);
        emit AfterSaveUpdates(&batch);
    }
}
