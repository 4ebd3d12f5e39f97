/*
 * Sets up, resets and restores the state of the NTFS reader and starts its quick scan. A scan
 * takes its source, gets the cluster size and the $MFT position from a boot sector, and follows
 * the $MFT if its runs can be loaded. Otherwise, or when nothing is found, the deep scan takes
 * over. InitScanState and ResetScanData share the work of clearing, and a switch of scan mode
 * needs both before the source is connected again. Much of the state lives in gApp, shared with
 * code outside the reader, and is cleared here too.
 */
#include "fs/ntfs/NTFileSys.h"

#include "fs/common/ReaderSource.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <iterator>

#include "core/ByteOrder.h"
#include "core/FileHashTable.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "disk/SectorAccess.h"
#include "disk/SectorEngines.h"
#include "fs/common/NodeChain.h"
#include "fs/common/ReaderLoop.h"
#include "fs/common/ScanRequest.h"
#include "fs/ntfs/ScanInfoHeader.h"
#include "fs/common/ReaderSignatureEngine.h"
#include "signatures/engine/RawTypeDispatch.h"
#include "signatures/engine/VideoRecords.h"

#include <QFileInfo>
#include <QWaitCondition>

#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr quint32 kRootFolderRecord = 5;

// A sector size of 0 means that none has been set yet; it counts as one unit of 512 bytes.
quint32 Units(quint32 units)
{
    return units ? units : 1;
}

// Sectors per cluster from byte 13 of the boot sector. Clusters of 128 KiB
// and more are stored as a negative exponent: 0xF8 is 2^(256 - 0xF8) = 256.
quint32 DecodeClusterSectors(quint8 value)
{
    // Values below 0xF4 are returned as they stand, even if they are no power of two;
    // ReadBootSector refuses those afterwards.
    if (value >= 0xF4)
        return 1u << (256 - value);
    return value;
}

bool IsPowerOfTwoUpTo(quint32 value, quint32 max)
{
    // A power of two has a single bit set: 8 & 7 is 0, while 6 & 5 is 4. Zero would pass that test
    // and is excluded first.
    return value != 0 && value <= max && (value & (value - 1)) == 0;
}

bool EqualsIgnoringCase(const char16_t *name, int length, const char *expected)
{
    const int expectedLength = int(std::strlen(expected));
    // Equal lengths are required, so $MFT does not match $MFTMirr. Only ASCII letters are folded.
    if (length != expectedLength)
        return false;
    for (int i = 0; i < length; ++i) {
        char16_t c = name[i];
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - u'a' + u'A');
        char e = expected[i];
        if (e >= 'a' && e <= 'z')
            e = char(e - 'a' + 'A');
        if (c != char16_t(e))
            return false;
    }
    return true;
}

} // namespace

// --- Construction -----------------------------------------------------------------

NTFileSys::NTFileSys() : m_dispatch(RawReaderKind::Ntfs)
{
    // The members get their start values before the reader is registered as a load filer.
    InitScanState();
    SetReaderLoadFiler(RootKindNtfs, &GlobalApp::NtfsReader);
}

NTFileSys::~NTFileSys()
{
    ClearReaderLoadFiler(RootKindNtfs, &GlobalApp::NtfsReader, this);
    ResetScanData();
}

NTFileSys *EnsureNtfsReader()
{
    return EnsureReader(gApp.NtfsReader);
}

void DeleteNtfsReader()
{
    DeleteReader(gApp.NtfsReader);
}

// --- Start values and reset ---------------------------------------------------------

