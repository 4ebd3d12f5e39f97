// ThreadForSavingScanInfo's load: a saved scan becomes the live scan again
// without rescanning. The blocks before the entries are read and parsed
// first (every count checked against the bytes that remain); the reader of
// its kind takes the header and finds the source again, takes its state
// back, the drive list and the scanned drive are rebuilt, and the stored
// entries go into the result model (ScanInfoLoader) as if the reader had
// just found them.
#include "saving/ThreadForSavingScanInfo.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/BitLockerVolume.h"
#include "disk/DriveRecords.h"
#include "disk/SectorAccess.h"
#include "disk/VirtualMachineDisk.h"
#include "fs/common/ReaderSource.h"
#include "fs/ext_btrfs/BTRFS.h"
#include "fs/ext_btrfs/BtrfsScanInfo.h"
#include "fs/ext_btrfs/ExtScanInfo.h"
#include "fs/ext_btrfs/LinuxFileSys.h"
#include "fs/fat/CexFAT.h"
#include "fs/fat/DosPartition.h"
#include "fs/hfs_apfs/ApfsScanInfo.h"
#include "fs/hfs_apfs/HfsScanInfo.h"
#include "fs/hfs_apfs/MacFileSys.h"
#include "fs/hfs_apfs/QAPFS.h"
#include "fs/logical_image/CloudFileSys.h"
#include "fs/ntfs/NTFileSys.h"
#include "fs/ntfs/NtfsRecords.h"
#include "model/FoundModel.h"
#include "model/FoundTreeFeed.h"
#include "saving/ProgramReaders.h"
#include "saving/ScanInfoLoader.h"
#include "signatures/engine/VideoRecords.h"

#include <QFile>
#include <QMutexLocker>
#include <QThread>

#include <functional>
#include <cstring>
#include <memory>

namespace {

namespace O = ScanInfoOffset;

// The root kind of a file-system kind; 0 for a kind without one.
quint8 RootKindOf(quint8 fileSysKind)
{
    switch (fileSysKind) {
    case FileSysFat: return RootKindFat;
    case FileSysExFat: return RootKindExFat;
    case FileSysNtfs: return RootKindNtfs;
    case FileSysExt: return RootKindExt;
    case FileSysHfsPlus: return RootKindHfsPlus;
    case FileSysApfs: return RootKindApfs;
    case FileSysBtrfs: return RootKindBtrfs;
    case FileSysLogicalImage: return RootKindLogicalImage;
    default: return 0;
    }
}

// Whether the NTFS reader has anything to take from the header.
bool NtfsHeaderUsed(const char *h)
{
    return ReadLittleEndian64(h + 37) != 0 || ReadLittleEndian32(h + O::RemnantCount) != 0 || h[27] == 7;
}

// The source text of the source block, up to its zero, at most 255 units.
QString SourceTextOf(const QByteArray &block)
{
    QString text;
    for (int i = 0; i < 255; ++i) {
        const char16_t unit = ReadLittleEndian16(block.constData() + ScanInfoSourceBlockOffset::SourceText + 2 * i);
        if (!unit)
            break;
        text += QChar(unit);
    }
    return text;
}

// The readers made on this worker thread, which ends with the job, live on
// in `owner`.
void HandReadersTo(QThread *owner)
{
    ForEachProgramReader([owner](FileSystemReader &reader) {
        QObject *engine = reader.SignatureEngine;
        if (reader.thread() == QThread::currentThread())
            reader.moveToThread(owner);
        if (engine && !engine->parent() && engine->thread() == QThread::currentThread())
            engine->moveToThread(owner);
    });
}

} // namespace

bool ThreadForSavingScanInfo::ReadEntriesAhead = true;

// A saved scan of a virtual-machine image opens the image again on its own
// reader object, in the page's order.
std::function<bool(quint8, const QString &)> ThreadForSavingScanInfo::VmImageReopener =
    [](quint8 kind, const QString &path) {
        VirtualMachineZozozudi reader;
        return OpenVmImageFile(reader, kind, path);
    };
