#include "saving/ScanInfoFormat.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/VirtualMachineDisk.h"
#include "fs/ext_btrfs/BtrfsScanInfo.h"

#include <QFile>
#include <QIODevice>
#include <QLocale>

#include <cstring>

namespace scaninforead {

// The largest block a QByteArray holds; a longer state block is refused.
constexpr quint64 kLargestBlock = 0x7FFF0000;
constexpr qsizetype kLongestEntryRecord = qsizetype(kLongestFoundEntryRecord);
// What a file's cursor reads at a time.
constexpr qsizetype kFileWindowBytes = 256 << 10;

// A reading cursor that never passes the end: over bytes in memory, or over
// an open file through a window of a few MiB that slides on as the bytes are
// taken (the bytes before `at` are never looked at again).
struct Cursor
{
    const char *data = nullptr;
    qsizetype size = 0;  // bytes at `data`
    qsizetype at = 0;    // within `data`
    // A file's cursor: the device, its window, the file offset of data[0]
    // and the file's length (cut to what could be read when a read fails
    // or the file ends early).
    QIODevice *device = nullptr;
    QByteArray window;
    quint64 base = 0;
    quint64 total = 0;
    bool readFailed = false;

    Cursor(const char *bytes, qsizetype length) : data(bytes), size(bytes ? length : 0), total(quint64(size)) {}
    Cursor(QIODevice &file, quint64 length) : device(&file), total(length) {}

    // Bytes from here to the end of the file (or of the bytes).
    qsizetype Left() const { return qsizetype(total - (base + quint64(at))); }
    qsizetype Held() const { return size - at; }
    quint64 Offset() const { return base + quint64(at); }

    // At least `bytes` bytes from `at` held at data (fewer only where the
    // file ends); false when they are not there.
    bool Ensure(qsizetype bytes)
    {
        // A count in the file may ask for more than an array holds.
        if (Held() >= bytes || !device || quint64(bytes) > kLargestBlock)
            return Held() >= bytes;
        if (at > 0) {
            window.remove(0, int(at));
            base += quint64(at);
            at = 0;
        }
        const qsizetype want = qMin<qsizetype>(qMax(bytes, kFileWindowBytes), Left());
        while (window.size() < want) {
            const int held = window.size();
            window.resize(int(want));
            const qint64 got = device->read(window.data() + held, want - held);
            window.resize(held + int(qMax<qint64>(got, 0)));
            if (got <= 0) {
                readFailed = got < 0;
                total = base + quint64(window.size());
                break;
            }
        }
        data = window.constData();
        size = window.size();
        return Held() >= bytes;
    }

    // Up to `bytes` bytes (fewer when the data ends); `whole` tells whether
    // all of them were there.
    QByteArray Take(quint64 bytes, bool &whole)
    {
        if (bytes > kLargestBlock) {
            whole = false;
            return {};
        }
        const qsizetype n = bytes > quint64(Left()) ? Left() : qsizetype(bytes);
        const qsizetype fromWindow = qMin(n, Held());
        QByteArray out(data + at, int(fromWindow));
        at += fromWindow;
        if (fromWindow < n) {
            // A large block goes from the file straight into its array.
            out.resize(int(n));
            qsizetype read = fromWindow;
            while (read < n) {
                const qint64 got = device->read(out.data() + read, n - read);
                if (got <= 0) {
                    readFailed = got < 0;
                    break;
                }
                read += qsizetype(got);
            }
            out.resize(int(read));
            base += quint64(read - fromWindow);
            if (read < n)
                total = Offset();
        }
        whole = quint64(out.size()) == bytes;
        return out;
    }
    bool Peek32(quint32 &value, qsizetype offset = 0)
    {
        if (!Ensure(offset + 4))
            return false;
        value = ReadLittleEndian32(data + at + offset);
        return true;
    }
};

} // namespace scaninforead