void NTFileSys::InitScanState()
{
    // What a previous scan left is released rather than dropped, so that a
    // scan after a scan without the page's clean-up loses nothing.
    m_dispatch.Reset();
    ReleaseSignatureEngine();
    VolumeHandle.Close();
    FreeLocations();
    FreeFatFolders();
    FreeLogFileRuns();
    FreeEmptyDeletedFiles();

    // Start values that hold until a boot sector or a saved scan replaces them. SectorsPerCluster
    // and MftFirstSector at 0 make QuickScan read the boot sector.
    SystemRecordBound = 2;
    RecordsPerRead = 1;
    MftRecordBytes = 1024;
    MftRunList.clear();
    SectorsPerCluster = 0;
    ClearSource(0);
    SectorUnits = 0;
    BaseRecordNumber = 0;
    HasAttributeList = 0;
    ChainComplete = 0;
    FatClusterEstimate = 0;
    FatClusterCount = 0;
    MftRunCount = 0;
    MftRunListLength = 0;
    MftSectors = 0;
    DataAttributeOffset = 0;
    DataRunListOffset = 0;
    NextId = 0;
    LocationEntryCount = 0;
    LocationFolderRecord = 0;
    RawFileCount = 0;
    MftFirstSector = 0;
    MftMirrFirstSector = 0;
    LogFileLookedUp = 0;
    FatFoldersCreated = 0;
    LostFoldersCreated = 0;
    Stopped = 0;
    RawDataCreated = 0;
    RawDataFolderId = 0;
    LocationStartRecord = 0;
    LocationError.clear();
    DeepIds = false;
    DeferredRecords.clear();
    m_heldFinds.Clear();
    MissingParentIds.clear();
    MissingParentRecords.clear();
    gApp.FolderEntryByRecord.clear();
    // Only the pointer is dropped; nothing is deleted through it here.
    gApp.LostFoldersItem = nullptr;

    ClearScanCounters();
    gApp.SignatureSearchOn = 0;
    gApp.ScanInterrupted = 0;
    gApp.ScanInfoStored = 0;
    gApp.RootFolderItemCreated = 0;
    gApp.TypeTreeRootCreated = 0;
    ClearEngineScanState();
}

// Releases what a scan has collected and closes the volume and the image. The volume's layout,
// such as SectorsPerCluster and MftFirstSector, stays as it is; InitScanState clears that.
void NTFileSys::ResetScanData()
{
    VolumeHandle.Close();
    m_dispatch.Reset();
    TypeGroupList.Clear();
    ReleaseSignatureEngine();
    MftRunList.clear();
    MftRunCount = 0;
    MftRunCovered = 0;

    FreeLocations();

    FreeFatFolders();
    FreeVideoLists();
    FreeLogFileRuns();
    FreeEmptyDeletedFiles();

    gApp.FoundRawKeyIndex.clear();
    FileHashTable.Free();

    ResetRecordLists();

    CloseImageSource();
}

void NTFileSys::ResetRecordLists()
{
    FreeFolderNodes();
    HeaderCandidateMap.clear();
    gApp.RootFolderItemCreated = 0;
    gApp.TypeTreeRootCreated = 0;
}

void NTFileSys::FreeLocations()
{
    // The by-record hash holds the same records; the by-id hash owns them.
    for (NtfsRecordLocation *location : qAsConst(LocationById))
        delete location;
    // After the loop the pointers in both hashes are dangling, so both are emptied. A record kept
    // in the by-record hash alone would not be deleted here.
    LocationById.clear();
    LocationByRecord.clear();
}

void NTFileSys::FreeFatFolders()
{
    FreeChain(FatFolderHead, FatFolderTail);
}

void NTFileSys::FreeLogFileRuns()
{
    FreeChain(LogFileRunHead, LogFileRunTail);
    // The flag goes with the list: left set, it would claim a lookup whose result has just been
    // released.
    LogFileLookedUp = 0;
}

void NTFileSys::FreeEmptyDeletedFiles()
{
    // Nodes of this chain own their runRecords array, so the chain is handed a function that
    // releases it.
    FreeChain(EmptyDeletedHead, EmptyDeletedCursor, [](NtfsEmptyDeletedFile *n) { delete[] n->runRecords; });
}

// --- Source ----------------------------------------------------------------------------

