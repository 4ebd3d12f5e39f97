// Speed of copying a found file out for its preview beside `icat` of the
// same file in the same run: a 100 MB file of a 1 GiB image, written
// fragmented into the holes of deleted files and beyond (FAT32 with one
// sector a cluster; NTFS by make_ntfs_fragmented.sh; exFAT written in turns
// with a second file through exfat-fuse; ext4 by mkfs.ext4 -d, the file
// written after forty 2 MiB files; HFS+ by xorriso, make_hfs_bench.sh
// --preview, the file after 440 of 2 MiB). Before the timing the copy
// equals icat's output (sha256). Each side is timed best of three after a
// warm-up run; the preview's copy lies in the private temporary folder,
// icat's beside it.
//
// Usage: preview_extract [--fs fat|ntfs|exfat|ext|hfs] WORKDIR (the image in
// WORKDIR is reused: preview.img, ntfs.img, exfat.img, ext.img,
// hfs_bench_preview.img)
//
// Prints: preview_extract ours=S icat=S ratio=R   (our seconds / icat's;
// wanted at most 1.5)
#include "BenchTiming.h"
#include "BenchShell.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "bench/NtfsBenchScan.h"
#include "fs/ext_btrfs/LinuxFileSys.h"
#include "fs/fat/CexFAT.h"
#include "fs/fat/DosPartition.h"
#include "fs/fat/QExFatThread.h"
#include "fs/hfs_apfs/MacFileSys.h"
#include "model/FileTypeView.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"
#include "ui/preview/extract/ExtPreviewExtract.h"
#include "ui/preview/extract/FatPreviewExtract.h"
#include "ui/preview/extract/MacPreviewExtract.h"
#include "ui/preview/extract/VolumePreviewExtract.h"
#include "tests/support/FatTestVolume.h"
#include "tests/support/ImageVolumeScan.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>

const char *const kBenchProgram = "preview_extract";

