// Speed of copying a found file out for its preview beside `icat` of the
// same file in the same run: a 100 MB file of a 1 GiB FAT32 image (one
// sector a cluster), written fragmented into the holes of deleted files
// and beyond. Before the timing the copy equals icat's output (sha256).
// Each side is timed best of three after a warm-up run; the preview's copy
// lies in the private temporary folder, icat's beside it.
//
// Usage: preview_extract WORKDIR (WORKDIR/preview.img is reused)
//
// Prints: preview_extract ours=S icat=S ratio=R   (our seconds / icat's;
// wanted at most 1.5)
#include "BenchTiming.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/fat/DosPartition.h"
#include "model/FileTypeView.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"
#include "ui/preview/extract/FatPreviewExtract.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>

namespace {

int Fail(const QString &message)
{
    std::fprintf(stderr, "preview_extract: %s\n", qPrintable(message));
    return 2;
}

bool Shell(const QString &command, QString *output = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("bash"), {QStringLiteral("-c"), command});
    p.waitForFinished(-1);
    if (output)
        *output = QString::fromUtf8(p.readAllStandardOutput());
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "preview_extract: failed: %s\n%s", qPrintable(command),
                     p.readAllStandardError().constData());
        return false;
    }
    return true;
}

QByteArray Sha256Of(const QString &path)
{
    QFile f(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!f.open(QIODevice::ReadOnly) || !hash.addData(&f))
        return QByteArray();
    return hash.result().toHex();
}

// Forty 2 MiB files, every other one deleted, then the 100 MB file: it
// fills the twenty holes and goes on after the last kept file. FAT32's
// next-free hint is cleared so that mtools starts in the first hole.
bool MakeImage(const QString &work)
{
    const QString image = work + QStringLiteral("/preview.img");
    if (QFileInfo::exists(image))
        return true;
    const QString script = QStringLiteral(
        "set -e; export MTOOLS_SKIP_CHECK=1 PATH=$PATH:/usr/sbin:/sbin; cd '%1'; rm -f preview.img;"
        "mkfs.vfat -C -F 32 -s 1 preview.img 1048576 >/dev/null;"
        "for i in $(seq 1 40); do head -c 2097152 /dev/urandom > part.bin; mcopy -i preview.img part.bin ::/part$i.bin; done;"
        "for i in $(seq 1 2 40); do mdel -i preview.img ::/part$i.bin; done;"
        "printf '\\xff\\xff\\xff\\xff' | dd of=preview.img bs=1 seek=1004 conv=notrunc status=none;"
        "head -c 100000000 /dev/urandom > big.bin; mcopy -i preview.img big.bin ::/big.bin; rm -f part.bin big.bin");
    return Shell(script.arg(work));
}

FoundEntry *ScanFor(const QString &image, FoundTreeFeed &feed)
{
    CDosPartition *fat = EnsureFatReader();
    FreeGlobalDriveList();
    Drive *drive = NewDrive(DriveKindVolumeImage);
    VolumeRecord *v = drive->Volume();
    v->SectorUnits = 1;
    v->SectorCount = QFileInfo(image).size() / 512;
    v->EndSector = v->SectorCount - 1;
    v->DriveNumber = 255;
    v->FileSysKind = FileSysFat;
    drive->SetImagePath(image);
    gApp.DriveList = gApp.DriveListTail = gApp.SelectedDrive = drive;
    ClearFoundModel();
    ClearFileTypeView(feed);
    fat->ResetScanData();
    fat->InitScanState();
    fat->SetTreeFeed(&feed);
    gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
    if (!fat->ConnectRawFileSysSignals(true) || !fat->LoadBootSectorGeometry())
        return nullptr;
    fat->ChooseAndLoadFat();
    fat->NextFolderId = 2;
    fat->WalkFat32RootDirectory(fat->RootCluster);
    fat->RegisterFoundFolders();
    for (FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        if (!IsFolderEntry(*e) && !IsDeletedEntry(*e) && e->size == 100000000)
            return e;
    }
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return Fail(QStringLiteral("usage: preview_extract WORKDIR"));
    const QString work = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(work);
    if (!MakeImage(work))
        return Fail(QStringLiteral("the image could not be made"));
    const QString image = work + QStringLiteral("/preview.img");
    FoundTreeFeed feed;
    FoundEntry *e = ScanFor(image, feed);
    if (!e)
        return Fail(QStringLiteral("the 100 MB file was not found"));
    QString inode;
    if (!Shell(QStringLiteral("fls -p '%1' | awk -F'\\t' '$2 == \"big.bin\" { split($1, a, \" \"); sub(\":\", \"\", a[2]); print a[2] }'")
                   .arg(image),
               &inode)
        || inode.trimmed().isEmpty())
        return Fail(QStringLiteral("fls does not list big.bin"));
    inode = inode.trimmed();
    QString fragments;
    Shell(QStringLiteral("istat -r '%1' %2 | grep -c 'Starting address'").arg(image, inode), &fragments);

    QString copy;
    auto ours = [&] {
        if (!copy.isEmpty())
            QFile::remove(copy);
        copy = ExtractFatFileForPreview(*gApp.FatReader, *e, qint64(e->size), QStringLiteral("big.bin"));
    };
    const QString icatOut = QFileInfo(NewPreviewTempPath(QStringLiteral("icat.bin"), 0)).absoluteFilePath();
    auto theirs = [&] { Shell(QStringLiteral("icat '%1' %2 > '%3'").arg(image, inode, icatOut)); };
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
