// Throughput of forensic images read through the sector dispatcher and the
// forensic image reader beside the outside tools that read the same files:
// a disk of a third pseudo-random bytes, a third text and a third zeros,
// as an E01 (ewfacquire -c deflate:fast), as an AFF (affconvert: zlib, 16 MiB
// pages) and as four split raw fragments.
// Each image is read whole from its first sector to its last, in 4 KiB and
// in 64 KiB requests, with MD5 over the stream (as ewfverify computes it);
// the peers are `ewfverify -q` and `ewfexport -f raw` (to standard output,
// dropped) for the E01, `affcat disk.aff | md5sum` for the AFF and
// `cat case.* | md5sum` for the fragments. Each
// side runs once to warm the page cache, then the best of two counts. The
// reader must reach 1.0 x the first peer's rate (ewfverify's, affcat's, cat's) at
// 64 KiB and 0.5 x at 4 KiB; its MD5 must be the disk's. The rate of the
// reads alone, without MD5, is printed beside it. Exit code 1 when one of these fails.
//
// forensic_read --aff4l [MiB] [folder] measures an AFF4-L stream's
// extraction instead (bench/CloudReadBench.h, default 512 MiB).
//
// Usage: forensic_read [MiB] [folder]   (default 1024 MiB in $TMPDIR or /tmp;
// the images stay there and are reused by the next run)
#include "BenchTiming.h"
#include "CloudReadBench.h"
#include "RandomImage.h"

#include "core/FileHashing.h"
#include "core/GlobalApp.h"
#include "disk/SectorAccess.h"
#include "forensic/image/ForensicImageParser.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

bool Run(const QString &program, const QStringList &args, const QString &folder)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// disk.raw: a third random, a third text, a third zeros.
bool MakeDisk(const QString &path, qint64 mib)
{
    const qint64 third = mib / 3;
    if (!MakeRandomImage(path, third))
        return false;
    QFile f(path);
    if (!f.open(QIODevice::Append))
        return false;
    QByteArray text;
    for (int line = 0; text.size() < (1 << 20); ++line)
        text += QByteArray("line ") + QByteArray::number(line) + " of the text third of the forensic bench disk\n";
    text.truncate(1 << 20);
    for (qint64 i = 0; i < third; ++i)
        if (f.write(text) != text.size())
            return false;
    return f.resize(mib << 20);
}

QByteArray Md5Of(const QString &path)
{
    QFile f(path);
    QCryptographicHash hash(QCryptographicHash::Md5);
    return f.open(QIODevice::ReadOnly) && hash.addData(&f) ? hash.result().toHex() : QByteArray();
}

// The whole image through the dispatcher; its MD5, empty on a failed read.
// The program's own hashing engine, as a hash run over a file would use.
// Without `hashed`, the reads alone (the digest then empty).
QByteArray ReadWhole(qint64 bytes, quint32 request, bool hashed = true)
{
    QByteArray buffer(int(request), 0);
    FileHasher hash({HashMd5});
    for (qint64 at = 0; at < bytes; at += request) {
        const quint32 want = quint32(qMin<qint64>(request, bytes - at));
        if (!ReadWriteSectors(1, 0x80, at / 512, buffer.data(), want))
            return {};
        if (hashed)
            hash.Add(buffer.constData(), want);
    }
    return hashed ? hash.Finish().front().hex.toLower() : QByteArray();
}

