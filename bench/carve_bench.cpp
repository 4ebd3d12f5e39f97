// Speed and exact recovery of the FAT reader's signature scan next to
// PhotoRec on the same disk image in the same run.
//
// The image (1 GiB by default) is laid out by tests/fixtures/build_image.py
// from the large samples of tests/fixtures/gen_samples.sh (a mixed corpus:
// pictures, sound and video from ImageMagick, ExifTool and ffmpeg, office
// documents from LibreOffice and the Python writers, archives from tar,
// bzip2, 7-Zip, zip, gcab and arj, PDF from Ghostscript and qpdf, SQLite),
// with a fixed seed, and read once to warm the page cache. Our side runs the
// result page's deep scan through QFileSysThread on a disk image (kind 6:
// the signature road, image read path, nothing saved); PhotoRec runs
//   photorec /d OUT/recup /cmd IMG partition_none,options,paranoid,
//     keep_corrupted_file_no,fileopt,everything,enable,blocksize,512,search
// with OUT in /dev/shm. Prints MiB/s of both, the ratio ours/PhotoRec, and
// per sample format: files laid, ours found at the start sector, ours exact
// (size and sha256 of the bytes read from the image for the found size),
// PhotoRec exact (its report.xml offset and size, sha256 of its file).
//
// Usage: carve_bench [--size MiB] [--seed N] [--work DIR] [--stand-ins] [--hash ALGORITHM] [--workers LIST]
//                    [--cold] [--sparse SIZE] [--full-cache SIZE]
//   --stand-ins: types without a size finder are sized by their maximum (cut
//   at the image's end, no skip), as in the scan's test, to show what the
//   scan detects; without it the program's own finders decide.
//   --hash: the scan runs once more hashing every found file (e.g. sha256);
//   the extra time over the bytes hashed gives our hashing MiB/s, printed
//   beside `openssl speed -evp <algorithm> -bytes 16384` and `<algorithm>sum`
//   over the same bytes (gathered into one file in /dev/shm).
//   --workers LIST: the scan once more for each count of worker threads in
//   the list (default 1,2,4,8), beside `dd bs=8M` over the cached image in
//   the same run; each run's listing (start, size, name of every file) must
//   be the one-worker run's, else the program fails. The machine's load
//   averages are printed before and after.
//   --cold: the workers' runs and dd with the page cache dropped before each
//   (sync, then 3 into /proc/sys/vm/drop_caches: root; keep the work folder
//   on a disk, not in /dev/shm).
//   --sparse SIZE (bytes, or with K, M, G or T of 1024: 2T, 64G): instead of
//   the comparison with PhotoRec, WORK/sparse.img is made (the image, then
//   holes up to SIZE), read by `dd bs=8M` and scanned once by each count of
//   --workers (default 8); printed are dd's and each scan's seconds and
//   MiB/s, the scan's speed as a ratio of dd's, and the peak resident size
//   of the sparse scan and of the image's own after it (VmHWM, reset
//   before each). Each sparse listing must be the image's own with as many
//   workers (the same files at the same offsets), else the program fails.
//   sparse.img is removed at the end. With --cold as well, the part after the
//   image is written as zeros (a file of real blocks on the disk, not holes)
//   and the page cache is dropped before dd and before each scan.
//   --full-cache SIZE (with --sparse and --cold): after each drop of the page
//   cache, WORK/cache-filler.img (holes up to SIZE, no blocks on the disk) is
//   read by dd, so that each run starts with the cache full and every page
//   it reads must first be freed, as past the memory's size of a source
//   larger than it (give about the machine's memory).
#include "BenchTiming.h"
#include "ProcessStatus.h"
#include "SourceTree.h"
#include "core/FileHashTable.h"
#include "core/FileHashing.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/common/SectorSearchPool.h"
#include "fs/fat/DosPartition.h"
#include "fs/fat/QFileSysThread.h"
#include "model/FoundModel.h"
#include "signatures/engine/RawFileSys.h"
#include "signatures/engine/SizeFinderRegistry.h"
#include "platform/PlatformPaths.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cstdio>
#include <limits>
#include <sched.h>
#include <unistd.h>
#include <map>


