// Formatted camera cards (tests/fixtures/make_camera_card.sh): how many of
// the card's files our deep scan saves byte for byte, beside PhotoRec on
// the same card. Each card is scanned as scan_image --fs fat --mode deep
// scans it and saved by the saving run; PhotoRec carves the whole card
// (`photorec ... wholespace,search`). A file counts when a saved or carved
// file has its sha256; both counts, the files saved or carved more than
// once and the files neither gave, per card:
//
//   card32_512.img: 63 files; ours 63 exact (63 saved, 0 twice, 0 failed) 0.021 s; PhotoRec 63 exact (63 carved) 0.11 s
//
// Usage: camera_card DIR
//   (DIR holds the cards, their ".intact" lists and src.sums; they are made
//   there first when src.sums is missing)
#include "bench/BenchShell.h"
#include "bench/PhotoRecRun.h"
#include "cli/engine/HeadlessScan.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"
#include "platform/RawDevice.h"
#include "saving/QSavingFilesThread.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <cstdio>

const char *const kBenchProgram = "camera_card";

namespace {

using namespace headless;

QByteArray Sha256Of(const QString &path)
{
    QFile f(path);
    QCryptographicHash h(QCryptographicHash::Sha256);
    return f.open(QIODevice::ReadOnly) && h.addData(&f) ? h.result().toHex() : QByteArray();
}

// How often each sha256 occurs among the files below `folder`.
QHash<QByteArray, int> CopiesBelow(const QString &folder, int *files)
{
    QHash<QByteArray, int> out;
    *files = 0;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        ++out[Sha256Of(it.next())];
        ++*files;
    }
    return out;
}

struct Count
{
    int exact = 0; // originals given at least once
    int twice = 0; // originals given more than once
    QStringList missing;
};

Count Compare(const QHash<QByteArray, QString> &originals, const QHash<QByteArray, int> &copies)
{
    Count c;
    for (auto it = originals.cbegin(); it != originals.cend(); ++it) {
        const int n = copies.value(it.key());
        if (n > 0)
            ++c.exact;
        if (n > 1)
            ++c.twice;
        if (n == 0)
            c.missing << it.value();
    }
    c.missing.sort();
    return c;
}

// Our deep scan of the card and the saving run into `out`.
SavingOutcome OurSave(QCoreApplication &app, const QString &image, const QString &out, double *seconds)
{
    const ReaderRoad *road = RoadNamed(QStringLiteral("fat"));
    const platform::RawDevice device = platform::RawDevice::Open(image);
    const qint64 bytes = device.IsOpen() ? device.Size() : -1;
    Drive *drive = road && bytes >= 512 ? SelectSourceDrive(*road, image, device, bytes, 512) : nullptr;
    if (!drive)
        return {};
    QElapsedTimer timer;
    timer.start();
    road->scan(app, true);
    for (FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        e->treeMark = kMarkChecked;
    const SavingOutcome run = RunSaving(app, out, false, false, ScopeIncludeDeleted);
    *seconds = timer.nsecsElapsed() / 1e9;
    ClearFoundModel();
    DeleteReaders();
    FreeDrive(drive);
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return Fail(QStringLiteral("usage: camera_card DIR"));
    const QString dir = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QString sums = dir + QStringLiteral("/src.sums");
    if (!QFileInfo::exists(sums)) {
        const QString script = QStringLiteral(SX_SOURCE_DIR "/tests/fixtures/make_camera_card.sh");
        if (!BenchShell(kBenchProgram, QStringLiteral("bash '%1' '%2'").arg(script, dir)))
            return 2;
    }
    QHash<QByteArray, QString> originals;
    {
        QFile f(sums);
        if (!f.open(QIODevice::ReadOnly))
            return Fail(QStringLiteral("cannot read %1").arg(sums));
        for (const QByteArray &line : f.readAll().split('\n')) {
            const QList<QByteArray> c = line.split('\t');
            if (c.size() == 2)
                originals.insert(c[0], QString::fromUtf8(c[1]));
        }
    }
    ApplyCategories(QString());
    ApplyHashing(QString());
    gApp.HeaderFilePath = QCoreApplication::applicationDirPath() + QStringLiteral("/../HeaderFile64.cfg");
    gApp.LoadFileHeaderRecords();
    if (gApp.ActiveHeaderList.empty())
        return Fail(QStringLiteral("no signature list at %1").arg(gApp.HeaderFilePath));

    for (const QString &card : QDir(dir).entryList({QStringLiteral("card*.img")}, QDir::Files, QDir::Name)) {
        const QString image = dir + QLatin1Char('/') + card;
        // The files this card holds whole, as its ".intact" list names them.
        QHash<QByteArray, QString> held;
        QFile intact(dir + QLatin1Char('/') + QFileInfo(card).completeBaseName() + QStringLiteral(".intact"));
        if (!intact.open(QIODevice::ReadOnly))
            return Fail(QStringLiteral("cannot read %1").arg(intact.fileName()));
        QSet<QString> names;
        for (const QByteArray &line : intact.readAll().split('\n'))
            if (!line.isEmpty())
                names.insert(QString::fromUtf8(line));
        for (auto it = originals.cbegin(); it != originals.cend(); ++it)
            if (names.contains(it.value()))
                held.insert(it.key(), it.value());

        QTemporaryDir ours;
        double oursSeconds = 0;
        const SavingOutcome run = OurSave(app, image, ours.path(), &oursSeconds);
        int saved = 0;
        const Count our = Compare(held, CopiesBelow(ours.path(), &saved));

        QTemporaryDir theirs;
        QElapsedTimer timer;
        timer.start();
        const int carved = RunPhotoRec(theirs.path(), image, QStringLiteral("wholespace"));
        const double photoRecSeconds = timer.nsecsElapsed() / 1e9;
        int carvedFiles = 0;
        const Count peer = Compare(held, CopiesBelow(theirs.path(), &carvedFiles));

        std::printf("%s: %d files; ours %d exact (%d saved, %d twice, %u failed) %.3f s; PhotoRec %d exact (%d carved, "
                    "%d twice) %.3f s\n",
                    qPrintable(card), int(held.size()), our.exact, saved, our.twice, run.failed, oursSeconds,
                    peer.exact, carved, peer.twice, photoRecSeconds);
        if (!our.missing.isEmpty())
            std::printf("  not saved by us: %s\n", qPrintable(our.missing.join(QLatin1Char(' '))));
        if (!peer.missing.isEmpty())
            std::printf("  not carved by PhotoRec: %s\n", qPrintable(peer.missing.join(QLatin1Char(' '))));
    }
    return 0;
}