namespace {

QByteArray Sha256Of(const QString &path)
{
    QFile f(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!f.open(QIODevice::ReadOnly) || !hash.addData(&f))
        return QByteArray();
    return hash.result().toHex();
}

// WORKDIR/`image` made by the shell `script` (its %1 the folder) unless
// it is there.
bool MakeOnce(const QString &work, const QString &image, const QString &script)
{
    return QFileInfo::exists(work + QLatin1Char('/') + image) || Shell(script.arg(work));
}

// Forty 2 MiB files, every other one deleted, then the 100 MB file: it
// fills the twenty holes and goes on after the last kept file. FAT32's
// next-free hint is cleared so that mtools starts in the first hole.
bool MakeImage(const QString &work)
{
    return MakeOnce(work, QStringLiteral("preview.img"), QStringLiteral(
        "set -e; export MTOOLS_SKIP_CHECK=1 PATH=$PATH:/usr/sbin:/sbin; cd '%1'; rm -f preview.img;"
        "mkfs.vfat -C -F 32 -s 1 preview.img 1048576 >/dev/null;"
        "for i in $(seq 1 40); do head -c 2097152 /dev/urandom > part.bin; mcopy -i preview.img part.bin ::/part$i.bin; done;"
        "for i in $(seq 1 2 40); do mdel -i preview.img ::/part$i.bin; done;"
        "printf '\\xff\\xff\\xff\\xff' | dd of=preview.img bs=1 seek=1004 conv=notrunc status=none;"
        "head -c 100000000 /dev/urandom > big.bin; mcopy -i preview.img big.bin ::/big.bin; rm -f part.bin big.bin"));
}

// 1 GiB exFAT (4K clusters): the 100 MB file written in turns with a
// second one, a megabyte each, so that its chain has a hundred runs.
bool MakeExFatImage(const QString &work)
{
    return MakeOnce(work, QStringLiteral("exfat.img"), QStringLiteral(
        "set -e; cd '%1'; rm -f exfat.img; truncate -s 1G exfat.img; mkdir -p mnt;"
        "loop=$(losetup --find --show exfat.img); trap 'umount mnt 2>/dev/null || true; losetup -d $loop || true' EXIT;"
        "mkfs.exfat -c 4K -L PREVIEW $loop >/dev/null; mount.exfat-fuse $loop mnt;"
        "for i in $(seq 1 100); do head -c 1000000 /dev/urandom >> mnt/big.bin;"
        " head -c 40000 /dev/urandom >> mnt/side.bin; done; sync; umount mnt; losetup -d $loop; trap - EXIT; rmdir mnt"));
}

// 1 GiB ext4 (4 KiB blocks) from a tree of forty 2 MiB files and the
// 100 MB file, no root needed.
bool MakeExtImage(const QString &work)
{
    return MakeOnce(work, QStringLiteral("ext.img"), QStringLiteral(
        "set -e; export PATH=$PATH:/usr/sbin:/sbin; cd '%1'; rm -rf ext.img tree; mkdir tree;"
        "for i in $(seq 1 40); do head -c 2097152 /dev/urandom > tree/part$i.bin; done;"
        "head -c 100000000 /dev/urandom > tree/big.bin;"
        "mkfs.ext4 -q -F -b 4096 -d tree ext.img 1G; rm -rf tree"));
}

// The first live file of 100 MB in the model.
FoundEntry *BigFile()
{
    for (FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        if (!IsFolderEntry(*e) && !IsDeletedEntry(*e) && e->size == 100000000)
            return e;
    }
    return nullptr;
}

FoundEntry *ScanExFat(const QString &image)
{
    EnsureExFatReader();
    SelectWholeImageVolume(image, FileSysExFat, 3);
    if (!ThreadQuickScan<QExFatThread>(600000))
        return nullptr;
    return BigFile();
}

FoundEntry *ScanExt(const QString &image, FoundTreeFeed &feed)
{
    LinuxFileSys &ext = *EnsureReader(gApp.ExtReader);
    SelectWholeImageVolume(image, FileSysExt, 1);
    ClearFoundModel();
    ClearFileTypeView(feed);
    ScanSelectedDrive(ext, feed);
    return BigFile();
}

FoundEntry *ScanHfs(const QString &image)
{
    MacFileSys &hfs = *EnsureHfsReader();
    SelectWholeImageVolume(image, FileSysHfsPlus, 1);
    ClearFoundModel();
    hfs.TreeFeed().Reset();
    ScanSelectedDrive(hfs, hfs.TreeFeed());
    return BigFile();
}

FoundEntry *ScanFor(const QString &image, FoundTreeFeed &feed)
{
    CDosPartition *fat = EnsureFatReader();
    SelectWholeImageVolume(image, FileSysFat, 0);
    if (!WalkFatVolumeRoot(*fat, feed))
        return nullptr;
    return BigFile();
}

// Our copy and icat's of the entry, compared, then timed: 0 when done.
int Compare(const QString &image, const QString &name, const std::function<QString()> &extract,
            const QString &tskType = QString())
{
    const QString type = tskType.isEmpty() ? QString() : QStringLiteral("-f ") + tskType + QLatin1Char(' ');
    QString inode;
    if (!Shell(QStringLiteral("fls %3-r -p '%1' | awk -F'\\t' '$2 == \"%2\" { n = split($1, a, \" \"); sub(\":\", \"\", a[n]);"
                              " print a[n] }'")
                   .arg(image, name, type),
               &inode)
        || inode.trimmed().isEmpty())
        return Fail(QStringLiteral("fls does not list %1").arg(name));
    inode = inode.trimmed();
    QString fragments;
    Shell(QStringLiteral("istat %3-r '%1' %2 | grep -c 'Starting address' || true").arg(image, inode, type), &fragments);

    QString copy;
    auto ours = [&] {
        if (!copy.isEmpty())
            QFile::remove(copy);
        copy = extract();
    };
    const QString icatOut = QFileInfo(NewPreviewTempPath(QStringLiteral("icat.bin"), 0)).absoluteFilePath();
    auto theirs = [&] { Shell(QStringLiteral("icat %4'%1' %2 > '%3'").arg(image, inode, icatOut, type)); };
    ours();
    theirs();
    if (Sha256Of(copy).isEmpty() || Sha256Of(copy) != Sha256Of(icatOut))
        return Fail(QStringLiteral("the preview's copy differs from icat's"));
    const double oursSeconds = TimeBest(ours, 3);
    const double icatSeconds = TimeBest(theirs, 3);
    QFile::remove(copy);
    QFile::remove(icatOut);
    std::printf("preview_extract ours=%.3f icat=%.3f ratio=%.2f runs=%d\n", oursSeconds, icatSeconds,
                oursSeconds / icatSeconds, fragments.trimmed().toInt());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString fs = QStringLiteral("fat");
    if (args.size() == 3 && args[0] == QLatin1String("--fs")) {
        fs = args[1];
        args = args.mid(2);
    }
    if (args.size() != 1
        || (fs != QLatin1String("fat") && fs != QLatin1String("ntfs") && fs != QLatin1String("exfat")
            && fs != QLatin1String("ext") && fs != QLatin1String("hfs")))
        return Fail(QStringLiteral("usage: preview_extract [--fs fat|ntfs|exfat|ext|hfs] WORKDIR"));
    const QString work = QDir(args[0]).absolutePath();
    QDir().mkpath(work);

    if (fs == QLatin1String("ntfs")) {
        int code = 0;
        // 2 MiB files fill the volume, every other one is deleted, and the
        // 100 MB file (97,657 KiB) goes into the holes.
        const QString image = BenchImage(work, QString(), QStringLiteral("make_ntfs_fragmented.sh"),
                                         {QStringLiteral("1024"), QStringLiteral("2048"), QStringLiteral("97657")},
                                         &code);
        if (image.isEmpty())
            return code ? code : Fail(QStringLiteral("the NTFS image cannot be made here"));
        int rc = 2;
        RunNtfsScan(app, image, false, nullptr, [&] {
            FoundEntry *e = nullptr;
            for (FoundEntry *f = gApp.FoundListHead; f; f = f->next)
                if (!IsFolderEntry(*f) && f->name && QString::fromUtf16(f->name) == QLatin1String("large.bin"))
                    e = f;
            if (!e) {
                rc = Fail(QStringLiteral("large.bin was not found"));
                return;
            }
            rc = Compare(image, QStringLiteral("large.bin"), [e] {
                return ExtractNtfsFileForPreview(*gApp.NtfsReader, *e, qint64(e->size), QStringLiteral("large.bin"));
            });
        });
        return rc;
    }
    if (fs == QLatin1String("exfat")) {
        if (!MakeExFatImage(work))
            return Fail(QStringLiteral("the exFAT image could not be made (root, losetup, exfat-fuse)"));
        const QString image = work + QStringLiteral("/exfat.img");
        FoundEntry *e = ScanExFat(image);
        if (!e)
            return Fail(QStringLiteral("the 100 MB file was not found"));
        return Compare(image, QStringLiteral("big.bin"), [e] {
            return ExtractExFatFileForPreview(*gApp.ExFatReader, *e, qint64(e->size), QStringLiteral("big.bin"));
        });
    }
    if (fs == QLatin1String("ext")) {
        if (!MakeExtImage(work))
            return Fail(QStringLiteral("the ext4 image could not be made (mkfs.ext4)"));
        const QString image = work + QStringLiteral("/ext.img");
        FoundTreeFeed feed;
        FoundEntry *e = ScanExt(image, feed);
        if (!e)
            return Fail(QStringLiteral("the 100 MB file was not found"));
        return Compare(image, QStringLiteral("big.bin"), [e] {
            return ExtractExtFileForPreview(*gApp.ExtReader, *e, qint64(e->size), QStringLiteral("big.bin"));
        });
    }
    if (fs == QLatin1String("hfs")) {
        int code = 0;
        const QString image = BenchImage(work, QString(), QStringLiteral("make_hfs_bench.sh"),
                                         {QStringLiteral("--preview")}, &code, QStringLiteral("hfs_bench_preview.img"));
        if (image.isEmpty())
            return code ? code : Fail(QStringLiteral("the HFS+ image cannot be made here (xorriso)"));
        FoundEntry *e = ScanHfs(image);
        if (!e)
            return Fail(QStringLiteral("the 100 MB file was not found"));
        return Compare(
            image, QStringLiteral("big.bin"),
            [e] {
                return ExtractHfsFileForPreview(*gApp.HfsReader, *e, qint64(e->size), QStringLiteral("big.bin"));
            },
            QStringLiteral("hfs"));
    }

    if (!MakeImage(work))
        return Fail(QStringLiteral("the image could not be made"));
    const QString image = work + QStringLiteral("/preview.img");
    FoundTreeFeed feed;
    FoundEntry *e = ScanFor(image, feed);
    if (!e)
        return Fail(QStringLiteral("the 100 MB file was not found"));
    return Compare(image, QStringLiteral("big.bin"), [e] {
        return ExtractFatFileForPreview(*gApp.FatReader, *e, qint64(e->size), QStringLiteral("big.bin"));
    });
}