// A saved scan of a BitLocker volume unlocks it again with the credential
// the resume page was given, through the volume's image file or its drive.
std::function<bool(Drive &, ThreadForSavingScanInfo::CredentialKind, const QString &)>
    ThreadForSavingScanInfo::BitLockerReopener = [](Drive &drive, CredentialKind kind, const QString &credential) {
        const VolumeRecord *volume = drive.Volume();
        if (!volume)
            return false;
        const QString image = drive.GetImagePath();
        const platform::RawDevice device =
            image.isEmpty() ? OpenDrive(volume->DriveNumber) : platform::RawDevice::Open(image);
        const BitLockerSecret secret = kind == CredentialKind::KeyFile            ? BitLockerSecret::StartupKeyFile
                                       : kind == CredentialKind::RecoveryPassword ? BitLockerSecret::RecoveryPassword
                                                                                  : BitLockerSecret::Password;
        return device.IsOpen() && UnlockBitLockerVolume(drive, device, secret, credential);
    };

void ThreadForSavingScanInfo::SetLoadParams(const char16_t *path, quint8 mode, const QString &credential,
                                            quint8 keyFileFlag, quint32 requestId)
{
    {
        QMutexLocker lock(&m_mutex);
        m_mode = mode;
        m_requestId = requestId;
        m_credential = credential;
        m_keyFileFlag = keyFileFlag;
        std::memset(m_path, 0, sizeof m_path);
        for (int i = 0; path && i < 255 && path[i]; ++i)
            m_path[i] = path[i];
        if (m_sectorUnits == 0)
            m_sectorUnits = 1;
    }
    StartOrStop();
}

void ThreadForSavingScanInfo::SetTreeFeed(FoundTreeFeed *feed)
{
    m_feed = feed ? feed : m_ownFeed;
}

bool ThreadForSavingScanInfo::CheckProductOf(const QString &path)
{
    return ::CheckScanInfoProduct(path, gApp.Product);
}

bool ThreadForSavingScanInfo::CheckVersionOf(const QString &path)
{
    return ::CheckScanInfoVersion(path, gApp.Product);
}

ThreadForSavingScanInfo::CredentialKind ThreadForSavingScanInfo::ClassifyCredential(const QString &credential,
                                                                                     bool keyFile)
{
    if (keyFile)
        return CredentialKind::KeyFile;
    if (credential.contains(QLatin1Char('-'))) {
        const QStringList groups = credential.split(QLatin1Char('-'), Qt::SkipEmptyParts);
        if (groups.size() == 8
            && std::all_of(groups.begin(), groups.end(), [](const QString &g) { return g.size() == 6; }))
            return CredentialKind::RecoveryPassword;
    }
    return CredentialKind::UserPassword;
}