namespace {

struct Laid
{
    QString sample;
    qint64 start = 0;
    qint64 size = 0;
    QByteArray sha;
};

struct Row
{
    int laid = 0, ourFound = 0, ourExact = 0, theirExact = 0;
};

bool Run(const QString &program, const QStringList &args, const QString &dir = QString())
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    if (!dir.isEmpty())
        p.setWorkingDirectory(dir);
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
        return false;
    }
    return true;
}

QByteArray Sha256(QFile &file, qint64 offset, qint64 size)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!file.seek(offset))
        return {};
    qint64 left = size;
    while (left > 0) {
        const QByteArray chunk = file.read(qMin<qint64>(left, 1 << 20));
        if (chunk.isEmpty())
            return {};
        h.addData(chunk);
        left -= chunk.size();
    }
    return h.result().toHex();
}

QString Format(const QString &sample)
{
    const int dot = sample.lastIndexOf(QLatin1Char('.'));
    return sample.mid(dot + 1) + (sample.contains(QLatin1Char('_')) ? QLatin1Char(' ') + sample.mid(7, dot - 7)
                                                                    : QString());
}

// The signature scan through its thread on the selected disk image; seconds.
// The events the scan posts to this thread (its progress) are taken while it
// runs, as the window's loop takes them: left queued they would add up with
// the source's size.
double ScanOnce()
{
    QElapsedTimer t;
    QFileSysThread thread;
    QEventLoop loop;
    QObject::connect(&thread, &QThread::finished, &loop, &QEventLoop::quit);
    t.start();
    thread.StartScan(1);
    loop.exec();
    thread.wait();
    return t.nsecsElapsed() / 1e9;
}

// Every file of the model: start, size and name, in the model's order.
QStringList Listing()
{
    QStringList lines;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        if (!IsFolderEntry(*e))
            lines << QStringLiteral("%1 %2 %3").arg(e->location).arg(e->size).arg(QString::fromUtf16(e->name ? e->name : u""));
    return lines;
}

// Writes the dirty pages out and drops the page cache (root only); false
// when the system refused.
bool DropCaches()
{
    ::sync();
    QFile f(QStringLiteral("/proc/sys/vm/drop_caches"));
    return f.open(QIODevice::WriteOnly) && f.write("3\n") == 2;
}

// The scan with 1, 2, 4, 8 ... workers beside dd over the same image, in the
// page cache, or with the cache dropped before every run (`cold`).
bool CompareWorkers(const QList<int> &counts, const QString &image, double imageMiB, bool cold)
{
    if (cold && !DropCaches()) {
        std::fprintf(stderr, "cannot drop the page cache (root is needed)\n");
        return false;
    }
    QElapsedTimer t;
    t.start();
    QProcess dd;
    dd.setStandardOutputFile(QProcess::nullDevice());
    dd.setStandardErrorFile(QProcess::nullDevice());
    dd.start(QStringLiteral("dd"), {QStringLiteral("if=") + image, QStringLiteral("of=/dev/null"), QStringLiteral("bs=8M")});
    dd.waitForFinished(-1);
    const double ddSeconds = t.nsecsElapsed() / 1e9;
    cpu_set_t cores;
    CPU_ZERO(&cores);
    const int usable = sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 0;
    std::printf("\nworkers (%d cores usable, %d in the machine), %s, machine load %s\n", usable,
                QThread::idealThreadCount(), cold ? "page cache dropped before each run" : "image cached",
                qPrintable(MachineLoad()));
    std::printf("                          seconds      MiB/s   x one   files   finders read MiB (source / runs)\n");
    std::printf("dd bs=8M                  %8.3f  %9.1f\n", ddSeconds, imageMiB / ddSeconds);
    QStringList first;
    double one = 0;
    bool same = true;
    for (int n : counts) {
        SectorSearchPool::SetWorkerThreads(n);
        // Best of two: the machine may be shared.
        ClearFoundModel();
        if (cold)
            DropCaches();
        const quint64 sourceBefore = RawFileSys::BytesReadFromSource();
        const quint64 heldBefore = RawFileSys::BytesCopiedFromHeld();
        double seconds = ScanOnce();
        const double sourceMiB = double(RawFileSys::BytesReadFromSource() - sourceBefore) / (1 << 20);
        const double heldMiB = double(RawFileSys::BytesCopiedFromHeld() - heldBefore) / (1 << 20);
        ClearFoundModel();
        if (cold)
            DropCaches();
        seconds = qMin(seconds, ScanOnce());
        const QStringList listed = Listing();
        if (first.isEmpty()) {
            first = listed;
            one = seconds;
        }
        const bool equal = listed == first;
        same = same && equal;
        std::printf("%-25d %8.3f  %9.1f  %6.2f  %6lld   %8.0f / %.0f%s\n", n, seconds, imageMiB / seconds,
                    one / seconds, qint64(listed.size()), sourceMiB, heldMiB, equal ? "" : "  listing differs");
    }
    SectorSearchPool::SetWorkerThreads(0);
    std::printf("machine load after: %s\n", qPrintable(MachineLoad()));
    return same;
}

