/*
 * Finds which RAID layout makes the members readable as one disk. StartSearch either sweeps
 * gApp.RaidCandidates, reads the one layout already set up, or shows results kept from before. The
 * sweep writes each candidate into gApp's member, stripe and layout fields, lists the partitions
 * seen through it and scores their file-system structures; candidates with points become
 * RaidResults. RankResults sorts them by percentage, and ApplyResult later puts a chosen one back
 * into the same fields. Since reads go through that global state, a layout has to be applied
 * before anything is read or scored.
 */
#include "raid_vm/raid_engine/RaidSearch.h"

#include "core/GlobalApp.h"
#include "disk/DynamicDisk.h"
#include "disk/PartitionTables.h"
#include "disk/SectorAccess.h"
#include "disk/VirtualRaid.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr qint64 kSector = 512;
// Sizes the record buffer and the smallest block ReadUnit returns, so a whole record can be parsed
// from one block.
constexpr int kMftRecord = 1024;
// The divisors in RankResults assume this limit: six points for each of up to three partitions.
constexpr int kScoredPartitions = 3;
// Most attributes looked at in one MFT record.
constexpr int kMaxMftAttributes = 30;
// Largest cluster read while a FAT32 root directory is walked (sectors).
constexpr quint32 kMaxClusterSectors = 256;

QString Tr(const char *text)
{
    return QCoreApplication::translate("RAIDProcessDialog", text);
}

// No bounds check; the caller vouches that sizeof(T) bytes follow p.
template <typename T>
T Le(const quint8 *p)
{
    return qFromLittleEndian<T>(p);
}

template <typename T>
T Le(const QByteArray &b, int at)
{
    // A position outside the array reads as 0, which the callers treat as no match or the end of a
    // chain.
    if (at < 0 || at + int(sizeof(T)) > b.size())
        return T(0);
    return qFromLittleEndian<T>(reinterpret_cast<const uchar *>(b.constData()) + at);
}

int MemberCount()
{
    // Bounded by the length of a result's disk order, so loops up to this count can index both the
    // member arrays and RaidResult::DiskOrder.
    return std::clamp(gApp.RaidMemberCount, 0, RaidResult::kMaxMembers);
}

// The member as the build dialog read it, by disk number; null when the
// disk is not among the first n defaults.
const RaidMember *DefaultOf(qint32 disk)
{
    const int n = MemberCount();
    for (int m = 0; m < n; ++m)
        if (gApp.RaidMemberDefaults[size_t(m)].Disk == disk)
            return &gApp.RaidMemberDefaults[size_t(m)];
    return nullptr;
}

// start + count x factor, or -1 when it leaves 63 bits.
qint64 Offset(qint64 start, quint64 count, quint64 factor)
{
    // Both steps are checked because the factors come from boot sectors, which a wrong layout
    // fills with arbitrary bytes. Callers take -1 as a position that can't be read.
    quint64 product = 0;
    if (__builtin_mul_overflow(count, factor, &product) || product > quint64(std::numeric_limits<qint64>::max()))
        return -1;
    qint64 sum = 0;
    if (__builtin_add_overflow(start, qint64(product), &sum) || sum < 0)
        return -1;
    return sum;
}

// Compares at byte 3, where a boot sector keeps its OEM name after the jump instruction, and only
// over the length of the text.
bool StartsWith(const quint8 *boot, const char *text)
{
    return std::memcmp(boot + 3, text, std::strlen(text)) == 0;
}

void SelectVirtualRaid()
{
    gApp.VirtualRaidMode = 1;
    gApp.VmImageMode = 0;
    gApp.BitLockerMode = 0;
}

// The database found on the members is usable: a private header, the four
// kinds of record and at least `members` disks (after ReadLdmVblkRecords).
bool DatabaseUsable(int members)
{
    // The records are read only after a header was found. Passing 0 for the members accepts a
    // database with any number of disks, as ApplyResult does.
    if (gApp.LdmHeaders.empty())
        return false;
    ReadLdmVblkRecords();
    return !gApp.LdmComponents.empty() && !gApp.LdmDisks.empty() && !gApp.LdmPartitions.empty()
        && !gApp.LdmVolumes.empty() && int(gApp.LdmDisks.size()) >= members;
}

// Has to run before CopyMembersToDatabase, which pairs database disk m with RAID member m purely
// by position.
void SortDatabaseDisks()
{
    std::stable_sort(gApp.LdmDisks.begin(), gApp.LdmDisks.end(),
                     [](const LdmDiskRecord &a, const LdmDiskRecord &b) { return a.DiskNumber < b.DiskNumber; });
}

// The members' disk numbers and starts into the database's disk list,
// member by member.
void CopyMembersToDatabase()
{
    const size_t count = std::min(size_t(MemberCount()), gApp.LdmDisks.size());
    for (size_t m = 0; m < count; ++m) {
        gApp.LdmDisks[m].DriveNumber = gApp.RaidMembers[m].Disk;
        gApp.LdmDisks[m].MemberStart = gApp.RaidMembers[m].Start;
    }
}

// An unknown name returns the index the caller passed in, so the current parity order stays in
// force.
int ParityIndexOfName(const QString &name, int unchanged)
{
    for (int order = 0; order < kRaidParityOrders; ++order)
        if (name == RaidParityOrderName(order))
            return order;
    return unchanged;
}

} // namespace

