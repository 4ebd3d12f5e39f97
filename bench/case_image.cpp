// Speed of the forensic case job beside dcfldd, in one run: a generated
// source file (2 GiB by default: a random third, a zero third and a text
// third) read as disk 0 through the sector dispatcher and imaged by
// ThreadForensicCreateCase as one raw file with MD5, SHA1 and SHA256; then
// `dcfldd bs=4M hash=md5,sha1,sha256` copies the same file (followed by a
// sync of its output, as the case job makes its image durable). The
// digests must agree. Then the same for the first 20 MiB (1 KiB progress
// steps), best of five. Targets: whole file >= 1.0 x dcfldd's speed, 20 MiB
// >= 0.8 x. A case with read-back verification is timed too (no peer).
//
// With --e01: the case job's single-file E01 image (MD5 and SHA1) at levels
// 0, 1 and 9 beside `ewfacquire -u -q -d sha1 -f encase6 -c none|fast|best`
// of the same bytes (+ sync of its output), each image then checked by an
// untimed ewfverify whose digests must equal both runs'. Target: >= 1.0 x
// ewfacquire's speed at each level.
//
// Usage: case_image [--e01] [GiB] [folder]  (default 2 GiB in $TMPDIR or /tmp)
//        case_image --keep DIR SOURCE [--split MB]
//          images the file SOURCE into DIR as case "Case" (SHA256,
//          verified; fragments of MB MiB with --split) and leaves its files
#include "core/FileHashing.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "forensic/engine/ForensicCreateCase.h"
#include "forensic/engine/ThreadForensicCreateCase.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMap>
#include <QProcess>

#include <cstdio>

namespace {

class SourceDisk final : public platform::DiskEnumerator
{
public:
    QString path;
    QString DiskNode(int diskIndex) const override { return diskIndex == 0 ? path : QString(); }
};

// Random, zero and text thirds.
bool MakeSource(const QString &path, qint64 mib)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray chunk(1 << 20, '\0');
    quint64 state = 0x9E3779B97F4A7C15ull;
    QByteArray text;
    for (int line = 0; text.size() < chunk.size(); ++line)
        text += "case evidence line " + QByteArray::number(line) + ", written as plain text\n";
    text.truncate(chunk.size());
    for (qint64 i = 0; i < mib; ++i) {
        const int third = int(i * 3 / mib);
        if (third == 0) {
            auto *words = reinterpret_cast<quint64 *>(chunk.data());
            for (int w = 0; w < chunk.size() / 8; ++w) {
                state ^= state << 13;
                state ^= state >> 7;
                state ^= state << 17;
                words[w] = state;
            }
        } else if (third == 1) {
            chunk.fill('\0');
        } else {
            chunk = text;
        }
        if (f.write(chunk) != chunk.size())
            return false;
    }
    return f.flush();
}

double Seconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

bool Run(const QString &program, const QStringList &args, QByteArray *out = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return false;
    if (out)
        *out = p.readAllStandardOutput();
    return true;
}

struct CaseRun
{
    double seconds = -1;
    QMap<quint8, QByteArray> digests; // upper-case hex by HashAlgorithmCode
};

// One case of the sectors [0, sectors) of disk 0 into `folder`.
CaseRun RunCase(const QString &folder, qint64 sectors, bool verify, qint64 splitBytes,
                quint8 format = ForensicImageDd, quint8 level = 0, quint8 hash = HashSha256)
{
    Drive *source = NewDrive(DriveKindFixedDisk);
    source->Disk()->DriveNumber = 0x80;
    source->Disk()->SectorUnits = 1;
    source->Disk()->SectorCount = sectors;
    source->SetDisplayName(QStringLiteral("Bench source"));
    gApp.SelectedDrive = source;

    CreateForensicImagingOptions();
    ForensicImagingOptions &o = CurrentImagingOptions();
    o.OutputFormat = format;
    o.CompressionLevel = level;
    o.SplitMode = splitBytes > 0 ? ForensicSplitFragments : ForensicSplitNone;
    o.FragmentSizeBytes = splitBytes;
    o.HashCode = hash;
    o.VerifyAfterCreation = verify ? 1 : 0;
    o.CaseName = QStringLiteral("Case");
    o.DestinationFolder = folder;
    o.FirstSector = 0;
    o.LastSector = sectors;

    CaseRun run;
    {
        ThreadForensicCreateCase thread;
        QElapsedTimer timer;
        timer.start();
        thread.start();
        thread.wait();
        run.seconds = Seconds(timer);
        // The queued signals of the case, as a page would take them.
        QCoreApplication::sendPostedEvents();
    }
    gApp.SelectedDrive = nullptr;
    FreeDrive(source);

    const ForensicCreateCase *writer = CaseCreator();
    if (writer->Outcome() != CaseOutcome::Completed || writer->SectorsWritten() != sectors) {
        std::fprintf(stderr, "the case failed: %s\n", qPrintable(ForensicCreateCase::OutcomeText(writer->Outcome())));
        run.seconds = -1;
        return run;
    }
    for (const ImageHashResult &r : writer->HashResults())
        run.digests[r.code] = r.acquisition;
    return run;
}

