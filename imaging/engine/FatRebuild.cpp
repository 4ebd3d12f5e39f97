// FAT volumes whose boot sector is gone, rebuilt from their directory
// clusters: every subdirectory starts with "." (naming its own first
// cluster) and "..". Pairs of such starts give the cluster size, each start
// then the sector where cluster 2 lies, and the most frequent of those data
// starts is verified by looking backwards for the allocation table. The
// volume is recorded with its directory clusters, so that the FAT reader can
// walk the folders even where the table is damaged; when the table cannot
// be confirmed, a companion volume around the same data area is recorded
// as well.
#include "imaging/engine/ThreadForSearchVolume.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace {

// The 4 MiB collection buffer of 22-byte samples, and the 2 MiB group.
constexpr size_t kMaxSamples = 190650;
constexpr size_t kMaxGroup = 95325;
// Voting compares each pair of samples, so its work grows with the square of this limit: 5000
// voters make 12,497,500 pairs.
constexpr size_t kMaxVoters = 5000;
constexpr size_t kMinGroup = 4;
constexpr quint32 kTableSearchSectors = 50000;
constexpr quint32 kReadBack = 64;
constexpr qint64 kCompanionLimit = 4194304;
// Sectors per cluster, in the order they are tried. A candidate only decides which samples are
// grouped together; the size recorded for a volume comes from the pair vote.
const quint32 kCandidateSizes[] = {8, 64, 16, 32, 128, 4, 1, 2};

// A FAT12 and a FAT16 table both begin with the media byte followed by two FF bytes, so this test
// finds either but cannot tell them apart.
bool IsFatSignatureSector(const quint8 *sector)
{
    return (sector[0] == 0xF8 || sector[0] == 0xF0) && sector[1] == 0xFF && sector[2] == 0xFF;
}

// Maps a cluster size to its slot in the eight-slot vote tables, so 8 gives 3 and 128 gives 7.
// Zero, values above 128 and those that are no power of two give -1.
int PowerIndex(quint32 v)
{
    if (v == 0 || v > 128 || (v & (v - 1)))
        return -1;
    int n = 0;
    while ((1u << n) != v)
        ++n;
    return n;
}

// The power with the most votes, the smaller on a tie; 0 when none.
quint8 Winner(const quint32 *counts)
{
    int best = -1;
    for (int n = 0; n < 8; ++n)
        if (counts[n] > 0 && (best < 0 || counts[n] > counts[best]))
            best = n;
    return best < 0 ? 0 : quint8(1u << best);
}

// One possible data area: value is the sector of cluster 2, key the cluster size it was worked out
// with, count the number of samples that agree on both.
struct FrequencyEntry
{
    quint32 value;
    quint32 count;
    quint32 key;
};

void AddToFrequencyTable(std::vector<FrequencyEntry> &table, quint32 value, quint32 key)
{
    for (auto &e : table)
        if (e.value == value && e.key == key) {
            ++e.count;
            return;
        }
    table.push_back({value, 1, key});
}

void SortFrequencyTable(std::vector<FrequencyEntry> &table)
{
    // Most votes first, then the larger cluster size. Entries equal in both keep the order in
    // which the samples brought them up.
    std::stable_sort(table.begin(), table.end(), [](const FrequencyEntry &a, const FrequencyEntry &b) {
        if (a.count != b.count)
            return a.count > b.count;
        return qint32(a.key) > qint32(b.key);
    });
}

} // namespace

void ThreadForSearchVolume::AddDirectorySample(const quint8 *sectorData, qint64 sector)
{
    if (m_samples.size() >= kMaxSamples)
        return;
    DirectorySample s;
    s.sector = quint32(sector);
    // The first cluster is split in a directory entry: the high word lies at offset 20, the low
    // word at 26. High 1 and low 5 give 65541.
    s.cluster = (quint32(ReadLittleEndian16(sectorData + 20)) << 16) | ReadLittleEndian16(sectorData + 26);
    s.pending = 1;
    m_samples.push_back(s);
}

