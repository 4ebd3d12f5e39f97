// The end of a big scan, which the result page runs over several turns of
// the event loop (EndOfScanPending): the model's marks, then each left
// list's items; the page shows the result browser when it is done and the
// root after. User input is held off meanwhile.
#pragma once

#include <QTreeWidgetItemIterator>
#include <QtGlobal>

#include <array>
#include <memory>

class QObject;
class QTreeWidget;

class ResultPageEndPass
{
public:
    ResultPageEndPass() = default;
    ResultPageEndPass(const ResultPageEndPass &) = delete;
    ResultPageEndPass &operator=(const ResultPageEndPass &) = delete;

    // A pass from its first step, the user's input held (the guard a child
    // of `page`).
    void Begin(QObject *page);
    // The pass ended or dropped: its pending turns do nothing, input is let
    // through again.
    void Cancel();
    // One turn of at most `budgetMs` over the model, then `trees` in order
    // (the folder tree, the File Type tree, the deleted and the tag list):
    // true when every step is done.
    bool Step(const std::array<QTreeWidget *, 4> &trees);

    bool active = false;
    quint32 generation = 0;
    int step = 0;      // 0 the model, 1 to 4 the left trees in turn, then done
    quint32 node = 1;  // the model's next node
    std::unique_ptr<QTreeWidgetItemIterator> items;
    quint32 counted = 0;
    std::array<quint32, 2> itemCounts{};
    bool rootPending = false;
    bool rootCompleted = false;
    bool countsForSummary = false; // the summary takes itemCounts

    // From how many found entries the end is cut in turns, and how many
    // entries or items a turn takes at the least (tests make both small).
    quint32 slicedFrom = 150000;
    quint32 chunk = 4096;
    qint64 budgetMs = 20; // a turn's time before it gives way

private:
    // A child of the page: it goes with the page when no end drops it.
    QObject *inputGuard = nullptr;
};
