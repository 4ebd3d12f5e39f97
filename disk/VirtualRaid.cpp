/*
 * Reads a striped RAID set (levels 0, 5 and 6) as one disk from its member drives and computes the
 * units of missing members from parity. A layout map has to exist first: it gives each member a
 * label per row, a data number, "P" or "RS". Each read then takes one mutex, gathers geometry,
 * members and parsed map from GlobalApp or a NasSegment into a RaidContext, turns the sector into
 * a label and a row, and reads or rebuilds that unit. Member devices stay open between reads until
 * ReleaseRaidMembers. For dynamic disks, BuildLdmRaidVolumes joins the LDM records into volumes,
 * and CountRaidVolumesFound afterwards makes each one the current set in turn, leaving the last
 * one current.
 */
#include "disk/VirtualRaid.h"

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "disk/NasArrays.h"
#include "disk/NasSegment.h"
#include "disk/PartitionTables.h"
#include "disk/SectorAccess.h"
#include "platform/RawDevice.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <mutex>

namespace {

constexpr qint64 kSector = 512;
// Upper bound on members for the loops over GlobalApp::RaidMembers; a larger count is refused by
// MakeContext and clamped by the layout builders.
constexpr int kMaxMembers = 260;

// --- GF(2^8), polynomial 0x11D, generator 2 ------------------------------------

std::array<quint8, 256> gExp{};
// Entry 0 has no meaning, as zero has no logarithm; GfMultiply and GfDivide return before they
// would look it up.
std::array<quint8, 256> gLog{};
std::once_flag gGaloisOnce;

// Walks the powers of 2, filling both directions at once. The generator reaches each of the 255
// nonzero bytes once, so after the loop gLog is complete for them.
void FillGaloisTables()
{
    unsigned x = 1;
    for (int i = 0; i < 255; ++i) {
        gExp[size_t(i)] = quint8(x);
        gLog[x] = quint8(i);
        x <<= 1;
        // A carry into bit 8 is reduced by the polynomial, which also clears that bit and keeps x
        // a valid index. After 0x80 comes 0x100, and 0x100 ^ 0x11D gives 0x1D, so gExp[8] is 0x1D.
        if (x & 0x100)
            x ^= 0x11D;
    }
    gExp[255] = gExp[0];
}

// Every byte of a block through one 256-byte table.
void TranslateBlock(quint8 *block, qint64 bytes, const std::array<quint8, 256> &table)
{
    for (qint64 i = 0; i < bytes; ++i)
        block[i] = table[block[i]];
}

// --- The map of one layout period -------------------------------------------------

enum class LabelKind { Data, Parity, ReedSolomon, Other };

// One cell of the layout map. A negative member marks a missing disk. The row counts within one
// layout period and is what RebuildRaid6 uses to find the cells that belong together; the RAID 0
// and RAID 5 maps built here leave it at 0.
struct MapEntry
{
    LabelKind kind = LabelKind::Other;
    quint32 label = 0;
    qint32 member = 0;
    qint32 row = 0;
};

// The lookup holds indices into entries, not pointers, so it stays valid while the list grows and
// when the map is moved into a context.
struct ParsedMap
{
    std::vector<MapEntry> entries;
    QHash<quint32, int> byLabel; // data label -> first entry
};

// Turns the text labels into kinds and numbers. Text that is neither "P", "RS" nor a positive
// decimal number is kept as Other, so it takes part in no lookup or rebuild. When a data label
// occurs twice, the first entry answers for it.
ParsedMap ParseMap(const std::vector<RaidLayoutEntry> &layout)
{
    ParsedMap map;
    map.entries.reserve(layout.size());
    for (const RaidLayoutEntry &e : layout) {
        const int length = int(std::find(std::begin(e.Label), std::end(e.Label), L'\0') - std::begin(e.Label));
        const QString text = QString::fromWCharArray(e.Label, length);
        MapEntry m;
        m.member = e.MemberDisk;
        m.row = e.Row;
        bool ok = false;
        const uint number = text.toUInt(&ok, 10);
        if (text == QLatin1String("P"))
            m.kind = LabelKind::Parity;
        else if (text == QLatin1String("RS"))
            m.kind = LabelKind::ReedSolomon;
        else if (ok && number > 0 && !text.startsWith(QLatin1Char('+'))) {
            // Label 0 was refused above because data labels count from 1; ReadStripe maps a
            // remainder of 0 to the period instead.
            m.kind = LabelKind::Data;
            m.label = number;
            if (!map.byLabel.contains(number))
                map.byLabel.insert(number, int(map.entries.size()));
        }
        map.entries.push_back(m);
    }
    return map;
}

void SetLabel(RaidLayoutEntry &entry, const QString &text)
{
    // The whole field is cleared first because toWCharArray writes no terminator; with at most 259
    // characters copied, the zeros behind them end the text.
    std::fill(std::begin(entry.Label), std::end(entry.Label), L'\0');
    const int n = std::min(int(text.size()), 259);
    text.left(n).toWCharArray(entry.Label);
}

RaidLayoutEntry Entry(qint32 member, const QString &label, qint32 row)
{
    RaidLayoutEntry e;
    e.MemberDisk = member;
    SetLabel(e, label);
    e.Row = row;
    return e;
}

// --- Member disks, kept open ---------------------------------------------------

QMutex gRaidLock;

// The node path is kept beside the device so that a drive number that has come to stand for
// another device is noticed and reopened.
struct OpenMember
{
    qint32 disk = -1;
    QString node;
    platform::RawDevice device;
};
// Guarded by gRaidLock. Adding an entry can move the others, so a pointer from MemberDevice holds
// only until the next call of it.
std::vector<OpenMember> gOpenMembers;

// Gives the open device of a member, opening it on first use. Disk n is drive number 0x80 + n, so
// only 0 to 127 fit the byte; a negative number, which marks a missing member, gives null. The
// caller must hold gRaidLock.
const platform::RawDevice *MemberDevice(qint32 disk)
{
    if (disk < 0 || disk > 0x7F)
        return nullptr;
    const QString node = DriveNodePath(quint8(0x80 + disk));
    if (node.isEmpty())
        return nullptr;
    for (OpenMember &m : gOpenMembers) {
        if (m.disk != disk)
            continue;
        if (m.node == node && m.device.IsOpen())
            return &m.device;
        // Either the node has changed or the device is not open: the same entry is used again, so
        // a disk does not collect several of them. A failed open leaves the entry in place and the
        // next read tries again.
        m.node = node;
        m.device = OpenDrive(quint8(0x80 + disk));
        return m.device.IsOpen() ? &m.device : nullptr;
    }
    OpenMember m;
    m.disk = disk;
    m.node = node;
    m.device = OpenDrive(quint8(0x80 + disk));
    if (!m.device.IsOpen())
        return nullptr;
    gOpenMembers.push_back(std::move(m));
    return &gOpenMembers.back().device;
}

// --- One read's view of the RAID state --------------------------------------------

struct RaidSlot
{
    qint32 disk = 0;
    qint64 start = 0;
};

// Built anew for each read and used while gRaidLock is held. It points into
// GlobalApp::LdmRaidVolumes, so it must not outlive a rebuild of that list.
struct RaidContext
{
    int level = 0;
    qint32 members = 0;
    qint64 unitSectors = 0;
    qint64 unitBytes = 0;
    quint32 period = 0;
    qint64 dataPerRow = 0;
    // Set when sectors count along the dynamic-disk volumes laid end to end; volumeStart is then
    // taken off the sector and the extent's start added on the member.
    bool shifts = false;
    qint64 volumeStart = 0;
    const LdmRaidVolume *volume = nullptr;
    ParsedMap map;
    std::vector<RaidSlot> memberSlots; // the members in layout order
};

// Takes the set described in GlobalApp and refuses a geometry the reads could not divide by: no
// stripe size, no period, or no data member left after parity. RAID 5 with one member and RAID 6
// with two both give 0 data units per row and fail.
bool MakeContext(RaidContext &c)
{
    c.level = gApp.RaidLevel;
    c.members = gApp.RaidMemberCount;
    c.unitSectors = gApp.RaidStripeSectors;
    c.unitBytes = c.unitSectors * kSector;
    c.period = gApp.RaidLayoutPeriod;
    if (c.unitSectors < 1 || c.unitSectors > kMaxRaidStripeSectors || c.period == 0 || c.members < 1
        || c.members > kMaxMembers)
        return false;
    switch (c.level) {
    case 0:
        c.dataPerRow = c.members;
        break;
    case 5:
        c.dataPerRow = c.members - 1;
        break;
    case 6:
        c.dataPerRow = c.members - 2;
        break;
    default:
        return false;
    }
    if (c.dataPerRow < 1)
        return false;
    const Drive *selected = gApp.SelectedDrive;
    const bool raidDriveSelected = selected
                                   && (selected->Kind == DriveKindFoundPartition18 || selected->Kind == DriveKindFoundPartition19);
    // RAID 6 sets and the two found-partition drive kinds take their sectors as they come, even in
    // LDM mode.
    c.shifts = gApp.LdmRaidMode && !raidDriveSelected && c.level != 6;
    if (c.shifts) {
        c.volumeStart = gApp.CurrentLdmRaidVolumeStart;
        const qint32 j = gApp.CurrentLdmRaidVolume;
        if (j >= 0 && size_t(j) < gApp.LdmRaidVolumes.size())
            c.volume = &gApp.LdmRaidVolumes[size_t(j)];
    }
    c.map = ParseMap(gApp.RaidLayout);
    for (qint32 m = 0; m < c.members; ++m)
        c.memberSlots.push_back({gApp.RaidMembers[size_t(m)].Disk, gApp.RaidMembers[size_t(m)].Start});
    return true;
}

// A NAS array: its geometry, its members (missing slots numbered -1, -2 ...
// in slot order, as its block map numbers them) and the map of its ArrayIndex
// in the table of its NasKind. Only the striped levels are read here.
bool MakeNasContext(const NasSegment &s, RaidContext &c)
{
    c.level = s.RaidLevel;
    c.members = qint32(std::min<quint32>(quint32(s.MemberCount), 256));
    c.unitSectors = s.ChunkSectors;
    c.unitBytes = s.ChunkBytes;
    c.period = s.LayoutCycleChunks;
    if (c.unitSectors < 1 || c.unitSectors > kMaxRaidStripeSectors || c.unitBytes < c.unitSectors * kSector
        || c.unitBytes > qint64(kMaxRaidStripeSectors) * kSector * 4 || c.period == 0)
        return false;
    if (c.level == 5)
        c.dataPerRow = c.members - 1;
    else if (c.level == 6)
        c.dataPerRow = c.members - 2;
    else
        return false;
    if (c.dataPerRow < 1)
        return false;
    const NasParityLayout *table = NasParityLayoutOf(s.NasKind);
    if (table) {
        const auto found = table->constFind(s.ArrayIndex);
        if (found != table->constEnd())
            c.map = ParseMap(found.value());
    }
    // The numbering must agree with the block map, since a map entry and a slot are matched by
    // disk number. Slots with disks 2, none, 4, none become 2, -1, 4, -2, which keeps two missing
    // members of a RAID 6 row apart.
    qint32 missing = 0;
    for (qint32 m = 0; m < c.members; ++m) {
        const NasMember &member = s.Members[m];
        c.memberSlots.push_back({member.Disk >= 0 ? member.Disk : --missing, member.Start});
    }
    return true;
}

// The sector at which the array's data begins on that member; a disk that is not in the set gives
// 0.
qint64 MemberStart(const RaidContext &c, qint32 disk)
{
    for (const RaidSlot &slot : c.memberSlots)
        if (slot.disk == disk)
            return slot.start;
    return 0;
}

// Where the current volume's piece begins on that disk, counted from the member's start. A volume
// with several extents on one disk is answered with the first.
qint64 ExtentStart(const RaidContext &c, qint32 disk)
{
    if (!c.shifts || !c.volume)
        return 0;
    for (const LdmExtent &e : c.volume->Extents)
        if (qFromLittleEndian<qint32>(e.Disk.data()) == disk)
            return e.Start;
    return 0;
}

// The unit at `rowOffset` of a present member, checked.
bool ReadMemberUnit(const RaidContext &c, qint32 disk, qint64 rowOffset, quint8 *unit)
{
    const platform::RawDevice *device = MemberDevice(disk);
    if (!device)
        return false;
    // A member's sector is the sum of three parts: the array's start on the disk, the extent's
    // start within it, and the row. Each is checked before adding, so neither the sum nor its
    // product with 512 can overflow.
    const qint64 start = MemberStart(c, disk);
    const qint64 extent = ExtentStart(c, disk);
    if (start < 0 || extent < 0 || rowOffset < 0)
        return false;
    const qint64 limit = std::numeric_limits<qint64>::max() / kSector;
    if (start > limit - extent || start + extent > limit - rowOffset)
        return false;
    const qint64 sector = start + extent + rowOffset;
    if (sector > (std::numeric_limits<qint64>::max() - c.unitBytes) / kSector)
        return false;
    // A short read counts as a failure, because a partly filled unit would spoil each rebuild it
    // enters.
    return device->ReadAt(sector * kSector, unit, c.unitBytes) == c.unitBytes;
}

// RAID 5: the unit of the one missing member is the XOR of the row's other
// units, parity included.
bool RebuildRaid5(const RaidContext &c, qint64 rowOffset, quint8 *unit)
{
    int missing = 0;
    for (const RaidSlot &slot : c.memberSlots)
        if (slot.disk < 0)
            ++missing;
    if (missing != 1)
        return false;
    std::vector<QByteArray> blocks;
    std::vector<const quint8 *> parts;
    for (const RaidSlot &slot : c.memberSlots) {
        const qint32 disk = slot.disk;
        if (disk < 0)
            continue;
        blocks.emplace_back(int(c.unitBytes), Qt::Uninitialized);
        if (!ReadMemberUnit(c, disk, rowOffset, reinterpret_cast<quint8 *>(blocks.back().data())))
            return false;
    }
    // The pointers are gathered after the last unit is in, when the list of blocks no longer
    // grows.
    for (const QByteArray &b : blocks)
        parts.push_back(reinterpret_cast<const quint8 *>(b.constData()));
    return XorCombineBlocks(unit, parts, c.unitBytes);
}

// RAID 6: the units of one or two missing members of the label's row, from
// P and the Reed-Solomon Q of that row.
bool RebuildRaid6(const RaidContext &c, const MapEntry &target, qint64 rowOffset, quint8 *unit)
{
    const MapEntry *p = nullptr;
    const MapEntry *q = nullptr;
    std::vector<const MapEntry *> missing;
    std::vector<quint32> rowLabels;
    std::vector<quint32> presentLabels;
    QHash<quint32, qint32> memberOfLabel;
    for (const MapEntry &e : c.map.entries) {
        if (e.row != target.row)
            continue;
        if (e.kind == LabelKind::Parity) {
            if (p)
                return false;
            p = &e;
        } else if (e.kind == LabelKind::ReedSolomon) {
            if (q)
                return false;
            q = &e;
        } else if (e.kind == LabelKind::Data) {
            if (memberOfLabel.contains(e.label))
                return false;
            memberOfLabel.insert(e.label, e.member);
            rowLabels.push_back(e.label);
            if (e.member >= 0)
                presentLabels.push_back(e.label);
        } else {
            continue;
        }
        if (e.member < 0)
            missing.push_back(&e);
    }
    if (!p || !q || missing.empty() || missing.size() > 2)
        return false;
    // ReadPresentDataBlocks returns its blocks in ascending label order; sorting here too makes
    // presentCoefficients[i] belong to data[i].
    std::sort(presentLabels.begin(), presentLabels.end());

    const qint64 bytes = c.unitBytes;
    const RaidUnitReader readLabel = [&](quint32 label, quint8 *out) {
        return ReadMemberUnit(c, memberOfLabel.value(label, -1), rowOffset, out);
    };
    std::vector<QByteArray> data;
    if (!ReadPresentDataBlocks(presentLabels, readLabel, bytes, data))
        return false;
    std::vector<const quint8 *> parts;
    for (const QByteArray &b : data)
        parts.push_back(reinterpret_cast<const quint8 *>(b.constData()));

    // The second missing unit, if there is one. Two missing cells of one row on the same member
    // number cannot be told apart as members, and the rebuild is refused.
    const MapEntry *other = nullptr;
    for (const MapEntry *m : missing)
        if (m != &target && m->member != target.member)
            other = m;
    if (missing.size() == 2 && !other)
        return false;

    QByteArray pBlock(int(bytes), Qt::Uninitialized);
    QByteArray qBlock(int(bytes), Qt::Uninitialized);
    quint8 *pBytes = reinterpret_cast<quint8 *>(pBlock.data());
    quint8 *qBytes = reinterpret_cast<quint8 *>(qBlock.data());

    // P is the plain XOR of the row's data, so P together with the data that is present leaves the
    // missing unit. Q is not read at all.
    if (!other || other == q) {
        // P and the present data blocks.
        if (!ReadMemberUnit(c, p->member, rowOffset, pBytes))
            return false;
        parts.push_back(pBytes);
        return XorCombineBlocks(unit, parts, bytes);
    }

    // The target stays first, so missingCoefficients[0] is its own factor and [1] that of the
    // other data unit.
    std::vector<quint32> wanted{target.label};
    if (other->kind == LabelKind::Data)
        wanted.push_back(other->label);
    std::vector<quint8> presentCoefficients;
    std::vector<quint8> missingCoefficients;
    BuildRsCoefficients(rowLabels, presentLabels, wanted, presentCoefficients, missingCoefficients);
    if (presentCoefficients.size() != data.size() || missingCoefficients.size() != wanted.size())
        return false;

    // Q' = the present data blocks times their coefficients; Q XOR Q'.
    if (!ReadMemberUnit(c, q->member, rowOffset, qBytes))
        return false;
    QByteArray product(int(bytes), Qt::Uninitialized);
    quint8 *productBytes = reinterpret_cast<quint8 *>(product.data());
    // Removes each present unit's share from Q. What is left is g_x x, or g_x x ^ g_y y when a
    // second data unit is missing.
    for (size_t i = 0; i < data.size(); ++i) {
        std::memcpy(productBytes, data[i].constData(), size_t(bytes));
        GfMultiplyBlock(productBytes, bytes, presentCoefficients[i]);
        XorCombineBlocks(qBytes, {qBytes, productBytes}, bytes);
    }
    const quint8 gx = missingCoefficients[0];
    // P is gone too, so Q alone has to give the unit: what is left is g_x x, and one division ends
    // it.
    if (other == p) {
        GfDivideBlock(qBytes, bytes, gx);
        std::memcpy(unit, qBytes, size_t(bytes));
        return true;
    }

    // Two data blocks x and y: ((Q ^ Q') ^ g_y (P ^ P')) / (g_x ^ g_y).
    const quint8 gy = missingCoefficients[1];
    // Equal factors would make the divisor g_x ^ g_y zero and leave the two units inseparable.
    if (gx == gy || !ReadMemberUnit(c, p->member, rowOffset, pBytes))
        return false;
    // P' is the XOR of the present data, so this leaves x ^ y in pBytes. Multiplied by g_y and
    // added to g_x x ^ g_y y, the y terms cancel. With factors 1 and 2 the result is 3 x, hence
    // the division by 1 ^ 2 = 3.
    parts.push_back(pBytes);
    XorCombineBlocks(pBytes, parts, bytes);
    GfMultiplyBlock(pBytes, bytes, gy);
    XorCombineBlocks(unit, {qBytes, pBytes}, bytes);
    GfDivideBlock(unit, bytes, quint8(gx ^ gy));
    return true;
}

// Reads the whole unit that holds the sector, not from the sector on; the buffer must take
// unitBytes. The caller holds gRaidLock.
bool ReadStripe(const RaidContext &c, qint64 sector, quint8 *unit)
{
    if (sector < 0)
        return false;
    if (c.shifts) {
        sector -= c.volumeStart;
        if (sector < 0)
            return false;
    }
    const qint64 block = sector / c.unitSectors;
    // Data labels run from 1 to the period and then repeat. With a period of 12, block 13 has
    // label 14 % 12 = 2, and block 11 gives 0, which stands for label 12.
    quint32 label = quint32((block + 1) % c.period);
    if (label == 0)
        label = c.period;
    const auto found = c.map.byLabel.constFind(label);
    if (found == c.map.byLabel.constEnd())
        return false;
    const MapEntry &entry = c.map.entries[size_t(found.value())];
    // The row on the disks keeps counting past the period, while the map only says which member
    // holds the unit. With 3 data units per row, block 13 lies in row 4 and starts 4 units into
    // its member.
    const qint64 row = block / c.dataPerRow;
    if (row > std::numeric_limits<qint64>::max() / c.unitSectors)
        return false;
    const qint64 rowOffset = c.unitSectors * row;
    if (entry.member >= 0)
        return ReadMemberUnit(c, entry.member, rowOffset, unit);
    switch (c.level) {
    case 5:
        return RebuildRaid5(c, rowOffset, unit);
    case 6:
        return RebuildRaid6(c, entry, rowOffset, unit);
    default:
        return false; // RAID 0 keeps no parity
    }
}

} // namespace

