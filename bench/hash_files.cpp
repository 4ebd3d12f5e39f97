// Speed of the file hashing tool's worker (forensic/hashing) over a tree of
// files beside rhash and coreutils on the same tree: about 100 files from
// 1 KiB to 64 MiB (1 GiB by default, random, kept in WORKDIR between runs)
// hashed with MD5 and SHA-256; rhash computes both from one read as the
// worker does, `md5sum` + `sha256sum` read every file twice. Every value of
// the worker is checked against rhash's first. Best of three runs after one
// that fills the page cache.
//
// Usage: hash_files [--mib N] WORKDIR
//
// Prints, in MB/s (10^6 bytes):
//   worker=R rhash=R md5sum+sha256sum=R files=N
//   ratio worker/rhash=X worker/coreutils=Y
#include "core/FileHashing.h"
#include "core/GlobalApp.h"
#include "forensic/hashing/ThreadForensicHash.h"

#include "BenchTiming.h"
#include "CommandLine.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>

#include <cstdio>
#include <vector>

namespace {

int Fail(const QString &message)
{
    std::fprintf(stderr, "hash_files: %s\n", qPrintable(message));
    return 2;
}

// File sizes from 1 KiB doubling to 64 MiB, round and round, until `total`.
QList<qint64> Sizes(qint64 total)
{
    QList<qint64> sizes;
    qint64 sum = 0, size = 1024;
    while (sum < total) {
        const qint64 next = qMin(size, total - sum);
        sizes << next;
        sum += next;
        size = size >= (64LL << 20) ? 1024 : size * 2;
        if (size < (1 << 20) && sizes.size() % 3 == 0)
            size = 1 << 20; // fewer small files
    }
    return sizes;
}

bool MakeTree(const QString &root, qint64 total, qint64 *bytes, int *files)
{
    const QList<qint64> sizes = Sizes(total);
    QRandomGenerator rng(4711);
    std::vector<quint32> block(1 << 20);
    *bytes = 0;
    *files = sizes.size();
    for (int i = 0; i < sizes.size(); ++i) {
        const QString folder = QStringLiteral("%1/d%2/e%3").arg(root).arg(i % 7).arg(i % 3);
        QDir().mkpath(folder);
        const QString path = QStringLiteral("%1/f%2.bin").arg(folder).arg(i, 4, 10, QLatin1Char('0'));
        *bytes += sizes[i];
        if (QFileInfo(path).size() == sizes[i])
            continue;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        for (qint64 done = 0; done < sizes[i];) {
            rng.fillRange(block.data(), block.size());
            const qint64 piece = qMin<qint64>(sizes[i] - done, qint64(block.size() * 4));
            if (f.write(reinterpret_cast<const char *>(block.data()), piece) != piece)
                return false;
            done += piece;
        }
    }
    return true;
}

QString Run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The worker over `root`: path -> "MD5 SHA256".
QHash<QString, QString> RunWorker(const QString &root)
{
    QHash<QString, QString> values;
    ThreadForensicHash worker;
    QObject::connect(
        &worker, &ThreadForensicHash::OnAddingHashValueToItem, &worker,
        [&values](const QString &path, const QString &hex, uint, int index, ulong) {
            values[path] += (index ? QStringLiteral(" ") : QString()) + hex;
        },
        Qt::DirectConnection);
    gApp.HashAlgorithmList = {HashMd5, HashSha256};
    worker.StartHashing({root});
    worker.wait();
    return values;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const CommandLine line = ParseCommandLine(app.arguments().mid(1), {QStringLiteral("--mib")});
    if (!line.error.isEmpty() || line.files.size() != 1)
        return Fail(QStringLiteral("usage: hash_files [--mib N] WORKDIR"));
    const qint64 total = line.values.value(QStringLiteral("--mib"), QStringLiteral("1024")).toLongLong() << 20;
    if (total <= 0)
        return Fail(QStringLiteral("--mib must be a positive number"));
    const QString root = QDir(line.files[0]).absoluteFilePath(QStringLiteral("hash_tree"));
    qint64 bytes = 0;
    int files = 0;
    if (!MakeTree(root, total, &bytes, &files))
        return Fail(QStringLiteral("cannot write the tree in %1").arg(root));
    QStringList paths;
    QDirIterator walk(root, QDir::Files, QDirIterator::Subdirectories);
    while (walk.hasNext())
        paths << walk.next();
    paths.sort();

    // The worker's values against rhash's before any timing.
    const QHash<QString, QString> ours = RunWorker(root);
    const QString rhash = Run(QStringLiteral("rhash"), {QStringLiteral("--md5"), QStringLiteral("--sha256"),
                                                        QStringLiteral("-p"), QStringLiteral("%{md5} %{sha-256} %p\\n"),
                                                        QStringLiteral("-r"), root});
    if (rhash.isEmpty())
        return Fail(QStringLiteral("rhash is not installed or failed"));
    int checked = 0;
    for (const QString &row : rhash.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString path = row.section(QLatin1Char(' '), 2);
        if (ours.value(path) != row.section(QLatin1Char(' '), 0, 1).toUpper())
            return Fail(QStringLiteral("the worker's values of %1 differ from rhash's").arg(path));
        ++checked;
    }
    if (checked != files || ours.size() != files)
        return Fail(QStringLiteral("%1 files, rhash hashed %2, the worker %3").arg(files).arg(checked).arg(ours.size()));

    auto rate = [bytes](double seconds) { return double(bytes) / 1e6 / seconds; };
    const double worker = rate(TimeBest([&] { RunWorker(root); }, 3));
    const double tool = rate(TimeBest(
        [&] { Run(QStringLiteral("rhash"), {QStringLiteral("--md5"), QStringLiteral("--sha256"), QStringLiteral("-r"), root}); },
        3));
    const double coreutils = rate(TimeBest(
        [&] {
            Run(QStringLiteral("md5sum"), paths);
            Run(QStringLiteral("sha256sum"), paths);
        },
        3));
    std::printf("worker=%.0f rhash=%.0f md5sum+sha256sum=%.0f files=%d\n", worker, tool, coreutils, files);
    std::printf("ratio worker/rhash=%.2f worker/coreutils=%.2f\n", worker / tool, worker / coreutils);
    return 0;
}