namespace {

using scaninforead::Cursor;
using scaninforead::kLargestBlock;
using scaninforead::kLongestEntryRecord;
namespace O = ScanInfoOffset;
namespace S = ScanInfoSourceBlockOffset;

constexpr char kDataProduct[] = "Vorlith Orvidel - Best Zaro Roravuzo Software";
constexpr char kPhotoProduct[] = "Vorlith Orvidel - Best Phto Zozozudi Software";
constexpr char kCopyright[] = "(C) Vorlith Systems and Software Co.";
constexpr int kProductField = 128;
constexpr int kCopyrightField = 37;

// Copies 8-bit text up to its zero and the end of both fields.
void CopyEightBit(QByteArray &to, const char *from, int fromBytes)
{
    to = QByteArray(from, int(qstrnlen(from, uint(fromBytes))));
}

void PutUtf16(char *at, int units, const QString &text)
{
    const int n = qMin(int(text.size()), units);
    for (int i = 0; i < n; ++i)
        WriteLittleEndian16(at + 2 * i, text.at(i).unicode());
}

bool IsBitLockerKind(quint8 kind)
{
    return kind == DriveKindVolume || kind == DriveKindVolumeImage || kind == DriveKindImageVolume;
}

// Kinds whose source text is the volume label with its root.
bool IsLabelledVolumeKind(quint8 kind)
{
    switch (kind) {
    case 1: case 2: case 3: case 13: case 14: case 17: case 18: case 19: case 24: case 25: case 26: case 27:
        return true;
    default:
        return false;
    }
}

// Kinds stored as the scanned drive with a volume record, or with a disk
// record and identity.
bool SelectedCarriesVolume(quint8 kind)
{
    return kind == 7 || kind == 10 || IsLabelledVolumeKind(kind);
}

bool SelectedCarriesDisk(quint8 kind)
{
    return kind == DriveKindFixedDisk || kind == DriveKindRemovableDisk || kind == DriveKindDiskImage
           || kind == DriveKindRemovableDiskImage;
}

// Reads the state blocks into the image, checking every count against what
// is left.
class StateReader
{
public:
    StateReader(Cursor &cursor, ScanInfoImage &image) : c(cursor), img(image), h(image.header.constData()) {}

    quint32 U32(int offset) const { return ReadLittleEndian32(h + offset); }
    quint64 SectorBlock() const
    {
        const quint32 units = U32(O::SectorUnits);
        return quint64(units == 0 ? 1 : units) * 512;
    }

    // `count` records of `recordBytes`; only whole records are kept.
    bool Records(ScanInfoBlockKind kind, quint64 count, quint64 recordBytes)
    {
        if (count == 0)
            return true;
        const quint64 fit = quint64(c.Left()) / recordBytes;
        const quint64 n = qMin(count, fit);
        if (n * recordBytes > kLargestBlock)
            return Fail("a state block is larger than a scan can hold");
        bool whole = false;
        QByteArray taken = c.Take(n * recordBytes, whole);
        if (!whole)
            return Fail("the file cannot be read inside its state records");
        img.state.push_back({kind, quint32(n), std::move(taken)});
        if (n < count)
            return Fail("the file ends inside its state records");
        return true;
    }

    // One block of `bytes` (count 1), present when bytes is not 0.
    bool Bytes(ScanInfoBlockKind kind, quint64 bytes)
    {
        if (bytes == 0)
            return true;
        if (bytes > kLargestBlock)
            return Fail("a state block is larger than a scan can hold");
        bool whole = false;
        QByteArray taken = c.Take(bytes, whole);
        img.state.push_back({kind, whole ? 1u : 0u, std::move(taken)});
        return whole || Fail("the file ends inside its state blocks");
    }

    // `count` nodes, each a fixed part that holds its element count at
    // `countOffset`, then that many elements.
    bool Nodes(ScanInfoBlockKind kind, quint32 count, int fixedBytes, int countOffset, int elementBytes)
    {
        for (quint32 i = 0; i < count; ++i) {
            quint32 n = 0;
            if (c.Left() < fixedBytes || !c.Peek32(n, countOffset))
                return Fail("the file ends inside its state nodes");
            const quint64 bytes = quint64(fixedBytes) + quint64(n) * quint64(elementBytes);
            if (bytes > quint64(c.Left()))
                return Fail("a state node runs past the end of the file");
            if (bytes > kLargestBlock)
                return Fail("a state block is larger than a scan can hold");
            bool whole = false;
            QByteArray taken = c.Take(bytes, whole);
            if (!whole)
                return Fail("the file cannot be read inside its state nodes");
            img.state.push_back({kind, 1, std::move(taken)});
        }
        return true;
    }