// --- Layout maps -------------------------------------------------------------------

void BuildRaidLayout(int parityOrder)
{
    const int n = std::clamp(gApp.RaidMemberCount, 0, kMaxMembers);
    if (n < 1)
        return;
    const auto disk = [](int position) { return gApp.RaidMembers[size_t(position)].Disk; };
    if (gApp.RaidLevel == 0) {
        gApp.RaidLayout.clear();
        gApp.RaidLayoutPeriod = quint32(n * n);
        for (int j = 1; j <= n * n; ++j)
            gApp.RaidLayout.push_back(Entry(disk((j - 1) % n), QString::number(j), 0));
        return;
    }
    if (gApp.RaidLevel != 5 || n < 2)
        return;
    const int delay = std::max(1, int(gApp.RaidParityDelay));
    const bool left = parityOrder == RaidLeftSynchronous || parityOrder == RaidLeftAsynchronous;
    const bool synchronous = parityOrder == RaidLeftSynchronous || parityOrder == RaidRightSynchronous;
    std::vector<int> labelAt(static_cast<size_t>(n), 0);
    for (int r = 0; r < n * delay; ++r) {
        // The parity stays on one member for `delay` rows before it moves on; left layouts start
        // it at the last member, right ones at the first.
        const int g = r / delay;
        const int parity = left ? n - 1 - g : g;
        int next = r * (n - 1) + 1;
        for (int k = 0; k < n - 1; ++k) {
            // Synchronous layouts begin each row's data just after the parity and wrap round;
            // asynchronous ones go from the first member and step over it. With 4 members, left
            // and delay 1, the second row is 5 6 P 4 when synchronous and 4 5 P 6 when not.
            const int position = synchronous ? (parity + 1 + k) % n : (k < parity ? k : k + 1);
            labelAt[size_t(position)] = next++;
        }
        for (int m = 0; m < n; ++m)
            gApp.RaidLayout.push_back(
                Entry(disk(m), m == parity ? QStringLiteral("P") : QString::number(labelAt[size_t(m)]), 0));
    }
}

