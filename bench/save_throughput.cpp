// Speed of the saving run beside the tools that copy the same files out of
// the same FAT32 image: mcopy -s and tsk_recover -a for the whole tree,
// icat for one big file, zip -q -6 -r for the single archive. Before any
// timing the saved tree is checked against the files that were copied in
// (sha256). Every timing ends with sync and is the median of three runs.
//
// Usage: save_throughput [--image-mib N] [--big-mib N] [--files N] WORKDIR
// (defaults 640, 256, 1000: one big file and N files of 16 to 256 KiB, half
// random and half text). WORKDIR keeps the image between runs.
//
//        save_throughput --fs raw [--image-mib N] WORKDIR
// The files found by their content on carve_bench's disk image (the large
// samples of gen_samples.sh laid by build_image.py, seed 1, N MiB, default
// 1024; WORKDIR/carve.img is reused): saved plainly beside a loop of one
// `dd` per file over the same offsets and sizes, and into one archive
// beside `zip -q -6 -r` of the files dd wrote. Before the timing every
// saved file equals the bytes dd copies.
//
//        save_throughput --fs ntfs [--image-mib N] [--big-mib N] [--files N] WORKDIR
// An NTFS image of tests/fixtures/make_ntfs_save_bench.sh (defaults 1024,
// 512, 4000: one big random file and N small files of 200 bytes to 32 KiB;
// WORKDIR/ntfs.img is reused), read by the NTFS reader's quick scan, then
// the "data" tree saved beside `tsk_recover -a` and the big file beside the
// faster of `icat` and `ntfscat`. Before the timing the saved tree equals
// tsk_recover's (sha256).
//
//        save_throughput --fs ext|ntfs|fat --image IMAGE [--files N] [--rounds N] WORKDIR
// A volume image that exists (read only; e.g. the 200,000 files of
// tests/fixtures/make_ext_bench.sh DIR 200000 400 8192, of
// make_fat_save_bench.sh DIR, of make_ntfs_many.sh DIR 200000 400 4G),
// read by its reader's quick scan, then every file it lists, deleted ones
// too, saved into WORKDIR/ours, beside `tsk_recover -e IMAGE WORKDIR/tsk`
// (each output removed before the next run). A first round, not timed,
// checks: ours wrote every file that `fls -r -p -F` lists (deleted ones
// too, no system files), tsk_recover every one but the empty ones (it
// writes none); every 1000th of them and every 100th deleted one has
// `icat IMAGE INODE`'s bytes on both sides and (ours) the modification
// time of `fls -m`; on ext and FAT every non-empty file of ours has the
// path and bytes of tsk_recover's. Then N rounds (default 3), ours (scan,
// then save) and tsk_recover in turn: both lines of PrintPair (the save
// alone, scan and save), and the peak resident sizes: the save's own
// growth above what the scan left resident (VmHWM reset before it), the
// whole run's, and tsk_recover's (GNU time's %M). With --files N the scan
// must list at least N files.
//
//        save_throughput --fs ext [--big-mib N] WORKDIR
// The 100,000-file ext4 volume of tests/fixtures/make_ext_bench.sh
// (WORKDIR/ext_bench.img) and an ext4 volume holding one random file of N
// MiB (default 512, WORKDIR/ext_big.img, made by mkfs.ext4 -d), both reused,
// read by the ext reader's quick scan: the whole tree saved beside the
// faster of `tsk_recover -a` and `debugfs -R "rdump / DIR"`, the big file
// beside `icat`, the tree into one archive beside `zip -q -6 -r`. Before the
// timing the saved tree equals tsk_recover's (sha256).
//
//        save_throughput --fs btrfs WORKDIR
// The 100,000-file BTRFS volume of tests/fixtures/make_btrfs_bench.sh
// (WORKDIR/btrfs_bench.img, its files in the Synology share "share1"; made
// once, as root) read by the BTRFS reader's quick scan: the whole tree
// saved beside `btrfs restore -r 257`. Before the timing the saved tree equals
// restore's (sha256).
//
//        save_throughput --fs iso WORKDIR
// A genisoimage ISO 9660 image of about 1 GiB (WORKDIR/iso_bench.img, made
// once by tests/fixtures/make_iso_save_bench.sh: one random file of 512 MiB
// and 4,000 files of 4 to 252 KiB in 20 folders) put in a drive of its own
// and scanned by the optical scan: the volume's tree saved beside
// `xorriso -osirrox on -indev IMG -extract / DIR`. Before the timing the
// saved tree equals xorriso's (sha256).
//
//        save_throughput --fs hfs WORKDIR
// The HFS+ volume of tests/fixtures/make_hfs_bench.sh --preview
// (WORKDIR/hfs_bench_preview.img: 440 files of 2 MiB and big.bin of
// 100,000,000 random bytes; made once) read by the HFS+ reader's quick
// scan: the whole tree saved beside `tsk_recover -a -f hfs`, big.bin beside
// `icat -f hfs`. Before the timing the saved tree equals tsk_recover's
// (sha256).
//
//        save_throughput --hash-only [--image-mib N] [--big-mib N] WORKDIR
// A hash-only run over one big file of a FAT32 image (defaults 1024 and
// 512; WORKDIR/bench.img is reused when it exists), SHA-256 and then MD5
// chosen, beside `openssl dgst` and sha256sum / md5sum of the same bytes
// (icat into a file first). Before the timing the stored value equals
// openssl's digest.
//
//        save_throughput --report [--files N] [--keep-report FILE] WORKDIR
// N small files (default 10,000, 1 to 4 KiB, in folders of 500) on a FAT32
// image (WORKDIR/report.img, reused) saved with MD5 and SHA-256 computed
// while saving, a hash log beside each file and the case report at the
// end, beside `tsk_recover -a` followed by md5sum and sha256sum of what it
// wrote. The files', the logs' and the report's shares are told apart by
// runs without logs and without the report. Before the timing the saved
// tree equals the source tree (sha256), every file has its log and the
// report holds a record per file (pdftotext). The load averages before and
// after the timed runs are printed beside the times. With
// --keep-report FILE the checked run's report is copied to FILE and the
// timed runs are left out (to compare two builds' reports).
//
// Prints one line per comparison:
//   <what> ours=S peer=S ratio=R   (ratio = peer seconds / our seconds)
#include "BenchTiming.h"
#include "NtfsBenchScan.h"
#include "BenchShell.h"
#include "ProcessStatus.h"
#include "forensic/report/ForensicReport.h"

#include <QGuiApplication>
#include "cli/engine/DiscImageDrive.h"
#include "SourceTree.h"
#include "core/FileHashTable.h"
#include "core/FileHashing.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/ext_btrfs/BTRFS.h"
#include "fs/ext_btrfs/LinuxFileSys.h"
#include "fs/fat/DosPartition.h"
#include "fs/fat/QFileSysThread.h"
#include "fs/hfs_apfs/MacFileSys.h"
#include "fs/optical/CDFilesys.h"
#include "fs/optical/QCDDVDScanThread.h"
#include "model/FileTypeView.h"
#include "model/FoundModel.h"
#include "saving/QSavingFilesThread.h"
#include "platform/PlatformPaths.h"
#include "tests/support/FatTestVolume.h"
#include "tests/support/ImageVolumeScan.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

const char *const kBenchProgram = "save_throughput";