bool ThreadForSavingScanInfo::RestoreSourceFromHeader(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    QByteArray header = file.read(kScanInfoHeaderBytes);
    QByteArray source = file.read(kScanInfoSourceBlockBytes);
    header.append(QByteArray(kScanInfoHeaderBytes - header.size(), '\0'));
    source.append(QByteArray(kScanInfoSourceBlockBytes - source.size(), '\0'));
    const quint8 kind = quint8(header.at(0));
    const quint8 vm = quint8(header.at(ScanInfoSourceOffset::VmImageType));
    if (IsVmImageKind(vm))
        gApp.VmImagePath = SourceTextOf(source);
    // A header of these readers that does not parse gives its sentence here;
    // the reader tells the resume page too.
    const char *h = header.constData();
    const auto damaged = [this]() { m_lastError = tr("The scan information file is damaged."); };
    switch (kind) {
    case FileSysExt: {
        ExtScanInfoHeader parsed;
        if (!ParseExtScanInfoHeader(h, header.size(), parsed))
            damaged();
        return EnsureReader(gApp.ExtReader)->RestoreFromScanInfo(h, header.size());
    }
    case FileSysHfsPlus: {
        HfsScanInfoHeader parsed;
        if (!ParseHfsScanInfoHeader(h, header.size(), parsed))
            damaged();
        return EnsureHfsReader()->RestoreFromScanInfo(h, header.size());
    }
    case FileSysApfs: {
        ApfsScanInfoHeader parsed;
        if (!ParseApfsScanInfoHeader(h, header.size(), parsed))
            damaged();
        return EnsureApfsReader()->RestoreFromScanInfo(h, header.size());
    }
    case FileSysBtrfs: {
        BtrfsScanInfoHeader parsed;
        if (!ParseBtrfsScanInfoHeader(h, header.size(), parsed))
            damaged();
        return EnsureBtrfsReader()->RestoreFromScanInfo(h, header.size());
    }
    case FileSysFat:
        return EnsureFatReader()->RestoreFromScanInfo(header.data(), header.size());
    case FileSysExFat:
        return EnsureExFatReader()->RestoreFromScanInfo(header.constData(), header.size());
    case FileSysNtfs:
        if (!NtfsHeaderUsed(header.constData()))
            return true;
        return EnsureNtfsReader()->RestoreFromScanInfo(header.constData(), header.size());
    case FileSysLogicalImage:
        return EnsureCloudReader()->BeginScan(h, header.size());
    default:
        m_lastError = tr("This program cannot load the scan information of this file system.");
        return false;
    }
}

void ThreadForSavingScanInfo::LendReadersTheFeed(bool lend)
{
    FoundTreeFeed *feed = m_feed;
    ForEachProgramReader([feed, lend](auto &reader) {
        if (lend)
            reader.SetTreeFeed(feed);
        else if (&reader.TreeFeed() == feed)
            reader.SetTreeFeed(nullptr);
    });
}

void ThreadForSavingScanInfo::ResetBeforeLoad()
{
    gApp.SelectedDrive = nullptr;
    {
        QMutexLocker lock(&gApp.FoundModelMutex);
        gApp.FoundTotalBytes = 0;
        gApp.FoundFileCount = 0;
        gApp.FoundEntryCount = 0;
        gApp.FoundFolderCount = 0;
    }
    DeleteFatReader();
    DeleteNtfsReader();
    DeleteExFatReader();
    DeleteReader(gApp.ExtReader);
    DeleteApfsReader();
    DeleteBtrfsReader();
    DeleteCloudReader();
    gApp.FreeReadBuffer();
    FreeVideoLists();
    FreeGlobalDriveList();
    if (m_loadedSelected) {
        FreeDrive(m_loadedSelected);
        m_loadedSelected = nullptr;
    }
    ExFatClusterMap.clear();
}

void ThreadForSavingScanInfo::RunLoad()
{
    const QString path = FilePath();
    m_lastError.clear();
    // Product, version and source must all hold.
    if (!CheckProductOf(path) || !CheckVersionOf(path) || !RestoreSourceFromHeader(path)) {
        HandReadersTo(thread());
        if (!m_lastError.isEmpty())
            emit ScanFileStatus(m_lastError);
        m_credential.fill(QLatin1Char('\0'));
        m_credential.clear();
        return;
    }
    ScanInfoImage image;
    QString error;
    const bool read = ReadScanInfoFile(path, image, &error);
    if (!read || !image.selected) {
        // A file that cannot be read, or ends before its entries: nothing
        // of it is taken.
        m_lastError = tr("Error in Scan File");
        emit ScanFileStatus(m_lastError);
    } else {
        ResetBeforeLoad();
        gApp.ScanInfoStored = 1;
        gApp.ScanInfoLoadActive = 1;
        const bool loaded = LoadScanInfo(image);
        gApp.ScanInfoLoadActive = 0;
        // A reader made by the load starts with the flag cleared.
        gApp.ScanInfoStored = 1;
        if (loaded && image.entriesCut) {
            m_lastError = tr("The scan information file is incomplete: the entries before its end were loaded.");
            emit ScanFileStatus(m_lastError);
        } else if (!loaded && !m_lastError.isEmpty()) {
            emit ScanFileStatus(m_lastError);
        }
    }
    HandReadersTo(thread());
    m_credential.fill(QLatin1Char('\0'));
    m_credential.clear();
    emit HideMacFileSysWidget(
        GlobalApp::FormatTotalFoundText(gApp.FoundTotalBytes, gApp.FoundFileCount, gApp.FoundFolderCount));
    emit SetExpandedTree();
    emit ShowRootChildItems(!gApp.ScanStopRequested);
}

