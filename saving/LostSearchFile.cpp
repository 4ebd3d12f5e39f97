/*
 * Builds the bytes of a lost-partition search file and reads them back, both in memory and without
 * opening a file. LostSearchSourceOf picks the searched disk, CountLostPartitions fixes the record
 * count, and BuildLostSearchFile lays out the two fixed blocks and appends one record per found
 * partition. ParseLostSearchFile walks the same offsets in the same order and returns detached
 * drives, so a change of layout has to be made on both sides.
 */
#include "saving/LostSearchFile.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/VirtualMachineDisk.h"
#include "saving/ScanInfoFormat.h"

#include <cstring>

namespace {

namespace H = LostSearchOffset;
namespace S = LostSearchSourceOffset;

constexpr int kProductField = 128;
constexpr int kNoticeField = 37;
constexpr int kSourceUnits = 260;
constexpr int kDateUnits = 32;
constexpr int kSizeTextBytes = 32;
// Offsets inside a stored Drive node; the reader picks out these fields and does not load the node
// as a whole.
constexpr int kNodeIdAt = 8;
constexpr int kNodeKindAt = 11;
constexpr int kNodeImagePathAt = 20;
constexpr int kNodeImagePathUnits = 260;
// These two count from the start of the VolumeRecord, not of the node before it.
constexpr int kRecordFsCodeAt = 301;
constexpr int kRecordListCountAt = 330;

void PutUtf16(char *at, int units, const QString &text)
{
    // Longer text is cut at the field's end without a terminator, and shorter text relies on zeros
    // already in the block, so the target must be zeroed beforehand.
    const int n = qMin(int(text.size()), units);
    for (int i = 0; i < n; ++i)
        WriteLittleEndian16(at + 2 * i, text.at(i).unicode());
}

// UTF-16 units up to the first zero, at most `units`.
QString Utf16Text(const char *at, int units)
{
    QString text;
    for (int i = 0; i < units; ++i) {
        const quint16 unit = ReadLittleEndian16(at + 2 * i);
        if (unit == 0)
            break;
        text += QChar(unit);
    }
    return text;
}

bool FieldEquals(const char *field, int fieldBytes, const QByteArray &want)
{
    // Lengths are compared before bytes: a stored "ABCD" does not match "ABC", and memcmp stays
    // inside the field because qstrnlen stops at its end. An empty wanted text matches nothing.
    return !want.isEmpty() && qstrnlen(field, uint(fieldBytes)) == uint(want.size())
           && std::memcmp(field, want.constData(), size_t(want.size())) == 0;
}

bool IsWholeDiskKind(quint8 kind)
{
    return kind == DriveKindFixedDisk || kind == DriveKindRemovableDisk;
}

bool IsDiskImageKind(quint8 kind)
{
    return kind == DriveKindDiskImage || kind == DriveKindRemovableDiskImage;
}

} // namespace

bool IsLostPartitionKind(quint8 kind)
{
    return kind == DriveKindFoundPartition || kind == DriveKindRebuiltPartition
           || kind == DriveKindImageFoundPartition || kind == DriveKindImageRebuiltPartition;
}

bool IsRebuiltPartitionKind(quint8 kind)
{
    return kind == DriveKindRebuiltPartition || kind == DriveKindImageRebuiltPartition;
}