// Replaces the map and sets its period and entry count. Fewer than 3 members leave no room for
// data beside P and RS; the map is then left empty.
void BuildRaid6Layout(int parityOrder)
{
    gApp.RaidLayout.clear();
    const int n = std::clamp(gApp.RaidMemberCount, 0, kMaxMembers);
    if (n < 3)
        return;
    const int delay = std::max(1, int(gApp.RaidParityDelay));
    const bool left = parityOrder == RaidLeftSynchronous || parityOrder == RaidLeftAsynchronous;
    const bool synchronous = parityOrder == RaidLeftSynchronous || parityOrder == RaidRightSynchronous;
    gApp.RaidLayoutPeriod = quint32((n - 2) * delay * n);
    gApp.RaidLayoutEntryCount = n * delay * n;
    std::vector<QString> labelAt(static_cast<size_t>(n));
    for (int r = 0; r < n * delay; ++r) {
        const int g = r / delay;
        const int q = left ? n - 1 - g : g;
        // P sits on the member just before RS, wrapping round. Four members, left synchronous,
        // delay 1: the first row is 1 2 P RS, the second 4 P RS 3.
        const int p = left ? (n - 2 - g + n) % n : (g + n - 1) % n;
        labelAt[size_t(p)] = QStringLiteral("P");
        labelAt[size_t(q)] = QStringLiteral("RS");
        int next = r * (n - 2) + 1;
        if (synchronous) {
            // Starting after RS, n - 2 steps end just short of P, so no data number lands on
            // either parity cell.
            for (int k = 1; k <= n - 2; ++k)
                labelAt[size_t((q + k) % n)] = QString::number(next++);
        } else {
            for (int m = 0; m < n; ++m)
                if (m != p && m != q)
                    labelAt[size_t(m)] = QString::number(next++);
        }
        // The row number is stored here, unlike in BuildRaidLayout, because RebuildRaid6 needs to
        // find the row's P, RS and data cells together.
        for (int m = 0; m < n; ++m)
            gApp.RaidLayout.push_back(Entry(gApp.RaidMembers[size_t(m)].Disk, labelAt[size_t(m)], r));
    }
}

