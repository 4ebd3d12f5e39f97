// The check of a healthy HEIC sample before a damaged HEIC photo is rebuilt
// with its help: how many HEVC coded slices it holds, how large each is, and
// the picture layout that count stands for.
#include "photo_repair/engine/JpgRepair.h"
#include "photo_repair/engine/RepairFileReader.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace {

// A coded slice's NAL unit starts with its 2-byte header (IDR types 19 and
// 20) and the first 2 bytes of the slice header.
bool IsSliceStart(quint32 bytes)
{
    switch (bytes) {
    case 0x2801AF80:
    case 0x2801AF84:
    case 0x2801AF87:
    case 0x2801AEE0:
    case 0x2601AFB0:
    case 0x2601AFE0:
        return true;
    default:
        return false;
    }
}

// The layout flags (1 to 16) a slice count stands for; 36 and 25 set two.
void SetLayoutFlags(quint32 count)
{
    struct Row
    {
        int flag;
        std::initializer_list<quint32> counts;
    };
    static const Row kRows[] = {
        {1, {6, 35, 55}}, {2, {48}},      {3, {36}},      {4, {25}},     {5, {40, 42}},       {6, {28}},
        {7, {49, 71}},    {8, {37, 50}},  {9, {41, 61}},  {10, {31, 36}}, {11, {26}},         {12, {29}},
        {13, {25, 33, 51}}, {14, {22}},   {15, {267, 433}}, {16, {43}},
    };
    RepairState::HeicLayoutFlags.fill(0);
    for (const Row &row : kRows) {
        for (quint32 c : row.counts) {
            if (c == count)
                RepairState::HeicLayoutFlags[size_t(row.flag - 1)] = 1;
        }
    }
}

} // namespace

quint32 jpg_repair::CheckHeicSample(QString path)
{
    RepairState::HevcSliceCount = 0;
    RepairState::HeicLayoutFlags.fill(0);
    HeicScanPos = 0;

    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return 0;
    SampleFileName = QFileInfo(path).fileName();
    const qint64 size = file.size();
    if (size > kLargestRepairFile)
        return 0; // positions are 32-bit in the engine: such samples are refused
    SampleFileSize = quint32(size);
    RepairFileReader reader(&file);

    // The first slice; its 4-byte length prefix stands before it.
    quint64 p = 0;
    bool found = false;
    for (; p <= SampleFileSize && !RepairState::AbortRequested; ++p) {
        if (IsSliceStart(reader.BigEndian32(qint64(p)))) {
            found = true;
            break;
        }
    }
    if (found && p >= 4) {
        // Positions are 64-bit here: a prefix that would carry a 32-bit
        // position round (FF FF FF FC) takes the walk past the end instead.
        HeicScanPos = p - 4;
        quint64 unitLength = 0;
        while (HeicScanPos <= SampleFileSize && !RepairState::AbortRequested) {
            HeicScanPos += unitLength;
            if (HeicScanPos < quint64(SampleFileSize) + 4) {
                const quint32 raw = reader.BigEndian32(qint64(HeicScanPos));
                unitLength = BigEndian & 0xFF ? raw : qbswap(raw);
            }
            HeicScanPos += 4;
            if (IsSliceStart(reader.BigEndian32(qint64(HeicScanPos)))) {
                if (RepairState::HevcSliceCount < quint32(kKeptSliceSizes))
                    SliceNalSizes[RepairState::HevcSliceCount] = qint32(unitLength + 4);
                ++RepairState::HevcSliceCount;
            }
        }
    }
    SetLayoutFlags(RepairState::HevcSliceCount);
    return RepairState::HevcSliceCount;
}
