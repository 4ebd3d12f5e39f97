// The NTFS quick scan, headless (result model and the item feed, no
// widgets), beside `fls -r -p img >/dev/null` (the Sleuth Kit) on the same
// image in the same run. fls runs first once so that the image is in the
// page cache for both; then each side runs three times and the best time
// counts. Prints both times, their ratio (target <= 0.5) and the memory the
// scan kept per listed entry (target <= 600 bytes).
//
// With --hash the scan also hashes every file with MD5 and SHA-256, and the
// peer is `tsk_recover -e` of the image followed by md5sum and sha256sum of
// the recovered tree (best of two each; target: ours <= 1.5 x the peer).
//
// Usage: ntfs_quick_scan [--hash] [folder] [files] [folders]
//   The image is <folder>/ntfs.img (default folder $TMPDIR or /tmp, then
//   "sx_ntfs_many"); when missing it is built with
//   tests/fixtures/make_ntfs_many.sh (2 GiB sparse, 100,000 files in 400
//   folders, a tenth deleted; needs root and FUSE), found through
//   SX_SOURCE_DIR or next to the build folder.
#include "core/ByteOrder.h"
#include "core/FileHashTable.h"
#include "core/FileHashing.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/ntfs/NTFileSys.h"
#include "fs/ntfs/QNTFSThread.h"
#include "model/FoundModel.h"
#include "platform/RawDevice.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

QString SourceDir()
{
    const QString env = qEnvironmentVariable("SX_SOURCE_DIR");
    if (!env.isEmpty())
        return env;
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../..")).absolutePath();
}

// Kilobytes of a /proc/self/status line (VmRSS, VmHWM).
qint64 StatusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(std::strlen(key)) + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

double RunFls(const QString &image)
{
    QElapsedTimer timer;
    timer.start();
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), image});
    p.waitForFinished(-1);
    return timer.nsecsElapsed() / 1e9;
}

int CountFlsEntries(const QString &image)
{
    QProcess p;
    p.start(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), image});
    p.waitForFinished(-1);
    return p.readAllStandardOutput().count('\n');
}

// tsk_recover -e into a fresh folder, then md5sum and sha256sum of every
// file recovered; the seconds of the three and the files recovered.
double RunRecoverAndDigests(const QString &image, int *files)
{
    QTemporaryDir out(QFileInfo(image).absolutePath() + QStringLiteral("/recovered-XXXXXX"));
    QElapsedTimer timer;
    timer.start();
    QProcess::execute(QStringLiteral("bash"),
                      {QStringLiteral("-c"),
                       QStringLiteral("tsk_recover -e '%1' '%2' >/dev/null && cd '%2' && "
                                      "find . -type f -print0 | xargs -0 -r md5sum >/dev/null && "
                                      "find . -type f -print0 | xargs -0 -r sha256sum >/dev/null")
                           .arg(image, out.path())});
    const double seconds = timer.nsecsElapsed() / 1e9;
    QProcess count;
    count.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("find '%1' -type f | wc -l").arg(out.path())});
    count.waitForFinished(-1);
    *files = count.readAllStandardOutput().trimmed().toInt();
    return seconds;
}

int HashedFiles()
{
    int n = 0;
    for (const FileHashRecord *r = FileHashTable.head; r; r = r->next)
        ++n;
    return n;
}

