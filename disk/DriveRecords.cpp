#include "disk/DriveRecords.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QTextCodec>

#include <atomic>
#include <cstring>

// --- Kinds ---------------------------------------------------------------------

bool IsDiskKind(quint8 kind)
{
    switch (kind) {
    case DriveKindFixedDisk:
    case DriveKindRemovableDisk:
    case DriveKindOpticalDisc:
    case DriveKindDiskImage:
    case DriveKindOpticalImage:
    case DriveKindRemovableDiskImage:
        return true;
    default:
        return false;
    }
}

bool IsImageKind(quint8 kind)
{
    return (kind >= DriveKindDiskImage && kind <= DriveKindImageVolume)
           || kind == DriveKindImageFoundPartition || kind == DriveKindImageRebuiltPartition;
}

bool IsKnownDriveKind(quint8 kind)
{
    return kind <= 27 && kind != 11 && kind != 12 && kind != 20 && kind != 21;
}

// --- Text fields -----------------------------------------------------------------

QString Utf16FieldText(const char16_t *field, int fieldChars, int byteLength)
{
    int chars = fieldChars;
    if (byteLength >= 0)
        chars = qMin(fieldChars, byteLength / 2);
    QString text;
    text.reserve(chars);
    const char *bytes = reinterpret_cast<const char *>(field);
    for (int i = 0; i < chars; ++i) {
        char16_t c;
        std::memcpy(&c, bytes + 2 * i, 2);
        if (byteLength < 0 && c == 0)
            break;
        text.append(QChar(c));
    }
    return text;
}

quint32 SetUtf16FieldText(char16_t *field, int fieldChars, const QString &text)
{
    int chars = qMin(fieldChars, int(text.size()));
    // A surrogate pair cut by the field's end would leave half a character.
    if (chars > 0 && chars < text.size() && text.at(chars - 1).isHighSurrogate())
        --chars;
    char *bytes = reinterpret_cast<char *>(field);
    std::memset(bytes, 0, size_t(fieldChars) * 2);
    for (int i = 0; i < chars; ++i) {
        const char16_t c = text.at(i).unicode();
        std::memcpy(bytes + 2 * i, &c, 2);
    }
    return quint32(chars) * 2;
}

QString EightBitFieldText(const char *field, int fieldBytes)
{
    const void *nul = std::memchr(field, 0, size_t(fieldBytes));
    const int length = nul ? int(static_cast<const char *>(nul) - field) : fieldBytes;
    QTextCodec::ConverterState state(QTextCodec::ConvertInvalidToNull);
    const QString utf8 = QTextCodec::codecForMib(106)->toUnicode(field, length, &state);
    if (state.invalidChars == 0 && state.remainingChars == 0)
        return utf8;
    return QString::fromLatin1(field, length);
}

void SetEightBitFieldText(char *field, int fieldBytes, const QString &text, int maxBytes)
{
    std::memset(field, 0, size_t(fieldBytes));
    const QByteArray utf8 = text.toUtf8();
    int length = qMin(int(utf8.size()), qMin(maxBytes, fieldBytes));
    // Step back over continuation bytes so that no sequence is cut.
    if (length < utf8.size()) {
        while (length > 0 && (quint8(utf8.at(length)) & 0xC0) == 0x80)
            --length;
    }
    std::memcpy(field, utf8.constData(), size_t(length));
}

// --- Allocation and freeing -------------------------------------------------------

namespace {

BitLockerContextReleaser gBitLockerReleaser = nullptr;

void FreeSmartList(SmartAttributeRecord *head)
{
    while (head) {
        SmartAttributeRecord *next = head->next;
        delete head;
        head = next;
    }
}

void FreeRecordOf(Drive &drive)
{
    if (!drive.Record)
        return;
    if (IsDiskKind(drive.Kind)) {
        auto *disk = static_cast<DiskRecord *>(drive.Record);
        if (DiskIdentity *identity = disk->Identity) {
            FreeSmartList(identity->SmartAttributes);
            delete identity;
        }
        delete disk;
    } else {
        auto *volume = static_cast<VolumeRecord *>(drive.Record);
        delete[] volume->FatCopies;
        if (volume->BitLocker == 1 && gBitLockerReleaser)
            gBitLockerReleaser(*volume);
        std::memset(volume->BitLockerContext, 0, sizeof volume->BitLockerContext);
        delete volume;
    }
    drive.Record = nullptr;
}

} // namespace