LostSearchSource LostSearchSourceOf(const Drive *list, quint32 vmImageType, const QString &vmImagePath,
                                    const QString &untitledDisk)
{
    LostSearchSource source;
    if (IsVmImageKind(vmImageType)) {
        // At most 259 of the 260 units are used, so the zeroed field keeps a terminator.
        source.text = vmImagePath.left(kSourceUnits - 1);
        return source;
    }
    // The number has to be known before the second loop, which matches whole disks by it. Image
    // partitions do not supply one, since disk images are recognised there by kind.
    quint8 driveNumber = 0;
    for (const Drive *d = list; d; d = d->Next)
        if ((d->Kind == DriveKindFoundPartition || d->Kind == DriveKindRebuiltPartition) && d->Volume()) {
            driveNumber = d->Volume()->DriveNumber;
            break;
        }
    for (const Drive *d = list; d; d = d->Next) {
        const DiskRecord *disk = d->Disk();
        if (IsDiskImageKind(d->Kind)) {
            source.text = d->GetImagePath().left(kSourceUnits - 1);
            // The text may fill all 32 bytes without a zero, hence the bounded length.
            source.sizeText = QByteArray(d->SizeText, int(qstrnlen(d->SizeText, kSizeTextBytes)));
            source.kind = d->Kind;
            return source;
        }
        if (IsWholeDiskKind(d->Kind) && disk && disk->DriveNumber == driveNumber) {
            ScanInfoSourceContext context;
            context.selected = d;
            context.untitledDisk = untitledDisk;
            source.text = ScanInfoSourceText(context);
            source.sizeText = disk->GetSizeText().toLocal8Bit().left(kSizeTextBytes);
            source.kind = d->Kind;
            return source;
        }
    }
    return source;
}

quint16 CountLostPartitions(const Drive *list)
{
    quint32 count = 0;
    for (const Drive *d = list; d; d = d->Next)
        if (IsLostPartitionKind(d->Kind))
            ++count;
    // Saturates instead of wrapping: 65536 partitions would otherwise be stored as 0.
    return quint16(qMin<quint32>(count, 0xFFFF));
}

QByteArray BuildLostSearchFile(const Drive *list, quint8 product, quint32 vmImageType, const QString &dateText,
                               const LostSearchSource &source)
{
    // Also bounds the record loop below, so the header's count and the records written agree.
    const quint16 count = CountLostPartitions(list);
    // Built in place: both blocks are fixed-size.
    char h[kLostSearchHeaderBytes + kLostSearchSourceBlockBytes] = {};
    WriteLittleEndian16(h + H::RecordCount, count);
    const QByteArray productText = ScanInfoProductText(product);
    // The last byte of the field stays zero and ends the text, which FieldEquals needs for its
    // length comparison.
    std::memcpy(h + H::Product, productText.constData(), size_t(qMin(int(productText.size()), kProductField - 1)));
    const QByteArray notice = ScanInfoCopyrightText();
    std::memcpy(h + H::Notice, notice.constData(), size_t(qMin(int(notice.size()), kNoticeField - 1)));
    h[H::VmImageKind] = char(IsVmImageKind(vmImageType) ? vmImageType : 0);
    // Only the writing edition's slot gets the version; the reader looks at the slot of its own
    // edition.
    WriteLittleEndian32(h + H::DataVersion, product == ProductDataRecovery ? kScanInfoBuildVersion : 0);
    WriteLittleEndian32(h + H::PhotoVersion, product == ProductPhotoRecovery ? kScanInfoBuildVersion : 0);
    h[H::FileKind] = char(kLostSearchFileKind);

    char *b = h + kLostSearchHeaderBytes;
    PutUtf16(b + S::DateText, kDateUnits, dateText);
    PutUtf16(b + S::SourceText, kSourceUnits, source.text);
    // The kind mark the header copies, as in every scan-information file;
    // the resume page reads the date and source only beside it.
    b[S::Mark] = char(kLostSearchFileKind);
    std::memcpy(b + S::SizeText, source.sizeText.constData(), size_t(qMin(int(source.sizeText.size()), kSizeTextBytes)));
    b[S::SourceKind] = char(source.kind);
    QByteArray out(h, int(sizeof h));

    quint32 written = 0;
    for (const Drive *d = list; d && written < count; d = d->Next) {
        if (!IsLostPartitionKind(d->Kind))
            continue;
        ++written;
        if (IsRebuiltPartitionKind(d->Kind)) {
            // Node, record with the count of its list, the list.
            AppendStoredDrive(out, *d);
            continue;
        }
        AppendStoredDriveNode(out, *d);
        // A partition without a volume still gets a default record, because the reader takes one
        // after each found-partition node.
        static const VolumeRecord kEmptyVolume{};
        const VolumeRecord *volume = d->Volume();
        AppendStoredVolumeRecord(out, volume ? *volume : kEmptyVolume);
    }
    return out;
}