void NTFileSys::ConnectRawFileSysSignals(bool imageRead)
{
    const Drive *drive = gApp.SelectedDrive;
    if (!drive)
        return;
    // Taken before the kind is looked at, so the sources that return below have their marks set as
    // well.
    TakeSourceMarks(drive, gApp.LocationScanActive != 0);
    // Whole disks, disk images, optical discs and virtual RAID disks carry
    // no volume: no volume state and no signature engine.
    switch (drive->Kind) {
    case 0: case 4: case 5: case 6: case 8: case 9: case 16:
        return;
    default:
        break;
    }
    if (!TakeVolumeSource(drive, imageRead))
        return;
    LostFoldersCreated = 0;

    m_dispatch.Reset();
    ReleaseSignatureEngine();
    // The engine is built with the current SectorUnits, so the volume source must be in place
    // first and the former engine released.
    SignatureEngine = CreateReaderSignatureEngine(this, SectorUnits);
}

// --- Reading ------------------------------------------------------------------------------

int NTFileSys::ReadClusterSectors(quint32 cluster, quint16 sectorOffset, void *buffer, quint16 count,
                                  const platform::RawDevice *handle)
{
    // Multiplied in 64 bits: cluster 0x20000000 with 8 sectors per cluster is sector 2^32, which
    // 32 bits cannot hold.
    const quint64 sector = quint64(cluster) * SectorsPerCluster + sectorOffset;
    return FileSystemReader::ReadVolumeSectors(qint64(sector), count, buffer, handle) ? 1 : 0;
}

int NTFileSys::ReadVolumeSectors(quint64 sector, void *buffer, quint32 bytes)
{
    // Compared by subtraction, because adding the partition start first could overflow. A sector
    // out of range counts as a failed read.
    if (sector > quint64(std::numeric_limits<qint64>::max() - PartitionFirstSector)) {
        CountFailedRead();
        return 0;
    }
    return ReadSourceBytes(PartitionFirstSector + qint64(sector), buffer, bytes) ? 1 : 0;
}

int NTFileSys::ReadImageSectors(quint64 sector, void *buffer, quint32 count)
{
    // Sectors above the largest signed value are held at that value, so the conversion cannot
    // produce a negative position.
    return FileSystemReader::ReadImageSectors(qint64(qMin<quint64>(sector, quint64(-1) >> 1)), buffer, count) ? 1
                                                                                                             : 0;
}

// --- Boot sector ----------------------------------------------------------------------------

bool NTFileSys::ParseBootSector(const quint8 *sector)
{
    // The buffer must hold at least 512 bytes. The layout members change only after the end mark
    // and the name have matched.
    if (sector[510] != 0x55 || sector[511] != 0xAA || std::memcmp(sector + 3, "NTFS", 4) != 0)
        return false;
    const quint32 clusterSectors = DecodeClusterSectors(sector[13]);
    SectorsPerCluster = quint16(clusterSectors);
    // The boot sector gives cluster numbers, kept here as sectors from the volume start: cluster
    // 786432 with 8 sectors per cluster becomes sector 6291456.
    MftFirstSector = ReadLittleEndian64(sector + 0x30) * clusterSectors;
    MftMirrFirstSector = ReadLittleEndian64(sector + 0x38) * clusterSectors;
    // Byte 0x40: the MFT record size, in clusters when positive, else
    // 2^-n bytes. Sizes this reader cannot walk leave the usual 1024 bytes.
    const qint8 recordField = qint8(sector[0x40]);
    // The field 0xF6 is -10 and gives 2^10 = 1024 bytes. A field of 1 with 8 sectors of 512 bytes
    // per cluster gives 4096.
    quint64 recordBytes = 0;
    if (recordField < 0 && recordField >= -31)
        recordBytes = quint64(1) << unsigned(-recordField);
    else if (recordField > 0)
        recordBytes = quint64(recordField) * clusterSectors * ReadLittleEndian16(sector + 0x0B);
    MftRecordBytes = (recordBytes == 1024 || recordBytes == 2048 || recordBytes == 4096) ? quint32(recordBytes)
                                                                                          : 1024u;
    return true;
}