Drive *NewDrive(quint8 kind)
{
    auto *drive = new Drive{};
    drive->Kind = kind;
    if (IsDiskKind(kind))
        drive->Record = new DiskRecord{};
    else if (IsKnownDriveKind(kind))
        drive->Record = new VolumeRecord{};
    return drive;
}

DiskIdentity *NewDiskIdentity()
{
    return new DiskIdentity{};
}

SmartAttributeRecord *AppendSmartAttribute(DiskIdentity &identity)
{
    auto *record = new SmartAttributeRecord{};
    SmartAttributeRecord **link = &identity.SmartAttributes;
    while (*link)
        link = &(*link)->next;
    *link = record;
    if (identity.SmartAttributeCount < 255)
        ++identity.SmartAttributeCount;
    return record;
}

quint32 *AllocateFatCopies(VolumeRecord &volume, quint32 count)
{
    delete[] volume.FatCopies;
    volume.FatCopies = count ? new quint32[count]{} : nullptr;
    volume.FatCopyCount = count;
    return volume.FatCopies;
}

namespace {

QMutex gDevicesLock;
QHash<const Drive *, platform::DeviceIdentity> gDevices;

} // namespace

platform::DeviceIdentity DeviceOfDrive(const Drive *drive)
{
    QMutexLocker lock(&gDevicesLock);
    return drive ? gDevices.value(drive) : platform::DeviceIdentity{};
}

void SetDeviceOfDrive(const Drive *drive, const platform::DeviceIdentity &device)
{
    if (!drive)
        return;
    QMutexLocker lock(&gDevicesLock);
    if (device.IsKnown())
        gDevices.insert(drive, device);
    else
        gDevices.remove(drive);
}

void FreeDrive(Drive *drive)
{
    if (!drive)
        return;
    if (gApp.SelectedDrive == drive)
        gApp.SelectedDrive = nullptr;
    SetDeviceOfDrive(drive, {});
    FreeRecordOf(*drive);
    delete drive;
}

void FreeDriveList(Drive *head)
{
    while (head) {
        Drive *next = head->Next;
        FreeDrive(head);
        head = next;
    }
    gApp.SelectedDrive = nullptr;
}

namespace {
std::atomic<quint64> gDriveListBuild{1};
} // namespace

quint64 DriveListBuild()
{
    return gDriveListBuild.load();
}

void NoteDriveListChanged()
{
    ++gDriveListBuild;
}

void FreeGlobalDriveList()
{
    NoteDriveListChanged();
    Drive *head = gApp.DriveList;
    gApp.DriveList = nullptr;
    gApp.DriveListTail = nullptr;
    FreeDriveList(head);
}

void SetBitLockerContextReleaser(BitLockerContextReleaser releaser)
{
    gBitLockerReleaser = releaser;
}

// --- Stored form ------------------------------------------------------------------

