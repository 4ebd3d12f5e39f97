// Speed of the thumbnail view's render pass beside djpeg: 40 JPEGs of 24
// megapixels (6000 x 4000, cjpeg of ffmpeg testsrc2 frames) on a FAT32
// image, scanned through the result page (offscreen); the page is tall
// enough for every tile to be in sight, so one pass at 62 px renders all
// 40. Beside it, in the same run, a loop of `djpeg -scale 1/8` over the same
// files as they were written into the image. Each side is timed best of
// three after a warm-up run; before each pass the items are made unrendered
// again.
//
// Usage: thumbnail_pass WORKDIR (WORKDIR/thumbs24.img is reused)
//
// Prints: thumbnail_pass pictures=N ours=S djpeg=S ratio=R   (our seconds /
// djpeg's; wanted at most 1.5)
#include "BenchTiming.h"
#include "ResultPageRoads.h"
#include "ui/kit/ResultItems.h"
#include "ui/preview/kinds/FileTypeClasses.h"
#include "ui/results/ResultPageState.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QScrollBar>

#include <cstdio>

using namespace roads;

namespace {

constexpr int kPictures = 40;

int Fail(const QString &message)
{
    std::fprintf(stderr, "thumbnail_pass: %s\n", qPrintable(message));
    return 2;
}

// Runs the bash script with its arguments; false (its errors printed)
// when it fails.
bool RunScript(const QString &script, const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("bash"), QStringList{QStringLiteral("-c"), script, QStringLiteral("thumbs")} + args);
    p.closeWriteChannel();
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "thumbnail_pass: the image script failed\n%s", p.readAllStandardError().constData());
        return false;
    }
    return true;
}

// The FAT32 image of the 40 photos, made once.
QString MakeImage(const QString &folder)
{
    const QString image = folder + QStringLiteral("/thumbs24.img");
    if (QFile::exists(image))
        return image;
    const QString script = QStringLiteral(
        "set -e; export PATH=\"$PATH:/usr/sbin:/sbin\" MTOOLS_SKIP_CHECK=1; d=\"$1\"; n=$2; mkdir -p \"$d/src24\"; "
        "for ((i = 0; i < n; i++)); do "
        "  ffmpeg -v error -nostdin -y -f lavfi -i \"testsrc2=size=6000x4000:rate=25,trim=start_frame=$i\" "
        "    -frames:v 1 -f image2pipe -c:v ppm - | cjpeg -quality 85 > \"$(printf '%s/src24/p%02d.jpg' \"$d\" $i)\"; "
        "done; "
        "mib=$(( $(du -sm \"$d/src24\" | cut -f1) + 64 )); rm -f \"$d/thumbs24.tmp\"; "
        "truncate -s \"${mib}M\" \"$d/thumbs24.tmp\"; mkfs.vfat -F 32 -S 512 -s 1 \"$d/thumbs24.tmp\" > /dev/null; "
        "mcopy -i \"$d/thumbs24.tmp\" \"$d\"/src24/*.jpg ::; mv \"$d/thumbs24.tmp\" \"$d/thumbs24.img\"");
    if (!RunScript(script, {folder, QString::number(kPictures)}))
        return QString();
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 1)
        return Fail(QStringLiteral("usage: thumbnail_pass WORKDIR"));
    const QString folder = QDir(args[0]).absolutePath();
    QDir().mkpath(folder);
    const QString image = MakeImage(folder);
    if (image.isEmpty())
        return Fail(QStringLiteral("the image could not be made (ffmpeg, cjpeg, mkfs.vfat and mtools)"));

    gApp.Product = ProductDataRecovery;
    gApp.UiScale = 1.0;
    Drive *drive = SelectVolumeImage(image, FileSysFat, 2);
    // A volume image read as the tests read theirs: its own drive record.
    gApp.ImageFileMode = 0;
    EnsureFatReader()->ResetScanData();
    auto *page = new ScanResultPageWdgt;
    gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
    page->InitScanView();
    page->show();
    bool ended = false;
    QObject::connect(&page->Readers().m_FatThread, &QThread::finished, [&ended] { ended = true; });
    page->StartQuickScan();
    if (!Wait([&] { return ended; }))
        return Fail(QStringLiteral("the scan did not end"));
    // Tall enough for every tile: the pass renders all of them.
    page->resize(1200, 1400);
    if (!gApp.FoundListHead)
        return Fail(QStringLiteral("nothing found"));
    // The root folder as its folder-tree row names it.
    QTreeWidgetItem root;
    root.setText(1, QString::number(gApp.FoundListHead->id));
    root.setText(7, QStringLiteral("-1"));
    root.setText(8, QString::number(gApp.FoundListHead->fsKind));
    gApp.ResultViewMode = 1;
    gPageState.ThumbViewShown = 1;
    gApp.DetailsViewActive = 0;
    page->m_pRightTree->hide();
    page->m_pThumbList->show();
    page->ShowRightThumbAndListWidgetItem(&root);
    QListWidget *list = page->m_pThumbList;
    QList<ImageItem *> pictures;
    for (int i = 0; i < list->count(); ++i) {
        auto *item = static_cast<ImageItem *>(list->item(i));
        if (IsPictureExtension(item->m_SecondText))
            pictures << item;
    }
    if (pictures.size() != kPictures)
        return Fail(QStringLiteral("%1 pictures listed").arg(pictures.size()));
    gPageState.ThumbIconSize = {{62, 62}};

    const auto pass = [&] {
        for (ImageItem *item : pictures)
            item->m_IconFinal = 0;
        page->OnVerticalSliderChanged();
    };
    pass();
    int rendered = 0;
    for (ImageItem *item : pictures)
        rendered += item->m_IconFinal && item->m_ThumbWidth == 62 && !item->icon().isNull();
    if (rendered != kPictures)
        return Fail(QStringLiteral("%1 of %2 rendered in one pass").arg(rendered).arg(kPictures));

    const QStringList files = QDir(folder + QStringLiteral("/src24")).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    const auto djpeg = [&] {
        for (const QString &name : files)
            TimeProgram(QStringLiteral("djpeg"), {QStringLiteral("-scale"), QStringLiteral("1/8"),
                                                  folder + QStringLiteral("/src24/") + name});
    };
    const double ours = TimeBest(pass, 3);
    const double theirs = TimeBest(djpeg, 3);
    std::printf("thumbnail_pass pictures=%d ours=%.3f djpeg=%.3f ratio=%.2f\n", kPictures, ours, theirs,
                theirs > 0 ? ours / theirs : 0.0);
    delete page;
    ClearFoundModel();
    ReleaseDrive(drive);
    DeleteFatReader();
    return 0;
}
