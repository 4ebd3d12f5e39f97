// Quantisation-table completion over arbitrary captured state: the three
// prefixes, the segment length and index, the table count and the patch
// flags come from the input. Whatever they are, exactly the buffer of the
// segment length may change, DqtNoMatch tells whether it did, and the
// prefix length is always 1..25 (the sanitizers watch the buffers).
//
// Input: 75 prefix bytes, then length selector, index, table count, flags.
#include "photo_repair/engine/RepairState.h"
#include "photo_repair/quantization/Quantization.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

template <size_t N>
bool Filled(const std::array<quint8, N> &buffer, quint8 value)
{
    for (quint8 b : buffer)
        if (b != value)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 79)
        return 0;
    RepairState::Reset();
    std::memcpy(RepairState::DqtPrefix0.data(), data, 25);
    std::memcpy(RepairState::DqtPrefix1.data(), data + 25, 25);
    std::memcpy(RepairState::DqtPrefix2.data(), data + 50, 25);
    static const int kLengths[] = {67, 132, 197, 0, 262, 65535};
    const int length = kLengths[data[75] % 6];
    RepairState::DqtSegmentLength = length;
    RepairState::DqtSegmentIndex = int(data[76] % 5) - 1;
    RepairState::DqtTableCount = data[77] % 5;
    RepairState::DqtPairPatched = data[78] & 1;
    RepairState::DqtTriplePatched = data[78] >> 1 & 1;
    RepairState::DqtSegment1.fill(0xA5);
    RepairState::DqtSegment2.fill(0xA5);
    RepairState::DqtSegment3.fill(0xA5);
    const int index = RepairState::DqtSegmentIndex;

    Quantization quantization;
    const quint8 *taken = quantization.CompleteDqtTables();

    Check(RepairState::DqtNoMatch == (taken ? 0 : 1));
    Check(RepairState::DqtSegmentIndex == index);
    Check(length == 67 || Filled(RepairState::DqtSegment1, 0xA5));
    Check(length == 132 || Filled(RepairState::DqtSegment2, 0xA5));
    Check(length == 197 || Filled(RepairState::DqtSegment3, 0xA5));
    if (!taken)
        return 0;
    if (length == 67) {
        Check(taken == RepairState::DqtSegment1.data());
        Check(index >= 0 && index <= 2);
        for (int i = 5; i < 69; ++i)
            Check(taken[i] != 0);
    } else {
        Check(taken == (length == 132 ? RepairState::DqtSegment2.data() : RepairState::DqtSegment3.data()));
        Check(taken[0] == 0xFF && taken[1] == 0xDB && (taken[2] << 8 | taken[3]) == length);
    }
    return 0;
}
