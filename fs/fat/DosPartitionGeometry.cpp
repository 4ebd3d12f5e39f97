// Geometry of a FAT volume: the boot sector (or its backup, or a lost
// partition's record), the choice and load of a FAT copy, and the rebuild of
// the geometry from directory starts when no boot sector can be trusted.
#include "fs/fat/DosPartition.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "disk/SectorAccess.h"
#include "fs/common/FreeClusterWalk.h"
#include "fs/common/SectorTests.h"
#include "fs/fat/DosBatchAhead.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <vector>

namespace {

// Sectors read at a time by the comparison of the FAT copies.
constexpr quint32 kCompareRunSectors = 64;
constexpr quint64 kMaxFatBytes = quint64(1) << 30;
constexpr quint32 kSearchRunSectors = 16384;
constexpr quint32 kMaxDirectoryStarts = 50;
// Sectors that begin like a FAT, tried as the start of the first copy.
constexpr size_t kMaxFatStartCandidates = 256;
// Bytes of two FAT32 copies that address 2^28 clusters: with at most 65535
// reserved sectors in front, the farthest a FAT data area can begin.
constexpr qint64 kLargestFatPairBytes = 2 * (qint64(1) << 28) * 4;

bool IsValidClusterSectors(quint32 value)
{
    switch (value) {
    case 1: case 2: case 4: case 8: case 16: case 32: case 64: case 128:
        return true;
    default:
        return false;
    }
}

// A FAT starts with the media byte F8 (fixed) or F0 (floppy) and two FF bytes.
bool IsFatStart(const quint8 *b)
{
    return (b[0] == 0xF8 || b[0] == 0xF0) && b[1] == 0xFF && b[2] == 0xFF;
}

// Whether a sector reads as part of a fixed root directory: every 32-byte
// slot is empty (all zero), a long-name part, or a short entry with a
// plain attribute byte and a name of characters a short name may hold.
// Sectors of cluster numbers fail it; a zeroed sector passes as empty.
bool IsRootDirectorySector(const quint8 *sector, quint32 bytes, bool *used)
{
    *used = sector[0] != 0;
    for (quint32 pos = 0; pos + 32 <= bytes; pos += 32) {
        const quint8 *e = sector + pos;
        if (e[0] == 0) {
            for (int i = 1; i < 32; ++i)
                if (e[i])
                    return false;
            continue;
        }
        if (e[11] == 0x0F) {
            // A long-name part: sequence number, type 0, first cluster 0.
            const quint8 order = e[0] & 0xBF;
            if (e[12] != 0 || e[26] || e[27] || (e[0] != 0xE5 && (order < 1 || order > 20)))
                return false;
            continue;
        }
        // Only the lower-case flags may be set in byte 12.
        if ((e[11] & 0xC0) || (e[12] & ~0x18))
            return false;
        for (int i = 0; i < 11; ++i) {
            const quint8 c = e[i];
            if (i == 0 && (c == 0xE5 || c == 0x05))
                continue;
            if (c < 0x20 || c == 0x7F || std::strchr("\"*+,/:;<=>?[\\]|", c))
                return false;
        }
    }
    return true;
}

quint8 *AllocateZeroed(quint64 bytes)
{
    if (bytes == 0 || bytes > kMaxFatBytes)
        return nullptr;
    quint8 *p = new (std::nothrow) quint8[size_t(bytes)];
    if (p)
        std::memset(p, 0, size_t(bytes));
    return p;
}

} // namespace

// --- Boot sector ----------------------------------------------------------------------------

bool CDosPartition::JudgeBootSector(const quint8 *b)
{
    const quint32 units = SectorUnits ? SectorUnits : 1;
    const quint32 sectorBytes = units * 512;
    SectorsPerCluster = b[13];
    ReservedSectors = ReadLittleEndian16(b + 14);
    FatCount = b[16] == 1 ? 1 : 2;
    const quint32 rootEntries = ReadLittleEndian16(b + 17);
    const quint32 fatSize16 = ReadLittleEndian16(b + 22);

    if (ReservedSectors >= 32) {
        FatKind = FatKind32;
    } else if (fatSize16 >= 1 && fatSize16 <= 12 && fatSize16 * sectorBytes <= 6144) {
        // A FAT12 FAT is at most 12 sectors of 512 bytes (4084 entries).
        FatKind = FatKind12;
    } else {
        FatKind = FatKind16;
        // Volume bytes above 4 GiB, without forming the product.
        if (VolumeSectorCount > 0 && quint64(VolumeSectorCount) > (quint64(1) << 32) / sectorBytes)
            FatKind = FatKind32;
    }
    if (FatKind == FatKind32) {
        FatSize = ReadLittleEndian32(b + 36);
        RootCluster = ReadLittleEndian32(b + 44);
        RootDirSectors = 0;
    } else {
        FatSize = fatSize16;
        RootCluster = 0;
        // 32-byte entries in whole sectors of the source.
        RootDirSectors = (rootEntries * 32 + sectorBytes - 1) / sectorBytes;
    }

    if (!IsValidClusterSectors(SectorsPerCluster) || FatSize == 0)
        return false;
    if (FatKind == FatKind32 && (FatSize <= 266 / units || RootCluster < 2))
        return false;
    if (FatKind == FatKind16 && FatSize >= 266 / units)
        return false;
    if (qint64(FatSize) >= VolumeSectorCount / 10)
        return false;
    return CheckFatCopyStarts() != 2;
}