// dcfldd over the first `bytes` of the source, then a sync of its output.
CaseRun RunDcfldd(const QString &src, const QString &out, const QString &log, qint64 bytes)
{
    CaseRun run;
    QStringList args{QStringLiteral("if=") + src, QStringLiteral("of=") + out, QStringLiteral("bs=4M"),
                     QStringLiteral("hash=md5,sha1,sha256"), QStringLiteral("hashlog=") + log,
                     QStringLiteral("status=off")};
    const qint64 blocks = bytes / (4 << 20);
    args << QStringLiteral("count=") + QString::number(blocks);
    QElapsedTimer timer;
    timer.start();
    if (!Run(QStringLiteral("dcfldd"), args) || !Run(QStringLiteral("sync"), {out}))
        return run;
    run.seconds = Seconds(timer);
    QFile f(log);
    if (f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QMap<QByteArray, quint8> codes{{"md5", HashMd5}, {"sha1", HashSha1}, {"sha256", HashSha256}};
        for (const QByteArray &line : f.readAll().split('\n')) {
            // "Total (md5): 0123..."
            const int open = line.indexOf('('), close = line.indexOf(')'), colon = line.indexOf(": ");
            if (line.startsWith("Total") && open > 0 && close > open && colon > close)
                run.digests[codes.value(line.mid(open + 1, close - open - 1))] = line.mid(colon + 2).trimmed().toUpper();
        }
    }
    return run;
}

int Keep(const QString &dir, const QString &source, qint64 splitMiB)
{
    SourceDisk disk;
    disk.path = QFileInfo(source).absoluteFilePath();
    platform::ScopedDisks useDisk(&disk);
    QDir().mkpath(dir);
    const CaseRun run = RunCase(QFileInfo(dir).absoluteFilePath(), QFileInfo(source).size() / 512, true, splitMiB << 20);
    if (run.seconds < 0)
        return 1;
    std::printf("case written to %s in %.3f s\n", qPrintable(dir), run.seconds);
    for (const QString &path : CaseCreator()->FragmentPaths())
        std::printf("  %s\n", qPrintable(path));
    return 0;
}

// ewfverify over the image files, untimed: its stored and computed MD5
// must agree; gives the MD5 and the SHA1 it computed.
bool EwfVerify(const QStringList &files, QMap<quint8, QByteArray> *digests)
{
    QByteArray out;
    if (!Run(QStringLiteral("ewfverify"), QStringList{QStringLiteral("-q"), QStringLiteral("-d"), QStringLiteral("sha1")} + files, &out)
        || !out.contains("ewfverify: SUCCESS"))
        return false;
    for (const QByteArray &line : out.split('\n')) {
        const QByteArray value = line.mid(line.lastIndexOf('\t') + 1).trimmed().toUpper();
        if (line.startsWith("MD5 hash calculated over data:"))
            (*digests)[HashMd5] = value;
        else if (line.startsWith("SHA1 hash calculated over data:"))
            (*digests)[HashSha1] = value;
    }
    return digests->contains(HashMd5) && digests->contains(HashSha1);
}

