// Location scans of the exFAT reader: Desktop, Documents or a chosen folder
// of a mounted exFAT volume. The folder's first cluster comes from the
// kernel's extent map where the mount gives one; FUSE mounts (exfat-fuse)
// give none, so the folder is found by name from the root folder through
// the volume's own entry sets, as exFAT compares names: through the up-case
// table the volume carries.
#include "fs/fat/CexFAT.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "model/FoundEntry.h"
#include "platform/FolderLocation.h"

namespace {

// Keys of the all-folders hash for path folders whose first cluster is not
// known: above every cluster number exFAT allows (the last is 0xFFFFFFF6),
// so that no listed folder is taken for one of them.
constexpr quint32 kUnknownClusterKey = 0xFFFFFFFFu;

// Up-case tables hold at most one unit per UTF-16 code unit.
constexpr quint64 kMaxUpCaseBytes = 2 * 65536;

} // namespace

bool CexFAT::ScanLocation(quint8 mode, const QString &path)
{
    LocationError.clear();
    const QString folder = mode == 3 ? path : platform::Locations().SpecialFolder(mode);
    platform::MountedPath where;
    std::vector<PathStep> steps;
    quint32 cluster = 0;
    if (!folder.isEmpty() && platform::Locations().Locate(folder, &where) && MountedFromSource(where)) {
        const bool walked = WalkLocationPath(where.relative, steps);
        quint64 offset = 0;
        if (platform::Locations().FirstExtentOffset(folder, &offset)) {
            cluster = ClusterAtByte(offset);
            if (!walked) {
                // The kernel knows the folder although the walk could not
                // follow its path: the chain carries the path's names.
                steps.clear();
                for (const QString &part : where.relative.split(QLatin1Char('/'), Qt::SkipEmptyParts))
                    steps.push_back(PathStep{part, 0, false, 0});
            }
        } else if (walked) {
            cluster = steps.empty() ? RootCluster : steps.back().firstCluster;
        }
    }
    if (cluster == 0 || !BuildLocationFolders(cluster, steps)) {
        LocationError = tr("This folder is not on the selected drive.");
        return false;
    }
    // The deleted folders met below the location, with their contents.
    if (!gApp.ScanStopRequested)
        AddDeletedFolders(0);
    return true;
}

bool CexFAT::BuildLocationFolders(quint32 firstCluster, const std::vector<PathStep> &steps)
{
    if (firstCluster < 2 || quint64(firstCluster) > quint64(ClusterCount) + 1)
        return false;
    quint32 parent = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        const PathStep &step = steps[i];
        const bool last = i + 1 == steps.size();
        // Path folders are keyed by their own first cluster, so that a folder
        // below the location that points back at one of them is not listed
        // again.
        quint32 key = last ? firstCluster : step.firstCluster;
        if (key == 0)
            key = kUnknownClusterKey - quint32(i);
        const std::u16string name = step.name.left(kMaxEntryNameUnits).toStdU16String();
        ExFatFolderNode *node = NewFolderNode(NextId++, parent ? parent : kExFatRootId, key, 0, 0,
                                              step.contiguous ? 0 : kExFatFatChain, FsExFat, name.c_str(),
                                              int(name.size()), step.dataLength);
        if (!node)
            return false;
        RegisterFolderNode(node);
        parent = node->id;
    }
    const PathStep *own = steps.empty() ? nullptr : &steps.back();
    if (own && own->firstCluster == firstCluster) {
        ListFolder(own->contiguous, parent, firstCluster, false, own->dataLength);
    } else {
        ListRootFolder(firstCluster, parent);
    }
    return true;
}