bool CDosPartition::LoadBootSectorGeometry()
{
    const Drive *drive = gApp.SelectedDrive;
    const quint8 kind = drive ? drive->Kind : 0xFF;
    const VolumeRecord *volume = drive ? drive->Volume() : nullptr;
    if ((kind == 3 || kind == 14 || kind == 19) && volume) {
        // A lost partition: the geometry its search found; no FAT is trusted.
        SectorsPerCluster = volume->ClusterSectors;
        FatSize = volume->FatSectors;
        ReservedSectors = volume->ReservedSectors;
        RootDirSectors = volume->RootEntries; // root-directory sectors in these records
        FatGeometrySource = FatNotTrusted;
        ChooseAndLoadFat();
    } else {
        std::vector<quint8> sector(SectorBytes(), 0);
        bool accepted = ReadVolumeSectors(0, 1, sector.data()) && JudgeBootSector(sector.data());
        if (!accepted) {
            std::fill(sector.begin(), sector.end(), 0);
            accepted = ReadVolumeSectors(6, 1, sector.data()) && JudgeBootSector(sector.data());
        }
        if (!accepted)
            return false;
        ChooseAndLoadFat();
    }
    if (FatGeometrySource == FatNotTrusted)
        return true;
    quint32 perSector = SectorBytes() / 4;
    if (FatKind == FatKind16)
        perSector = SectorBytes() / 2;
    else if (FatKind == FatKind12)
        perSector = SectorBytes() * 2 / 3;
    ClusterLimit = quint32(std::min<quint64>(quint64(perSector) * FatSize, 0xFFFFFFFFu));
    return true;
}

// --- FAT copies ------------------------------------------------------------------------------

bool CDosPartition::IsFatStartAt(qint64 relativeSector, quint8 *buffer)
{
    std::memset(buffer, 0, SectorBytes());
    return ReadVolumeSectors(relativeSector, 1, buffer) && IsFatStart(buffer);
}

int CDosPartition::CheckFatCopyStarts()
{
    std::vector<quint8> sector(SectorBytes(), 0);
    if (IsFatStartAt(ReservedSectors, sector.data()))
        return 0;
    // A volume with one FAT has no second copy: data follows the first.
    if (FatCount == 2 && IsFatStartAt(qint64(ReservedSectors) + FatSize, sector.data()))
        return 1;
    return 2;
}

void CDosPartition::ChooseAndLoadFat()
{
    std::vector<quint8> sector(SectorBytes(), 0);
    bool firstGood = FatSize && IsFatStartAt(ReservedSectors, sector.data());
    const bool secondGood = FatSize && FatCount == 2
                            && IsFatStartAt(qint64(ReservedSectors) + FatSize, sector.data());

    if (firstGood && secondGood) {
        quint8 *first = AllocateZeroed(FatBytes());
        if (!first) {
            // Too large to hold: no FAT can be trusted.
            FreeFatImage();
            FatGeometrySource = FatNotTrusted;
            return;
        }
        emit StopProcess(0);
        BeginFatPhase(1, 1, 1, 1);
        quint32 difference = 0;
        const bool identical = CompareFatCopies(&difference, first);
        if (identical) {
            // The comparison has read the copy already.
            FreeFatImage();
            FatImage = first;
            FatGeometrySource = FatFromFirstCopy;
            emit StopProcess(1);
            return;
        }
        delete[] first;
        BeginFatPhase(2, 3, 2, 3);
        const quint32 firstBad = VerifyFatCopy(difference, 0);
        BeginFatPhase(3, 6, 3, 4);
        const quint32 secondBad = VerifyFatCopy(difference, 1);
        firstGood = firstBad <= secondBad;
    }
    emit StopProcess(1);

    if (firstGood) {
        FatGeometrySource = FatFromFirstCopy;
        LoadFatCopy();
    } else if (secondGood) {
        FatGeometrySource = FatFromSecondCopy;
        LoadFatCopy();
    } else {
        FatGeometrySource = FatNotTrusted;
        FreeFatImage();
    }
}