namespace {

// Field writers into a zero-filled stored record; offsets are those of the
// packed structures, which are the stored offsets.
struct Out
{
    char *base;
    void U8(size_t at, quint8 v) { base[at] = char(v); }
    void U16(size_t at, quint16 v) { WriteLittleEndian16(base + at, v); }
    void U32(size_t at, quint32 v) { WriteLittleEndian32(base + at, v); }
    void U64(size_t at, quint64 v) { WriteLittleEndian64(base + at, v); }
    void Text16(size_t at, const char16_t *field, int chars)
    {
        const char *src = reinterpret_cast<const char *>(field);
        for (int i = 0; i < chars; ++i) {
            char16_t c;
            std::memcpy(&c, src + 2 * i, 2);
            U16(at + 2 * size_t(i), c);
        }
    }
    void Raw(size_t at, const void *src, size_t n) { std::memcpy(base + at, src, n); }
};

struct In
{
    const char *base;
    quint8 U8(size_t at) const { return quint8(base[at]); }
    quint16 U16(size_t at) const { return ReadLittleEndian16(base + at); }
    quint32 U32(size_t at) const { return ReadLittleEndian32(base + at); }
    quint64 U64(size_t at) const { return ReadLittleEndian64(base + at); }
    qint64 I64(size_t at) const { return qint64(U64(at)); }
    void Text16(size_t at, char16_t *field, int chars) const
    {
        char *dst = reinterpret_cast<char *>(field);
        for (int i = 0; i < chars; ++i) {
            const char16_t c = U16(at + 2 * size_t(i));
            std::memcpy(dst + 2 * i, &c, 2);
        }
    }
    void Raw(size_t at, void *dst, size_t n) const { std::memcpy(dst, base + at, n); }
};

#define SX_AT(Type, field) offsetof(Type, field)

void PutSmart(Out o, const SmartAttributeRecord &r)
{
    o.U8(SX_AT(SmartAttributeRecord, id), r.id);
    o.Text16(SX_AT(SmartAttributeRecord, nameKey), r.nameKey, 40);
    o.U32(SX_AT(SmartAttributeRecord, current), r.current);
    o.U32(SX_AT(SmartAttributeRecord, threshold), r.threshold);
    o.U32(SX_AT(SmartAttributeRecord, worst), r.worst);
    o.U8(SX_AT(SmartAttributeRecord, status), r.status);
}

void GetSmart(In in, SmartAttributeRecord &r)
{
    r.id = in.U8(SX_AT(SmartAttributeRecord, id));
    in.Text16(SX_AT(SmartAttributeRecord, nameKey), r.nameKey, 40);
    r.current = in.U32(SX_AT(SmartAttributeRecord, current));
    r.threshold = in.U32(SX_AT(SmartAttributeRecord, threshold));
    r.worst = in.U32(SX_AT(SmartAttributeRecord, worst));
    r.status = in.U8(SX_AT(SmartAttributeRecord, status));
}

void PutIdentity(Out o, const DiskIdentity &r, quint8 storedCount)
{
    o.Raw(SX_AT(DiskIdentity, Model), r.Model, sizeof r.Model);
    o.Raw(SX_AT(DiskIdentity, Serial), r.Serial, sizeof r.Serial);
    o.Raw(SX_AT(DiskIdentity, Firmware), r.Firmware, sizeof r.Firmware);
    o.U32(SX_AT(DiskIdentity, RawTemperature), r.RawTemperature);
    o.U16(SX_AT(DiskIdentity, Temperature), r.Temperature);
    o.U8(SX_AT(DiskIdentity, SmartValid), r.SmartValid);
    o.U8(SX_AT(DiskIdentity, Health), r.Health);
    for (int i = 0; i < 3; ++i)
        o.U16(SX_AT(DiskIdentity, AtaGeometry) + 2 * size_t(i), r.AtaGeometry[i]);
    o.U32(SX_AT(DiskIdentity, AtaSectors), r.AtaSectors);
    o.U8(SX_AT(DiskIdentity, SmartAttributeCount), storedCount);
}

void GetIdentity(In in, DiskIdentity &r)
{
    in.Raw(SX_AT(DiskIdentity, Model), r.Model, sizeof r.Model);
    in.Raw(SX_AT(DiskIdentity, Serial), r.Serial, sizeof r.Serial);
    in.Raw(SX_AT(DiskIdentity, Firmware), r.Firmware, sizeof r.Firmware);
    r.RawTemperature = in.U32(SX_AT(DiskIdentity, RawTemperature));
    r.Temperature = in.U16(SX_AT(DiskIdentity, Temperature));
    r.SmartValid = in.U8(SX_AT(DiskIdentity, SmartValid));
    r.Health = in.U8(SX_AT(DiskIdentity, Health));
    for (int i = 0; i < 3; ++i)
        r.AtaGeometry[i] = in.U16(SX_AT(DiskIdentity, AtaGeometry) + 2 * size_t(i));
    r.AtaSectors = in.U32(SX_AT(DiskIdentity, AtaSectors));
    r.SmartAttributeCount = in.U8(SX_AT(DiskIdentity, SmartAttributeCount));
}

void PutDisk(Out o, const DiskRecord &r)
{
    o.U8(SX_AT(DiskRecord, NasLayout), r.NasLayout);
    o.U8(SX_AT(DiskRecord, DriveNumber), r.DriveNumber);
    o.U64(SX_AT(DiskRecord, SectorCount), quint64(r.SectorCount));
    o.U32(SX_AT(DiskRecord, SectorUnits), r.SectorUnits);
    o.Text16(SX_AT(DiskRecord, SizeText), r.SizeText, 32);
    o.U8(SX_AT(DiskRecord, VirtualDiskMark), r.VirtualDiskMark);
    o.Text16(SX_AT(DiskRecord, VolumeLetters), r.VolumeLetters, 105);
}

void GetDisk(In in, DiskRecord &r)
{
    r.NasLayout = in.U8(SX_AT(DiskRecord, NasLayout));
    r.DriveNumber = in.U8(SX_AT(DiskRecord, DriveNumber));
    r.SectorCount = in.I64(SX_AT(DiskRecord, SectorCount));
    r.SectorUnits = in.U32(SX_AT(DiskRecord, SectorUnits));
    in.Text16(SX_AT(DiskRecord, SizeText), r.SizeText, 32);
    r.VirtualDiskMark = in.U8(SX_AT(DiskRecord, VirtualDiskMark));
    in.Text16(SX_AT(DiskRecord, VolumeLetters), r.VolumeLetters, 105);
}

void PutVolume(Out o, const VolumeRecord &r, quint32 storedFatCopyCount)
{
    using V = VolumeRecord;
    o.U8(SX_AT(V, Letter), r.Letter);
    o.Text16(SX_AT(V, ShortName), r.ShortName, 32);
    o.Text16(SX_AT(V, Label), r.Label, 33);
    o.Text16(SX_AT(V, TypeText), r.TypeText, 32);
    o.U64(SX_AT(V, FreeBytes), quint64(r.FreeBytes));
    o.U64(SX_AT(V, TotalBytes), quint64(r.TotalBytes));
    o.Text16(SX_AT(V, FsName), r.FsName, 32);
    o.U8(SX_AT(V, Spanned), r.Spanned);
    o.U8(SX_AT(V, DriveNumber), r.DriveNumber);
    o.U64(SX_AT(V, StartSector), quint64(r.StartSector));
    o.U64(SX_AT(V, SectorCount), quint64(r.SectorCount));
    o.U64(SX_AT(V, EndSector), quint64(r.EndSector));
    o.U8(SX_AT(V, FsCode), r.FsCode);
    o.U8(SX_AT(V, FileSysKind), r.FileSysKind);
    o.U32(SX_AT(V, SectorUnits), r.SectorUnits);
    o.U32(SX_AT(V, FatSectors), r.FatSectors);
    o.U32(SX_AT(V, ReservedSectors), r.ReservedSectors);
    o.U16(SX_AT(V, RootEntries), r.RootEntries);
    o.U8(SX_AT(V, ClusterSectors), r.ClusterSectors);
    o.U32(SX_AT(V, RootCluster), r.RootCluster);
    o.U32(SX_AT(V, FatCopyCount), storedFatCopyCount);
    o.U64(SX_AT(V, MftSector), quint64(r.MftSector));
    o.U64(SX_AT(V, MftMirrSector), quint64(r.MftMirrSector));
    o.U16(SX_AT(V, NtfsClusterSectors), r.NtfsClusterSectors);
    o.Raw(SX_AT(V, ExtGeometry), r.ExtGeometry, sizeof r.ExtGeometry);
    o.Text16(SX_AT(V, SizeText), r.SizeText, 32);
    o.U8(SX_AT(V, AppleFreeSpace), r.AppleFreeSpace);
    o.U32(SX_AT(V, MapEntryCount), r.MapEntryCount);
    o.U32(SX_AT(V, HfsWrapperSector), r.HfsWrapperSector);
    o.U32(SX_AT(V, ParentDiskId), r.ParentDiskId);
    o.U8(SX_AT(V, VirtualVolumeMark), r.VirtualVolumeMark);
    o.U8(SX_AT(V, PartitionScheme), r.PartitionScheme);
    o.U16(SX_AT(V, Temperature), r.Temperature);
    o.U8(SX_AT(V, SmartValid), r.SmartValid);
    o.U8(SX_AT(V, Health), r.Health);
    o.U8(SX_AT(V, PartitionType), r.PartitionType);
    o.U8(SX_AT(V, ApfsVolume), r.ApfsVolume);
    o.U32(SX_AT(V, ApfsContainerIndex), r.ApfsContainerIndex);
    o.U32(SX_AT(V, ApfsVolumeIndex), r.ApfsVolumeIndex);
    o.U32(SX_AT(V, ApfsVolumeIndex2), r.ApfsVolumeIndex2);
    o.U32(SX_AT(V, ApfsVolumeOid), r.ApfsVolumeOid);
    for (int i = 0; i < 3; ++i)
        o.U64(SX_AT(V, ApfsVolumeFields) + 8 * size_t(i), r.ApfsVolumeFields[i]);
    o.U8(SX_AT(V, RawRegion), r.RawRegion);
    o.U8(SX_AT(V, CloudItemKind), r.CloudItemKind);
    o.U64(SX_AT(V, NasFields), quint64(r.NasFields[0]));
    o.U64(SX_AT(V, NasFields) + 8, quint64(r.NasFields[1]));
    o.U8(SX_AT(V, NasLvNumber), r.NasLvNumber);
    o.U8(SX_AT(V, EncryptedApfs), r.EncryptedApfs);
    // The unlock fields other subsystems settle are kept bytewise, except the
    // volume key, which never reaches a file.
    o.Raw(SX_AT(V, ApfsFields), r.ApfsFields, sizeof r.ApfsFields);
    std::memset(o.base + kApfsKeyOffset, 0, kApfsKeyBytes);
    o.U8(SX_AT(V, NasKind), r.NasKind);
    o.U8(SX_AT(V, BitLocker), r.BitLocker);
    // BitLockerContext stays zero: it holds pointers and key material.
}

void GetVolume(In in, VolumeRecord &r)
{
    using V = VolumeRecord;
    r.Letter = in.U8(SX_AT(V, Letter));
    in.Text16(SX_AT(V, ShortName), r.ShortName, 32);
    in.Text16(SX_AT(V, Label), r.Label, 33);
    in.Text16(SX_AT(V, TypeText), r.TypeText, 32);
    r.FreeBytes = in.I64(SX_AT(V, FreeBytes));
    r.TotalBytes = in.I64(SX_AT(V, TotalBytes));
    in.Text16(SX_AT(V, FsName), r.FsName, 32);
    r.Spanned = in.U8(SX_AT(V, Spanned));
    r.DriveNumber = in.U8(SX_AT(V, DriveNumber));
    r.StartSector = in.I64(SX_AT(V, StartSector));
    r.SectorCount = in.I64(SX_AT(V, SectorCount));
    r.EndSector = in.I64(SX_AT(V, EndSector));
    r.FsCode = in.U8(SX_AT(V, FsCode));
    r.FileSysKind = in.U8(SX_AT(V, FileSysKind));
    r.SectorUnits = in.U32(SX_AT(V, SectorUnits));
    r.FatSectors = in.U32(SX_AT(V, FatSectors));
    r.ReservedSectors = in.U32(SX_AT(V, ReservedSectors));
    r.RootEntries = in.U16(SX_AT(V, RootEntries));
    r.ClusterSectors = in.U8(SX_AT(V, ClusterSectors));
    r.RootCluster = in.U32(SX_AT(V, RootCluster));
    r.FatCopies = nullptr;
    r.FatCopyCount = in.U32(SX_AT(V, FatCopyCount));
    r.MftSector = in.I64(SX_AT(V, MftSector));
    r.MftMirrSector = in.I64(SX_AT(V, MftMirrSector));
    r.NtfsClusterSectors = in.U16(SX_AT(V, NtfsClusterSectors));
    in.Raw(SX_AT(V, ExtGeometry), r.ExtGeometry, sizeof r.ExtGeometry);
    in.Text16(SX_AT(V, SizeText), r.SizeText, 32);
    r.AppleFreeSpace = in.U8(SX_AT(V, AppleFreeSpace));
    r.MapEntryCount = in.U32(SX_AT(V, MapEntryCount));
    r.HfsWrapperSector = in.U32(SX_AT(V, HfsWrapperSector));
    r.ParentDiskId = in.U32(SX_AT(V, ParentDiskId));
    r.VirtualVolumeMark = in.U8(SX_AT(V, VirtualVolumeMark));
    r.PartitionScheme = in.U8(SX_AT(V, PartitionScheme));
    r.Temperature = in.U16(SX_AT(V, Temperature));
    r.SmartValid = in.U8(SX_AT(V, SmartValid));
    r.Health = in.U8(SX_AT(V, Health));
    r.PartitionType = in.U8(SX_AT(V, PartitionType));
    r.ApfsVolume = in.U8(SX_AT(V, ApfsVolume));
    r.ApfsContainerIndex = in.U32(SX_AT(V, ApfsContainerIndex));
    r.ApfsVolumeIndex = in.U32(SX_AT(V, ApfsVolumeIndex));
    r.ApfsVolumeIndex2 = in.U32(SX_AT(V, ApfsVolumeIndex2));
    r.ApfsVolumeOid = in.U32(SX_AT(V, ApfsVolumeOid));
    for (int i = 0; i < 3; ++i)
        r.ApfsVolumeFields[i] = in.U64(SX_AT(V, ApfsVolumeFields) + 8 * size_t(i));
    r.RawRegion = in.U8(SX_AT(V, RawRegion));
    r.CloudItemKind = in.U8(SX_AT(V, CloudItemKind));
    r.NasFields[0] = in.I64(SX_AT(V, NasFields));
    r.NasFields[1] = in.I64(SX_AT(V, NasFields) + 8);
    r.NasLvNumber = in.U8(SX_AT(V, NasLvNumber));
    r.EncryptedApfs = in.U8(SX_AT(V, EncryptedApfs));
    in.Raw(SX_AT(V, ApfsFields), r.ApfsFields, sizeof r.ApfsFields);
    // Whatever a damaged or foreign file holds there, no key is taken from it.
    std::memset(reinterpret_cast<char *>(&r) + kApfsKeyOffset, 0, kApfsKeyBytes);
    r.NasKind = in.U8(SX_AT(V, NasKind));
    r.BitLocker = in.U8(SX_AT(V, BitLocker));
    std::memset(r.BitLockerContext, 0, sizeof r.BitLockerContext);
}

void PutNode(Out o, const Drive &d)
{
    o.U16(SX_AT(Drive, Id), d.Id);
    o.U8(SX_AT(Drive, Flags), d.Flags);
    o.U8(SX_AT(Drive, Kind), d.Kind);
    o.Text16(SX_AT(Drive, ImagePath), d.ImagePath, 260);
    o.Text16(SX_AT(Drive, DisplayName), d.DisplayName, 64);
    o.Text16(SX_AT(Drive, DateText), d.DateText, 32);
    o.Raw(SX_AT(Drive, SizeText), d.SizeText, sizeof d.SizeText);
    o.U32(SX_AT(Drive, ImagePathBytes), qMin<quint32>(d.ImagePathBytes, 520) & ~1u);
    o.U32(SX_AT(Drive, DisplayNameBytes), qMin<quint32>(d.DisplayNameBytes, 128) & ~1u);
    o.U32(SX_AT(Drive, DateTextBytes), qMin<quint32>(d.DateTextBytes, 64) & ~1u);
}

bool GetNode(In in, Drive &d, QString *error)
{
    d.Id = in.U16(SX_AT(Drive, Id));
    d.Flags = in.U8(SX_AT(Drive, Flags));
    d.Kind = in.U8(SX_AT(Drive, Kind));
    in.Text16(SX_AT(Drive, ImagePath), d.ImagePath, 260);
    in.Text16(SX_AT(Drive, DisplayName), d.DisplayName, 64);
    in.Text16(SX_AT(Drive, DateText), d.DateText, 32);
    in.Raw(SX_AT(Drive, SizeText), d.SizeText, sizeof d.SizeText);
    d.ImagePathBytes = in.U32(SX_AT(Drive, ImagePathBytes));
    d.DisplayNameBytes = in.U32(SX_AT(Drive, DisplayNameBytes));
    d.DateTextBytes = in.U32(SX_AT(Drive, DateTextBytes));
    const struct
    {
        quint32 bytes;
        quint32 field;
        const char *name;
    } lengths[] = {{d.ImagePathBytes, 520, "image path"},
                   {d.DisplayNameBytes, 128, "display name"},
                   {d.DateTextBytes, 64, "date text"}};
    for (const auto &l : lengths) {
        if (l.bytes > l.field || (l.bytes & 1)) {
            *error = QStringLiteral("%1 length %2 does not fit its %3-byte field")
                         .arg(QLatin1String(l.name))
                         .arg(l.bytes)
                         .arg(l.field);
            return false;
        }
    }
    if (!IsKnownDriveKind(d.Kind)) {
        *error = QStringLiteral("unknown drive kind %1").arg(d.Kind);
        return false;
    }
    return true;
}

// SMART records follow the identity of fixed disks and fixed-disk images only.
bool StoresSmartRecords(quint8 kind)
{
    return kind == DriveKindFixedDisk || kind == DriveKindDiskImage;
}

char *Grow(QByteArray &out, int bytes)
{
    const int at = int(out.size());
    out.append(QByteArray(bytes, '\0'));
    return out.data() + at;
}

bool AllZero(const char *p, int n)
{
    for (int i = 0; i < n; ++i)
        if (p[i])
            return false;
    return true;
}

void AppendDiskAndIdentity(QByteArray &out, const DiskRecord &disk, bool withSmart)
{
    PutDisk(Out{Grow(out, kDiskRecordBytes)}, disk);
    char *identityAt = Grow(out, kDiskIdentityBytes);
    const DiskIdentity *identity = disk.Identity;
    if (!identity)
        return;
    quint8 count = 0;
    if (withSmart) {
        // The stored count is the number of records that really follow.
        for (const SmartAttributeRecord *r = identity->SmartAttributes; r && count < 255; r = r->next) {
            PutSmart(Out{Grow(out, kSmartAttributeRecordBytes)}, *r);
            ++count;
        }
        identityAt = out.data() + (out.size() - count * kSmartAttributeRecordBytes - kDiskIdentityBytes);
    }
    PutIdentity(Out{identityAt}, *identity, count);
}

} // namespace

