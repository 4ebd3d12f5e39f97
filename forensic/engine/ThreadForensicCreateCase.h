// The case job: runs one case of CaseCreator() on its own thread and
// forwards the writer's signals, queued, in the order they were emitted.
// FinishImageCreate is the last signal of a case and says whether the user
// stopped it; CaseCreator()->Outcome() tells the rest.
#pragma once

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

class ThreadForensicCreateCase : public QThread
{
    Q_OBJECT
public:
    explicit ThreadForensicCreateCase(QObject *parent = nullptr);
    // Waits for a running case to end.
    ~ThreadForensicCreateCase() override;

signals:
    void FinishImageCreate(bool stopFlag);
    void CreateCaseProgressReset();
    void MaximumCreateCaseProgress(unsigned long maximum);
    void CreateCaseProgressValue(unsigned long value);
    void CreateCaseDisplayLable(const QString &name, long long firstSector, long long lastSector);
    void BadSectorValue();
    void CreateBadImageProgressValue();
    void CreateCaseSectorRead(const QString &text);
    void OnTextWriteInBrowser(const QString &info, const QString &infoValue);

protected:
    void run() override;

private:
    void RunCaseCreation();

    QMutex m_mutex;
    QWaitCondition m_wake; // only ever woken
};