bool CexFAT::WalkLocationPath(const QString &relative, std::vector<PathStep> &steps)
{
    steps.clear();
    if (VolumeFormat != 3 || RootCluster < 2 || quint64(RootCluster) > quint64(ClusterCount) + 1)
        return false;
    QByteArray entries = ReadFolderEntries(RootCluster, true, false, 0);
    LoadUpCaseTable(entries);
    for (const QString &part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const auto *data = reinterpret_cast<const quint8 *>(entries.constData());
        const size_t size = size_t(entries.size());
        ExFatLiveEntrySet set;
        bool found = false;
        for (size_t at = 0; at + ExFatEntry::Bytes <= size;) {
            if (!ReadExFatLiveEntrySet(data, size, at, set)) {
                at += ExFatEntry::Bytes;
                continue;
            }
            at += size_t(set.entryCount) * ExFatEntry::Bytes;
            if ((set.attributes & kAttrFolder) && SameEntryName(part, set)) {
                found = true;
                break;
            }
        }
        if (!found || set.firstCluster < 2 || quint64(set.firstCluster) > quint64(ClusterCount) + 1)
            return false;
        const bool contiguous = set.flags == 3;
        steps.push_back(PathStep{QString::fromUtf16(set.name, set.nameUnits), set.firstCluster, contiguous,
                                 set.dataLength});
        entries = ReadFolderEntries(set.firstCluster, false, contiguous, set.dataLength);
    }
    return true;
}

quint32 CexFAT::ClusterAtByte(quint64 offset) const
{
    const quint64 sectorBytes = SectorBytes();
    if (SectorsPerCluster == 0 || offset % sectorBytes != 0)
        return 0;
    const quint64 sector = offset / sectorBytes;
    if (sector < HeapStart || (sector - HeapStart) % SectorsPerCluster != 0)
        return 0;
    const quint64 cluster = (sector - HeapStart) / SectorsPerCluster + 2;
    return cluster > quint64(ClusterCount) + 1 ? 0xFFFFFFFFu : quint32(cluster);
}

QByteArray CexFAT::ReadFolderEntries(quint32 firstCluster, bool root, bool contiguous, quint64 dataLength)
{
    // A chained folder is read along its FAT chain however long its data
    // length says it is; a NoFatChain folder for its data length.
    const quint64 bytes = root || !contiguous ? kExFatMaxFolderBytes : qMin(dataLength, kExFatMaxFolderBytes);
    QByteArray out;
    ReadFileDataTo(firstCluster, bytes, contiguous, [&out](const quint8 *data, qsizetype size) {
        out.append(reinterpret_cast<const char *>(data), int(size));
        return true;
    });
    return out;
}

void CexFAT::LoadUpCaseTable(const QByteArray &rootEntries)
{
    const auto *data = reinterpret_cast<const quint8 *>(rootEntries.constData());
    QByteArray table;
    for (int at = 0; at + ExFatEntry::Bytes <= rootEntries.size(); at += ExFatEntry::Bytes) {
        if (data[at] != ExFatEntry::UpCase)
            continue;
        // Up-case table entry: FirstCluster at 20, DataLength at 24.
        const quint32 first = ReadLittleEndian32(data + at + 20);
        const quint64 length = ReadLittleEndian64(data + at + 24);
        if (length <= kMaxUpCaseBytes && first >= 2 && quint64(first) <= quint64(ClusterCount) + 1)
            table = ReadFileData(first, length, false);
        break;
    }
    if (!DecodeExFatUpCaseTable(reinterpret_cast<const quint8 *>(table.constData()), size_t(table.size()), m_upCase))
        m_upCase.clear();
}

bool CexFAT::SameEntryName(const QString &text, const ExFatLiveEntrySet &set) const
{
    if (text.size() != set.nameUnits)
        return false;
    for (int i = 0; i < set.nameUnits; ++i) {
        const char16_t a = char16_t(text.at(i).unicode());
        const char16_t b = set.name[i];
        if (m_upCase.empty() ? QChar(a).toUpper() != QChar(b).toUpper() : m_upCase[a] != m_upCase[b])
            return false;
    }
    return true;
}
