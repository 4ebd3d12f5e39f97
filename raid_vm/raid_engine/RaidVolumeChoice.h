// The virtual RAID switched to one dynamic-disk RAID volume: every volume of
// the database has its own stripe size, members and start in the virtual
// space, so the volume the user picks for a scan must be the one the reader
// maps. GUI thread only, like the RAID state it writes.
#pragma once

// With GlobalApp::LdmRaidMode set: the RAID state of the partition at
// `partitionIndex` of GlobalApp::RaidPartitions (the order of the RAID
// volume entries): CurrentLdmRaidVolume, the stripe unit, the members, the
// layout map of `parityOrder` and CurrentLdmRaidVolumeStart. False, with the
// state untouched, when the mode is off or the index, the volume or its
// geometry does not fit.
bool SelectLdmRaidVolume(int partitionIndex, int parityOrder);