QString RaidSearchingText() { return Tr("Searching RAID Partitions..."); }
QString RaidScanningTitle() { return Tr("Scanning for RAID Partitions"); }
QString RaidImportantTitle() { return Tr("Important Information"); }
QString RaidSelectResultText()
{
    return Tr("Select probable RAID reconstruction from above list and click 'Show Partition List' button. "
              "You can select only one list at a time.");
}
QString RaidNothingFoundText() { return Tr("No RAID Partitions found based on given parameters."); }
QString RaidNothingFoundMessage()
{
    return Tr("No RAID Partitions found based on given parameters.\nTry again by providing different set of "
              "parameters.");
}
QString RaidNoPartitionsText()
{
    return Tr("No RAID Partitions found. Create virtual RAID hard drive to search for lost partitions.");
}
QString RaidLabAdviceText() { return Tr("It is recommended to avail 'Lab Services' for data recovery from your RAID."); }
QString RaidBuildTitle() { return Tr("Build RAID"); }

// Disks 2, missing, 0 give "2-M-0" at level 5. Level 6 tells its two missing members apart: -1
// becomes M1 and -2 becomes M2, as in "2-M1-M2-0".
QString RaidResultOrderText(const RaidResult &result, int members, int level)
{
    QString text;
    const int n = std::clamp(members, 0, RaidResult::kMaxMembers);
    for (int m = 0; m < n; ++m) {
        const qint32 disk = result.DiskOrder[size_t(m)];
        if (disk == -1)
            text += level == 6 ? QStringLiteral("M1-") : QStringLiteral("M-");
        else if (disk == -2)
            text += QStringLiteral("M2-");
        else
            text += QString::number(disk) + QLatin1Char('-');
    }
    if (!text.isEmpty())
        text.chop(1);
    return text;
}

// Parity codes count from 1 and the order names from 0, so code 1 shows name 0. Level 0 has no
// code to look up.
QString RaidResultParityText(int parityCode, int level)
{
    if (level == 0)
        return Tr("No Parity");
    return RaidParityOrderName(parityCode - 1);
}

bool HideLabServicesForRaid()
{
    const std::unique_ptr<platform::SettingsStore> key =
        platform::Settings().Open(platform::SettingsLocationForRegistryPath(gApp.SettingsRegPath));
    // A store that can't be opened or a value that isn't there counts as false, so the advice is
    // shown by default.
    return key && key->Value(QStringLiteral("HideLabServicesForRAID"), false).toBool();
}

// The virtual size is the smallest present member times the number of data members. With four
// members, the smallest of 1,000,000 sectors, level 5 gives 3,000,000, level 6 gives 2,000,000 and
// level 0 gives 4,000,000. Other levels leave the stored size as it was, and an overflow stores 0.
void ComputeVirtualRaidSize()
{
    const int n = MemberCount();
    auto smallest = [n](const std::array<RaidMember, 260> &members) {
        qint64 least = -1;
        for (int m = 0; m < n; ++m) {
            const RaidMember &member = members[size_t(m)];
            // A missing member has a negative disk number and no size to compare.
            if (member.Disk < 0)
                continue;
            if (least < 0 || member.TotalSectors < least)
                least = member.TotalSectors;
        }
        return std::max<qint64>(least, 0);
    };
    qint64 least = smallest(gApp.RaidMembers);
    // The working members can carry a size of 0, for instance after ApplyResult met a disk without
    // a default, so the sizes the dialog read are tried next.
    if (least == 0)
        least = smallest(gApp.RaidMemberDefaults);
    qint64 factor = 0;
    switch (gApp.RaidLevel) {
    case 0: factor = n; break;
    case 5: factor = n - 1; break;
    case 6: factor = n - 2; break;
    default: return;
    }
    const qint64 size = Offset(0, quint64(least), quint64(std::max<qint64>(factor, 0)));
    gApp.RaidVirtualSectors = size < 0 ? 0 : size;
}

// --- The search --------------------------------------------------------------

RaidSearch::RaidSearch()
    : RaidSearch([](qint64 sector, qint64 bytes, QByteArray &block) {
          block = QByteArray(int(bytes), '\0');
          return ReadWriteSectors512(0x80, sector, block.data(), quint32(bytes), nullptr, 0) != 0;
      })
{
}

RaidSearch::RaidSearch(BlockReader reader) : m_reader(std::move(reader)) {}

void RaidSearch::SetProgressCallbacks(std::function<void(qint64)> range, std::function<void(qint64)> value)
{
    m_range = std::move(range);
    m_value = std::move(value);
}

// Each search starts with a cleared stop request, unless the worker
// cleared it already before its thread ran.
void RaidSearch::BeginStopTests()
{
    // When the worker has cleared the request in advance, the flag is used up here and m_stop
    // stays untouched. A stop asked for between that moment and this call therefore still takes
    // effect.
    if (!m_stopCleared.exchange(false))
        m_stop.store(false);
}

void RaidSearch::Range(qint64 maximum) const
{
    if (m_range)
        m_range(maximum);
}

void RaidSearch::Step(qint64 value) const
{
    if (m_value)
        m_value(value);
}

// Unlike the partition reader's version, a failure hands back zeroed bytes of the requested
// length, limited to the largest stripe unit. The scoring methods rely on that: they ignore the
// result and look into the block directly, where zeros match no signature.
bool RaidSearch::ReadBlock(qint64 sector, qint64 bytes, QByteArray &block) const
{
    if (sector < 0 || bytes < kSector || bytes > qint64(kMaxRaidStripeSectors) * kSector) {
        block = QByteArray(int(std::clamp<qint64>(bytes, 0, qint64(kMaxRaidStripeSectors) * kSector)), '\0');
        return false;
    }
    block.clear();
    if (!m_reader(sector, bytes, block) || block.size() < bytes) {
        block = QByteArray(int(bytes), '\0');
        return false;
    }
    return true;
}

