// The progress side of a saving run, which the result page owns: the run's
// progress dialog with its lines and bars, the questions the worker waits
// on, and what the run reported of itself before its end. The page starts
// the run, applies the after-save updates and shows the end.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QSavingFilesThread;
class QSavingProgress;
class QWidget;

class ResultPageSaver : public QObject
{
public:
    // `page` is the parent of the progress dialog and the centre of the
    // questions when no main window is there.
    explicit ResultPageSaver(QWidget &page);

    // The run's feed, questions and summary routed to this saver.
    void Wire(QSavingFilesThread &thread);

    // What the last run reported of itself before its end.
    struct SavingOutcome
    {
        unsigned long saved = 0;
        unsigned long failed = 0;
        qulonglong bytes = 0;
        QStringList failedFiles;
        QString stopReason;
    };
    const SavingOutcome &Outcome() const { return m_SavingOutcome; }
    // The progress dialog closed at the end of the run (it stays for the
    // next run's start to find it gone).
    void CloseProgress();

    // The run's progress dialog opened, unless the one the command opened
    // is still up; the outcome emptied.
    void OnSavingProcessStart();
    void onSavingSetProgressMsg1(const QString &text);
    void onSavingSetProgressMsg2(const QString &text);
    void onSavingSetProgressMsg3(const QString &text);
    void onSavingSetProgressRange(unsigned long maximum);
    void onSavingStepPrgValue();
    void onSavingSetProgressValue(unsigned long value);
    void onSavingSetProgressTemp(unsigned long maximum);
    void onSavingStepPrgTemp();
    void OnStepPrgTempVal(unsigned long step);
    void OnStepPrgTempCurrVal(unsigned long value);
    void OnSavingProgress(unsigned long value);
    void onSavingShowHideProgressTemp(bool shown);
    void onSavingSetStopButton(bool enabled);
    void ForensicReportSaveInit(unsigned long count);
    void OnUncheckAllSelectedItems(unsigned long total);
    // Blocking-queued: the worker waits until the dialog has answered.
    void onAbortSaving(const QString &fileName, int *answer);
    void onErrorInfoMsg(int *reply, int *forAll, const QString &message);
    void OnSavingRunSummary(unsigned long saved, unsigned long failed, qulonglong bytes,
                            const QStringList &failedFiles, const QString &stopReason);

    // The saving run's progress dialog (the latest run's; owned by the page).
    QSavingProgress *m_pSavingProgress = nullptr;

private:
    QWidget &m_page;
    SavingOutcome m_SavingOutcome;
    // The file name line of the progress dialog is drawn at most every
    // 40 ms (a run reports each file); the latest name waits for its turn.
    QString m_PendingSavingMsg3;
    qint64 m_SavingMsg3ShownAt = 0;
    bool m_SavingMsg3Queued = false;
};
