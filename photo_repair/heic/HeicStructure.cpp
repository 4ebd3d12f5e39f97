// What the HEIC rebuild must know of a file before it writes anything: where
// its coded slices are and how long each is (the census), the tile class
// the slice count names, and which of the two box layouts the file follows.
#include "photo_repair/engine/JpgRepair.h"
#include "photo_repair/engine/PhotoRoads.h"
#include "photo_repair/engine/RepairFileReader.h"
#include "photo_repair/heic/HeicBoxes.h"
#include "photo_repair/heic/HevcSlices.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <sys/stat.h>

namespace {

// The layout flags (1 to 16) a slice count sets; 36 and 25 set two.
struct ClassRow
{
    int flag;
    std::initializer_list<quint32> counts;
};
const ClassRow kClasses[] = {
    {1, {6, 35, 55}},   {2, {48}},     {3, {36}},       {4, {25}},      {5, {40, 42}}, {6, {28}},
    {7, {49, 71}},      {8, {37, 50}}, {9, {41, 61}},   {10, {31, 36}}, {11, {26}},    {12, {29}},
    {13, {25, 33, 51}}, {14, {22}},    {15, {267, 433}}, {16, {43}},
};

// Sets the layout flags of count; false when it names no class.
bool SelectTileClass(quint32 count)
{
    bool known = false;
    RepairState::HeicLayoutFlags.fill(0);
    for (const ClassRow &row : kClasses) {
        for (quint32 c : row.counts) {
            if (c == count) {
                RepairState::HeicLayoutFlags[size_t(row.flag - 1)] = 1;
                known = true;
            }
        }
    }
    return known;
}

} // namespace

std::vector<quint32> SliceCountsOfLayoutFlag(int flag)
{
    std::vector<quint32> counts;
    for (const ClassRow &row : kClasses) {
        if (row.flag == flag)
            counts.insert(counts.end(), row.counts.begin(), row.counts.end());
    }
    return counts;
}

namespace {

bool IsRegularFile(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

std::unique_ptr<QFile> OpenHeicForReading(const QString &path)
{
    auto file = std::make_unique<QFile>(path);
    if (!IsRegularFile(path) || !file->open(QIODevice::ReadOnly))
        return nullptr;
    return file;
}

bool HeicSizeFits(const QIODevice &file)
{
    return quint64(file.size()) <= kLargestHeicFile;
}

void SetHeicOrder(HeicOrder order)
{
    RepairState::HeicCopyWhole = order == HeicOrder::MetaFirst ? 1 : 0;
    RepairState::HeicCopyUnits = order == HeicOrder::MdatFirst ? 1 : 0;
}

void jpg_repair::CountSlices(RepairFileReader &reader, quint64 size)
{
    RepairState::HevcSliceCount = 0;
    HeicScanPos = 0;
    // The first slice; its 4-byte length prefix stands before it.
    quint64 p = 0;
    for (;; ++p) {
        if (p > size || RepairState::AbortRequested)
            return;
        if (IsHevcSliceStart(BoxWord(reader, p)))
            break;
    }
    if (p < 4)
        return; // no room for its prefix
    // Every unit is stepped over by its own length; only slices count.
    // Positions are 64-bit: a length that would carry a 32-bit position
    // round takes the walk past the end instead.
    HeicScanPos = p - 4;
    quint64 length = 0;
    while (HeicScanPos <= size && !RepairState::AbortRequested) {
        HeicScanPos += length;
        if (HeicScanPos < size + 4) {
            const quint32 raw = BoxWord(reader, HeicScanPos);
            length = BigEndian & 0xFF ? raw : qbswap(raw);
        }
        HeicScanPos += 4;
        if (IsHevcSliceStart(BoxWord(reader, HeicScanPos))) {
            if (RepairState::HevcSliceCount < quint32(kKeptSliceSizes))
                SliceNalSizes[RepairState::HevcSliceCount] = qint32(length + 4);
            ++RepairState::HevcSliceCount;
        }
    }
}

quint32 jpg_repair::CheckHeicSample(QString path)
{
    RepairState::HevcSliceCount = 0;
    RepairState::HeicLayoutFlags.fill(0);
    HeicScanPos = 0;
    const std::unique_ptr<QFile> file = OpenHeicForReading(path);
    if (!file || !HeicSizeFits(*file))
        return 0;
    SampleFileName = QFileInfo(path).fileName();
    SampleFileSize = quint32(file->size());
    RepairFileReader reader(file.get());
    CountSlices(reader, SampleFileSize);
    SelectTileClass(RepairState::HevcSliceCount);
    return RepairState::HevcSliceCount;
}

int jpg_repair::CheckHeicStructure(const QString &path)
{
    qCDebug(lcPhotoRepair) << "HEIC repair: structure check" << path;
    return CheckHeicStructureOn(OpenHeicForReading(path), QFileInfo(path).fileName());
}

int jpg_repair::CheckHeicStructureOn(std::unique_ptr<QIODevice> input, const QString &name)
{
    RepairState::HevcSliceCount = 0;
    RepairState::HeicCheckResult = 0;
    RepairState::HeicLayoutFlags.fill(0);
    RepairState::HeicTileUnknown = 0;
    SetHeicOrder(HeicOrder::None);
    HeicScanPos = 0;
    RepairState::HeicInput.reset(); // one left open by an earlier check
    if (!input) {
        HeicFailure = QStringLiteral("cannot be read");
        return 0;
    }
    if (!HeicSizeFits(*input)) {
        HeicFailure = QStringLiteral("4 GiB or larger");
        return 0;
    }
    HeicFailure = QStringLiteral("not recognised");
    SampleFileName = name;
    SampleFileSize = quint32(input->size());
    FileSize = input->size();
    RepairFileReader reader(input.get());
    CountSlices(reader, SampleFileSize);
    if (!SelectTileClass(RepairState::HevcSliceCount)) {
        RepairState::HeicTileUnknown = 1;
        return 0; // the boxes are not examined
    }
    const HeicBoxWalk walk = WalkHeicBoxes(reader, SampleFileSize);
    if (walk.order == HeicOrder::None)
        return 0;
    SetHeicOrder(walk.order);
    if (walk.order == HeicOrder::MetaFirst)
        RepairState::HeicIinfDistance = walk.iinfDistance;
    RepairState::HeicCheckResult = 1;
    RepairState::HeicInput = std::move(input);
    HeicFailure.clear();
    return 1;
}

void jpg_repair::CountHevcSlices(const QString &path)
{
    RepairState::HevcSliceCount = 0;
    HeicScanPos = 0;
    RepairState::HeicInput.reset();
    std::unique_ptr<QFile> file = OpenHeicForReading(path);
    if (!file || !HeicSizeFits(*file))
        return;
    SampleFileName = QFileInfo(path).fileName();
    SampleFileSize = quint32(file->size());
    FileSize = file->size();
    RepairFileReader reader(file.get());
    CountSlices(reader, SampleFileSize);
    RepairState::HeicInput = std::move(file);
}

int jpg_repair::CheckSampleStructure(const QString &path)
{
    const std::unique_ptr<QFile> sample = OpenHeicForReading(path);
    if (!sample || !HeicSizeFits(*sample))
        return 0;
    RepairFileReader reader(sample.get());
    const HeicBoxWalk walk = WalkHeicBoxes(reader, quint64(sample->size()));
    SetHeicOrder(walk.order);
    if (walk.order == HeicOrder::MetaFirst)
        RepairState::SampleIinfDistance = walk.iinfDistance;
    return 0;
}