// One block of the applied layout (at least one MFT record).
bool RaidSearch::ReadUnit(qint64 sector, QByteArray &block) const
{
    // A 512-byte stripe or an unset one still yields 1,024 bytes, which the fixed offsets in the
    // scoring code need.
    const qint64 unit = std::clamp<qint64>(gApp.RaidStripeBytes, kMftRecord, qint64(kMaxRaidStripeSectors) * kSector);
    return ReadBlock(sector, unit, block);
}

RaidSearchOutcome RaidSearch::StartSearch(RaidSearchMode mode)
{
    // Goes back to true only when an outcome with selectable rows is built.
    gApp.RaidResultsReady = false;
    m_nothingFound = false;
    ComputeVirtualRaidSize();
    switch (mode) {
    case RaidSearchAutomatic:
        gApp.RaidResults.clear();
        return SearchAutomatically();
    case RaidSearchSweep:
        gApp.RaidResults.clear();
        return SearchByParameters();
    case RaidSearchStoredResults:
        return ShowStoredResults();
    }
    return {};
}

// Codes run from 1 to kRaidParityOrders and the layout builders take them from 0. The map is
// cleared first, so a code out of range or an unknown level leaves it empty instead of keeping the
// previous candidate's. Level 0 ignores the code.
void RaidSearch::BuildLayoutMap(int parityCode)
{
    gApp.RaidLayout.clear();
    switch (gApp.RaidLevel) {
    case 5:
        if (parityCode >= 1 && parityCode <= kRaidParityOrders)
            BuildRaidLayout(parityCode - 1);
        break;
    case 6:
        if (parityCode >= 1 && parityCode <= kRaidParityOrders) {
            BuildRaid6Layout(parityCode - 1);
            if (gApp.CurrentStripeMissing == -2)
                InitGaloisTables();
        }
        break;
    case 0:
        BuildRaidLayout(0);
        break;
    default:
        break;
    }
}

void RaidSearch::ApplyCandidate(const RaidCandidate &candidate)
{
    // The candidate permutes disks over the member slots, so start and size are looked up by disk
    // number and not by slot. A disk without a default keeps the size already in its slot.
    const int n = MemberCount();
    for (int m = 0; m < n && m < int(candidate.DiskOrder.size()); ++m) {
        RaidMember &member = gApp.RaidMembers[size_t(m)];
        member.Disk = candidate.DiskOrder[size_t(m)];
        const RaidMember *own = DefaultOf(member.Disk);
        // Either one start sector from the candidate applies to all members, or each disk keeps
        // the start read for it. ApplyResult has to make the same choice to reproduce this layout.
        if (gApp.RaidStartFromCandidate)
            member.Start = candidate.StartSector;
        else if (own)
            member.Start = own->Start;
        if (own)
            member.TotalSectors = own->TotalSectors;
    }
    const qint64 kb = std::max(candidate.BlockKb, 0);
    // 64 KB becomes 128 sectors and 65,536 bytes.
    gApp.RaidStripeSectors = quint32(kb * 2);
    gApp.RaidStripeBytes = kb * 1024;
    // Four members with a parity delay of 1 give 3 x 1 x 4 = 12.
    gApp.RaidLayoutPeriod = quint32(std::max(n - 1, 0) * int(gApp.RaidParityDelay) * n);
    BuildLayoutMap(candidate.ParityCode);
}

