// The save driver of a scanned JPEG: how many pictures its segments embed,
// which writer rebuilds it, and the names of the repaired file and its
// thumbnails in the work folder.
#include "photo_repair/engine/JpegMarkers.h"
#include "photo_repair/engine/RepairState.h"
#include "photo_repair/engine/SaveFile.h"

#include <QDir>

using namespace jpeg;

// Replaces the extension by a numbered, lower-case one: "/a.JPG" with number 1 becomes
// "/a_[T1].jpg", and "/a.JPEG" becomes "/a_[T1].jpeg".
QString RepairedThumbnailName(const QString &currentFileName, int number)
{
    const bool fourLetters = currentFileName.endsWith(QLatin1String("PEG"))
                             || currentFileName.endsWith(QLatin1String("peg"));
    // Counts the dot as well; a name shorter than the cut leaves an empty stem.
    const int cut = fourLetters ? 5 : 4;
    return currentFileName.left(qMax(0, currentFileName.size() - cut)) + QStringLiteral("_[T%1]").arg(number)
           + (fourLetters ? QStringLiteral(".jpeg") : QStringLiteral(".jpg"));
}

void SaveFile::SaveRepairedJpeg()
{
    App1MarkerSum = App2MarkerSum = App13MarkerSum = SoiMarkerSum = 0;
    App1Images = App2Images = App13Images = SoiImages = 0;
    OutputCount = ThumbnailSlots = WriterFlag = 0;
    if (RepairState::AbortRequested != 0)
        return;

    for (const MarkerSegment *s = RepairState::SegmentList; s; s = s->next) {
        if (s->marker == kAPP1)
            App1MarkerSum += s->app1Marks;
        else if (s->marker == kAPP2)
            App2MarkerSum += s->app2Marks;
        else if (s->marker == kAPP13)
            App13MarkerSum += s->app13Marks;
        else if (s->marker == kSOI && s->imageFound == 1)
            SoiMarkerSum += s->soiMarks;
    }
    // Whole pictures per kind, an odd mark being dropped. The total is halved after adding, so
    // sums of 3 and 3 give 1 picture each but a total of 3.
    App1Images = App1MarkerSum / 2;
    App2Images = App2MarkerSum / 2;
    App13Images = App13MarkerSum / 2;
    SoiImages = SoiMarkerSum / 2;
    EmbeddedImageCount = (SoiMarkerSum + App13MarkerSum + App2MarkerSum + App1MarkerSum) / 2;

    // No application segment holds a whole picture, yet the scan saw several: they go to the other
    // writer, before the cap and the output names below are set.
    if (App1Images == 0 && App2Images == 0 && App13Images == 0 && RepairState::SeveralImages == 1) {
        if (RepairState::FolderCancelled == 0)
            WriteRepairedSubImages();
        return;
    }

    EmbeddedImageCount = qMin(EmbeddedImageCount, 2);
    if (RepairState::FolderCancelled == 0) {
        ThumbnailSlots = 1;
        if (RepairState::ThumbnailFound == 1) {
            ThumbnailSlots = 2;
            // The names are appended without a separator, so CurrentFileName has to begin with a
            // slash, here and for RepairedFilePath.
            const QString folder = RepairState::WorkFolder + QStringLiteral("/Thumbnail Repaired");
            RepairState::Thumbnail1Name = RepairedThumbnailName(RepairState::CurrentFileName, 1);
            RepairState::Thumbnail1Path = folder + RepairState::Thumbnail1Name;
            if (EmbeddedImageCount == 2) {
                ++ThumbnailSlots;
                RepairState::Thumbnail2Name = RepairedThumbnailName(RepairState::CurrentFileName, 2);
                RepairState::Thumbnail2Path = folder + RepairState::Thumbnail2Name;
            }
            RepairState::ThumbnailFolder = folder + QLatin1Char('/');
            // Creates one level only, so the work folder must exist by now; a folder left from an
            // earlier photo is no obstacle, as the result is not read.
            QDir().mkdir(folder);
        }
    }
    RepairState::RepairedFilePath = RepairState::WorkFolder + RepairState::CurrentFileName;
    RepairState::RepairedFileName += RepairState::CurrentFileName;
    // Comes last because the writer reads the counts, names and paths set above.
    WriteRepairedFiles();
}
