// The writer for files holding several pictures one after another (camera
// bursts, pictures joined by a recovery tool): the file as a whole is
// reported invalid, and each picture its start-of-image record describes is
// cut out, scanned on its own, rebuilt and, when it loads, saved as
// "_[T1]", "_[T2]"... in the thumbnail folder.
#include "photo_repair/engine/JpegMarkers.h"
#include "photo_repair/engine/JpgRepair.h"
#include "photo_repair/engine/RepairFileReader.h"
#include "photo_repair/engine/RepairState.h"
#include "photo_repair/engine/SaveFile.h"
#include "photo_repair/engine/WriterSteps.h"

#include <QDir>
#include <QFile>

using namespace jpeg;
using namespace writer_steps;

int SaveFile::CheckSubImageHeaderMarkers()
{
    return CheckImageHeaderMarkers(RepairState::SecondSegmentList);
}

void SaveFile::ExtractSubImage(QIODevice &out, int index)
{
    RepairState::SubImageScanActive = 0;
    auto input = std::make_unique<QFile>(RepairState::InputPath);
    if (!input->open(QIODevice::ReadOnly))
        return;

    qint64 p = 0;
    const MarkerSegment *record = RepairState::SegmentList;
    for (int passed = 0; record && passed < index; ++passed)
        record = record->next;
    for (; record && SoiImages > 0; record = record->next) {
        // A picture of a series may start the file: start 0 is a start
        // here, the length and the image-found flag say the entry is there.
        if (record->marker != kSOI || record->imageLength[0] <= 0 || record->imageStart[0] < 0
            || record->imageFound != 1)
            continue;
        --SoiImages;
        const qint64 length = record->imageLength[0];
        const qint64 start = record->imageStart[0];
        CopyPicture(*input, start, length, out);
        p = qMax<qint64>(0, start - 1);
        break;
    }

    // Where the picture starts in the file: its record heads the second list.
    RepairState::SetCurrentFile(std::move(input));
    RepairFileReader &reader = CurrentFileReader();
    const qint64 end = RepairState::ScannedFileSize;
    RepairState::SubImageScanActive = 1;
    jpg_repair builder;
    bool open = false;
    while (p < end) {
        p = reader.Find(p, end, 0xFF); // only an FF begins a marker
        if (p >= end)
            break;
        const quint16 pair = reader.Pair(p);
        // a picture's start: FF D8 before one of the markers a picture opens
        // with (a comment is not one of them)
        if (!open && pair == kSOI && IsImageOpening(reader.Pair(p + 2))) {
            std::array<quint8, kSegmentHeadBytes> head{};
            reader.Read(p, head.data(), head.size());
            builder.AppendSecondSegment(RepairState::SecondSegmentList, RepairState::SecondSegmentListTail,
                                        head.data(), p);
            open = true;
            p += 3;
            continue;
        }
        if (open && pair == kEOI)
            break;
        ++p;
    }
    RepairState::SubImageScanActive = 0;
    RepairState::CloseCurrentFile();
}

int SaveFile::WriteRepairedSubImages()
{
    ResultCode = 1;
    WriterFlag = 1;

    if (RepairState::FolderCancelled != 1) {
        // The file as a whole: the second list is empty, so it is invalid.
        bool stop = false;
        if (CheckSubImageHeaderMarkers() == 0) {
            stop = SkipAnswered();
            if (!stop) {
                if (!RepairState::CurrentFileName.isEmpty())
                    ++RepairState::InvalidFileCount;
                ResultCode = 102;
                RecordOutput(RepairState::RepairedFilePath,
                       RepairState::CurrentFileName + QStringLiteral("     ") + tr("(Invalid File)"));
                RepairState::DhtReplacementLength = 0;
            }
        }

        if (!stop && RepairState::RunMode == 2 && RepairState::ThumbnailFound == 1 && RepairState::SkipOnce == 0) {
            ThumbnailSlots = 1;
            for (int pass = 0; EmbeddedImageCount > 0; ++pass) {
                const QString folder = RepairState::WorkFolder + QStringLiteral("/Thumbnail Repaired");
                RepairState::Thumbnail1Name = RepairedThumbnailName(RepairState::CurrentFileName, ThumbnailSlots);
                RepairState::Thumbnail1Path = folder + RepairState::Thumbnail1Name;
                RepairState::ThumbnailFolder = folder;
                QDir().mkdir(folder);

                ExtractToTempFile([this, pass](QIODevice &file) { ExtractSubImage(file, pass); });
                if (SkipAnswered())
                    break;
                // Each picture is scanned with its own strays and table counts.
                if (RepairState::TempFileState == 1)
                    ForgetEarlierPicture();
                RescanTempFile(true);

                const PhotoCheck check = WriteAndCheck(RepairState::Thumbnail1Name,
                                                       [this](QIODevice &out) { WriteRepairedSubImage(out); });
                if (check.verdict != PhotoVerdict::Failed) {
                    if (CopyToTarget(*this, RepairState::Thumbnail1Path))
                        RecordOutput(RepairState::Thumbnail1Path, RepairState::Thumbnail1Name, &check);
                } else if (SkipAnswered()) {
                    break;
                } else {
                    ResultCode = 101;
                    RecordOutput(RepairState::Thumbnail1Name, RepairState::Thumbnail1Name);
                }
                FreeSecondSegmentList();
                --EmbeddedImageCount;
                ++ThumbnailSlots;
            }
        }
    }
    FreeSecondSegmentList();
    CleanUp();
    return 1;
}
