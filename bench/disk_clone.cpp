// Speed of the disk clone beside dd and GNU ddrescue, in one run: two
// direct-I/O loop devices over files (4 GiB each by default), the source of
// pseudo-random bytes. ThreadDriveClone copies the source onto the
// destination; then `dd bs=16M iflag=direct oflag=direct conv=fsync` and
// `ddrescue -d -b512 -f` (with a flush of its writes) copy the same
// devices. After each copy the
// destination must equal the source (cmp). The clone must reach 0.9 x dd's
// speed. Needs root (losetup); every loop device it attaches is detached.
//
// Usage: disk_clone [GiB] [folder]   (default 4 GiB in $TMPDIR or /tmp)
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "drive_monitor/tasks/ThreadDriveClone.h"
#include "platform/Platform.h"

#include "RandomImage.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace {

// Builds two image files, attaches each to a loop device and times three copies between them. The
// clone runs inside this process: TwoDisks gives it the device paths for disk 0 and disk 1, and
// the source drive reaches it through gApp. The other tools run as child processes through Run,
// with a negative time standing for a failed copy. The exit status depends on the clone's equality
// and its speed against dd, while the ddrescue figures are only printed.
class TwoDisks final : public platform::DiskEnumerator
{
public:
    QString source, target;
    QString DiskNode(int diskIndex) const override
    {
        return diskIndex == 0 ? source : diskIndex == 1 ? target : QString();
    }
};

// True only when the program started, ended normally and returned 0; a program that cannot start
// makes waitForFinished return false. With `out`, standard output is captured and trimmed, even on
// failure; without it, the child's output goes straight to the console.
bool Run(const QString &program, const QStringList &args, QString *out = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(out ? QProcess::SeparateChannels : QProcess::ForwardedChannels);
    p.start(program, args);
    // A child that reads standard input gets end of file instead of waiting for input forever.
    p.closeWriteChannel();
    const bool ok = p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (out)
        *out = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    return ok;
}

// The time includes starting the process and waiting for its exit. Callers must test for -1 before
// calculating with it.
double TimeProgram(const QString &program, const QStringList &args)
{
    QElapsedTimer timer;
    timer.start();
    return Run(program, args) ? double(timer.nsecsElapsed()) / 1e9 : -1;
}

struct Loops
{
    QStringList nodes;
    // Detaches on leaving the scope, so main keeps this object in an inner block that ends before
    // the image files are removed.
    ~Loops()
    {
        for (const QString &node : qAsConst(nodes))
            Run(QStringLiteral("losetup"), {QStringLiteral("-d"), node});
    }
    QString Attach(const QString &file)
    {
        QString node;
        if (!Run(QStringLiteral("losetup"),
                 {QStringLiteral("--find"), QStringLiteral("--show"), QStringLiteral("--direct-io=on"), file}, &node))
            return {};
        // Only a successful attach is recorded, so if the second one fails the destructor still
        // detaches just the first.
        nodes << node;
        return node;
    }
};