namespace {

QString Quote(const QString &s)
{
    QString q = s;
    q.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// The source files and the image made from them by mkfs.vfat and mcopy.
bool MakeImage(const QString &work, int imageMib, int bigMib, int files)
{
    const QString image = work + QStringLiteral("/bench.img");
    if (QFileInfo::exists(image))
        return true;
    const QString src = work + QStringLiteral("/src");
    QDir().mkpath(src + QStringLiteral("/Data Files"));
    QRandomGenerator rng(18);
    if (!Shell(QStringLiteral("head -c %1M /dev/urandom > %2").arg(bigMib).arg(Quote(src + "/Big File.Bin"))))
        return false;
    QByteArray text;
    while (text.size() < 256 * 1024)
        text += "The quick brown fox jumps over the lazy dog; recovered text line number "
            + QByteArray::number(text.size()) + "\n";
    for (int i = 0; i < files; ++i) {
        const int kib = 16 + int(rng.bounded(241));
        QFile f(src + QStringLiteral("/Data Files/File %1.%2").arg(i, 4, 10, QLatin1Char('0')).arg(i % 2 ? "Txt" : "Bin"));
        if (!f.open(QIODevice::WriteOnly))
            return false;
        if (i % 2) {
            f.write(text.left(kib * 1024));
        } else {
            QByteArray random(kib * 1024, Qt::Uninitialized);
            rng.fillRange(reinterpret_cast<quint32 *>(random.data()), random.size() / 4);
            f.write(random);
        }
    }
    return Shell(QStringLiteral("export MTOOLS_SKIP_CHECK=1 PATH=$PATH:/usr/sbin:/sbin; truncate -s %1M %2 && "
                                "mkfs.vfat -F 32 %2 >/dev/null && mcopy -s -i %2 %3/* ::/")
                     .arg(imageMib)
                     .arg(Quote(image), Quote(src)));
}

// The whole image file as the selected volume of the drive list, the
// result model empty.
void SelectVolumeImage(const QString &image, quint8 fileSysKind, FoundTreeFeed &feed)
{
    SelectWholeImageVolume(image, fileSysKind, 0);
    ClearFoundModel();
    ClearFileTypeView(feed);
}

bool LoadModel(const QString &image, FoundTreeFeed &feed)
{
    CDosPartition *fat = EnsureFatReader();
    SelectVolumeImage(image, FileSysFat, feed);
    if (!WalkFatVolumeRoot(*fat, feed))
        return false;
    return gApp.FoundListHead != nullptr;
}

// Marks the files `keep` accepts (and every folder).
void Mark(const std::function<bool(const FoundEntry *)> &keep)
{
    for (FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        e->treeMark = IsFolderEntry(*e) || keep(e) ? kMarkChecked : 0;
}

double Save(const QString &dest, bool zip)
{
    QSavingFilesThread t;
    gApp.ResultViewMode = 1;
    QElapsedTimer timer;
    timer.start();
    t.SetSavingParams(dest, zip, zip, 0, ScopeIncludeDeleted, nullptr, gApp.FoundListHead, 1);
    t.wait();
    Shell(QStringLiteral("sync"));
    if (t.FailedCount())
        std::fprintf(stderr, "save_throughput: %u files failed: %s\n", t.FailedCount(),
                     qPrintable(t.Failures().join(QLatin1Char('\n'))));
    return timer.nsecsElapsed() / 1e9;
}

double TimeShell(const QString &command)
{
    QElapsedTimer timer;
    timer.start();
    Shell(command + QStringLiteral(" && sync"));
    return timer.nsecsElapsed() / 1e9;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// sha256 of every file below `dir`, "path  digest" sorted, paths lower-cased.
QString TreeSums(const QString &dir)
{
    QString out;
    Shell(QStringLiteral("cd %1 && find . -type f -print0 | xargs -0 sha256sum | awk '{d=$1; $1=\"\"; "
                         "print tolower(substr($0,2)) \"  \" d}' | sort")
              .arg(Quote(dir)),
          &out);
    return out;
}

// The output folder and the reader's state gone again.
void Finish(const QString &out)
{
    QDir(out).removeRecursively();
    ClearFoundModel();
    FreeGlobalDriveList();
    DeleteFatReader();
}

// The signature road: carve_bench's image scanned as a whole disk, its
// finds saved beside dd and zip.
int RawBench(const QString &work, int imageMib)
{
    const QString image = work + QStringLiteral("/carve.img");
    const QString manifest = work + QStringLiteral("/carve.tsv");
    const QString source = SourceTree();
    if (QFileInfo(image).size() != qint64(imageMib) << 20) {
        if (!Shell(QStringLiteral("bash %1 %2 large >/dev/null && python3 %3 %2 %4 %5 --seed 1 --size %6")
                       .arg(Quote(source + "/tests/fixtures/gen_samples.sh"), Quote(work + "/samples"),
                            Quote(source + "/tests/fixtures/build_image.py"), Quote(image), Quote(manifest))
                       .arg(qint64(imageMib) << 20)))
            return Fail(QStringLiteral("cannot make the image"));
    }
    gApp.Product = ProductDataRecovery;
    gApp.HeaderFilePath = platform::SignatureListPath();
    gApp.LoadFileHeaderRecords();
    if (gApp.ActiveHeaderList.empty())
        return Fail(QStringLiteral("no signature list at ") + gApp.HeaderFilePath);
    FreeGlobalDriveList();
    Drive *drive = NewDrive(DriveKindDiskImage);
    drive->SetImagePath(image);
    drive->Disk()->SectorUnits = 1;
    drive->Disk()->DriveNumber = 255;
    gApp.DriveList = gApp.DriveListTail = gApp.SelectedDrive = drive;
    EnsureFatReader();
    {
        QFileSysThread scan;
        scan.StartScan(1);
        scan.wait();
    }
    // One dd per find, named by its start: the peer's loop and the oracle.
    QString loop;
    quint64 bytes = 0;
    int finds = 0;
    // A find whose recorded size runs past the image's end is saved cut and
    // reported; only the whole ones are timed.
    const quint64 imageBytes = quint64(QFileInfo(image).size());
    const auto whole = [imageBytes](const FoundEntry *e) {
        return e->location <= imageBytes / 512 && e->size <= imageBytes - e->location * 512;
    };
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        if (IsFolderEntry(*e) || !(e->entryFlags & kEntryRemnantOrSignature) || !whole(e))
            continue;
        loop += QStringLiteral("dd if=%1 of=%2/%3 iflag=skip_bytes,count_bytes skip=%4 count=%5 bs=1M status=none\n")
                    .arg(Quote(image), QStringLiteral("\"$1\""))
                    .arg(e->location)
                    .arg(e->location * 512)
                    .arg(e->size);
        bytes += e->size;
        ++finds;
    }
    const QString script = work + QStringLiteral("/dd-loop.sh");
    {
        QFile f(script);
        if (!f.open(QIODevice::WriteOnly))
            return Fail(QStringLiteral("cannot write ") + script);
        f.write(QStringLiteral("set -e\nmkdir -p \"$1\"\n").toUtf8() + loop.toUtf8());
    }
    const QString out = work + QStringLiteral("/out");
    auto fresh = [&] {
        QDir(out).removeRecursively();
        QDir().mkpath(out);
    };
    Mark(whole);
    fresh();
    Save(out + QStringLiteral("/ours"), false);
    if (!Shell(QStringLiteral("bash %1 %2").arg(Quote(script), Quote(out + "/dd"))))
        return Fail(QStringLiteral("the dd loop failed"));
    // Each saved file's digest is one of the dd files' digests, as often.
    // The JPEG previews the run writes beside camera raw photos have no dd copy.
    if (!Shell(QStringLiteral("cmp <(cd %1 && find . -type f ! -name '*-T[12].jpg' ! -name '*-T[12]-*.jpg' "
                              "-exec sha256sum {} + | cut -d' ' -f1 | sort) "
                              "<(cd %2 && find . -type f -exec sha256sum {} + | cut -d' ' -f1 | sort)")
                   .arg(Quote(out + "/ours/#Root"), Quote(out + "/dd"))))
        return Fail(QStringLiteral("the saved files differ from the bytes dd copies"));
    std::printf("sha256: %d saved finds equal dd's copies of the same offsets and sizes\n", finds);

    std::vector<double> ours, dd, oursZip, zip;
    // A saving run leaves the files it saved unmarked: marked again before
    // every timed run.
    for (int run = 0; run < 3; ++run) {
        fresh();
        Mark(whole);
        ours.push_back(Save(out + QStringLiteral("/ours"), false));
        dd.push_back(TimeShell(QStringLiteral("bash %1 %2").arg(Quote(script), Quote(out + "/dd"))));
        Mark(whole);
        oursZip.push_back(Save(out + QStringLiteral("/zip"), true));
        zip.push_back(TimeShell(QStringLiteral("cd %1 && zip -q -6 -r %2 .").arg(Quote(out + "/dd"), Quote(out + "/peer.zip"))));
    }
    const double o = Median(ours), d = Median(dd), oz = Median(oursZip), z = Median(zip);
    std::printf("image=%d MiB finds=%d bytes=%llu\n", imageMib, finds, static_cast<unsigned long long>(bytes));
    std::printf("plain vs dd loop: ours=%.3f peer=%.3f ratio=%.2f\n", o, d, d / o);
    std::printf("single zip vs zip -q -6 -r: ours=%.3f peer=%.3f ratio=%.2f\n", oz, z, z / oz);
    Finish(out);
    return 0;
}

// The NTFS road: the tree below "data" and the big file saved beside
// tsk_recover, icat and ntfscat.
int NtfsBench(QCoreApplication &app, const QString &work, int imageMib, int bigMib, int files)
{
    const QString image = work + QStringLiteral("/ntfs.img");
    if (!QFileInfo::exists(image)
        && !Shell(QStringLiteral("bash %1 %2 %3 %4 %5")
                      .arg(Quote(SourceTree() + "/tests/fixtures/make_ntfs_save_bench.sh"), Quote(work))
                      .arg(imageMib)
                      .arg(bigMib)
                      .arg(files)))
        return Fail(QStringLiteral("cannot make the image"));
    QString inodes;
    Shell(QStringLiteral("fls -r -p %1 | grep -E '\\s(data/Big File.bin)$' | sed -E 's/^[^0-9]*([0-9-]+):.*/\\1/'")
              .arg(Quote(image)),
          &inodes);
    const QString bigInode = inodes.trimmed();
    if (bigInode.isEmpty())
        return Fail(QStringLiteral("fls does not list data/Big File.bin"));
    const QString out = work + QStringLiteral("/out");
    auto fresh = [&] {
        QDir(out).removeRecursively();
        QDir().mkpath(out);
    };
    // The files below "data", nothing else.
    QSet<quint32> inData;
    const auto underData = [&inData](const FoundEntry *e) { return inData.contains(e->id); };
    const auto bigOnly = [](const FoundEntry *e) {
        return e->name && QString::fromUtf16(e->name) == QLatin1String("Big File.bin");
    };
    int result = 0;
    quint64 bytes = 0;
    std::vector<double> ours, tsk, oursBig, icat, ntfscat, oursZip, zip;
    RunNtfsScan(app, image, false, nullptr, [&] {
        // The ids below the folder "data".
        QHash<quint32, quint32> parent;
        quint32 dataId = 0;
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
            parent.insert(e->id, e->parentId);
            if (IsFolderEntry(*e) && e->name && QString::fromUtf16(e->name) == QLatin1String("data"))
                dataId = e->id;
        }
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
            quint32 id = e->id;
            for (int depth = 0; depth < 64 && id && id != dataId; ++depth)
                id = parent.value(id) == id ? 0 : parent.value(id);
            if (dataId && id == dataId && e->id != dataId) {
                inData.insert(e->id);
                if (!IsFolderEntry(*e))
                    bytes += e->size;
            }
        }
        if (inData.isEmpty()) {
            result = Fail(QStringLiteral("the NTFS reader lists nothing below data"));
            return;
        }
        // Correctness first: the saved tree is tsk_recover's.
        fresh();
        Mark(underData);
        Save(out + QStringLiteral("/ours"), false);
        Shell(QStringLiteral("tsk_recover -a %1 %2 >/dev/null").arg(Quote(image), Quote(out + "/tsk")));
        QString oursData;
        Shell(QStringLiteral("find %1 -type d -name data | head -1").arg(Quote(out + "/ours")), &oursData);
        if (oursData.trimmed().isEmpty()
            || TreeSums(oursData.trimmed()) != TreeSums(out + QStringLiteral("/tsk/data")))
        {
            result = Fail(QStringLiteral("the saved tree differs from tsk_recover's"));
            return;
        }
        std::printf("sha256: saved tree equals tsk_recover -a's (%d entries below data)\n", inData.size());
        for (int run = 0; run < 3; ++run) {
            fresh();
            Mark(underData);
            ours.push_back(Save(out + QStringLiteral("/ours"), false));
            tsk.push_back(TimeShell(QStringLiteral("tsk_recover -a %1 %2 >/dev/null").arg(Quote(image), Quote(out + "/tsk"))));
            Mark(bigOnly);
            oursBig.push_back(Save(out + QStringLiteral("/big"), false));
            icat.push_back(TimeShell(QStringLiteral("icat %1 %2 > %3").arg(Quote(image), bigInode, Quote(out + "/icat.bin"))));
            ntfscat.push_back(TimeShell(QStringLiteral("ntfscat %1 %2 > %3")
                                            .arg(Quote(image), Quote(QStringLiteral("/data/Big File.bin")),
                                                 Quote(out + "/ntfscat.bin"))));
            Mark(underData);
            oursZip.push_back(Save(out + QStringLiteral("/zip"), true));
            zip.push_back(TimeShell(QStringLiteral("cd %1 && zip -q -6 -r %2 data").arg(Quote(out + "/tsk"), Quote(out + "/peer.zip"))));
        }
    });
    if (result)
        return result;
    const double o = Median(ours), t = Median(tsk), ob = Median(oursBig), ic = Median(icat), nc = Median(ntfscat),
                 oz = Median(oursZip), z = Median(zip);
    const double faster = std::min(ic, nc);
    std::printf("image=%d MiB big=%d MiB files=%d bytes=%llu\n", imageMib, bigMib, files,
                static_cast<unsigned long long>(bytes));
    std::printf("plain vs tsk_recover -a: ours=%.3f peer=%.3f ratio=%.2f\n", o, t, t / o);
    std::printf("big file vs faster of icat (%.3f) and ntfscat (%.3f): ours=%.3f peer=%.3f ratio=%.2f\n", ic, nc, ob,
                faster, faster / ob);
    std::printf("single zip vs zip -q -6 -r: ours=%.3f peer=%.3f ratio=%.2f\n", oz, z, z / oz);
    QDir(out).removeRecursively();
    return 0;
}

// Regular files below `dir`; -1 when find fails.
qint64 CountFiles(const QString &dir)
{
    QString out;
    if (!Shell(QStringLiteral("find %1 -type f | wc -l").arg(Quote(dir)), &out))
        return -1;
    return out.trimmed().toLongLong();
}

// The files of `image` as `fls -r -p -F -l` lists them (deleted ones too;
// no system files, no named streams): "inode\tpath\tsize\tdeleted 0|1"
// each; empty when fls fails.
QStringList FlsFiles(const QString &image)
{
    QString listing;
    QStringList files;
    if (!Shell(QStringLiteral("fls -r -p -F -l %1").arg(Quote(image)), &listing))
        return files;
    for (const QString &line : listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // "r/r 1234-128-1:\tpath\tmodified\taccessed\tchanged\tcreated\tsize\tuid\tgid", "-/r * ..."
        // for a deleted one.
        const QStringList c = line.split(QLatin1Char('\t'));
        // A FAT volume's label entry is listed as a file, but it is none.
        if (c.size() < 7 || c[0].mid(1, 2) != QLatin1String("/r") || c[1].startsWith(QLatin1Char('$'))
            || c[1].contains(QLatin1Char(':')) || c[1].endsWith(QLatin1String("(Volume Label Entry)")))
            continue;
        QString head = c[0];
        head.chop(1); // the colon
        files << head.section(QLatin1Char(' '), -1) + QLatin1Char('\t') + c[1] + QLatin1Char('\t') + c[6]
                     + (c[0].contains(QLatin1Char('*')) ? QStringLiteral("\t1") : QStringLiteral("\t0"));
    }
    return files;
}

// Every 1000th of `files` (FlsFiles) and every 100th deleted one compared
// with the file at the same path below `root` (`withEmpty` false: empty files are not looked for);
// the count of files that differ or are missing, the count compared in
// *compared.
int CompareSample(const QString &image, const QStringList &files, bool withEmpty, const QString &root,
                  const QString &scratch, int *compared)
{
    int bad = 0, deleted = 0;
    *compared = 0;
    for (int i = 0; i < files.size(); ++i) {
        const QStringList c = files[i].split(QLatin1Char('\t'));
        const bool sampled = i % 1000 == 0 || (c[3] == QLatin1String("1") && deleted++ % 100 == 0);
        if (!sampled || (!withEmpty && c[2].toLongLong() == 0))
            continue;
        ++*compared;
        if (!Shell(QStringLiteral("icat %1 %2 > %3 && cmp -s %3 %4")
                       .arg(Quote(image), c[0], Quote(scratch), Quote(root + QLatin1Char('/') + c[1])))) {
            if (bad < 5)
                std::fprintf(stderr, "save_throughput: %s (%s) differs or is missing below %s\n", qPrintable(c[1]),
                             qPrintable(c[0]), qPrintable(root));
            ++bad;
        }
    }
    QFile::remove(scratch);
    return bad;
}

// Seconds of one process run through the shell, its peak resident size
// (GNU time's %M) in *peakKb.
double TimeShellPeak(const QString &command, const QString &timeFile, qint64 *peakKb, bool *ok)
{
    QElapsedTimer timer;
    timer.start();
    *ok = Shell(QStringLiteral("/usr/bin/time -f %M -o %1 %2 >/dev/null && sync").arg(Quote(timeFile), command));
    const double seconds = timer.nsecsElapsed() / 1e9;
    QFile f(timeFile);
    *peakKb = f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().split('\n').last().toLongLong() : 0;
    f.remove();
    return seconds;
}

// The "path\tmtime" lines of `fls -r -p -m / IMAGE` for regular files (no
// system files, no named streams), by path.
QHash<QString, qint64> FlsTimes(const QString &image)
{
    QString body;
    QHash<QString, qint64> times;
    if (!Shell(QStringLiteral("fls -r -p -m / %1").arg(Quote(image)), &body))
        return times;
    for (const QString &line : body.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // MD5|name|inode|mode|UID|GID|size|atime|mtime|ctime|crtime
        const QStringList c = line.split(QLatin1Char('|'));
        if (c.size() < 11 || !c[3].startsWith(QLatin1String("r/r")))
            continue;
        QString path = c[1].mid(1);
        if (path.endsWith(QLatin1String(" (deleted)")))
            path.chop(10);
        times.insert(path, c[8].toLongLong());
    }
    return times;
}

bool LoadExtModel(const QString &image, FoundTreeFeed &feed);

// The volume of an image that exists read by its reader's quick scan
// (ext, fat, ntfs); `body` runs while the model is loaded. False when the
// reader cannot read it.
bool ScanVolume(QCoreApplication &app, const QString &kind, const QString &image,
                const std::function<void()> &body)
{
    FoundTreeFeed feed;
    if (kind == QLatin1String("ntfs")) {
        bool listed = false;
        RunNtfsScan(app, image, false, nullptr, [&] {
            listed = gApp.FoundListHead != nullptr;
            if (listed)
                body();
        });
        return listed;
    }
    const bool ext = kind == QLatin1String("ext");
    const bool listed = ext ? LoadExtModel(image, feed) : LoadModel(image, feed);
    if (listed)
        body();
    ClearFoundModel();
    FreeGlobalDriveList();
    if (ext)
        DeleteReader(gApp.ExtReader);
    else
        DeleteFatReader();
    return listed;
}

// The road on an image that exists: every file its reader lists (deleted
// ones too) saved beside tsk_recover -e, in alternated rounds.
int ImageBench(QCoreApplication &app, const QString &kind, const QString &work, const QString &image, qint64 wanted,
               int rounds)
{
    if (!QFileInfo(image).isFile())
        return Fail(QStringLiteral("no image at ") + image);
    const QString ours = work + QStringLiteral("/ours"), tsk = work + QStringLiteral("/tsk");
    const QString timeFile = work + QStringLiteral("/tsk-time.txt");
    const QString tskCommand = QStringLiteral("tsk_recover -e %1 %2").arg(Quote(image), Quote(tsk));
    QDir(ours).removeRecursively();
    QDir(tsk).removeRecursively();
    std::printf("image %s (%.0f MiB), %s, machine load %s\n", qPrintable(image), QFileInfo(image).size() / 1048576.0,
                qPrintable(kind), qPrintable(MachineLoad()));
    std::fflush(stdout);
    const QStringList flsFiles = FlsFiles(image);
    const qint64 emptyFiles = std::count_if(flsFiles.cbegin(), flsFiles.cend(), [](const QString &f) {
        return f.section(QLatin1Char('\t'), 2, 2).toLongLong() == 0;
    });
    std::printf("fls: %lld files (%lld of them empty)\n", qint64(flsFiles.size()), emptyFiles);

    // Round -1 (not timed) is the check; then `rounds` of ours and tsk_recover in turn.
    std::vector<double> scanSeconds, saveSeconds, bothSeconds, tskSeconds;
    std::vector<double> savePeakMb, runPeakMb, tskPeakMb;
    const QString loadBefore = MachineLoad();
    for (int round = -1; round < rounds; ++round) {
        qint64 listed = 0, savePeakKb = 0, saveBaseKb = 0;
        double scan = 0, save = 0;
        int result = 0;
        ResetPeakResident();
        QElapsedTimer timer;
        timer.start();
        const bool read = ScanVolume(app, kind, image, [&] {
            scan = timer.nsecsElapsed() / 1e9;
            for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
                if (!IsFolderEntry(*e))
                    ++listed;
            if (listed < wanted) {
                result = Fail(QStringLiteral("the scan lists %1 files, not %2").arg(listed).arg(wanted));
                return;
            }
            Mark([](const FoundEntry *) { return true; });
            // The save's own memory: its peak above what the scan left resident.
            saveBaseKb = StatusKb("VmRSS:");
            ResetPeakResident();
            save = Save(ours, false);
            savePeakKb = StatusKb("VmHWM:");
        });
        const qint64 runPeakKb = qMax(StatusKb("VmHWM:"), savePeakKb);
        if (!read)
            return Fail(QStringLiteral("the %1 reader cannot read the image").arg(kind));
        if (result)
            return result;
        if (round < 0) {
            // Every file fls lists written, the sampled ones with icat's bytes
            // and fls's modification time.
            const qint64 oursFiles = CountFiles(ours);
            QString first = flsFiles.value(0).section(QLatin1Char('\t'), 1, 1).section(QLatin1Char('/'), 0, 0);
            QString root;
            Shell(QStringLiteral("find %1 -maxdepth 4 -name %2 | head -1").arg(Quote(ours), Quote(first)), &root);
            root = QFileInfo(root.trimmed()).path();
            int compared = 0;
            const int bad = CompareSample(image, flsFiles, true, root, work + QStringLiteral("/icat.bin"), &compared);
            const QHash<QString, qint64> times = FlsTimes(image);
            int timed = 0, badTimes = 0;
            for (int i = 0; i < flsFiles.size(); i += 1000) {
                const QString path = flsFiles[i].section(QLatin1Char('\t'), 1, 1);
                if (!times.contains(path))
                    continue;
                ++timed;
                const qint64 mtime = QFileInfo(root + QLatin1Char('/') + path).lastModified().toSecsSinceEpoch();
                if (mtime != times.value(path)) {
                    if (badTimes++ < 5)
                        std::fprintf(stderr, "save_throughput: %s modified %lld, fls -m says %lld\n",
                                     qPrintable(path), mtime, times.value(path));
                }
            }
            bool tskOk = false;
            qint64 peak = 0;
            TimeShellPeak(tskCommand, timeFile, &peak, &tskOk);
            const qint64 tskFiles = CountFiles(tsk);
            int tskCompared = 0;
            const int tskBad = CompareSample(image, flsFiles, false, tsk, work + QStringLiteral("/icat.bin"), &tskCompared);
            // The whole trees of ext and FAT volumes (no deleted files there
            // to name apart): every non-empty file, its path and its bytes.
            bool treesEqual = true;
            if (kind != QLatin1String("ntfs")) {
                QString a, b;
                Shell(QStringLiteral("cd %1 && find . -type f -size +0 -print0 | xargs -0 sha256sum | sort -k2")
                          .arg(Quote(root)), &a);
                Shell(QStringLiteral("cd %1 && find . -type f -size +0 -print0 | xargs -0 sha256sum | sort -k2")
                          .arg(Quote(tsk)), &b);
                treesEqual = !a.isEmpty() && a == b;
                std::printf("sha256: the non-empty files below %s %s tsk_recover's\n", qPrintable(root),
                            treesEqual ? "equal" : "DIFFER FROM");
            }
            std::printf("ours: %lld files written (fls lists %lld); %d of %d sampled files equal icat's bytes, "
                        "%d of %d fls -m's modification time\n",
                        oursFiles, qint64(flsFiles.size()), compared - bad, compared, timed - badTimes, timed);
            std::printf("tsk_recover -e: %lld files written (it writes no empty ones); %d of %d sampled files equal "
                        "icat's bytes\n",
                        tskFiles, tskCompared - tskBad, tskCompared);
            std::fflush(stdout);
            if (!tskOk)
                return Fail(QStringLiteral("tsk_recover -e failed"));
            if (bad || tskBad || badTimes || !treesEqual)
                return Fail(QStringLiteral("saved files differ from the volume's"));
            if (oursFiles != flsFiles.size() || tskFiles != flsFiles.size() - emptyFiles)
                return Fail(QStringLiteral("ours wrote %1 files, tsk_recover %2, of the %3 fls lists (%4 empty)")
                                .arg(oursFiles)
                                .arg(tskFiles)
                                .arg(flsFiles.size())
                                .arg(emptyFiles));
        } else {
            bool tskOk = false;
            qint64 peak = 0;
            tskSeconds.push_back(TimeShellPeak(tskCommand, timeFile, &peak, &tskOk));
            scanSeconds.push_back(scan);
            saveSeconds.push_back(save);
            bothSeconds.push_back(scan + save);
            savePeakMb.push_back((savePeakKb - saveBaseKb) / 1024.0);
            runPeakMb.push_back(runPeakKb / 1024.0);
            tskPeakMb.push_back(peak / 1024.0);
        }
        QDir(ours).removeRecursively();
        QDir(tsk).removeRecursively();
    }
    const QString loadAfter = MachineLoad();
    PrintPair(QStringLiteral("save"), saveSeconds, QStringLiteral("tsk_recover -e"), tskSeconds, loadBefore, loadAfter);
    PrintPair(QStringLiteral("scan and save"), bothSeconds, QStringLiteral("tsk_recover -e"), tskSeconds, loadBefore,
              loadAfter);
    const Spread scan = SpreadOf(scanSeconds), own = SpreadOf(savePeakMb), whole = SpreadOf(runPeakMb),
                 peer = SpreadOf(tskPeakMb);
    std::printf("scan %.3f/%.3f/%.3f s; peak resident MB (min/median/max): the save's own growth %.1f/%.1f/%.1f, "
                "the whole run %.0f/%.0f/%.0f, tsk_recover -e %.0f/%.0f/%.0f\n",
                scan.min, scan.median, scan.max, own.min, own.median, own.max, whole.min, whole.median, whole.max,
                peer.min, peer.median, peer.max);
    return 0;
}

// The ext volume `image` as the selected drive, read by a quick scan.
bool LoadExtModel(const QString &image, FoundTreeFeed &feed)
{
    SelectVolumeImage(image, FileSysExt, feed);
    feed.Reset();
    ScanSelectedDrive(*EnsureReader(gApp.ExtReader), feed);
    return gApp.FoundFileCount > 0;
}

// The ext road: the 100,000-file tree beside tsk_recover and debugfs rdump,
// one big file beside icat, the tree's single archive beside zip.
int ExtBench(const QString &work, int bigMib)
{
    const QString image = work + QStringLiteral("/ext_bench.img");
    const QString bigImage = work + QStringLiteral("/ext_big.img");
    if (!QFileInfo::exists(image)
        && !Shell(QStringLiteral("bash %1 %2").arg(Quote(SourceTree() + "/tests/fixtures/make_ext_bench.sh"), Quote(work))))
        return Fail(QStringLiteral("cannot make the 100,000-file image"));
    if (!QFileInfo::exists(bigImage)
        && !Shell(QStringLiteral("set -e; d=$(mktemp -d %1/big.XXXXXX); head -c %2M /dev/urandom > \"$d/big.bin\"; "
                                 "truncate -s %3M %4; PATH=$PATH:/usr/sbin:/sbin mkfs.ext4 -q -F -b 4096 -d \"$d\" %4; "
                                 "rm -rf \"$d\"")
                      .arg(Quote(work))
                      .arg(bigMib)
                      .arg(bigMib + bigMib / 4 + 64)
                      .arg(Quote(bigImage))))
        return Fail(QStringLiteral("cannot make the big-file image"));
    const QString out = work + QStringLiteral("/out");
    auto fresh = [&] {
        QDir(out).removeRecursively();
        QDir().mkpath(out);
    };
    auto all = [](const FoundEntry *) { return true; };
    FoundTreeFeed feed;
    if (!LoadExtModel(image, feed))
        return Fail(QStringLiteral("the ext reader cannot read the image"));
    quint64 bytes = 0;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        bytes += IsFolderEntry(*e) ? 0 : e->size;
    const quint32 files = gApp.FoundFileCount;

    // Correctness first: the saved tree is tsk_recover's.
    fresh();
    Mark(all);
    Save(out + QStringLiteral("/ours"), false);
    Shell(QStringLiteral("tsk_recover -a %1 %2 >/dev/null").arg(Quote(image), Quote(out + "/tsk")));
    if (TreeSums(out + QStringLiteral("/ours/#Root")) != TreeSums(out + QStringLiteral("/tsk")))
        return Fail(QStringLiteral("the saved tree differs from tsk_recover's"));
    std::printf("sha256: saved tree equals tsk_recover -a's (%u files)\n", files);

    std::vector<double> ours, tsk, rdump, oursZip, zip;
    for (int run = 0; run < 3; ++run) {
        fresh();
        Mark(all);
        ours.push_back(Save(out + QStringLiteral("/ours"), false));
        tsk.push_back(TimeShell(QStringLiteral("tsk_recover -a %1 %2 >/dev/null").arg(Quote(image), Quote(out + "/tsk"))));
        rdump.push_back(TimeShell(QStringLiteral("mkdir -p %2 && debugfs -R 'rdump / %2' %1 >/dev/null 2>&1")
                                      .arg(Quote(image), Quote(out + "/rdump"))));
        Mark(all);
        oursZip.push_back(Save(out + QStringLiteral("/zip"), true));
        zip.push_back(TimeShell(QStringLiteral("cd %1 && zip -q -6 -r %2 .").arg(Quote(out + "/tsk"), Quote(out + "/peer.zip"))));
    }

    if (!LoadExtModel(bigImage, feed))
        return Fail(QStringLiteral("the ext reader cannot read the big-file image"));
    QString inode;
    Shell(QStringLiteral("PATH=$PATH:/usr/sbin:/sbin debugfs -R 'stat /big.bin' %1 2>/dev/null | sed -nE 's/^Inode: ([0-9]+).*/\\1/p'")
              .arg(Quote(bigImage)),
          &inode);
    if (inode.trimmed().isEmpty())
        return Fail(QStringLiteral("debugfs does not find big.bin"));
    fresh();
    Mark(all);
    Save(out + QStringLiteral("/big"), false);
    Shell(QStringLiteral("icat %1 %2 > %3").arg(Quote(bigImage), inode.trimmed(), Quote(out + "/icat.bin")));
    QString sums;
    Shell(QStringLiteral("sha256sum %1 %2 | cut -d' ' -f1 | uniq | wc -l")
              .arg(Quote(out + "/big/#Root/big.bin"), Quote(out + "/icat.bin")),
          &sums);
    if (sums.trimmed() != QLatin1String("1"))
        return Fail(QStringLiteral("the saved big file differs from icat's"));
    std::printf("sha256: the saved big file equals icat's\n");
    std::vector<double> oursBig, icat;
    for (int run = 0; run < 3; ++run) {
        fresh();
        Mark(all);
        oursBig.push_back(Save(out + QStringLiteral("/big"), false));
        icat.push_back(TimeShell(QStringLiteral("icat %1 %2 > %3").arg(Quote(bigImage), inode.trimmed(), Quote(out + "/icat.bin"))));
    }
    const double o = Median(ours), t = Median(tsk), r = Median(rdump), ob = Median(oursBig), ic = Median(icat),
                 oz = Median(oursZip), z = Median(zip);
    const double faster = std::min(t, r);
    std::printf("files=%u bytes=%llu big=%d MiB\n", files, static_cast<unsigned long long>(bytes), bigMib);
    std::printf("plain vs faster of tsk_recover -a (%.3f) and debugfs rdump (%.3f): ours=%.3f peer=%.3f ratio=%.2f\n",
                t, r, o, faster, faster / o);
    std::printf("big file vs icat: ours=%.3f peer=%.3f ratio=%.2f\n", ob, ic, ic / ob);
    std::printf("single zip vs zip -q -6 -r: ours=%.3f peer=%.3f ratio=%.2f\n", oz, z, z / oz);
    QDir(out).removeRecursively();
    ClearFoundModel();
    FreeGlobalDriveList();
    DeleteReader(gApp.ExtReader);
    return 0;
}

// The HFS+ volume `image` as the selected drive, read by a quick scan.
bool LoadHfsModel(const QString &image, FoundTreeFeed &feed)
{
    SelectVolumeImage(image, FileSysHfsPlus, feed);
    feed.Reset();
    MacFileSys &hfs = *EnsureHfsReader();
    hfs.SwitchNoticeMs = 0;
    ScanSelectedDrive(hfs, feed);
    return gApp.FoundFileCount > 0;
}

// The HFS+ road: the tree beside tsk_recover, big.bin beside icat.
int HfsBench(const QString &work)
{
    const QString image = work + QStringLiteral("/hfs_bench_preview.img");
    if (!QFileInfo::exists(image)
        && !Shell(QStringLiteral("bash %1 %2 --preview")
                      .arg(Quote(SourceTree() + "/tests/fixtures/make_hfs_bench.sh"), Quote(work))))
        return Fail(QStringLiteral("cannot make the HFS+ image"));
    const QString out = work + QStringLiteral("/out");
    auto fresh = [&] {
        QDir(out).removeRecursively();
        QDir().mkpath(out);
    };
    FoundTreeFeed feed;
    if (!LoadHfsModel(image, feed))
        return Fail(QStringLiteral("the HFS+ reader cannot read the image"));
    quint64 bytes = 0;
    const FoundEntry *big = nullptr;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        bytes += IsFolderEntry(*e) ? 0 : e->size;
        if (!IsFolderEntry(*e) && e->name && QString::fromUtf16(e->name) == QLatin1String("big.bin"))
            big = e;
    }
    const quint32 files = gApp.FoundFileCount;
    if (!big)
        return Fail(QStringLiteral("the scan lists no big.bin"));
    const quint32 bigId = big->id;
    auto all = [](const FoundEntry *) { return true; };
    auto onlyBig = [bigId](const FoundEntry *e) { return e->id == bigId; };

