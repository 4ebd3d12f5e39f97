// The HEIC structure check and the header rebuild over arbitrary bytes, in
// memory. Whatever the bytes: the check's result agrees with the state it
// leaves (the input kept open only on 1, exactly one copy mode then), and a
// rebuilt header is well formed: a 24-byte ftyp, a meta box whose size is
// the bytes written, ending in an iloc of 16 + 16 x item_count bytes, then
// an mdat header running to the end; tile extents follow each other from
// right behind it.
//
// Input: byte 0 bit 0 clear: the rebuild runs after a passing check, on the
// check's own census and class; set: it runs whatever the check said, with
// the class of layout flag (byte 1 & 15) + 1, the order of byte 1 bit 4,
// iinf distance 99 + bit 5, and slice sizes and count from the bytes; then
// the file.
#include "photo_repair/engine/JpgRepair.h"
#include "photo_repair/engine/RepairState.h"

#include <QBuffer>
#include <QtEndian>

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

quint32 Be32(const QByteArray &bytes, qint64 at)
{
    return at >= 0 && at + 4 <= bytes.size() ? qFromBigEndian<quint32>(bytes.constData() + at) : 0;
}

void CheckHeader(const QByteArray &out)
{
    Check(out.size() >= 24 + 4 + 8 && Be32(out, 0) == 24 && out.mid(4, 4) == "ftyp");
    const qint64 metaEnd = 24 + qint64(Be32(out, 24));
    Check(out.mid(28, 4) == "meta" && out.size() == metaEnd + 8);
    Check(Be32(out, metaEnd) == 0 && out.mid(metaEnd + 4, 4) == "mdat");
    // The iloc is the meta box's last child.
    qint64 iloc = -1;
    for (qint64 at = metaEnd - 16; at >= 28; at -= 16) {
        if (Be32(out, at) == quint32(metaEnd - at) && out.mid(at + 4, 4) == "iloc") {
            iloc = at;
            break;
        }
    }
    Check(iloc > 0);
    const int count = qFromBigEndian<quint16>(out.constData() + iloc + 14);
    Check(16 + 16 * count == metaEnd - iloc);
    quint64 next = quint64(metaEnd) + 8;
    for (int i = 0; i < count; ++i) {
        const qint64 e = iloc + 16 + 16 * i;
        const int method = qFromBigEndian<quint16>(out.constData() + e + 2) & 0xF;
        const quint32 offset = Be32(out, e + 8);
        const quint32 length = Be32(out, e + 12);
        if (method == 1) { // the grid: the start of idat
            Check(offset == 0 && length == 8);
        } else if (offset != 0) { // a tile: right behind the one before
            Check(offset == next);
            next += length;
        } else { // an item whose data are not carried over
            Check(length == 0);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const bool forced = data[0] & 1;
    const QByteArray file(reinterpret_cast<const char *>(data + 2), int(size - 2));
    RepairState::Reset();
    jpg_repair engine;

    auto input = std::make_unique<QBuffer>();
    input->setData(file);
    Check(input->open(QIODevice::ReadOnly));
    const int result = engine.CheckHeicStructureOn(std::move(input), QStringLiteral("f.heic"));
    Check(result == RepairState::HeicCheckResult);
    Check(bool(RepairState::HeicInput) == (result == 1));
    Check(result == 0 || RepairState::HeicCopyWhole + RepairState::HeicCopyUnits == 1);
    Check(result == 1 || RepairState::HeicCopyWhole + RepairState::HeicCopyUnits == 0);
    Check(RepairState::HeicTileUnknown == 0 || result == 0);
    if (!forced && result == 0)
        return 0;

    quint32 distance = RepairState::HeicIinfDistance;
    if (forced) {
        RepairState::HeicLayoutFlags.fill(0);
        RepairState::HeicLayoutFlags[data[1] & 15] = 1;
        RepairState::HeicCopyWhole = data[1] & 16 ? 0 : 1;
        RepairState::HeicCopyUnits = data[1] & 16 ? 1 : 0;
        distance = 99 + (data[1] >> 5 & 1);
        RepairState::HevcSliceCount = quint32(file.size() % 500);
        for (int i = 0; i < jpg_repair::kKeptSliceSizes; ++i)
            engine.SliceNalSizes[size_t(i)] = i < file.size() ? quint8(file[i]) * 97 : 0;
    }
    QBuffer source;
    source.setData(file);
    Check(source.open(QIODevice::ReadOnly));
    QBuffer out;
    Check(out.open(QIODevice::ReadWrite));
    if (engine.WriteRebuiltHeic(source, distance, out))
        CheckHeader(out.data());
    else
        Check(!engine.HeicFailure.isEmpty());
    RepairState::Reset();
    return 0;
}