// Tries each candidate in turn and keeps those whose partitions earn points. Without a
// dynamic-disk database the partition table is read through the candidate's layout; with one, the
// volumes come from the database and the candidate supplies the disk order and parity.
RaidSearchOutcome RaidSearch::SearchByParameters()
{
    BeginStopTests();
    SelectVirtualRaid();
    gApp.RaidResultsReady = false;
    gApp.RaidResults.clear();
    const qint64 count = gApp.RaidCandidates.Count();
    const int n = MemberCount();
    Range(count);
    Step(0);

    // Takes the partition count and the score from shared state, so it has to be called right
    // after ScoreCandidate, before the next candidate overwrites them.
    auto keep = [&](const RaidCandidate &c) {
        RaidResult r;
        r.PartitionCount = qint32(gApp.RaidPartitions.size());
        for (int m = 0; m < n && m < int(c.DiskOrder.size()); ++m)
            r.DiskOrder[size_t(m)] = c.DiskOrder[size_t(m)];
        r.BlockKb = quint32(std::max(c.BlockKb, 0));
        r.StartSector = c.StartSector;
        r.ParityCode = c.ParityCode;
        r.Score = m_score;
        gApp.RaidResults.push_back(r);
    };

    if (!gApp.LdmRaidMode) {
        for (qint64 i = 0; i < count; ++i) {
            // Stopping ends the loop but keeps the results found so far; they are still ranked and
            // shown, with the outcome marked as stopped.
            if (m_stop.load())
                break;
            const RaidCandidate c = gApp.RaidCandidates.At(i);
            ApplyCandidate(c);
            QByteArray block;
            // The strict readers append to this list and don't empty it; only ReadDisk does, and
            // it isn't used here.
            gApp.RaidPartitions.clear();
            if (ReadUnit(0, block)) {
                RaidPartitionReader reader(m_reader, 0);
                reader.Reset();
                const quint8 *sector0 = reinterpret_cast<const quint8 *>(block.constData());
                // The GPT reader returns true even without a GPT, so GptFound decides whether the
                // MBR reader runs and replaces the result.
                bool read = reader.ReadGptPartitions(sector0);
                if (!reader.GptFound())
                    read = reader.ReadMbrPartitions(0, sector0);
                if (read && !gApp.RaidPartitions.empty() && ScoreCandidate())
                    keep(c);
            }
            Step(i + 1);
        }
    } else if (int(gApp.LdmDisks.size()) == n) {
        // Reached only when the database lists exactly as many disks as the set has members; with
        // any other number no candidate is tried and the search ends with nothing found.
        gApp.RaidParityIndex = 0;
        gApp.RaidLayoutPeriod = quint32(std::max(n - 1, 0) * int(gApp.RaidParityDelay) * n);
        for (qint64 i = 0; i < count; ++i) {
            if (m_stop.load())
                break;
            const RaidCandidate c = gApp.RaidCandidates.At(i);
            for (int m = 0; m < n && m < int(c.DiskOrder.size()); ++m) {
                RaidMember &member = gApp.RaidMembers[size_t(m)];
                member.Disk = c.DiskOrder[size_t(m)];
                // In this branch a member starts where its private header puts the logical disk,
                // or at 0 when no header names the disk. The candidate's start sector and block
                // size are not applied; ApplyLdmVolume takes the stripe size from the volume.
                member.Start = 0;
                for (const LdmHeaderRecord &h : gApp.LdmHeaders)
                    if (h.DriveNumber == member.Disk) {
                        member.Start = h.LogicalDiskStart;
                        break;
                    }
            }
            CopyMembersToDatabase();
            BuildLdmRaidVolumes();
            // Code 1 is index 0; a code of 0 also maps to index 0.
            gApp.RaidParityIndex = std::max(c.ParityCode - 1, 0);
            CountRaidVolumesFound(gApp.RaidParityIndex);
            if (!gApp.RaidPartitions.empty() && ScoreCandidate())
                keep(c);
            Step(i + 1);
        }
    }

    // Read once, so the outcome reports one consistent answer even if a stop arrives while it is
    // being built.
    const bool stopped = m_stop.load();
    if (!gApp.RaidResults.empty()) {
        m_nothingFound = false;
        return ResultsOutcome(stopped);
    }
    RaidSearchOutcome outcome = NothingFoundOutcome(stopped);
    m_nothingFound = true;
    outcome.NothingFound = true;
    return outcome;
}

// Reads the disk through the layout already in gApp, without trying others. There are three ways
// on: no private headers leads to the ordinary partition table, headers with an incomplete
// database lead to nothing found, and a usable database lists its volumes.
RaidSearchOutcome RaidSearch::SearchAutomatically()
{
    BeginStopTests();
    SelectVirtualRaid();
    Range(1);
    Step(0);
    m_nothingFound = false;

    QByteArray block;
    // The progress stays at 0 after a failed read, but the block is then zeroed and sector0 can
    // still be parsed.
    if (ReadUnit(0, block))
        Step(1);
    const quint8 *sector0 = reinterpret_cast<const quint8 *>(block.constData());

    const int n = MemberCount();
    // Headers left from an earlier search would otherwise pass DatabaseUsable for the wrong set of
    // disks.
    gApp.LdmHeaders.clear();
    if (!ReadLdmPrivateHeaders()) {
        gApp.RaidPartitions.clear();
        gApp.LdmRaidMode = 0;
        RaidPartitionReader reader(m_reader);
        reader.Reset();
        // The lenient readers are used since there is no competing layout to weed out; entries are
        // listed without a look at signatures.
        if (!reader.ListGptPartitions(sector0))
            reader.ListMbrPartitions(0, sector0);
    } else if (!DatabaseUsable(n)) {
        m_nothingFound = true;
    } else {
        gApp.LdmRaidMode = 1;
        SortDatabaseDisks();
        CopyMembersToDatabase();
        BuildLdmRaidVolumes();
        // The parity order is stored by name in gApp and has to become an index before the volumes
        // are counted.
        gApp.RaidParityIndex = ParityIndexOfName(gApp.RaidParityOrderName, gApp.RaidParityIndex);
        CountRaidVolumesFound(gApp.RaidParityIndex);
    }

    gApp.RaidResultsReady = false;
    if (m_nothingFound) {
        RaidSearchOutcome outcome = NothingFoundOutcome(false);
        outcome.NothingFound = true;
        return outcome;
    }
    // Differs from nothing found: the user is offered to create the virtual disk anyway and search
    // it for lost partitions.
    if (gApp.RaidPartitions.empty()) {
        RaidSearchOutcome outcome;
        outcome.Kind = RaidSearchOutcomeKind::NoPartitions;
        outcome.StatusTitle = RaidImportantTitle();
        outcome.StatusText = RaidNoPartitionsText();
        outcome.ShowCreateRaidButton = true;
        outcome.ShowLabAdvice = !HideLabServicesForRaid();
        if (outcome.ShowLabAdvice)
            outcome.LabText = RaidLabAdviceText();
        return outcome;
    }
    return AutomaticOutcome();
}

RaidSearchOutcome RaidSearch::ShowStoredResults()
{
    BeginStopTests();
    // Results of a sweep take precedence over a partition list from an automatic search. With
    // neither, the default outcome is returned.
    if (!gApp.RaidResults.empty())
        return ResultsOutcome(false);
    if (!gApp.RaidPartitions.empty())
        return AutomaticOutcome();
    return {};
}

