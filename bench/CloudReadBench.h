// forensic_read --aff4l [MiB] [folder]: extraction of one AFF4-L stream
// beside the lz4 tool. tests/fixtures/make_logical_image.py --bench makes a
// one-stream container (half text, half pseudo-random bytes, 32 KiB LZ4
// chunks, the random ones stored) and the same data as an LZ4 frame; the
// stream is indexed by the program's parser and written to a file through
// ExtractCloudFileToPath, `lz4 -d -f` writes the frame to a file beside
// it, in the same run (each side warmed once, then the best of two). The
// extraction must reach 0.5 x lz4's rate and give the source's sha256;
// exit code 1 when either fails.
#pragma once

#include "BenchTiming.h"
#include "SourceTree.h"

#include "core/GlobalApp.h"
#include "forensic/image/ForensicCloudParser.h"
#include "fs/logical_image/LogicalImageFile.h"
#include "model/FoundEntry.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>

inline QByteArray CloudBenchSha256(const QString &path)
{
    QFile f(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return f.open(QIODevice::ReadOnly) && hash.addData(&f) ? hash.result().toHex() : QByteArray();
}

inline bool CloudBenchRun(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

inline int RunCloudReadBench(const QStringList &args)
{
    const qint64 mib = args.size() > 0 ? args.at(0).toLongLong() : 512;
    const QString base = args.size() > 1 ? args.at(1)
                                         : (qEnvironmentVariableIsSet("TMPDIR") ? qEnvironmentVariable("TMPDIR")
                                                                                : QStringLiteral("/tmp"));
    if (mib < 2 || mib % 2) {
        std::fprintf(stderr, "forensic_read: MiB must be even, at least 2\n");
        return 2;
    }
    const QString folder = QDir(base).filePath(QStringLiteral("forensic_read_aff4l_%1").arg(mib));
    QDir().mkpath(folder);
    if (!CloudBenchRun(QStringLiteral("/usr/bin/python3"),
                       {SourceTree() + QStringLiteral("/tests/fixtures/make_logical_image.py"), QStringLiteral("--bench"),
                        QString::number(mib), folder}))
        return std::fprintf(stderr, "forensic_read: the container could not be made\n"), 1;
    const QString source = folder + QStringLiteral("/bench.bin");
    const QString container = folder + QStringLiteral("/bench.zip");
    const QString ours = folder + QStringLiteral("/extracted.bin");
    const QString theirs = folder + QStringLiteral("/lz4.bin");
    if (AnalyseProgramCloudImage(container) != 1 || gApp.CloudFileList->size != quint64(mib) << 20)
        return std::fprintf(stderr, "forensic_read: the container does not index as one stream of %lld MiB\n",
                            mib),
               1;
    gApp.CloudFileList->id = 1;
    FoundEntry entry{};
    entry.id = 1;
    ContentFeedResult result;
    const double peer = TimeBest(
        [&] { CloudBenchRun(QStringLiteral("lz4"), {"-d", "-q", "-f", source + QStringLiteral(".lz4"), theirs}); }, 2);
    const double seconds =
        TimeBest([&] { ProgramCloudParser().ExtractCloudFileToPath(&entry, ours, &result); }, 2);
    const QByteArray want = CloudBenchSha256(source);
    const bool same = result.Whole() && CloudBenchSha256(ours) == want && CloudBenchSha256(theirs) == want;
    const double ratio = peer / seconds;
    std::printf("aff4l %lld MiB  peer lz4 -d -f          %8.1f MiB/s\n", mib, double(mib) / peer);
    std::printf("aff4l %lld MiB  ExtractCloudFileToPath  %8.1f MiB/s  %.2f x lz4 -d (needs 0.5)  sha256 %s\n", mib,
                double(mib) / seconds, ratio, same ? "equal" : "DIFFERS");
    QFile::remove(ours);
    QFile::remove(theirs);
    ProgramCloudParser().FreeStreams();
    return same && ratio >= 0.5 ? 0 : 1;
}