bool CDosPartition::CompareFatCopies(quint32 *firstDifference, quint8 *first)
{
    emit ProcessInfo(tr("Comparing FAT copies"));
    emit SetMaxProgressValue(FatSize / kCompareRunSectors + 1);
    const quint32 sectorBytes = SectorBytes();
    const qint64 firstStart = ReservedSectors;
    const qint64 secondStart = firstStart + FatSize;
    // The second copy passes through one run's buffer: only the first is
    // kept, so a large FAT is held once.
    std::vector<quint8> second;
    try {
        second.resize(size_t(kCompareRunSectors) * sectorBytes);
    } catch (const std::bad_alloc &) {
        if (firstDifference)
            *firstDifference = 0;
        return false;
    }
    for (quint32 index = 0; index < FatSize; index += kCompareRunSectors) {
        const quint32 count = std::min<quint32>(kCompareRunSectors, FatSize - index);
        quint8 *run = first + quint64(index) * sectorBytes;
        const size_t bytes = size_t(count) * sectorBytes;
        // A failed read leaves zeros.
        if (!ReadVolumeSectors(firstStart + index, count, run))
            std::memset(run, 0, bytes);
        if (!ReadVolumeSectors(secondStart + index, count, second.data()))
            std::memset(second.data(), 0, bytes);
        emit SetProgressValue(index / kCompareRunSectors);
        for (quint32 i = 0; i < count; ++i) {
            if (std::memcmp(run + quint64(i) * sectorBytes, second.data() + quint64(i) * sectorBytes, sectorBytes)
                != 0) {
                if (firstDifference)
                    *firstDifference = index + i;
                return false;
            }
        }
    }
    emit SetProgressValue(FatSize / kCompareRunSectors + 1);
    if (firstDifference)
        *firstDifference = FatSize;
    return true;
}

quint32 CDosPartition::VerifyFatCopy(quint32 startIndex, int copy)
{
    const qint64 dataSectors =
        VolumeSectorCount - (qint64(RootDirSectors) + 2 * qint64(FatSize) + ReservedSectors);
    const qint64 lastCluster =
        (SectorsPerCluster ? qMax<qint64>(dataSectors, 0) / SectorsPerCluster : 0) + 2;
    quint32 endMarker = 0x0FFFFFFF;
    quint32 step = 4;
    if (FatKind == FatKind12) {
        endMarker = 0xFF8;
        step = 1;
    } else if (FatKind == FatKind16) {
        endMarker = 0xFFF8;
        step = 2;
    }

    emit StopProcess(0);
    emit ProcessInfo(tr("Verifying FAT %1").arg(copy + 1));
    emit SetMaxProgressValue(FatSize);
    const quint32 sectorBytes = SectorBytes();
    std::vector<quint8> buffer;
    try {
        buffer.assign(size_t(sectorBytes) + 4, 0); // zero bytes past the sector's end
    } catch (const std::bad_alloc &) {
        emit StopProcess(1);
        return 0;
    }

    quint32 bad = 0;
    const qint64 copyStart = qint64(ReservedSectors) + (copy == 1 ? qint64(FatSize) : 0);
    // The sectors from the first difference to the end of the copy.
    for (quint32 i = startIndex; i < FatSize; ++i) {
        if (WaitWhilePausedOrStopped())
            break;
        std::memset(buffer.data(), 0, buffer.size());
        if (!ReadVolumeSectors(copyStart + i, 1, buffer.data())) {
            ++bad;
        } else {
            for (quint32 o = 0; o < sectorBytes; o += step) {
                quint32 value;
                if (FatKind == FatKind32) {
                    value = ReadLittleEndian32(buffer.data() + o);
                } else {
                    const quint16 word = ReadLittleEndian16(buffer.data() + o);
                    value = FatKind == FatKind16 ? word : ((o & 1) ? (word & 0xFFF) : (word >> 4));
                }
                if (value < endMarker && qint64(value) > lastCluster)
                    ++bad;
            }
        }
        emit SetProgressValue(i);
    }
    emit StopProcess(1);
    return bad;
}

