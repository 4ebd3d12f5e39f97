// The run's progress feed, driven by the run's own signals from this thread:
// a burst of per-file signals leaves the latest texts and values and at most
// one hand-over per 40 ms; the after-save updates arrive whole and in order,
// also when their records are gone; the run's end hands everything over.
#include "saving/QSavingFilesThread.h"
#include "saving/SavingProgressFeed.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Hand-overs a run of `ms` may make: one per gap, the first at once, and one
// per barrier.
qint64 HandOversAllowed(qint64 ms, int barriers)
{
    return ms / SavingProgressFeed::kGapMs + 1 + barriers;
}

} // namespace

class TstSavingProgressFeed : public QObject
{
    Q_OBJECT

private slots:
    void burstKeepsLatest()
    {
        QSavingFilesThread t;
        SavingProgressFeed &feed = t.ProgressFeed();
        QSignalSpy msg3(&feed, &SavingProgressFeed::SetProgressMsg3);
        QSignalSpy mainRange(&feed, &SavingProgressFeed::SetProgressRange);
        QSignalSpy mainValue(&feed, &SavingProgressFeed::SetProgressValue);
        QSignalSpy tempRange(&feed, &SavingProgressFeed::SetProgressTemp);
        QSignalSpy tempValue(&feed, &SavingProgressFeed::SetProgressTempValue);
        QSignalSpy shown(&feed, &SavingProgressFeed::ShowHideProgressTemp);
        feed.Reset();
        QElapsedTimer clock;
        clock.start();
        emit t.ProcessStart();
        emit t.SetProgressRange(5000);
        for (int i = 1; i <= 5000; ++i) {
            emit t.ShowHideProgressTemp(true);
            emit t.SetProgressMsg3(QStringLiteral("File: f%1").arg(i));
            emit t.SetProgressTemp(3);
            emit t.StepPrgTemp();
            emit t.StepPrgTemp();
            emit t.StepPrgValue();
        }
        // The last file is big: its bar in per cent.
        emit t.SetProgressTemp(100);
        emit t.SavingProgress(37);
        emit t.RunSummary(5000, 0, 0, {}, {});
        const qint64 allowed = HandOversAllowed(clock.elapsed(), 2);
        QVERIFY2(msg3.size() <= allowed, qPrintable(QStringLiteral("%1 > %2").arg(msg3.size()).arg(allowed)));
        QVERIFY(mainValue.size() <= allowed);
        QVERIFY(tempValue.size() <= allowed);
        QCOMPARE(msg3.last().at(0).toString(), QStringLiteral("File: f5000"));
        QCOMPARE(mainRange.size(), 1);
        QCOMPARE(mainRange.last().at(0).toULongLong(), 5000ull);
        QCOMPARE(mainValue.last().at(0).toULongLong(), 5000ull);
        QCOMPARE(tempRange.last().at(0).toULongLong(), 100ull);
        QCOMPARE(tempValue.last().at(0).toULongLong(), 37ull);
        QVERIFY(shown.last().at(0).toBool());

        // The final pass restarts the file's bar on the page itself: its
        // values follow without a range of the feed's.
        tempRange.clear();
        emit t.OnUncheckAllSelectedItem(10000);
        emit t.SavingProgress(4096);
        emit t.ProcessFinish(false);
        QVERIFY(tempRange.isEmpty());
        QCOMPARE(tempValue.last().at(0).toULongLong(), 4096ull);
    }

    // Every folder and row update, in the order the run made them, each
    // record copied (the run's records live on its stack).
    void afterSaveUpdatesInOrder()
    {
        QSavingFilesThread t;
        SavingProgressFeed &feed = t.ProgressFeed();
        QStringList seen;
        int batches = 0;
        connect(&feed, &SavingProgressFeed::AfterSaveUpdates, this, [&](AfterSaveBatch *batch) {
            ++batches;
            for (const AfterSaveStep &step : batch->steps)
                seen << (step.kind == AfterSaveStep::Folder
                             ? QStringLiteral("dir %1/%2/%3").arg(step.id).arg(step.grey).arg(step.fsKind)
                             : QStringLiteral("row %1 %2/%3").arg(step.record.name).arg(step.record.id).arg(step.grey));
        }, Qt::DirectConnection);
        feed.Reset();
        QElapsedTimer clock;
        clock.start();
        QStringList expected;
        for (quint32 folder = 2; folder < 402; ++folder) {
            emit t.CheckUncheckDirAfterSave(folder, 1, 2);
            expected << QStringLiteral("dir %1/1/2").arg(folder);
            for (quint32 file = 0; file < 10; ++file) {
                ListUpdateRecord record;
                record.id = folder * 100 + file;
                record.name = QStringLiteral("n%1").arg(record.id);
                emit t.CheckUncheckListAfterSave(&record, 0);
                expected << QStringLiteral("row n%1 %1/0").arg(record.id);
            }
            emit t.CheckUncheckDirAfterSave(folder, 0, 2);
            expected << QStringLiteral("dir %1/0/2").arg(folder);
        }
        // The final pass finds everything before it applied.
        emit t.OnUncheckAllSelectedItem(1);
        QCOMPARE(seen, expected);
        QVERIFY(batches <= HandOversAllowed(clock.elapsed(), 1));
        QVERIFY(batches < expected.size() / 10);
    }
};

QTEST_GUILESS_MAIN(TstSavingProgressFeed)
#include "tst_saving_progress_feed.moc"