void AppendStoredDiskRecord(QByteArray &out, const DiskRecord &disk)
{
    AppendDiskAndIdentity(out, disk, false);
}

void AppendStoredVolumeRecord(QByteArray &out, const VolumeRecord &volume)
{
    PutVolume(Out{Grow(out, kVolumeRecordBytes)}, volume, 0);
}

void AppendStoredDrive(QByteArray &out, const Drive &drive)
{
    AppendStoredDriveNode(out, drive);
    if (!IsKnownDriveKind(drive.Kind))
        return;
    if (IsDiskKind(drive.Kind)) {
        static const DiskRecord kEmptyDisk{};
        const auto *disk = static_cast<const DiskRecord *>(drive.Record);
        AppendDiskAndIdentity(out, disk ? *disk : kEmptyDisk, StoresSmartRecords(drive.Kind));
        return;
    }
    static const VolumeRecord kEmptyVolume{};
    const auto *volume = static_cast<const VolumeRecord *>(drive.Record);
    if (!volume)
        volume = &kEmptyVolume;
    const quint32 copies = volume->FatCopies ? volume->FatCopyCount : 0;
    PutVolume(Out{Grow(out, kVolumeRecordBytes)}, *volume, copies);
    char *array = Grow(out, int(copies) * 4);
    for (quint32 i = 0; i < copies; ++i)
        WriteLittleEndian32(array + 4 * size_t(i), volume->FatCopies[i]);
}

