// Throughput of sector reads through ReadWriteSectors against dd on the same
// image file: 64 KiB requests over the whole image, with a handle held for
// the run (what scanners do), and without one (the dispatcher opens and
// closes the disk for every request). dd runs first once to bring the file
// into the page cache, so all three read from memory and the ratio measures
// the dispatcher's own cost. The held-handle figure must reach 0.8 of dd's.
//
// Usage: bench_sector_read [MiB] [folder]   (default 1024 MiB in $TMPDIR or /tmp)
#include "RandomImage.h"

#include "disk/SectorAccess.h"
#include "platform/Platform.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr quint32 kRequest = 64 * 1024;

class ImageDisk final : public platform::DiskEnumerator
{
public:
    QString path;
    QString DiskNode(int diskIndex) const override { return diskIndex == 0 ? path : QString(); }
};

// Seconds dd takes to read the file in 64 KiB blocks into /dev/null.
double RunDd(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    QProcess dd;
    dd.start(QStringLiteral("dd"), {QStringLiteral("if=") + path, QStringLiteral("bs=64K"),
                                    QStringLiteral("of=/dev/null"), QStringLiteral("status=none")});
    if (!dd.waitForFinished(-1) || dd.exitCode() != 0)
        return -1;
    return double(timer.nsecsElapsed()) / 1e9;
}

// Seconds ReadWriteSectors takes for the whole image; -1 when a read fails.
double RunDispatcher(qint64 bytes, const platform::RawDevice *handle, quint64 *digest)
{
    QByteArray buffer(int(kRequest), '\0');
    QElapsedTimer timer;
    timer.start();
    quint64 sum = 0;
    for (qint64 at = 0; at < bytes; at += kRequest) {
        if (!ReadWriteSectors(1, 0x80, at / 512, buffer.data(), kRequest, handle, 0))
            return -1;
        quint64 word;
        std::memcpy(&word, buffer.constData(), 8);
        sum ^= word;
    }
    *digest += sum;
    return double(timer.nsecsElapsed()) / 1e9;
}

double Best(double a, double b) { return a < 0 ? b : (b < 0 ? a : qMin(a, b)); }

} // namespace

int main(int argc, char **argv)
{
    const qint64 mib = argc > 1 ? std::atoll(argv[1]) : 1024;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                    : qEnvironmentVariable("TMPDIR", QStringLiteral("/tmp"));
    if (mib <= 0) {
        std::fprintf(stderr, "usage: bench_sector_read [MiB] [folder]\n");
        return 2;
    }
    QTemporaryDir dir(QDir(folder).filePath(QStringLiteral("sector_read-XXXXXX")));
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a folder in %s\n", qPrintable(folder));
        return 2;
    }
    ImageDisk disk;
    disk.path = dir.filePath(QStringLiteral("disk.img"));
    if (!MakeRandomImage(disk.path, mib)) {
        std::fprintf(stderr, "cannot write %lld MiB to %s\n", static_cast<long long>(mib), qPrintable(disk.path));
        return 2;
    }
    platform::ScopedDisks scoped(&disk);
    const qint64 bytes = mib << 20;
    const double mb = double(bytes) / 1e6;

    RunDd(disk.path); // page cache
    quint64 digest = 0;
    const platform::RawDevice handle = platform::RawDevice::Open(disk.path);
    double dd = -1, held = -1;
    for (int round = 0; round < 3; ++round) {
        dd = Best(dd, RunDd(disk.path));
        held = Best(held, RunDispatcher(bytes, &handle, &digest));
    }
    const double perCall = RunDispatcher(bytes, nullptr, &digest);
    if (dd <= 0 || held <= 0 || perCall <= 0) {
        std::fprintf(stderr, "a run failed (dd %.3f s, held handle %.3f s, per call %.3f s)\n", dd, held, perCall);
        return 1;
    }

    const double ratio = dd / held;
    std::printf("image: %lld MiB, requests of %u bytes (digest %016llx)\n", static_cast<long long>(mib),
                kRequest, static_cast<unsigned long long>(digest));
    std::printf("dd bs=64K:                      %8.1f MB/s\n", mb / dd);
    std::printf("ReadWriteSectors, held handle:  %8.1f MB/s  ratio to dd %.2f (needs 0.80)\n", mb / held, ratio);
    std::printf("ReadWriteSectors, open per call:%8.1f MB/s  ratio to dd %.2f (no target)\n", mb / perCall,
                dd / perCall);
    return ratio >= 0.8 ? 0 : 1;
}