    bool Fail(const char *why)
    {
        img.damaged = true;
        img.problem = QString::fromLatin1(why);
        return false;
    }

    bool Read()
    {
        using K = ScanInfoBlockKind;
        const quint32 remnants = U32(O::RemnantCount);
        const quint32 videos = U32(O::VideoCount);
        switch (img.FileSysKind()) {
        case FileSysFat:
            if (h[28] != 2 && !Bytes(K::FatCopy, quint64(U32(4)) * SectorBlock()))
                return false;
            return Bytes(K::ClusterTable, U32(12)) && Records(K::RemnantRecords, remnants, kNtfsRemnantRecordBytes)
                   && Records(K::VideoRecords, videos, kFoundVideoRecordBytes);
        case FileSysExFat: {
            if (h[28] != 2 && !Bytes(K::FatCopy, quint64(U32(4)) * SectorBlock()))
                return false;
            const quint64 block = SectorBlock();
            const quint64 map = (quint64(U32(12)) + block - 1) / block * block;
            return Bytes(K::ClusterMap, map) && Records(K::RemnantRecords, remnants, kNtfsRemnantRecordBytes)
                   && Records(K::VideoRecords, videos, kFoundVideoRecordBytes);
        }
        case FileSysNtfs:
            // The run list first, then the remnant records: a reader that
            // holds both stores both in this order.
            if (h[O::MftRunListHeld] == 1 && !Records(K::MftRunList, U32(53), kMftRunBytes))
                return false;
            return Records(K::RemnantRecords, remnants, kNtfsRemnantRecordBytes)
                   && Records(K::VideoRecords, videos, kFoundVideoRecordBytes)
                   && Nodes(K::NtfsChainNode, U32(O::NtfsChainCount), kNtfsChainNodeBytes,
                            kNtfsChainDataLengthOffset, 1);
        case FileSysExt:
            return Records(K::ExtDescriptors, U32(O::ExtDescriptorCount), kExtDescriptorBytes)
                   && Bytes(K::ExtSuperblock, SectorBlock())
                   && Records(K::RemnantRecords, remnants, kNtfsRemnantRecordBytes)
                   && Records(K::NasSegments, U32(O::NasSegmentCount), kNasSegmentBytes);
        case FileSysHfsPlus:
            return Records(K::HfsExtents, U32(O::HfsListCounts), kHfsExtentBytes)
                   && Records(K::HfsExtents2, U32(O::HfsListCounts + 4), kHfsExtentBytes)
                   && Records(K::HfsRecords30, U32(O::HfsListCounts + 8), 30)
                   && Records(K::HfsRecords32, U32(O::HfsListCounts + 12), 32)
                   && Records(K::RemnantRecords, remnants, kNtfsRemnantRecordBytes);
        case 9:
            return Nodes(K::ApfsObjectNode, U32(O::ApfsNodeCount), 8, 4, 17);
        case 10:
            return Nodes(K::BtrfsObjectNode, U32(O::BtrfsNodeCount), 8, 4, kBtrfsObjectPieceBytes)
                   && Records(K::NasSegments, U32(O::NasSegmentCount), kNasSegmentBytes);
        case 11:
            return Nodes(K::CloudImageNode, U32(O::CloudNodeCount), 21, 17, 24);
        default:
            return true; // no state block of its own
        }
    }

private:
    Cursor &c;
    ScanInfoImage &img;
    const char *h;
};

// The first two blocks of a file; false when it cannot be opened. Bytes
// the file does not hold read as zeros.
bool ReadLeadingBlocks(const QString &path, QByteArray &header, QByteArray &source)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    QByteArray both = file.read(kScanInfoHeaderBytes + kScanInfoSourceBlockBytes);
    both.append(QByteArray(kScanInfoHeaderBytes + kScanInfoSourceBlockBytes - both.size(), '\0'));
    header = both.left(kScanInfoHeaderBytes);
    source = both.mid(kScanInfoHeaderBytes);
    return true;
}

} // namespace