// Bytes of a size such as 2T, 64G or 1048576 (K, M, G, T of 1024); 0 when
// it is none.
qint64 ParseSize(QString text)
{
    static const QString units = QStringLiteral("KMGT");
    int shift = 0;
    const int unit = text.isEmpty() ? -1 : units.indexOf(text.back().toUpper());
    if (unit >= 0) {
        shift = 10 * (unit + 1);
        text.chop(1);
    }
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    if (!ok || n <= 0 || n > (std::numeric_limits<qint64>::max() >> shift))
        return 0;
    return n << shift;
}

// A disk-image drive of `path`, selected, with a fresh FAT reader.
Drive *SelectImage(const QString &path)
{
    Drive *drive = NewDrive(DriveKindDiskImage);
    drive->SetImagePath(path);
    drive->Disk()->SectorUnits = 1;
    drive->Disk()->DriveNumber = 255;
    gApp.SelectedDrive = drive;
    DeleteFatReader();
    EnsureFatReader();
    return drive;
}

// Appends zeros to `path` up to `bytes`, written out to the disk; false
// when a write or the sync fails (a full disk).
bool FillWithZeros(const QString &path, qint64 bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray zeros(8 << 20, '\0');
    for (qint64 at = f.size(); at < bytes;) {
        const qint64 n = qMin<qint64>(zeros.size(), bytes - at);
        if (f.write(zeros.constData(), n) != n)
            return false;
        at += n;
    }
    return f.flush() && ::fsync(f.handle()) == 0;
}