// `program args | md5sum`.
void PipedMd5(const QString &program, const QStringList &args, const QString &folder)
{
    QProcess cat, md5;
    cat.setWorkingDirectory(folder);
    cat.setStandardInputFile(QProcess::nullDevice());
    cat.setStandardOutputProcess(&md5);
    md5.setStandardOutputFile(QProcess::nullDevice());
    cat.start(program, args);
    md5.start(QStringLiteral("md5sum"), QStringList());
    cat.waitForFinished(-1);
    md5.waitForFinished(-1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 1 && args.at(1) == QLatin1String("--aff4l"))
        return RunCloudReadBench(args.mid(2));
    const qint64 mib = args.size() > 1 ? args.at(1).toLongLong() : 1024;
    const QString base = args.size() > 2 ? args.at(2) : (qEnvironmentVariableIsSet("TMPDIR") ? qEnvironmentVariable("TMPDIR")
                                                                                              : QStringLiteral("/tmp"));
    if (mib < 12 || mib % 4) {
        std::fprintf(stderr, "forensic_read: MiB must be a multiple of 4, at least 12\n");
        return 2;
    }
    const QString folder = QDir(base).filePath(QStringLiteral("forensic_read_%1").arg(mib));
    QDir().mkpath(folder);
    const QString disk = folder + QStringLiteral("/disk.raw");
    if (!QFileInfo::exists(disk) && !MakeDisk(disk, mib))
        return std::fprintf(stderr, "forensic_read: cannot write %s\n", qPrintable(disk)), 1;
    if (!QFileInfo::exists(folder + QStringLiteral("/img.E01"))
        && !Run(QStringLiteral("ewfacquire"),
                {"-u", "-q", "-c", "deflate:fast", "-f", "encase6", "-S", "8GiB", "-t", "img", "disk.raw"}, folder))
        return std::fprintf(stderr, "forensic_read: ewfacquire failed\n"), 1;
    const QStringList parts{"case.001", "case.002", "case.003", "case.004"};
    if (!QFileInfo::exists(folder + QStringLiteral("/case.004"))
        && !Run(QStringLiteral("split"),
                {"-b", QStringLiteral("%1M").arg(mib / 4), "-d", "-a", "3", "--numeric-suffixes=1", "disk.raw", "case."},
                folder))
        return std::fprintf(stderr, "forensic_read: split failed\n"), 1;
    // affconvert names its output after its input: disk.raw gives aff/disk.aff.
    if (!QFileInfo::exists(folder + QStringLiteral("/aff/disk.aff"))
        && !(QDir(folder).mkpath(QStringLiteral("aff"))
             && Run(QStringLiteral("affconvert"), {"-q", "-Oaff", "disk.raw"}, folder)))
        return std::fprintf(stderr, "forensic_read: affconvert failed\n"), 1;
    const QByteArray md5 = Md5Of(disk);
    const double bytesMiB = double(mib);

    InstallProgramImageParser();
    const int rounds = 5;
    struct Peer {
        QString name;
        std::function<void()> run;
    };
    const std::vector<Peer> ewfPeers{
        {QStringLiteral("ewfverify -q"), [&] { Run(QStringLiteral("ewfverify"), {"-q", "img.E01"}, folder); }},
        {QStringLiteral("ewfexport -f raw"),
         [&] { Run(QStringLiteral("ewfexport"), {"-q", "-u", "-f", "raw", "-t", "-", "img.E01"}, folder); }},
    };
    const std::vector<Peer> affPeers{{QStringLiteral("affcat | md5sum"),
                                      [&] { PipedMd5(QStringLiteral("affcat"), {QStringLiteral("aff/disk.aff")}, folder); }}};
    const std::vector<Peer> rawPeers{
        {QStringLiteral("cat case.* | md5sum"), [&] { PipedMd5(QStringLiteral("cat"), parts, folder); }}};

    bool ok = true;
    // Each request size in alternated rounds with the image's peers: our
    // read with MD5 first, then each peer, then our read alone.
    auto measure = [&](const QString &image, const std::vector<Peer> &peers) {
        if (!OpenProgramImage(folder + QLatin1Char('/') + image)) {
            std::printf("%s: does not open\n", qPrintable(image));
            ok = false;
            return;
        }
        gApp.ImageFilePath = ProgramImageParser().ImagePath;
        const qint64 media = ProgramImageParser().MediaSize;
        for (const quint32 request : {4096u, 65536u}) {
            QByteArray got;
            std::vector<std::function<void()>> jobs{[&] { got = ReadWhole(media, request); }};
            for (const Peer &peer : peers)
                jobs.push_back(peer.run);
            jobs.push_back([&] { ReadWhole(media, request, false); });
            const QString before = MachineLoad();
            const auto seconds = AlternatedRounds(jobs, rounds);
            const QString after = MachineLoad();
            const bool same = got == md5;
            const QString label = QStringLiteral("%1 %2 KiB requests with MD5 (md5 %3)")
                                      .arg(image)
                                      .arg(request / 1024)
                                      .arg(same ? QStringLiteral("equal") : QStringLiteral("DIFFERS"));
            for (size_t i = 0; i < peers.size(); ++i)
                PrintPair(label, seconds[0], peers[i].name, seconds[i + 1], before, after);
            std::vector<double> ratios;
            for (size_t r = 0; r < seconds[0].size(); ++r)
                ratios.push_back(seconds[1][r] / seconds[0][r]);
            const double needed = request == 65536 ? 1.0 : 0.5;
            const double median = SpreadOf(ratios).median;
            std::printf("%-12s %2u KiB requests: %.1f MiB/s with MD5, %.1f MiB/s without, %s %.1f MiB/s "
                        "(medians); %.2f x %s's speed (needs %.1f)\n",
                        qPrintable(image), request / 1024, bytesMiB / SpreadOf(seconds[0]).median,
                        bytesMiB / SpreadOf(seconds.back()).median, qPrintable(peers[0].name),
                        bytesMiB / SpreadOf(seconds[1]).median, median, qPrintable(peers[0].name), needed);
            std::fflush(stdout);
            ok = ok && same && median >= needed;
        }
        gApp.ImageFilePath.clear();
    };
    measure(QStringLiteral("img.E01"), ewfPeers);
    measure(QStringLiteral("aff/disk.aff"), affPeers);
    measure(QStringLiteral("case.001"), rawPeers);
    return ok ? 0 : 1;
}