bool CDosPartition::LoadFatCopy()
{
    FreeFatImage();
    if (FatGeometrySource == FatNotTrusted)
        return false;
    const quint32 sectorBytes = SectorBytes();
    quint8 *image = AllocateZeroed(FatBytes());
    if (!image) {
        // A FAT that cannot be held is a FAT that cannot be trusted.
        FatGeometrySource = FatNotTrusted;
        return false;
    }
    const bool second = FatGeometrySource == FatFromSecondCopy;
    const qint64 start = qint64(ReservedSectors) + (second ? qint64(FatSize) : 0);
    const qint64 otherStart = second ? qint64(ReservedSectors) : qint64(ReservedSectors) + FatSize;
    const bool hasOther = FatCount == 2;

    BeginFatPhase(4, 5, 4, 6);
    emit StopProcess(0);
    emit ProcessInfo(tr("Loading FAT"));
    emit SetMaxProgressValue(FatSize);
    for (quint32 i = 0; i < FatSize; ++i) {
        quint8 *out = image + quint64(i) * sectorBytes;
        if (!ReadVolumeSectors(start + i, 1, out)) {
            std::memset(out, 0, sectorBytes);
            if (hasOther && !ReadVolumeSectors(otherStart + i, 1, out))
                std::memset(out, 0, sectorBytes);
        } else if (hasOther && FatKind != FatKind12) {
            // A sector whose entries are all alike (typically zeroed) may be
            // damage: the other copy's sector is taken when it reads.
            const quint32 width = FatKind == FatKind16 ? 2 : 4;
            bool uniform = true;
            for (quint32 o = width; o + width <= sectorBytes && uniform; o += width)
                uniform = std::memcmp(out + o, out, width) == 0;
            if (uniform) {
                std::vector<quint8> other(sectorBytes, 0);
                if (ReadVolumeSectors(otherStart + i, 1, other.data()))
                    std::memcpy(out, other.data(), sectorBytes);
            }
        }
        emit SetProgressValue(i);
    }
    FatImage = image;
    emit StopProcess(1);
    return true;
}

// --- Critical-information search ---------------------------------------------------------------

// The runs of the search read ahead on reading threads (DosBatchAhead, a
// sector for a cluster, counted from the volume's first sector), each sector
// judged there: whether a folder starts there. A failed read is not counted
// there: the search reads such a run again itself.
class CDosPartition::RunReadHost : public DosBatchAhead::Host
{
public:
    RunReadHost(CDosPartition &reader, SectorHandle handle) : r(reader), m_handle(handle) {}
    bool ReadClusters(quint64 first, quint64 count, quint8 *buffer) override
    {
        const FileSystemReader::UncountedReads uncounted;
        return r.ReadSourceSectors(r.VolumeStartSector + qint64(first), buffer, quint32(count), m_handle);
    }
    quint8 JudgeSector(const quint8 *sector) override
    {
        if (IsFatFolderStart(sector))
            return DosBatchAhead::kDispatch;
        return StartsWithZeros(sector) ? 0 : DosBatchAhead::kNotBlank;
    }
    qint64 FirstSectorOf(quint64) override { return -1; }
    // Only the volume's sectors are brought in.
    bool ReadAhead(quint64 first, quint64 count) override
    {
        const quint64 wanted = InVolume(first, count);
        return wanted == 0 || r.ReadSourceAhead(r.VolumeStartSector + qint64(first), wanted, m_handle);
    }
    bool Cached(quint64 first, quint64 count) override
    {
        const quint64 wanted = InVolume(first, count);
        return wanted == 0 || r.SourceCached(r.VolumeStartSector + qint64(first), wanted, m_handle);
    }

private:
    quint64 InVolume(quint64 first, quint64 count) const
    {
        const quint64 volume = quint64(std::max<qint64>(r.VolumeSectorCount, 0));
        return first >= volume ? 0 : std::min(count, volume - first);
    }

    CDosPartition &r;
    SectorHandle m_handle;
};