    fresh();
    Mark(all);
    Save(out + QStringLiteral("/ours"), false);
    Shell(QStringLiteral("tsk_recover -a -f hfs %1 %2 >/dev/null").arg(Quote(image), Quote(out + "/tsk")));
    // The Sleuth Kit's own files ($CatalogFile and the like) are no user's.
    Shell(QStringLiteral("find %1 -maxdepth 1 -name '$*' -type f -delete").arg(Quote(out + "/tsk")));
    if (TreeSums(out + QStringLiteral("/ours/#Root")) != TreeSums(out + QStringLiteral("/tsk")))
        return Fail(QStringLiteral("the saved tree differs from tsk_recover's"));
    std::printf("sha256: saved tree equals tsk_recover -a's (%u files)\n", files);
    const QString icat = QStringLiteral("icat -f hfs %1 %2 > %3").arg(Quote(image)).arg(bigId).arg(Quote(out + "/icat.bin"));
    Shell(icat);
    QString sums;
    Shell(QStringLiteral("sha256sum %1 %2 | cut -d' ' -f1 | uniq | wc -l")
              .arg(Quote(out + "/ours/#Root/big.bin"), Quote(out + "/icat.bin")),
          &sums);
    if (sums.trimmed() != QLatin1String("1"))
        return Fail(QStringLiteral("the saved big.bin differs from icat's"));
    std::printf("sha256: the saved big.bin equals icat's\n");

