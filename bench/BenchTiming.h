// Timing of the benchmarks that set our code against another tool.
#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

// The machine's load averages (1, 5 and 15 minutes) as /proc/loadavg gives
// them: printed beside the times, they tell how far a shared machine made
// them upper bounds.
inline QString MachineLoad()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readLine()).section(QLatin1Char(' '), 0, 2);
}

struct Spread
{
    double min = 0, median = 0, max = 0;
};

inline Spread SpreadOf(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

// Our job and its peers' in turn, `rounds` times (ours first in each round),
// after one round that is not counted (it fills the page cache): a drift of
// the machine's speed reaches every side alike. The seconds of each job per
// round, in the order of `jobs`.
inline std::vector<std::vector<double>> AlternatedRounds(const std::vector<std::function<void()>> &jobs, int rounds)
{
    std::vector<std::vector<double>> seconds(jobs.size());
    for (int round = -1; round < rounds; ++round) {
        for (size_t j = 0; j < jobs.size(); ++j) {
            QElapsedTimer timer;
            timer.start();
            jobs[j]();
            if (round >= 0)
                seconds[j].push_back(timer.nsecsElapsed() / 1e9);
        }
    }
    return seconds;
}

// One line of a pair measured in alternated rounds: both sides' seconds and
// the peer's time over ours round by round (above 1: we were faster), each
// as min/median/max, and the load before and after:
//   <label>: ours=A/B/C s <peer>=D/E/F s peer/ours=G/H/I (n=N, load L1 -> L2)
inline void PrintPair(const QString &label, const std::vector<double> &ours, const QString &peer,
                      const std::vector<double> &theirs, const QString &loadBefore, const QString &loadAfter)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < ours.size() && i < theirs.size(); ++i)
        ratios.push_back(ours[i] > 0 ? theirs[i] / ours[i] : 0.0);
    const Spread o = SpreadOf(ours), t = SpreadOf(theirs), r = SpreadOf(ratios);
    std::printf("%s: ours=%.4f/%.4f/%.4f s %s=%.4f/%.4f/%.4f s peer/ours=%.2f/%.2f/%.2f (min/median/max, n=%d, load %s -> %s)\n",
                qPrintable(label), o.min, o.median, o.max, qPrintable(peer), t.min, t.median, t.max, r.min, r.median,
                r.max, int(ratios.size()), qPrintable(loadBefore), qPrintable(loadAfter));
    std::fflush(stdout);
}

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
