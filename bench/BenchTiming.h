// Timing of the benchmarks that set our code against another tool.
#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

#include <functional>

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