void AppendStoredDriveNode(QByteArray &out, const Drive &drive)
{
    PutNode(Out{Grow(out, kDriveBytes)}, drive);
}

Drive *LoadStoredDriveNode(const char *data, qsizetype size, qsizetype *consumed, QString *error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    if (!data || size < kDriveBytes) {
        *error = QStringLiteral("stored drive ends inside its node");
        return nullptr;
    }
    auto *drive = new Drive{};
    if (!GetNode(In{data}, *drive, error)) {
        delete drive;
        return nullptr;
    }
    if (consumed)
        *consumed = kDriveBytes;
    return drive;
}

QByteArray StoreDrive(const Drive &drive)
{
    QByteArray out;
    AppendStoredDrive(out, drive);
    return out;
}

DiskRecord *LoadStoredDiskRecord(const char *data, qsizetype size)
{
    if (size < kDiskRecordBytes + kDiskIdentityBytes)
        return nullptr;
    auto *disk = new DiskRecord{};
    GetDisk(In{data}, *disk);
    const char *identityAt = data + kDiskRecordBytes;
    if (!AllZero(identityAt, kDiskIdentityBytes)) {
        disk->Identity = NewDiskIdentity();
        GetIdentity(In{identityAt}, *disk->Identity);
        disk->Identity->SmartAttributeCount = 0; // no records follow in this form
    }
    return disk;
}

