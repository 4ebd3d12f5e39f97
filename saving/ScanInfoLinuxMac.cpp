// The scan-information writers and state loaders of the ext, HFS+, APFS
// and BTRFS readers. Each writer asks its reader for its header fields and
// state blocks and hands them to the common frame (WriteScanInfo); each
// loader gives the parsed state blocks back to the reader, which checks
// every record before it keeps it.
#include "saving/ThreadForSavingScanInfo.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "disk/NasArrays.h"
#include "disk/NasSegment.h"
#include "fs/common/ScanRequest.h"
#include "fs/ext_btrfs/BTRFS.h"
#include "fs/ext_btrfs/LinuxFileSys.h"
#include "fs/hfs_apfs/MacFileSys.h"
#include "fs/hfs_apfs/QAPFS.h"
#include "fs/ntfs/NTFileSys.h"
#include "saving/ScanInfoWriterParts.h"

#include <QSaveFile>

#include <cstring>

namespace {

namespace O = ScanInfoOffset;
using K = ScanInfoBlockKind;

void PutU32(QByteArray &header, int offset, quint32 value)
{
    char bytes[4];
    WriteLittleEndian32(bytes, value);
    header.replace(offset, 4, bytes, 4);
}

bool Put(QSaveFile &file, const QByteArray &bytes)
{
    return file.write(bytes) == bytes.size();
}

// The NAS kind of the scanned volume (1 to 3), else 0.
quint8 SelectedNasKind()
{
    const VolumeRecord *v = gApp.SelectedDrive ? gApp.SelectedDrive->Volume() : nullptr;
    return v && v->NasKind <= 3 ? v->NasKind : 0;
}

// What the APFS and BTRFS headers count: files plus folders found.
qint64 FilesAndFolders()
{
    return qint64(gApp.FoundFileCount) + qint64(gApp.FoundFolderCount);
}

// A NAS segment read from the file is used by the sector dispatcher only
// when its counts and members make sense.
bool SoundNasSegment(const NasSegment &s, quint8 kind)
{
    if (s.NasKind != kind || s.MemberCount > 256 || s.SizeSectors < 0 || s.ChunkBytes < 0
        || (s.SectorUnits != 1 && s.SectorUnits != 2 && s.SectorUnits != 4 && s.SectorUnits != 8))
        return false;
    for (const NasMember &m : s.Members)
        if (m.Disk < -1 || m.Disk > 127 || m.Start < 0 || m.Length < 0)
            return false;
    return true;
}

} // namespace

bool ThreadForSavingScanInfo::Damaged()
{
    m_lastError = tr("The scan information file is damaged.");
    return false;
}

QByteArray ThreadForSavingScanInfo::NasSegmentBlock(quint8 nasKind, quint32 &count)
{
    QByteArray out;
    count = 0;
    NasSegment **list = NasSegmentListOf(nasKind);
    for (const NasSegment *s = list ? *list : nullptr; s; s = s->Next, ++count) {
        NasSegment stored;
        std::memcpy(&stored, s, sizeof stored);
        stored.Next = nullptr;
        out.append(reinterpret_cast<const char *>(&stored), sizeof stored);
    }
    return out;
}

bool ThreadForSavingScanInfo::TakeNasSegments(const ScanInfoImage &image, quint8 nasKind)
{
    const ScanInfoBlock *b = image.Block(K::NasSegments);
    NasSegment **list = NasSegmentListOf(nasKind);
    if (!b || b->count == 0)
        return true;
    if (!list)
        return Damaged(); // segments without a kind to read them by
    FreeNasSegmentList(*list);
    NasSegment *tail = nullptr;
    for (quint32 i = 0; i < b->count; ++i) {
        auto *s = new NasSegment;
        std::memcpy(s, b->bytes.constData() + qsizetype(i) * kNasSegmentBytes, sizeof *s);
        s->Next = nullptr;
        (tail ? tail->Next : *list) = s;
        tail = s;
        if (!SoundNasSegment(*s, nasKind)) {
            FreeNasSegmentList(*list);
            return Damaged();
        }
    }
    // A volume spread over several arrays, or over an array's members, is
    // read through the list.
    const bool spread = NasSpaceRead(*list);
    gApp.SynologyVolumeMode = nasKind == 1 && spread;
    gApp.QnapVolumeMode = nasKind == 2 && spread;
    gApp.AsustorVolumeMode = nasKind == 3 && spread;
    return true;
}