bool ThreadForSavingScanInfo::ReopenVmImage(const QByteArray &header, const QByteArray &sourceBlock)
{
    gScanInfo.VmImageType = quint8(header.at(ScanInfoSourceOffset::VmImageType));
    if (!IsVmImageKind(gScanInfo.VmImageType))
        return true;
    if (gApp.FatReader)
        gApp.FatReader->AlternateRead = 0;
    gApp.VmImageMode = 1;
    gApp.VmImagePath = SourceTextOf(sourceBlock);
    if (VmImageReopener && VmImageReopener(gScanInfo.VmImageType, gApp.VmImagePath))
        return true;
    gApp.VmImageMode = 0;
    m_lastError = tr("The virtual-machine image cannot be opened.");
    return false;
}

bool ThreadForSavingScanInfo::LoadScanInfo(ScanInfoImage &image)
{
    gScanInfo.ProgressCounter = 0;
    QByteArray &h = image.header;
    m_sectorUnits = qMax<quint32>(1, ReadLittleEndian32(h.constData() + ScanInfoSourceOffset::SectorUnits));
    NTFileSys *ntfs = EnsureNtfsReader();
    CDosPartition *fat = EnsureFatReader();
    CexFAT *exfat = EnsureExFatReader();
    const quint8 kind = image.FileSysKind();
    using K = ScanInfoBlockKind;

    // Remnant records (FAT, exFAT) and movie records, by their keys.
    auto takeRemnants = [&]() { TakeRemnantRecords(image); };
    auto takeVideos = [&]() {
        if (const ScanInfoBlock *b = image.Block(K::VideoRecords))
            for (quint32 i = 0; i < b->count; ++i) {
                FoundVideoRecord *record = AppendFoundVideoRecord(0, 0);
                if (!record)
                    return false;
                LoadFoundVideoRecord(reinterpret_cast<const quint8 *>(b->bytes.constData()) + i * kFoundVideoRecordBytes,
                                     record);
                RegisterFoundVideoRecord(record);
            }
        return true;
    };

    switch (kind) {
    case FileSysFat: {
        if (!fat->RestoreFromScanInfo(h.data(), h.size()) || !ReopenVmImage(h, image.sourceBlock))
            return false;
        if (const ScanInfoBlock *b = image.Block(K::FatCopy)) {
            if (quint64(b->bytes.size()) != fat->FatBytes()) {
                m_lastError = tr("Error in Scan File");
                return false;
            }
            delete[] fat->FatImage;
            fat->FatImage = new quint8[size_t(b->bytes.size())];
            std::memcpy(fat->FatImage, b->bytes.constData(), size_t(b->bytes.size()));
        }
        if (const ScanInfoBlock *b = image.Block(K::ClusterTable)) {
            delete[] fat->UsedClusterMap;
            fat->UsedClusterMap = new quint8[size_t(b->bytes.size())];
            std::memcpy(fat->UsedClusterMap, b->bytes.constData(), size_t(b->bytes.size()));
            fat->UsedClusterMapBytes = quint32(b->bytes.size());
        }
        takeRemnants();
        if (!takeVideos())
            return false;
        break;
    }
    case FileSysExFat: {
        if (!exfat->RestoreFromScanInfo(h.constData(), h.size()) || !ReopenVmImage(h, image.sourceBlock))
            return false;
        if (const ScanInfoBlock *b = image.Block(K::FatCopy); b && !exfat->AdoptFatCopy(b->bytes)) {
            m_lastError = tr("The FAT copy of the scan cannot be kept for reading.");
            return false;
        }
        if (const ScanInfoBlock *b = image.Block(K::ClusterMap))
            ExFatClusterMap = b->bytes.left(int(ReadLittleEndian32(h.constData() + 12)));
        takeRemnants();
        if (!takeVideos())
            return false;
        break;
    }
    case FileSysNtfs: {
        if (NtfsHeaderUsed(h.constData())) {
            if (!ntfs->RestoreFromScanInfo(h.constData(), h.size()) || !ReopenVmImage(h, image.sourceBlock))
                return false;
        }
        if (const ScanInfoBlock *b = image.Block(K::MftRunList)) {
            ntfs->MftRunList = b->bytes;
            ntfs->MftRunCount = b->count;
            ntfs->MftRunListLength = quint32(b->bytes.size());
        }
        if (const ScanInfoBlock *b = image.Block(K::RemnantRecords))
            for (quint32 i = 0; i < b->count; ++i) {
                auto *r = new NtfsRecordLocation(
                    LoadNtfsRemnantRecord(b->bytes.constData() + i * kNtfsRemnantRecordBytes));
                ntfs->LocationById.insert(quint32(r->id), r);
                ntfs->LocationByRecord.insert(quint32(r->recordNumber), r);
            }
        if (!takeVideos())
            return false;
        for (const ScanInfoBlock &b : image.state) {
            if (b.kind != K::NtfsChainNode)
                continue;
            auto *node = new NtfsEmptyDeletedFile;
            LoadNtfsChainNode(b.bytes.constData(), *node);
            const int data = b.bytes.size() - kNtfsChainNodeBytes;
            node->runRecordBlockSize = quint32(data);
            if (data > 0) {
                node->runRecords = new quint8[size_t(data)];
                std::memcpy(node->runRecords, b.bytes.constData() + kNtfsChainNodeBytes, size_t(data));
            }
            if (ntfs->EmptyDeletedCursor)
                ntfs->EmptyDeletedCursor->next = node;
            else
                ntfs->EmptyDeletedHead = node;
            ntfs->EmptyDeletedCursor = node;
        }
        break;
    }
    case FileSysExt:
        if (!LoadExtState(image))
            return false;
        break;
    case FileSysHfsPlus:
        if (!LoadHfsState(image))
            return false;
        break;
    case FileSysApfs:
        if (!LoadApfsState(image))
            return false;
        break;
    case FileSysBtrfs:
        if (!LoadBtrfsState(image))
            return false;
        break;
    case FileSysLogicalImage:
        if (!LoadCloudState(image))
            return false;
        break;
    default:
        m_lastError = tr("This program cannot load the scan information of this file system.");
        return false;
    }

    if (!image.selected) {
        m_lastError = tr("Error in Scan File");
        return false;
    }
    TakeDriveList(image);
    FileSystemReader *restored = nullptr;
    switch (kind) {
    case FileSysFat: restored = fat; break;
    case FileSysExFat: restored = exfat; break;
    case FileSysNtfs: restored = NtfsHeaderUsed(h.constData()) ? ntfs : nullptr; break;
    case FileSysExt: restored = gApp.ExtReader; break;
    case FileSysHfsPlus: restored = gApp.HfsReader; break;
    case FileSysApfs: restored = gApp.ApfsReader; break;
    case FileSysBtrfs: restored = gApp.BtrfsReader; break;
    default: break;
    }
    BindLoadedSource(gApp.SelectedDrive, restored);
    if (kind == FileSysApfs) {
        // The container is read through the image path of the scanned drive.
        TakeImageSource(gApp.SelectedDrive);
        gApp.ApfsReader->RestoreContainerSize();
        const VolumeRecord *v = gApp.SelectedDrive ? gApp.SelectedDrive->Volume() : nullptr;
        if (v && v->EncryptedApfs)
            ReopenEncryptedApfsVolume();
    }
    if (const VolumeRecord *v = gApp.SelectedDrive ? gApp.SelectedDrive->Volume() : nullptr; v && v->BitLocker == 1)
        ReopenBitLockerVolume();
    if (gApp.ScanStopRequested)
        return true;
    // The readers the load made anew file into the File Type view through
    // the page's feed.
    LendReadersTheFeed(true);
    return ScanInfoLoader(*this, *m_feed).LoadEntries(image, RootKindOf(kind));
}

