// Speed of the hashing engine (core/FileHashing) beside OpenSSL and the
// coreutils digests on the same bytes: a generated file (1 GiB by default,
// random, kept in WORKDIR between runs) is read in 8 MiB pieces and hashed
// with SHA-256, with MD5, and with both from the one read; then
// `openssl speed -evp sha256 -bytes 8192 -seconds 3`, `sha256sum FILE` and
// `md5sum FILE` (each digest is checked against ours first). Every timing of
// a file is the best of three runs after one run that fills the page cache.
//
// Usage: hash_throughput [--mib N] WORKDIR
//
// Prints, in MB/s (10^6 bytes, as openssl counts):
//   engine sha256=R md5=R sha256+md5=R
//   openssl sha256=R   sha256sum=R md5sum=R
//   ratio sha256/openssl=X  sha256/sha256sum=Y
#include "core/FileHashing.h"

#include "BenchTiming.h"
#include "CommandLine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cstdio>
#include <vector>

namespace {

int Fail(const QString &message)
{
    std::fprintf(stderr, "hash_throughput: %s\n", qPrintable(message));
    return 2;
}

bool MakeFile(const QString &path, qint64 bytes)
{
    if (QFileInfo(path).size() == bytes)
        return true;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QRandomGenerator rng(68);
    std::vector<quint32> block(1 << 20);
    for (qint64 done = 0; done < bytes;) {
        rng.fillRange(block.data(), block.size());
        const qint64 piece = qMin<qint64>(bytes - done, qint64(block.size() * 4));
        if (f.write(reinterpret_cast<const char *>(block.data()), piece) != piece)
            return false;
        done += piece;
    }
    return true;
}

// Hashes the file with the codes, reading it once; the digests.
std::vector<FileDigest> HashFile(const QString &path, const QList<quint8> &codes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    FileHasher hasher(codes);
    std::vector<char> buffer(8 << 20);
    for (;;) {
        const qint64 got = f.read(buffer.data(), qint64(buffer.size()));
        if (got <= 0)
            break;
        hasher.Add(buffer.data(), size_t(got));
    }
    return hasher.Finish();
}

QString Run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const CommandLine line = ParseCommandLine(app.arguments().mid(1), {QStringLiteral("--mib")});
    if (!line.error.isEmpty() || line.files.size() != 1)
        return Fail(QStringLiteral("usage: hash_throughput [--mib N] WORKDIR"));
    const qint64 bytes = line.values.value(QStringLiteral("--mib"), QStringLiteral("1024")).toLongLong() << 20;
    if (bytes <= 0)
        return Fail(QStringLiteral("--mib must be a positive number"));
    QDir().mkpath(line.files[0]);
    const QString path = QDir(line.files[0]).filePath(QStringLiteral("hash_input.bin"));
    if (!MakeFile(path, bytes))
        return Fail(QStringLiteral("cannot write %1").arg(path));

    // Our digests against the tools' before any timing.
    const std::vector<FileDigest> both = HashFile(path, {HashMd5, HashSha256});
    const QString sha256sum = Run(QStringLiteral("sha256sum"), {path}).section(QLatin1Char(' '), 0, 0);
    const QString md5sum = Run(QStringLiteral("md5sum"), {path}).section(QLatin1Char(' '), 0, 0);
    if (both.size() != 2 || both[0].hex != md5sum.toUpper().toLatin1() || both[1].hex != sha256sum.toUpper().toLatin1())
        return Fail(QStringLiteral("our digests differ from md5sum/sha256sum"));

    auto rate = [bytes](double seconds) { return double(bytes) / 1e6 / seconds; };
    const double sha = rate(TimeBest([&] { HashFile(path, {HashSha256}); }, 3));
    const double md5 = rate(TimeBest([&] { HashFile(path, {HashMd5}); }, 3));
    const double pair = rate(TimeBest([&] { HashFile(path, {HashMd5, HashSha256}); }, 3));
    const double shaTool = rate(TimeBest([&] { Run(QStringLiteral("sha256sum"), {path}); }, 3));
    const double md5Tool = rate(TimeBest([&] { Run(QStringLiteral("md5sum"), {path}); }, 3));

    // "sha256  ...  <rate>k" for 8192-byte blocks (k = 1000 bytes per second).
    const QString speed = Run(QStringLiteral("openssl"), {QStringLiteral("speed"), QStringLiteral("-evp"),
                                                          QStringLiteral("sha256"), QStringLiteral("-bytes"),
                                                          QStringLiteral("8192"), QStringLiteral("-seconds"),
                                                          QStringLiteral("3")});
    static const QRegularExpression row(QStringLiteral("^sha256\\s+([0-9.]+)k\\s*$"),
                                        QRegularExpression::MultilineOption);
    const auto m = row.match(speed);
    const double openssl = m.hasMatch() ? m.captured(1).toDouble() / 1000.0 : 0.0;

    std::printf("engine sha256=%.0f md5=%.0f sha256+md5=%.0f\n", sha, md5, pair);
    std::printf("openssl sha256=%.0f   sha256sum=%.0f md5sum=%.0f\n", openssl, shaTool, md5Tool);
    std::printf("ratio sha256/openssl=%.2f  sha256/sha256sum=%.2f\n", openssl > 0 ? sha / openssl : 0.0,
                sha / shaTool);
    return 0;
}
