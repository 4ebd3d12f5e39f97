// What the FAT-family readers share for hashing found files: where the data
// of an NTFS file record left on their volume begins, and where a camera
// movie found by its content begins (the split-video walk of the NTFS
// reader reaches these readers through the hook they install).
#pragma once

#include <QtGlobal>

#include <functional>

struct FoundEntry;

// The absolute first data sector of an NTFS remnant: its FILE record read
// (1024 bytes, or one sector of 1024 bytes or more) at `volumeStart` + its
// location, the record at its slot, the first run's cluster times
// `remnantClusterSectors`, plus `volumeStart`. -1 when the record cannot be
// read or parsed, its data is resident, or no cluster size was elected.
using SectorReader = std::function<bool(qint64 sector, void *buffer, quint32 count)>;
qint64 NtfsRemnantDataSector(const FoundEntry &t, qint64 volumeStart, quint32 sectorUnits,
                             quint16 remnantClusterSectors, const SectorReader &read);

// Sets NTFileSys's QueryFatFamilyFirstSector (the readers' constructors).
void InstallFatFamilyFirstSector();
