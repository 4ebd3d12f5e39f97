// The RAID layout search without its dialog, over member image files.
//
//   raid_sweep LEVEL --member FILE|missing ... [--delay D] [--blocks KB,...|all]
//              [--orders CODE,...] [--starts SECTOR,...] [--auto]
//   raid_sweep --speed DIR
//
// The first form builds the candidates as the build dialog does (members
// as disks 0, 1, ... in the order given, "missing" a placeholder; block
// sizes in KB, default all thirteen; parity codes 1 Left Synchronous to 4
// Right Asynchronous, default all four; start sectors, default 0), runs the
// parameter sweep (or, with --auto, the automatic search over the layout of
// the first block size and code) and prints
//
//   candidates <count>
//   result <percentage> <disk order> <parity order> <block KB> <start>
//   outcome <kind> <status text>
//
// one result line per ranked row, best first. The disks are read only.
//
// --speed makes (once, in DIR) a 3 x 256 MiB RAID 5 with 64 KiB blocks,
// striped by tests/fixtures/make_raid.py --md from make_raid_search.sh's
// disk, reads the members with cat (warming the cache), runs the default
// manual sweep (6 orders x 13 block sizes x 4 parity orders = 312
// candidates) and prints candidates/s beside cat's MB/s; then a second
// sweep in its worker thread is stopped after 0.3 s and the time until it
// has ended is printed. Exit code 1 when the true layout is not among the
// 100 % rows, the sweep takes more than 10 s or the stop more than 0.5 s.
#include "cli/engine/RaidMembers.h"
#include "core/GlobalApp.h"
#include "disk/VirtualRaid.h"
#include "raid_vm/raid_engine/RaidBuildEngine.h"
#include "raid_vm/raid_engine/RaidSearch.h"
#include "raid_vm/raid_engine/RaidSearchWorker.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <cstdio>

namespace {

struct SweepOptions
{
    int level = 5;
    int delay = 1;
    QStringList members;
    QList<int> blocks;
    QList<int> orders{1, 2, 3, 4};
    QStringList starts{QStringLiteral("0")};
    bool automatic = false;
};

QString Usage()
{
    return QStringLiteral("usage: raid_sweep LEVEL --member FILE|missing ... [--delay D] [--blocks KB,...|all] "
                          "[--orders CODE,...] [--starts SECTOR,...] [--auto]\n       raid_sweep --speed DIR\n");
}

QList<int> Numbers(const QString &text, bool *ok)
{
    QList<int> values;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool good = false;
        values << part.toInt(&good);
        *ok = *ok && good;
    }
    return values;
}

// GlobalApp's RAID state and candidates as the build dialog leaves them.
bool Build(const SweepOptions &o, MemberFileDisks &disks, RaidSearchMode *mode, QString *error)
{
    RaidBuildChoices c = RaidBuildChoices::Defaults();
    c.Level = o.level;
    c.DelayText = QString::number(o.delay);
    disks.files.clear();
    for (int m = 0; m < o.members.size(); ++m) {
        const QString member = o.members[m];
        if (member == QLatin1String("missing")) {
            disks.files << member;
            c.Members.push_back(RaidBuildChoices::MissingRow());
            continue;
        }
        const QFileInfo info(member);
        if (!info.isFile()) {
            *error = QStringLiteral("cannot read the member %1").arg(member);
            return false;
        }
        disks.files << info.absoluteFilePath();
        c.Members.push_back(RaidBuildChoices::DiskRow(m, info.size() / 512));
    }
    platform::SetDisks(&disks);
    c.SetManual(!o.automatic);
    for (RaidChoiceEntry &e : c.BlockSizes) {
        const int kb = e.Text.section(QLatin1Char(' '), 0, 0).toInt();
        e.Checked = o.blocks.isEmpty() ? (!o.automatic || kb == 64) : (o.automatic ? kb == o.blocks.front() : o.blocks.contains(kb));
    }
    for (int i = 0; i < int(c.ParityOrders.size()); ++i)
        c.ParityOrders[size_t(i)].Checked = o.automatic ? i + 1 == o.orders.value(0, 1) : o.orders.contains(i + 1);
    c.StartSectors.clear();
    for (const QString &s : o.starts)
        c.StartSectors.push_back({s, true});
    RaidBuildEngine engine;
    if (!engine.BuildRaid(c, mode)) {
        *error = engine.Message();
        return false;
    }
    return true;
}

void PrintRows()
{
    for (const RaidResult &r : gApp.RaidResults)
        std::printf("result\t%d\t%s\t%s\t%u\t%lld\n", r.Percentage,
                    qPrintable(RaidResultOrderText(r, gApp.RaidMemberCount, gApp.RaidLevel)),
                    qPrintable(RaidResultParityText(r.ParityCode, gApp.RaidLevel)), r.BlockKb,
                    static_cast<long long>(r.StartSector));
}

int RunSweep(const SweepOptions &o)
{
    MemberFileDisks disks;
    RaidSearchMode mode = RaidSearchSweep;
    QString error;
    if (!Build(o, disks, &mode, &error)) {
        std::fprintf(stderr, "raid_sweep: %s\n", qPrintable(error));
        platform::SetDisks(nullptr);
        return 1;
    }
    std::printf("candidates\t%lld\n", static_cast<long long>(mode == RaidSearchSweep ? gApp.RaidCandidates.Count() : 1));
    RaidSearch search;
    const RaidSearchOutcome outcome = search.StartSearch(mode);
    PrintRows();
    if (outcome.Kind == RaidSearchOutcomeKind::AutomaticRow)
        for (const RaidPartitionRecord &p : gApp.RaidPartitions)
            std::printf("partition\t%lld\t%lld\t%x\n", static_cast<long long>(p.Start), static_cast<long long>(p.Size),
                        p.TypeCode);
    std::printf("outcome\t%d\t%s\n", int(outcome.Kind), qPrintable(outcome.StatusText));
    gApp.VirtualRaidMode = 0;
    ReleaseRaidMembers();
    platform::SetDisks(nullptr);
    return 0;
}