int NTFileSys::ReadBootSector()
{
    // One whole sector, filled with zeros, so that a read which delivers nothing fails the
    // signature test. The buffer is cleared again before each copy for the same reason, or the
    // previous sector would be parsed twice.
    std::vector<quint8> sector(size_t(Units(SectorUnits)) * 512, 0);

    ReadSourceSectors(PartitionFirstSector, sector.data(), 1);
    if (ParseBootSector(sector.data()) && IsPowerOfTwoUpTo(SectorsPerCluster, 128))
        return 1;

    // The copy in the volume's last sector, then in the sector before it:
    // only an NTFS boot record counts (a volume of another file system has
    // none, whatever cluster size was left from before).
    std::fill(sector.begin(), sector.end(), 0);
    ReadSourceSectors(LastSector, sector.data(), 1);
    if (ParseBootSector(sector.data()) && IsPowerOfTwoUpTo(SectorsPerCluster, 512))
        return 1;

    std::fill(sector.begin(), sector.end(), 0);
    // Keeps the position from going below zero when LastSector is 0.
    if (LastSector > 0) {
        ReadSourceSectors(LastSector - 1, sector.data(), 1);
        if (ParseBootSector(sector.data()) && IsPowerOfTwoUpTo(SectorsPerCluster, 512))
            return 1;
    }
    return 0;
}

// True only when record number, parent folder and name agree, so a user's file called $MFT in
// another folder or record is not taken for the system file.
bool NTFileSys::IsSystemFileName(quint32 record, quint32 parentRecord, const char16_t *name)
{
    int length = 0;
    while (name && length < 255 && name[length] != 0)
        ++length;
    if (length == 0 || parentRecord != kRootFolderRecord)
        return false;
    switch (record) {
    case 0:
        return EqualsIgnoringCase(name, length, "$MFT");
    case 1:
        return EqualsIgnoringCase(name, length, "$MFTMirr");
    case 2:
        return EqualsIgnoringCase(name, length, "$LogFile");
    default:
        return false;
    }
}

void NTFileSys::EstimateFatClusterSize()
{
    // Multiplied in 64 bits, as a volume's size in bytes soon exceeds 32 bits.
    const quint64 volumeBytes = quint64(Units(SectorUnits)) * 512 * VolumeSectors;
    FatClusterEstimate = EstimateFatClusterSectors(FatFolderHead, volumeBytes, &FatClusterCount);
}

// --- Scans ---------------------------------------------------------------------------------------

void NTFileSys::QuickScan()
{
    static const quint32 valid[] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512};
    // A layout that is already known, for example from a restored scan, is used as it is. The boot
    // sector is read only if the cluster size is not in the list or the $MFT position is missing.
    if (std::find(std::begin(valid), std::end(valid), quint32(SectorsPerCluster)) == std::end(valid)
        || MftFirstSector == 0) {
        if (!ReadBootSector()) {
            if (!gApp.ScanStopRequested)
                SwitchToDeepScan();
            return;
        }
    }
    // The records kept from an earlier scan belong to their source only.
    KeepMftRecordTableOfSource();
    if (gApp.LocationScanKind == 0) {
        BeginPhase(tr("Phase 1 of 2"), 5);
        // Without a run list there are no records to follow, so the deep scan starts at once, with
        // no notice and no reset.
        if (LoadMftRunList())
            ScanMftRecords();
        else
            DeepScan();
    } else {
        QuickScanLocation();
        // A location that is not on this source scans nothing else.
        if (!LocationError.isEmpty())
            return;
    }
    // An empty result leads to the deep scan only if the scan ran to its end; a stop or an
    // interruption leaves it empty.
    if (gApp.FoundEntryCount == 0 && !gApp.ScanStopRequested && !gApp.ScanInterrupted)
        SwitchToDeepScan();
}

