// Throughput of a VMDK image read through the sector dispatcher in virtual-
// machine mode beside qemu-img's own reader on the same image: a
// monolithicSparse image of pseudo-random data (every grain written), read
// in 64 KiB requests one at a time from its first sector to its last
// (`qemu-img bench -c N -s 65536 -d 1`; qemu-img convert cannot write to
// /dev/null, and converting into a file would time its writes too). Each
// side runs once to warm the page cache, then the best of three counts, so
// the ratio measures the readers' own cost. The dispatcher must reach 0.5
// of qemu-img's rate. Afterwards the dispatcher's bytes are compared with
// qemu-img convert's raw copy: they must be equal.
//
// Usage: vm_read [MiB] [folder]   (default 1024 MiB in $TMPDIR or /tmp)
#include "BenchTiming.h"
#include "RandomImage.h"

#include "core/GlobalApp.h"
#include "disk/SectorAccess.h"
#include "disk/VirtualMachineDisk.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr quint32 kRequest = 64 * 1024;

bool RunQemuImg(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral("qemu-img"), arguments);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QByteArray Sha256Of(const QString &path)
{
    QFile f(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return f.open(QIODevice::ReadOnly) && hash.addData(&f) ? hash.result().toHex() : QByteArray();
}

} // namespace

int main(int argc, char **argv)
{
    const qint64 mib = argc > 1 ? std::atoll(argv[1]) : 1024;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                    : qEnvironmentVariable("TMPDIR", QStringLiteral("/tmp"));
    if (mib <= 0) {
        std::fprintf(stderr, "usage: vm_read [MiB] [folder]\n");
        return 2;
    }
    QTemporaryDir dir(QDir(folder).filePath(QStringLiteral("vm_read-XXXXXX")));
    const QString raw = dir.filePath(QStringLiteral("random.raw"));
    const QString vmdk = dir.filePath(QStringLiteral("random.vmdk"));
    const QString back = dir.filePath(QStringLiteral("back.raw"));
    if (!dir.isValid() || !MakeRandomImage(raw, mib)
        || !RunQemuImg({QStringLiteral("convert"), QStringLiteral("-f"), QStringLiteral("raw"), QStringLiteral("-O"),
                        QStringLiteral("vmdk"), QStringLiteral("-o"), QStringLiteral("subformat=monolithicSparse"), raw,
                        vmdk})) {
        std::fprintf(stderr, "vm_read: cannot make the image (qemu-img from qemu-utils is needed)\n");
        return 1;
    }
    QFile::remove(raw);

    const QString requests = QString::number(mib * 16);
    bool qemuRead = true;
    const double qemu = TimeBest(
        [&] {
            qemuRead = RunQemuImg({QStringLiteral("bench"), QStringLiteral("-f"), QStringLiteral("vmdk"),
                                   QStringLiteral("-c"), requests, QStringLiteral("-s"), QStringLiteral("65536"),
                                   QStringLiteral("-d"), QStringLiteral("1"), vmdk})
                       && qemuRead;
        },
        3);
    if (!qemuRead) {
        std::fprintf(stderr, "vm_read: qemu-img bench failed\n");
        return 1;
    }

    gApp.VmImageMode = 1;
    VirtualMachineZozozudi reader;
    if (!OpenVmImageFile(reader, 1, vmdk)) {
        std::fprintf(stderr, "vm_read: the image does not open\n");
        return 1;
    }
    const qint64 bytes = VmdkDiskSizeBytes();
    QByteArray buffer(int(kRequest), '\0');
    bool allRead = true;
    const double dispatcher = TimeBest(
        [&] {
            for (qint64 at = 0; at < bytes; at += kRequest)
                allRead = ReadWriteSectors512(0x80, at / 512, buffer.data(), kRequest, nullptr, 0) && allRead;
        },
        3);
    // The bytes, outside the timing.
    QCryptographicHash ours(QCryptographicHash::Sha256);
    for (qint64 at = 0; at < bytes; at += kRequest) {
        allRead = ReadWriteSectors512(0x80, at / 512, buffer.data(), kRequest, nullptr, 0) && allRead;
        ours.addData(buffer.constData(), buffer.size());
    }
    gApp.VmImageMode = 0;

    RunQemuImg({QStringLiteral("convert"), QStringLiteral("-O"), QStringLiteral("raw"), vmdk, back});
    const bool same = allRead && ours.result().toHex() == Sha256Of(back);
    const double mibs = double(bytes) / (1024.0 * 1024.0);
    std::printf("image %lld MiB monolithicSparse, 64 KiB requests\n", static_cast<long long>(mib));
    std::printf("dispatcher %.0f MiB/s, qemu-img bench %.0f MiB/s, ratio %.2f (target >= 0.5), bytes %s\n",
                mibs / dispatcher, mibs / qemu, qemu / dispatcher, same ? "equal" : "DIFFERENT");
    return same ? 0 : 1;
}