void ThreadForSavingScanInfo::TakeRemnantRecords(const ScanInfoImage &image)
{
    NTFileSys *ntfs = EnsureNtfsReader();
    if (const ScanInfoBlock *b = image.Block(K::RemnantRecords))
        for (quint32 i = 0; i < b->count; ++i) {
            const NtfsRecordLocation r = LoadNtfsRemnantRecord(b->bytes.constData() + i * kNtfsRemnantRecordBytes);
            ntfs->RemnantRecords.insert(quint32(r.id), r);
        }
}

// --- Writers ---------------------------------------------------------------------------------

bool ThreadForSavingScanInfo::SaveExtScanInfo()
{
    const LinuxFileSys *r = gApp.ExtReader;
    if (!r)
        return Refuse(tr("There is no ext scan to save."));
    const quint32 units = ScanInfoReaderUnits(*r);
    QByteArray header(kScanInfoHeaderBytes, '\0');
    if (!r->SaveScanInfoHeader(header, ScanInfoSourceFieldsOf(*r, units)))
        return Refuse(tr("The geometry of this ext scan does not fit a scan information file."));
    // The NAS list of the scanned volume's kind.
    const quint8 nasKind = SelectedNasKind();
    header[O::NasKind] = char(nasKind);
    quint32 segments = 0, remnants = 0;
    const QByteArray nas = NasSegmentBlock(nasKind, segments);
    const QByteArray remnantBlock = ScanInfoRemnantBlock(remnants);
    PutU32(header, O::NasSegmentCount, segments);
    PutU32(header, O::RemnantCount, remnants);
    const QByteArray groups = r->SavedGroupRecords();
    QByteArray superblock = r->SavedSuperblockBlock();
    superblock.resize(int(units * 512));
    return WriteScanInfo(FileSysExt, header, [&](QSaveFile &file) {
        return Put(file, groups) && Put(file, superblock) && Put(file, remnantBlock) && Put(file, nas);
    });
}

bool ThreadForSavingScanInfo::SaveHfsScanInfo()
{
    const MacFileSys *r = gApp.HfsReader;
    if (!r)
        return Refuse(tr("There is no HFS+ scan to save."));
    QByteArray header(kScanInfoHeaderBytes, '\0');
    QByteArray lists[4];
    r->SaveScanInfoState(header, ScanInfoSourceFieldsOf(*r, ScanInfoReaderUnits(*r)), lists);
    quint32 remnants = 0;
    const QByteArray remnantBlock = ScanInfoRemnantBlock(remnants);
    PutU32(header, O::RemnantCount, remnants);
    return WriteScanInfo(FileSysHfsPlus, header, [&](QSaveFile &file) {
        return Put(file, lists[0]) && Put(file, lists[1]) && Put(file, lists[2]) && Put(file, lists[3])
               && Put(file, remnantBlock);
    });
}

bool ThreadForSavingScanInfo::SaveApfsScanInfo()
{
    const QAPFS *r = gApp.ApfsReader;
    if (!r)
        return Refuse(tr("There is no APFS scan to save."));
    // An encrypted volume is kept like a plain one: its saved volume record
    // says it is encrypted, and the key of its unlock is never written (the
    // password is asked for again when the scan is resumed).
    QByteArray header(kScanInfoHeaderBytes, '\0');
    quint32 nodes = 0;
    const QByteArray objects = r->SavedObjectNodes(nodes);
    r->SaveScanInfoHeader(header, ScanInfoSourceFieldsOf(*r, ScanInfoReaderUnits(*r)), nodes, ScanRequest::HeaderModeByte());
    return WriteScanInfo(
        FileSysApfs, header, [&](QSaveFile &file) { return Put(file, objects); }, FilesAndFolders());
}

bool ThreadForSavingScanInfo::SaveBtrfsScanInfo()
{
    const BTRFS *r = gApp.BtrfsReader;
    if (!r)
        return Refuse(tr("There is no BTRFS scan to save."));
    QByteArray header(kScanInfoHeaderBytes, '\0');
    quint32 nodes = 0, segments = 0;
    const QByteArray objects = r->SavedObjectNodes(nodes);
    // The list of the NAS kind the reader read the volume by (its header's).
    const QByteArray nas = NasSegmentBlock(r->NasKind, segments);
    r->SaveScanInfoHeader(header, ScanInfoSourceFieldsOf(*r, ScanInfoReaderUnits(*r)), nodes, segments,
                          ScanRequest::HeaderModeByte());
    return WriteScanInfo(
        FileSysBtrfs, header, [&](QSaveFile &file) { return Put(file, objects) && Put(file, nas); },
        FilesAndFolders());
}

