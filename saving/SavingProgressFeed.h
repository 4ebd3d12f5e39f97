// What a window shows of a saving run, handed on at most every 40 ms.
//
// A run of small files emits several progress signals per file; queued one
// by one to the GUI thread they cost more than the saving itself. The feed
// is connected directly to the run's signals, so it works in the worker: of
// the texts and bar values only the latest is kept, and sent on once the
// 40 ms since the last hand-over are up. The folder and row updates after a
// save count one by one: they are kept in order and handed over together,
// blocking-queued like the single updates, so the worker never changes a
// mark the page has still to read.
//
// Everything pending is handed over before the run's other signals
// (ProcessStart, the final "Updating list..." pass, RunSummary,
// ProcessFinish), because the feed is connected first; the run calls
// Flush() itself before it asks a question.
#pragma once

#include "saving/QSavingFilesThread.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <vector>

// One after-save update: a folder greyed (grey 1) or unchecked (grey 0) in
// the view shown, or a row of the right-hand list.
struct AfterSaveStep
{
    enum Kind : quint8 { Folder, Row };
    Kind kind = Folder;
    int grey = 0;
    unsigned long id = 0;      // folders
    quint8 fsKind = 0;         // folders
    ListUpdateRecord record;   // rows
};

struct AfterSaveBatch
{
    std::vector<AfterSaveStep> steps;
};

class SavingProgressFeed : public QObject
{
    Q_OBJECT
public:
    // Least time between two hand-overs.
    static constexpr qint64 kGapMs = 40;

    explicit SavingProgressFeed(QSavingFilesThread *run);

    // Forgets what a run before left; the next update is handed over at once.
    void Reset();
    // Hands over everything pending now.
    void Flush();

signals:
    void SetProgressMsg1(const QString &text);
    void SetProgressMsg2(const QString &text);
    void SetProgressMsg3(const QString &text);
    // The main bar: its range (the bar restarts), then how many files are done.
    void SetProgressRange(unsigned long maximum);
    void SetProgressValue(unsigned long value);
    // The file's bar: its range (the bar restarts), then its value.
    void SetProgressTemp(unsigned long maximum);
    void SetProgressTempValue(unsigned long value);
    void ShowHideProgressTemp(bool shown);
    // Connect blocking-queued: `batch` lives until the receiver returns.
    void AfterSaveUpdates(AfterSaveBatch *batch);

private:
    void Due();
    void Folder(unsigned long id, int grey, quint8 fsKind);
    void Row(ListUpdateRecord *record, int grey);
    void ListPassStarts(unsigned long total);

    enum Pending : quint16 {
        Msg1 = 1,
        Msg2 = 2,
        Msg3 = 4,
        MainRange = 8,
        MainValue = 16,
        TempRange = 32,
        TempValue = 64,
        TempShown = 128,
    };

    QElapsedTimer m_clock;
    qint64 m_lastFlush = 0;
    quint16 m_pending = 0;
    QString m_msg1, m_msg2, m_msg3;
    unsigned long m_mainRange = 0, m_mainValue = 0;
    unsigned long m_tempRange = 0, m_tempValue = 0;
    bool m_tempShown = false;
    AfterSaveBatch m_batch;
};
