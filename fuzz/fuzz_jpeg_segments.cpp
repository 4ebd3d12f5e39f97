// The segment-list builder, the Huffman table lookup and the HEIC sample
// check over arbitrary bytes: every FF of the input is handed to the builder
// as a segment of both lists, every DHT-looking head to the lookup, and the
// whole input is checked as a HEIC sample.
//
// Input: byte 0 flags (bit 0 second image, 1 several images, 2 DHT length
// fits, 3 repair loop active, 4 big-endian lengths, 5 sub-image scan),
// byte 1 the DHT segment count (mod 4); then the file.
#include "photo_repair/engine/HuffmanCatalogue.h"
#include "photo_repair/engine/JpgRepair.h"
#include "photo_repair/engine/RepairFileReader.h"
#include "photo_repair/engine/RepairState.h"

#include "platform/PrivateTempFolder.h"

#include <QFile>

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

constexpr size_t kHeader = 2;
constexpr int kMaxRecords = 200;

void CheckList(const MarkerSegment *list, qint64 size)
{
    for (const MarkerSegment *s = list; s; s = s->next) {
        Check(s->length == 0 || s->length < size - (s->offset - 2));
        for (int i = 0; i < kMaxEmbeddedImages && s->imageLength[size_t(i)]; ++i) {
            Check(s->imageStart[size_t(i)] >= 0 && s->imageStart[size_t(i)] < size);
            Check(s->imageLength[size_t(i)] >= 6 && s->imageStart[size_t(i)] + s->imageLength[size_t(i)] <= size);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < kHeader)
        return 0;
    const QByteArray file(reinterpret_cast<const char *>(data + kHeader), int(size - kHeader));
    RepairState::Reset();
    RepairState::SetCurrentFileBytes(file);
    RepairState::ScannedFileSize = file.size();
    RepairState::SeveralImages = data[0] >> 1 & 1;
    RepairState::RepairLoopActive = data[0] >> 3 & 1;
    RepairState::SubImageScanActive = data[0] >> 5 & 1;

    jpg_repair engine;
    engine.SecondImageFound = data[0] & 1;
    engine.DhtLengthFits = data[0] >> 2 & 1;
    engine.BigEndian = data[0] >> 4 & 1;

    RepairFileReader &reader = CurrentFileReader();
    int records = 0;
    for (qint64 p = reader.Find(0, file.size(), 0xFF); p < file.size() && records < kMaxRecords;
         p = reader.Find(p + 1, file.size(), 0xFF), ++records) {
        std::array<quint8, kSegmentHeadBytes> head{};
        reader.Read(p, head.data(), head.size());
        engine.AppendSegment(RepairState::SegmentList, RepairState::SegmentListTail, head.data(), p);
        engine.AppendSecondSegment(RepairState::SecondSegmentList, RepairState::SecondSegmentListTail, head.data(), p);
        engine.AppendStrayMarker(RepairState::StrayMarkerList, RepairState::StrayMarkerListTail, quint64(p));
        if (head[1] == 0xC4) {
            RepairState::DhtSegmentCount = data[1] & 3;
            const qint32 before = RepairState::DhtReplacementLength;
            Hoffmann().FindStandardTable(head.data(), head[2] << 8 | head[3]);
            const qint32 after = RepairState::DhtReplacementLength;
            Check(after == 0 || after == before || after == (head[2] << 8 | head[3]) + 2);
            Check(after <= 420);
        }
    }
    CheckList(RepairState::SegmentList, file.size());
    CheckList(RepairState::SecondSegmentList, file.size());

    static const QString sample = platform::PrivateTempFolder() + QStringLiteral("/fuzz-sample.heic");
    QFile out(sample);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(file) == file.size()) {
        out.close();
        const quint32 count = engine.CheckHeicSample(sample);
        Check(count <= quint32(file.size() / 4 + 1));
    }

    FreeMarkerLists();
    FreeSecondSegmentList();
    return 0;
}
