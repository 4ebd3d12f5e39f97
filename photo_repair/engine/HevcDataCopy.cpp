// The last step of a HEIC rebuild: where the damaged file's coded picture
// data begins, and its copy behind the boxes the rebuild wrote. A coded unit
// is a 32-bit length prefix and an HEVC NAL unit; the first four bytes of a
// picture's first slice (NAL header of an IDR picture, then the start of the
// slice segment header) mark the units to copy.
#include "photo_repair/engine/JpgRepair.h"
#include "photo_repair/engine/RepairFileReader.h"
#include "photo_repair/engine/RepairState.h"
#include "photo_repair/heic/HevcSlices.h"

#include <QtEndian>

#include <vector>

namespace {

// Copies length bytes of in from `from` to out, in pieces, and only the
// bytes that are there.
void CopyBytes(QIODevice &in, qint64 from, qint64 length, QIODevice &out)
{
    constexpr qint64 kPiece = 1 << 20;
    if (length <= 0 || !in.seek(from))
        return;
    std::vector<char> piece(size_t(qMin(kPiece, length)));
    for (qint64 done = 0; done < length;) {
        const qint64 got = in.read(piece.data(), qMin(kPiece, length - done));
        if (got <= 0 || out.write(piece.data(), got) != got)
            return;
        done += got;
    }
}

} // namespace

void jpg_repair::FindHevcDataStart(const QString &name)
{
    QIODevice *input = RepairState::HeicInput && RepairState::HeicInput->isOpen() ? RepairState::HeicInput.get()
                                                                                   : nullptr;
    QIODevice *output = RepairState::HeicOutput && RepairState::HeicOutput->isOpen()
                            ? RepairState::HeicOutput.get()
                            : nullptr;
    const qint64 size = input ? input->size() : 0;
    RepairFileReader reader(input);

    // The first slice start; the data begin with its length prefix.
    qint64 dataStart = 0;
    bool found = false;
    for (qint64 pos = 0; size != 0; ++pos) {
        if (pos >= size || RepairState::AbortRequested) {
            dataStart = qMin(pos, size);
            break;
        }
        if (IsHevcSliceStart(reader.BigEndian32(pos))) {
            dataStart = pos - 4;
            found = true;
            break;
        }
    }
    if (input && dataStart >= 0)
        input->seek(dataStart);

    if (input && output && RepairState::HeicCopyWhole == 1) {
        if (dataStart > 0 && size - dataStart != 0)
            CopyBytes(*input, dataStart, size - dataStart, *output);
    } else if (input && output && RepairState::HeicCopyUnits == 1) {
        const qint64 scanStart = found ? qMax<qint64>(0, dataStart) : 0;
        const quint32 wanted = RepairState::HeicUnitCount;
        quint32 copied = 0;
        for (qint64 pos = scanStart; wanted > 1 && copied < wanted - 1 && pos < size;) {
            if (pos < 4 || !IsOneOf(reader.BigEndian32(pos), kHevcCopiedSliceStarts)) {
                ++pos; // no room for a prefix, or not a unit to copy
                continue;
            }
            quint32 length = reader.BigEndian32(pos - 4);
            if (BigEndian == 0)
                length = qbswap(length);
            // The prefix and the unit, as far as the file holds them.
            CopyBytes(*input, pos - 4, qMin<qint64>(qint64(length) + 4, size - (pos - 4)), *output);
            ++copied;
            pos += qint64(length) + 1;
        }
    }

    RepairState::HeicCopyWhole = 0;
    RepairState::HeicCopyUnits = 0;
    RepairState::HeicUnitCount = 0;
    if (RepairState::HeicOutput)
        RepairState::HeicOutput->close();
    RepairState::HeicOutput.reset();
    if (RepairState::HeicInput)
        RepairState::HeicInput->close();
    RepairState::HeicInput.reset();
    RepairState::OutputNames.append(name);
}
