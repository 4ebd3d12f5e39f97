// Speed of the hashing engine (core/FileHashing) beside the digest tools of
// this system on the same bytes: a generated file (1 GiB by default,
// random, seeded, kept in WORKDIR between runs) read in 4 MiB pieces, as a
// hash run reads a file, and hashed with MD5, SHA-1, SHA-256 and SHA-512,
// each beside its coreutils tool (md5sum, sha1sum, sha256sum, sha512sum)
// and `openssl dgst`; then MD5 and SHA-256 from the one read beside md5sum
// followed by sha256sum. Every digest is checked against both tools' first.
// The sides run in alternated rounds (ours, then each peer) after one round
// that fills the page cache.
//
// Then the choice of library, in memory: each algorithm's speed in
// Crypto++ and in OpenSSL's libcrypto over the same 256 MiB, alternated
// too (the engine takes OpenSSL where it is at least as fast).
//
// Usage: hash_throughput [--mib N] [--rounds N] WORKDIR   (default 1024, 5)
//
// Prints, per pair, one line of bench/BenchTiming.h's PrintPair
// (peer/ours above 1: the engine was faster), and per algorithm:
//   library <name>: cryptopp=MB/s openssl=MB/s openssl/cryptopp=min/median/max
#include "core/FileHashing.h"

#include "BenchTiming.h"
#include "CommandLine.h"

#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <crypto++/md5.h>
#include <crypto++/sha.h>
#include <crypto++/sha3.h>
#include <openssl/evp.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

#include <cstdio>
#include <memory>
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
    std::vector<char> buffer(4 << 20);
    for (;;) {
        const qint64 got = f.read(buffer.data(), qint64(buffer.size()));
        if (got <= 0)
            break;
        hasher.Add(buffer.data(), size_t(got));
    }
    return hasher.Finish();
}

// The tool's first word of output (its digest), upper case; empty when it failed.
QByteArray ToolDigest(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput().trimmed().split(' ').value(0).toUpper();
}

void RunTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
    p.waitForFinished(-1);
}

struct Algorithm
{
    quint8 code;
    const char *coreutils;
    const char *openssl; // `openssl dgst` option and EVP name
    const char *evp;
    std::unique_ptr<CryptoPP::HashTransformation> (*cryptoPp)();
};

template <typename T>
std::unique_ptr<CryptoPP::HashTransformation> Make()
{
    return std::make_unique<T>();
}