// Each pair of samples proposes sector distance divided by cluster distance: clusters 10 and 20 at
// sectors 1000 and 1080 give 80 / 10 = 8. The proposal counts for the whole group and for both
// samples, so a stray sample can end up with a vote of its own that differs from the returned one.
quint8 ThreadForSearchVolume::VoteClusterSize(std::vector<DirectorySample> &group)
{
    const size_t n = qMin(group.size(), kMaxVoters);
    quint32 total[8] = {};
    std::vector<quint32> own(n * 8, 0);
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = i + 1; j < n; ++j) {
            const DirectorySample &a = group[i];
            const DirectorySample &b = group[j];
            // Cluster and sector must both rise from the earlier sample to the later one. This
            // keeps the divisor above zero and the unsigned differences from wrapping.
            if (b.cluster <= a.cluster || b.sector <= a.sector)
                continue;
            const int power = PowerIndex((b.sector - a.sector) / (b.cluster - a.cluster));
            if (power < 0)
                continue;
            ++total[power];
            ++own[i * 8 + size_t(power)];
            ++own[j * 8 + size_t(power)];
        }
    }
    // Samples beyond the voter limit get vote 0, which leaves them out of the frequency table,
    // though their clusters are still recorded with the volume.
    for (size_t i = 0; i < group.size(); ++i)
        group[i].vote = i < n ? Winner(&own[i * 8]) : 0;
    return Winner(total);
}

void ThreadForSearchVolume::RebuildFatVolumes()
{
    const quint32 sourceLow = quint32(m_sourceSectors);
    for (quint32 k : kCandidateSizes) {
        if (StopAsked())
            return;
        quint32 counter = 0;
        for (auto &s : m_samples) {
            // Samples of one volume share this key when k is its cluster size: sector 1080 with
            // cluster 20 and k = 8 gives 1080 - 8 * 18 = 936, the sector of cluster 2.
            s.key = s.sector - k * (s.cluster - 2);
            // A start before sector 0 wraps to a huge unsigned value and lands here too. Each such
            // sample gets a different running number, so that they do not gather under one
            // impossible key.
            if (s.key > sourceLow)
                s.key = counter++;
            s.pending = 1;
        }
        // Groups of equal keys, in the order of their first sample.
        std::unordered_map<quint32, size_t> groupOf;
        std::vector<std::vector<quint32>> groups;
        for (quint32 i = 0; i < m_samples.size(); ++i) {
            const auto found = groupOf.find(m_samples[i].key);
            if (found == groupOf.end()) {
                groupOf.emplace(m_samples[i].key, groups.size());
                groups.push_back({i});
            } else if (groups[found->second].size() < kMaxGroup) {
                groups[found->second].push_back(i);
            }
            m_samples[i].pending = 0;
        }
        groupOf.clear();
        for (const auto &members : groups) {
            if (members.size() < kMinGroup)
                continue;
            if (StopAsked())
                return;
            std::vector<DirectorySample> group;
            group.reserve(members.size());
            // The votes are written to these copies; m_samples stays as it is for the next
            // candidate size.
            for (quint32 i : members)
                group.push_back(m_samples[i]);
            // Must be set before RebuildFatVolume runs, which divides by it and records it as the
            // cluster size; the zero test below guards that division.
            m_clusterVote = VoteClusterSize(group);
            if (m_clusterVote != 0)
                RebuildFatVolume(group);
        }
    }
}