ScanInfoProgramState gScanInfo;

QByteArray ScanInfoProductText(quint8 product)
{
    if (product == ProductDataRecovery)
        return QByteArray(kDataProduct);
    if (product == ProductPhotoRecovery)
        return QByteArray(kPhotoProduct);
    return {};
}

QByteArray ScanInfoCopyrightText()
{
    return QByteArray(kCopyright);
}

void WriteScanInfoCommonFields(char *h, const ScanInfoCommonFields &f)
{
    h[O::FileSysKind] = char(f.fileSysKind == 8 ? 7 : f.fileSysKind);
    h[O::FormatMark] = 1;
    WriteLittleEndian32(h + O::RemnantCount, f.remnantCount);
    WriteLittleEndian64(h + O::TotalBytes, f.totalBytes);
    WriteLittleEndian32(h + O::EntryCount, f.entryCount);
    WriteLittleEndian16(h + O::DriveCount, f.driveCount);
    const QByteArray product = ScanInfoProductText(f.product);
    std::memset(h + O::Product, 0, kProductField);
    std::memcpy(h + O::Product, product.constData(), size_t(qMin(int(product.size()), kProductField - 1)));
    std::memset(h + O::Copyright, 0, kCopyrightField);
    std::memcpy(h + O::Copyright, kCopyright, sizeof kCopyright);
    WriteLittleEndian32(h + O::VideoCount, f.videoCount);
    h[O::ScanMode] = char(f.scanMode);
    WriteLittleEndian32(h + O::DataVersion, f.product == ProductDataRecovery ? kScanInfoBuildVersion : 0);
    WriteLittleEndian32(h + O::PhotoVersion, f.product == ProductPhotoRecovery ? kScanInfoBuildVersion : 0);
    h[O::BlockMark] = char(kScanInfoBlockMark);
}

void FillScanInfoDiskIdentity(SavedScanSource &source, quint8 driveNumber, const Drive *driveList)
{
    source.diskModel.clear();
    source.diskSerial.clear();
    source.diskFirmware.clear();
    source.diskSize = 0;
    for (const Drive *d = driveList; d; d = d->Next) {
        const DiskRecord *disk = d->Disk();
        if (!disk || disk->DriveNumber != driveNumber)
            continue;
        const DiskIdentity *id = disk->Identity;
        switch (d->Kind) {
        case DriveKindFixedDisk:
            if (!id)
                break;
            CopyEightBit(source.diskModel, id->Model, 128);
            CopyEightBit(source.diskSerial, id->Serial, 128);
            CopyEightBit(source.diskFirmware, id->Firmware, 9);
            source.diskSize = id->AtaSectors;
            break;
        case DriveKindRemovableDisk:
            if (id) {
                CopyEightBit(source.diskModel, id->Model, 128);
                CopyEightBit(source.diskSerial, id->Serial, 128);
            }
            source.diskSize = quint32(quint64(disk->SectorCount));
            break;
        case DriveKindOpticalDisc:
            source.diskSize = quint32(quint64(disk->SectorCount));
            break;
        default:
            break;
        }
    }
}

QString ScanInfoSourceText(const ScanInfoSourceContext &c)
{
    QString text;
    const Drive *d = c.selected;
    if (c.locationKind == 2) {
        text = c.desktopFolder;
    } else if (c.locationKind == 1) {
        text = c.documentsFolder;
    } else if (c.locationKind == 3) {
        text = c.locationFolder;
    } else if (IsVmImageKind(c.vmImageType)) {
        text = c.vmImagePath;
    } else if (d && IsLabelledVolumeKind(d->Kind) && d->Volume()) {
        const VolumeRecord *v = d->Volume();
        text = v->GetLabel() + QStringLiteral(" (") + v->GetShortName().remove(QLatin1Char('\\'))
               + QLatin1Char(')');
    } else if (d && (d->Kind == DriveKindFixedDisk || d->Kind == DriveKindRemovableDisk) && d->Disk()) {
        const DiskIdentity *id = d->Disk()->Identity;
        const QString model = id ? id->GetModel() : QString();
        const QString serial = id ? id->GetSerial() : QString();
        text = model + (model.isEmpty() ? QStringLiteral("(") : QStringLiteral(" ("))
               + (serial.isEmpty() ? c.untitledDisk : serial) + QLatin1Char(')');
    } else if (d && (d->Kind == DriveKindDiskImage || d->Kind == DriveKindRemovableDiskImage)) {
        text = d->GetImagePath();
    }
    return text.left(259);
}