RaidSearchOutcome RaidSearch::NothingFoundOutcome(bool stopped) const
{
    RaidSearchOutcome outcome;
    outcome.Kind = RaidSearchOutcomeKind::NothingFound;
    outcome.Stopped = stopped;
    outcome.StatusTitle = RaidImportantTitle();
    outcome.StatusText = RaidNothingFoundText();
    outcome.ShowLabAdvice = !HideLabServicesForRaid();
    if (outcome.ShowLabAdvice)
        outcome.LabText = RaidLabAdviceText();
    outcome.MessageTitle = RaidBuildTitle();
    outcome.MessageText = RaidNothingFoundMessage();
    return outcome;
}

RaidSearchOutcome RaidSearch::ResultsOutcome(bool stopped) const
{
    // Changes the shared list although the method is const. Ranking an already ranked list leaves
    // it as it is, so stored results can pass through here again.
    RankResults(gApp.RaidResults);
    gApp.RaidResultsReady = true;
    RaidSearchOutcome outcome;
    outcome.Kind = RaidSearchOutcomeKind::Results;
    outcome.Stopped = stopped;
    outcome.StatusTitle = RaidImportantTitle();
    outcome.StatusText = RaidSelectResultText();
    outcome.ShowVolumeListButton = true;
    return outcome;
}

RaidSearchOutcome RaidSearch::AutomaticOutcome() const
{
    gApp.RaidResultsReady = true;
    RaidSearchOutcome outcome;
    outcome.Kind = RaidSearchOutcomeKind::AutomaticRow;
    outcome.StatusTitle = RaidImportantTitle();
    outcome.StatusText = RaidSelectResultText();
    outcome.ShowVolumeListButton = true;
    return outcome;
}

// Six points are the most one partition can earn: 2 + 2 + 2 for NTFS, 3 + 3 for FAT32 or exFAT. A
// result with three partitions and 12 points gets 1200 / 18 = 66 percent. More than three
// partitions still divide by 18, because only the first three are scored.
void RaidSearch::RankResults(RaidResultList &results)
{
    for (RaidResult &r : results) {
        const int divisor = r.PartitionCount <= 1 ? 6 : r.PartitionCount == 2 ? 12 : 18;
        r.Percentage = r.Score * 100 / divisor;
    }
    // The stable sort keeps results of equal percentage in the order the sweep found them.
    std::stable_sort(results.begin(), results.end(),
                     [](const RaidResult &a, const RaidResult &b) { return a.Percentage > b.Percentage; });
}

// Restores a chosen result's layout and lists its partitions again. False is returned only when
// private headers are found but their database is incomplete.
bool RaidSearch::ApplyResult(int index)
{
    SelectVirtualRaid();
    // With no sweep results the layout and partitions of the automatic search stay in place.
    if (gApp.RaidResults.empty())
        return true;
    // An index out of range selects the first entry, which after ranking is the best one.
    if (index < 0 || size_t(index) >= gApp.RaidResults.size())
        index = 0;
    const RaidResult r = gApp.RaidResults[size_t(index)];
    const int n = std::clamp(gApp.RaidMemberCount, 0, RaidResult::kMaxMembers);
    for (int m = 0; m < n; ++m) {
        RaidMember &member = gApp.RaidMembers[size_t(m)];
        member.Disk = r.DiskOrder[size_t(m)];
        member.Start = r.StartSector;
        // Stays 0 for a disk that has no default entry, such as a number the dialog didn't read.
        member.TotalSectors = 0;
        for (int k = 0; k < n; ++k) {
            const RaidMember &own = gApp.RaidMemberDefaults[size_t(k)];
            if (own.Disk != member.Disk)
                continue;
            member.TotalSectors = own.TotalSectors;
            // The sweep gave each disk its own start when start sectors
            // were not chosen; the result must read the same sectors.
            if (!gApp.RaidStartFromCandidate)
                member.Start = own.Start;
            break;
        }
    }
    gApp.RaidStripeSectors = r.BlockKb * 2;
    gApp.RaidStripeBytes = qint64(r.BlockKb) * 1024;
    gApp.RaidLayoutPeriod = quint32(std::max(n - 1, 0) * int(gApp.RaidParityDelay) * n);
    BuildLayoutMap(r.ParityCode);

    QByteArray block;
    // Read only now, after the new layout is in force; the same sector through the previous layout
    // could come from another disk. The block has to outlive sector0, which points into it until
    // the readers below are done.
    ReadUnit(0, block);
    const quint8 *sector0 = reinterpret_cast<const quint8 *>(block.constData());
    gApp.LdmRaidMode = 0;
    gApp.RaidPartitions.clear();

    gApp.LdmHeaders.clear();
    if (ReadLdmPrivateHeaders()) {
        gApp.RaidParityIndex = 0;
        if (!DatabaseUsable(0))
            return false;
        gApp.LdmRaidMode = 1;
        SortDatabaseDisks();
        CopyMembersToDatabase();
        BuildLdmRaidVolumes();
        // Set after the volumes are built and before they are counted, in the same order as the
        // sweep.
        gApp.RaidParityIndex = std::max(r.ParityCode - 1, 0);
        CountRaidVolumesFound(gApp.RaidParityIndex);
        return true;
    }
    RaidPartitionReader reader(m_reader);
    reader.Reset();
    if (!reader.ListGptPartitions(sector0))
        reader.ListMbrPartitions(0, sector0);
    return true;
}

// --- Scoring -----------------------------------------------------------------