// The image, then holes up to `bytes` (or, `filled`, zeros written to the
// disk, with the page cache dropped before dd and each scan), scanned beside
// dd over the same file with each count of workers; false when a listing
// differs from the image's own or the file cannot be made.
bool CompareSparse(const QList<int> &counts, const QString &image, const QString &sparse, qint64 bytes, bool filled,
                   qint64 fillerBytes)
{
    const QString filler = QFileInfo(sparse).absolutePath() + QStringLiteral("/cache-filler.img");
    QFile::remove(filler);
    if (filled && fillerBytes > 0) {
        QFile f(filler);
        if (!f.open(QIODevice::WriteOnly) || !f.resize(fillerBytes)) {
            std::fprintf(stderr, "cannot make %s\n", qPrintable(filler));
            return false;
        }
    }
    // The page cache dropped, then filled with the filler's holes.
    const auto dropCaches = [&]() {
        if (!DropCaches())
            return false;
        if (filled && fillerBytes > 0)
            return Run(QStringLiteral("dd"), {QStringLiteral("if=") + filler, QStringLiteral("of=/dev/null"),
                                              QStringLiteral("bs=8M"), QStringLiteral("status=none")});
        return true;
    };
    QFile::remove(sparse);
    QProcess cp;
    cp.start(QStringLiteral("cp"), {filled ? QStringLiteral("--sparse=never") : QStringLiteral("--sparse=always"),
                                    image, sparse});
    if (!cp.waitForFinished(-1) || cp.exitCode() != 0
        || !(filled ? FillWithZeros(sparse, bytes) : QFile::resize(sparse, bytes))) {
        std::fprintf(stderr, "cannot make %s (is the disk full?)\n", qPrintable(sparse));
        QFile::remove(sparse);
        return false;
    }
    if (filled && !dropCaches()) {
        std::fprintf(stderr, "cannot drop the page cache (root is needed)\n");
        QFile::remove(sparse);
        QFile::remove(filler);
        return false;
    }
    const double sparseMiB = double(bytes) / (1 << 20);
    std::printf("\n%s image %s: %.0f MiB (%.0f MiB of it the image), machine load %s\n",
                filled ? "zero-filled, page cache dropped before each run," : "sparse", qPrintable(sparse), sparseMiB,
                double(QFileInfo(image).size()) / (1 << 20), qPrintable(MachineLoad()));
    if (filled && fillerBytes > 0)
        std::printf("and filled again with %.0f MiB of holes before each run\n", double(fillerBytes) / (1 << 20));
    std::fflush(stdout);
    const auto timeDd = [&sparse]() {
        QElapsedTimer t;
        t.start();
        QProcess dd;
        dd.setStandardOutputFile(QProcess::nullDevice());
        dd.setStandardErrorFile(QProcess::nullDevice());
        dd.start(QStringLiteral("dd"),
                 {QStringLiteral("if=") + sparse, QStringLiteral("of=/dev/null"), QStringLiteral("bs=8M")});
        dd.waitForFinished(-1);
        return t.nsecsElapsed() / 1e9;
    };
    double ddSeconds = timeDd();
    std::printf("dd bs=8M        %9.3f s  %9.1f MiB/s   machine load after %s\n", ddSeconds, sparseMiB / ddSeconds,
                qPrintable(MachineLoad()));
    if (filled)
        std::printf("(the disk's speed moves from minute to minute: dd runs again before each scan, "
                    "and x dd is to that run)\n");
    std::printf("workers   image files  image peak MB   sparse s      MiB/s   x dd   sparse peak MB   listing\n");
    std::fflush(stdout);
    bool same = true;
    bool firstCount = true;
    for (int n : counts) {
        SectorSearchPool::SetWorkerThreads(n);
        // The sparse scan first, on a heap that no scan of this count has
        // used yet; then the image's own for its listing.
        Drive *drive = SelectImage(sparse);
        ClearFoundModel();
        if (filled && !firstCount) {
            dropCaches();
            ddSeconds = timeDd();
            std::printf("dd bs=8M        %9.3f s  %9.1f MiB/s   machine load after %s\n", ddSeconds,
                        sparseMiB / ddSeconds, qPrintable(MachineLoad()));
        }
        firstCount = false;
        if (filled)
            dropCaches();
        ResetPeakResident();
        const double seconds = ScanOnce();
        const qint64 sparsePeakKb = StatusKb("VmHWM:");
        const QStringList listed = Listing();
        ClearFoundModel();
        gApp.SelectedDrive = nullptr;
        DeleteFatReader();
        FreeDrive(drive);

        drive = SelectImage(image);
        ResetPeakResident();
        ScanOnce();
        const qint64 imagePeakKb = StatusKb("VmHWM:");
        const QStringList own = Listing();
        const bool equal = listed == own;
        same = same && equal;
        std::printf("%-9d %11lld  %13.0f  %9.3f  %9.1f  %5.2f  %15.0f   %s (machine load %s)\n", n,
                    qint64(own.size()), imagePeakKb / 1024.0, seconds, sparseMiB / seconds, ddSeconds / seconds,
                    sparsePeakKb / 1024.0, equal ? "equal" : "differs", qPrintable(MachineLoad()));
        std::fflush(stdout);
        if (!equal) {
            int shown = 0;
            for (int i = 0; i < qMax(own.size(), listed.size()) && shown < 10; ++i)
                if (own.value(i) != listed.value(i)) {
                    std::printf("  image: %s\n  sparse: %s\n", qPrintable(own.value(i)), qPrintable(listed.value(i)));
                    ++shown;
                }
        }
        ClearFoundModel();
        gApp.SelectedDrive = nullptr;
        DeleteFatReader();
        FreeDrive(drive);
    }
    SectorSearchPool::SetWorkerThreads(0);
    QFile::remove(sparse);
    QFile::remove(filler);
    return same;
}