// Seconds the clone takes; -1 when it does not complete.
double TimeClone(const QString &source, const QString &target)
{
    TwoDisks disks;
    disks.source = source;
    disks.target = target;
    // Holds the address of `disks`, which is declared earlier and therefore outlives it.
    platform::ScopedDisks scoped(&disks);
    Drive *from = NewDrive(DriveKindFixedDisk);
    from->Disk()->DriveNumber = 0x80;
    Drive *to = NewDrive(DriveKindFixedDisk);
    to->Disk()->DriveNumber = 0x81;
    gApp.SelectedDrive = from;
    std::atomic<bool> running{false}, stop{false};
    double seconds = -1;
    {
        // The inner block destroys the clone before the drives it was given are freed and before
        // the two flags go away.
        ThreadDriveClone clone(running, stop);
        CheckedCloneDisks checked;
        CheckCloneDisks(from, to, CloneSystemFacts{}, &checked);
        clone.SetCloneTarget(to, checked);
        QElapsedTimer timer;
        timer.start();
        clone.StartClone();
        clone.wait();
        // A copy with even one unreadable or unwritable sector, or with nothing copied, gets no
        // time, since its speed could not be compared with a full copy.
        if (!clone.CloneFailed() && clone.CopiedSectors() > 0 && clone.UnreadableSectors() == 0
            && clone.UnwritableSectors() == 0)
            seconds = double(timer.nsecsElapsed()) / 1e9;
        else
            std::fprintf(stderr, "clone: %s\n", qPrintable(clone.FailureReason()));
    }
    gApp.SelectedDrive = nullptr;
    FreeDrive(from);
    FreeDrive(to);
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Text that is not a number converts to 0, which the check below rejects.
    const qint64 gib = args.size() > 1 ? args.at(1).toLongLong() : 4;
    const QString folder = args.size() > 2 ? args.at(2) : QDir::tempPath();
    if (::geteuid() != 0 || gib <= 0) {
        std::fprintf(stderr, "usage (as root): disk_clone [GiB] [folder]\n");
        return 2;
    }
    const QString sourceFile = folder + QStringLiteral("/sx-clone-source.img");
    const QString targetFile = folder + QStringLiteral("/sx-clone-target.img");
    const qint64 bytes = gib << 30;
    QFile targetImage(targetFile);
    if (!MakeRandomImage(sourceFile, gib * 1024) || !targetImage.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || !targetImage.resize(bytes)) {
        std::fprintf(stderr, "cannot write the images in %s\n", qPrintable(folder));
        return 1;
    }
    targetImage.close();
    int status = 0;
    {
        Loops loops;
        const QString source = loops.Attach(sourceFile);
        const QString target = loops.Attach(targetFile);
        if (source.isEmpty() || target.isEmpty()) {
            std::fprintf(stderr, "no loop devices\n");
            status = 1;
        } else {
            const auto same = [&] { return Run(QStringLiteral("cmp"), {source, target}); };
            // Decimal megabytes: 4 GiB is 4294967296 bytes, so 4 s gives 1074 MB/s. A failed
            // copy's -1 gives 0.
            const auto mbs = [&](double s) { return s > 0 ? double(bytes) / s / 1e6 : 0.0; };
            const double clone = TimeClone(source, target);
            const bool cloneSame = clone > 0 && same();
            // Emptying and regrowing the file discards the clone's data; otherwise the comparison
            // after dd could succeed on bytes the clone had written.
            QFile::resize(targetFile, 0);
            QFile::resize(targetFile, bytes);
            const double dd = TimeProgram(QStringLiteral("dd"),
                                          {QStringLiteral("if=") + source, QStringLiteral("of=") + target,
                                           QStringLiteral("bs=16M"), QStringLiteral("iflag=direct"),
                                           QStringLiteral("oflag=direct"), QStringLiteral("conv=fsync"),
                                           QStringLiteral("status=none")});
            const bool ddSame = dd > 0 && same();
            const QString map = folder + QStringLiteral("/sx-clone.map");
            // ddrescue resumes from an existing map, so one left by an earlier run would make it
            // skip areas already marked as copied.
            QFile::remove(map);
            // ddrescue leaves its writes in the cache: its time includes
            // their flush, as the clone's and dd's do.
            double ddrescue =
                TimeProgram(QStringLiteral("ddrescue"), {QStringLiteral("-q"), QStringLiteral("-d"),
                                                         QStringLiteral("-b512"), QStringLiteral("-f"), source,
                                                         target, map});
            const double flush = TimeProgram(QStringLiteral("sync"), {QStringLiteral("-d"), target});
            ddrescue = ddrescue > 0 && flush >= 0 ? ddrescue + flush : -1;
            const bool ddrescueSame = ddrescue > 0 && same();
            QFile::remove(map);
            std::printf("%lld GiB: clone %.3f s (%.0f MB/s, %s), dd %.3f s (%.0f MB/s, %s), ddrescue %.3f s "
                        "(%.0f MB/s, %s)\n",
                        gib, clone, mbs(clone), cloneSame ? "equal" : "DIFFERS", dd, mbs(dd),
                        ddSame ? "equal" : "DIFFERS", ddrescue, mbs(ddrescue), ddrescueSame ? "equal" : "DIFFERS");
            // Speed is the inverse of time, hence dd over clone: dd 4.0 s and clone 5.0 s give
            // 0.80, which fails. If either copy failed the ratio is 0 and the exit status is 1.
            const double ratio = clone > 0 && dd > 0 ? dd / clone : 0;
            std::printf("clone speed = %.2f x dd's (target >= 0.90)\n", ratio);
            status = cloneSame && ratio >= 0.9 ? 0 : 1;
        }
    }
    QFile::remove(sourceFile);
    QFile::remove(targetFile);
    return status;
}
