// The writer for a repaired JPEG and the thumbnails embedded in its
// application segments (Exif, FlashPix, Photoshop resources): the main
// picture is rebuilt from the full scan's list, each thumbnail is cut out,
// scanned on its own and rebuilt, and every picture is kept only when the
// JPEG decoder reads it.
#include "photo_repair/engine/JpegMarkers.h"
#include "photo_repair/engine/JpgRepair.h"
#include "photo_repair/engine/RepairState.h"
#include "photo_repair/engine/SaveFile.h"
#include "photo_repair/engine/WriterSteps.h"

#include <QFile>

using namespace jpeg;
using namespace writer_steps;

namespace {

bool IsApplicationSegment(quint16 marker)
{
    return marker >= 0xFFE0 && marker <= 0xFFEF;
}

// A frame of another type than these three is not part of the run, so a picture with no other
// frame fails the header check.
bool IsHeaderRunMarker(quint16 marker)
{
    switch (marker) {
    case kSOF0:
    case kSOF1:
    case kSOF2:
    case kDHT:
    case kDQT:
    case kDRI:
    case kCOM:
        return true;
    default:
        return false;
    }
}


// The driver halves a mark sum to count pictures: 2 / 2 and 3 / 2 both give 1, while 4 / 2 gives
// 2.
bool IsOneOrOneAndAHalfImages(qint32 markerSum)
{
    return markerSum == 2 || markerSum == 3; // exactly one picture of that kind
}

} // namespace

// Returns 1 when the list holds a quantisation table, a frame and a Huffman table, in any order,
// and a scan behind all three. The flags last for the whole walk, so other segments in between do
// no harm, and a missing start of image is accepted. A null list gives 0.
int CheckImageHeaderMarkers(const MarkerSegment *list)
{
    if (!list)
        return 0;
    bool soi = false, dqt = false, sof = false, dht = false, sos = false;
    const MarkerSegment *p = list;
    while (p) {
        if (!soi && p->marker == kSOI) {
            soi = true;
            p = p->next;
        }
        while (p && IsApplicationSegment(p->marker))
            p = p->next;
        while (p && IsHeaderRunMarker(p->marker)) {
            if (p->marker != kCOM && p->length == 0)
                return 0;
            if (p->marker == kDQT) {
                dqt = true;
                const quint8 selector = RepairState::Component3TableId;
                // A length of 67 is one 8-bit table: 2 length bytes, 1 for precision and number,
                // 64 values. The count must then be exactly one above the selector: selector 1
                // passes with 2 tables and fails with 1 or 3. A selector above 2 is not tested.
                if (p->length == 67 && selector <= 2 && RepairState::DqtTableCount != 1 + selector)
                    return 0;
            } else if (p->marker == kDHT) {
                dht = true;
            } else if (p->marker != kDRI && p->marker != kCOM) {
                sof = true;
            }
            p = p->next;
        }
        if (p && dqt && sof && dht && p->marker == kSOS) {
            sos = true;
            while (p && p->marker != kEOI)
                p = p->next;
            break;
        }
        if (dqt && sof && dht && sos)
            break;
        // Steps over what no branch above took, such as a second SOI or a scan ahead of its
        // tables; the walk would otherwise never leave it.
        if (p)
            p = p->next;
    }
    return dqt && sof && dht && sos ? 1 : 0;
}

int SaveFile::CheckHeaderMarkers()
{
    return CheckImageHeaderMarkers(RepairState::SegmentList);
}

// Copies entry index of the first record whose kind still has pictures to hand out. Taking a
// record lowers its kind's counter, so the calls depend on each other: with one APP1 and one APP13
// picture, the first call for index 0 uses up App1Images and the next passes over the APP1 record
// to reach APP13. Nothing is written when no record qualifies.
void SaveFile::ExtractEmbeddedImage(QIODevice &out, int index)
{
    if (index < 0 || index >= kMaxEmbeddedImages)
        return;
    QFile input(RepairState::InputPath);
    if (!input.open(QIODevice::ReadOnly))
        return;
    const size_t i = size_t(index);
    for (const MarkerSegment *record = RepairState::SegmentList; record; record = record->next) {
        const bool entries = record->imageLength[i] > 0 && record->imageStart[i] != 0;
        bool taken = false;
        if (record->marker == kAPP1 && entries && App1Images > 0) {
            --App1Images;
            taken = true;
        } else if (record->marker == kAPP2 && entries && App2Images > 0) {
            --App2Images;
            taken = true;
        } else if (record->marker == kAPP13 && App13Images > 0) {
            --App13Images;
            taken = true;
        } else if (record->marker == kSOI && entries && SoiImages > 0 && record->imageFound == 1) {
            --SoiImages;
            taken = true;
        }
        if (!taken)
            continue;
        const qint64 length = record->imageLength[i];
        const qint64 start = record->imageStart[i];
        // An APP13 record is taken without a look at its entries, so the range is tested here; an
        // empty one still costs its counter and ends the search.
        if (length > 0 && start > 0)
            CopyPicture(input, start, length, out);
        return;
    }
}