    std::vector<double> ours, tsk, oursBig, icats;
    for (int run = 0; run < 3; ++run) {
        fresh();
        Mark(all);
        ours.push_back(Save(out + QStringLiteral("/ours"), false));
        tsk.push_back(TimeShell(QStringLiteral("tsk_recover -a -f hfs %1 %2 >/dev/null").arg(Quote(image), Quote(out + "/tsk"))));
        fresh();
        Mark(onlyBig);
        oursBig.push_back(Save(out + QStringLiteral("/big"), false));
        icats.push_back(TimeShell(icat));
    }
    const double o = Median(ours), t = Median(tsk), ob = Median(oursBig), ic = Median(icats);
    std::printf("files=%u bytes=%llu\n", files, static_cast<unsigned long long>(bytes));
    std::printf("plain vs tsk_recover -a: ours=%.3f peer=%.3f ratio=%.2f\n", o, t, t / o);
    std::printf("big file vs icat: ours=%.3f peer=%.3f ratio=%.2f\n", ob, ic, ic / ob);
    QDir(out).removeRecursively();
    ClearFoundModel();
    FreeGlobalDriveList();
    DeleteHfsReader();
    return 0;
}

// The BTRFS volume `image` as the selected drive, its Synology share at
// `treeRoot`, read by a quick scan.
bool LoadBtrfsModel(const QString &image, quint64 treeRoot, FoundTreeFeed &feed)
{
    SelectVolumeImage(image, FileSysBtrfs, feed);
    feed.Reset();
    VolumeRecord *v = gApp.SelectedDrive->Volume();
    v->NasKind = 1;
    v->NasFields[1] = qint64(treeRoot);
    BTRFS &btrfs = *EnsureBtrfsReader();
    ScanSelectedDrive(btrfs, feed);
    return btrfs.SelectedSubvolume && gApp.FoundFileCount > 0;
}