QString ScanInfoDateText(const QDateTime &when)
{
    const QDate day = when.date();
    return QStringLiteral("%1-%2-%3 %4 %5")
        .arg(day.year())
        .arg(day.month())
        .arg(day.day())
        .arg(QLocale::c().dayName(day.dayOfWeek(), QLocale::ShortFormat))
        .arg(when.time().toString(QStringLiteral("HH:mm:ss")));
}

QByteArray BuildScanInfoSourceBlock(const QString &dateText, const QString &sourceText, const Drive *selected,
                                    bool withBitLocker)
{
    char b[kScanInfoSourceBlockBytes] = {};
    PutUtf16(b + S::DateText, 31, dateText);
    PutUtf16(b + S::SourceText, 259, sourceText);
    b[S::Mark] = char(kScanInfoBlockMark);
    if (withBitLocker && selected && IsBitLockerKind(selected->Kind) && selected->Volume()
        && selected->Volume()->BitLocker == 1) {
        b[S::BitLocker] = 1;
        // The record's byte 693 (inside the context that is never stored)
        // says the volume opens without a key.
        const VolumeRecord *v = selected->Volume();
        const auto *raw = reinterpret_cast<const quint8 *>(v);
        b[S::BitLockerUnlocked] = raw[693] == 1 ? 1 : 0;
    }
    return QByteArray(b, kScanInfoSourceBlockBytes);
}

quint16 AppendScanInfoDriveList(QByteArray &out, const Drive *head)
{
    quint16 count = 0;
    for (const Drive *d = head; d && count < 0xFFFF; d = d->Next, ++count)
        AppendStoredDrive(out, *d);
    return count;
}

void AppendScanInfoSelectedDrive(QByteArray &out, const Drive &drive)
{
    AppendStoredDriveNode(out, drive);
    if (SelectedCarriesVolume(drive.Kind)) {
        static const VolumeRecord kEmptyVolume{};
        AppendStoredVolumeRecord(out, drive.Volume() ? *drive.Volume() : kEmptyVolume);
    } else if (SelectedCarriesDisk(drive.Kind)) {
        static const DiskRecord kEmptyDisk{};
        AppendStoredDiskRecord(out, drive.Disk() ? *drive.Disk() : kEmptyDisk);
    }
}

bool IsStoredScanInfoEntry(const FoundEntry &entry)
{
    if (entry.attributes & kAttrFile)
        return true;
    return (entry.attributes & kAttrFolder) && entry.typeParentId == 0;
}

void AppendScanInfoEntry(QByteArray &out, const FoundEntry &entry)
{
    AppendFoundEntryRecord(out, entry, entry.name ? std::u16string_view(entry.name) : std::u16string_view());
}

void AppendNtfsRemnantRecord(QByteArray &out, const NtfsRecordLocation &r)
{
    char b[kNtfsRemnantRecordBytes] = {};
    WriteLittleEndian64(b, r.sector);
    WriteLittleEndian16(b + 8, r.slotOffset);
    WriteLittleEndian32(b + 10, r.id);
    WriteLittleEndian32(b + 14, r.parentRecord);
    WriteLittleEndian32(b + 18, r.recordNumber);
    WriteLittleEndian32(b + 22, r.isFile);
    WriteLittleEndian32(b + 26, r.noParent);
    out.append(b, kNtfsRemnantRecordBytes);
}

NtfsRecordLocation LoadNtfsRemnantRecord(const char *in)
{
    NtfsRecordLocation r{};
    r.sector = ReadLittleEndian64(in);
    r.slotOffset = ReadLittleEndian16(in + 8);
    r.id = ReadLittleEndian32(in + 10);
    r.parentRecord = ReadLittleEndian32(in + 14);
    r.recordNumber = ReadLittleEndian32(in + 18);
    r.isFile = ReadLittleEndian32(in + 22);
    r.noParent = ReadLittleEndian32(in + 26);
    return r;
}