void NTFileSys::SwitchToDeepScan()
{
    ScanRequest::WriteModeFlags(ScanRequest::Mode::Deep);
    emit SwitchingToDeepScan();
    // A short pause in which the page shows its notice.
    QElapsedTimer shown;
    shown.start();
    // Events are handled during the wait so that the page can draw. Handlers may therefore run in
    // the middle of this method.
    while (shown.elapsed() < 1500) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    // Saved first, because the reset below closes the image and clears the source, while
    // connecting again needs to know how it was read.
    const bool imageRead = ImageRead != 0;
    ResetScanData();
    InitScanState();
    ConnectRawFileSysSignals(imageRead);
    // Must follow InitScanState, which turns the signature search off.
    gApp.SignatureSearchOn = 1;
    DeepScan();
}

// --- Restore ----------------------------------------------------------------------------------------

bool NTFileSys::RestoreFromScanInfo(const char *header, qsizetype size)
{
    NtfsScanInfoHeader h;
    // The header is parsed into a local structure, so a damaged one is refused before any of its
    // values reach the reader.
    if (!ParseNtfsScanInfoHeader(header, size, h))
        return RefuseDamagedScanInfo();

    TakeSavedSource(h, h.imageRead, qint64(h.partitionFirstSector), qint64(h.lastSector), qint64(h.volumeSectors));
    SectorsPerCluster = h.sectorsPerCluster;
    FatClusterEstimate = h.fatClusterEstimate;
    MftFirstSector = h.mftFirstSector;
    MftMirrFirstSector = h.mftMirrFirstSector;
    MftRunCount = h.mftRunCount;
    MftRunListLength = h.mftRunListLength;
    BaseRecordNumber = h.baseRecordNumber;
    RecordsPerRead = h.recordsPerRead;
    VolumeFormatCode = 7;
    ClearFoundCounts();

    m_dispatch.Reset();
    // The engine is replaced after the saved source has been taken over, as it is built with
    // SectorUnits.
    ReleaseSignatureEngine();
    SignatureEngine = CreateReaderSignatureEngine(this, SectorUnits);
    return CheckRestoredSource(h.source);
}

// Tells whether the given drive holds the volume of the saved scan. A readable NTFS boot sector
// decides alone, by its layout; the record at the $MFT position is tried only without one.
bool NTFileSys::RestoredVolumeOn(quint8 drive, quint32 sectorUnits)
{
    QByteArray sector;
    if (ReadRestoredVolumeSector(drive, sectorUnits, 0, sector) && sector.mid(3, 8) == "NTFS    ") {
        // The boot sector of the volume the scan read: its cluster size and
        // the places of the $MFT and of its mirror.
        const auto *b = reinterpret_cast<const quint8 *>(sector.constData());
        // Clusters above 128 sectors are written as a negative power of two.
        const quint32 code = b[0x0D];
        // 0x08 gives 8 and 0xF8 gives 2^8 = 256. Codes from 0x81 to 0xE0 give 0, which matches no
        // valid cluster size.
        const quint64 clusterSectors = code <= 0x80 ? code : (code >= 0xE1 ? quint64(1) << (256 - code) : 0);
        // All three values must agree: another NTFS volume often has the same cluster size, so
        // that alone would not tell them apart.
        return clusterSectors == SectorsPerCluster && ReadLittleEndian64(b + 0x30) * clusterSectors == MftFirstSector
               && ReadLittleEndian64(b + 0x38) * clusterSectors == MftMirrFirstSector;
    }
    // The boot sector damaged: a FILE record where the scan found the $MFT.
    return MftFirstSector != 0 && MftFirstSector < quint64(std::numeric_limits<qint64>::max())
           && ReadRestoredVolumeSector(drive, sectorUnits, qint64(MftFirstSector), sector)
           && sector.startsWith("FILE");
}
