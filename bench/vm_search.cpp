// The virtual-machine image search's walk over a generated tree of
// 200,000 entries (folders of 10 to 40 files, a few image names among
// them) beside find with the same four name tests, in the same run: each
// side once to warm the directory cache, then the best of three. The walk
// must reach 0.5 of find's entries per second, and both must name the same
// images.
//
// Usage: vm_search [entries] [folder]   (default 200000 in $TMPDIR or /tmp)
#include "BenchTiming.h"

#include "core/GlobalApp.h"
#include "raid_vm/engine/FindVMThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

const char *const kImageNames[] = {"disk.vmdk", "Disk-flat.VMDK", "vm.vdi", "old.vhd", "new.VHDX"};

// Folders of `perFolder` empty files, ten subfolders each, until `entries`
// entries exist; every 97th file has an image name. Returns the images.
int MakeTree(const QString &root, int entries)
{
    int made = 0;
    int images = 0;
    QStringList folders{root};
    for (int f = 0; made < entries && f < folders.size(); ++f) {
        const QString folder = folders[f];
        for (int s = 0; s < 10 && made < entries; ++s, ++made) {
            const QString sub = folder + QStringLiteral("/d%1").arg(s);
            QDir().mkdir(sub);
            folders << sub;
        }
        const int perFolder = 10 + (f * 7) % 31;
        for (int i = 0; i < perFolder && made < entries; ++i, ++made) {
            QString name = QStringLiteral("file%1.dat").arg(i);
            if ((made % 97) == 0) {
                name = QStringLiteral("%1-").arg(i) + QLatin1String(kImageNames[images % 5]);
                ++images;
            }
            QFile(folder + QLatin1Char('/') + name).open(QIODevice::WriteOnly);
        }
    }
    return images;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int entries = argc > 1 ? std::atoi(argv[1]) : 200000;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                    : qEnvironmentVariable("TMPDIR", QStringLiteral("/tmp"));
    if (entries <= 0) {
        std::fprintf(stderr, "usage: vm_search [entries] [folder]\n");
        return 2;
    }
    QTemporaryDir dir(QDir(folder).filePath(QStringLiteral("vm_search-XXXXXX")));
    if (!dir.isValid()) {
        std::fprintf(stderr, "vm_search: cannot make a folder in %s\n", qPrintable(folder));
        return 1;
    }
    const QString root = dir.path();
    const int images = MakeTree(root, entries);

    int findImages = 0;
    bool findRan = true;
    const double findSeconds = TimeBest(
        [&] {
            QProcess find;
            find.start(QStringLiteral("find"), {root, "-iname", "*.vmdk", "-o", "-iname", "*.vdi", "-o", "-iname",
                                                "*.vhd", "-o", "-iname", "*.vhdx"});
            find.closeWriteChannel();
            findRan = find.waitForFinished(-1) && find.exitCode() == 0 && findRan;
            findImages = int(find.readAllStandardOutput().count('\n'));
        },
        3);

    int walkImages = 0;
    int walkFolders = 0;
    FindVMThread thread;
    thread.SetSkippedMounts({});
    QObject::connect(&thread, &FindVMThread::FoundVMImagePath, [&] { ++walkImages; });
    QObject::connect(&thread, &FindVMThread::SearchFilePath, [&] { ++walkFolders; });
    const double walkSeconds = TimeBest(
        [&] {
            walkImages = walkFolders = 0;
            thread.StartSearch(root);
            thread.wait();
            QCoreApplication::processEvents();
        },
        3);

    const double findRate = entries / findSeconds;
    const double walkRate = entries / walkSeconds;
    const double ratio = walkRate / findRate;
    std::printf("tree of %d entries, %d images\n", entries, images);
    std::printf("find:          %8.3f s  %10.0f entries/s  %d images\n", findSeconds, findRate, findImages);
    std::printf("FindVMThread:  %8.3f s  %10.0f entries/s  %d images, %d folders\n", walkSeconds, walkRate,
                walkImages, walkFolders);
    std::printf("ratio %.2f (at least 0.50)\n", ratio);
    const bool same = findRan && walkImages == images && findImages == images;
    if (!same)
        std::printf("FAIL: images named: tree %d, find %d, walk %d\n", images, findImages, walkImages);
    return same && ratio >= 0.5 ? 0 : 1;
}