bool CDosPartition::SearchCriticalInformation()
{
    const quint32 units = SectorUnits ? SectorUnits : 1;
    const quint32 runSectors = units >= 2 ? kSearchRunSectors / units : kSearchRunSectors;
    const quint32 sectorBytes = SectorBytes();

    platform::RawDevice drive;
    if (!AlternateRead)
        drive = OpenDrive(DriveNumber);
    std::vector<quint8> run;
    bool searched = AlternateRead || drive.IsOpen();
    if (searched) {
        try {
            run.assign(size_t(runSectors) * sectorBytes, 0);
        } catch (const std::bad_alloc &) {
            searched = false;
        }
    }
    delete[] DirectoryStartTable;
    DirectoryStartTable = new (std::nothrow)
        DirectoryStartRecord[(1 << 20) / sizeof(DirectoryStartRecord)]();
    DirectoryStartCount = 0;
    if (!DirectoryStartTable)
        searched = false;
    BlankRuns = {};
    BlankRunSectors = 0;
    if (searched && VolumeSectorCount > 0) {
        try {
            BlankRuns.assign(size_t((quint64(VolumeSectorCount) / runSectors + 1 + 63) / 64), 0);
            BlankRunSectors = runSectors;
            BlankRunVolume[0] = VolumeStartSector;
            BlankRunVolume[1] = VolumeSectorCount;
        } catch (const std::bad_alloc &) {
            BlankRuns = {};
        }
    }

    emit StopProcess(0);
    emit PhaseMsgStart(1);
    BeginPhase(tr("Phase 1 of 7"), 1);
    emit ProcessInfo(tr("Searching critical information..."));
    emit SetMaxProgressValue(100);

    const qint64 volumeEnd = VolumeStartSector + VolumeSectorCount;
    const bool bigVolume = (VolumeSectorCount >> 21) > 250;
    // Runs read ahead where the source reads on several threads at once.
    RunReadHost host(*this, &drive);
    std::unique_ptr<DosBatchAhead> ahead;
    const int threads = FreeClusterWalk::ReaderThreads();
    if (searched && threads > 0 && VolumeSectorCount > qint64(runSectors) && SourceReadsConcurrently()
        && ConcurrentSectorReads())
        ahead = DosBatchAhead::Make(host, nullptr, runSectors, sectorBytes, sectorBytes, quint64(VolumeSectorCount),
                                    threads);
    for (qint64 runStart = VolumeStartSector; searched && runStart < volumeEnd; runStart += runSectors) {
        if (WaitWhilePausedOrStopped())
            break;
        if (bigVolume && DirectoryStartCount == 0 && runStart - VolumeStartSector > 0xC800000)
            break;
        emit ProcessInfo(tr("Reading sector %1 of %2").arg(runStart).arg(volumeEnd));
        if (VolumeSectorCount > 0)
            emit SetProgressValue(quint64(runStart - VolumeStartSector) * 100 / quint64(VolumeSectorCount));

        const quint32 count = quint32(std::min<qint64>(runSectors, volumeEnd - runStart));
        const quint8 *data = run.data();
        const quint8 *look = nullptr;
        DosBatchAhead::Batch batch;
        bool read = true;
        if (ahead && ahead->Take(quint64(runStart - VolumeStartSector), &batch)) {
            data = batch.data;
            look = batch.look;
        } else {
            std::fill(run.begin(), run.end(), 0);
            read = ReadSourceSectors(runStart, run.data(), count, &drive);
        }
        if (ahead)
            for (int k = 1; k < DosBatchAhead::kSlots; ++k)
                ahead->Ahead(quint64(runStart - VolumeStartSector) + quint64(k) * runSectors, nullptr);
        CheckBadSectors();
        // A run that did not read is not known to be blank.
        if (read && BlankRunSectors) {
            bool blank = true;
            if (look) {
                for (quint32 s = 0; s < count; ++s)
                    blank &= look[s] == 0;
            } else {
                for (quint32 s = 0; s < count && blank; ++s)
                    blank = StartsWithZeros(data + quint64(s) * sectorBytes);
            }
            const quint64 index = quint64(runStart - VolumeStartSector) / runSectors;
            if (blank)
                BlankRuns[size_t(index / 64)] |= quint64(1) << (index % 64);
        }

        bool done = false;
        for (quint32 s = 0; s < count && !done; ++s) {
            // A sector judged on a reading thread is looked at only where a folder starts.
            if (look) {
                const void *next = std::memchr(look + s, DosBatchAhead::kDispatch, count - s);
                if (!next)
                    break;
                s = quint32(static_cast<const quint8 *>(next) - look);
            }
            const quint8 *p = data + quint64(s) * sectorBytes;
            if (!IsFatFolderStart(p))
                continue;
            DirectoryStartRecord &r = DirectoryStartTable[DirectoryStartCount++];
            r.sector = quint32(runStart - VolumeStartSector + s);
            r.firstCluster = quint32(ReadLittleEndian16(p + 20)) << 16 | ReadLittleEndian16(p + 26);
            r.clusterSectors = 0;
            done = DirectoryStartCount >= kMaxDirectoryStarts
                   || (DirectoryStartCount >= 2 && (runStart - VolumeStartSector) >= VolumeSectorCount / 4);
        }
        if (done)
            break;
    }
    ahead.reset();
    drive.Close();

    bool result = false;
    if (DirectoryStartCount == 0) {
        SectorsPerCluster = 0;
        FatSize = 0;
    } else if (DriveNumber < 2) {
        // A floppy: the 1.44 MB layout.
        SectorsPerCluster = 1;
        FatKind = FatKind12;
        FatSize = 9;
        RootDirSectors = 14;
        ReservedSectors = 1;
        ChooseAndLoadFat();
        result = true;
    } else if (GuessGeometryFromDirectories()) {
        ChooseAndLoadFat();
        result = true;
    }

    delete[] DirectoryStartTable;
    DirectoryStartTable = nullptr;
    DirectoryStartCount = 0;
    emit ProcessInfo(tr("Entries Found"));
    emit StopProcess(1);
    emit PhaseMsgEnd();
    return result;
}

