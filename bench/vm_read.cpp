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
//        vm_read --image FILE [--format F]
// The second form reads a given image of any kind the dispatcher takes
// (streamOptimized VMDK and QCOW2 too) from its first sector to its last,
// prints its size, sha256 and rate, and with --format (qemu-img's name of
// the format: vmdk, qcow2, vpc...) the rate of `qemu-img bench` on the same
// file beside it. A sector that does not read ends it with exit code 1.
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
#include <cstring>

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

// The whole opened disk through the dispatcher in 64 KiB requests: its
// sha256, false when a request failed.
bool HashOpenedDisk(qint64 bytes, QByteArray *digest)
{
    QByteArray buffer(int(kRequest), '\0');
    QCryptographicHash hash(QCryptographicHash::Sha256);
    bool allRead = true;
    for (qint64 at = 0; at < bytes; at += kRequest) {
        const quint32 length = quint32(qMin<qint64>(kRequest, bytes - at));
        allRead = ReadWriteSectors512(0x80, at / 512, buffer.data(), length, nullptr, 0) && allRead;
        hash.addData(buffer.constData(), int(length));
    }
    *digest = hash.result().toHex();
    return allRead;
}

int ReadGivenImage(const QString &image, const QString &format)
{
    gApp.VmImageMode = 1;
    VirtualMachineZozozudi reader;
    if (!OpenVmImageFile(reader, VmImageKindOf(image), image)) {
        const QString why = VmImageOpenProblem();
        std::fprintf(stderr, "vm_read: %s does not open%s%s\n", qPrintable(image), why.isEmpty() ? "" : ": ",
                     qPrintable(why));
        return 1;
    }
    const qint64 bytes = VmDiskSizeBytes();
    QByteArray buffer(int(kRequest), '\0');
    bool allRead = true;
    const double ours = TimeBest(
        [&] {
            for (qint64 at = 0; at < bytes; at += kRequest)
                allRead = ReadWriteSectors512(0x80, at / 512, buffer.data(), quint32(qMin<qint64>(kRequest, bytes - at)),
                                              nullptr, 0)
                          && allRead;
        },
        3);
    // The bytes, outside the timing.
    QByteArray digest;
    allRead = HashOpenedDisk(bytes, &digest) && allRead;
    const double mibs = double(bytes) / (1024.0 * 1024.0);
    std::printf("%s: %lld bytes, sha256 %s, dispatcher %.0f MiB/s%s\n", qPrintable(image),
                static_cast<long long>(bytes), digest.constData(), mibs / ours, allRead ? "" : ", SOME SECTORS FAILED");
    if (!format.isEmpty()) {
        bool qemuRead = true;
        const QString requests = QString::number((bytes + kRequest - 1) / kRequest);
        const double qemu = TimeBest(
            [&] {
                qemuRead = RunQemuImg({QStringLiteral("bench"), QStringLiteral("-f"), format, QStringLiteral("-c"), requests,
                                       QStringLiteral("-s"), QStringLiteral("65536"), QStringLiteral("-d"),
                                       QStringLiteral("1"), image})
                           && qemuRead;
            },
            3);
        if (qemuRead)
            std::printf("qemu-img bench %.0f MiB/s, ratio %.2f (target >= 0.5)\n", mibs / qemu, qemu / ours);
        else
            std::printf("qemu-img bench failed on it\n");
    }
    gApp.VmImageMode = 0;
    return allRead ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--image") == 0) {
        const QString format = argc >= 5 && std::strcmp(argv[3], "--format") == 0 ? QString::fromLocal8Bit(argv[4]) : QString();
        return ReadGivenImage(QString::fromLocal8Bit(argv[2]), format);
    }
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
