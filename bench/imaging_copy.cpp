// Speed of the imaging job beside dd and GNU ddrescue, in one run: a
// generated non-sparse source file (4 GiB by default) read as disk 0 through
// the sector dispatcher and copied by QCreateImageThread into an image file;
// then `dd bs=4M conv=fsync` and `ddrescue -f` (followed by an fsync of its
// output, as the job and dd make theirs durable) copy the same file. Each
// copy writes a fresh file, removed after it is timed. The job must reach
// 0.9 x the speed of the faster peer.
//
// Usage: imaging_copy [GiB] [folder]   (default 4 GiB in $TMPDIR or /tmp)
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "imaging/engine/ImageTrailer.h"
#include "imaging/engine/QCreateImageThread.h"
#include "platform/Platform.h"

#include "RandomImage.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>

namespace {

class SourceDisk final : public platform::DiskEnumerator
{
public:
    QString path;
    QString DiskNode(int diskIndex) const override { return diskIndex == 0 ? path : QString(); }
};

// Seconds a program takes; -1 when it fails.
double TimeProgram(const QString &program, const QStringList &args)
{
    QElapsedTimer timer;
    timer.start();
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    p.closeWriteChannel();
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    return double(timer.nsecsElapsed()) / 1e9;
}

// Seconds the imaging job takes for the whole source; -1 when it does not
// end in success with a valid image of every sector.
double TimeJob(const QString &image, qint64 sectors)
{
    Drive *source = NewDrive(DriveKindFixedDisk);
    source->Disk()->DriveNumber = 0x80;
    source->Disk()->SectorUnits = 1;
    source->Disk()->SectorCount = sectors;
    source->SetDisplayName(QStringLiteral("Bench source"));
    gApp.SelectedDrive = source;

    QCreateImageThread thread;
    bool success = false;
    QObject::connect(&thread, &QCreateImageThread::OnCreateImageSuccess, &thread, [&] { success = true; },
                     Qt::DirectConnection);
    QElapsedTimer timer;
    timer.start();
    thread.SetSectorRange(QStringLiteral("0"), QString::number(sectors));
    thread.StartImageCopy(image);
    thread.wait();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    gApp.SelectedDrive = nullptr;
    FreeDrive(source);

    const ImageTail tail = ReadImageTail(image, gApp.Product);
    if (!success || gApp.ImagingWriteFailed || !tail.ok || qint64(tail.trailer.SectorCount) != sectors) {
        std::fprintf(stderr, "imaging job failed: %s\n", qPrintable(tail.error));
        return -1;
    }
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qint64 gib = args.size() > 1 ? args.at(1).toLongLong() : 4;
    const QString folder = args.size() > 2 ? args.at(2) : qEnvironmentVariable("TMPDIR", QStringLiteral("/tmp"));
    if (gib <= 0) {
        std::fprintf(stderr, "usage: imaging_copy [GiB] [folder]\n");
        return 2;
    }
    gApp.Product = ProductDataRecovery;
    const QDir dir(folder);
    const QString src = dir.filePath(QStringLiteral("imaging_copy_source.bin"));
    const QString out = dir.filePath(QStringLiteral("imaging_copy_out.img"));
    const QString map = dir.filePath(QStringLiteral("imaging_copy_out.map"));
    const qint64 bytes = gib << 30;

    std::printf("generating %lld GiB source %s\n", gib, qPrintable(src));
    std::fflush(stdout);
    if (!MakeRandomImage(src, gib << 10)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(src));
        return 1;
    }
    // Every copy reads the source from the page cache alike.
    TimeProgram(QStringLiteral("cat"), {src, QStringLiteral("/dev/null")});

    SourceDisk disk;
    disk.path = src;
    platform::ScopedDisks useDisk(&disk);

    QFile::remove(out);
    const double ours = TimeJob(out, bytes / 512);
    QFile::remove(out);
    const double dd = TimeProgram(QStringLiteral("dd"), {QStringLiteral("if=") + src, QStringLiteral("of=") + out,
                                                        QStringLiteral("bs=4M"), QStringLiteral("conv=fsync"),
                                                        QStringLiteral("status=none")});
    QFile::remove(out);
    QFile::remove(map);
    QElapsedTimer rescueTimer;
    rescueTimer.start();
    double ddrescue = TimeProgram(QStringLiteral("ddrescue"), {QStringLiteral("-f"), QStringLiteral("-q"), src, out, map});
    if (ddrescue >= 0 && TimeProgram(QStringLiteral("sync"), {out}) >= 0)
        ddrescue = double(rescueTimer.nsecsElapsed()) / 1e9;
    else
        ddrescue = -1;
    QFile::remove(out);
    QFile::remove(map);
    QFile::remove(src);

    if (ours < 0 || dd < 0 || ddrescue < 0) {
        std::fprintf(stderr, "a copy failed: ours %.3f dd %.3f ddrescue %.3f\n", ours, dd, ddrescue);
        return 1;
    }
    const double mb = double(bytes) / 1e6;
    const double faster = qMin(dd, ddrescue);
    std::printf("imaging_copy %lld GiB: QCreateImageThread %.3f s (%.0f MB/s)  dd bs=4M %.3f s (%.0f MB/s)  "
                "ddrescue -f %.3f s (%.0f MB/s)\n",
                gib, ours, mb / ours, dd, mb / dd, ddrescue, mb / ddrescue);
    std::printf("ratio speed/faster peer=%.2f (target 0.90)\n", faster / ours);
    return 0;
}
