/*
 * Decides whether a photo can lend its header or boxes to a damaged one. The suffix selects one of
 * two checks, and each stops at the first stage that fails, leaving usable false and a sentence in
 * why. The JPEG check gathers the header parts, compares the tables present with those the frame
 * and scan call for, and decodes the photo last. The HEIC check counts coded slices, walks the
 * boxes and looks for a matching camera profile, then puts the engine's shared census back.
 */
#include "photo_repair/engine/RepairSample.h"

#include "photo_repair/engine/JpegDecodeCheck.h"
#include "photo_repair/engine/JpegHeaderParts.h"
#include "photo_repair/engine/JpgRepair.h"
#include "photo_repair/engine/PhotoRoads.h"
#include "photo_repair/engine/RepairFileReader.h"
#include "photo_repair/heic/HeicBoxes.h"

#include <QFileInfo>
#include <QStringList>

namespace {

QString Sentence(const char *text)
{
    return QString::fromLatin1(text);
}

QString Listed(const std::vector<quint32> &counts)
{
    QStringList words;
    for (quint32 count : counts)
        words << QString::number(count);
    return JoinedWords(words, QStringLiteral("or"));
}

// The switch has no default label, so a compiler can warn when a new order is added; None leaves
// it for the sentence at the end.
QString OrderWords(HeicOrder order)
{
    switch (order) {
    case HeicOrder::MetaFirst:
        return QStringLiteral("its item boxes before the picture data");
    case HeicOrder::MdatFirst:
        return QStringLiteral("its picture data before the item boxes");
    case HeicOrder::None:
        break;
    }
    return QStringLiteral("its boxes in neither known order");
}

// The engine's census of the sample without disturbing the damaged file's:
// the count and the layout flags are process-wide.
struct HeicCensusKept
{
    // The values are copied when the object is made, so it must exist before the engine counts
    // anything.
    quint32 count = RepairState::HevcSliceCount;
    std::array<qint32, 16> flags = RepairState::HeicLayoutFlags;
    ~HeicCensusKept()
    {
        RepairState::HevcSliceCount = count;
        RepairState::HeicLayoutFlags = flags;
    }
};

// Needs a readable file below the size limit, and then a profile that fits. The engine opens the
// path itself, while the box walk reads through the handle opened here.
SampleFitness CheckHeicSample(const QString &path)
{
    SampleFitness fitness;
    const std::unique_ptr<QFile> file = OpenHeicForReading(path);
    if (!file) {
        fitness.why = Sentence("The sample cannot be read.");
        return fitness;
    }
    if (!HeicSizeFits(*file)) {
        fitness.why = Sentence("The sample is 4 GiB or larger, more than a photo holds.");
        return fitness;
    }
    // Declared before the engine, it is destroyed after it, so the old census is back in place on
    // either return below.
    const HeicCensusKept kept;
    jpg_repair engine;
    const quint32 slices = engine.CheckHeicSample(path);
    RepairFileReader reader(file.get());
    const quint64 size = quint64(file->size());
    const HeicOrder order = WalkHeicBoxes(reader, size).order;
    HeicProfile profile;
    // The lookup needs the box order, the slice count and the number of listed items together. A
    // file without a known order is turned away before it.
    if (order != HeicOrder::None
        && FindHeicProfile(order, slices, FindHeicItemList(reader, size).count, &profile) == HeicProfileResult::Found) {
        fitness.usable = true;
        return fitness;
    }
    // Each arg call fills the lowest marker left, so the calls must keep the order of the numbers.
    // One slice with the item boxes first reads "it has 1 coded slice and its item boxes before
    // the picture data".
    fitness.why = QStringLiteral("The sample matches no camera profile this repair knows: it has %1 coded %2 "
                                 "and %3, while the known profiles are photos with their item boxes first and "
                                 "%4 slices, and photos with their picture data first and %5 slices.")
                      .arg(slices)
                      .arg(slices == 1 ? QStringLiteral("slice") : QStringLiteral("slices"))
                      .arg(OrderWords(order))
                      .arg(Listed(KnownSliceCounts(HeicOrder::MetaFirst)))
                      .arg(Listed(KnownSliceCounts(HeicOrder::MdatFirst)));
    return fitness;
}

SampleFitness CheckJpegSample(const QString &path)
{
    SampleFitness fitness;
    QFile file(path);
    // isFile is asked first, so a folder or a named pipe is refused without being opened.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        fitness.why = Sentence("The sample cannot be read.");
        return fitness;
    }
    if (file.size() > kLargestRepairFile) {
        fitness.why = Sentence("The sample is 2 GiB or larger, more than a photo holds.");
        return fitness;
    }
    RepairFileReader reader(&file);
    const JpegHeaderParts parts = ReadJpegHeader(reader, file.size());
    // Only a file with none of the four parts is called no JPEG at all. A single part found is
    // enough to go on and name what is lacking.
    if (parts.frame.isEmpty() && parts.scan.isEmpty() && parts.quantTables.empty() && parts.huffmanTables.empty()) {
        fitness.why = Sentence("The sample is not a JPEG photo: it holds no frame header, tables or scan header "
                               "to lend.");
        return fitness;
    }
    QStringList missing;
    if (parts.frame.isEmpty())
        missing << QStringLiteral("frame header");
    // A scan header that is there but does not pass SoundScan against the frame is reported like
    // an absent one.
    if (parts.scan.isEmpty() || !SoundScan(parts.scan, parts.frame))
        missing << QStringLiteral("scan header");
    // Without a frame (a scan) the tables it needs are unknown: any will do.
    bool quant = parts.frame.isEmpty() ? !parts.quantTables.empty() : true;
    bool huffman = parts.scan.isEmpty() ? !parts.huffmanTables.empty() : true;
    // Every table number called for must be present. If tables 0 and 1 are needed and only 0 is
    // there, quant stays true for 0, turns false for 1 and cannot become true again.
    for (quint8 n : QuantTablesNeeded(parts.frame))
        quant = quant && parts.quantTables.count(n) == 1;
    for (quint8 n : HuffmanTablesNeeded(parts.scan, parts.frame))
        huffman = huffman && parts.huffmanTables.count(n) == 1;
    if (!quant)
        missing << QStringLiteral("quantisation tables");
    if (!huffman)
        missing << QStringLiteral("Huffman tables");
    // The gaps are collected first, so one sentence names them all.
    if (!missing.isEmpty()) {
        fitness.why = QStringLiteral("The sample has no sound %1: choose a healthy photo from the same camera.")
                          .arg(JoinedWords(missing, QStringLiteral("and")));
        return fitness;
    }
    // Decoding comes last because it works through the whole picture, and a missing part gives the
    // user a clearer reason than a decoder message.
    const PhotoCheck check = CheckJpegFile(path);
    if (check.verdict == PhotoVerdict::Failed) {
        fitness.why = QStringLiteral("The sample does not decode itself (%1): choose a healthy photo from the same "
                                     "camera.")
                          .arg(check.decoderMessage);
        return fitness;
    }
    fitness.usable = true;
    return fitness;
}

} // namespace

// The suffix alone decides, not the content: a HEIC photo named with a JPEG suffix goes through
// the JPEG check.
SampleFitness CheckRepairSample(const QString &path)
{
    switch (PhotoRoadOf(QFileInfo(path).suffix())) {
    case PhotoRoad::Jpeg:
        return CheckJpegSample(path);
    case PhotoRoad::Heic:
        return CheckHeicSample(path);
    case PhotoRoad::RawPreview:
    case PhotoRoad::None:
        break;
    }
    SampleFitness fitness;
    fitness.why = Sentence("Only a JPEG or a HEIC photo can serve as a sample.");
    return fitness;
}

// Runs the whole check again. The result is empty when the sample is usable, and tells of an
// unreadable or too large file when that was the obstacle.
QString UnknownHeicSampleSentence(const QString &path)
{
    return CheckHeicSample(path).why;
}