bool CDosPartition::SearchedBlank(qint64 first, qint64 count) const
{
    if (!BlankRunSectors || count <= 0 || first < 0 || BlankRunVolume[0] != VolumeStartSector
        || BlankRunVolume[1] != VolumeSectorCount || first > VolumeSectorCount - count)
        return false;
    const quint64 last = quint64(first + count - 1) / BlankRunSectors;
    for (quint64 index = quint64(first) / BlankRunSectors; index <= last; ++index)
        if (index / 64 >= BlankRuns.size() || !((BlankRuns[size_t(index / 64)] >> (index % 64)) & 1))
            return false;
    return true;
}

quint32 CDosPartition::EstimateSectorsPerCluster()
{
    const quint32 n = std::min<quint32>(DirectoryStartCount, kMaxDirectoryStarts);
    if (!DirectoryStartTable)
        return 0;
    quint32 overall[8] = {};
    std::vector<std::array<quint32, 8>> own(n, std::array<quint32, 8>{});
    for (quint32 i = 0; i < n; ++i) {
        for (quint32 j = i + 1; j < n; ++j) {
            const DirectoryStartRecord &a = DirectoryStartTable[i];
            const DirectoryStartRecord &b = DirectoryStartTable[j];
            if (b.sector <= a.sector || b.firstCluster <= a.firstCluster)
                continue;
            const quint32 ratio = (b.sector - a.sector) / (b.firstCluster - a.firstCluster);
            for (int k = 0; k < 8; ++k) {
                if (ratio == (1u << k)) {
                    ++overall[k];
                    ++own[i][k];
                    ++own[j][k];
                    break;
                }
            }
        }
    }
    auto best = [](const quint32 *tally) -> quint32 {
        int choice = -1;
        for (int k = 0; k < 8; ++k) {
            if (tally[k] && (choice < 0 || tally[k] > tally[choice]))
                choice = k;
        }
        return choice < 0 ? 0 : 1u << choice;
    };
    for (quint32 i = 0; i < n; ++i)
        DirectoryStartTable[i].clusterSectors = quint8(best(own[i].data()));
    return best(overall);
}

// The two FAT copies in front of a data area that begins at sector `d`:
// the first copy begins with a FAT start at sector r, the second is its
// twin w sectors on (its first sector equals the first copy's first
// sector), and what lies between the second copy and the data area is the
// fixed root directory of FAT12/16; FAT32 has none, its copies end where
// the data area begins. The kind follows from the clusters the data area
// holds at `p` sectors a cluster, and the FAT must be large enough to
// address them. `head` holds the first `headSectors` sectors of the volume.
bool CDosPartition::LocateFatCopies(qint64 d, quint32 p, const quint8 *head, qint64 headSectors)
{
    const qint64 sb = SectorBytes();
    if (p == 0 || VolumeSectorCount <= d)
        return false;
    const qint64 clusters = (VolumeSectorCount - d) / p;
    std::vector<quint8> twin(size_t(sb), 0);
    const auto sectorAt = [&](qint64 s) -> const quint8 * {
        if (s < headSectors)
            return head + s * sb;
        std::fill(twin.begin(), twin.end(), 0);
        return ReadVolumeSectors(s, 1, twin.data()) ? twin.data() : nullptr;
    };
    const auto take = [&](quint8 kind, qint64 r, qint64 w) {
        FatKind = kind;
        ReservedSectors = quint32(r);
        FatSize = quint32(w);
        RootDirSectors = quint32(d - r - 2 * w);
        FatCount = 2;
        SectorsPerCluster = quint8(p);
    };
    // Only a sector that begins like a FAT can start either copy. Inside the
    // FATs and the root directory few do; a volume whose first sectors
    // mostly do is not laid out as a FAT volume, and the first ones are
    // enough to keep the twin search below short.
    std::vector<qint64> starts;
    for (qint64 s = 1; s < std::min(d, headSectors) && starts.size() < kMaxFatStartCandidates; ++s)
        if (IsFatStart(head + s * sb))
            starts.push_back(s);
    for (size_t i = 0; i < starts.size(); ++i) {
        const qint64 r = starts[i];
        const quint8 *first = head + r * sb;
        // FAT32: the second copy starts halfway between r and the data area.
        if ((d - r) % 2 == 0) {
            const qint64 w = (d - r) / 2;
            const quint8 *second = sectorAt(r + w);
            if (second && std::memcmp(first, second, size_t(sb)) == 0 && w * sb / 4 >= clusters + 2
                && w <= 0xFFFFFFFF) {
                take(FatKind32, r, w);
                return true;
            }
        }
        // FAT12/16: the second copy ends at least one root-directory sector
        // before the data area; the root holds at most 65535 entries.
        for (size_t j = i + 1; j < starts.size() && d - r - 2 * (starts[j] - r) >= 1; ++j) {
            const qint64 t = starts[j];
            if (std::memcmp(first, head + t * sb, size_t(sb)) != 0)
                continue;
            const qint64 w = t - r;
            const qint64 root = d - r - 2 * w;
            const quint8 kind = clusters < 4085 ? FatKind12 : FatKind16;
            const qint64 entries = kind == FatKind12 ? w * sb * 2 / 3 : w * sb / 2;
            if (entries >= clusters + 2 && root * sb / 32 <= 0xFFFF && clusters < 65525) {
                take(kind, r, w);
                return true;
            }
            break;
        }
    }
    return false;
}