LostSearchImage ParseLostSearchFile(const char *data, qsizetype size, quint8 product)
{
    LostSearchImage image;
    if (!data || size < kLostSearchHeaderBytes) {
        image.damaged = true;
        return image;
    }
    const char *h = data;
    const int versionAt = product == ProductPhotoRecovery ? H::PhotoVersion : H::DataVersion;
    image.accepted = FieldEquals(h + H::Product, kProductField, ScanInfoProductText(product))
                     && FieldEquals(h + H::Notice, kNoticeField, ScanInfoCopyrightText())
                     && ReadLittleEndian32(h + versionAt) == kScanInfoBuildVersion;
    // Leaves `damaged` false: a file of another edition or version is refused, not broken.
    if (!image.accepted)
        return image;
    image.vmImageType = quint8(h[H::VmImageKind]);
    image.recordCount = ReadLittleEndian16(h + H::RecordCount);

    QByteArray block(data + kLostSearchHeaderBytes,
                     int(qMin<qsizetype>(size - kLostSearchHeaderBytes, kLostSearchSourceBlockBytes)));
    if (block.size() < kLostSearchSourceBlockBytes) {
        image.damaged = true;
        // Padding with zeros keeps the fixed offsets below inside the block when the file ends
        // early.
        block.append(QByteArray(kLostSearchSourceBlockBytes - block.size(), '\0'));
    }
    const char *b = block.constData();
    image.sourceText = Utf16Text(b + S::SourceText, kLostSearchSourceUnitsRead);
    image.sizeText = QString::fromLocal8Bit(b + S::SizeText, int(qstrnlen(b + S::SizeText, kSizeTextBytes)));
    image.sourceKind = quint8(b[S::SourceKind]);

    qsizetype at = kLostSearchHeaderBytes + kLostSearchSourceBlockBytes;
    for (quint32 n = 0; n < image.recordCount; ++n) {
        if (size - at < kDriveBytes) {
            // Nothing more to read: the count promised more than the file holds.
            image.damaged = true;
            break;
        }
        const char *node = data + at;
        at += kDriveBytes;
        const quint8 kind = quint8(node[kNodeKindAt]);
        if (!IsLostPartitionKind(kind))
            continue;
        if (size - at < kVolumeRecordBytes) {
            image.damaged = true;
            break;
        }
        const char *record = data + at;
        at += kVolumeRecordBytes;
        LostSearchDrivePtr drive(NewDrive(kind));
        drive->Id = ReadLittleEndian16(node + kNodeIdAt);
        // Sets bit 0 and clears bits 1 to 3, keeping the others: 0x06 becomes 0x01.
        drive->Flags = quint8((drive->Flags | 0x01) & ~0x0E);
        if (kind == DriveKindImageFoundPartition || kind == DriveKindImageRebuiltPartition)
            drive->SetImagePath(Utf16Text(node + kNodeImagePathAt, kNodeImagePathUnits));
        VolumeRecord *volume = LoadStoredVolumeRecord(record, kVolumeRecordBytes);
        // Frees the record the node already has before the loaded one takes its place; the cast
        // gives delete the real type.
        delete static_cast<VolumeRecord *>(drive->Record);
        drive->Record = volume;
        if (IsRebuiltPartitionKind(kind)) {
            const quint8 code = quint8(record[kRecordFsCodeAt]);
            const quint32 listCount = ReadLittleEndian32(record + kRecordListCountAt);
            if (code == 7 || code == 131 || listCount != 0) {
                // Bounded by what the file still holds before anything is allocated.
                if (quint64(listCount) * 4 > quint64(size - at)) {
                    image.damaged = true;
                    break;
                }
                if (listCount != 0) {
                    quint32 *list = AllocateFatCopies(*volume, listCount);
                    for (quint32 i = 0; i < listCount; ++i)
                        list[i] = ReadLittleEndian32(data + at + 4 * qsizetype(i));
                    volume->FatCopyCount = listCount;
                    // Moves past the list, so that the next node is read from its own first byte.
                    at += 4 * qsizetype(listCount);
                }
            }
        }
        image.drives.push_back(std::move(drive));
    }
    return image;
}
