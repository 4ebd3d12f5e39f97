// The surface scan beside the tools that read a whole disk.
//
// Speed: a random image (4 GiB unless --size says otherwise, kept in the
// work folder for the next run) on a loop device with direct I/O; the scan
// thread headless, `dd bs=8M iflag=direct`, `ddrescue -d -b512` and
// `badblocks -b 4096 -c 2048`, the median of 3 runs each. Target: the scan
// reaches 0.9 of dd's throughput.
//
// Faults (--faulty): the disk of tests/fixtures/make_faulty_disk.sh with
// sectors 13300, 15000-15003, 40000 and 131071 unreadable; the scan's list
// beside ddrescue's, its failed read calls (target: at most the bad units
// plus the failed chunks) and both wall times.
//
// Map: one paint of the block map with 100,000 listed sectors, the first
// (which files the list into cells) and the next (target ≤ 16 ms).
//
// Usage (root): surface_scan [--size MiB] [--work DIR] [--faulty]
#include "RandomImage.h"

#include "disk/DriveRecords.h"
#include "drive_monitor/MonitorState.h"
#include "drive_monitor/mainwindow/QGridView.h"
#include "drive_monitor/tasks/QScanDriveThread.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Answers disk index 0 with `node` and every other index with an empty string. ScopedDisks gets a
// pointer to it, so each caller declares the OneDisk first: locals are destroyed in reverse order,
// and the disk outlives the scope that uses it.
class OneDisk final : public platform::DiskEnumerator
{
public:
    QString node;
    QString DiskNode(int diskIndex) const override { return diskIndex == 0 ? node : QString(); }
};

// Blocks until the program ends, with no time limit, and returns its standard output only. `code`,
// when given, gets the exit code, or -1 when the program was ended by a signal.
QString Run(const QString &program, const QStringList &args, int *code = nullptr)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(-1);
    if (code)
        *code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Times each round, sorts, and takes the element at size / 2: index 1 of 3 rounds, or the upper of
// the two middle ones for an even count. `rounds` must be at least 1, or there is no element to
// take. The first round that fails ends the measurement with -1, and the earlier times are
// dropped.
double Median(const std::function<bool()> &work, int rounds)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        if (!work())
            return -1;
        times.push_back(t.nsecsElapsed() / 1e9);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

struct ScanResult
{
    // Set when the thread gave no failure reason; it does not say that the disk had no bad
    // sectors.
    bool ok = false;
    QString verdict;
    std::vector<qint64> bad;
    qint64 failedReads = 0;
};

// `sectors` is the length of the range to scan, while the drive's own count is in units of `units`
// sectors: 8192 sectors with units of 8 give a SectorCount of 1024. The thread works on the shared
// gMonitor state, so scans must run one after another.
ScanResult Scan(qint64 sectors, quint32 units)
{
    Drive *drive = NewDrive(DriveKindFixedDisk);
    drive->Disk()->DriveNumber = 0x80;
    drive->Disk()->SectorUnits = units;
    drive->Disk()->SectorCount = sectors / units;
    ScanResult result;
    {
        QScanDriveThread thread(gMonitor.DiskTaskRunning, gMonitor.DiskTaskStopRequested, gMonitor.BadSectors,
                                gMonitor.ScanBlockSize);
        // The direct connection runs the handler in whichever thread emits OnFinish. A queued call
        // would need this thread's event loop, which does not run while it is blocked in wait(),
        // and the verdict would still be empty when Scan returns.
        QObject::connect(&thread, &QScanDriveThread::OnFinish, &thread,
                         [&](const QString &v) { result.verdict = v; }, Qt::DirectConnection);
        thread.SetScanDrive(drive);
        thread.SetScanRange(0, sectors);
        thread.StartScan();
        // The results below are read only after the thread has ended, so nothing is still writing
        // to them.
        thread.wait();
        result.failedReads = thread.FailedReadCalls();
        result.ok = thread.FailureReason().isEmpty();
        if (!result.ok)
            std::fprintf(stderr, "scan: %s\n", qPrintable(thread.FailureReason()));
    }
    result.bad = gMonitor.BadSectors.Sectors();
    FreeDrive(drive);
    return result;
}