QString Output(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The scan again with hashing on: our MiB/s over the bytes hashed, beside
// openssl and the coreutils tool over the same bytes.
void CompareHashing(const QString &algorithm, double plainSeconds, QFile &imageFile)
{
    const quint8 code = HashAlgorithmCodeOf(algorithm);
    if (!code) {
        std::fprintf(stderr, "unknown hash algorithm %s\n", qPrintable(algorithm));
        return;
    }
    // Best of two each, alternating: the machine may be shared.
    double hashedSeconds = 1e30;
    for (int round = 0; round < 2; ++round) {
        ClearFoundModel();
        plainSeconds = qMin(plainSeconds, ScanOnce());
        ClearFoundModel();
        gApp.HashAlgorithmList = {code};
        gApp.HashDuringScanningOn = 1;
        hashedSeconds = qMin(hashedSeconds, ScanOnce());
        gApp.HashDuringScanningOn = 0;
    }

    // The hashed files' bytes, in one file for the tool.
    QTemporaryDir shm(QStringLiteral("/dev/shm/carve_bench-XXXXXX"));
    QFile gathered(shm.path() + QStringLiteral("/hashed.bin"));
    if (!gathered.open(QIODevice::WriteOnly))
        return;
    qint64 bytes = 0;
    int files = 0;
    for (const FileHashRecord *r = FileHashTable.head; r; r = r->next) {
        for (const FoundEntry *e : gApp.FoundIdIndex.values(quint32(r->id))) {
            if (IsFolderEntry(*e) || qint32(e->parentId) != r->parentId || !imageFile.seek(qint64(e->location) * 512))
                continue;
            for (qint64 left = qint64(e->size); left > 0;) {
                const QByteArray chunk = imageFile.read(qMin<qint64>(left, 8 << 20));
                if (chunk.isEmpty())
                    break;
                gathered.write(chunk);
                left -= chunk.size();
            }
            bytes += qint64(e->size);
            ++files;
            break;
        }
    }
    gathered.close();
    const QString tool = algorithm.toLower().remove(QLatin1Char('-')) + QStringLiteral("sum");
    QElapsedTimer t;
    t.start();
    Output(tool, {gathered.fileName()});
    const double toolSeconds = t.nsecsElapsed() / 1e9;
    const QString evp = algorithm.toLower().remove(QLatin1Char('-'));
    const QString speed = Output(QStringLiteral("openssl"), {QStringLiteral("speed"), QStringLiteral("-evp"), evp,
                                                              QStringLiteral("-bytes"), QStringLiteral("16384"),
                                                              QStringLiteral("-seconds"), QStringLiteral("3")});
    const auto m = QRegularExpression(QStringLiteral("^%1\\s+([0-9.]+)k\\s*$").arg(evp),
                                      QRegularExpression::MultilineOption)
                       .match(speed);
    const double mib = double(bytes) / (1 << 20);
    const double extra = qMax(hashedSeconds - plainSeconds, 1e-9);
    const double openssl = m.hasMatch() ? m.captured(1).toDouble() * 1000.0 / (1 << 20) : 0.0;
    std::printf("\nhashing %s: %d files, %.1f MiB; scan %.3f s with, %.3f s without\n", qPrintable(algorithm),
                files, mib, hashedSeconds, plainSeconds);
    std::printf("ours %.1f MiB/s   openssl %.1f MiB/s   %s %.1f MiB/s\n", mib / extra, openssl, qPrintable(tool),
                mib / qMax(toolSeconds, 1e-9));
    std::printf("ratio ours/openssl: %.2f (target >= 0.6)\n", openssl > 0 ? mib / extra / openssl : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qint64 mib = 1024;
    int seed = 1;
    QString work;
    bool standIns = false;
    bool cold = false;
    QString hash;
    qint64 sparseBytes = 0;
    qint64 fullCacheBytes = 0;
    bool workersGiven = false;
    QList<int> workers = {1, 2, 4, 8};
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--size") && i + 1 < args.size())
            mib = args[++i].toLongLong();
        else if (args[i] == QLatin1String("--seed") && i + 1 < args.size())
            seed = args[++i].toInt();
        else if (args[i] == QLatin1String("--work") && i + 1 < args.size())
            work = args[++i];
        else if (args[i] == QLatin1String("--stand-ins"))
            standIns = true;
        else if (args[i] == QLatin1String("--cold"))
            cold = true;
        else if (args[i] == QLatin1String("--hash") && i + 1 < args.size())
            hash = args[++i];
        else if (args[i] == QLatin1String("--sparse") && i + 1 < args.size() && (sparseBytes = ParseSize(args[i + 1])) > 0)
            ++i;
        else if (args[i] == QLatin1String("--full-cache") && i + 1 < args.size()
                 && (fullCacheBytes = ParseSize(args[i + 1])) > 0)
            ++i;
        else if (args[i] == QLatin1String("--workers") && i + 1 < args.size()) {
            workersGiven = true;
            workers.clear();
            for (const QString &n : args[++i].split(QLatin1Char(',')))
                if (n.toInt() > 0)
                    workers << n.toInt();
        }
        else {
            std::fprintf(stderr, "usage: carve_bench [--size MiB] [--seed N] [--work DIR] [--stand-ins] "
                                 "[--hash ALGORITHM] [--workers LIST] [--cold] [--sparse SIZE] [--full-cache SIZE]\n");
            return 2;
        }
    }
    QTemporaryDir temp;
    if (work.isEmpty())
        work = temp.path();
    QDir().mkpath(work);
    const QString source = SourceTree();
    const QString samples = work + QStringLiteral("/samples");
    const QString image = work + QStringLiteral("/carve.img");
    const QString manifest = work + QStringLiteral("/carve.tsv");

    // 1. The image, unless a previous run with the same work folder left it.
    if (!QFileInfo::exists(image) || QFileInfo(image).size() != mib << 20 || !QFileInfo::exists(manifest)) {
        std::printf("making the samples and a %lld MiB image ...\n", mib);
        std::fflush(stdout);
        if (!Run(QStringLiteral("bash"), {source + QStringLiteral("/tests/fixtures/gen_samples.sh"), samples,
                                          QStringLiteral("large"), QString(), QStringLiteral("office")})
            || !Run(QStringLiteral("python3"),
                    {source + QStringLiteral("/tests/fixtures/build_image.py"), samples, image, manifest,
                     QStringLiteral("--seed"), QString::number(seed), QStringLiteral("--size"),
                     QString::number(mib << 20)}))
            return 1;
    }
    std::vector<Laid> laid;
    {
        QFile m(manifest);
        if (!m.open(QIODevice::ReadOnly))
            return 1;
        m.readLine();
        while (!m.atEnd()) {
            const QList<QByteArray> c = m.readLine().trimmed().split('\t');
            if (c.size() == 4)
                laid.push_back({QString::fromUtf8(c[0]), c[1].toLongLong(), c[2].toLongLong(), c[3]});
        }
    }
    QFile imageFile(image);
    if (!imageFile.open(QIODevice::ReadOnly))
        return 1;
    // 2. Warm the page cache.
    while (!imageFile.read(8 << 20).isEmpty()) {
    }
    const double imageMiB = double(imageFile.size()) / (1 << 20);

    // 3. Our scan.
    gApp.Product = ProductDataRecovery;
    // The built-in list the build writes next to the bench folder.
    gApp.HeaderFilePath = platform::SignatureListPath();
    gApp.LoadFileHeaderRecords();
    if (gApp.ActiveHeaderList.empty()) {
        std::fprintf(stderr, "no signature list at %s\n", qPrintable(gApp.HeaderFilePath));
        return 1;
    }
    if (standIns) {
        const qint64 sectors = imageFile.size() / 512;
        for (quint16 id : BuiltInFinders().MissingFinderIds())
            BuiltInFinders().Register(id, [sectors](const SizeFinderCall &c) {
                const qint64 left = (sectors - c.startSector) * qint64(c.engine.SectorBytes());
                return RawFileSys::SetSizeFromMaximum(c.entry, quint32(qMin<qint64>(c.maximumKb, left / 1024)));
            });
    }
    if (sparseBytes) {
        if (sparseBytes < imageFile.size()) {
            std::fprintf(stderr, "--sparse must be at least the image's size\n");
            return 2;
        }
        const bool same = CompareSparse(workersGiven ? workers : QList<int>{8}, image,
                                        work + QStringLiteral("/sparse.img"), sparseBytes, cold, fullCacheBytes);
        DeleteFatReader();
        return same ? 0 : 1;
    }
    Drive *drive = NewDrive(DriveKindDiskImage);
    drive->SetImagePath(image);
    drive->Disk()->SectorUnits = 1;
    drive->Disk()->DriveNumber = 255;
    gApp.SelectedDrive = drive;
    EnsureFatReader();
    QElapsedTimer t;
    const double ours = ScanOnce();

    std::map<qint64, quint64> found; // start sector -> size
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        if (!IsFolderEntry(*e))
            found[qint64(e->location)] = e->size;

    // 4. PhotoRec, output in memory.
    QTemporaryDir shm(QStringLiteral("/dev/shm/carve_bench-XXXXXX"));
    const QString out = shm.path() + QStringLiteral("/recup");
    t.restart();
    if (!Run(QStringLiteral("photorec"),
             {QStringLiteral("/d"), out, QStringLiteral("/cmd"), image,
              QStringLiteral("partition_none,options,paranoid,keep_corrupted_file_no,fileopt,everything,enable,"
                             "blocksize,512,search")},
             shm.path()))
        return 1;
    const double theirs = t.nsecsElapsed() / 1e9;

    std::map<qint64, std::pair<qint64, QString>> recovered; // image offset -> size, file
    {
        QFile report(shm.path() + QStringLiteral("/recup.1/report.xml"));
        if (report.open(QIODevice::ReadOnly)) {
            QXmlStreamReader x(&report);
            QString name;
            qint64 size = -1;
            while (!x.atEnd()) {
                x.readNext();
                if (!x.isStartElement())
                    continue;
                if (x.name() == QLatin1String("fileobject")) {
                    name.clear();
                    size = -1;
                } else if (x.name() == QLatin1String("filename")) {
                    name = x.readElementText();
                } else if (x.name() == QLatin1String("filesize")) {
                    size = x.readElementText().toLongLong();
                } else if (x.name() == QLatin1String("byte_run") && !name.isEmpty()
                           && x.attributes().value(QLatin1String("offset")).toLongLong() == 0) {
                    recovered[x.attributes().value(QLatin1String("img_offset")).toLongLong()] = {size, name};
                }
            }
        }
    }

    // 5. The table.
    std::map<QString, Row> rows;
    for (const Laid &l : laid) {
        Row &r = rows[Format(l.sample)];
        ++r.laid;
        const auto f = found.find(l.start);
        if (f != found.end()) {
            ++r.ourFound;
            if (qint64(f->second) == l.size && Sha256(imageFile, l.start * 512, l.size) == l.sha)
                ++r.ourExact;
        }
        const auto p = recovered.find(l.start * 512);
        if (p != recovered.end() && p->second.first == l.size) {
            // Files of the first output folder are named relative to it,
            // those of recup.2 and later by their full path.
            const QString &name = p->second.second;
            QFile got(QDir::isAbsolutePath(name) ? name : shm.path() + QStringLiteral("/recup.1/") + name);
            if (got.open(QIODevice::ReadOnly) && Sha256(got, 0, l.size) == l.sha)
                ++r.theirExact;
        }
    }
    std::printf("\nimage %.0f MiB, %zu files laid, %zu found by us, %zu by PhotoRec\n", imageMiB, laid.size(),
                found.size(), recovered.size());
    std::printf("ours     QFileSysThread (kind 6, deep)     %8.3f s  %8.1f MiB/s\n", ours, imageMiB / ours);
    std::printf("PhotoRec                                  %8.3f s  %8.1f MiB/s\n", theirs, imageMiB / theirs);
    std::printf("ratio ours/PhotoRec (speed): %.2f\n\n", theirs / ours);
    std::printf("%-14s %6s %11s %10s %15s\n", "format", "laid", "ours found", "ours exact", "PhotoRec exact");
    Row total;
    for (const auto &[format, r] : rows) {
        std::printf("%-14s %6d %11d %10d %15d%s\n", qPrintable(format), r.laid, r.ourFound, r.ourExact,
                    r.theirExact, r.ourExact != r.theirExact ? "  *" : "");
        total.laid += r.laid;
        total.ourFound += r.ourFound;
        total.ourExact += r.ourExact;
        total.theirExact += r.theirExact;
    }
    std::printf("%-14s %6d %11d %10d %15d\n", "total", total.laid, total.ourFound, total.ourExact,
                total.theirExact);
    if (!hash.isEmpty())
        CompareHashing(hash, ours, imageFile);
    const bool sameListing = workers.isEmpty() || CompareWorkers(workers, image, imageMiB, cold);
    gApp.SelectedDrive = nullptr;
    DeleteFatReader();
    FreeDrive(drive);
    return sameListing ? 0 : 1;
}
