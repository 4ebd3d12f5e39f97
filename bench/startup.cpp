// The start of a process before its first read: `salvorix-cli scan IMG`
// and `scan_image --fs fat --mode quick IMG` beside `fls IMG` on the same
// file of 1 MiB of zeros (no file system: the CLI and fls say so at once,
// scan_image's FAT reader goes on to its deep scan). Each program is
// started with bench/StartupProbe.cpp preloaded, which notes the clock at
// its first open of the image; the time from just before the start to
// that open is the process's start, and the time to its end the whole
// process. The three run in alternated rounds (after one that is not
// counted); each pair prints bench/BenchTiming.h's PrintPair line (peer/ours
// above 1: ours was shorter). Target: our starts' medians under 10 ms.
//
// Usage: startup [--rounds N] [WORKDIR]   (default 20 rounds, $TMPDIR or /tmp)
// Exit code 1 when a program never opened the image or a start's median
// is 10 ms or more.
#include "BenchTiming.h"
#include "CommandLine.h"
#include "SpawnQuiet.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <ctime>
#include <vector>

namespace {

qint64 MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

struct Run
{
    double start = -1; // seconds to the image's first open; -1 when it never opened it
    double whole = 0;
};

// One run of `argv` with the probe preloaded, its output dropped.
Run RunOnce(const QStringList &argv, const QString &probe, const QString &image, const QString &note)
{
    QFile::remove(note);
    Run run;
    const qint64 begun = MonotonicNs();
    SpawnQuiet(argv.first(), argv.mid(1), 60000,
               {QStringLiteral("LD_PRELOAD=") + probe, QStringLiteral("SX_PROBE_PATH=") + image,
                QStringLiteral("SX_PROBE_OUT=") + note});
    run.whole = (MonotonicNs() - begun) / 1e9;
    QFile f(note);
    if (f.open(QIODevice::ReadOnly)) {
        const qint64 opened = f.readAll().trimmed().toLongLong();
        if (opened > begun)
            run.start = (opened - begun) / 1e9;
    }
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const CommandLine line = ParseCommandLine(app.arguments().mid(1), {QStringLiteral("--rounds")});
    const int rounds = line.values.value(QStringLiteral("--rounds"), QStringLiteral("20")).toInt();
    if (!line.error.isEmpty() || line.files.size() > 1 || rounds <= 0) {
        std::fprintf(stderr, "startup: usage: startup [--rounds N] [WORKDIR]\n");
        return 2;
    }
    const QString base = !line.files.isEmpty() ? line.files[0]
                         : qEnvironmentVariableIsSet("TMPDIR") ? qEnvironmentVariable("TMPDIR")
                                                               : QStringLiteral("/tmp");
    const QString folder = QDir(base).filePath(QStringLiteral("sx-startup"));
    QDir().mkpath(folder);
    const QString image = folder + QStringLiteral("/empty.img");
    {
        QFile f(image);
        if (QFileInfo(image).size() != (1 << 20) && !(f.open(QIODevice::WriteOnly) && f.write(QByteArray(1 << 20, 0)) == (1 << 20))) {
            std::fprintf(stderr, "startup: cannot write %s\n", qPrintable(image));
            return 2;
        }
    }
    const QString here = QCoreApplication::applicationDirPath();
    const QString probe = here + QStringLiteral("/libsx_startup_probe.so");
    const QString note = folder + QStringLiteral("/opened.txt");
    struct Program
    {
        QString name;
        QStringList argv;
    };
    const std::vector<Program> programs{
        {QStringLiteral("salvorix-cli scan"), {here + QStringLiteral("/../salvorix-cli"), QStringLiteral("scan"), image}},
        {QStringLiteral("scan_image --fs fat --mode quick"),
         {here + QStringLiteral("/scan_image"), QStringLiteral("--fs"), QStringLiteral("fat"), QStringLiteral("--mode"),
          QStringLiteral("quick"), image}},
        {QStringLiteral("fls"), {QStringLiteral("/usr/bin/fls"), image}},
    };
    std::vector<std::vector<Run>> runs(programs.size());
    std::vector<std::function<void()>> jobs;
    for (size_t i = 0; i < programs.size(); ++i)
        jobs.push_back([&, i] { runs[i].push_back(RunOnce(programs[i].argv, probe, image, note)); });
    const QString before = MachineLoad();
    AlternatedRounds(jobs, rounds);
    const QString after = MachineLoad();

    bool ok = true;
    auto column = [&](size_t i, bool start) {
        std::vector<double> v;
        // The first run of each was the uncounted round.
        for (size_t r = 1; r < runs[i].size(); ++r) {
            v.push_back(start ? runs[i][r].start : runs[i][r].whole);
            ok = ok && runs[i][r].start > 0;
        }
        return v;
    };
    const size_t peer = programs.size() - 1;
    for (size_t i = 0; i < peer; ++i) {
        const std::vector<double> start = column(i, true);
        PrintPair(programs[i].name + QStringLiteral(", start to the image's first open"), start, programs[peer].name,
                  column(peer, true), before, after);
        PrintPair(programs[i].name + QStringLiteral(", whole process"), column(i, false), programs[peer].name,
                  column(peer, false), before, after);
        const double median = SpreadOf(start).median;
        std::printf("%s: start %.1f ms (median; target under 10 ms)\n", qPrintable(programs[i].name), median * 1e3);
        ok = ok && median < 0.010;
    }
    if (!ok)
        std::fprintf(stderr, "startup: a program never opened the image, or a start's median is 10 ms or more\n");
    return ok ? 0 : 1;
}