// Tries the proposed data starts of one group, most frequent first. A "continue" passes on to the
// next proposal, while a "return" ends the group, so a group yields at most one volume and its
// companion.
bool ThreadForSearchVolume::RebuildFatVolume(std::vector<DirectorySample> &group)
{
    std::vector<FrequencyEntry> table;
    for (const auto &s : group)
        if (s.vote != 0)
            AddToFrequencyTable(table, s.sector - (s.cluster - 2) * s.vote, s.vote);
    SortFrequencyTable(table);

    const qint64 units = m_sectorUnits;
    const qint64 sectorBytes = 512 * units;
    std::vector<quint8> chunk(size_t(kReadBack * sectorBytes));
    auto signatureAt = [&](qint64 sector) {
        if (sector < 0)
            return false;
        std::vector<quint8> one(static_cast<size_t>(sectorBytes));
        return ReadSectors(sector, 1, one.data()) && IsFatSignatureSector(one.data());
    };

    for (const FrequencyEntry &entry : table) {
        if (StopAsked())
            return false;
        const qint64 dataStart = entry.value;
        const quint32 spc = entry.key;
        if (dataStart >= m_sourceSectors)
            continue;
        ++m_verifications;
        emit ProcessInfo(tr("Verifying partitions") + QLatin1Char(' ') + QString::number(m_verifications));
        emit SetMaxProgressValue(50000);
        emit SetProgressValue(1);

        // The last table sector before the data area, read backwards.
        qint64 found = -1;
        quint32 tried = 0;
        bool reachedZero = false;
        qint64 next = dataStart;
        while (found < 0 && tried < kTableSearchSectors) {
            if (next < 0) {
                reachedZero = true;
                break;
            }
            if (StopAsked())
                return false;
            // Limited to next + 1 so that the read never begins before sector 0 (next = 9 reads
            // sectors 0 to 9), and to what is left of the search allowance.
            const quint32 count = quint32(qMin<qint64>(qMin<qint64>(kReadBack, next + 1), kTableSearchSectors - tried));
            const qint64 from = next - count + 1;
            ReadSectors(from, count, chunk.data());
            // Going downwards makes the signature nearest the data area win, which is the second
            // table copy where both are intact.
            for (qint64 s = next; s >= from; --s) {
                ++tried;
                if (IsFatSignatureSector(chunk.data() + (s - from) * sectorBytes)) {
                    found = s;
                    break;
                }
            }
            next = from - 1;
            emit SetProgressValue(tried + 1);
        }
        // The loop can use up its allowance exactly at sector 0: a data start of 49999 ends with
        // tried = 50000 and next = -1, without passing the check inside the loop.
        if (found < 0 && next < 0)
            reachedZero = true;

        qint64 fatSize = 0;
        bool confirmed = false;
        if (found < 0 && reachedZero) {
            // No signature down to sector 0, so the table size is estimated from the space before
            // the data area. With 512-byte sectors a data start of 300 gives (300 - 96) / 2 = 102.
            fatSize = dataStart > 2 * (512 / units) + 63 ? (dataStart - 65) / 2 : (dataStart - 96) / 2;
        } else if (found < 0) {
            // The search gave up before reaching sector 0. Size 1 makes the check further down
            // skip this proposal.
            fatSize = 1;
        } else {
            fatSize = dataStart - found;
            if (fatSize == 1) {
            } else if (fatSize < 512 / units) {
                // Too long for one FAT16 table plus a 32-sector root directory, so the signature
                // is taken for the first copy and the distance covers both: 432 gives (432 - 32) /
                // 2 = 200.
                if (fatSize > 266 / units + 32) {
                    fatSize = (fatSize - 32) / 2;
                } else {
                    // The signature is taken for the second copy, with the root directory between
                    // it and the data. Data start 300 and a signature at 166 give 134 - 32 = 102,
                    // confirmed if sector 166 - 102 = 64 holds a signature as well.
                    fatSize -= 32;
                    confirmed = fatSize > 0 && signatureAt(found - fatSize);
                }
            } else if (found < fatSize || fatSize >= 50000 / units) {
                fatSize /= 2;
            } else {
                confirmed = signatureAt(found - fatSize);
            }
        }
        if (fatSize <= 0 || dataStart < 2 * fatSize)
            continue;
        qint64 fatStart = dataStart - 2 * fatSize;
        // Clusters that fit between the first table and the end of the source, the yardstick for
        // an unconfirmed table size.
        const qint64 room = (m_sourceSectors - fatStart) / m_clusterVote;
        if (fatSize == 1 || fatSize >= 512 / units)
            continue; // FAT32: not rebuilt from directory clusters
        quint8 type;
        qint64 volumeSectors;
        if (fatSize <= 19 / units) {
            type = 0;
            // Twelve bits per entry: 9 sectors of 512 bytes hold 9 * 4096 / 12 = 3072 entries.
            // More entries than room suggests that the distance spanned both copies, hence the
            // halving.
            if (!confirmed && fatSize * units * 4096 / 12 > room)
                fatSize /= 2;
            volumeSectors = spc * (fatSize * units * 4096 / 12);
        } else {
            type = 1;
            // A table whose second copy was found keeps its size: rounded
            // up, it may hold more entries than clusters fit before the end.
            if (fatSize > 266 / units || (!confirmed && (fatSize - 1) * 512 * units / 2 > room))
                fatSize /= 2;
            volumeSectors = spc * (fatSize * units * 256);
        }
        // Checked again because halving may have brought the size down to zero.
        if (fatSize <= 0 || (type == 0 && fatSize > 19 / units) || (type == 1 && fatSize > 266 / units))
            continue;
        // The data area stays where the samples put it.
        fatStart = dataStart - 2 * fatSize;
        // One reserved sector and 32 root directory sectors complete the layout. With data start
        // 300 and tables of 102, fatStart is 96 and first is 63, and 63 + 1 + 204 + 32 leads back
        // to 300.
        const qint64 first = fatStart - 33;
        if (first < 0)
            continue;

        // Several candidate sizes can lead to the same volume, so one already listed with equal
        // start, type, table size and cluster size is not recorded twice.
        bool listed = false;
        const bool walked = WithDriveList([&] {
            for (const Drive *d = gApp.DriveList; d && !listed; d = d->Next) {
                if (d->Kind != DriveKindRebuiltPartition && d->Kind != DriveKindImageRebuiltPartition
                    && d->Kind != DriveKindFoundPartition19 && d->Kind != DriveKindFoundPartition23)
                    continue;
                const VolumeRecord *v = d->Volume();
                listed = v && v->StartSector == first && v->FsCode == type && v->FatSectors == quint32(fatSize)
                         && v->ClusterSectors == m_clusterVote;
            }
        });
        if (!walked || listed)
            return false;
        if (m_hideSmallDisk && volumeSectors <= m_smallDiskThreshold)
            return false;
        const QString fsName = type == 0 ? QStringLiteral("FAT12") : QStringLiteral("FAT16");
        // One rebuilt volume, with the directory clusters of the group.
        auto record = [&](quint8 code, qint64 start, qint64 count, quint32 reserved, quint16 rootSectors,
                          quint32 fatSectors) {
            return RecordFoundVolume(
                FoundKind(true),
                [&](Drive &drive) {
                    VolumeRecord &v = *drive.Volume();
                    v.FsCode = code;
                    v.FileSysKind = FileSysFat;
                    v.SetFsName(fsName);
                    v.StartSector = start;
                    v.SectorCount = count;
                    v.EndSector = start + count - 1;
                    v.ReservedSectors = reserved;
                    // Filled with the length of the root directory in sectors, 32 or 0, not with a
                    // number of entries.
                    v.RootEntries = rootSectors;
                    v.FatSectors = fatSectors;
                    v.ClusterSectors = m_clusterVote;
                    quint32 *clusters = AllocateFatCopies(v, quint32(group.size()));
                    for (size_t i = 0; i < group.size(); ++i)
                        clusters[i] = group[i].cluster;
                    FormatSizeString(m_sectorUnits, count, v.SizeText);
                },
                tr("Adv Vol "));
        };
        const bool recorded = record(type, first, volumeSectors, 1, 32, quint32(fatSize));
        if (!recorded)
            return false;
        if (confirmed)
            return true;

        // The companion: the same data area with a table of unknown size.
        const bool large = dataStart > 513;
        const quint8 code = large ? 2 : 1;
        const quint32 reserved = large ? 2 : 1;
        const quint16 rootSectors = large ? 0 : 32;
        // Two one-sector tables, the root directory and the reserved sectors must end right at
        // dataStart: 300 gives 300 - 2 - 32 - 1 = 265, and 2000 gives 2000 - 2 - 0 - 2 = 1996.
        const qint64 companionFirst = dataStart - 2 - rootSectors - reserved;
        const qint64 rest = m_sourceSectors - companionFirst;
        const qint64 count = (code == 2 || rest < kCompanionLimit) ? rest : kCompanionLimit;
        const qint64 filtered =
            large ? m_sourceSectors - dataStart + 4 : qMin(m_sourceSectors - dataStart + 35, kCompanionLimit);
        // Still true, since the main volume has been recorded by now.
        if (companionFirst < 0 || count <= 0 || (m_hideSmallDisk && filtered <= m_smallDiskThreshold))
            return true;
        record(code, companionFirst, count, reserved, rootSectors, 1);
        return true;
    }
    return false;
}