// `ok` must not be null; it reports ddrescue's own exit code. Sector numbers come back in units of
// 512 bytes, to match the scan's list.
std::vector<qint64> DdrescueList(const QString &node, const QString &map, bool *ok)
{
    // ddrescue resumes from a map file it finds, so with an old map a second round would have
    // nothing left to read and its time would mean nothing.
    QFile::remove(map);
    int code = -1;
    Run(QStringLiteral("ddrescue"), {QStringLiteral("-q"), QStringLiteral("-d"), QStringLiteral("-b512"),
                                     QStringLiteral("-f"), node, QStringLiteral("/dev/null"), map},
        &code);
    *ok = code == 0;
    std::vector<qint64> out;
    const QString listed = Run(QStringLiteral("ddrescuelog"), {QStringLiteral("-l-"), QStringLiteral("-b512"), map});
    // Empty parts are skipped because the text after the last newline would convert to 0 and be
    // listed as sector 0.
    for (const QString &line : listed.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        out.push_back(line.trimmed().toLongLong());
    return out;
}

QString ListText(const std::vector<qint64> &list)
{
    QStringList parts;
    for (qint64 s : list)
        parts << QString::number(s);
    return parts.join(QLatin1Char(' '));
}

// Returns 1 only when the image or the loop device cannot be set up. A failed tool or a missed
// target shows in the printed lines, not in the exit code.
int SpeedRun(const QString &work, qint64 mib)
{
    const QString image = work + QStringLiteral("/random.img");
    std::printf("image %s (%lld MiB)\n", qPrintable(image), mib);
    // Kept from the last run when it has the size asked for.
    if (QFileInfo(image).size() != mib << 20 && !MakeRandomImage(image, mib)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(image));
        return 1;
    }
    int code = -1;
    const QString node =
        Run(QStringLiteral("losetup"), {QStringLiteral("--find"), QStringLiteral("--show"),
                                        QStringLiteral("--direct-io=on"), image},
            &code)
            .trimmed();
    if (code != 0 || node.isEmpty()) {
        std::fprintf(stderr, "no loop device\n");
        return 1;
    }
    OneDisk disk;
    disk.node = node;
    platform::ScopedDisks scoped(&disk);
    // 1 MiB is 2048 sectors of 512 bytes, so 4096 MiB are 8,388,608 sectors.
    const qint64 sectors = mib * 2048;
    // Decimal megabytes: 4096 MiB are about 4295 MB.
    const double mb = double(mib << 20) / 1e6;

    // A round counts only with the pass verdict; any other makes the result -1.
    const double ours = Median([&] { return Scan(sectors, 1).verdict == QScanDriveThread::PassText(); }, 3);
    const double dd = Median([&] {
        int c = -1;
        Run(QStringLiteral("dd"), {QStringLiteral("if=") + node, QStringLiteral("of=/dev/null"), QStringLiteral("bs=8M"),
                                   QStringLiteral("iflag=direct"), QStringLiteral("status=none")},
            &c);
        return c == 0;
    }, 3);
    const QString map = work + QStringLiteral("/speed.map");
    const double ddrescue = Median([&] {
        bool ok = false;
        DdrescueList(node, map, &ok);
        return ok;
    }, 3);
    // 2048 blocks of 4096 bytes are 8 MiB at a time, the same as dd's block size.
    const double badblocks = Median([&] {
        int c = -1;
        Run(QStringLiteral("badblocks"), {QStringLiteral("-b"), QStringLiteral("4096"), QStringLiteral("-c"),
                                          QStringLiteral("2048"), node},
            &c);
        return c == 0;
    }, 3);
    Run(QStringLiteral("losetup"), {QStringLiteral("-d"), node});
    // A failed measurement is -1 s and prints 0.0 MB/s instead of a negative rate.
    const auto line = [&](const char *name, double s) {
        std::printf("%-10s %8.3f s %9.1f MB/s\n", name, s, s > 0 ? mb / s : 0.0);
    };
    line("scan", ours);
    line("dd", dd);
    line("ddrescue", ddrescue);
    line("badblocks", badblocks);
    // Both read the same bytes, so the throughput ratio is the inverse ratio of the times: dd in
    // 3.8 s and the scan in 4.0 s give 0.95.
    if (ours > 0 && dd > 0)
        std::printf("scan / dd throughput: %.2f (target >= 0.9)\n", dd / ours);
    return 0;
}