// Returns 0 only when a stop was requested before any work; 1 says nothing about success.
// ResultCode becomes 102 for a main picture with an incomplete header and 101 for a picture that
// fails the decoder, and a later failure overwrites an earlier code. An invalid main picture does
// not set stop, so its thumbnails are still tried.
int SaveFile::WriteRepairedFiles()
{
    if (RepairState::AbortRequested != 0)
        return 0;
    WriterFlag = 0;
    ResultCode = 0;

    if (RepairState::FolderCancelled != 1) {
        bool stop = SkipAnswered();
        // The main picture.
        if (!stop && CheckHeaderMarkers() == 0) {
            if (!RepairState::CurrentFileName.isEmpty())
                ++RepairState::InvalidFileCount;
            ResultCode = 102;
            RecordOutput(RepairState::RepairedFilePath, RepairState::CurrentFileName + QStringLiteral("    (Invalid File)"));
            RepairState::DhtReplacementLength = 0;
        } else if (!stop) {
            const PhotoCheck check = WriteAndCheck(RepairState::CurrentFileName,
                                                   [this](QIODevice &out) { WriteRepairedJpeg(out, 0); });
            if (check.verdict != PhotoVerdict::Failed) {
                if (CopyToTarget(*this, RepairState::RepairedFilePath))
                    RecordOutput(RepairState::RepairedFilePath, RepairState::CurrentFileName, &check);
            } else if (SkipAnswered()) {
                stop = true;
            } else {
                ResultCode = 101;
                RecordOutput(RepairState::RepairedFilePath, RepairState::CurrentFileName);
            }
        }

        // The thumbnails, at most two (the driver's cap).
        if (!stop && RepairState::RunMode == 2 && RepairState::ThumbnailFound == 1 && RepairState::SkipOnce == 0
            && EmbeddedImageCount > 0) {
            // True when at least one kind holds exactly one picture. The pictures then lie in
            // different records, each at index 0, so image is not advanced after a pass. With a
            // single kind of sum 4 it is false, and the passes take indexes 0 and 1.
            const bool single = IsOneOrOneAndAHalfImages(App1MarkerSum) || IsOneOrOneAndAHalfImages(App13MarkerSum)
                                || IsOneOrOneAndAHalfImages(App2MarkerSum)
                                || IsOneOrOneAndAHalfImages(SoiMarkerSum);
            int pass = 0;
            int image = 0;
            for (;;) {
                ExtractToTempFile([this, image](QIODevice &file) { ExtractEmbeddedImage(file, image); });
                bool firstSlot;
                if (single && pass > 0
                    && (App13Images <= 1 || IsOneOrOneAndAHalfImages(App2MarkerSum)
                        || IsOneOrOneAndAHalfImages(SoiMarkerSum))) {
                    // The picture of this pass was already extracted with the old index; the
                    // change here just sends it to the second thumbnail's name and path.
                    image = 1;
                    firstSlot = false;
                } else {
                    firstSlot = image == 0;
                }
                if (SkipAnswered())
                    break;

                // The first slot keeps the main picture's records (its writer
                // passes over them), the second starts from an empty list.
                if (RepairState::TempFileState == 1) {
                    if (firstSlot)
                        ForgetEarlierPicture();
                    else
                        FreeMarkerLists();
                }
                RescanTempFile(false);

                const QString &name = firstSlot ? RepairState::Thumbnail1Name : RepairState::Thumbnail2Name;
                const QString &path = firstSlot ? RepairState::Thumbnail1Path : RepairState::Thumbnail2Path;
                const PhotoCheck check = WriteAndCheck(
                    name, [this, firstSlot](QIODevice &out) { WriteRepairedJpeg(out, firstSlot ? 1 : 0); });
                if (check.verdict != PhotoVerdict::Failed) {
                    if (CopyToTarget(*this, path))
                        RecordOutput(path, name, &check);
                } else if (SkipAnswered()) {
                    break;
                } else {
                    ResultCode = 101;
                    RecordOutput(path, name);
                }

                if (!single)
                    ++image;
                ++pass;
                // Uses up the driver's count, which the condition above guarantees to be at least
                // 1: a count of 2 gives two passes.
                if (--EmbeddedImageCount <= 0)
                    break;
            }
        }
    }
    CleanUp();
    return 1;
}