// --- Reads -------------------------------------------------------------------------

bool RaidReadStripe(qint64 sector, quint8 *unit)
{
    QMutexLocker lock(&gRaidLock);
    RaidContext c;
    if (!unit || !MakeContext(c))
        return false;
    return ReadStripe(c, sector, unit);
}

namespace {

// The units of a byte range one after the other, the first from the
// sector's offset within its unit; a unit that fails ends the read.
bool ReadRange(const RaidContext &c, qint64 lba, quint8 *out, qint64 bytes)
{
    // A unit read writes unitBytes bytes, which in a NAS array may be more than its sectors times
    // 512. Such units, like partial ones, pass through this buffer so that the caller's is not
    // overrun.
    QByteArray unitBuffer(int(c.unitBytes), Qt::Uninitialized);
    quint8 *unit = reinterpret_cast<quint8 *>(unitBuffer.data());
    qint64 sector = lba;
    qint64 done = 0;
    while (done < bytes) {
        const qint64 offset = sector % c.unitSectors;
        // With 128 sectors per unit, a read of 65536 bytes from sector 130 takes 126 sectors
        // (64512 bytes) of the unit from offset 2, then 1024 bytes of the next.
        const qint64 take = std::min((c.unitSectors - offset) * kSector, bytes - done);
        // A whole unit goes straight to the caller's buffer.
        quint8 *target = offset == 0 && take == c.unitBytes ? out + done : unit;
        if (!ReadStripe(c, sector, target)) {
            // Earlier units stay in the buffer. The rest is zeroed again because a failed read or
            // rebuild may have written part of a unit straight into it.
            std::memset(out + done, 0, size_t(bytes - done));
            return false;
        }
        if (target == unit)
            std::memcpy(out + done, unit + offset * kSector, size_t(take));
        done += take;
        // Checked before the step so that the sector cannot overflow; at the end of the number
        // range the read succeeds only if it was already complete.
        if (sector > std::numeric_limits<qint64>::max() - c.unitSectors)
            return done >= bytes;
        sector += c.unitSectors - offset;
    }
    return true;
}

} // namespace

