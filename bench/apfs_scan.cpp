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
//
//   apfs_scan --deep IMAGE PLACES [--list HeaderFile64.cfg]
//     the reader's deep scan of the first volume of the container IMAGE
//     (tests/fixtures/make_apfs_deep.sh: deep.img and places.tsv, the files
//     written into its free blocks, "name block size sha256 type") beside
//     `photorec` over the whole image, each the best of two runs. A file
//     counts as byte-exact when the sha256 of its bytes (the reader's walk;
//     PhotoRec's carved file) is one of PLACES'. Prints
//       deep ours=S files=N exact=E photorec=S carved=C exact=E ratio=R
//     (ratio: our seconds / PhotoRec's; target <= 1.0 with exact >= its).
#include "fs/hfs_apfs/AesXtsContext.h"
#include "fs/hfs_apfs/APFSVol.h"
#include "fs/hfs_apfs/QAPFS.h"
#include "fs/common/ContentFeed.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "disk/MacVolumes.h"
#include "model/FoundModel.h"
#include "bench/PhotoRecRun.h"

#include "BenchTiming.h"
#include "CommandLine.h"
#include "platform/PlatformPaths.h"
#include "tests/support/ImageVolumeScan.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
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

// The sha256 of the files written into the image's free blocks.
QSet<QByteArray> PlacedDigests(const QString &places)
{
    QSet<QByteArray> out;
    QFile f(places);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() >= 4)
            out.insert(fields[3].trimmed().toLower());
    }
    return out;
}

int RunDeep(const QString &image, const QString &places, const QString &list)
{
    const QSet<QByteArray> wanted = PlacedDigests(places);
    if (wanted.isEmpty())
        return Fail(QStringLiteral("no sha256 in ") + places);
    gApp.Product = ProductDataRecovery;
    gApp.HeaderFilePath = list;
    gApp.LoadFileHeaderRecords();
    if (gApp.ActiveHeaderList.empty())
        return Fail(QStringLiteral("no signature list at ") + list);
    APFSVol &probe = *InstallApfsVolumeProber();
    probe.Reset(1, 0);
    Drive *drive = nullptr;
    if (probe.ProbeContainer(0, 0, image, 1)) {
        for (const ApfsVolumeRecord *r = probe.VolumeList; r && !drive; r = r->next)
            if (ApfsImageVolumeListed(r->role))
                drive = NewApfsImageVolume(image, *r, probe, 0, QFileInfo(image).size() / 512 - 1, 1);
        probe.FreeVolumeList();
    }
    if (!drive)
        return Fail(QStringLiteral("no APFS volume in ") + image);
    gApp.SelectedDrive = drive;
    gApp.ImageFileMode = 1;
    gApp.ImageFilePath = image;
    gApp.ScanCategoryFlags.fill(0);
    gApp.ScanCategoryFlags[0] = 1;
    gApp.QuickScanFlag = 0;
    gApp.DeepScanFlag = 1;
    QAPFS &reader = *EnsureApfsReader();
    reader.SwitchNoticeMs = 0;
    quint32 files = 0, exact = 0;
    const double ours = TimeBest(
        [&] {
            DeepScanRound(reader);
        },
        2);
    // Byte-exact: the reader's walk of the file, as the savers read it.
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        if (IsFolderEntry(*e))
            continue;
        ++files;
        QCryptographicHash sha(QCryptographicHash::Sha256);
        const ContentFeedResult r = reader.FeedEntryContent(*e, [&sha](const quint8 *data, quint32 bytes) {
            sha.addData(reinterpret_cast<const char *>(data), int(bytes));
            return true;
        });
        if (!r.broken && wanted.contains(sha.result().toHex()))
            ++exact;
    }
    QTemporaryDir work;
    int carved = 0;
    const double theirs = TimeBest([&] { carved = RunPhotoRec(work.path(), image, QStringLiteral("wholespace")); }, 2);
    int carvedExact = 0;
    for (QDirIterator it(work.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly)
            && wanted.contains(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex()))
            ++carvedExact;
    }
    std::printf("deep ours=%.3f files=%u exact=%u photorec=%.3f carved=%d exact=%d ratio=%.2f\n", ours, files, exact,
                theirs, carved, carvedExact, ours / theirs);
    ClearFoundModel();
    DeleteApfsReader();
    FreeDrive(drive);
    return exact ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const CommandLine line = ParseCommandLine(app.arguments().mid(1), {QStringLiteral("--mib"), QStringLiteral("--list")},
                                              {QStringLiteral("--xts"), QStringLiteral("--deep")});
    if (line.error.isEmpty() && line.switches.contains(QStringLiteral("--deep")) && line.files.size() == 2) {
        const QString list = line.values.value(QStringLiteral("--list"), platform::SignatureListPath());
        return RunDeep(QFileInfo(line.files[0]).absoluteFilePath(), line.files[1], list);
    }
    if (!line.error.isEmpty() || !line.switches.contains(QStringLiteral("--xts")) || !line.files.isEmpty())
        return Fail(QStringLiteral("usage: apfs_scan --xts [--mib N] | apfs_scan --deep IMAGE PLACES [--list FILE]"));
    const qint64 bytes = line.values.value(QStringLiteral("--mib"), QStringLiteral("1024")).toLongLong() << 20;
    if (bytes <= 0)
        return Fail(QStringLiteral("--mib must be a positive number"));
    return RunXts(bytes);
}