bool Run(const QString &program, const QStringList &args, int timeoutMs = 300000)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

int RunSpeed(const QString &folder)
{
    QDir dir(folder);
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "raid_sweep: cannot make %s\n", qPrintable(folder));
        return 1;
    }
    const QString fixtures = QStringLiteral(SX_SOURCE_DIR "/tests/fixtures/");
    const QString source = dir.filePath(QStringLiteral("fixture/search.img"));
    const QString big = dir.filePath(QStringLiteral("source512.img"));
    const QString prefix = dir.filePath(QStringLiteral("speed_raid5"));
    SweepOptions o;
    for (int m = 0; m < 3; ++m)
        o.members << QStringLiteral("%1_m%2.img").arg(prefix).arg(m);
    if (!QFileInfo::exists(o.members.back())) {
        if (!Run(QStringLiteral("bash"), {fixtures + QStringLiteral("make_raid_search.sh"), dir.filePath(QStringLiteral("fixture"))})
            || !QFile::copy(source, big) || !QFile::resize(big, 512 << 20)
            || !Run(QStringLiteral("python3"), {fixtures + QStringLiteral("make_raid.py"), QStringLiteral("--md"),
                                                 QStringLiteral("5"), QStringLiteral("3"), QStringLiteral("64"), big, prefix})) {
            std::fprintf(stderr, "raid_sweep: the members could not be made\n");
            return 1;
        }
        QFile::remove(big);
    }

    QElapsedTimer timer;
    timer.start();
    if (!Run(QStringLiteral("cat"), o.members)) {
        std::fprintf(stderr, "raid_sweep: cat failed\n");
        return 1;
    }
    const double catSeconds = timer.nsecsElapsed() / 1e9;
    qint64 bytes = 0;
    for (const QString &m : o.members)
        bytes += QFileInfo(m).size();

    MemberFileDisks disks;
    RaidSearchMode mode = RaidSearchSweep;
    QString error;
    if (!Build(o, disks, &mode, &error)) {
        std::fprintf(stderr, "raid_sweep: %s\n", qPrintable(error));
        return 1;
    }
    const qint64 count = gApp.RaidCandidates.Count();
    RaidSearch search;
    timer.restart();
    const RaidSearchOutcome outcome = search.StartSearch(mode);
    const double sweepSeconds = timer.nsecsElapsed() / 1e9;
    bool truth = false;
    for (const RaidResult &r : gApp.RaidResults)
        truth = truth || (r.Percentage == 100 && r.DiskOrder[0] == 0 && r.DiskOrder[1] == 1 && r.DiskOrder[2] == 2
                          && r.BlockKb == 64 && r.ParityCode == 1);
    std::printf("cat\t%.3f s\t%.0f MB/s\n", catSeconds, bytes / 1e6 / catSeconds);
    std::printf("sweep\t%lld candidates\t%.3f s\t%.1f candidates/s\t%zu results\toutcome %d\n",
                static_cast<long long>(count), sweepSeconds, count / sweepSeconds, gApp.RaidResults.size(),
                int(outcome.Kind));
    PrintRows();

    // The stop: a second sweep in the worker, stopped while it runs.
    if (!Build(o, disks, &mode, &error))
        return 1;
    double stopSeconds = 0;
    bool stopped = false;
    {
        RaidSearchWorker worker;
        worker.StartSearch(mode);
        QThread::msleep(300);
        timer.restart();
        worker.RequestStop();
        worker.wait();
        stopSeconds = timer.nsecsElapsed() / 1e9;
        stopped = worker.Outcome().Stopped;
    }
    std::printf("stop\t%.3f s\tstopped %d\n", stopSeconds, int(stopped));
    gApp.VirtualRaidMode = 0;
    ReleaseRaidMembers();
    platform::SetDisks(nullptr);

    const bool good = truth && sweepSeconds <= 10.0 && stopSeconds <= 0.5;
    std::printf("%s: true layout at 100 %% %s, sweep %s 10 s, stop %s 0.5 s\n", good ? "PASS" : "FAIL",
                truth ? "yes" : "no", sweepSeconds <= 10.0 ? "within" : "beyond",
                stopSeconds <= 0.5 ? "within" : "beyond");
    return good ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args[0] == QLatin1String("--speed"))
        return RunSpeed(args[1]);

    SweepOptions o;
    bool ok = !args.isEmpty();
    if (ok) {
        o.level = args.takeFirst().toInt(&ok);
        ok = ok && (o.level == 0 || o.level == 5 || o.level == 6);
    }
    while (ok && !args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--auto")) {
            o.automatic = true;
            continue;
        }
        if (args.isEmpty()) {
            ok = false;
            break;
        }
        const QString v = args.takeFirst();
        if (a == QLatin1String("--member"))
            o.members << v;
        else if (a == QLatin1String("--delay"))
            o.delay = v.toInt(&ok);
        else if (a == QLatin1String("--blocks"))
            o.blocks = v == QLatin1String("all") ? QList<int>{} : Numbers(v, &ok);
        else if (a == QLatin1String("--orders"))
            o.orders = Numbers(v, &ok);
        else if (a == QLatin1String("--starts"))
            o.starts = v.split(QLatin1Char(','), Qt::SkipEmptyParts);
        else
            ok = false;
    }
    if (!ok || o.members.isEmpty()) {
        std::fprintf(stderr, "%s", qPrintable(Usage()));
        return 2;
    }
    return RunSweep(o);
}