// The buffer is zeroed before the geometry is checked, so a refused set gives zeros and not old
// contents. The lock is not recursive: this must not be called with gRaidLock held.
bool RaidRead(qint64 lba, void *buffer, qint64 bytes)
{
    if (!buffer || bytes < 1 || lba < 0)
        return false;
    auto *out = static_cast<quint8 *>(buffer);
    std::memset(out, 0, size_t(bytes));
    QMutexLocker lock(&gRaidLock);
    RaidContext c;
    if (!MakeContext(c))
        return false;
    return ReadRange(c, lba, out, bytes);
}

// Fills one whole chunk, so the buffer needs the segment's ChunkBytes; a failure does not clear
// it.
bool NasReadStripe(qint64 sector, quint8 *unit, const NasSegment *segment)
{
    QMutexLocker lock(&gRaidLock);
    RaidContext c;
    if (!unit || !segment || !MakeNasContext(*segment, c))
        return false;
    return ReadStripe(c, sector, unit);
}

// As RaidRead, but over the given array; the segment is used throughout the read and must stay
// unchanged until it returns.
bool NasVolumeRead(qint64 lba, void *buffer, qint64 bytes, const NasSegment *segment)
{
    if (!segment || !buffer || bytes < 1 || lba < 0)
        return false;
    auto *out = static_cast<quint8 *>(buffer);
    std::memset(out, 0, size_t(bytes));
    QMutexLocker lock(&gRaidLock);
    RaidContext c;
    if (!MakeNasContext(*segment, c))
        return false;
    return ReadRange(c, lba, out, bytes);
}