// Each library's speed over `buffer` for one algorithm, in MB/s.
void CompareLibraries(const Algorithm &a, const std::vector<quint8> &buffer, int rounds)
{
    const std::unique_ptr<CryptoPP::HashTransformation> cryptoPp = a.cryptoPp();
    EVP_MD *md = EVP_MD_fetch(nullptr, a.evp, nullptr);
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    if (!md || !context) {
        std::printf("library %s: OpenSSL offers no %s here\n", qPrintable(HashAlgorithmName(a.code)), a.evp);
        EVP_MD_CTX_free(context);
        EVP_MD_free(md);
        return;
    }
    quint8 digest[EVP_MAX_MD_SIZE];
    const size_t piece = 1 << 20;
    const QString before = MachineLoad();
    const auto seconds = AlternatedRounds(
        {[&] {
             for (size_t at = 0; at < buffer.size(); at += piece)
                 cryptoPp->Update(buffer.data() + at, piece);
             cryptoPp->Final(digest);
         },
         [&] {
             unsigned size = 0;
             EVP_DigestInit_ex(context, md, nullptr);
             for (size_t at = 0; at < buffer.size(); at += piece)
                 EVP_DigestUpdate(context, buffer.data() + at, piece);
             EVP_DigestFinal_ex(context, digest, &size);
         }},
        rounds);
    std::vector<double> ratios;
    for (size_t i = 0; i < seconds[0].size(); ++i)
        ratios.push_back(seconds[0][i] / seconds[1][i]);
    const Spread r = SpreadOf(ratios);
    const double mb = double(buffer.size()) / 1e6;
    std::printf("library %s: cryptopp=%.0f openssl=%.0f MB/s (medians) openssl/cryptopp=%.2f/%.2f/%.2f (load %s -> %s)\n",
                qPrintable(HashAlgorithmName(a.code)), mb / SpreadOf(seconds[0]).median,
                mb / SpreadOf(seconds[1]).median, r.min, r.median, r.max, qPrintable(before),
                qPrintable(MachineLoad()));
    std::fflush(stdout);
    EVP_MD_CTX_free(context);
    EVP_MD_free(md);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const CommandLine line =
        ParseCommandLine(app.arguments().mid(1), {QStringLiteral("--mib"), QStringLiteral("--rounds")});
    if (!line.error.isEmpty() || line.files.size() != 1)
        return Fail(QStringLiteral("usage: hash_throughput [--mib N] [--rounds N] WORKDIR"));
    const qint64 bytes = line.values.value(QStringLiteral("--mib"), QStringLiteral("1024")).toLongLong() << 20;
    const int rounds = line.values.value(QStringLiteral("--rounds"), QStringLiteral("5")).toInt();
    if (bytes <= 0 || rounds <= 0)
        return Fail(QStringLiteral("--mib and --rounds must be positive numbers"));
    QDir().mkpath(line.files[0]);
    const QString path = QDir(line.files[0]).filePath(QStringLiteral("hash_input.bin"));
    if (!MakeFile(path, bytes))
        return Fail(QStringLiteral("cannot write %1").arg(path));

    const Algorithm algorithms[] = {
        {HashMd5, "md5sum", "-md5", "MD5", &Make<CryptoPP::Weak::MD5>},
        {HashSha1, "sha1sum", "-sha1", "SHA1", &Make<CryptoPP::SHA1>},
        {HashSha256, "sha256sum", "-sha256", "SHA256", &Make<CryptoPP::SHA256>},
        {HashSha512, "sha512sum", "-sha512", "SHA512", &Make<CryptoPP::SHA512>},
    };
    std::printf("file %s: %lld MiB, %d rounds\n", qPrintable(path), static_cast<long long>(bytes >> 20), rounds);
    const QString openssl = QStringLiteral("openssl");
    for (const Algorithm &a : algorithms) {
        // Our digest against both tools' before any timing.
        const QString tool = QString::fromLatin1(a.coreutils);
        const QStringList dgst{QStringLiteral("dgst"), QString::fromLatin1(a.openssl), QStringLiteral("-r"), path};
        const std::vector<FileDigest> ours = HashFile(path, {a.code});
        if (ours.size() != 1 || ours[0].hex != ToolDigest(tool, {path}) || ours[0].hex != ToolDigest(openssl, dgst))
            return Fail(QStringLiteral("our %1 differs from %2's or openssl's").arg(HashAlgorithmName(a.code), tool));
        const QString before = MachineLoad();
        const auto seconds = AlternatedRounds({[&] { HashFile(path, {a.code}); }, [&] { RunTool(tool, {path}); },
                                               [&] { RunTool(openssl, dgst); }},
                                              rounds);
        const QString after = MachineLoad();
        const QString name = HashAlgorithmName(a.code);
        PrintPair(name + QStringLiteral(" (digest equal)"), seconds[0], tool, seconds[1], before, after);
        PrintPair(name, seconds[0], QStringLiteral("openssl dgst ") + QLatin1String(a.openssl), seconds[2], before,
                  after);
        std::printf("%s: engine (%s) %.0f MB/s, %s %.0f MB/s, openssl dgst %.0f MB/s (medians)\n", qPrintable(name),
                    qPrintable(HashLibraryOf(a.code)), bytes / 1e6 / SpreadOf(seconds[0]).median, a.coreutils, bytes / 1e6 / SpreadOf(seconds[1]).median,
                    bytes / 1e6 / SpreadOf(seconds[2]).median);
    }
    {
        const std::vector<FileDigest> both = HashFile(path, {HashMd5, HashSha256});
        if (both.size() != 2 || both[0].hex != ToolDigest(QStringLiteral("md5sum"), {path})
            || both[1].hex != ToolDigest(QStringLiteral("sha256sum"), {path}))
            return Fail(QStringLiteral("our MD5 and SHA-256 from one read differ from md5sum's and sha256sum's"));
        const QString before = MachineLoad();
        const auto seconds = AlternatedRounds({[&] { HashFile(path, {HashMd5, HashSha256}); },
                                               [&] {
                                                   RunTool(QStringLiteral("md5sum"), {path});
                                                   RunTool(QStringLiteral("sha256sum"), {path});
                                               }},
                                              rounds);
        PrintPair(QStringLiteral("MD5+SHA-256 from one read (digests equal)"), seconds[0],
                  QStringLiteral("md5sum then sha256sum"), seconds[1], before, MachineLoad());
    }

    std::vector<quint8> buffer(256 << 20);
    QRandomGenerator(69).fillRange(reinterpret_cast<quint32 *>(buffer.data()), buffer.size() / 4);
    for (const Algorithm &a : algorithms)
        CompareLibraries(a, buffer, rounds);
    const Algorithm others[] = {
        {HashSha384, "", "", "SHA384", &Make<CryptoPP::SHA384>},
        {HashSha3_256, "", "", "SHA3-256", &Make<CryptoPP::SHA3_256>},
        {HashSha3_512, "", "", "SHA3-512", &Make<CryptoPP::SHA3_512>},
    };
    for (const Algorithm &a : others)
        CompareLibraries(a, buffer, rounds);
    return 0;
}