void RaidSearch::ApplyLdmVolume(const RaidPartitionRecord &partition)
{
    // Volumes of one database can differ in stripe size and member order, so the layout is
    // switched for each partition before its sectors are read. An index outside the list leaves
    // the current layout alone.
    if (partition.VolumeIndex < 0 || size_t(partition.VolumeIndex) >= gApp.LdmRaidVolumes.size())
        return;
    const LdmRaidVolume &volume = gApp.LdmRaidVolumes[size_t(partition.VolumeIndex)];
    gApp.RaidStripeSectors = volume.StripeSectors;
    gApp.RaidStripeBytes = qint64(volume.StripeSectors) * kSector;
    // A volume may name more members than the set holds, or fewer; slots beyond the shorter list
    // keep their values.
    const size_t copied = std::min(volume.Members.size(), size_t(MemberCount()));
    for (size_t m = 0; m < copied; ++m) {
        gApp.RaidMembers[m].Disk = volume.Members[m].DriveNumber;
        gApp.RaidMembers[m].Start = volume.Members[m].MemberStart;
    }
    gApp.CurrentLdmRaidVolume = partition.VolumeIndex;
    gApp.CurrentLdmRaidVolumeStart = partition.Start;
    gApp.RaidLayout.clear();
    BuildRaidLayout(gApp.RaidParityIndex);
}

// Adds up the points of the first three partitions. A candidate counts only with a score above 0,
// so readable partition entries alone don't make a result.
bool RaidSearch::ScoreCandidate()
{
    m_score = 0;
    const size_t count = std::min(gApp.RaidPartitions.size(), size_t(kScoredPartitions));
    for (size_t i = 0; i < count; ++i) {
        if (m_stop.load())
            break;
        const RaidPartitionRecord &partition = gApp.RaidPartitions[i];
        // Comes before the type test and the scoring because each read in ScorePartition goes
        // through the layout set here.
        if (gApp.LdmRaidMode)
            ApplyLdmVolume(partition);
        // Kind 0 is what GptPartitionKind gives for a boot sector it doesn't recognise.
        if (partition.TypeCode == 0)
            continue;
        bool reject = false;
        m_score += ScorePartition(partition, &reject);
        // A veto from one partition discards the points the others already earned.
        if (reject) {
            m_score = 0;
            return false;
        }
    }
    return m_score > 0;
}

// The boot sector's contents choose the test, not the table's type code, since a type such as 7
// covers both NTFS and exFAT. An unknown file system earns 0 but doesn't reject the candidate.
qint32 RaidSearch::ScorePartition(const RaidPartitionRecord &partition, bool *reject)
{
    const quint8 *boot = partition.BootSector;
    if (StartsWith(boot, "NTFS"))
        return ScoreNtfs(partition);
    if (StartsWith(boot, "MS") || FatTypeOfBootSector(boot, 512) >= 0)
        return ScoreFat(partition, reject);
    if (StartsWith(boot, "EXFAT"))
        return ScoreExFat(partition);
    return 0;
}

// Checks three places that a wrong disk order or block size tends to scatter: the first MFT
// record, the second one, and the mirror the second one points to. Each match is worth 2 points,
// and the later tests depend on the second record being right.
qint32 RaidSearch::ScoreNtfs(const RaidPartitionRecord &partition)
{
    const quint8 *boot = partition.BootSector;
    const quint8 clusterSectors = boot[0x0D];
    // For a partition at sector 2048 with 8 sectors per cluster and the MFT at cluster 786432,
    // this is 2048 + 6291456 = 6293504.
    const qint64 mftStart = Offset(partition.Start, Le<quint64>(boot + 0x30), clusterSectors);
    if (mftStart < 0)
        return 0;
    qint32 points = 0;
    QByteArray block;
    ReadUnit(mftStart, block);
    const quint8 *record0 = reinterpret_cast<const quint8 *>(block.constData());
    if (std::memcmp(record0, "FILE", 4) == 0 || ReadMftRecordName(record0, kMftRecord) == QLatin1String("$MFT"))
        points += 2;

    // One 1,024-byte record is two sectors, so record 1 starts two sectors on.
    ReadUnit(mftStart + 2, block);
    const quint8 *record1 = reinterpret_cast<const quint8 *>(block.constData());
    if (ReadMftRecordName(record1, kMftRecord) != QLatin1String("$MFTMirr"))
        return points;
    points += 2;
    const std::vector<qint64> runs = ReadMftDataRuns(record1, kMftRecord);
    // The first run gives the mirror's cluster relative to the partition; without it the mirror
    // can't be located.
    if (runs.empty() || runs.front() < 0)
        return points;
    const qint64 mirror = Offset(partition.Start, quint64(runs.front()), clusterSectors);
    if (mirror < 0)
        return points;
    ReadUnit(mirror, block);
    const quint8 *copy = reinterpret_cast<const quint8 *>(block.constData());
    // Stricter than the test of record 0, where either the signature or the name is enough: the
    // copy has to show both.
    if (std::memcmp(copy, "FILE", 4) == 0 && ReadMftRecordName(copy, kMftRecord) == QLatin1String("$MFT"))
        points += 2;
    return points;
}