// --- Loaders ---------------------------------------------------------------------------------

bool ThreadForSavingScanInfo::LoadExtState(const ScanInfoImage &image)
{
    LinuxFileSys *r = EnsureReader(gApp.ExtReader);
    if (!r->RestoreFromScanInfo(image.header.constData(), image.header.size())
        || !ReopenVmImage(image.header, image.sourceBlock))
        return false;
    const ScanInfoBlock *groups = image.Block(K::ExtDescriptors);
    const ScanInfoBlock *superblock = image.Block(K::ExtSuperblock);
    if (!r->RestoreSavedState(groups ? groups->bytes : QByteArray(), groups ? groups->count : 0,
                              superblock ? superblock->bytes : QByteArray()))
        return Damaged();
    TakeRemnantRecords(image);
    return TakeNasSegments(image, quint8(image.header.at(O::NasKind)));
}

bool ThreadForSavingScanInfo::LoadHfsState(const ScanInfoImage &image)
{
    MacFileSys *r = EnsureHfsReader();
    if (!r->RestoreFromScanInfo(image.header.constData(), image.header.size())
        || !ReopenVmImage(image.header, image.sourceBlock))
        return false;
    QByteArray lists[4];
    const K kinds[4] = {K::HfsExtents, K::HfsExtents2, K::HfsRecords30, K::HfsRecords32};
    for (int i = 0; i < 4; ++i)
        if (const ScanInfoBlock *b = image.Block(kinds[i]))
            lists[i] = b->bytes;
    if (!r->RestoreSavedLists(lists))
        return Damaged();
    TakeRemnantRecords(image);
    return true;
}

bool ThreadForSavingScanInfo::LoadApfsState(const ScanInfoImage &image)
{
    QAPFS *r = EnsureApfsReader();
    if (!r->RestoreFromScanInfo(image.header.constData(), image.header.size())
        || !ReopenVmImage(image.header, image.sourceBlock))
        return false;
    for (const ScanInfoBlock &b : image.state)
        if (b.kind == K::ApfsObjectNode && !r->RestoreObjectNode(b.bytes))
            return Damaged();
    return true;
}

ScanInfoDrivePtr ThreadForSavingScanInfo::SavedEncryptedApfsVolume(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.read(1) != QByteArray(1, char(FileSysApfs)))
        return nullptr;
    file.close();
    ScanInfoImage image;
    if (!ReadScanInfoFile(path, image, nullptr) || !image.selected)
        return nullptr;
    const VolumeRecord *v = image.selected->Volume();
    if (!v || v->FileSysKind != FileSysApfs || !v->EncryptedApfs)
        return nullptr;
    return std::move(image.selected);
}

void ThreadForSavingScanInfo::ReopenEncryptedApfsVolume()
{
    QAPFS *r = gApp.ApfsReader;
    if (!r)
        return;
    r->EncryptedVolume = true;
    r->SetVolumePassword(m_credential);
    r->VolumeLocked = m_credential.isEmpty() || !r->UnlockSelectedVolume(quint64(qMax<qint64>(r->VolumeStartSector, 0)));
    if (!r->VolumeLocked)
        return;
    m_lastError = tr("The encrypted APFS volume stays locked: its files can be listed but not read.");
    emit ScanFileStatus(m_lastError);
}

bool ThreadForSavingScanInfo::LoadBtrfsState(const ScanInfoImage &image)
{
    BTRFS *r = EnsureBtrfsReader();
    if (!r->RestoreFromScanInfo(image.header.constData(), image.header.size())
        || !ReopenVmImage(image.header, image.sourceBlock))
        return false;
    for (const ScanInfoBlock &b : image.state)
        if (b.kind == K::BtrfsObjectNode && !r->RestoreObjectNode(b.bytes))
            return Damaged();
    r->SortExtentLists();
    return TakeNasSegments(image, quint8(image.header.at(O::NasKind)));
}