// The BTRFS road: the 100,000-file tree beside btrfs restore.
int BtrfsBench(const QString &work)
{
    const QString image = work + QStringLiteral("/btrfs_bench.img");
    if (!QFileInfo::exists(image)
        && !Shell(QStringLiteral("bash %1 %2").arg(Quote(SourceTree() + "/tests/fixtures/make_btrfs_bench.sh"), Quote(work))))
        return Fail(QStringLiteral("cannot make the 100,000-file image"));
    QFile rootFile(work + QStringLiteral("/btrfs_bench.root"));
    const quint64 treeRoot = rootFile.open(QIODevice::ReadOnly) ? rootFile.readAll().trimmed().toULongLong() : 0;
    if (treeRoot == 0)
        return Fail(QStringLiteral("no tree root of the subvolume in btrfs_bench.root"));
    const QString out = work + QStringLiteral("/out");
    auto fresh = [&] {
        QDir(out).removeRecursively();
        QDir().mkpath(out + QStringLiteral("/restore"));
    };
    FoundTreeFeed feed;
    if (!LoadBtrfsModel(image, treeRoot, feed))
        return Fail(QStringLiteral("the BTRFS reader cannot read the image"));
    quint64 bytes = 0;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        bytes += IsFolderEntry(*e) ? 0 : e->size;
    const quint32 files = gApp.FoundFileCount;
    const QString restore = QStringLiteral("PATH=$PATH:/usr/sbin:/sbin btrfs restore -r 257 %1 %2 >/dev/null 2>&1")
                                .arg(Quote(image), Quote(out + "/restore"));

    // Correctness first: the saved tree is btrfs restore's.
    fresh();
    Mark([](const FoundEntry *) { return true; });
    Save(out + QStringLiteral("/ours"), false);
    Shell(restore);
    if (TreeSums(out + QStringLiteral("/ours/#Root")) != TreeSums(out + QStringLiteral("/restore")))
        return Fail(QStringLiteral("the saved tree differs from btrfs restore's"));
    std::printf("sha256: saved tree equals btrfs restore's (%u files)\n", files);

    std::vector<double> ours, peer;
    for (int run = 0; run < 3; ++run) {
        fresh();
        Mark([](const FoundEntry *) { return true; });
        ours.push_back(Save(out + QStringLiteral("/ours"), false));
        peer.push_back(TimeShell(restore));
    }
    const double o = Median(ours), p = Median(peer);
    std::printf("files=%u bytes=%llu\n", files, static_cast<unsigned long long>(bytes));
    std::printf("plain vs btrfs restore: ours=%.3f peer=%.3f ratio=%.2f\n", o, p, p / o);
    QDir(out).removeRecursively();
    ClearFoundModel();
    FreeGlobalDriveList();
    DeleteBtrfsReader();
    return 0;
}

