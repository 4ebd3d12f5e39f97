#include "photo_repair/quantization/CandidateMatching.h"

#include "photo_repair/engine/RepairState.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <cstring>

namespace dqt {

const std::array<quint8, 64> kZigzagToNatural = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

namespace {

// T.81 Annex K, tables K.1 and K.2, in natural (row by row) order.
constexpr std::array<int, 64> kLuminance = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,  //
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,  //
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,  //
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99,
};
constexpr std::array<int, 64> kChrominance = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, //
    24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99, //
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, //
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
};

std::vector<quint8> SegmentBytes(std::initializer_list<const Table *> tables)
{
    const int length = 2 + 65 * int(tables.size());
    std::vector<quint8> bytes;
    bytes.reserve(size_t(length + 2));
    bytes.push_back(0xFF);
    bytes.push_back(0xDB);
    bytes.push_back(quint8(length >> 8));
    bytes.push_back(quint8(length));
    quint8 id = 0;
    for (const Table *table : tables) {
        bytes.push_back(id++);
        bytes.insert(bytes.end(), table->begin(), table->end());
    }
    return bytes;
}

bool Agrees(const std::array<quint8, 25> &prefix, const quint8 *values, int prefixLength)
{
    return std::memcmp(prefix.data(), values, size_t(prefixLength)) == 0;
}

const std::array<quint8, 25> &PrefixOf(int k)
{
    return k == 0 ? RepairState::DqtPrefix0 : k == 1 ? RepairState::DqtPrefix1 : RepairState::DqtPrefix2;
}

bool PairAgrees(const CandidateSet &set, PairTest test, int p)
{
    switch (test) {
    case PairTest::BothTables:
        return Agrees(RepairState::DqtPrefix0, set.TableValues(0), p)
            && Agrees(RepairState::DqtPrefix1, set.TableValues(1), p);
    case PairTest::EitherTable:
        return Agrees(RepairState::DqtPrefix0, set.TableValues(0), p)
            || Agrees(RepairState::DqtPrefix1, set.TableValues(1), p);
    case PairTest::FirstSet:
        return true;
    }
    return false;
}

const CandidateSet *TakePair(const CandidateLists &lists, int p)
{
    const bool patched = RepairState::DqtPairPatched == 1;
    for (const CandidateSet &set : lists.twoTable) {
        PairTest test = patched ? lists.patchedPairTest : lists.pairTest;
        if (patched && set.bothTablesWhenPatched)
            test = PairTest::BothTables;
        if (!PairAgrees(set, test, p))
            continue;
        if (lists.requiredSecondFirstValue != 0 && RepairState::DqtPrefix1[0] != lists.requiredSecondFirstValue)
            continue;
        return &set;
    }
    return nullptr;
}

const CandidateSet *TakeTriple(const CandidateLists &lists, int p)
{
    const bool patched = RepairState::DqtTriplePatched == 1;
    for (const CandidateSet &set : lists.threeTable) {
        if (set.TableCount() != 3)
            continue;
        bool taken = !patched;
        for (int k = 0; k < 3; ++k) {
            const bool agrees = Agrees(PrefixOf(k), set.TableValues(k), p);
            if (patched && agrees) {
                taken = true; // any one table, tried in the order 0, 1, 2
                break;
            }
            if (!patched && !agrees) {
                taken = false; // all three, each only after the one before
                break;
            }
        }
        if (taken)
            return &set;
    }
    return nullptr;
}

// One-table segment: the first table of the lists that agrees with the
// prefix of the segment's index; its 69 bytes end with that table.
bool TakeOneTable(const CandidateLists &lists, int p, const quint8 **window)
{
    const int index = RepairState::DqtSegmentIndex;
    if (index < 0 || index > 2)
        return false;
    const std::array<quint8, 25> &prefix = PrefixOf(index);
    auto search = [&](const std::vector<CandidateSet> &sets) {
        for (const CandidateSet &set : sets) {
            for (int k = 0; k < set.TableCount(); ++k) {
                if (Agrees(prefix, set.TableValues(k), p)) {
                    *window = set.bytes.data() + 65 * k;
                    return true;
                }
            }
        }
        return false;
    };
    return (index < 2 && search(lists.twoTable)) || search(lists.threeTable);
}

} // namespace

Table ScaledTable(AnnexK which, int quality)
{
    quality = std::clamp(quality, 1, 100);
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    const std::array<int, 64> &base = which == AnnexK::Luminance ? kLuminance : kChrominance;
    Table table{};
    for (int k = 0; k < 64; ++k)
        table[size_t(k)] = quint8(std::clamp((base[kZigzagToNatural[size_t(k)]] * scale + 50) / 100, 1, 255));
    return table;
}

Table TableFromText(const char *text)
{
    Table table{};
    int count = 0;
    const QList<QByteArray> words = QByteArray(text).replace('x', " x ").simplified().split(' ');
    int last = -1;
    for (int i = 0; i < words.size(); ++i) {
        const QByteArray &word = words.at(i);
        bool ok = false;
        if (word == "x" && i + 1 < words.size() && last >= 0) {
            // "a x n": a stands once already, n - 1 more follow
            const int times = words.at(++i).toInt(&ok);
            if (!ok || times < 1 || count + times - 1 > 64)
                return Table{};
            for (int t = 1; t < times; ++t)
                table[size_t(count++)] = quint8(last);
            continue;
        }
        const int value = word.toInt(&ok);
        if (!ok || value < 1 || value > 255 || count >= 64)
            return Table{};
        table[size_t(count++)] = quint8(value);
        last = value;
    }
    return count == 64 ? table : Table{};
}

