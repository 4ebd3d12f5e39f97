// Throughput of virtual-machine images read through the sector dispatcher
// in virtual-machine mode beside qemu-img's own reader on the same image:
// a monolithicSparse VMDK, a dynamic VHDX and a dynamic VDI of the same
// pseudo-random data (every grain and block written), each read
// in 64 KiB requests one at a time from its first sector to its last
// (`qemu-img bench -c N -s 65536 -d 1`; qemu-img convert cannot write to
// /dev/null, and converting into a file would time its writes too). Each
// side runs once to warm the page cache, then the best of three counts, so
// the ratio measures the readers' own cost. The dispatcher must reach 0.5
// of qemu-img's rate on each. Afterwards the dispatcher's bytes are
// compared with qemu-img convert's raw copy: they must be equal.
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
    const QString back = dir.filePath(QStringLiteral("back.raw"));
    if (!dir.isValid() || !MakeRandomImage(raw, mib)) {
        std::fprintf(stderr, "vm_read: cannot write %s\n", qPrintable(raw));
        return 1;
    }
    struct Kind
    {
        const char *name;   // file suffix
        const char *format; // qemu-img's format name
        const char *options;
    };
    const Kind kinds[] = {{"vmdk", "vmdk", "subformat=monolithicSparse"},
                          {"vhdx", "vhdx", "subformat=dynamic"},
                          {"vdi", "vdi", "static=off"}};
    std::printf("images of %lld MiB of random data, 64 KiB requests\n", static_cast<long long>(mib));
    bool allGood = true;
    for (const Kind &kind : kinds) {
        const QString image = dir.filePath(QStringLiteral("random.") + QLatin1String(kind.name));
        if (!RunQemuImg({QStringLiteral("convert"), QStringLiteral("-f"), QStringLiteral("raw"), QStringLiteral("-O"),
                         QLatin1String(kind.format), QStringLiteral("-o"), QLatin1String(kind.options), raw, image})) {
            std::fprintf(stderr, "vm_read: cannot make the %s image (qemu-img from qemu-utils is needed)\n", kind.name);
            return 1;
        }
        const QString requests = QString::number(mib * 16);
        bool qemuRead = true;
        const double qemu = TimeBest(
            [&] {
                qemuRead = RunQemuImg({QStringLiteral("bench"), QStringLiteral("-f"), QLatin1String(kind.format),
                                       QStringLiteral("-c"), requests, QStringLiteral("-s"), QStringLiteral("65536"),
                                       QStringLiteral("-d"), QStringLiteral("1"), image})
                           && qemuRead;
            },
            3);
        gApp.VmImageMode = 1;
        VirtualMachineZozozudi reader;
        if (!qemuRead || !OpenVmImageFile(reader, VmImageKindOf(image), image)) {
            std::fprintf(stderr, "vm_read: the %s image does not open\n", kind.name);
            return 1;
        }
        const qint64 bytes = VmDiskSizeBytes();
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
        RunQemuImg({QStringLiteral("convert"), QStringLiteral("-f"), QLatin1String(kind.format), QStringLiteral("-O"),
                    QStringLiteral("raw"), image, back});
        const bool same = allRead && ours.result().toHex() == Sha256Of(back);
        QFile::remove(back);
        QFile::remove(image);
        const double mibs = double(bytes) / (1024.0 * 1024.0);
        std::printf("%-5s dispatcher %.0f MiB/s, qemu-img bench %.0f MiB/s, ratio %.2f (target >= 0.5), bytes %s\n",
                    kind.name, mibs / dispatcher, mibs / qemu, qemu / dispatcher, same ? "equal" : "DIFFERENT");
        allGood = allGood && same;
    }
    return allGood ? 0 : 1;
}
