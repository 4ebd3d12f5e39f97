// Records the signals of the video repair threads in the order the window
// would receive them (queued into the test's thread), one line each.
#pragma once

#include "video_repair/engine/ThreadFileSaving.h"
#include "video_repair/engine/ThreadVideoRepair.h"

#include <QObject>
#include <QStringList>

// Turns the signals of one ThreadVideoRepair into text, so a test can compare what happened, and
// in what order, with plain string lists. The constructor connects one slot per signal with the
// recorder as context object; emissions from another thread are therefore queued and reach the log
// only while the recorder's thread runs its event loop. A test has to create the recorder before
// the repair starts, then process events until `ended` is true, and can pick out one kind of line
// with Only.
class RepairRecorder : public QObject
{
public:
    QStringList log;
    bool ended = false; // RepairFinish or ProcessAborted arrived

    explicit RepairRecorder(ThreadVideoRepair &t)
    {
        // The connections below capture with [=], which copies `add` into them: this local is gone
        // by the time a signal arrives.
        auto add = [this](const QString &line) { log << line; };
        connect(&t, &ThreadVideoRepair::RepairFinish, this, [=] { add(QStringLiteral("RepairFinish")); ended = true; });
        connect(&t, &ThreadVideoRepair::ProcessAborted, this, [=] { add(QStringLiteral("ProcessAborted")); ended = true; });
        connect(&t, &ThreadVideoRepair::disableAddReferenceBtn, this, [=] { add(QStringLiteral("disableAddReferenceBtn")); });
        connect(&t, &ThreadVideoRepair::FileNamelabel, this, [=](const QString &n) { add(QStringLiteral("FileNamelabel ") + n); });
        // Booleans come out as 1 or 0: (true, false, "a.wmv", true) gives "WriteStatus 1 0 a.wmv
        // 1".
        connect(&t, &ThreadVideoRepair::WriteStatus, this, [=](bool a, bool b, const QString &n, bool c) {
            add(QStringLiteral("WriteStatus %1 %2 %3 %4").arg(a).arg(b).arg(n).arg(c));
        });
        connect(&t, &ThreadVideoRepair::ShowProgressBar, this, [=] { add(QStringLiteral("ShowProgressBar")); });
        connect(&t, &ThreadVideoRepair::SetProgressBarRange, this, [=](quint32 v) { add(QStringLiteral("SetProgressBarRange %1").arg(v)); });
        connect(&t, &ThreadVideoRepair::setProgressvalue, this, [=](quint32 v) { add(QStringLiteral("setProgressvalue %1").arg(v)); });
        connect(&t, &ThreadVideoRepair::ShowOverAllProgressBar, this, [=] { add(QStringLiteral("ShowOverAllProgressBar")); });
        connect(&t, &ThreadVideoRepair::OverAllProgressBarMax, this, [=](uint v) { add(QStringLiteral("OverAllProgressBarMax %1").arg(v)); });
        connect(&t, &ThreadVideoRepair::OverAllProgressValue, this, [=](uint a, uint b) { add(QStringLiteral("OverAllProgressValue %1 %2").arg(a).arg(b)); });
        connect(&t, &ThreadVideoRepair::WriteProcessingStatus, this, [=](const QString &n) { add(QStringLiteral("WriteProcessingStatus ") + n); });
        connect(&t, &ThreadVideoRepair::WriteAVIFileStatus, this, [=](bool a, const QString &n) {
            add(QStringLiteral("WriteAVIFileStatus %1 %2").arg(a).arg(n));
        });
        connect(&t, &ThreadVideoRepair::VideoReport, this,
                [=](const QString &n, bool repaired, const QString &output, const QString &detail) {
                    // An empty output path becomes "-", so the field stays visible in the line.
                    // The last arg call fills %3 and %4 together; a percent sign in the path is
                    // then not taken for the place of `detail`.
                    add(QStringLiteral("VideoReport %1 %2 %3 %4")
                            .arg(n)
                            .arg(repaired)
                            .arg(output.isEmpty() ? QStringLiteral("-") : output, detail));
                });
    }

    // The lines that start with `prefix`.
    QStringList Only(const QString &prefix) const
    {
        // The match is case-sensitive and by prefix: "OverAllProgress" returns both the BarMax and
        // the Value lines, in log order.
        QStringList out;
        for (const QString &line : log)
            if (line.startsWith(prefix))
                out << line;
        return out;
    }
};