// For the FAT16 kinds the FAT's first entry only serves as a veto. FAT32 can earn 3 points from
// its boot sector and first FAT entry, and 3 more once a folder reached through the root directory
// proves to be one.
qint32 RaidSearch::ScoreFat(const RaidPartitionRecord &partition, bool *reject)
{
    const quint8 *boot = partition.BootSector;
    const quint16 reserved = Le<quint16>(boot + 0x0E);
    const qint64 fatStart = partition.Start + reserved;
    QByteArray fat;
    ReadUnit(fatStart, fat);
    const quint8 kind = partition.TypeCode;
    if (kind == 4 || kind == 6 || kind == 14) {
        // A FAT that can't be read arrives as zeros and rejects the candidate as well.
        if (Le<quint16>(fat, 0) != 0xFFF8)
            *reject = true;
        return 0;
    }

    qint32 points = 0;
    const quint32 rootCluster = Le<quint32>(boot + 0x2C);
    if (Le<quint32>(fat, 0) == 0x0FFFFFF8 || rootCluster >= 2)
        points += 3;

    const quint32 fatSectors = Le<quint32>(boot + 0x24);
    const quint32 clusterSectors = boot[0x0D];
    // Zero sectors per cluster would divide by zero in the step limit below.
    if (fatSectors == 0 || clusterSectors == 0 || clusterSectors > kMaxClusterSectors)
        return points;
    // The FAT's entries are read a sector at a time as the chain needs
    // them; the chain ends at an index beyond the FAT. A damaged FAT can
    // loop: the walk also ends after as many clusters as a directory can
    // fill (65,536 entries of 32 bytes), never more than the FAT's entries.
    const quint64 entries = quint64(fatSectors) * (kSector / 4);
    // With 8 sectors per cluster the limit is 2,097,152 / 4,096 = 512 clusters.
    const quint64 steps = std::min<quint64>(entries, (quint64(65536) * 32 + clusterSectors * kSector - 1)
                                                         / (clusterSectors * kSector));
    // No sector has the number -1, so the first lookup reads. Neighbouring clusters share a FAT
    // sector and are then served from the copy.
    qint64 cachedSector = -1;
    QByteArray fatSector;
    auto next = [&](quint32 cluster) -> quint32 {
        // Each FAT sector holds 128 entries: cluster 300 is in sector 2 of the FAT, entry 44, byte
        // 176. The top four bits of a FAT32 entry are reserved and masked off. A failed read gives
        // 0, which ends the walk.
        const qint64 sector = fatStart + qint64(cluster / (kSector / 4));
        if (sector != cachedSector) {
            ReadBlock(sector, kSector, fatSector);
            cachedSector = sector;
        }
        return Le<quint32>(fatSector, int(cluster % (kSector / 4)) * 4) & 0x0FFFFFFF;
    };
    // The data area is taken to follow two copies of the FAT.
    const qint64 dataStart = Offset(fatStart, 2, fatSectors);
    if (dataStart < 0)
        return points;
    quint32 cluster = rootCluster;
    QByteArray directory;
    QByteArray child;
    for (quint64 step = 0; step < steps; ++step) {
        if (cluster < 2 || cluster >= entries || cluster == 0x0FFFFFFF)
            break;
        // Data clusters are numbered from 2, so cluster 2 lies at dataStart itself.
        const qint64 first = Offset(dataStart, cluster - 2, clusterSectors);
        if (first < 0)
            break;
        ReadBlock(first, qint64(clusterSectors) * kSector, directory);
        for (int at = 0; at + 32 <= directory.size(); at += 32) {
            if (m_stop.load())
                return points;
            const quint8 attributes = quint8(directory[at + 11]);
            // Long-name parts (0x0F) and the volume label (0x08) are no
            // folders; only a plain folder entry is followed.
            if (attributes != 0x10)
                continue;
            // FAT32 splits the start cluster: the high half is at byte 20 of the entry, the low
            // half at byte 26.
            const quint32 start = (quint32(Le<quint16>(directory, at + 20)) << 16) | Le<quint16>(directory, at + 26);
            if (start < 2)
                continue;
            const qint64 sector = Offset(dataStart, start - 2, clusterSectors);
            if (sector < 0)
                continue;
            ReadUnit(sector, child);
            // A folder's first two entries are "." and "..", 32 bytes apart. Finding them shows
            // that the root directory and a cluster elsewhere on the disk both map correctly, so
            // one such folder is enough. A folder that fails the test is passed over and the next
            // is tried.
            if (child[0] == '.' && child[32] == '.' && child[33] == '.')
                return points + 3;
        }
        cluster = next(cluster);
        if (cluster == 0)
            break;
    }
    return points;
}

// Two independent tests of 3 points each: the start of the FAT and the first entries of the root
// directory. A failure of the first doesn't prevent the second.
qint32 RaidSearch::ScoreExFat(const RaidPartitionRecord &partition)
{
    const quint8 *boot = partition.BootSector;
    qint32 points = 0;
    QByteArray block;
    // The factor of 1 makes this a plain sum that still gets the overflow check.
    const qint64 fatStart = Offset(partition.Start, Le<quint32>(boot + 0x50), 1);
    if (fatStart >= 0) {
        ReadUnit(fatStart, block);
        static const char kFatHead[4] = {char(0xF8), char(0xFF), char(0xFF), char(0xFF)};
        if (std::memcmp(block.constData(), kFatHead, 4) == 0)
            points += 3;
    }
    const quint32 rootCluster = Le<quint32>(boot + 0x60);
    const quint8 shift = boot[0x6D];
    // Checked before the shift is used as an exponent. Cluster numbers start at 2, so a smaller
    // root would make the subtraction below wrap.
    if (rootCluster < 2 || shift > 25)
        return points;
    const qint64 heap = Offset(partition.Start, Le<quint32>(boot + 0x58), 1);
    // Root cluster 5 with shift 3 lies (5 - 2) x 8 = 24 sectors into the cluster heap.
    const qint64 root = heap < 0 ? -1 : Offset(heap, rootCluster - 2, quint64(1) << shift);
    if (root < 0)
        return points;
    ReadUnit(root, block);
    // Directory entries are 32 bytes long; a labelled volume commonly begins with its label,
    // allocation bitmap and up-case table entries in this order.
    if (quint8(block[0]) == 0x83 && quint8(block[32]) == 0x81 && quint8(block[64]) == 0x82)
        points += 3;
    return points;
}