void AppendNtfsChainNode(QByteArray &out, const NtfsEmptyDeletedFile &n)
{
    char b[kNtfsChainNodeBytes] = {};
    WriteLittleEndian32(b + 8, n.id);
    WriteLittleEndian32(b + 12, n.record);
    WriteLittleEndian32(b + 16, n.recordCluster);
    WriteLittleEndian32(b + 20, n.recordVcn);
    WriteLittleEndian32(b + 24, n.runRecordCount);
    WriteLittleEndian32(b + kNtfsChainDataLengthOffset, n.runRecords ? n.runRecordBlockSize : 0);
    WriteLittleEndian16(b + 32, n.clusterBlockOffset);
    WriteLittleEndian16(b + 34, n.dataAttributeOffset);
    WriteLittleEndian16(b + 36, n.runListOffset);
    b[46] = char(n.attributeKind);
    WriteLittleEndian64(b + 47, n.size);
    out.append(b, kNtfsChainNodeBytes);
}

void LoadNtfsChainNode(const char *in, NtfsEmptyDeletedFile &n)
{
    n = NtfsEmptyDeletedFile{};
    n.id = ReadLittleEndian32(in + 8);
    n.record = ReadLittleEndian32(in + 12);
    n.recordCluster = ReadLittleEndian32(in + 16);
    n.recordVcn = ReadLittleEndian32(in + 20);
    n.runRecordCount = ReadLittleEndian32(in + 24);
    n.runRecordBlockSize = ReadLittleEndian32(in + kNtfsChainDataLengthOffset);
    n.clusterBlockOffset = ReadLittleEndian16(in + 32);
    n.dataAttributeOffset = ReadLittleEndian16(in + 34);
    n.runListOffset = ReadLittleEndian16(in + 36);
    n.attributeKind = quint8(in[46]);
    n.size = ReadLittleEndian64(in + 47);
}

namespace {

// The entry at the write cursor, the cursor moved past it; null at the end
// of the list and for an entry scan information does not keep.
const FoundEntry *TakeEntryAtCursor()
{
    FoundEntry *entry = gScanInfo.EntryWriteCursor ? gScanInfo.EntryWriteCursor : gApp.FoundListHead;
    if (!entry)
        return nullptr;
    gScanInfo.EntryWriteCursor = entry->next;
    return IsStoredScanInfoEntry(*entry) ? entry : nullptr;
}

} // namespace

bool WriteScanInfoEntryAtCursor(QIODevice &file)
{
    const FoundEntry *entry = TakeEntryAtCursor();
    if (!entry)
        return true;
    // One array for every record this thread writes: its room stays.
    thread_local QByteArray record = [] {
        QByteArray bytes;
        bytes.reserve(1024);
        return bytes;
    }();
    record.resize(0);
    AppendScanInfoEntry(record, *entry);
    return file.write(record) == record.size();
}

quint8 *PutScanInfoEntryAtCursor(quint8 *at)
{
    const FoundEntry *entry = TakeEntryAtCursor();
    if (!entry)
        return at;
    return PutFoundEntryRecord(at, *entry, entry->name ? std::u16string_view(entry->name) : std::u16string_view());
}

const ScanInfoBlock *ScanInfoImage::Block(ScanInfoBlockKind kind) const
{
    for (const ScanInfoBlock &b : state)
        if (b.kind == kind)
            return &b;
    return nullptr;
}