Table WithValues(Table table, std::initializer_list<std::pair<int, int>> values)
{
    for (const auto &[position, value] : values) {
        if (position >= 1 && position <= 64)
            table[size_t(position - 1)] = quint8(value);
    }
    return table;
}

Table WithFirstValues(Table table, int count, quint8 value)
{
    for (int k = 0; k < count && k < 64; ++k)
        table[size_t(k)] = value;
    return table;
}

Table FactorTable(AnnexK which, int n, int d, Rounding rounding)
{
    const std::array<int, 64> &base = which == AnnexK::Luminance ? kLuminance : kChrominance;
    Table table{};
    for (int k = 0; k < 64; ++k) {
        const int product = base[kZigzagToNatural[size_t(k)]] * n;
        const int value = rounding == Rounding::Down ? product / d
                          : rounding == Rounding::Up ? (product + d - 1) / d
                                                     : (2 * product + d) / (2 * d);
        table[size_t(k)] = quint8(std::clamp(value, 1, 255));
    }
    return table;
}

namespace {

// The zig-zag position of each natural index.
std::array<quint8, 64> NaturalToZigzag()
{
    std::array<quint8, 64> position{};
    for (int k = 0; k < 64; ++k)
        position[kZigzagToNatural[size_t(k)]] = quint8(k);
    return position;
}

} // namespace

Table Transposed(const Table &table)
{
    static const std::array<quint8, 64> zigzagOf = NaturalToZigzag();
    Table out{};
    for (int k = 0; k < 64; ++k) {
        const int natural = kZigzagToNatural[size_t(k)];
        const int swapped = (natural % 8) * 8 + natural / 8;
        out[size_t(k)] = table[zigzagOf[size_t(swapped)]];
    }
    return out;
}

Table RowOrder(const Table &table)
{
    static const std::array<quint8, 64> zigzagOf = NaturalToZigzag();
    Table out{};
    for (int natural = 0; natural < 64; ++natural)
        out[size_t(natural)] = table[zigzagOf[size_t(natural)]];
    return out;
}

CandidateSet TwoTableSet(const Table &table0, const Table &table1)
{
    return CandidateSet{SegmentBytes({&table0, &table1})};
}

CandidateSet ThreeTableSet(const Table &table0, const Table &table1, const Table &table2)
{
    return CandidateSet{SegmentBytes({&table0, &table1, &table2})};
}

CandidateSet ScaledTwoTableSet(int quality)
{
    return TwoTableSet(ScaledTable(AnnexK::Luminance, quality), ScaledTable(AnnexK::Chrominance, quality));
}

CandidateSet ScaledThreeTableSet(int quality)
{
    const Table chrominance = ScaledTable(AnnexK::Chrominance, quality);
    return ThreeTableSet(ScaledTable(AnnexK::Luminance, quality), chrominance, chrominance);
}

CandidateSet FactorTwoTableSet(int n, int d, Rounding rounding, int dc)
{
    Table luminance = FactorTable(AnnexK::Luminance, n, d, rounding);
    Table chrominance = FactorTable(AnnexK::Chrominance, n, d, rounding);
    if (dc != 0) {
        luminance[0] = quint8(dc);
        chrominance[0] = quint8(dc);
    }
    return TwoTableSet(luminance, chrominance);
}

CandidateSet Numbered(int number, CandidateSet set)
{
    set.number = number;
    return set;
}

CandidateSet WithIdentifiers(CandidateSet set, std::initializer_list<quint8> ids)
{
    int k = 0;
    for (quint8 id : ids) {
        if (k < set.TableCount())
            set.bytes[size_t(4 + 65 * k)] = id;
        ++k;
    }
    return set;
}

const quint8 *MatchCandidates(const CandidateLists *lists, int prefixLength)
{
    const int p = prefixLength;
    const quint8 *taken = nullptr;
    if (lists && p >= 1 && p <= 25) {
        switch (RepairState::DqtSegmentLength) {
        case 132:
            if (const CandidateSet *set = TakePair(*lists, p)) {
                std::copy_n(set->bytes.data(), kTwoTableSetBytes, RepairState::DqtSegment2.data());
                taken = RepairState::DqtSegment2.data();
            }
            break;
        case 197:
            if (const CandidateSet *set = TakeTriple(*lists, p)) {
                std::copy_n(set->bytes.data(), kThreeTableSetBytes, RepairState::DqtSegment3.data());
                taken = RepairState::DqtSegment3.data();
            }
            break;
        case 67: {
            const quint8 *window = nullptr;
            if (TakeOneTable(*lists, p, &window)) {
                std::copy_n(window, RepairState::DqtSegment1.size(), RepairState::DqtSegment1.data());
                taken = RepairState::DqtSegment1.data();
            }
            break;
        }
        default:
            break;
        }
    }
    RepairState::DqtNoMatch = taken ? 0 : 1;
    return taken;
}

} // namespace dqt