// --- MFT records -------------------------------------------------------------

QString RaidSearch::ReadMftRecordName(const quint8 *source, int size)
{
    // Only records whose update sequence starts at byte 48 are accepted, because the saved words
    // are taken from the fixed offsets 50 and 52 below. An empty name means there is no usable
    // record.
    if (!source || size < kMftRecord || source[4] != 0x30)
        return {};
    quint8 record[kMftRecord];
    // Worked on as a copy, so the restored bytes don't alter the caller's block.
    std::memcpy(record, source, kMftRecord);
    // The update sequence: the last two bytes of each 512-byte half were
    // swapped for the check value when the record was written.
    std::memcpy(record + 510, record + 50, 2);
    std::memcpy(record + 1022, record + 52, 2);

    // A file can carry a short DOS name next to its long one. The first name that isn't DOS-only
    // wins at once; the first DOS name is kept as a fallback.
    int remembered = -1;
    int taken = -1;
    int at = Le<quint16>(record + 20);
    for (int count = 0; count < kMaxMftAttributes; ++count) {
        if (at >= kMftRecord)
            return {};
        if (at + 8 > kMftRecord)
            break;
        const quint32 type = Le<quint32>(record + at);
        if (type == 0xFFFFFFFF || record[at] == 0xFF)
            break;
        const quint16 length = Le<quint16>(record + at + 4);
        // 934 + 90 = 1024, so the name's length byte at 88 and its namespace byte at 89 are inside
        // the record.
        if (type == 0x30 && at <= 934) {
            if (record[at + 89] != 2) {
                taken = at;
                break;
            }
            if (remembered < 0)
                remembered = at;
        }
        // A length of 0 would keep the walk on the same attribute.
        if (length == 0)
            break;
        at += length;
    }
    if (taken < 0)
        taken = remembered;
    if (taken < 0)
        return {};
    const int chars = record[taken + 88];
    // An attribute at 600 claiming 200 characters would end at 600 + 90 + 400 = 1090 and is
    // refused.
    if (taken + 90 + 2 * chars > kMftRecord)
        return {};
    QString name;
    name.reserve(chars);
    for (int c = 0; c < chars; ++c)
        name += QChar(Le<quint16>(record + taken + 90 + 2 * c));
    return name;
}

// Returns the start cluster of each run of the first data attribute, without the lengths. The list
// is empty when the record has none or the attribute walk can't reach it.
std::vector<qint64> RaidSearch::ReadMftDataRuns(const quint8 *record, int size)
{
    std::vector<qint64> runs;
    if (!record || size < kMftRecord)
        return runs;
    int at = Le<quint16>(record + 20);
    int data = -1;
    for (int count = 0; count < kMaxMftAttributes && at + 8 <= kMftRecord; ++count) {
        const quint32 type = Le<quint32>(record + at);
        if (type == 0x80) {
            data = at;
            break;
        }
        // Attributes are stored in ascending type order, so meeting 0x90 means that no 0x80
        // follows.
        if (type == 0x90 || type == 0xFFFFFFFF || record[at] == 0xFF)
            return runs;
        const quint16 length = Le<quint16>(record + at + 4);
        if (length == 0)
            return runs;
        at += length;
    }
    // The offset of the run list occupies bytes 32 and 33 of the attribute, and both have to be
    // within the record.
    if (data < 0 || data + 34 > kMftRecord)
        return runs;
    int p = data + Le<quint16>(record + data + 32);
    qint64 cluster = 0;
    while (p < kMftRecord) {
        const quint8 header = record[p];
        if (header == 0 || header == 0xFF)
            break;
        // The low half of the header byte is the size of the length field, the high half that of
        // the offset. The bytes 21 18 34 56 mean one length byte, 0x18, and two offset bytes,
        // giving cluster 0x5634.
        const int lengthBytes = header & 0x0F;
        const int offsetBytes = header >> 4;
        ++p;
        // A run whose fields would reach past the record ends the list; the runs before it are
        // kept.
        if (p + lengthBytes + offsetBytes > kMftRecord)
            break;
        quint64 length = 0;
        if (lengthBytes <= 4)
            for (int b = 0; b < lengthBytes; ++b)
                length |= quint64(record[p + b]) << (8 * b);
        p += lengthBytes;
        qint64 offset = 0;
        if (offsetBytes <= 4) {
            quint64 raw = 0;
            for (int b = 0; b < offsetBytes; ++b)
                raw |= quint64(record[p + b]) << (8 * b);
            // Offsets are signed. The three-byte value 0xFFFFF0 has bit 23 set and is extended to
            // -16.
            if ((offsetBytes == 3 || offsetBytes == 4) && (raw >> (8 * offsetBytes - 1)) & 1)
                raw |= ~quint64(0) << (8 * offsetBytes);
            offset = qint64(raw);
        }
        p += offsetBytes;
        if (lengthBytes > 0) {
            // Each offset counts from the previous run's start: after cluster 100, an offset of
            // -16 gives 84.
            cluster += offset;
            runs.push_back(cluster);
        }
    }
    return runs;
}