// The exit code depends only on the two lists being equal, order included; read calls and times
// are just printed. The script's path is relative, so the working directory matters.
int FaultyRun(const QString &work)
{
    const QString dir = work + QStringLiteral("/faulty");
    const QString script = QStringLiteral("tests/fixtures/make_faulty_disk.sh");
    const QStringList bad{"13300", "15000", "15001", "15002", "15003", "40000", "131071"};
    int code = -1;
    const QString node = Run(QStringLiteral("bash"), QStringList{script, dir} + bad, &code).trimmed();
    if (code != 0) {
        std::fprintf(stderr, "the faulty disk could not be made (exit %d); run from the clone's root as root\n", code);
        return 1;
    }
    OneDisk disk;
    disk.node = node;
    platform::ScopedDisks scoped(&disk);
    QElapsedTimer t;
    t.start();
    // 64 MiB are 131072 sectors, so the bad sector 131071 is the last one and tests the end of the
    // range.
    const ScanResult scan = Scan(64 * 2048, 1);
    const double ours = t.nsecsElapsed() / 1e9;
    t.restart();
    bool ok = false;
    const std::vector<qint64> theirs = DdrescueList(node, dir + QStringLiteral("/ddrescue.map"), &ok);
    const double ddrescue = t.nsecsElapsed() / 1e9;
    // The disk is removed only after both readers are done; everything below uses results already
    // in memory.
    Run(QStringLiteral("bash"), {script, QStringLiteral("--remove"), dir});

    // Bad units and the chunks that hold them.
    std::vector<qint64> chunks;
    for (qint64 s : scan.bad)
        chunks.push_back(s / QScanDriveThread::ChunkSectors);
    // unique() drops only neighbouring repeats, so this counts on sectors of one chunk standing
    // together in the list. With chunks of 16384 sectors, for example, the seven bad sectors would
    // fall into chunks 0, 2 and 7, which makes three.
    chunks.erase(std::unique(chunks.begin(), chunks.end()), chunks.end());
    std::printf("scan:     %s (%s)\n", qPrintable(ListText(scan.bad)), qPrintable(scan.verdict));
    std::printf("ddrescue: %s\n", qPrintable(ListText(theirs)));
    std::printf("lists %s\n", scan.bad == theirs ? "equal" : "DIFFER");
    std::printf("failed read calls %lld (target <= %zu bad units + %zu failed chunks)\n", scan.failedReads,
                scan.bad.size(), chunks.size());
    std::printf("wall time: scan %.3f s, ddrescue %.3f s\n", ours, ddrescue);
    return scan.bad == theirs ? 0 : 1;
}

// Fills the same shared bad-sector list that Scan reads, so it clears the list before and after
// its work.
void MapPaint()
{
    gMonitor.SelectedDiskSectors = 1953525168;
    gMonitor.BadSectors.Clear();
    // The last entry is 99,999 * 19531 = 1,953,080,469, just under the disk's size, so the entries
    // spread over nearly the whole map.
    for (qint64 i = 0; i < 100000; ++i)
        gMonitor.BadSectors.Append(i * 19531);
    QGridView map;
    map.resize(501, 321);
    map.SetPosition(gMonitor.SelectedDiskSectors / 2);
    QImage image(map.size(), QImage::Format_ARGB32);
    QElapsedTimer t;
    t.start();
    map.render(&image);
    const double first = t.nsecsElapsed() / 1e6;
    t.restart();
    map.render(&image);
    const double next = t.nsecsElapsed() / 1e6;
    std::printf("map paint with 100,000 listed sectors: first %.2f ms, next %.2f ms (target <= 16 ms)\n", first, next);
    gMonitor.BadSectors.Clear();
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, which picks its platform plugin when constructed. A value set
    // by the caller is kept; an empty one counts as unset.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    qint64 mib = 4096;
    QString work = QStringLiteral("/tmp/sx-surface");
    bool faulty = false;
    for (int i = 1; i < args.size(); ++i) {
        // An option given last without its value fails this test and ends in the usage message.
        // Text that is not a number becomes 0, which is raised to 1 MiB below.
        if (args[i] == QLatin1String("--size") && i + 1 < args.size())
            mib = args[++i].toLongLong();
        else if (args[i] == QLatin1String("--work") && i + 1 < args.size())
            work = args[++i];
        else if (args[i] == QLatin1String("--faulty"))
            faulty = true;
        else {
            std::fprintf(stderr, "usage: surface_scan [--size MiB] [--work DIR] [--faulty]\n");
            return 2;
        }
    }
    QDir().mkpath(work);
    MapPaint();
    return faulty ? FaultyRun(work) : SpeedRun(work, qMax<qint64>(mib, 1));
}