void ThreadForSavingScanInfo::TakeDriveList(ScanInfoImage &image)
{
    for (ScanInfoDrivePtr &stored : image.drives) {
        Drive *d = stored.release();
        // Only the id, the kind, an image's path and the records come back;
        // names and texts are the drive list's business.
        const QString imagePath =
            d->Kind >= DriveKindDiskImage && d->Kind <= DriveKindRemovableDiskImage ? d->GetImagePath() : QString();
        void *record = d->Record;
        const quint16 id = d->Id;
        const quint8 kind = d->Kind;
        std::memset(static_cast<void *>(d), 0, sizeof(Drive));
        d->Id = id;
        d->Kind = kind;
        d->Record = record;
        if (!imagePath.isEmpty())
            d->SetImagePath(imagePath);
        (gApp.DriveListTail ? gApp.DriveListTail->Next : gApp.DriveList) = d;
        gApp.DriveListTail = d;
    }
    m_loadedSelected = image.selected.release();
    m_loadedSelected->Next = nullptr;
    gApp.SelectedDrive = m_loadedSelected;
    ForgetScannedSourceLeft();
}

void ThreadForSavingScanInfo::BindLoadedSource(Drive *selected, const FileSystemReader *reader)
{
    // The file keeps the disk numbers of the machine as it was when the
    // scan was kept; disks that came or went since number the disks anew.
    // The restore found the scanned disk again by what it carries, under
    // the number it has now: the drive takes that number, and the device
    // behind it, so that the save's checks and reads go to that disk, and
    // a later rebuild of the list finds it again by the device.
    if (!selected || !reader || IsImageKind(selected->Kind) || gApp.VmImageMode || gApp.ImageFileMode
        || reader->SourceImageRead || reader->DriveNumber < 0x80)
        return;
    quint8 *number = nullptr;
    if (DiskRecord *disk = selected->Disk())
        number = &disk->DriveNumber;
    else if (VolumeRecord *v = selected->Volume())
        number = &v->DriveNumber;
    // A volume numbered by its letter (one spanning disks) is left as kept.
    if (!number || *number < 0x80 || *number == 255)
        return;
    *number = reader->DriveNumber;
    SetDeviceOfDrive(selected, platform::IdentityOfDeviceNode(DriveNodePath(reader->DriveNumber)));
}

void ThreadForSavingScanInfo::ReopenBitLockerVolume()
{
    Drive *drive = gApp.SelectedDrive;
    VolumeRecord *v = drive ? drive->Volume() : nullptr;
    if (!v)
        return;
    gApp.BitLockerMode = 1;
    std::memset(v->BitLockerContext, 0, sizeof v->BitLockerContext);
    const CredentialKind kind = ClassifyCredential(m_credential, m_keyFileFlag != 0);
    if (BitLockerReopener && BitLockerReopener(*drive, kind, m_credential))
        return;
    m_lastError = tr("The BitLocker volume stays locked: its files can be listed but not read.");
    emit ScanFileStatus(m_lastError);
}