VolumeRecord *LoadStoredVolumeRecord(const char *data, qsizetype size)
{
    if (size < kVolumeRecordBytes)
        return nullptr;
    auto *volume = new VolumeRecord{};
    GetVolume(In{data}, *volume);
    volume->FatCopyCount = 0;
    return volume;
}

qint64 StoredDriveBytes(const char *data, qsizetype size)
{
    qint64 need = kDriveBytes;
    if (!data || size < need)
        return need;
    const quint8 kind = quint8(data[SX_AT(Drive, Kind)]);
    if (IsDiskKind(kind)) {
        need += kDiskRecordBytes + kDiskIdentityBytes;
        if (size < need || !StoresSmartRecords(kind))
            return need;
        const quint8 count = quint8(data[need - kDiskIdentityBytes + qint64(offsetof(DiskIdentity, SmartAttributeCount))]);
        return need + qint64(count) * kSmartAttributeRecordBytes;
    }
    need += kVolumeRecordBytes;
    if (size < need)
        return need;
    return need + 4 * qint64(ReadLittleEndian32(data + kDriveBytes + SX_AT(VolumeRecord, FatCopyCount)));
}

Drive *LoadStoredDrive(const char *data, qsizetype size, qsizetype *consumed, QString *error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    auto truncated = [&](const char *what) {
        *error = QStringLiteral("stored drive ends inside its %1").arg(QLatin1String(what));
        return nullptr;
    };
    if (!data || size < kDriveBytes)
        return truncated("node");
    auto *drive = new Drive{};
    if (!GetNode(In{data}, *drive, error)) {
        delete drive;
        return nullptr;
    }
    qsizetype at = kDriveBytes;
    if (IsDiskKind(drive->Kind)) {
        if (size - at < kDiskRecordBytes + kDiskIdentityBytes) {
            delete drive;
            return truncated("disk record");
        }
        auto *disk = new DiskRecord{};
        drive->Record = disk;
        GetDisk(In{data + at}, *disk);
        at += kDiskRecordBytes;
        const char *identityAt = data + at;
        at += kDiskIdentityBytes;
        const quint8 count = quint8(identityAt[offsetof(DiskIdentity, SmartAttributeCount)]);
        const bool withSmart = StoresSmartRecords(drive->Kind);
        if (withSmart && size - at < qsizetype(count) * kSmartAttributeRecordBytes) {
            FreeDrive(drive);
            return truncated("SMART attribute records");
        }
        if (!AllZero(identityAt, kDiskIdentityBytes)) {
            DiskIdentity *identity = disk->Identity = NewDiskIdentity();
            GetIdentity(In{identityAt}, *identity);
            identity->SmartAttributeCount = 0;
            if (withSmart) {
                for (int i = 0; i < count; ++i) {
                    GetSmart(In{data + at}, *AppendSmartAttribute(*identity));
                    at += kSmartAttributeRecordBytes;
                }
            }
        }
    } else {
        if (size - at < kVolumeRecordBytes) {
            delete drive;
            return truncated("volume record");
        }
        auto *volume = new VolumeRecord{};
        drive->Record = volume;
        GetVolume(In{data + at}, *volume);
        at += kVolumeRecordBytes;
        const quint32 copies = volume->FatCopyCount;
        if (quint64(size - at) / 4 < copies) {
            volume->FatCopyCount = 0;
            FreeDrive(drive);
            return truncated("FAT-copy positions");
        }
        if (copies) {
            AllocateFatCopies(*volume, copies);
            for (quint32 i = 0; i < copies; ++i)
                volume->FatCopies[i] = ReadLittleEndian32(data + at + 4 * qsizetype(i));
            at += qsizetype(copies) * 4;
        }
    }
    if (consumed)
        *consumed = at;
    return drive;
}