// Waits for a running read, which may be using a pointer into the list. The next read opens its
// members again.
void ReleaseRaidMembers()
{
    QMutexLocker lock(&gRaidLock);
    gOpenMembers.clear();
}

// --- GF(2^8) and the parity helpers ----------------------------------------------

void InitGaloisTables()
{
    std::call_once(gGaloisOnce, FillGaloisTables);
}

// Powers repeat after 255, and the second remainder brings negative ones into range: -1 becomes
// 254.
quint8 GfExp(int power)
{
    InitGaloisTables();
    return gExp[size_t(((power % 255) + 255) % 255)];
}

quint8 GfMultiply(quint8 a, quint8 b)
{
    InitGaloisTables();
    if (!a || !b)
        return 0;
    // Adding logarithms multiplies: 0x80 times 2 is 7 + 1 = 8, and gExp[8] is 0x1D.
    return gExp[(gLog[a] + gLog[b]) % 255];
}

// A divisor of 0 gives 0 instead of an error, so callers must rule it out where it matters, as
// RebuildRaid6 does for equal factors.
quint8 GfDivide(quint8 a, quint8 b)
{
    InitGaloisTables();
    if (!a || !b)
        return 0;
    // The added 255 keeps the difference from going negative: 1 / 2 is 0 + 255 - 1 = 254.
    return gExp[(gLog[a] + 255 - gLog[b]) % 255];
}