namespace {

// One stored drive at the cursor, its bytes read in first.
Drive *TakeStoredDrive(Cursor &c, QString &why)
{
    for (;;) {
        const qint64 need = StoredDriveBytes(c.data + c.at, c.Held());
        if (need <= c.Held() || need > c.Left() || !c.Ensure(qsizetype(need)))
            break;
    }
    qsizetype used = 0;
    Drive *d = LoadStoredDrive(c.data + c.at, c.Held(), &used, &why);
    if (d)
        c.at += used;
    return d;
}

// The blocks before the entry records; false (the image damaged) when the
// file ends inside them or one is refused.
bool ParseHead(Cursor &c, ScanInfoImage &img)
{
    bool whole = false;
    img.header = c.Take(kScanInfoHeaderBytes, whole);
    img.header.append(QByteArray(kScanInfoHeaderBytes - img.header.size(), '\0'));
    img.sourceBlock = c.Take(kScanInfoSourceBlockBytes, whole);
    img.sourceBlock.append(QByteArray(kScanInfoSourceBlockBytes - img.sourceBlock.size(), '\0'));
    if (!whole) {
        img.damaged = true;
        img.problem = QStringLiteral("the file ends inside its first blocks");
        return false;
    }
    if (!StateReader(c, img).Read())
        return false;

    const quint16 drives = ReadLittleEndian16(img.header.constData() + O::DriveCount);
    for (quint16 i = 0; i < drives; ++i) {
        QString why;
        Drive *d = TakeStoredDrive(c, why);
        if (!d) {
            img.damaged = true;
            img.problem = why;
            return false;
        }
        img.drives.emplace_back(d);
    }

    c.Ensure(kDriveBytes + kDiskRecordBytes + kDiskIdentityBytes + kVolumeRecordBytes);
    qsizetype used = 0;
    QString why;
    Drive *selected = LoadStoredDriveNode(c.data + c.at, c.Held(), &used, &why);
    if (!selected) {
        img.damaged = true;
        img.problem = why;
        return false;
    }
    img.selected.reset(selected);
    c.at += used;
    if (SelectedCarriesVolume(selected->Kind)) {
        selected->Record = LoadStoredVolumeRecord(c.data + c.at, c.Held());
        c.at += selected->Record ? kVolumeRecordBytes : 0;
    } else if (SelectedCarriesDisk(selected->Kind)) {
        selected->Record = LoadStoredDiskRecord(c.data + c.at, c.Held());
        c.at += selected->Record ? kDiskRecordBytes + kDiskIdentityBytes : 0;
    }
    if (!selected->Record && (SelectedCarriesVolume(selected->Kind) || SelectedCarriesDisk(selected->Kind))) {
        img.damaged = true;
        img.problem = QStringLiteral("the file ends inside the scanned drive's record");
        return false;
    }
    return true;
}

// The next entry record at the cursor; false at the end of the records,
// with `cut` set when the data ends inside one (or cannot be read further).
RecordReadStatus ReadRecord(const quint8 *data, size_t size, size_t &offset, LoadedFoundEntry &out)
{
    return ReadFoundEntryRecord(data, size, offset, out);
}

RecordReadStatus ReadRecord(const quint8 *data, size_t size, size_t &offset, FoundEntryRecordView &out)
{
    return ViewFoundEntryRecord(data, size, offset, out);
}

template <typename Record>
bool NextEntryAt(Cursor &c, Record &out, bool &cut)
{
    c.Ensure(kLongestEntryRecord);
    size_t offset = size_t(c.at);
    const RecordReadStatus status = ReadRecord(reinterpret_cast<const quint8 *>(c.data), size_t(c.size), offset, out);
    if (status == RecordReadStatus::Ok) {
        c.at = qsizetype(offset);
        return true;
    }
    cut = status == RecordReadStatus::Truncated || c.readFailed;
    return false;
}

} // namespace

// The rest of an open file: its entry records, read in turn.
struct ScanInfoEntryStream
{
    QFile file;
    scaninforead::Cursor cursor;
    bool ended = false;

    explicit ScanInfoEntryStream(const QString &path) : file(path), cursor(file, 0) {}
};

bool ScanInfoImage::NextEntry(LoadedFoundEntry &out)
{
    if (entriesTaken < entries.size()) {
        out = std::move(entries[entriesTaken++]);
        if (entriesTaken == entries.size()) {
            entries.clear();
            entries.shrink_to_fit();
            entriesTaken = 0;
        }
        return true;
    }
    return NextEntryFromFile(out);
}