// ewfacquire of the first `bytes` of the source as one EnCase 6 file, then a
// sync of it (the case job makes its image durable too).
CaseRun RunEwfacquire(const QString &src, const QString &target, qint64 bytes, const char *compression)
{
    CaseRun run;
    const QStringList args{QStringLiteral("-u"), QStringLiteral("-q"), QStringLiteral("-d"), QStringLiteral("sha1"),
                           QStringLiteral("-f"), QStringLiteral("encase6"), QStringLiteral("-c"), QString::fromLatin1(compression),
                           QStringLiteral("-S"), QStringLiteral("8589934592"), QStringLiteral("-B"), QString::number(bytes),
                           QStringLiteral("-t"), target, src};
    QElapsedTimer timer;
    timer.start();
    if (!Run(QStringLiteral("ewfacquire"), args) || !Run(QStringLiteral("sync"), {target + QStringLiteral(".E01")}))
        return run;
    run.seconds = Seconds(timer);
    if (!EwfVerify({target + QStringLiteral(".E01")}, &run.digests))
        run.seconds = -1;
    return run;
}

// The case job's E01 writer beside ewfacquire at levels 0, 1 and 9.
int E01Bench(const QString &src, const QString &work, qint64 gib)
{
    const qint64 bytes = gib << 30;
    const double mb = double(bytes) / 1e6;
    const QString image = QDir(work).filePath(QStringLiteral("Case.E01"));
    const QString peerTarget = QDir(work).filePath(QStringLiteral("peer"));
    bool ok = true;
    const struct
    {
        quint8 level;
        const char *peer;
    } levels[] = {{0, "none"}, {1, "fast"}, {9, "best"}};
    for (const auto &l : levels) {
        CaseRun ours = RunCase(work, bytes / 512, false, 0, ForensicImageE01, l.level, 0);
        QMap<quint8, QByteArray> stored;
        if (ours.seconds >= 0 && !EwfVerify({image}, &stored)) {
            std::fprintf(stderr, "ewfverify refused the case's image at level %d\n", l.level);
            ours.seconds = -1;
        }
        const qint64 ourSize = QFileInfo(image).size();
        QFile::remove(image);
        const CaseRun peer = RunEwfacquire(src, peerTarget, bytes, l.peer);
        const qint64 peerSize = QFileInfo(peerTarget + QStringLiteral(".E01")).size();
        QFile::remove(peerTarget + QStringLiteral(".E01"));
        if (ours.seconds < 0 || peer.seconds < 0) {
            std::fprintf(stderr, "a run failed at level %d: case %.3f ewfacquire %.3f\n", l.level, ours.seconds, peer.seconds);
            ok = false;
            continue;
        }
        const bool same = ours.digests.value(HashMd5) == peer.digests.value(HashMd5)
                          && ours.digests.value(HashSha1) == peer.digests.value(HashSha1)
                          && stored.value(HashMd5) == ours.digests.value(HashMd5)
                          && stored.value(HashSha1) == ours.digests.value(HashSha1);
        std::printf("case_image --e01 %lld GiB level %d, MD5+SHA1: case job %.3f s (%.0f MB/s, %.0f MB)  ewfacquire -c %s "
                    "%.3f s (%.0f MB/s, %.0f MB)  ratio %.2f (target 1.00)  digests %s\n",
                    gib, l.level, ours.seconds, mb / ours.seconds, double(ourSize) / 1e6, l.peer, peer.seconds,
                    mb / peer.seconds, double(peerSize) / 1e6, peer.seconds / ours.seconds, same ? "equal" : "DIFFER");
        std::fflush(stdout);
        ok = ok && same;
    }
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    gApp.Product = ProductDataRecovery;
    QLoggingCategory::setFilterRules(QStringLiteral("salvorix.forensic.case.info=false"));
    QStringList args = app.arguments();
    if (args.size() >= 4 && args.at(1) == QLatin1String("--keep")) {
        const int split = args.indexOf(QStringLiteral("--split"));
        return Keep(args.at(2), args.at(3), split > 0 ? args.value(split + 1).toLongLong() : 0);
    }
    const bool e01 = args.size() > 1 && args.at(1) == QLatin1String("--e01");
    if (e01)
        args.removeAt(1);
    const qint64 gib = args.size() > 1 ? args.at(1).toLongLong() : 2;
    const QString folder = args.size() > 2 ? args.at(2) : qEnvironmentVariable("TMPDIR", QStringLiteral("/tmp"));
    if (gib <= 0) {
        std::fprintf(stderr, "usage: case_image [--e01] [GiB] [folder] | --keep DIR SOURCE [--split MB]\n");
        return 2;
    }
    const QDir dir(folder);
    const QString work = dir.filePath(QStringLiteral("case_image_bench"));
    QDir(work).removeRecursively();
    QDir().mkpath(work);
    const QString src = dir.filePath(QStringLiteral("case_image_source.bin"));
    const QString out = QDir(work).filePath(QStringLiteral("dcfldd.img"));
    const QString log = QDir(work).filePath(QStringLiteral("dcfldd.log"));
    const qint64 bytes = gib << 30;
    std::printf("generating %lld GiB source %s\n", gib, qPrintable(src));
    std::fflush(stdout);
    if (!MakeSource(src, gib << 10)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(src));
        return 1;
    }
    // Every copy reads the source from the page cache alike.
    Run(QStringLiteral("cat"), {src, QStringLiteral("/dev/null")});
    SourceDisk disk;
    disk.path = src;
    platform::ScopedDisks useDisk(&disk);

    if (e01) {
        const int rc = E01Bench(src, work, gib);
        QDir(work).removeRecursively();
        QFile::remove(src);
        return rc;
    }

    const auto clean = [&] {
        QFile::remove(out);
        QFile::remove(log);
        QFile::remove(QDir(work).filePath(QStringLiteral("Case.001")));
    };
    clean();
    const CaseRun ours = RunCase(work, bytes / 512, false, 0);
    clean();
    const CaseRun peer = RunDcfldd(src, out, log, bytes);
    clean();
    const CaseRun verified = RunCase(work, bytes / 512, true, 0);
    clean();

    // The 20 MiB range: best of five each.
    const qint64 small = 20 << 20;
    CaseRun oursSmall, peerSmall;
    for (int i = 0; i < 5; ++i) {
        const CaseRun a = RunCase(work, small / 512, false, 0);
        clean();
        const CaseRun b = RunDcfldd(src, out, log, small);
        clean();
        if (a.seconds >= 0 && (oursSmall.seconds < 0 || a.seconds < oursSmall.seconds))
            oursSmall = a;
        if (b.seconds >= 0 && (peerSmall.seconds < 0 || b.seconds < peerSmall.seconds))
            peerSmall = b;
    }
    QDir(work).removeRecursively();
    QFile::remove(src);

    if (ours.seconds < 0 || peer.seconds < 0 || verified.seconds < 0 || oursSmall.seconds < 0 || peerSmall.seconds < 0) {
        std::fprintf(stderr, "a run failed: ours %.3f dcfldd %.3f verified %.3f, 20 MiB ours %.3f dcfldd %.3f\n",
                     ours.seconds, peer.seconds, verified.seconds, oursSmall.seconds, peerSmall.seconds);
        return 1;
    }
    bool same = true;
    for (const quint8 code : {quint8(HashMd5), quint8(HashSha1), quint8(HashSha256)}) {
        same = same && !ours.digests.value(code).isEmpty() && ours.digests.value(code) == peer.digests.value(code)
               && verified.digests.value(code) == peer.digests.value(code)
               && oursSmall.digests.value(code) == peerSmall.digests.value(code);
    }
    if (!same) {
        std::fprintf(stderr, "the digests differ from dcfldd's\n");
        return 1;
    }
    const double mb = double(bytes) / 1e6;
    std::printf("case_image %lld GiB, MD5+SHA1+SHA256: case job %.3f s (%.0f MB/s)  dcfldd %.3f s (%.0f MB/s)  "
                "ratio %.2f (target 1.00); verified case %.3f s (%.0f MB/s)\n",
                gib, ours.seconds, mb / ours.seconds, peer.seconds, mb / peer.seconds, peer.seconds / ours.seconds,
                verified.seconds, mb / verified.seconds);
    std::printf("case_image 20 MiB (1 KiB steps), best of 5: case job %.4f s  dcfldd %.4f s  ratio %.2f (target 0.80)\n",
                oursSmall.seconds, peerSmall.seconds, peerSmall.seconds / oursSmall.seconds);
    std::printf("digests equal dcfldd's\n");
    return 0;
}
