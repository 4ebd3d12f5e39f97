#include "disk/NasVolumeFinder.h"

#include "core/GlobalApp.h"
#include "disk/DriveList.h"
#include "disk/NasSegment.h"
#include "disk/SectorAccess.h"

#include <QLoggingCategory>

#include <algorithm>
#include <limits>

Q_LOGGING_CATEGORY(lcNasFinder, "sx.disk.nasfinder", QtWarningMsg)

namespace {

// Sort key of an array that no listed segment uses; used ones get at most 127 and so come first.
constexpr quint8 kUnusedArray = 128;
constexpr quint32 kLvmSectorBytes = 512;
constexpr quint32 kMetadataHeaderBytes = 512; // the area's header; the circular text area follows

quint32 Le32(const quint8 *p)
{
    // The casts come before the shifts: a byte of 0x80 or more moved up 24 places would not fit in
    // an int.
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

const quint8 *Data(const QByteArray &b)
{
    return reinterpret_cast<const quint8 *>(b.constData());
}

} // namespace

QByteArray NasSpaceReader::ReadAt(quint64 offset, quint32 bytes) const
{
    const quint64 sectorBytes = SectorBytes();
    // Whole sectors around the wanted bytes are read. With 4096-byte sectors, 512 bytes at offset
    // 4608 give within 512, total 4096 and sector baseSector + 1. Refused arguments and failed
    // reads both return an empty array.
    const quint64 within = offset % sectorBytes;
    const quint64 total = (within + bytes + sectorBytes - 1) / sectorBytes * sectorBytes;
    if (bytes == 0 || total > quint64(std::numeric_limits<int>::max())
        || offset / sectorBytes > quint64(std::numeric_limits<qint64>::max() / 2))
        return {};
    QByteArray buffer(int(total), '\0');
    const qint64 sector = baseSector + qint64(offset / sectorBytes);
    if (sector < 0 || ReadWriteSectors(units, drive, sector, buffer.data(), quint32(total)) == 0)
        return {};
    return buffer.mid(int(within), int(bytes));
}

// False means that no label or area header was found; true with an empty text means that both were
// there but the text could not be had. pvUuid is set once the label parses, even if the result is
// then false.
bool ReadLvmText(const NasSpaceReader &reader, QByteArray &text, QString *fault, QByteArray *pvUuid)
{
    text.clear();
    const auto say = [fault](const QString &sentence) {
        qCInfo(lcNasFinder).noquote() << sentence;
        // Keeps the first sentence only; a string that is not empty on entry stays as it is.
        if (fault && fault->isEmpty())
            *fault = sentence;
    };
    const QByteArray labelSector = reader.ReadAt(kLvmSectorBytes, kLvmSectorBytes);
    LvmLabel label;
    if (!ParseLvmLabel(reinterpret_cast<const quint8 *>(labelSector.constData()), quint32(labelSector.size()), label)) {
        qCDebug(lcNasFinder) << "no LVM2 label";
        return false;
    }
    if (pvUuid)
        *pvUuid = label.pvUuid;
    const QByteArray headerSector = reader.ReadAt(label.areaOffset, kLvmSectorBytes);
    LvmTextLocation at;
    if (!ParseLvmAreaHeader(reinterpret_cast<const quint8 *>(headerSector.constData()), quint32(headerSector.size()),
                            label, at)) {
        qCDebug(lcNasFinder) << "no metadata-area header at" << label.areaOffset;
        return false;
    }
    // The text lies in the circular part of the area, after its header; it
    // may wrap from the area's end to that part's start.
    const quint64 area = label.areaSize;
    // area must be known to exceed 512 before 512 is taken from it, or the unsigned difference
    // would wrap. The size limit keeps a wrapped text from running into its own start, and the
    // halved limits keep areaOffset + at.offset from overflowing.
    if (at.size == 0 || at.size > kMaxLvmTextBytes || area <= kMetadataHeaderBytes
        || at.size > area - kMetadataHeaderBytes || at.offset < kMetadataHeaderBytes || at.offset >= area
        || label.areaOffset > std::numeric_limits<quint64>::max() / 2 || area > std::numeric_limits<quint64>::max() / 2) {
        qCDebug(lcNasFinder) << "metadata text outside its area" << at.offset << at.size << area;
        return true;
    }
    // The stored checksum is the sector's first four bytes, so the sum starts at byte 4.
    if (LvmChecksum(headerSector.mid(4, int(kMetadataHeaderBytes) - 4)) != Le32(Data(headerSector)))
        say(QStringLiteral("The LVM2 metadata-area header at byte %1 fails its checksum; its text is read all the "
                           "same.").arg(label.areaOffset));
    // In an area of 10240 bytes, a text of 600 at offset 10000 gives 240 bytes here and 360 from
    // byte 512 of the area.
    const quint64 firstPart = qMin(at.size, area - at.offset);
    QByteArray bytes = reader.ReadAt(label.areaOffset + at.offset, quint32(firstPart));
    if (bytes.isEmpty())
        return true;
    if (firstPart < at.size) {
        const QByteArray rest = reader.ReadAt(label.areaOffset + kMetadataHeaderBytes, quint32(at.size - firstPart));
        if (rest.isEmpty())
            return true;
        bytes += rest;
    }
    if (LvmChecksum(bytes) != at.checksum)
        say(QStringLiteral("The LVM2 metadata text (%1 bytes at byte %2) fails its checksum; what it says is used "
                           "all the same.").arg(at.size).arg(label.areaOffset + at.offset));
    text = bytes;
    return true;
}

bool ExtVolumeEntry(const QByteArray &superblock, quint32 nameOffset, NasVolumeEntry &entry)
{
    const auto *p = reinterpret_cast<const quint8 *>(superblock.constData());
    // The shift limit of 6 allows blocks up to 64 KiB. On false, entry is left untouched.
    if (superblock.size() < 1024 || nameOffset > 1024 - 16 || p[56] != 0x53 || p[57] != 0xEF || Le32(p + 24) > 6)
        return false;
    const quint64 blocks = Le32(p + 4) | (quint64(Le32(p + 336)) << 32);
    const quint64 freeBlocks = Le32(p + 12) | (quint64(Le32(p + 344)) << 32);
    const quint64 blockBytes = quint64(1024) << Le32(p + 24);
    if (blocks > quint64(std::numeric_limits<qint64>::max()) / blockBytes)
        return false;
    const char *name = reinterpret_cast<const char *>(p + nameOffset);
    entry.kind = DriveKindLinuxVolume;
    // A name may fill all 16 bytes without a terminator.
    entry.name = QString::fromUtf8(name, int(qstrnlen(name, 16)));
    entry.totalBytes = qint64(blocks * blockBytes);
    entry.usedBytes = freeBlocks <= blocks ? qint64((blocks - freeBlocks) * blockBytes) : 0;
    return true;
}

NasVolumeFinder::~NasVolumeFinder() = default;

std::vector<NasVolumeEntry> NasVolumeFinder::ListVolumes(quint8 /*nasKind*/)
{
    return {};
}

// The result points into m_logicalVolumes, which lets AssignSegmentDisks find the volumes after
// it.
const LvmVolume *NasVolumeFinder::LogicalVolume(quint8 lvNumber) const
{
    for (const LvmVolume &v : m_logicalVolumes) {
        if (v.lvNumber == lvNumber)
            return &v;
    }
    return nullptr;
}

void NasVolumeFinder::AssignSegmentDisks(const LvmVolume &volume, quint8 nasKind)
{
    if (nasKind < 1 || nasKind > 3)
        return;
    NasSegment **list = NasSegmentListOf(nasKind);
    std::vector<NasSegment *> arrays;
    for (NasSegment *s = *list; s; s = s->Next) {
        s->MemberOrder = kUnusedArray;
        arrays.push_back(s);
    }
    if (arrays.empty())
        return;

    // The given volume and every later one of the list, when it is one of ours.
    std::vector<const LvmVolume *> volumes{&volume};
    if (!m_logicalVolumes.empty() && &volume >= m_logicalVolumes.data()
        && &volume < m_logicalVolumes.data() + m_logicalVolumes.size()) {
        for (const LvmVolume *v = &volume + 1; v < m_logicalVolumes.data() + m_logicalVolumes.size(); ++v)
            volumes.push_back(v);
    }
    quint32 order = 0;
    for (const LvmVolume *v : volumes) {
        for (const LvmSegment &segment : v->segments) {
            if (segment.stripes.empty())
                continue;
            const quint32 index = PhysicalVolumeNumber(segment.stripes.front().physicalVolume);
            const auto it = std::find_if(arrays.begin(), arrays.end(),
                                         [index](const NasSegment *s) { return s->ArrayIndex == index; });
            // Capped below the unused mark, since order 128 would equal it and 256 would wrap to
            // 0.
            if (it != arrays.end())
                (*it)->MemberOrder = quint8(qMin<quint32>(order, kUnusedArray - 1));
            ++order;
        }
    }
    // Stable, so unused arrays keep their order. Arrays 0, 1, 2 with segments on 2, then 0, become
    // 2, 0, 1.
    std::stable_sort(arrays.begin(), arrays.end(),
                     [](const NasSegment *a, const NasSegment *b) { return a->MemberOrder < b->MemberOrder; });
    for (size_t i = 0; i + 1 < arrays.size(); ++i)
        arrays[i]->Next = arrays[i + 1];
    arrays.back()->Next = nullptr;
    *list = arrays.front();
    gApp.CurrentSegment = arrays.front();
}

NasVolumeFinder &NasFinder()
{
    static NasVolumeFinder standIn;
    return gApp.NasLvmVolumes ? *gApp.NasLvmVolumes : standIn;
}

NasVolumeFinder &QnapFinder()
{
    static NasVolumeFinder standIn;
    return gApp.QnapPoolVolumes ? *gApp.QnapPoolVolumes : standIn;
}