void GfMultiplyBlock(quint8 *block, qint64 bytes, quint8 factor)
{
    // One factor serves the whole block, so 256 products are worked out once and each byte then
    // costs a single lookup.
    std::array<quint8, 256> table;
    for (int x = 0; x < 256; ++x)
        table[size_t(x)] = GfMultiply(quint8(x), factor);
    TranslateBlock(block, bytes, table);
}

void GfDivideBlock(quint8 *block, qint64 bytes, quint8 divisor)
{
    std::array<quint8, 256> table;
    for (int x = 0; x < 256; ++x)
        table[size_t(x)] = GfDivide(quint8(x), divisor);
    TranslateBlock(block, bytes, table);
}

// An empty list gives zeros, the neutral value of XOR. The return value is true in each case.
bool XorCombineBlocks(quint8 *dest, const std::vector<const quint8 *> &blocks, qint64 bytes)
{
    if (blocks.empty()) {
        std::memset(dest, 0, size_t(bytes));
        return true;
    }
    // The destination may be one of the blocks: it then counts once, as it stands.
    const auto own = std::find(blocks.begin(), blocks.end(), dest);
    // The block already standing in the destination is skipped in the loop: block 0 after the
    // copy, or the destination's own place in the list.
    const size_t kept = own == blocks.end() ? 0 : size_t(own - blocks.begin());
    if (own == blocks.end())
        std::memmove(dest, blocks[0], size_t(bytes));
    for (size_t b = 0; b < blocks.size(); ++b) {
        if (b == kept)
            continue;
        const quint8 *src = blocks[b];
        qint64 i = 0;
        // Eight bytes at a time, copied through memcpy so that the blocks need no alignment. Byte
        // order does not matter to XOR; the loop after this takes the last 0 to 7 bytes.
        for (; i + 8 <= bytes; i += 8) {
            quint64 x, y;
            std::memcpy(&x, dest + i, 8);
            std::memcpy(&y, src + i, 8);
            x ^= y;
            std::memcpy(dest + i, &x, 8);
        }
        for (; i < bytes; ++i)
            dest[i] ^= src[i];
    }
    return true;
}

// A data unit's factor is 2 to the power of its place among the row's sorted labels, not of its
// place on the disks. In a row 4 P RS 3, label 3 gets 1 and label 4 gets 2. A label outside the
// row adds nothing, so the output comes out shorter, which RebuildRaid6 checks.
void BuildRsCoefficients(std::vector<quint32> rowLabels, const std::vector<quint32> &presentLabels,
                         const std::vector<quint32> &missingLabels, std::vector<quint8> &present,
                         std::vector<quint8> &missing)
{
    std::sort(rowLabels.begin(), rowLabels.end());
    const auto coefficient = [&](quint32 label, std::vector<quint8> &into) {
        const auto at = std::lower_bound(rowLabels.begin(), rowLabels.end(), label);
        if (at != rowLabels.end() && *at == label)
            into.push_back(GfExp(int(at - rowLabels.begin())));
    };
    present.clear();
    missing.clear();
    for (quint32 label : presentLabels)
        coefficient(label, present);
    for (quint32 label : missingLabels)
        coefficient(label, missing);
}

// Blocks come out in ascending label order whatever order was asked for. The first failed read
// stops it, leaving the blocks so far and a last one of undefined contents.
bool ReadPresentDataBlocks(std::vector<quint32> labels, const RaidUnitReader &read, qint64 unitBytes,
                           std::vector<QByteArray> &blocks)
{
    std::sort(labels.begin(), labels.end());
    blocks.clear();
    for (quint32 label : labels) {
        blocks.emplace_back(int(unitBytes), Qt::Uninitialized);
        if (!read(label, reinterpret_cast<quint8 *>(blocks.back().data())))
            return false;
    }
    return true;
}

// --- Dynamic-disk RAID volumes ----------------------------------------------------

namespace {

qint32 Int32Of(const LdmId &id)
{
    return qFromLittleEndian<qint32>(id.data());
}

// The search is bounded by the field's size, so a name that fills the field without a terminating
// zero is still read correctly.
QString FieldText(const char *field, size_t size)
{
    return QString::fromLatin1(field, int(std::find(field, field + size, '\0') - field));
}

// The number after the six-letter prefix ("Volume3" gives 3); 0 without one.
qint32 VolumeNumber(const QString &name)
{
    qint64 number = 0;
    // Stops taking digits before the next one could pass the 32-bit range, so the cast below loses
    // nothing.
    for (int i = 6; i < name.size() && name.at(i).isDigit() && number < std::numeric_limits<qint32>::max() / 10;
         ++i)
        number = number * 10 + name.at(i).digitValue();
    return qint32(number);
}

} // namespace