double RunScan(QCoreApplication &app, const QString &image, quint32 *entries, qint64 *keptKb)
{
    const platform::RawDevice dev = platform::RawDevice::Open(image);
    quint8 boot[512] = {};
    dev.ReadAt(0, boot, sizeof boot);
    const quint32 sectorSize = qMax<quint32>(ReadLittleEndian16(boot + 11), 512);
    Drive *drive = NewDrive(DriveKindVolumeImage);
    drive->SetImagePath(image);
    drive->SetDisplayName(QFileInfo(image).fileName());
    VolumeRecord *volume = drive->Volume();
    volume->StartSector = 0;
    volume->SectorCount = dev.Size() / sectorSize;
    volume->EndSector = volume->SectorCount - 1;
    volume->SectorUnits = sectorSize / 512;
    volume->FsCode = 7;
    volume->FileSysKind = FileSysNtfs;
    volume->DriveNumber = 255;
    gApp.SelectedDrive = drive;

    const qint64 before = StatusKb("VmRSS:");
    EnsureNtfsReader();
    QNTFSThread thread;
    QObject answers;
    auto carryOn = [](int *answer) { *answer = 2; };
    QObject::connect(&thread, &QNTFSThread::OnBadSectorAlert, &answers, carryOn, Qt::BlockingQueuedConnection);
    QObject::connect(&thread, &QNTFSThread::OnLowMemoryWarningAlert, &answers, carryOn,
                     Qt::BlockingQueuedConnection);
    QObject::connect(&thread, &QNTFSThread::finished, &app, &QCoreApplication::quit);
    QElapsedTimer timer;
    timer.start();
    thread.StartScan(false);
    app.exec();
    thread.wait();
    const double seconds = timer.nsecsElapsed() / 1e9;
    *entries = gApp.FoundEntryCount;
    if (gApp.HashDuringScanningOn)
        *entries = quint32(HashedFiles());
    *keptKb = StatusKb("VmRSS:") - before;
    ClearFoundModel();
    DeleteNtfsReader();
    FreeDrive(drive);
    gApp.SelectedDrive = nullptr;
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool hashing = argc > 1 && std::strcmp(argv[1], "--hash") == 0;
    if (hashing) {
        --argc;
        ++argv;
    }
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                    : QDir(qEnvironmentVariable("TMPDIR", QStringLiteral("/tmp")))
                                          .filePath(QStringLiteral("sx_ntfs_many"));
    const QString files = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("100000");
    const QString folders = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("400");
    QDir().mkpath(folder);
    const QString image = folder + QStringLiteral("/ntfs.img");
    if (!QFile::exists(image)) {
        std::printf("building %s (%s files in %s folders) ...\n", qPrintable(image), qPrintable(files),
                    qPrintable(folders));
        std::fflush(stdout);
        const int rc = QProcess::execute(
            QStringLiteral("bash"), {SourceDir() + QStringLiteral("/tests/fixtures/make_ntfs_many.sh"), folder,
                                     files, folders});
        if (rc != 0) {
            std::fprintf(stderr, "cannot build the image (exit %d)\n", rc);
            return rc == 77 ? 0 : 1;
        }
    }
    gApp.Product = ProductDataRecovery;
    gApp.RecoverCategoryChoice.fill(0);
    gApp.RecoverCategoryChoice[RecoverEverything] = 1;
    gApp.ResetScanCategoryFlags();
    gApp.BuildSelectedExtensionList();

    if (hashing) {
        gApp.HashAlgorithmList = {HashMd5, HashSha256};
        gApp.HashDuringScanningOn = 1;
        int recovered = 0;
        double peer = 1e9, scan = 1e9;
        quint32 hashed = 0;
        qint64 kb = 0;
        for (int round = 0; round < 2; ++round) {
            peer = std::min(peer, RunRecoverAndDigests(image, &recovered));
            scan = std::min(scan, RunScan(app, image, &hashed, &kb));
        }
        std::printf("tsk_recover -e + md5sum + sha256sum: %d files, %.3f s\n", recovered, peer);
        std::printf("quick scan with MD5 and SHA-256: %u files hashed, %.3f s\n", hashed, scan);
        std::printf("ratio ours / peer: %.3f (target <= 1.5)\n", scan / peer);
        return 0;
    }
    const int flsEntries = CountFlsEntries(image); // also warms the page cache
    double fls = 1e9, scan = 1e9;
    quint32 entries = 0;
    qint64 keptKb = 0;
    for (int round = 0; round < 3; ++round) {
        fls = std::min(fls, RunFls(image));
        qint64 kb = 0;
        scan = std::min(scan, RunScan(app, image, &entries, &kb));
        keptKb = std::max(keptKb, kb);
    }
    std::printf("fls: %d entries, %.3f s\n", flsEntries, fls);
    std::printf("quick scan: %u entries, %.3f s\n", entries, scan);
    std::printf("ratio quick scan / fls: %.3f (target <= 0.5)\n", scan / fls);
    std::printf("memory: %.0f bytes per entry (resident growth over the scan, target <= 600)\n",
                entries ? double(keptKb) * 1024.0 / entries : 0.0);
    return 0;
}