bool ScanInfoImage::NextEntryView(FoundEntryRecordView &out)
{
    if (entriesTaken < entries.size()) {
        // A held record goes through its stored form, as the file had it.
        LoadedFoundEntry held = std::move(entries[entriesTaken++]);
        if (entriesTaken == entries.size()) {
            entries.clear();
            entries.shrink_to_fit();
            entriesTaken = 0;
        }
        heldName.resize(held.name.size() * 2);
        for (size_t i = 0; i < held.name.size(); ++i)
            WriteLittleEndian16(heldName.data() + 2 * i, quint16(held.name[i]));
        out.entry = held.entry;
        out.nameBytes = heldName.data();
        out.nameUnits = held.name.size();
        out.forks = std::move(held.forks);
        out.extent = std::move(held.extent);
        return true;
    }
    return NextEntryFromFile(out);
}

template <typename Record>
bool ScanInfoImage::NextEntryFromFile(Record &out)
{
    if (!rest || rest->ended)
        return false;
    bool cut = false;
    if (NextEntryAt(rest->cursor, out, cut))
        return true;
    rest->ended = true;
    entriesCut = entriesCut || cut;
    if (rest->cursor.readFailed && problem.isEmpty())
        problem = QStringLiteral("the file cannot be read past byte %1").arg(rest->cursor.Offset());
    rest.reset();
    return false;
}

quint64 ScanInfoImage::EntryRecordsAtMost() const
{
    const quint64 held = entries.size() - entriesTaken;
    return held + (rest && !rest->ended ? quint64(rest->cursor.Left()) / (1 + kFoundEntryBytes) : 0);
}

quint64 ScanInfoImage::EntryBytesLeft() const
{
    return rest && !rest->ended ? quint64(rest->cursor.Left()) : 0;
}

ScanInfoImage ParseScanInfoFile(const char *data, qsizetype size)
{
    ScanInfoImage img;
    Cursor c(data, size);
    if (!ParseHead(c, img))
        return img;
    // Entry records up to the end; a record cut by the end closes the list.
    for (;;) {
        LoadedFoundEntry entry;
        bool cut = false;
        if (!NextEntryAt(c, entry, cut)) {
            img.entriesCut = cut;
            break;
        }
        img.entries.push_back(std::move(entry));
    }
    return img;
}

bool ReadScanInfoFile(const QString &path, ScanInfoImage &image, QString *error)
{
    image = ScanInfoImage();
    auto stream = std::make_shared<ScanInfoEntryStream>(path);
    if (path.isEmpty() || !stream->file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        if (error)
            *error = QStringLiteral("The scan information file \"%1\" cannot be opened.").arg(path);
        return false;
    }
    stream->cursor.total = quint64(qMax<qint64>(stream->file.size(), 0));
    const bool head = ParseHead(stream->cursor, image);
    if (stream->cursor.readFailed) {
        if (error)
            *error = QStringLiteral("The scan information file \"%1\" cannot be read.").arg(path);
        return false;
    }
    // The entry records stay in the file until NextEntry reads them.
    if (head)
        image.rest = std::move(stream);
    return true;
}

bool CheckScanInfoProduct(const QString &path, quint8 product)
{
    QByteArray header, source;
    if (!ReadLeadingBlocks(path, header, source))
        return false;
    const QByteArray want = ScanInfoProductText(product);
    const char *h = header.constData();
    return !want.isEmpty() && qstrnlen(h + O::Product, kProductField) == uint(want.size())
           && std::memcmp(h + O::Product, want.constData(), size_t(want.size())) == 0
           && qstrnlen(h + O::Copyright, kCopyrightField) == sizeof kCopyright - 1
           && std::memcmp(h + O::Copyright, kCopyright, sizeof kCopyright - 1) == 0;
}

bool CheckScanInfoVersion(const QString &path, quint8 product)
{
    QByteArray header, source;
    if (!ReadLeadingBlocks(path, header, source))
        return false;
    const int field = product == ProductPhotoRecovery ? O::PhotoVersion : O::DataVersion;
    return ReadLittleEndian32(header.constData() + field) == kScanInfoBuildVersion;
}

bool IsScanInfoBitLockerVolume(const QString &path)
{
    QByteArray header, source;
    return ReadLeadingBlocks(path, header, source) && source.at(S::BitLocker) != 0;
}

bool IsScanInfoBitLockerUnlocked(const QString &path)
{
    QByteArray header, source;
    return ReadLeadingBlocks(path, header, source) && source.at(S::BitLockerUnlocked) != 0;
}