// --fs iso: the disc image scanned into the result model.
int IsoBench(const QString &work)
{
    const QString image = work + QStringLiteral("/iso_bench.img");
    if (!QFileInfo::exists(image)
        && !Shell(QStringLiteral("bash %1 %2").arg(Quote(SourceTree() + "/tests/fixtures/make_iso_save_bench.sh"), Quote(work))))
        return Fail(QStringLiteral("cannot make the disc image"));
    DiscImageDrive disc(image);
    if (!disc.Drive())
        return Fail(QStringLiteral("cannot read the disc image"));
    FoundTreeFeed feed;
    ClearFoundModel();
    gApp.CdReader = new CDFilesys(&disc.Info);
    gApp.CdReader->Feed = &feed;
    {
        QCDDVDScanThread scan;
        scan.StartScan(1);
        scan.wait();
    }
    gApp.OpticalSourceSelected = 1;
    quint64 bytes = 0;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        bytes += IsFolderEntry(*e) || e->entryFlags ? 0 : e->size;
    const quint32 files = gApp.FoundFileCount;
    const QString out = work + QStringLiteral("/out");
    const QString volume = out + QStringLiteral("/ours/#Root/Session 1/Track 1/ISOBENCH");
    auto fresh = [&] {
        QDir(out).removeRecursively();
        QDir().mkpath(out);
    };
    const QString xorriso = QStringLiteral("xorriso -osirrox on -indev %1 -extract / %2 >/dev/null 2>&1")
                                .arg(Quote(image), Quote(out + "/xorriso"));

    // Correctness first: the saved tree is xorriso's.
    fresh();
    Mark([](const FoundEntry *) { return true; });
    Save(out + QStringLiteral("/ours"), false);
    Shell(xorriso);
    if (TreeSums(volume) != TreeSums(out + QStringLiteral("/xorriso")))
        return Fail(QStringLiteral("the saved tree differs from xorriso's"));
    std::printf("sha256: saved tree equals xorriso's (%u files)\n", files);

    std::vector<double> ours, peer;
    for (int run = 0; run < 3; ++run) {
        fresh();
        Mark([](const FoundEntry *) { return true; });
        ours.push_back(Save(out + QStringLiteral("/ours"), false));
        peer.push_back(TimeShell(xorriso));
    }
    const double o = Median(ours), p = Median(peer);
    std::printf("files=%u bytes=%llu\n", files, static_cast<unsigned long long>(bytes));
    std::printf("plain vs xorriso -osirrox on -extract: ours=%.3f peer=%.3f ratio=%.2f\n", o, p, p / o);
    QDir(out).removeRecursively();
    gApp.OpticalSourceSelected = 0;
    ClearFoundModel();
    return 0;
}

double HashOnly()
{
    QSavingFilesThread t;
    gApp.ResultViewMode = 1;
    FileHashTable.Free();
    QElapsedTimer timer;
    timer.start();
    t.SetHashParams();
    t.wait();
    if (t.FailedCount())
        std::fprintf(stderr, "save_throughput: %u files not hashed: %s\n", t.FailedCount(),
                     qPrintable(t.Failures().join(QLatin1Char('\n'))));
    return timer.nsecsElapsed() / 1e9;
}