// Joins volumes to components, partitions and disks by their ids and keeps those that suit the
// current RaidLevel. RaidLevel, RaidMemberCount and the LDM record lists must be filled before.
void BuildLdmRaidVolumes()
{
    gApp.LdmRaidVolumes.clear();
    const qint64 n = gApp.RaidMemberCount;
    for (const LdmVolumeRecord &v : gApp.LdmVolumes) {
        const QString name = FieldText(v.Name, sizeof v.Name);
        const QString type = FieldText(v.VolumeType, sizeof v.VolumeType).toLower();
        bool striped = name.left(6).toLower() == QLatin1String("stripe");
        // Windows names every volume "Volume<n>": a striped one is a "gen"
        // volume whose component has a stripe size.
        if (!striped && type == QLatin1String("gen"))
            for (const LdmComponentRecord &c : gApp.LdmComponents)
                if (c.VolumeId == v.Id && Int32Of(c.StripeSize) != 0)
                    striped = true;
        const bool take = (type == QLatin1String("raid5") && gApp.RaidLevel == 5) || (striped && gApp.RaidLevel == 0);
        if (!take)
            continue;
        LdmRaidVolume volume;
        for (const LdmComponentRecord &c : gApp.LdmComponents) {
            if (c.VolumeId != v.Id)
                continue;
            for (const LdmPartitionRecord &p : gApp.LdmPartitions) {
                if (p.ComponentId != c.Id)
                    continue;
                for (const LdmDiskRecord &d : gApp.LdmDisks) {
                    if (d.Id != p.DiskId)
                        continue;
                    volume.Members.push_back({d.DriveNumber, p.Index, d.MemberStart});
                    LdmExtent e;
                    qToLittleEndian<qint32>(d.DriveNumber, e.Disk.data());
                    e.Start = p.Start;
                    e.Size = p.Size;
                    volume.Extents.push_back(e);
                    // Each extent sets the size again, so the last one found counts. It is
                    // multiplied by the data members of the whole set: 1000000 sectors on each of
                    // 4 RAID 5 members give 3000000 sectors.
                    volume.SizeBytes = qint64(p.Size) * (gApp.RaidLevel == 5 ? n - 1 : n) * kSector;
                }
            }
            volume.StripeSectors = qFromLittleEndian<quint32>(c.StripeSize.data());
        }
        // Partition index order is the order of the stripes, and the layout builder takes members
        // by position. Extents need no sorting, as they are looked up by disk.
        std::stable_sort(volume.Members.begin(), volume.Members.end(),
                         [](const LdmRaidMember &a, const LdmRaidMember &b) {
                             return Int32Of(a.PartitionIndex) < Int32Of(b.PartitionIndex);
                         });
        volume.VolumeNumber = VolumeNumber(name);
        gApp.LdmRaidVolumes.push_back(std::move(volume));
    }
    std::stable_sort(gApp.LdmRaidVolumes.begin(), gApp.LdmRaidVolumes.end(),
                     [](const LdmRaidVolume &a, const LdmRaidVolume &b) { return a.VolumeNumber < b.VolumeNumber; });
}

// Overwrites the members, stripe size and map in GlobalApp for each volume in turn. A volume whose
// boot sector could not be read is still listed and counted.
int CountRaidVolumesFound(int parityOrder)
{
    gApp.RaidPartitions.clear();
    qint64 start = 0;
    const int n = std::clamp(gApp.RaidMemberCount, 0, kMaxMembers);
    for (size_t j = 0; j < gApp.LdmRaidVolumes.size(); ++j) {
        const LdmRaidVolume &volume = gApp.LdmRaidVolumes[j];
        const size_t copied = std::min(volume.Members.size(), size_t(kMaxMembers));
        for (size_t m = 0; m < copied; ++m) {
            gApp.RaidMembers[m].Disk = volume.Members[m].DriveNumber;
            gApp.RaidMembers[m].Start = volume.Members[m].MemberStart;
        }
        gApp.RaidStripeSectors = volume.StripeSectors;
        gApp.RaidStripeBytes = qint64(volume.StripeSectors) * kSector;
        // BuildRaidLayout appends for RAID 5, so the previous volume's rows have to go first.
        gApp.RaidLayout.clear();
        BuildRaidLayout(parityOrder);
        // Volumes follow one another in one sector numbering, and both fields must be set before
        // the read below, which uses them to find the volume and its extents.
        gApp.CurrentLdmRaidVolumeStart = start;
        gApp.CurrentLdmRaidVolume = qint32(j);

        RaidPartitionRecord found;
        // A volume over another number of members than the set would be
        // read from the wrong disks: its boot sector stays zero.
        const quint32 w = volume.StripeSectors;
        if (copied == size_t(n) && w >= 1 && w <= kMaxRaidStripeSectors) {
            QByteArray unit(int(w * kSector), '\0');
            if (RaidRead(start, unit.data(), unit.size()))
                std::memcpy(found.BootSector, unit.constData() + (start % w) * kSector, kSector);
        }
        // The file system's name stands after the 3-byte jump instruction of a boot sector.
        const char *oem = reinterpret_cast<const char *>(found.BootSector) + 3;
        if (std::memcmp(oem, "NTFS", 4) == 0 || std::memcmp(oem, "EXFAT", 5) == 0)
            found.TypeCode = 7;
        else if (const int fat = FatTypeOfBootSector(found.BootSector, kSector); fat >= 0)
            found.TypeCode = fat == FatType32 ? 11 : 14;
        // Start and size count in the joint numbering of the volumes, not in sectors of a member
        // disk.
        found.Start = start;
        found.Size = volume.SizeBytes / kSector;
        found.VolumeIndex = qint32(j);
        gApp.RaidPartitions.push_back(found);
        start += found.Size;
    }
    return int(gApp.RaidPartitions.size());
}
