// Timing of the benchmarks that set our code against another tool.
#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QtGlobal>

#include <algorithm>
#include <functional>
#include <vector>

// Runs `work` once to warm the page cache, then `rounds` times; the best
// time in seconds.
inline double TimeBest(const std::function<void()> &work, int rounds)
{
    work();
    double best = 1e30;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        best = qMin(best, t.nsecsElapsed() / 1e9);
    }
    return best;
}

// Runs `work` `rounds` times (each run sets up what it needs); the median
// time in seconds.
inline double TimeMedian(const std::function<void()> &work, int rounds)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(t.nsecsElapsed() / 1e9);
    }
    std::sort(times.begin(), times.end());
    return times.empty() ? 0.0 : times[times.size() / 2];
}

// Runs an outside program to its end, its output dropped; the seconds taken.
inline double TimeTool(const QString &program, const QStringList &args)
{
    QElapsedTimer timer;
    timer.start();
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(program, args);
    p.waitForFinished(-1);
    return timer.nsecsElapsed() / 1e9;
}