int HashBench(const QString &work, int imageMib, int bigMib)
{
    if (!MakeImage(work, imageMib, bigMib, 1))
        return Fail(QStringLiteral("cannot make the image"));
    const QString image = work + QStringLiteral("/bench.img");
    FoundTreeFeed feed;
    if (!LoadModel(image, feed))
        return Fail(QStringLiteral("the FAT reader cannot read the image"));
    QString fls;
    Shell(QStringLiteral("fls %1 | grep -i 'Big File.Bin' | sed -E 's/^[^0-9]*([0-9]+).*/\\1/'").arg(Quote(image)), &fls);
    const QString bytes = work + QStringLiteral("/big.bin");
    if (!Shell(QStringLiteral("icat %1 %2 > %3").arg(Quote(image), fls.trimmed(), Quote(bytes))))
        return Fail(QStringLiteral("icat cannot copy the big file"));
    const FoundEntry *big = nullptr;
    for (FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        const bool isBig = !IsFolderEntry(*e) && e->name
            && QString::fromUtf16(e->name).compare(QLatin1String("Big File.Bin"), Qt::CaseInsensitive) == 0;
        e->treeMark = isBig ? kMarkChecked : 0;
        if (isBig)
            big = e;
    }
    if (!big)
        return Fail(QStringLiteral("the big file is not in the model"));
    gApp.HashDuringSavingOn = 0;
    std::printf("image=%d MiB big=%d MiB\n", imageMib, bigMib);
    const struct { quint8 code; const char *openssl; const char *coreutils; } algorithms[] = {
        {HashSha256, "-sha256", "sha256sum"}, {HashMd5, "-md5", "md5sum"}};
    for (const auto &a : algorithms) {
        gApp.HashAlgorithmList = {a.code};
        HashOnly();
        const FileHashRecord *record = FileHashTable.head;
        QString peer;
        Shell(QStringLiteral("openssl dgst %1 -r %2 | cut -d' ' -f1").arg(QLatin1String(a.openssl), Quote(bytes)), &peer);
        if (!record || !record->firstValue
            || QString::fromLatin1(record->firstValue->digestText).compare(peer.trimmed(), Qt::CaseInsensitive) != 0)
            return Fail(QStringLiteral("the stored %1 value differs from openssl's").arg(HashAlgorithmName(a.code)));
        std::vector<double> ours, openssl, coreutils;
        for (int run = 0; run < 3; ++run) {
            ours.push_back(HashOnly());
            openssl.push_back(TimeShell(QStringLiteral("openssl dgst %1 %2 >/dev/null").arg(QLatin1String(a.openssl), Quote(bytes))));
            coreutils.push_back(TimeShell(QStringLiteral("%1 %2 >/dev/null").arg(QLatin1String(a.coreutils), Quote(bytes))));
        }
        const double o = Median(ours), p = Median(openssl), c = Median(coreutils);
        std::printf("%s: stored value equals openssl dgst\n", qPrintable(HashAlgorithmName(a.code)));
        std::printf("%s hash-only vs openssl dgst %s: ours=%.3f peer=%.3f ratio=%.2f MiB/s=%.0f\n",
                    qPrintable(HashAlgorithmName(a.code)), a.openssl, o, p, p / o, bigMib / o);
        std::printf("%s hash-only vs %s: ours=%.3f peer=%.3f ratio=%.2f\n", qPrintable(HashAlgorithmName(a.code)),
                    a.coreutils, o, c, c / o);
    }
    FileHashTable.Free();
    Finish(work + QStringLiteral("/out"));
    return 0;
}

// The small files of the report bench and their FAT32 image.
bool MakeReportImage(const QString &work, int files)
{
    const QString image = work + QStringLiteral("/report.img");
    if (QFileInfo::exists(image))
        return true;
    const QString src = work + QStringLiteral("/report-src");
    QDir(src).removeRecursively();
    QRandomGenerator rng(250);
    for (int i = 0; i < files; ++i) {
        const QString folder = src + QStringLiteral("/Folder %1").arg(i / 500, 2, 10, QLatin1Char('0'));
        QDir().mkpath(folder);
        QFile f(folder + QStringLiteral("/note %1.txt").arg(i, 5, 10, QLatin1Char('0')));
        if (!f.open(QIODevice::WriteOnly))
            return false;
        QByteArray bytes(1024 * (1 + int(rng.bounded(4))), Qt::Uninitialized);
        rng.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        f.write(bytes);
    }
    return Shell(QStringLiteral("export MTOOLS_SKIP_CHECK=1 PATH=$PATH:/usr/sbin:/sbin; truncate -s 256M %1 && "
                                "mkfs.vfat -F 32 %1 >/dev/null && mcopy -s -i %1 %2/* ::/")
                     .arg(Quote(image), Quote(src)));
}