// The fixed root directory of FAT12/16 ends where the data area begins
// (sector `d`). Root entries are used from the front, so its first sector
// begins with a used entry; the FAT sectors before it hold cluster numbers,
// or zeros where the volume is free. The first sector is the earliest one
// with a used first entry in the run of root-like sectors that ends at the
// data area. The root's length in sectors, 0 when none is seen.
quint32 CDosPartition::FixedRootSectorsBefore(qint64 d)
{
    const qint64 sb = SectorBytes();
    // At most 65535 entries.
    const qint64 from = std::max<qint64>(1, d - 0xFFFF * 32 / sb);
    if (d <= from)
        return 0;
    std::vector<quint8> area(size_t((d - from) * sb), 0);
    if (!ReadVolumeSectors(from, quint32(d - from), area.data()))
        return 0;
    qint64 first = 0;
    for (qint64 s = d - 1; s >= from; --s) {
        bool used = false;
        if (!IsRootDirectorySector(area.data() + (s - from) * sb, quint32(sb), &used))
            break;
        if (used)
            first = s;
    }
    return first ? quint32(d - first) : 0;
}

bool CDosPartition::GuessGeometryFromDirectories()
{
    const qint64 u = SectorUnits ? SectorUnits : 1;
    const qint64 sectorBytes = u * 512;
    SectorsPerCluster = quint8(EstimateSectorsPerCluster());

    // Data-area starts that the records imply, with their cluster sizes. Any
    // cluster size is possible with any layout: FAT32 with small clusters
    // puts the data area thousands of sectors on, a FAT12/16 root directory
    // of any length moves it too. The data area lies inside the volume.
    std::map<std::pair<qint64, quint32>, quint32> tally;
    for (quint32 i = 0; i < DirectoryStartCount && i < kMaxDirectoryStarts; ++i) {
        const DirectoryStartRecord &r = DirectoryStartTable[i];
        const quint32 p = r.clusterSectors;
        if (p < 1)
            continue;
        const qint64 d = qint64(r.sector) - (qint64(r.firstCluster) - 2) * p;
        if (d > 0 && d <= 65535 + kLargestFatPairBytes / sectorBytes
            && (VolumeSectorCount <= 0 || d < VolumeSectorCount))
            ++tally[{d, p}];
    }
    std::vector<std::pair<std::pair<qint64, quint32>, quint32>> pairs(tally.begin(), tally.end());
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto &a, const auto &b) {
        if (a.second != b.second)
            return a.second > b.second;
        return a.first.second > b.first.second;
    });
    while (!pairs.empty() && pairs.back().second != pairs.front().second)
        pairs.pop_back();

    // The volume's first sectors, where the FAT copies begin.
    const qint64 headSectors =
        std::min<qint64>(u >= 2 ? kSearchRunSectors / u : kSearchRunSectors, qMax<qint64>(VolumeSectorCount, 0));
    std::vector<quint8> head;
    try {
        head.assign(size_t(headSectors * sectorBytes), 0);
    } catch (const std::bad_alloc &) {
        head.clear();
    }
    if (!head.empty() && !ReadVolumeSectors(0, quint32(headSectors), head.data()))
        std::fill(head.begin(), head.end(), 0);
    const qint64 headCount = head.empty() ? 0 : headSectors;
    for (const auto &pair : pairs) {
        if (LocateFatCopies(pair.first.first, pair.first.second, head.data(), headCount))
            return true;
    }
    const auto isFatStartAt = [&](qint64 s) {
        if (s >= 0 && s < headCount)
            return IsFatStart(head.data() + s * sectorBytes);
        std::vector<quint8> sector(size_t(sectorBytes), 0);
        return IsFatStartAt(s, sector.data());
    };

    // Without both FAT copies the layout is guessed from the data-area start:
    // its distance from the volume start tells FAT32 from FAT12/16, the
    // first FAT start found (or the second copy's, by symmetry) the
    // reserved sectors.
    FatKind = FatKind16;
    ReservedSectors = 1;
    RootDirSectors = 32;
    FatSize = 0;
    for (const auto &pair : pairs) {
        const qint64 d = pair.first.first;
        const quint32 p = pair.first.second;
        qint64 w = (d - qint64(RootDirSectors) - qint64(ReservedSectors)) / 2;
        const quint32 rootSectors = w <= 266 / u + 1 ? FixedRootSectorsBefore(d) : 0;
        if (w > 266 / u + 1 && w >= 512 / u) {
            FatKind = FatKind32;
            ReservedSectors = 2;
            bool found = false;
            for (qint64 r = 2; r < kSearchRunSectors && r < VolumeSectorCount && r < d; ++r) {
                if (isFatStartAt(r)) {
                    // The first copy starts before the middle of what lies
                    // in front of the data area (its reserved sectors are
                    // fewer than its sectors); a start past it is the second
                    // copy's, whose first copy has lost its start.
                    ReservedSectors = quint32(2 * r - d >= 2 ? 2 * r - d : r);
                    found = true;
                    break;
                }
            }
            if (!found && d >= kSearchRunSectors) {
                // The second copy's start gives the first one's by symmetry.
                for (qint64 t = (d - kSearchRunSectors) / 2 + 2; t < d; ++t) {
                    if (2 * t - d >= 2 && isFatStartAt(t)) {
                        ReservedSectors = quint32(2 * t - d);
                        break;
                    }
                }
            }
            RootDirSectors = 0;
            w = (d - qint64(ReservedSectors)) / 2;
        } else if (w > 266 / u + 1) {
            continue;
        } else if (w >= 19 / u + 1) {
            FatKind = FatKind16;
            ReservedSectors = 13;
            // 512 root entries unless the root itself shows its length.
            const qint64 root = rootSectors ? rootSectors : 32;
            bool found = false;
            for (qint64 r = 0; r < 20 && r <= 13; ++r) {
                if (isFatStartAt(r)) {
                    ReservedSectors = quint32(r);
                    found = true;
                    break;
                }
            }
            if (!found) {
                // The second copy starts at t = r + w, and d = r + 2w + root:
                // r = 2t + root - d, for r from 0 to 13.
                for (qint64 t = qMax<qint64>((d - root + 1) / 2, 1); 2 * t + root - d <= 13 && t < d; ++t) {
                    const qint64 r = 2 * t + root - d;
                    if (r >= 0 && isFatStartAt(t)) {
                        ReservedSectors = quint32(r);
                        break;
                    }
                }
            }
            RootDirSectors = quint32(root);
            w = (d - qint64(ReservedSectors) - root) / 2;
        } else {
            FatKind = FatKind12;
            if (rootSectors) {
                RootDirSectors = rootSectors;
                w = (d - qint64(RootDirSectors) - qint64(ReservedSectors)) / 2;
            }
        }
        FatSize = quint32(qMax<qint64>(w, 0));

        qint64 m = FatKind == FatKind32   ? w * sectorBytes / 4
                   : FatKind == FatKind16 ? w * sectorBytes / 2
                                          : w * sectorBytes * 2 / 3;
        const qint64 volume = VolumeSectorCount ? VolumeSectorCount : qint64(p) * m;
        const bool fits = (volume - d) / p < m;
        bool accepted = false;
        if (FatKind == FatKind32)
            accepted = fits && ReservedSectors >= 32 && w > 266 / u;
        else if (FatKind == FatKind16)
            accepted = fits && ReservedSectors <= 20 && w <= 266 / u;
        else
            accepted = fits && ReservedSectors == 1 && w <= 19 / u + 1;
        if ((d - qint64(RootDirSectors) - qint64(ReservedSectors)) & 1)
            ++ReservedSectors;
        if (accepted) {
            SectorsPerCluster = quint8(p);
            break;
        }
    }
    return FatSize != 0 && SectorsPerCluster != 0;
}
