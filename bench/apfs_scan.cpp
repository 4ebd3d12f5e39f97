// Speed of the APFS reader's decryption.
//
//   apfs_scan --xts [--mib N]
//     AesXtsContext::DecryptSectors over N MiB (1024 by default) of random
//     bytes in 8 MiB calls, 512-byte units with consecutive tweaks, beside
//     `openssl speed -evp aes-128-xts -bytes 512 -seconds 3` in the same run.
//     Our decryption is first checked against AesXts on one unit of a call.
//     `cached` is the same count of bytes through one 8 KiB buffer that
//     stays in the cache, as openssl speed runs its own.
//
// Prints, in MB/s (10^6 bytes, as openssl counts):
//   xts decrypt=R cached=R openssl=R ratio=X cached/openssl=Y
#include "fs/hfs_apfs/AesXtsContext.h"

#include "BenchTiming.h"
#include "CommandLine.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

int Fail(const QString &message)
{
    std::fprintf(stderr, "apfs_scan: %s\n", qPrintable(message));
    return 2;
}

QString Run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.closeWriteChannel();
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

int RunXts(qint64 bytes)
{
    constexpr quint32 kCall = 8u << 20;
    std::vector<quint8> buffer(kCall);
    QRandomGenerator rng(126);
    rng.fillRange(reinterpret_cast<quint32 *>(buffer.data()), buffer.size() / 4);
    quint8 key1[16], key2[16];
    rng.fillRange(reinterpret_cast<quint32 *>(key1), 4);
    rng.fillRange(reinterpret_cast<quint32 *>(key2), 4);

    AesXtsContext context;
    context.SectorSourceOverride = [](quint8 *, quint64, quint32) { return false; };
    context.OpenContainer(1, 0, 0);
    if (!context.SetKeys(key1, key2))
        return Fail(QStringLiteral("no AES-XTS key"));
    AesXts reference;
    reference.SetKeys(key1, key2, 16);

    const qint64 calls = qMax<qint64>(bytes / kCall, 1);
    // One unit of a call decrypted both ways must agree.
    std::vector<quint8> unit(buffer.begin() + 512 * 7, buffer.begin() + 512 * 8);
    reference.Decrypt(unit.data(), unit.data(), 512, 1000 + 7);
    std::vector<quint8> copy = buffer;
    context.DecryptSectors(copy.data(), kCall, 1000);
    if (std::memcmp(copy.data() + 512 * 7, unit.data(), 512) != 0)
        return Fail(QStringLiteral("DecryptSectors differs from AesXts"));

    const double seconds = TimeBest(
        [&] {
            for (qint64 i = 0; i < calls; ++i)
                context.DecryptSectors(buffer.data(), kCall, quint64(i) * (kCall / 512));
        },
        3);
    const double ours = double(calls) * kCall / 1e6 / seconds;
    // The same bytes through one 8 KiB buffer that stays in the cache, as
    // openssl speed measures its own.
    const qint64 smallCalls = calls * (kCall / 8192);
    const double cachedSeconds = TimeBest(
        [&] {
            for (qint64 i = 0; i < smallCalls; ++i)
                context.DecryptSectors(buffer.data(), 8192, quint64(i) * 16);
        },
        3);
    const double cached = double(smallCalls) * 8192 / 1e6 / cachedSeconds;

    const QString speed = Run(QStringLiteral("openssl"),
                              {QStringLiteral("speed"), QStringLiteral("-evp"), QStringLiteral("aes-128-xts"),
                               QStringLiteral("-bytes"), QStringLiteral("512"), QStringLiteral("-seconds"),
                               QStringLiteral("3")});
    static const QRegularExpression row(QStringLiteral("^aes-128-xts\\s+([0-9.]+)k\\s*$"),
                                        QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = row.match(speed);
    if (!m.hasMatch())
        return Fail(QStringLiteral("no figure from openssl speed"));
    const double openssl = m.captured(1).toDouble() * 1000 / 1e6;
    std::printf("xts decrypt=%.0f cached=%.0f openssl=%.0f ratio=%.2f cached/openssl=%.2f\n", ours, cached, openssl,
                ours / openssl, cached / openssl);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const CommandLine line =
        ParseCommandLine(app.arguments().mid(1), {QStringLiteral("--mib")}, {QStringLiteral("--xts")});
    if (!line.error.isEmpty() || !line.switches.contains(QStringLiteral("--xts")) || !line.files.isEmpty())
        return Fail(QStringLiteral("usage: apfs_scan --xts [--mib N]"));
    const qint64 bytes = line.values.value(QStringLiteral("--mib"), QStringLiteral("1024")).toLongLong() << 20;
    if (bytes <= 0)
        return Fail(QStringLiteral("--mib must be a positive number"));
    return RunXts(bytes);
}
