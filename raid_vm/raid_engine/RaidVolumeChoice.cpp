/*
 * Makes one dynamic-disk RAID volume the current one in gApp. All checks come before the first
 * write, so a refused choice changes nothing; then members and stripe unit are set, and the layout
 * map is built last from them.
 */
#include "raid_vm/raid_engine/RaidVolumeChoice.h"

#include "core/GlobalApp.h"
#include "disk/VirtualRaid.h"

#include <algorithm>

namespace {

constexpr qint64 kSector = 512;

} // namespace

bool SelectLdmRaidVolume(int partitionIndex, int parityOrder)
{
    if (!gApp.LdmRaidMode || partitionIndex < 0 || size_t(partitionIndex) >= gApp.RaidPartitions.size())
        return false;
    const RaidPartitionRecord &partition = gApp.RaidPartitions[size_t(partitionIndex)];
    const qint32 j = partition.VolumeIndex;
    if (j < 0 || size_t(j) >= gApp.LdmRaidVolumes.size())
        return false;
    const LdmRaidVolume &volume = gApp.LdmRaidVolumes[size_t(j)];
    // Clamped to the length of RaidMembers, so the loop below can index it with each m under n.
    const size_t n = size_t(std::clamp(gApp.RaidMemberCount, 0, int(gApp.RaidMembers.size())));
    // A volume over another number of members, or without a usable stripe
    // unit, would map its sectors onto the wrong disks.
    if (volume.Members.size() != n || volume.StripeSectors < 1 || volume.StripeSectors > kMaxRaidStripeSectors)
        return false;
    gApp.CurrentLdmRaidVolume = j;
    for (size_t m = 0; m < n; ++m) {
        gApp.RaidMembers[m].Disk = volume.Members[m].DriveNumber;
        gApp.RaidMembers[m].Start = volume.Members[m].MemberStart;
    }
    gApp.RaidStripeSectors = volume.StripeSectors;
    // Widened before the multiplication: 128 sectors give 65536 bytes.
    gApp.RaidStripeBytes = qint64(volume.StripeSectors) * kSector;
    gApp.RaidLayout.clear();
    // A negative parity order counts as 0.
    BuildRaidLayout(std::max(parityOrder, 0));
    gApp.CurrentLdmRaidVolumeStart = partition.Start;
    return true;
}