int ReportBench(const QString &work, int files, const QString &keepReport)
{
    if (!MakeReportImage(work, files))
        return Fail(QStringLiteral("cannot make the image"));
    const QString image = work + QStringLiteral("/report.img");
    FoundTreeFeed feed;
    if (!LoadModel(image, feed))
        return Fail(QStringLiteral("the FAT reader cannot read the image"));
    const QString out = work + QStringLiteral("/out");
    gApp.HashAlgorithmList = {HashMd5, HashSha256};
    gApp.HashDuringSavingOn = 1;
    // The report's own time too (the writer timed on the saving thread):
    // it does not hang on the spread of two runs' totals.
    // Its processor time as well: on a loaded machine the wall time also
    // counts the waits for a core.
    double reportSeconds = 0, reportCpuSeconds = 0;
    const auto threadCpu = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) + ts.tv_nsec / 1e9;
    };
    const QSavingFilesThread::ReportWriter timedReport = [&](QSavingFilesThread &t, const QString &folder,
                                                             QString *problem) {
        QElapsedTimer timer;
        timer.start();
        const double cpu = threadCpu();
        const QString path = WriteForensicReport(t, folder, problem);
        reportCpuSeconds = threadCpu() - cpu;
        reportSeconds = timer.nsecsElapsed() / 1e9;
        return path;
    };
    const auto run = [&](bool logs, bool report) {
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        FileHashTable.Free();
        gApp.SaveHashInLogOn = logs ? 1 : 0;
        QSavingFilesThread::InstallReportWriter(report ? timedReport : QSavingFilesThread::ReportWriter());
        Mark([](const FoundEntry *) { return true; });
        return Save(out + QStringLiteral("/ours"), false);
    };

    // Correctness first: the files, a log beside each, a record of each.
    run(true, true);
    const QString root = out + QStringLiteral("/ours/#Root");
    QString logs;
    Shell(QStringLiteral("find %1 -name '*.cfg' | wc -l").arg(Quote(root)), &logs);
    QString records;
    Shell(QStringLiteral("pdftotext %1 - | grep -c '^Record '")
              .arg(Quote(root + QStringLiteral("/#Forensic Report/Forensic Report.pdf"))),
          &records);
    if (!keepReport.isEmpty()) {
        QFile::remove(keepReport);
        if (!QFile::copy(root + QStringLiteral("/#Forensic Report/Forensic Report.pdf"), keepReport))
            return Fail(QStringLiteral("cannot copy the report to %1").arg(keepReport));
    }
    Shell(QStringLiteral("cd %1 && rm -rf '#Forensic Report' && find . -name '*.cfg' -delete").arg(Quote(root)));
    if (TreeSums(root) != TreeSums(work + QStringLiteral("/report-src")))
        return Fail(QStringLiteral("the saved files differ from the source files"));
    if (logs.trimmed().toInt() != files || records.trimmed().toInt() != files)
        return Fail(QStringLiteral("%1 logs and %2 records for %3 files").arg(logs.trimmed(), records.trimmed()).arg(files));
    std::printf("sha256: saved tree equals the source tree; %d logs, %d records\n", files, files);
    if (!keepReport.isEmpty()) {
        QSavingFilesThread::InstallReportWriter({});
        FileHashTable.Free();
        Finish(out);
        return 0;
    }

    std::vector<double> plain, withLogs, whole, peer, reportAlone, reportCpu;
    const QString loadBefore = MachineLoad();
    for (int i = 0; i < 3; ++i) {
        plain.push_back(run(false, false));
        withLogs.push_back(run(true, false));
        whole.push_back(run(true, true));
        reportAlone.push_back(reportSeconds);
        reportCpu.push_back(reportCpuSeconds);
        const QString tsk = out + QStringLiteral("/tsk");
        peer.push_back(TimeShell(QStringLiteral("tsk_recover -a %1 %2 >/dev/null && cd %2 && "
                                                "find . -type f -print0 | xargs -0 md5sum >/dev/null && "
                                                "find . -type f -print0 | xargs -0 sha256sum >/dev/null")
                                     .arg(Quote(image), Quote(tsk))));
    }
    QSavingFilesThread::InstallReportWriter({});
    const double f = Median(plain), l = Median(withLogs), w = Median(whole), p = Median(peer);
    std::printf("load averages %s before the timed runs, %s after\n", qPrintable(loadBefore),
                qPrintable(MachineLoad()));
    std::printf("files=%d: files and hashes %.3f s, logs %.3f s, report %.3f s (the report's own time %.3f s, "
                "processor %.3f s)\n",
                files, f, l - f, w - l, Median(reportAlone), Median(reportCpu));
    std::printf("save, hashes, logs and report vs tsk_recover -a + md5sum + sha256sum: ours=%.3f peer=%.3f ratio=%.2f\n",
                w, p, p / w);
    FileHashTable.Free();
    Finish(out);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // The case report draws its PDF with the GUI module's painter.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int imageMib = 640, bigMib = 256, files = 1000, rounds = 3;
    QString work;
    QString fs = QStringLiteral("fat");
    bool hashOnly = false;
    bool report = false;
    QString keepReport;
    QString existingImage;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--fs") && i + 1 < args.size())
            fs = args[++i];
        else if (args[i] == QLatin1String("--hash-only"))
            hashOnly = true;
        else if (args[i] == QLatin1String("--report"))
            report = true;
        else if (args[i] == QLatin1String("--keep-report") && i + 1 < args.size())
            keepReport = QFileInfo(args[++i]).absoluteFilePath();
        else if (args[i] == QLatin1String("--image-mib") && i + 1 < args.size())
            imageMib = args[++i].toInt();
        else if (args[i] == QLatin1String("--big-mib") && i + 1 < args.size())
            bigMib = args[++i].toInt();
        else if (args[i] == QLatin1String("--files") && i + 1 < args.size())
            files = args[++i].toInt();
        else if (args[i] == QLatin1String("--image") && i + 1 < args.size())
            existingImage = QFileInfo(args[++i]).absoluteFilePath();
        else if (args[i] == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = qMax(1, args[++i].toInt());
        else if (work.isEmpty() && !args[i].startsWith(QLatin1String("--")))
            work = args[i];
        else
            return Fail(QStringLiteral("usage: save_throughput [--fs KIND] [--image-mib N] [--big-mib N] [--files N] [--image IMAGE [--rounds N]] WORKDIR"));
    }
    if (report && fs == QLatin1String("fat") && !work.isEmpty()) {
        work = QFileInfo(work).absoluteFilePath();
        QDir().mkpath(work);
        return ReportBench(work, args.contains(QLatin1String("--files")) ? files : 10000, keepReport);
    }
    if (hashOnly && fs == QLatin1String("fat") && !work.isEmpty()) {
        work = QFileInfo(work).absoluteFilePath();
        QDir().mkpath(work);
        return HashBench(work, args.contains(QLatin1String("--image-mib")) ? imageMib : 1024,
                         args.contains(QLatin1String("--big-mib")) ? bigMib : 512);
    }
    if ((fs == QLatin1String("ntfs") || fs == QLatin1String("ext") || fs == QLatin1String("fat")) && !work.isEmpty()
        && !existingImage.isEmpty()) {
        work = QFileInfo(work).absoluteFilePath();
        QDir().mkpath(work);
        return ImageBench(app, fs, work, existingImage, args.contains(QLatin1String("--files")) ? files : 0, rounds);
    }
    if (fs == QLatin1String("ntfs") && !work.isEmpty()) {
        work = QFileInfo(work).absoluteFilePath();
        QDir().mkpath(work);
        return NtfsBench(app, work, args.contains(QLatin1String("--image-mib")) ? imageMib : 1024,
                         args.contains(QLatin1String("--big-mib")) ? bigMib : 512,
                         args.contains(QLatin1String("--files")) ? files : 4000);
    }
    if (fs == QLatin1String("ext") && !work.isEmpty()) {
        work = QFileInfo(work).absoluteFilePath();
        QDir().mkpath(work);
        return ExtBench(work, args.contains(QLatin1String("--big-mib")) ? bigMib : 512);
    }
    if (fs == QLatin1String("hfs") && !work.isEmpty()) {
        work = QFileInfo(work).absoluteFilePath();
        QDir().mkpath(work);
        return HfsBench(work);
    }
    if (fs == QLatin1String("btrfs") && !work.isEmpty()) {
        work = QFileInfo(work).absoluteFilePath();
        QDir().mkpath(work);
        return BtrfsBench(work);
    }
    if (fs == QLatin1String("iso") && !work.isEmpty()) {
        work = QFileInfo(work).absoluteFilePath();
        QDir().mkpath(work);
        return IsoBench(work);
    }
    if (fs == QLatin1String("raw") && !work.isEmpty()) {
        work = QFileInfo(work).absoluteFilePath();
        QDir().mkpath(work);
        return RawBench(work, args.contains(QLatin1String("--image-mib")) ? imageMib : 1024);
    }
    if (work.isEmpty() || fs != QLatin1String("fat") || imageMib < 64 || bigMib < 1 || bigMib > imageMib / 2
        || files < 1)
        return Fail(QStringLiteral("usage: save_throughput [--fs fat|raw|ntfs|ext|hfs|btrfs|iso] [--hash-only] [--report] [--image-mib N] [--big-mib N] "
                                   "[--files N] WORKDIR"));
    work = QFileInfo(work).absoluteFilePath();
    QDir().mkpath(work);
    if (!MakeImage(work, imageMib, bigMib, files))
        return Fail(QStringLiteral("cannot make the image"));
    const QString image = work + QStringLiteral("/bench.img");
    FoundTreeFeed feed;
    if (!LoadModel(image, feed))
        return Fail(QStringLiteral("the FAT reader cannot read the image"));

    const QString out = work + QStringLiteral("/out");
    auto fresh = [&] {
        QDir(out).removeRecursively();
        QDir().mkpath(out);
    };
    auto all = [](const FoundEntry *) { return true; };
    auto bigOnly = [](const FoundEntry *e) {
        return e->name && QString::fromUtf16(e->name).compare(QLatin1String("Big File.Bin"), Qt::CaseInsensitive) == 0;
    };

    // Correctness first: the saved tree is the tree that was copied in.
    fresh();
    Mark(all);
    Save(out + QStringLiteral("/ours"), false);
    if (TreeSums(out + QStringLiteral("/ours/#Root")) != TreeSums(work + QStringLiteral("/src")))
        return Fail(QStringLiteral("the saved files differ from the source files"));
    std::printf("sha256: saved tree equals the source tree\n");

    QString fls;
    Shell(QStringLiteral("fls %1 | grep -i 'Big File.Bin' | sed -E 's/^[^0-9]*([0-9]+).*/\\1/'").arg(Quote(image)), &fls);
    const QString bigInode = fls.trimmed();

    std::vector<double> ours, mcopy, tsk, oursBig, icat, oursZip, zip;
    for (int run = 0; run < 3; ++run) {
        fresh();
        Mark(all);
        ours.push_back(Save(out + QStringLiteral("/ours"), false));
        mcopy.push_back(TimeShell(QStringLiteral("MTOOLS_SKIP_CHECK=1 mcopy -s -i %1 ::/* %2")
                                      .arg(Quote(image), Quote(out + "/mcopy"))
                                      .prepend(QStringLiteral("mkdir -p %1 && ").arg(Quote(out + "/mcopy")))));
        tsk.push_back(TimeShell(QStringLiteral("tsk_recover -a %1 %2").arg(Quote(image), Quote(out + "/tsk"))));
        Mark(bigOnly);
        oursBig.push_back(Save(out + QStringLiteral("/big"), false));
        icat.push_back(TimeShell(QStringLiteral("icat %1 %2 > %3").arg(Quote(image), bigInode, Quote(out + "/icat.bin"))));
        Mark(all);
        oursZip.push_back(Save(out + QStringLiteral("/zip"), true));
        zip.push_back(TimeShell(QStringLiteral("cd %1 && zip -q -6 -r %2 .").arg(Quote(out + "/mcopy"), Quote(out + "/peer.zip"))));
    }
    const double o = Median(ours), m = Median(mcopy), t = Median(tsk), ob = Median(oursBig), ic = Median(icat),
                 oz = Median(oursZip), z = Median(zip);
    const double faster = std::min(m, t);
    std::printf("image=%d MiB big=%d MiB files=%d\n", imageMib, bigMib, files);
    std::printf("plain vs faster of mcopy -s (%.3f) and tsk_recover -a (%.3f): ours=%.3f peer=%.3f ratio=%.2f\n", m, t, o,
                faster, faster / o);
    std::printf("big file vs icat: ours=%.3f peer=%.3f ratio=%.2f\n", ob, ic, ic / ob);
    std::printf("single zip vs zip -q -6 -r: ours=%.3f peer=%.3f ratio=%.2f\n", oz, z, z / oz);
    Finish(out);
    return 0;
}
